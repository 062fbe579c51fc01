/*
 * Sets up the towns window over MUNICIPIOS, joined with ESTADO so that the grids can show each
 * town's state abbreviation. The state is picked from the shared state list by abbreviation and
 * stored as its key in CODESTADO. A small button beside it opens the states window modally. After
 * a save the chosen state is remembered and put into the next new town, and returning to the
 * search view reopens the list.
 */
#include "Municipio.h"
#include "core/DataModule.h"
#include "core/Janelas.h"
#include "core/Ui.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
TfrmCadastro::Definicao definicao()
{
    TfrmCadastro::Definicao d;
    d.janela = QStringLiteral("TfrmMunicipio");
    d.titulo = QStringLiteral("Municipios");
    d.dataset = QStringLiteral("qrMunicipio");
    d.selectSql = QStringLiteral(
        "select M.*, E.DESCRICAO as ESTADO, E.SIGLA from MUNICIPIOS M "
        "left join ESTADO E on E.CONTROLE = M.CODESTADO order by M.DESCRICAO");
    d.tabela = QStringLiteral("MUNICIPIOS");
    d.gerador = QStringLiteral("MUNICIPIO");
    d.campoBusca = QStringLiteral("DESCRICAO");
    d.colunasBusca = {{QStringLiteral("DESCRICAO"), QStringLiteral("Municipio")}, {QStringLiteral("SIGLA"), QStringLiteral("UF")}};
    d.lista = &DM->qrComboMunicipio;
    d.colunasLista = {{QStringLiteral("DESCRICAO"), QStringLiteral("Municipio")}, {QStringLiteral("SIGLA"), QStringLiteral("UF")}};
    d.listasDependentes = {&DM->qrComboMunicipio};
    return d;
}
} // namespace

TfrmMunicipio::TfrmMunicipio(QWidget *parent) : TfrmCadastro(definicao(), parent), qrMunicipio(dados())
{
    edtDescricao = campoTexto(QStringLiteral("Municipio"), QStringLiteral("DESCRICAO"), QStringLiteral("edtDescricao"));
    // A null label leaves the combo to be placed by hand, so it can share a row with the states
    // button.
    cboEstado = campoLista(QString(), QStringLiteral("CODESTADO"), QStringLiteral("cboEstado"), DM->qrComboEstado,
                           QStringLiteral("CONTROLE"), QStringLiteral("SIGLA"));
    btnEstados = new QPushButton(QStringLiteral("..."), panDados);
    btnEstados->setObjectName(QStringLiteral("btnEstados"));
    btnEstados->setToolTip(QStringLiteral("Estados"));
    btnEstados->setAutoDefault(false);
    // With no focus and no auto-default, tabbing skips the button and Enter in the form does not
    // press it.
    btnEstados->setFocusPolicy(Qt::NoFocus);
    btnEstados->setFixedWidth(28);
    setTag(btnEstados, 2);
    auto *linha = new QHBoxLayout;
    linha->addWidget(cboEstado);
    linha->addWidget(btnEstados);
    linha->addStretch();
    formulario->addRow(QStringLiteral("Estado"), linha);
    connect(btnEstados, &QPushButton::clicked, this, &TfrmMunicipio::btnEstadosClick);
    exigeTexto(edtDescricao, QStringLiteral("DESCRICAO"), kMsgDescricaoVazia);
    exigeValor(cboEstado, QStringLiteral("CODESTADO"), QStringLiteral("O Campo Sigla deve ser preenchido"));
    inicia();
}

void TfrmMunicipio::btnEstadosClick()
{
    // a save there reopens the states list, and the state combo with it
    openWindow(QStringLiteral("TfrmEstado"), parentWidget(), OpenMode::Modal);
}

void TfrmMunicipio::depoisDeIncluir()
{
    // m_ultimoEstado stays invalid until the first save in this window, so the first new town
    // starts with no state.
    if (m_ultimoEstado.isValid())
        qrMunicipio.setValue(QStringLiteral("CODESTADO"), m_ultimoEstado);
}

void TfrmMunicipio::depoisDeGravar()
{
    // Read after the commit, so only a state that was actually saved is carried over to the next
    // new town.
    m_ultimoEstado = qrMunicipio.value(QStringLiteral("CODESTADO"));
}

void TfrmMunicipio::aoLocalizar()
{
    // Reopens so the search grid reflects the saves and deletions made in the data view.
    qrMunicipio.reopen();
}
