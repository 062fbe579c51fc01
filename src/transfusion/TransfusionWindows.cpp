#include "TransfusionWindows.h"
#include "Transfusoes.h"
#include "core/Janelas.h"

void registerTransfusionWindows() { registerWindow<TfrmTransfusoes>(); }
