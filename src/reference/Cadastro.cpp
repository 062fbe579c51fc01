/*
 * A generic register window for one table, driven by a Definicao. It keeps a dataset on
 * DM->Transacao1 and has two views: a search view with one text field and a grid, and a data view
 * with a button bar, a form of bound fields and, when the definition names a list dataset, a grid
 * over that list. A subclass builds its fields through the campo* helpers in its constructor and
 * then calls inicia(), which wires the buttons, opens the dataset and picks the first view. Saves
 * and deletes go through guardedWrite, and after either one the dependent lists are reopened.
 */
#include "Cadastro.h"
#include "core/DataBinding.h"
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DbError.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

const QString kMsgDescricaoVazia = QStringLiteral("O Campo descricao deve ser preenchido");
const QString kMsgErroGravar = QStringLiteral("Erro ao Gravar no banco de dados!");
const QString kMsgConfirmaExclusao = QStringLiteral("Deseja realmente excluir?");

namespace {
// Rows are the font height plus 6 pixels, so a 16-pixel font gives 22-pixel rows.
void alturaDasLinhas(QTableView *g) { g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6); }

// The first column (the description) takes the room left by the others.
void ajustaColunas(QTableView *g)
{
    QHeaderView *h = g->horizontalHeader();
    // Last-section stretch is turned off so that only column 0 stretches while the others size to
    // their contents. The grid's model must already be set, because its column count is read here.
    h->setStretchLastSection(false);
    for (int c = 0; c < g->model()->columnCount(); ++c)
        h->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}
} // namespace

// Builds the definition for a table holding only a description. Rows are ordered by Descricao, the
// table name is upper-cased for the dataset, and search and list both show DESCRICAO. The list
// given is also the only dependent list, so it is reopened after each save or delete.
TfrmCadastro::Definicao TfrmCadastro::listaSimples(const QString &janela, const QString &titulo,
                                                   const QString &dataset, const QString &tabela,
                                                   const QString &gerador, const QString &rotulo, db::Dataset *lista)
{
    Definicao d;
    d.janela = janela;
    d.titulo = titulo;
    d.dataset = dataset;
    d.selectSql = QStringLiteral("select * from %1 order by Descricao").arg(tabela);
    d.tabela = tabela.toUpper();
    d.gerador = gerador;
    d.campoBusca = QStringLiteral("DESCRICAO");
    d.colunasBusca = {{QStringLiteral("DESCRICAO"), rotulo}};
    d.lista = lista;
    d.colunasLista = {{QStringLiteral("DESCRICAO"), rotulo}};
    d.listasDependentes = {lista};
    return d;
}

