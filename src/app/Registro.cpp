#include "Registro.h"
#include "core/Janelas.h"
#include "core/Usuarios.h"

// One line per window: the class name the menu names, and the class that builds it.
void registraJanelas()
{
    registerWindow<TfrmUsuarios>(QStringLiteral("TfrmUsuarios"));
}
