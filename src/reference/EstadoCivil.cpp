/*
 * Builds the civil states window as a simple description list over the EstadoCivil table, paired
 * with the shared civil-state combo list.
 */
#include "EstadoCivil.h"
#include "core/DataModule.h"

TfrmEstadocivil::TfrmEstadocivil(QWidget *parent)
    : TfrmListaSimples(QStringLiteral("TfrmEstadocivil"), QStringLiteral("Estado Civil"), QStringLiteral("qrEstadoCivil"),
                       QStringLiteral("EstadoCivil"), QStringLiteral("ESTADOCIVIL"), QStringLiteral("Estado Civil"), DM->qrComboEstadoCivil, parent),
      qrEstadoCivil(dados())
{
}
