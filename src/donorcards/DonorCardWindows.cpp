/*
 * Registers three windows; the history and card windows get their cria factory, which reads the
 * command's option.
 */
#include "DonorCardWindows.h"
#include "Carteiras.h"
#include "Etiqueta_Sangria.h"
#include "Historico.h"
#include "core/Janelas.h"

void registerDonorCardWindows()
{
    registerWindow<TfrmHistorico>(&TfrmHistorico::cria);
    registerWindow<TfrmCarteiras>(&TfrmCarteiras::cria);
    registerWindow<TfrmEtiqueta_Sangria>();
}
