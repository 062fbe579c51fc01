#include "TransfusionWindows.h"
#include "AtendeAmbulatorio.h"
#include "SolicitacaoTransf.h"
#include "Transfusoes.h"
#include "core/Janelas.h"

void registerTransfusionWindows()
{
    registerWindow<TfrmTransfusoes>();
    registerWindow<TfrmAtendeAmbulatorio>();
    // opened from the person window with the patient's number as its option
    registerWindow<TfrmSolicitacao_Transf>(
        [](QWidget *owner, const MenuCommand &c) { return new TfrmSolicitacao_Transf(c.option.toInt(), owner); });
}
