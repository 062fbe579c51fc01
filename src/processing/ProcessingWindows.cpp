/*
 * Registers the five processing windows, fractionation and release, with the window registry
 * through registerWindow.
 */
#include "ProcessingWindows.h"
#include "Fracionamento.h"
#include "Fracionamento2.h"
#include "FracionamentoEsp.h"
#include "Liberacao.h"
#include "core/Janelas.h"

void registerProcessingWindows()
{
    registerWindow<TfrmFracionamento>();
    registerWindow<TfrmFracionamento2>();
    registerWindow<TfrmFracionamentoEsp>();
    registerWindow<TfrmLiberacao>();
    registerWindow<TfrmLiberacao2>();
}
