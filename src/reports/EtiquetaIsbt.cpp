/*
 * Supplies the ISBT 128 label fields and switches the template's identification region. Both paths
 * ask identificacao, which reads the installation setting on every call, so a label always follows
 * the current configuration.
 */
#include "EtiquetaIsbt.h"

#include "core/LeituraBolsa.h"
#include "reportengine/ReportRunner.h"
#include "reportengine/ReportTemplate.h"

namespace etiquetaisbt {

namespace {
std::optional<isbt128::Identificacao> identificacao(int nBolsa, const QDate &dataDoacao)
{
    const isbt128::Config cfg = configIsbt128();
    if (!cfg.ligado)
        return std::nullopt;
    return isbt128::daBolsa(cfg.estabelecimento, dataDoacao, nBolsa);
}
} // namespace

QStringList campos()
{
    return {QStringLiteral("ISBT128_BARRAS"), QStringLiteral("ISBT128_TEXTO"), QStringLiteral("ISBT128_VERIFICADOR")};
}

QVariant valor(const QString &campo, int nBolsa, const QDate &dataDoacao)
{
    // The name is uppercased, so the match ignores case. Its position in campos picks the switch
    // case, so that list's order must match the cases.
    const int i = campos().indexOf(campo.toUpper());
    if (i < 0)
        return {};
    const auto id = identificacao(nBolsa, dataDoacao);
    // A known field without an identification gives an empty string rather than an invalid
    // QVariant, so the template prints a blank.
    if (!id)
        return QString();
    switch (i) {
    case 0:
        return id->codigoBarras();
    case 1:
        return id->textoLegivel();
    default:
        return QString(id->verificador());
    }
}

bool aplica(ReportRunner &relatorio, int nBolsa, const QDate &dataDoacao)
{
    ReportTemplate *t = relatorio.reportTemplate();
    if (!t)
        return false;
    const bool com = identificacao(nBolsa, dataDoacao).has_value();
    // a template of its own without the region keeps its bare number barcode
    if (!t->setElementVisible(QStringLiteral("rgIsbt"), com) || !com)
        return false;
    t->setElementVisible(QStringLiteral("bcNBolsa"), false);
    t->setElementVisible(QStringLiteral("ppTitNBolsa"), false);
    return true;
}

} // namespace etiquetaisbt
