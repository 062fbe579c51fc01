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

// The groups of a bag and of its patient, as the user saw them when confirming the issue
// of a bag whose ABO/Rh disagrees with the patient's.
struct ConfirmacaoABORh {
    int codEstoque = 0;
    int grupoBolsa = 0, rhBolsa = 0;
    int grupoPaciente = 0, rhPaciente = 0;
    bool operator==(const ConfirmacaoABORh &) const = default;
};

// What the issue of a bag is checked against.
struct ContextoEmissao {
    int codPaciente = 0;
    QString nomePaciente;
    QDate dataSolicitacao;      // the record's start date
    QDateTime agora;            // the server's clock now
    int idUnidadeTransfusional = 0;
    int grupoPaciente = 0;      // 0 untyped
    int rhPaciente = 0;
    // the incompatibility the user already confirmed for this line (none: ask)
    std::optional<ConfirmacaoABORh> aboRhConfirmado;
};

struct RecusaEmissao {
    QString mensagem;
    bool informacao = false;    // information box (else alert)
    bool mantemNumeros = false; // the typed numbers stay (only when nothing was found)
    // a question, default "Não": the bag passed every other check and goes only on "Sim"
    bool pergunta = false;
    ConfirmacaoABORh confirmacao {}; // what a "Sim" confirms (with pergunta)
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
// ABO/Rh of the bag against the patient's: %1 the bag's number, %2 its group, %3 the patient's
// name, %4 the patient's group.
inline const QString kMsgIncompativelABORh = QStringLiteral(
    "Atenção! A bolsa %1 é do grupo %2 e o paciente %3 é do grupo %4 (ABO/Rh incompatível).\rConfirma a emissão?");

// "A+", "O-", "" when untyped.
QString textoGSRh(int grupo, int rh);

// Whether a component of this product from a donor of that ABO/Rh may go to a recipient
// of this ABO/Rh. Red cells and whole blood follow the recipient's antibodies (and an Rh
// negative recipient receives no Rh positive red cells); plasma follows the donor's
// antibodies; platelets and cryoprecipitate are not refused on ABO/Rh. Untyped sides are
// not refused here.
bool compativelABORh(const QString &sigla, int grupoBolsa, int rhBolsa, int grupoPaciente, int rhPaciente);

// The checks a bag passes before a line takes it, in order; the first failure is returned.
// bolsa empty: nothing was found. Last, a bag whose ABO/Rh disagrees with the patient's (and
// that incompatibility not yet confirmed in ctx) gives a question instead of a refusal.
std::optional<RecusaEmissao> verificaEmissao(const std::optional<BolsaEstoque> &bolsa, const ContextoEmissao &ctx);

// The longest text the request's products and the record's notes hold.
inline constexpr int kTamanhoMaximoTexto = 1000;

// The record's required fields, in the order they are checked; then the insurance expiry as
// typed (empty allowed, else a real date) and the notes within their size.
struct FichaTransfusao {
    QString convenio, hospital, medico;
    QDate dataTransfusao;
    QString anticorpo1, anticorpo2;
    QString validadeDigitada;
    QString obs;
};
enum class CampoFicha { Nenhum, Convenio, Hospital, Medico, DataTransfusao, Anticorpo1, Anticorpo2, Validade, Obs };
std::optional<std::pair<CampoFicha, QString>> validaFicha(const FichaTransfusao &f);
inline const QString kMsgValidadeConvenioInvalida = QStringLiteral("Data de Validade do Convênio inválida!");
inline const QString kMsgObsGrande =
    QStringLiteral("O Campo Observações aceita no máximo %1 caracteres!").arg(kTamanhoMaximoTexto);

// A transfusion request as typed, checked in this order: the four fields the window always
// checked, then the date (required, a real date) and the products within their size.
struct SolicitacaoDigitada {
    QString data, tipo, hospital, produtos, medico;
};
enum class CampoSolicitacao { Nenhum, Data, Tipo, Hospital, Produtos, Medico };
std::optional<std::pair<CampoSolicitacao, QString>> validaSolicitacao(const SolicitacaoDigitada &s);
inline const QString kMsgDataSolicitadaVazia = QStringLiteral("O Campo Data Solicitada deve ser preenchido!");
inline const QString kMsgDataSolicitadaInvalida = QStringLiteral("Data Solicitada inválida!");
inline const QString kMsgProdutosGrande =
    QStringLiteral("O Campo Quant./Produtos aceita no máximo %1 caracteres!").arg(kTamanhoMaximoTexto);

// A product line as saved.
struct LinhaTransfusao {
    bool produtoEncontrado = false;
    QString provaCruzada, testeHemolise, situacao;
    int respPC = 0, respLiberacao = 0, respTransf = 0;
    QString dataPCDigitada;     // empty allowed, else a real date
};
enum class CampoLinha { Nenhum, RespPC, RespLiberacao, RespTransf, Produto, ProvaCruzada, TesteHemolise, Situacao, DataPC };
inline const QString kMsgDataPCInvalida = QStringLiteral("Data PC inválida!");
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
