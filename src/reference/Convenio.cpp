/*
 * Builds the health plans window as a simple description list over the CONVENIO table, paired with
 * the shared plans combo list.
 */
#include "Convenio.h"
#include "core/DataModule.h"

TfrmConvenio::TfrmConvenio(QWidget *parent)
    : TfrmListaSimples(QStringLiteral("TfrmConvenio"), QStringLiteral("Convênio"), QStringLiteral("qrConvenio"),
                       QStringLiteral("CONVENIO"), QStringLiteral("CONVENIO"), QStringLiteral("Convênio"), DM->qrComboConvenio, parent),
      qrConvenio(dados())
{
}
