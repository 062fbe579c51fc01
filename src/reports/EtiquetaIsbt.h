#pragma once
#include <QDate>
#include <QStringList>
#include <QVariant>

class ReportRunner;

// The ISBT 128 donation identification on the labels, when the installation turned it on
// ([Instalacao] ISBT128=1 with a valid CodigoEstabelecimento). A label pipeline adds the
// fields below, computed from its bag number and donation date; the template holds them in
// a region "rgIsbt" (hidden by default) laid over the bag number's barcode "bcNBolsa" and
// its caption "ppTitNBolsa", which it replaces. Without the setting the label is unchanged.
namespace etiquetaisbt {

// ISBT128_BARRAS ("=" and the fifteen characters, for the Code 128 barcode),
// ISBT128_TEXTO ("G1234 26 654321 00") and ISBT128_VERIFICADOR (the check character).
QStringList campos();
// The value of one of those fields for the bag; an invalid QVariant for any other field
// name. Empty texts when the setting is off or the bag has no identification.
QVariant valor(const QString &campo, int nBolsa, const QDate &dataDoacao);
// Shows the identification region in place of the bare bag number barcode when the bag
// has an identification under this installation's setting; returns whether it did.
bool aplica(ReportRunner &relatorio, int nBolsa, const QDate &dataDoacao);

} // namespace etiquetaisbt
