#include "LaboratoryWindows.h"
#include "ConsultaTipagem.h"
#include "RecepcaoAmostras.h"
#include "Tipagem.h"
#include "core/Janelas.h"

void registerLaboratoryWindows()
{
    registerWindow<TfrmRecepcaoAmostras>(&TfrmRecepcaoAmostras::cria);
    registerWindow<TfrmTipagem>();
    registerWindow<TfrmConsultaTipagem>();
}
