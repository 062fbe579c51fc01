/*
 * Pure rules with no widgets or database: a typed key becomes a self-exclusion vote, measures are
 * read and shown with the Brazilian Portuguese decimal comma, and the result dialog's input
 * becomes the column values of the screening row. DecideResultado reads the volume through
 * LeMedida, so the volume accepts the same spellings as any measure.
 */
#include "RegrasTriagem.h"

#include <QLocale>

const QString kMsgErroGravarTriagem = QStringLiteral("Erro ao gravar no banco de dados!");
const QString kMsgAutoExclusaoPendente =
    QStringLiteral("Doador anterior ainda não respondeu questionário de auto-exclusão!");
const QString kMsgVolumeIndicado = QStringLiteral("O Campo Volume Indicado deve ser preenchido!");
const QString kMsgCamposObrigatorios =
    QStringLiteral("Campos obrigatorios foram preenchidos incorretamente ou não foram preenchidos!");
const QString kMsgErroVoto = QStringLiteral("Erro ao realizar processamento!");

std::optional<QString> VotoDaTecla(const QString &texto)
{
    // Only a single character counts: an empty text or "11" gives no vote.
    if (texto.size() != 1)
        return std::nullopt;
    switch (texto.at(0).unicode()) {
    case '1': case '4': case '7': return QStringLiteral("N");
    case '3': case '6': case '9': return QStringLiteral("S");
    default: return std::nullopt;
    }
}

QString FiltroCampanha(bool campanha) { return campanha ? QStringLiteral("S") : QStringLiteral("N"); }

bool LeMedida(const QString &texto, QVariant *valor)
{
    QString t = texto.trimmed();
    if (t.isEmpty()) {
        *valor = QVariant();
        return true;
    }
    // Points become commas before the pt_BR parse, so a point is always decimal: "1.234" reads as
    // 1,234 (one point two three four), never as one thousand two hundred thirty-four.
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    if (t.endsWith(QLatin1Char(','))) // "12," while typing
        t.chop(1);
    // digits with at most one decimal comma: no signs, exponents or thousands separators
    int virgulas = 0;
    for (const QChar c : std::as_const(t)) {
        if (c == QLatin1Char(','))
            ++virgulas;
        else if (!c.isDigit() || c.unicode() > 127)
            return false;
    }
    // A lone "," is empty after the chop, and ",5" and "1,2,3" fail here. "12," was already cut to
    // "12" and reads as 12.
    if (t.isEmpty() || virgulas > 1 || t.startsWith(QLatin1Char(',')))
        return false;
    bool ok = false;
    const double v = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t, &ok);
    if (!ok)
        return false;
    *valor = v;
    return true;
}

QString TextoMedida(const QVariant &valor)
{
    // A null or invalid measure shows as an empty field, matching LeMedida's empty input.
    // Precision 15 with 'g' drops trailing zeros: 72.50 shows as "72,5" and 450.0 as "450".
    if (!valor.isValid() || valor.isNull())
        return QString();
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor.toDouble(), 'g', 15);
}

ResultadoTriagem DecideResultado(const EntradaResultado &e)
{
    ResultadoTriagem r;
    switch (e.opcao) {
    case OpcaoResultado::Nenhuma:
        return r; // the questionnaire saves nothing
    case OpcaoResultado::Aprovado: {
        QVariant volume;
        // A volume that does not parse, is empty or is not positive keeps the dialog open on the
        // volume field: "0" and "abc" both fail, "450" passes. Only STRIAGEM is set, and the
        // volume itself is not among the values.
        if (!LeMedida(e.volumeTexto, &volume) || volume.isNull() || volume.toDouble() <= 0) {
            r.campo = CampoResultado::Volume;
            r.mensagem = kMsgVolumeIndicado;
            return r;
        }
        r.valores << qMakePair(QStringLiteral("STRIAGEM"), QVariant(QStringLiteral("L")));
        return r;
    }
    case OpcaoResultado::Reprovado:
        if (!e.motivo.isValid() || e.motivo.isNull()) {
            r.campo = CampoResultado::Motivo;
            r.mensagem = kMsgCamposObrigatorios;
            return r;
        }
        r.valores << qMakePair(QStringLiteral("REJEICAOTRIAGEM"), e.motivo);
        // Reason type "P" sets status IP and keeps the typed release date. "D" sets ID with a null
        // date. Any other type writes only the reason.
        if (e.tipoMotivo == QLatin1String("P")) {
            r.valores << qMakePair(QStringLiteral("STATUS"), QVariant(QStringLiteral("IP")))
                      << qMakePair(QStringLiteral("STRIAGEM"), QVariant(QStringLiteral("IP")))
                      << qMakePair(QStringLiteral("DATALIBERADO"), QVariant(e.dataLiberacao));
        } else if (e.tipoMotivo == QLatin1String("D")) {
            r.valores << qMakePair(QStringLiteral("STATUS"), QVariant(QStringLiteral("ID")))
                      << qMakePair(QStringLiteral("STRIAGEM"), QVariant(QStringLiteral("ID")))
                      << qMakePair(QStringLiteral("DATALIBERADO"), QVariant(QMetaType(QMetaType::QDate)));
        }
        return r;
    }
    // An opcao outside the three cases gives the same empty, ok result as Nenhuma.
    return r;
}
