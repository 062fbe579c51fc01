#include "Registro.h"
#include "core/Janelas.h"
#include "core/Usuarios.h"
#include "donorcards/Carteiras.h"
#include "donorcards/Etiqueta_Sangria.h"
#include "donorcards/Historico.h"

// One line per window: the class name the menu names, and the class that builds it.
void registraJanelas()
{
    registerWindow<TfrmUsuarios>(QStringLiteral("TfrmUsuarios"));
    registerWindow(QStringLiteral("TfrmHistorico"), &TfrmHistorico::cria);
    registerWindow(QStringLiteral("TfrmCarteiras"), &TfrmCarteiras::cria);
    registerWindow<TfrmEtiqueta_Sangria>(QStringLiteral("TfrmEtiqueta_Sangria"));
}