TfrmCadastro::TfrmCadastro(const Definicao &definicao, QWidget *parent)
    : SearchDataWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                                   | Qt::MSWindowsFixedSizeDialogHint),
      m_def(definicao)
{
    setObjectName(m_def.janela);
    setWindowTitle(m_def.titulo);
    m_ds = new db::Dataset(DM->Transacao1, this);
    m_ds->setObjectName(m_def.dataset);
    m_ds->setSelectSql(m_def.selectSql);
    m_ds->setTable(m_def.tabela, {m_def.chave});
    if (!m_def.gerador.isEmpty())
        m_ds->setKeyGenerator(m_def.chave, m_def.gerador, m_def.quandoChave);
    usaDados(*m_ds);

    // search view
    auto *locLay = new QVBoxLayout(panLoc);
    grpLocalizar = new QGroupBox(QStringLiteral("Localizar"), panLoc);
    formLocalizar = new QFormLayout(grpLocalizar);
    edtLocalizar = new QLineEdit(grpLocalizar);
    edtLocalizar->setObjectName(QStringLiteral("edtLocalizar"));
    formLocalizar->addRow(edtLocalizar);
    locLay->addWidget(grpLocalizar);
    grdLocalizar = gradeBusca(panLoc, QStringLiteral("grdLocalizar"), m_def.colunasBusca);
    alturaDasLinhas(grdLocalizar);
    ajustaColunas(grdLocalizar);
    grdLocalizar->setMinimumHeight(260);
    locLay->addWidget(grdLocalizar);
    barraLocalizar = new QHBoxLayout;
    btnIncluirLoc = botao(QStringLiteral("F5 - Incluir"), 2, panLoc, QStringLiteral("btnIncluirLoc"), Qt::Key_F5);
    btnSairLoc = botao(QStringLiteral("ALT+F4 - Sair"), 2, panLoc, QStringLiteral("btnSairLoc"));
    barraLocalizar->addStretch();
    barraLocalizar->addWidget(btnIncluirLoc);
    barraLocalizar->addWidget(btnSairLoc);
    locLay->addLayout(barraLocalizar);
    campoLocalizar = edtLocalizar;

    // data view: command bar, the member's fields, the second grid
    auto *dadosLay = new QVBoxLayout(panDados);
    auto *barra = new QHBoxLayout;
    btnIncluir = botao(QStringLiteral("F5 - Incluir"), 1, panDados, QStringLiteral("btnIncluir"), Qt::Key_F5);
    btnSalvar = botao(QStringLiteral("F11 - Salvar"), 0, panDados, QStringLiteral("btnSalvar"), Qt::Key_F11);
    btnDesistir = botao(QStringLiteral("F12 - Desistir"), 0, panDados, QStringLiteral("btnDesistir"), Qt::Key_F12);
    btnSair = botao(QStringLiteral("ALT+F4 - Sair"), 2, panDados, QStringLiteral("btnSair"));
    btnLocalizar = botao(QStringLiteral("F6 - Localizar"), 1, panDados, QStringLiteral("btnLocalizar"), Qt::Key_F6);
    btnExcluir = botao(QStringLiteral("F7 - Excluir"), 1, panDados, QStringLiteral("btnExcluir"), Qt::Key_F7);
    for (QPushButton *b : {btnIncluir, btnSalvar, btnDesistir, btnSair, btnLocalizar, btnExcluir})
        barra->addWidget(b);
    dadosLay->addLayout(barra);
    formulario = new QFormLayout;
    dadosLay->addLayout(formulario);
    // The list grid exists only when the definition names a list dataset; later code tests
    // grdLista or m_def.lista before using it.
    if (m_def.lista) {
        grdLista = new QTableView(panDados);
        grdLista->setObjectName(QStringLiteral("grdLista"));
        configuraGrade(grdLista);
        alturaDasLinhas(grdLista);
        grdLista->setFocusPolicy(Qt::ClickFocus); // not a tab stop
        m_modeloLista = new db::DatasetModel(m_def.lista, this);
        m_modeloLista->setColumns(m_def.colunasLista);
        grdLista->setModel(m_modeloLista);
        ajustaColunas(grdLista);
        grdLista->setMinimumHeight(200);
        // The filter lets key releases in the grid move the edited row the same way clicks do.
        grdLista->installEventFilter(this);
        dadosLay->addWidget(grdLista);
    }

    // The window takes the fixed size its layouts ask for, so it fits the fields a subclass adds
    // afterwards.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    panLoc->setMinimumWidth(520);
}

void TfrmCadastro::registraCampo(QWidget *campo)
{
    // Only the first field registered is kept, so the order of the campo* calls decides which
    // field gets focus on include, on open and on first show.
    if (!m_primeiroCampo)
        m_primeiroCampo = campo;
}

QWidget *TfrmCadastro::campoNoFormulario(const QString &rotulo, QWidget *campo)
{
    // A null label leaves the field out of the form, but the field still counts for first-field
    // focus.
    if (!rotulo.isNull())
        formulario->addRow(rotulo, campo);
    registraCampo(campo);
    return campo;
}

QLineEdit *TfrmCadastro::campoTexto(const QString &rotulo, const QString &campo, const QString &nome)
{
    QLineEdit *e = campos().texto(panDados, campo, nome);
    // Each text field is kept with its column name so that inicia can cap its length to the column
    // size once the dataset is open.
    m_camposTexto.append({e, campo});
    campoNoFormulario(rotulo, e);
    return e;
}

QLineEdit *TfrmCadastro::campoMascara(const QString &rotulo, const QString &campo, const QString &nome,
                                      const QString &mascara)
{
    QLineEdit *e = campos().mascara(panDados, campo, nome, mascara);
    campoNoFormulario(rotulo, e);
    return e;
}

QPlainTextEdit *TfrmCadastro::campoMemo(const QString &rotulo, const QString &campo, const QString &nome)
{
    QPlainTextEdit *e = campos().memo(panDados, campo, nome);
    e->setFixedHeight(90);
    campoNoFormulario(rotulo, e);
    return e;
}

QComboBox *TfrmCadastro::campoLista(const QString &rotulo, const QString &campo, const QString &nome,
                                    db::Dataset &lista, const QString &chaveLista, const QString &exibe,
                                    RotuloItem rotuloItem)
{
    QComboBox *c = campos().lista(panDados, campo, nome, lista, chaveLista, exibe, std::move(rotuloItem));
    campoNoFormulario(rotulo, c);
    return c;
}

