/*
 * Builds the campaigns window as a simple description list over the CAMPANHA table, paired with
 * the shared campaign combo list.
 */
#include "Campanha.h"
#include "core/DataModule.h"

TfrmCampanha::TfrmCampanha(QWidget *parent)
    : TfrmListaSimples(QStringLiteral("TfrmCampanha"), QStringLiteral("Campanha"), QStringLiteral("qrCampanha"),
                       QStringLiteral("CAMPANHA"), QStringLiteral("CAMPANHA"), QStringLiteral("Campanha"), DM->qrComboCampanha, parent),
      qrCampanha(dados())
{
}
