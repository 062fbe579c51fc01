/*
 * Adds the person and donation windows to the window registry.
 */
#include "ReceptionWindows.h"
#include "Doacoes.h"
#include "Paciente.h"
#include "core/Janelas.h"

void registerReceptionWindows()
{
    registerWindow<TfrmPaciente>();
    registerWindow<TfrmDoacoes>();
}
