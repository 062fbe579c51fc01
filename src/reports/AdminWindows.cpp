/*
 * Registers the two administration windows with the window registry.
 */
#include "AdminWindows.h"
#include "ADMDoacoes.h"
#include "Rel_Financeiro.h"
#include "core/Janelas.h"

void registerAdminWindows()
{
    registerWindow<TfrmADMDoacoes>();
    registerWindow<TfrmRel_Financeiro>();
}
