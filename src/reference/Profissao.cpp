/*
 * Builds the professions window as a simple description list over the Profissao table, paired with
 * the shared profession combo list.
 */
#include "Profissao.h"
#include "core/DataModule.h"

TfrmProfissao::TfrmProfissao(QWidget *parent)
    : TfrmListaSimples(QStringLiteral("TfrmProfissao"), QStringLiteral("Profissão"), QStringLiteral("qrProfissao"),
                       QStringLiteral("Profissao"), QStringLiteral("PROFISSAO"), QStringLiteral("Profissao"), DM->qrComboProfissao, parent),
      qrProfissao(dados())
{
}
