/*
 * Builds the register form for health-plan kinds. A local definition names the dataset, its
 * select, table, key column, generator and search columns, and the base register form is built
 * from it. The constructor then adds the two text fields, makes the name mandatory and calls
 * inicia() last.
 */
#include "TipoConvenio.h"
#include "core/DataModule.h"

#include <QLineEdit>

namespace {
TfrmCadastro::Definicao definicao()
{
    TfrmCadastro::Definicao d;
    d.janela = QStringLiteral("TfrmTipoConvenio");
    d.titulo = QStringLiteral("Tipos de Convênios");
    d.dataset = QStringLiteral("qrTipo_Convenio");
    d.selectSql = QStringLiteral("select * from Convenio_Tipo order by Tipo_Convenio");
    d.tabela = QStringLiteral("CONVENIO_TIPO");
    d.chave = QStringLiteral("ID_TIPO_CONVENIO");
    d.gerador = QStringLiteral("ID_TIPO_CONVENIO");
    d.quandoChave = db::Dataset::KeyWhen::OnNewRecord;
    d.campoBusca = QStringLiteral("TIPO_CONVENIO");
    d.colunasBusca = {{QStringLiteral("TIPO_CONVENIO"), QStringLiteral("Tipo Convênio")},
                      {QStringLiteral("ID_TIPO_CONVENIO"), QStringLiteral("Código")}};
    d.listasDependentes = {&DM->qrCboTipoConvenio};
    return d;
}
} // namespace

// Base classes are built before members, so dados() already returns the base form's dataset when
// the reference is bound.
TfrmTipoConvenio::TfrmTipoConvenio(QWidget *parent) : TfrmCadastro(definicao(), parent), qrTipo_Convenio(dados())
{
    edtTipoConvenio = campoTexto(QStringLiteral("Tipo Convênio"), QStringLiteral("TIPO_CONVENIO"),
                                 QStringLiteral("edtTipoConvenio"));
    edtCodigo = campoTexto(QStringLiteral("Código"), QStringLiteral("ID_TIPO_CONVENIO"), QStringLiteral("edtCodigo"));
    // The code comes from the generator, so the user can neither type into it nor tab onto it.
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::NoFocus);
    exigeTexto(edtTipoConvenio, QStringLiteral("TIPO_CONVENIO"),
               QStringLiteral("O Campo Tipo de Convenio deve ser preenchido"));
    // Runs only after both fields and the mandatory rule are registered.
    inicia();
}
