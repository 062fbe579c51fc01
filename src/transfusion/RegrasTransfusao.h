#pragma once
// Decisions of the transfusion record, free of widgets: the checks a bag passes before it is
// issued to a transfusion, the validation of the record and of a product line, what a line's
// situation means for the bag's stock row, finishing, and the transfusion label's hook.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Blood groups and Rh as the reference tables key them.
enum GrupoABO { kGrupoA = 1, kGrupoB = 2, kGrupoAB = 3, kGrupoO = 4 };
enum FatorRh { kRhPositivo = 1, kRhNegativo = 2 };

inline constexpr int kDoacaoAutologa = 2;
inline constexpr int kDoacaoAferese = 5;
inline constexpr int kSemTestesPreTransfusionais = 5; // TIPO_TRANSFUSAO

// The stock row of a bag as found by its bag and product numbers.
struct BolsaEstoque {
    int codEstoque = 0;
    int nBolsa = 0;
    int codMotivoDoacao = 0;
    int codDoador = 0;
    int liberacao2 = 0;
    QString situacao;
    QDateTime saidaEstoque;     // null: never taken out of storage
    QDateTime validade;
    int idUndTransf = 0;
    int codTransfusao = 0;      // the record holding it, 0 none
    int grupo = 0;              // the bag's ABO (0 untyped)
    int rh = 0;
    QString sigla;              // product
    QString descricao;
};

// What the issue of a bag is checked against.
struct ContextoEmissao {
    int codPaciente = 0;
    QDate dataSolicitacao;      // the record's start date
    QDateTime agora;            // the server's clock now
    int idUnidadeTransfusional = 0;
    int grupoPaciente = 0;      // 0 untyped
    int rhPaciente = 0;
};

struct RecusaEmissao {
    QString mensagem;
    bool informacao = false;    // information box (else alert)
    bool mantemNumeros = false; // the typed numbers stay (only when nothing was found)
};

inline const QString kMsgProdutoNaoEncontrado =
    QStringLiteral("Atenção! Não foi encontrado produto, com as especificações indicadas.");
inline const QString kMsgAutologaOutroPaciente =
    QStringLiteral("Atenção! Não é possível lançar, Produto de Doação Autóloga.\rPaciente diferente do doador!");
inline const QString kMsgSemLiberacao2 = QStringLiteral("Bolsa sem liberação da Rotina 2!");
inline const QString kMsgNaoDisponivel = QStringLiteral("Produto não esta disponivel! Favor verificar sua situação!");
inline const QString kMsgSemSaidaEstoque = QStringLiteral("Atenção! Bolsa sem registro de saída em Estoque.");
inline const QString kMsgValidadeVencida =
    QStringLiteral("Produto com validade vencida! Favor verificar sua data de validade.");
inline const QString kMsgOutraUnidade =
    QStringLiteral("Bolsa pertence a outra unidade transfusional.\rNão é possível lançar produto!");
// Beyond the record's start date, the bag must not be expired now.
inline const QString kMsgVencidaAgora =
    QStringLiteral("Produto vencido na data/hora atual! Não é possível lançar produto.");
// ABO/Rh of the bag against the patient's; %1 the bag's group, %2 the patient's.
inline const QString kMsgIncompativelABORh =
    QStringLiteral("Atenção! Bolsa %1 incompatível com o paciente %2 (ABO/Rh).\rNão é possível lançar produto!");

// "A+", "O-", "" when untyped.
QString textoGSRh(int grupo, int rh);

// Whether a component of this product from a donor of that ABO/Rh may go to a recipient
// of this ABO/Rh. Red cells and whole blood follow the recipient's antibodies (and an Rh
// negative recipient receives no Rh positive red cells); plasma follows the donor's
// antibodies; platelets and cryoprecipitate are not refused on ABO/Rh. Untyped sides are
// not refused here.
bool compativelABORh(const QString &sigla, int grupoBolsa, int rhBolsa, int grupoPaciente, int rhPaciente);

// The checks a bag passes before a line takes it, in order; the first failure is returned.
// bolsa empty: nothing was found.
std::optional<RecusaEmissao> verificaEmissao(const std::optional<BolsaEstoque> &bolsa, const ContextoEmissao &ctx);

// The record's required fields, in the order they are checked.
struct FichaTransfusao {
    QString convenio, hospital, medico;
    QDate dataTransfusao;
    QString anticorpo1, anticorpo2;
};
enum class CampoFicha { Nenhum, Convenio, Hospital, Medico, DataTransfusao, Anticorpo1, Anticorpo2 };
std::optional<std::pair<CampoFicha, QString>> validaFicha(const FichaTransfusao &f);

// A product line as saved.
struct LinhaTransfusao {
    bool produtoEncontrado = false;
    QString provaCruzada, testeHemolise, situacao;
    int respPC = 0, respLiberacao = 0, respTransf = 0;
};
enum class CampoLinha { Nenhum, RespPC, RespLiberacao, RespTransf, Produto, ProvaCruzada, TesteHemolise, Situacao };
// Checks of the line before the record's own validation (responsible users) and after it
// (the line itself); tipoTransfusao 5 needs no cross-match technician.
std::optional<std::pair<CampoLinha, QString>> validaResponsaveis(const LinhaTransfusao &l, int tipoTransfusao);
std::optional<std::pair<CampoLinha, QString>> validaLinha(const LinhaTransfusao &l);
// The two consistency rules checked just before the line is posted.
std::optional<QString> verificaConsistenciaLinha(const LinhaTransfusao &l, int tipoTransfusao);

// Line situations: those that take the bag out of stock for this record, and those that
// give it back.
bool situacaoRetemBolsa(const QString &situacaoLinha);   // Reservado, RInterna, RExterna, Utilizado
bool situacaoDevolveBolsa(const QString &situacaoLinha); // Devolvido, Dev Aberto
bool situacaoPendenteDeFinalizacao(const QString &situacaoLinha); // the three reservations

// A record can be finished with at least one line and no reservation left.
enum class Finalizacao { Pode, SemProdutos, ItensPendentes };
Finalizacao podeFinalizar(const QStringList &situacoesDasLinhas);

// Urgency texts of the labels.
QString textoTipoTransfusao(int tipo);
QString textoTipoTransfusao2(int tipo);

// Band 0 of the transfusion label: which of its marks show for the line being printed.
struct MarcasEtiqueta {
    bool filtrada = false;
    bool extremaUrgencia = false;
    bool aferese = false;
};
MarcasEtiqueta marcasEtiqueta(int procFiltrada, int tipoTransfusao, const QString &sigla, int codMotivoDoacao);
