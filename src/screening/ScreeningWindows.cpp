/*
 * Registers the three screening windows, with TfrmAutoExclusao::cria as the self-exclusion
 * window's creator.
 */
#include "ScreeningWindows.h"
#include "AutoExclusao.h"
#include "Triagem.h"
#include "TriagemHema.h"
#include "core/Janelas.h"

void registerScreeningWindows()
{
    registerWindow<TfrmTriagemHema>();
    registerWindow<TfrmTriagem>();
    registerWindow<TfrmAutoExclusao>(&TfrmAutoExclusao::cria);
}
