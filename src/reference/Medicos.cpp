/*
 * Sets up the doctors window over MEDICOS. It is searched by name and listed by name and CRM in
 * both grids, and the shared doctors combo list is reopened after changes. The constructor adds
 * the name and CRM fields, both required, then calls inicia().
 */
#include "Medicos.h"
#include "core/DataModule.h"

namespace {
TfrmCadastro::Definicao definicao()
{
    TfrmCadastro::Definicao d;
    d.janela = QStringLiteral("TfrmMedicos");
    d.titulo = QStringLiteral("Medicos");
    d.dataset = QStringLiteral("qrMedicos");
    d.selectSql = QStringLiteral("select * from Medicos order by Medico");
    d.tabela = QStringLiteral("MEDICOS");
    d.gerador = QStringLiteral("MEDICOS");
    d.campoBusca = QStringLiteral("MEDICO");
    d.colunasBusca = {{QStringLiteral("MEDICO"), QStringLiteral("Médico")}, {QStringLiteral("CRM"), QStringLiteral("CRM")}};
    d.lista = &DM->qrComboMedicos;
    d.colunasLista = {{QStringLiteral("MEDICO"), QStringLiteral("Médico")}, {QStringLiteral("CRM"), QStringLiteral("CRM")}};
    d.listasDependentes = {&DM->qrComboMedicos};
    return d;
}
} // namespace

// Field creation order is tab order. inicia() must stay last so binding sees both fields and their
// validations.
TfrmMedicos::TfrmMedicos(QWidget *parent) : TfrmCadastro(definicao(), parent), qrMedicos(dados())
{
    edtMedico = campoTexto(QStringLiteral("Médico"), QStringLiteral("MEDICO"), QStringLiteral("edtMedico"));
    edtCRM = campoTexto(QStringLiteral("CRM"), QStringLiteral("CRM"), QStringLiteral("edtCRM"));
    exigeTexto(edtMedico, QStringLiteral("MEDICO"), kMsgDescricaoVazia);
    exigeTexto(edtCRM, QStringLiteral("CRM"), QStringLiteral("O Campo CRM deve ser preenchido"));
    inicia();
}