QComboBox *TfrmCadastro::campoCodigos(const QString &rotulo, const QString &campo, const QString &nome,
                                      const QList<QPair<QString, QString>> &textoCodigo)
{
    QComboBox *c = campos().codigos(panDados, campo, nome, textoCodigo);
    campoNoFormulario(rotulo, c);
    return c;
}

QPushButton *TfrmCadastro::botaoLocalizar(const QString &texto, int tag, int tecla)
{
    QPushButton *b = botao(texto, tag, panLoc, QString(), tecla);
    // Extra search buttons go just before Sair, which stays last in the bar.
    barraLocalizar->insertWidget(barraLocalizar->indexOf(btnSairLoc), b);
    return b;
}

// This must run after the subclass has created its fields and search widgets, since it walks
// m_camposTexto and the search group's line edits.
void TfrmCadastro::inicia()
{
    db::Dataset &ds = *m_ds;
    localizaAoDigitar(edtLocalizar, m_def.campoBusca);
    if (grdLista) {
        db::Dataset *lista = m_def.lista;
        // Whenever the list dataset moves, the grid selection follows its current row.
        connect(lista, &db::Dataset::afterScroll, grdLista, [this, lista] { selecionaLinha(grdLista, lista->currentRow()); });
        connect(grdLista, &QTableView::clicked, this, &TfrmCadastro::listaClicada);
    }
    // Enter in a search field goes to the grid
    const auto buscas = grpLocalizar->findChildren<QLineEdit *>();
    for (QLineEdit *e : buscas)
        enterVaiParaGrade(e);

    connect(btnIncluirLoc, &QPushButton::clicked, this, &TfrmCadastro::btnIncluirLocClick);
    connect(btnSairLoc, &QPushButton::clicked, this, &QWidget::close);
    connect(btnIncluir, &QPushButton::clicked, this, &TfrmCadastro::btnIncluirClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmCadastro::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmCadastro::btnDesistirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(btnLocalizar, &QPushButton::clicked, this, &TfrmCadastro::btnLocalizarClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfrmCadastro::btnExcluirClick);
    enterAsTab();

    // A failed open is reported and the window still comes up; with the dataset closed it opens on
    // the search view.
    try {
        ds.open();
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro ao abrir a tabela!\rErro: %1").arg(textoErro(e)));
    }
    // texts no longer than their columns
    for (const auto &[edit, campo] : std::as_const(m_camposTexto)) {
        const int i = ds.fieldIndex(campo);
        // Only fields with a positive column size and no input mask are capped: a 40-character
        // column gives a 40-character limit, while a masked field keeps the length its mask sets.
        if (i >= 0 && ds.field(i).info.size > 0 && edit->inputMask().isEmpty())
            edit->setMaxLength(ds.field(i).info.size);
    }
    // An open but empty table skips the search and opens on the data view, ready for the first
    // include.
    if (ds.isOpen() && ds.isEmpty())
        mostraDados();
    else
        mostraLocalizar();
    btnEstado(0, this);
}

void TfrmCadastro::posicionaLista()
{
    db::Dataset *lista = m_def.lista;
    // Nothing is done with no list, a closed list or an empty dataset. A row not yet saved has a
    // null key and is not looked up in the list.
    if (!lista || !lista->isOpen() || m_ds->isEmpty())
        return;
    const QVariant chave = m_ds->value(m_def.chave);
    if (!chave.isNull())
        lista->locate(m_def.chave, chave);
}

void TfrmCadastro::abreDados()
{
    // On a closed or empty dataset the window stays on the search view.
    if (!m_ds->isOpen() || m_ds->isEmpty())
        return;
    mostraDados();
    posicionaLista();
    if (m_primeiroCampo)
        m_primeiroCampo->setFocus();
}

void TfrmCadastro::listaClicada()
{
    // a row being edited stays until it is saved or given up
    if (!grdLista || m_ds->isEditing())
        return;
    // The grid's current index is used rather than the clicked one, so the same code serves
    // keyboard moves.
    const QModelIndex i = grdLista->currentIndex();
    if (!i.isValid())
        return;
    m_def.lista->setCurrentRow(i.row());
    // The list row is made current first, then the edited dataset moves to the row with the same
    // key.
    m_ds->locate(m_def.chave, m_def.lista->value(m_def.chave));
}

void TfrmCadastro::btnIncluirLocClick()
{
    // The window switches to the data view before appending, so the new row is edited there.
    mostraDados();
    btnIncluirClick();
}

void TfrmCadastro::btnIncluirClick()
{
    if (!m_ds->isOpen())
        return;
    try {
        // the new row goes after every stored one, not amid rows still to be fetched
        m_ds->fetchAll();
        m_ds->append();
        depoisDeIncluir();
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("%1\rErro: %2").arg(kMsgErroGravar, textoErro(e)));
        return;
    }
    // Focus moves to the first field only when the append succeeded.
    if (m_primeiroCampo)
        m_primeiroCampo->setFocus();
}

