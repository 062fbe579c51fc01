#pragma once
#include <QDate>
#include <QList>
#include <QString>

// Rules of the release of components, free of widgets: which serology results stop a
// bag, the checks of the first reading in their order, the label cross-check of the
// second reading and the texts of the release label.

constexpr int kMotivoDescarteAutoExclusao = 154;
constexpr int kMotivoDescarteAnticorpo = 150;

inline const QString kMsgBolsaNaoEncontrada =
    QStringLiteral("Não foi encontrado Bolsa com as numerações especificadas!");

// One serology result line of a donation (qrSorol).
struct LinhaSorologia {
    QString amostra;
    QString exame;
    QString resultado;
};

// A result that keeps a bag from release (reactive, positive, inconclusive...).
bool resultadoProblema(const QString &resultado);

// "Amostra: ... Exame: ... Resultado: ...\r" for each problem line, in the order given
// (the lines come ordered by exam name).
QString listaProblemas(const QList<LinhaSorologia> &linhas);

// The release row as routine 1 reads it.
struct LinhaLiberacao {
    QString sTriagem, sFracionamento, sSorologia, status;   // status: Doacoes.STATUS
    QString segundaAmostra, autoExclusao, anticorpo1, gs, situacao;
    int soroLib = 0;
    double peso = 0;
    int codProduto = 0;
};

// What routine 1 does with a row read.
struct DecisaoLiberacao {
    enum class Acao {
        Recusa,            // warning; the row is closed and both numbers cleared
        RecusaMantem,      // warning; the numbers stay on screen
        ConfirmaDescarte,  // ask; on yes discard with motivoDescarte
        Libera             // mark the first release and print the label
    };
    Acao acao = Acao::Recusa;
    QString mensagem;
    int motivoDescarte = 0;
};

DecisaoLiberacao decideLiberacao1(const LinhaLiberacao &l, const QList<LinhaSorologia> &sorologia);

// The second reading: the collection label and the release label must be of one bag.
bool etiquetasCoincidem(int bolsaColeta, int bolsaEtiqueta);
inline const QString kMsgEtiquetasNaoCoincidem =
    QStringLiteral("Atenção! Nº Bolsa Coleta e Nº Bolsa Etiq. Liberação não coincidem.");

// What routine 2 does with the row read: Libera, or Recusa/RecusaMantem with the message.
// A unit whose donation is not passed as a whole (STATUS other than "L") is refused.
DecisaoLiberacao decideLiberacao2(int liberacao, const QString &situacao, const QString &statusDoacao);

// Texts of the release label.
struct TextosEtiqLiberacao {
    QString solucao;        // ppLabel33
    QString exameTitulo;    // ppExame_Titulo
    QString exameTexto;     // ppExame_Texto
};
// The foot of the release label: fit for use, or (a unit already discarded) not.
inline const QString kRodapeLiberado = QStringLiteral("Liberado para uso. Conservar conforme o componente.");
inline const QString kRodapeDescartado = QStringLiteral("PRODUTO DESCARTADO - NÃO UTILIZAR.");
TextosEtiqLiberacao textosEtiqLiberacao(const QDate &dataDoacao, const QList<LinhaSorologia> &sorologia);
