#include "ProcessingWindows.h"
#include "Fracionamento.h"
#include "Fracionamento2.h"
#include "core/Janelas.h"

void registerProcessingWindows()
{
    registerWindow<TfrmFracionamento>();
    registerWindow<TfrmFracionamento2>();
}
