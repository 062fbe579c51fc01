/*
 * Registers each of the thirteen reference-table maintenance windows with the window registry by
 * type. This lets them be opened by class name, as the towns window opens TfrmEstado.
 */
#include "ReferenceWindows.h"
#include "Campanha.h"
#include "Convenio.h"
#include "CordaPele.h"
#include "Estado.h"
#include "EstadoCivil.h"
#include "Exames.h"
#include "Hospital.h"
#include "Medicos.h"
#include "Municipio.h"
#include "Nacionalidade.h"
#include "Profissao.h"
#include "TabRejeicao.h"
#include "TipoConvenio.h"
#include "core/Janelas.h"

void registerReferenceWindows()
{
    registerWindow<TfrmExames>();
    registerWindow<TfrmHospital>();
    registerWindow<TfrmMedicos>();
    registerWindow<TfrmTabRejeicao>();
    registerWindow<TfrmCampanha>();
    registerWindow<TfrmConvenio>();
    registerWindow<TfrmTipoConvenio>();
    registerWindow<TfrmCordaPele>();
    registerWindow<TfrmEstadocivil>();
    registerWindow<TfrmMunicipio>();
    registerWindow<TfrmNacionalidade>();
    registerWindow<TfrmProfissao>();
    registerWindow<TfrmEstado>();
}
