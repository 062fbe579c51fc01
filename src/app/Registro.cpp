#include "Registro.h"
#include "core/Janelas.h"
#include "core/Usuarios.h"
#include "reference/Campanha.h"
#include "reference/Convenio.h"
#include "reference/CordaPele.h"
#include "reference/Estado.h"
#include "reference/EstadoCivil.h"
#include "reference/Exames.h"
#include "reference/Hospital.h"
#include "reference/Medicos.h"
#include "reference/Municipio.h"
#include "reference/Nacionalidade.h"
#include "reference/Profissao.h"
#include "reference/TabRejeicao.h"
#include "reference/TipoConvenio.h"
#include "reception/Doacoes.h"
#include "reception/Paciente.h"
#include "donorcards/Carteiras.h"
#include "donorcards/Etiqueta_Sangria.h"
#include "donorcards/Historico.h"
#include "laboratory/LibSorologia.h"
#include "laboratory/Sorologia.h"
#include "laboratory/TabCutOff.h"

// One line per window: the class name the menu names, and the class that builds it.
void registraJanelas()
{
    registerWindow<TfrmUsuarios>(QStringLiteral("TfrmUsuarios"));
    registerWindow<TfrmExames>(QStringLiteral("TfrmExames"));
    registerWindow<TfrmHospital>(QStringLiteral("TfrmHospital"));
    registerWindow<TfrmMedicos>(QStringLiteral("TfrmMedicos"));
    registerWindow<TfrmTabRejeicao>(QStringLiteral("TfrmTabRejeicao"));
    registerWindow<TfrmCampanha>(QStringLiteral("TfrmCampanha"));
    registerWindow<TfrmConvenio>(QStringLiteral("TfrmConvenio"));
    registerWindow<TfrmTipoConvenio>(QStringLiteral("TfrmTipoConvenio"));
    registerWindow<TfrmCordaPele>(QStringLiteral("TfrmCordaPele"));
    registerWindow<TfrmEstadocivil>(QStringLiteral("TfrmEstadocivil"));
    registerWindow<TfrmMunicipio>(QStringLiteral("TfrmMunicipio"));
    registerWindow<TfrmNacionalidade>(QStringLiteral("TfrmNacionalidade"));
    registerWindow<TfrmProfissao>(QStringLiteral("TfrmProfissao"));
    registerWindow<TfrmEstado>(QStringLiteral("TfrmEstado"));
    registerWindow<TfrmPaciente>(QStringLiteral("TfrmPaciente"));
    registerWindow<TfrmDoacoes>(QStringLiteral("TfrmDoacoes"));
    registerWindow(QStringLiteral("TfrmHistorico"), &TfrmHistorico::cria);
    registerWindow(QStringLiteral("TfrmCarteiras"), &TfrmCarteiras::cria);
    registerWindow<TfrmEtiqueta_Sangria>(QStringLiteral("TfrmEtiqueta_Sangria"));
    registerWindow<TfrmSorologia>(QStringLiteral("TfrmSorologia"));
    registerWindow<TfrmTabCutOff>(QStringLiteral("TfrmTabCutOff"));
    registerWindow<TfrmLibSorologia>(QStringLiteral("TfrmLibSorologia"));
}
