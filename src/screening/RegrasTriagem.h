#pragma once
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

// The decisions of the screening, free of widgets: the self-exclusion vote keys, the
// result of the clinical screening, and how typed measures and volumes are read.

// ---------------------------------------------------------------- messages

extern const QString kMsgErroGravarTriagem;      // "Erro ao gravar no banco de dados!"
extern const QString kMsgAutoExclusaoPendente;   // the self-exclusion gate
extern const QString kMsgVolumeIndicado;         // approval without a volume
extern const QString kMsgCamposObrigatorios;     // rejection without a reason
extern const QString kMsgErroVoto;               // "Erro ao realizar processamento!"

// ---------------------------------------------------------------- self-exclusion vote

// Approved donations dated after this day must carry the donor's vote before the
// next questionnaire starts, and are the ones the vote window looks for.
inline const QDate kInicioAutoExclusao(2007, 7, 31);

// The vote of a key typed in the answer field: the left column of the numeric keypad
// (1, 4, 7) is "N" (the blood may be used), the right column (3, 6, 9) is "S" (the
// donor excludes his blood). Any other key records nothing.
std::optional<QString> VotoDaTecla(const QString &texto);

// ---------------------------------------------------------------- clinical screening list

// Value of the campaign filter of the screening list: "S" for campaign donations, "N" for the others.
QString FiltroCampanha(bool campanha);

// ---------------------------------------------------------------- measures

// A measure typed with a decimal comma or point ("72,5", "1.75"); empty gives a null value.
// False when the text is not a number.
bool LeMedida(const QString &texto, QVariant *valor);
// The text a measure is shown with (decimal comma, no trailing zeros).
QString TextoMedida(const QVariant &valor);

// ---------------------------------------------------------------- result dialog

enum class OpcaoResultado { Nenhuma, Aprovado, Reprovado };
enum class CampoResultado { Nenhum, Volume, Motivo };

struct EntradaResultado {
    OpcaoResultado opcao = OpcaoResultado::Nenhuma;
    QString volumeTexto;        // as typed in "Volume Indicado:"
    QVariant motivo;            // TabelaRejeicao.Controle of the reason chosen; null when none
    QString tipoMotivo;         // its Tipo: "P" temporary, "D" definitive, others
    QDate dataLiberacao;        // "Data Liberação"
};

struct ResultadoTriagem {
    CampoResultado campo = CampoResultado::Nenhum; // the field at fault: the dialog stays open
    QString mensagem;
    // The columns of the screening row to set, in order (empty when nothing changes).
    QList<QPair<QString, QVariant>> valores;
    bool ok() const { return campo == CampoResultado::Nenhum; }
};

// What closing the result dialog writes into the screening row.
ResultadoTriagem DecideResultado(const EntradaResultado &e);

// The volume proposed when the donor is approved, and written when he is rejected.
inline constexpr int kVolumeAprovado = 450;
inline constexpr int kVolumeReprovado = 0;
