#pragma once
#include <QDate>
#include <QList>
#include <QString>

// The decisions of the serology window, free of widgets and of the database.

// A result line as the decisions read it.
struct LinhaResultado {
    int codExame = 0;
    QString resultado;
    bool proibeAutologa = false; // the exam's permite_transf_autologa is "N"
};

struct ContagemSorologia {
    int linhas = 0;
    int vazios = 0;
    int reagentes = 0;
    int inconclusivos = 0;
};

// Counts the lines as the save does: empty, reactive and inconclusive results.
ContagemSorologia ContaResultados(const QList<LinhaResultado> &linhas);

enum class DesfechoSorologia { Liberado, Reagente, Inconclusivo };

// Nothing can be decided with an empty result, nor without any line.
bool LancamentoIncompleto(const ContagemSorologia &c);
DesfechoSorologia DesfechoDaContagem(const ContagemSorologia &c);
// The heading of the questions of a reactive or inconclusive outcome (empty when released).
QString CabecalhoDesfecho(DesfechoSorologia d);
// The outcome of an autologous donation, counting only exams that forbid autologous use.
DesfechoSorologia DesfechoAutologo(const QList<LinhaResultado> &linhas);

// Whether a result of one sample asks for the exam again in the next sample.
bool RepeteNaProximaAmostra(const QString &resultado);
// Whether a result is one of the negative texts (all a negative result letter may state).
bool ResultadoNegativo(const QString &resultado);

// What the user decided for the donation.
enum class Decisao { Liberar, SegundaAmostra, TerceiraAmostra, Definitivo };

// The columns of Doacoes a decision writes (besides OP_SOROLOGIA, always the user).
struct AlteracaoSorologia {
    QString sSorologia;                    // "L", "ID", or empty: unchanged
    bool segundaAmostra = false;           // SEGUNDAAMOSTRA := "S"
    bool terceiraAmostra = false;          // TERCEIRAAMOSTRA := "S"
    bool dataSorologia = false;            // DATASOROLOGIA := the working date
    bool dataSorologia2 = false;           // DATASOROLOGIA2 := the working date
    bool statusLiberadoSeCompleto = false; // STATUS := "L" once collection, typing and fractionation are "L"
    bool statusInaptoSeAguardando = false; // STATUS := "ID" while it is "AG"
    bool operator==(const AlteracaoSorologia &) const = default;
};

// amostra: the sample whose lines were decided; autologa: donation kind 2;
// desfechoAutologo: DesfechoAutologo of the lines (read only for a definitive result
// of an autologous donation).
AlteracaoSorologia DecideAlteracao(Decisao decisao, int amostra, bool autologa, DesfechoSorologia desfechoAutologo);

// The third sample is asked for from the second sample's lines only.
bool TerceiraAmostraPermitida(int amostraAberta);

// Automatic discard on a second-sample request: 157 (HIV) first, else 156 (HCV), else 0.
constexpr int MotivoDescarteHIV = 157;
constexpr int MotivoDescarteHCV = 156;
int MotivoDescarteAutomatico(bool hivAlterado, bool hcvAlterado);
// The discard date: the working date, none for donations of 20/12/2003 or before.
QDate DataBaixaDescarte(const QDate &dataDoacao, const QDate &dataSistema);

// ---- serology conference

struct FaixaBolsas {
    enum Campo { Nenhum, Inicial, Final };
    Campo campo = Nenhum;  // the field to focus when the range is refused
    QString mensagem;
    bool ok() const { return mensagem.isEmpty(); }
};
// The checks of the two bag fields, in order.
FaixaBolsas VerificaFaixa(int bolsaInicial, int bolsaFinal);

struct BolsaConferencia {
    int controle = 0;
    int nBolsa = 0;
    QString sSorologia;
    int soroLib = 0;
};
// The first bag of the range that cannot be conferred, as its message; empty when all can.
QString RecusaConferencia(const QList<BolsaConferencia> &bolsas);