void TfrmCadastro::reabreListas()
{
    // Runs after the commit: the change is stored whatever happens here. A list that
    // cannot be read again now keeps its items and is read by the next window opened.
    for (db::Dataset *lista : std::as_const(m_def.listasDependentes)) {
        try {
            lista->close();
            lista->open();
        } catch (const std::exception &) {
        }
    }
}

void TfrmCadastro::btnSalvarClick()
{
    // Save does nothing unless a row is being edited and the subclass field checks pass.
    if (!m_ds->isEditing() || !validaCampos())
        return;
    const bool gravou = guardedWrite(DM->Transacao1, kMsgErroGravar, [this] {
        // antesDeGravar runs inside the same guarded call, right before post.
        antesDeGravar();
        try {
            m_ds->post();
        } catch (const db::DbError &e) {
            // a value picked from a list and removed meanwhile at another workstation:
            // told with the window's own message, the row stays in edit to be corrected
            if (!e.isForeignKeyViolation())
                throw;
            msgAlerta(kMsgErroGravar);
            throw db::Abort();
        }
    });
    if (!gravou)
        return;
    // Lists are reopened before the list is positioned on the saved row, so positioning applies to
    // the fresh rows; the subclass hook runs last.
    reabreListas();
    posicionaLista();
    depoisDeGravar();
}

void TfrmCadastro::btnDesistirClick()
{
    // The pending change is cancelled before returning to search by the same path as F6.
    m_ds->cancel();
    btnLocalizarClick();
}

void TfrmCadastro::btnLocalizarClick()
{
    aoLocalizar();
    mostraLocalizar();
}

void TfrmCadastro::btnExcluirClick()
{
    // Delete is refused on a closed or empty dataset and while a row is being edited, so an edit
    // must be saved or given up first.
    if (!m_ds->isOpen() || m_ds->isEditing() || m_ds->isEmpty())
        return;
    if (!msgConfirma(kMsgConfirmaExclusao))
        return;
    // If the delete fails or is refused, nothing more happens and the lists are not reopened.
    if (!guardedWrite(DM->Transacao1, kMsgErroGravar, [this] { m_ds->remove(); }, WriteKind::Delete, true))
        return;
    reabreListas();
    depoisDeExcluir();
}

void TfrmCadastro::depoisDeExcluir()
{
    // Once the last row is gone the window returns to search.
    if (m_ds->isEmpty()) {
        mostraLocalizar();
        return;
    }
    db::Dataset *lista = m_def.lista;
    // Otherwise the shown row follows whatever row the reopened list stands on.
    if (lista && lista->isOpen() && !lista->isEmpty())
        m_ds->locate(m_def.chave, lista->value(m_def.chave));
}

bool TfrmCadastro::eventFilter(QObject *o, QEvent *e)
{
    // Every key release in the list grid, arrows included, is treated as a click, and the event
    // still goes on to the base filter.
    if (e->type() == QEvent::KeyRelease && o == grdLista)
        listaClicada();
    return SearchDataWindow::eventFilter(o, e);
}

void TfrmCadastro::showEvent(QShowEvent *e)
{
    SearchDataWindow::showEvent(e);
    // Focus is set only on the first show, so showing the window again leaves focus where it was.
    if (m_mostrada)
        return;
    m_mostrada = true;
    if (emPesquisa())
        edtLocalizar->setFocus();
    else if (m_primeiroCampo)
        m_primeiroCampo->setFocus();
}

TfrmListaSimples::TfrmListaSimples(const QString &janela, const QString &titulo, const QString &dataset,
                                   const QString &tabela, const QString &gerador, const QString &rotulo,
                                   db::Dataset &lista, QWidget *parent)
    : TfrmCadastro(listaSimples(janela, titulo, dataset, tabela, gerador, rotulo, &lista), parent)
{
    edtDescricao = campoTexto(rotulo, QStringLiteral("DESCRICAO"), QStringLiteral("edtDescricao"));
    exigeTexto(edtDescricao, QStringLiteral("DESCRICAO"), kMsgDescricaoVazia);
    // inicia comes last, after the description field exists, so the length cap and first-field
    // focus include that field.
    inicia();
}
