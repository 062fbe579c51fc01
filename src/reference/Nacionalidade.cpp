/*
 * Builds the nationalities window as a simple description list over the Nacionalidade table,
 * paired with the shared nationality combo list.
 */
#include "Nacionalidade.h"
#include "core/DataModule.h"

TfrmNacionalidade::TfrmNacionalidade(QWidget *parent)
    : TfrmListaSimples(QStringLiteral("TfrmNacionalidade"), QStringLiteral("Nacionalidade"), QStringLiteral("qrNacionalidade"),
                       QStringLiteral("Nacionalidade"), QStringLiteral("NACIONALIDADE"), QStringLiteral("Nacionalidade"), DM->qrComboNacionalidade, parent),
      qrNacionalidade(dados())
{
}
