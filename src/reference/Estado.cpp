/*
 * Sets up the federal states window. definicao() describes the ESTADO table, the search grid and
 * the second grid over the shared state list. The constructor then adds the abbreviation and
 * description fields, both required, and calls inicia() last.
 */
#include "Estado.h"
#include "core/DataModule.h"

namespace {
// The key column CONTROLE and numbering on post come from the Definicao defaults, so only the
// state-specific values are filled in here.
TfrmCadastro::Definicao definicao()
{
    TfrmCadastro::Definicao d;
    d.janela = QStringLiteral("TfrmEstado");
    d.titulo = QStringLiteral("Estado");
    d.dataset = QStringLiteral("qrEstado");
    d.selectSql = QStringLiteral("select * from Estado order by Descricao");
    d.tabela = QStringLiteral("ESTADO");
    d.gerador = QStringLiteral("ESTADO");
    d.campoBusca = QStringLiteral("DESCRICAO");
    d.colunasBusca = {{QStringLiteral("DESCRICAO"), QStringLiteral("Estado")}, {QStringLiteral("SIGLA"), QStringLiteral("Sigla")}};
    d.lista = &DM->qrComboEstado;
    d.colunasLista = {{QStringLiteral("DESCRICAO"), QStringLiteral("Estado")}, {QStringLiteral("SIGLA"), QStringLiteral("Sigla")}};
    // the towns list shows each town's state abbreviation
    d.listasDependentes = {&DM->qrComboEstado, &DM->qrComboMunicipio};
    return d;
}
} // namespace

// qrEstado can bind to dados() in the initialiser list because the base class is fully constructed
// before any member reference is initialised.
TfrmEstado::TfrmEstado(QWidget *parent) : TfrmCadastro(definicao(), parent), qrEstado(dados())
{
    edtSigla = campoTexto(QStringLiteral("Sigla"), QStringLiteral("SIGLA"), QStringLiteral("edtSigla"));
    edtDescricao = campoTexto(QStringLiteral("Estado"), QStringLiteral("DESCRICAO"), QStringLiteral("edtDescricao"));
    exigeTexto(edtDescricao, QStringLiteral("DESCRICAO"), kMsgDescricaoVazia);
    exigeTexto(edtSigla, QStringLiteral("SIGLA"), QStringLiteral("O Campo Sigla deve ser preenchido"));
    inicia();
}
