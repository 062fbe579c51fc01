#pragma once
// The decisions of the stock windows, free of widgets: the stock card's sums and the
// blood type of a column, the expiry write-off's candidates and list lines, the checks
// of storage maintenance, transfers and discards, and what a transfer does to a unit.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace estoque {

// Texts shared by several stock windows.
extern const QString kMsgBolsaNaoEncontrada;    // "Não foi encontrado Bolsa com as numerações especificadas!"
extern const QString kMsgOutraUnidade;          // the unit belongs to another transfusion unit
extern const QString kMsgSemSaidaEstoque;       // "Atenção! Bolsa sem registro de saída em Estoque."

// --- stock card --------------------------------------------------------------------------

// The situations offered by the stock card's filter, in order (the last one is empty).
QStringList situacoesFicha();

// The column titles of the eight blood types, in the procedure's order (AP, AN, BP, BN,
// ABP, ABN, SOP, SON).
QStringList titulosTipagem();

// A row of the stock card: a product in a situation with its counts per blood type.
struct LinhaResumo {
    QString produto;
    QString situacao;
    std::array<int, 8> n {};
    int total() const;
};

// Sums the procedure's rows by product and situation, keeping the order in which each
// pair first appears.
QList<LinhaResumo> agrupaResumo(const QList<LinhaResumo> &linhas);

// The column totals of the eight types, then the grand total.
std::array<int, 9> totais(const QList<LinhaResumo> &linhas);

// A column title split into blood group and Rh sign: all but the last character, and the
// last one ("AB-" → "AB", "-"). An empty title gives two empty texts.
struct Tipagem {
    QString grupo;
    QString rh;
};
Tipagem separaTipagem(const QString &titulo);

// The donation-reason pattern of the stock card: "5" (apheresis) or "%".
QString padraoMotivo(bool somenteAferese);

// --- expiry write-off --------------------------------------------------------------------

// Situations a unit may be written off from when its expiry has passed. "Liberada" is
// there too: a released unit past its date must not stay available.
QStringList situacoesBaixa();

// True when the expiry lies before the working day (a unit expiring on the day itself
// is still valid that day).
bool vencida(const QDateTime &validade, const QDate &dataSistema);

struct CandidataBaixa {
    int codEstoque = 0;
    int nBolsa = 0;
    QDate dataDoacao;
    QString produto;
    QString gs;
    QDateTime validade;
    QString situacao;
    int unidade = 0;     // the transfusion unit holding it when listed
};

// The line of the write-off list: bag | donation date | product (30) | group (3) | expiry | situation.
QString itemBaixa(const CandidataBaixa &c);

// --- storage maintenance -----------------------------------------------------------------

enum class Operacao { Entrada, Transferencia, Saida };

// The storage state of a unit as read.
struct BolsaArmazenamento {
    int idUnidade = 0;
    QString situacao;
    QDateTime entrada;   // invalid when empty
    QDateTime saida;
};

struct EquipamentoEscolhido {
    int id = 0;          // 0: none chosen
    QString bolsaTipo;
};

struct DecisaoManutencao {
    enum class Foco { Nenhum, Equipamento };
    bool aceita = false;
    QString mensagem;    // empty when accepted
    Foco foco = Foco::Nenhum;
};

// The checks of an operation on a unit found, in order.
DecisaoManutencao decideManutencao(Operacao op, const BolsaArmazenamento &b, const EquipamentoEscolhido &eq,
                                   int unidadeLocal);

// --- transfers between units ---------------------------------------------------------------

extern const QString kTransferencia;   // "Transferencia"
extern const QString kReserva;         // "Reserva"
extern const QString kDevolucao;       // "Devolucao"
QStringList operacoesTransferencia();

struct Agencia {
    int cod = 0;         // 0: none chosen
    QString nome;
    int idUnidade = 0;   // > 0: a transfusion unit of the network
    bool ehUnidade() const { return idUnidade > 0; }
};

struct BolsaTransferencia {
    int idUnidade = 0;
    int motivoDoacao = 0;
    int liberacao2 = 0;
    QString situacao;
    QDateTime saida;
};

struct DecisaoTransferencia {
    enum class Acao { Aceita, Recusa, RecusaReinicia };   // Recusa keeps the numbers; RecusaReinicia forgets the bag
    enum class Foco { Nenhum, Agencia, Operacao, BolsaProduto };
    Acao acao = Acao::Aceita;
    bool alerta = false;   // msgAlerta rather than msgAviso
    QString mensagem;
    Foco foco = Foco::Nenhum;
};

// The checks made before the bag is looked up (agency, operation, return between units).
DecisaoTransferencia verificaFiltroTransferencia(const Agencia &ag, const QString &operacao);
// The checks on the bag found, in order.
DecisaoTransferencia verificaBolsaTransferencia(const Agencia &ag, const QString &operacao,
                                                const BolsaTransferencia &b, int unidadeLocal);

// What a confirmed movement does to the stock row.
struct EfeitoTransferencia {
    bool mudaUnidade = false;    // id_und_transf := the agency's unit; storage times cleared
    QString novaSituacao;        // empty when the situation stays
};
EfeitoTransferencia efeitoTransferencia(const Agencia &ag, const QString &operacao);

// The two questions of "Confirmar" (the first only for a transfusion unit).
extern const QString kMsgConfirmaEntreUnidades;
QString perguntaTransferencia(const QString &operacao, const QString &agencia);

// --- discard -------------------------------------------------------------------------------

struct DecisaoDescarte {
    bool aceita = false;
    QString mensagem;
};
DecisaoDescarte decideDescarte(const QString &situacao, const QDateTime &saida);

// The timestamp of an autoclaving batch as shown and recorded: whole seconds.
QDateTime instanteAutoclave(const QDateTime &servidor);
QString textoInstante(const QDateTime &t);   // "DD/MM/YYYY HH:MM:SS"

} // namespace estoque
