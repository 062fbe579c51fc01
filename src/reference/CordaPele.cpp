/*
 * Builds the skin colours window as a simple description list over the CORDAPELE table, passing
 * the shared skin-colour combo list as its lookup list.
 */
#include "CordaPele.h"
#include "core/DataModule.h"

TfrmCordaPele::TfrmCordaPele(QWidget *parent)
    : TfrmListaSimples(QStringLiteral("TfrmCordaPele"), QStringLiteral("Cor da Pele"), QStringLiteral("qrCordaPele"),
                       QStringLiteral("CORDAPELE"), QStringLiteral("CORDAPELE"), QStringLiteral("Cor da Pele"), DM->qrComboCordaPele, parent),
      qrCordaPele(dados())
{
}
