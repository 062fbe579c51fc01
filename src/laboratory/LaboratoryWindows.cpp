/*
 * Registers the six laboratory windows in the window registry; only the sample reception window
 * passes its own creation function.
 */
#include "LaboratoryWindows.h"
#include "ConsultaTipagem.h"
#include "LibSorologia.h"
#include "RecepcaoAmostras.h"
#include "Sorologia.h"
#include "TabCutOff.h"
#include "Tipagem.h"
#include "core/Janelas.h"

void registerLaboratoryWindows()
{
    registerWindow<TfrmRecepcaoAmostras>(&TfrmRecepcaoAmostras::cria);
    registerWindow<TfrmTipagem>();
    registerWindow<TfrmConsultaTipagem>();
    registerWindow<TfrmSorologia>();
    registerWindow<TfrmTabCutOff>();
    registerWindow<TfrmLibSorologia>();
}
