/*
 * Registers the users window, TfrmUsuarios, in the program's window registry.
 */
#include "CoreWindows.h"
#include "Janelas.h"
#include "Usuarios.h"

void registerCoreWindows()
{
    registerWindow<TfrmUsuarios>();
}
