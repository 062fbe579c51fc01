#include "Cadastro.h"
#include "core/DataBinding.h"
#include "core/DataModule.h"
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
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

const QString kMsgDescricaoVazia = QStringLiteral("O Campo descricao deve ser preenchido");
const QString kMsgErroGravar = QStringLiteral("Erro ao Gravar no banco de dados!");
const QString kMsgConfirmaExclusao = QStringLiteral("Deseja realmente excluir?");

namespace {
QTableView *grade(QWidget *parent, const QString &name)
{
    auto *g = new QTableView(parent);
    g->setObjectName(name);
    configuraGrade(g);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    return g;
}

// The first column (the description) takes the room left by the others.
void ajustaColunas(QTableView *g)
{
    QHeaderView *h = g->horizontalHeader();
    h->setStretchLastSection(false);
    for (int c = 0; c < g->model()->columnCount(); ++c)
        h->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

bool ehEnter(const QKeyEvent *k)
{
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier);
}
} // namespace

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
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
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
    binder = new DataBinder(*m_ds, this);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    // search view
    panLoc = new QWidget(pages);
    panLoc->setObjectName(QStringLiteral("panLoc"));
    auto *locLay = new QVBoxLayout(panLoc);
    grpLocalizar = new QGroupBox(QStringLiteral("Localizar"), panLoc);
    formLocalizar = new QFormLayout(grpLocalizar);
    edtLocalizar = new QLineEdit(grpLocalizar);
    edtLocalizar->setObjectName(QStringLiteral("edtLocalizar"));
    formLocalizar->addRow(edtLocalizar);
    locLay->addWidget(grpLocalizar);
    grdLocalizar = grade(panLoc, QStringLiteral("grdLocalizar"));
    m_modeloBusca = new db::DatasetModel(m_ds, this);
    m_modeloBusca->setColumns(m_def.colunasBusca);
    grdLocalizar->setModel(m_modeloBusca);
    ajustaColunas(grdLocalizar);
    grdLocalizar->setMinimumHeight(260);
    locLay->addWidget(grdLocalizar);
    barraLocalizar = new QHBoxLayout;
    btnIncluirLoc = botaoComando(QStringLiteral("F5 - Incluir"), 2, panLoc);
    btnIncluirLoc->setObjectName(QStringLiteral("btnIncluirLoc"));
    btnSairLoc = botaoComando(QStringLiteral("ALT+F4 - Sair"), 2, panLoc);
    btnSairLoc->setObjectName(QStringLiteral("btnSairLoc"));
    barraLocalizar->addStretch();
    barraLocalizar->addWidget(btnIncluirLoc);
    barraLocalizar->addWidget(btnSairLoc);
    locLay->addLayout(barraLocalizar);
    pages->addWidget(panLoc);
    m_teclasLocalizar.insert(Qt::Key_F5, btnIncluirLoc);

    // data view: command bar, the member's fields, the second grid
    panDados = new QWidget(pages);
    panDados->setObjectName(QStringLiteral("panDados"));
    auto *dadosLay = new QVBoxLayout(panDados);
    auto *barra = new QHBoxLayout;
    btnIncluir = botaoComando(QStringLiteral("F5 - Incluir"), 1, panDados);
    btnSalvar = botaoComando(QStringLiteral("F11 - Salvar"), 0, panDados);
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, panDados);
    btnSair = botaoComando(QStringLiteral("ALT+F4 - Sair"), 2, panDados);
    btnLocalizar = botaoComando(QStringLiteral("F6 - Localizar"), 1, panDados);
    btnExcluir = botaoComando(QStringLiteral("F7 - Excluir"), 1, panDados);
    btnIncluir->setObjectName(QStringLiteral("btnIncluir"));
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnDesistir->setObjectName(QStringLiteral("btnDesistir"));
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnLocalizar->setObjectName(QStringLiteral("btnLocalizar"));
    btnExcluir->setObjectName(QStringLiteral("btnExcluir"));
    for (QPushButton *b : {btnIncluir, btnSalvar, btnDesistir, btnSair, btnLocalizar, btnExcluir})
        barra->addWidget(b);
    dadosLay->addLayout(barra);
    formulario = new QFormLayout;
    dadosLay->addLayout(formulario);
    if (m_def.lista) {
        grdLista = grade(panDados, QStringLiteral("grdLista"));
        grdLista->setFocusPolicy(Qt::ClickFocus); // not a tab stop
        m_modeloLista = new db::DatasetModel(m_def.lista, this);
        m_modeloLista->setColumns(m_def.colunasLista);
        grdLista->setModel(m_modeloLista);
        ajustaColunas(grdLista);
        grdLista->setMinimumHeight(200);
        dadosLay->addWidget(grdLista);
    }
    pages->addWidget(panDados);
    m_teclasDados = {{Qt::Key_F5, btnIncluir}, {Qt::Key_F6, btnLocalizar}, {Qt::Key_F7, btnExcluir},
                     {Qt::Key_F11, btnSalvar}, {Qt::Key_F12, btnDesistir}};

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pages);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    panLoc->setMinimumWidth(520);
}

TfrmCadastro::~TfrmCadastro()
{
    m_ds->cancel();
    m_ds->close();
}

bool TfrmCadastro::emPesquisa() const { return pages->currentWidget() == panLoc; }
bool TfrmCadastro::emDados() const { return pages->currentWidget() == panDados; }

void TfrmCadastro::registraCampo(QWidget *campo)
{
    if (!m_primeiroCampo)
        m_primeiroCampo = campo;
}

QLineEdit *TfrmCadastro::campoTexto(const QString &rotulo, const QString &campo, const QString &nome)
{
    auto *e = binder->bind(new QLineEdit(panDados), campo);
    e->setObjectName(nome);
    if (!rotulo.isNull())
        formulario->addRow(rotulo, e);
    m_camposTexto.append({e, campo});
    registraCampo(e);
    return e;
}

QPlainTextEdit *TfrmCadastro::campoMemo(const QString &rotulo, const QString &campo, const QString &nome)
{
    auto *e = binder->bind(new QPlainTextEdit(panDados), campo);
    e->setObjectName(nome);
    e->setTabChangesFocus(true);
    e->setFixedHeight(90);
    if (!rotulo.isNull())
        formulario->addRow(rotulo, e);
    registraCampo(e);
    return e;
}

QComboBox *TfrmCadastro::campoLista(const QString &rotulo, const QString &campo, const QString &nome,
                                    db::Dataset &lista, const QString &chaveLista, const QString &exibe,
                                    std::function<QString(const db::Dataset &, int)> rotuloItem)
{
    auto *c = new QComboBox(panDados);
    c->setObjectName(nome);
    // the binder fills the items again each time the list is reopened
    binder->bindLookup(c, campo, lista, chaveLista, exibe, std::move(rotuloItem));
    if (!rotulo.isNull())
        formulario->addRow(rotulo, c);
    registraCampo(c);
    return c;
}

QComboBox *TfrmCadastro::campoCodigos(const QString &rotulo, const QString &campo, const QString &nome,
                                      const QList<QPair<QString, QString>> &textoCodigo)
{
    auto *c = new QComboBox(panDados);
    c->setObjectName(nome);
    for (const auto &tc : textoCodigo)
        c->addItem(tc.first, tc.second);
    db::Dataset *ds = m_ds;
    auto mostra = [c, ds, campo] {
        const bool on = ds->isOpen() && ds->fieldIndex(campo) >= 0;
        c->setCurrentIndex(on ? c->findData(ds->value(campo).toString()) : -1);
    };
    for (auto sig : {&db::Dataset::afterScroll, &db::Dataset::afterInsert, &db::Dataset::afterEdit,
                     &db::Dataset::afterCancel, &db::Dataset::afterPost, &db::Dataset::afterOpen,
                     &db::Dataset::afterClose})
        connect(ds, sig, c, mostra);
    connect(ds, &db::Dataset::fieldChanged, c, [mostra, campo](const QString &f) {
        if (f.compare(campo, Qt::CaseInsensitive) == 0)
            mostra();
    });
    connect(c, &QComboBox::activated, this, [c, ds, campo](int i) {
        if (!ds->isOpen() || i < 0)
            return;
        if (!ds->isEditing())
            ds->edit();
        ds->setValue(campo, c->itemData(i));
    });
    if (!rotulo.isNull())
        formulario->addRow(rotulo, c);
    registraCampo(c);
    return c;
}

void TfrmCadastro::preencheDaLista(QComboBox *combo, db::Dataset &lista, const QString &chaveLista,
                                   const QString &exibe, std::function<QString(const db::Dataset &, int)> rotuloItem,
                                   bool itemVazio)
{
    auto preenche = [combo, &lista, chaveLista, exibe, rotuloItem, itemVazio] {
        const QVariant atual = combo->currentData();
        const QSignalBlocker bloqueio(combo);
        combo->clear();
        if (itemVazio)
            combo->addItem(QString());
        if (lista.isOpen()) {
            lista.fetchAll();
            const int k = lista.fieldIndex(chaveLista), d = lista.fieldIndex(exibe);
            for (int r = 0; r < lista.rowCount(); ++r)
                combo->addItem(rotuloItem ? rotuloItem(lista, r) : lista.valueAt(r, d).toString(), lista.valueAt(r, k));
        }
        combo->setCurrentIndex(atual.isValid() ? std::max(0, combo->findData(atual)) : 0);
    };
    preenche();
    connect(&lista, &db::Dataset::afterOpen, combo, preenche);
}

QPushButton *TfrmCadastro::botaoLocalizar(const QString &texto, int tag, int tecla)
{
    QPushButton *b = botaoComando(texto, tag, panLoc);
    barraLocalizar->insertWidget(barraLocalizar->indexOf(btnSairLoc), b);
    m_teclasLocalizar.insert(tecla, b);
    return b;
}

void TfrmCadastro::validacao(QWidget *campo, const QString &mensagem, std::function<bool()> falha)
{
    m_validacoes.append({campo, mensagem, std::move(falha)});
}

void TfrmCadastro::exigeTexto(QWidget *campo, const QString &coluna, const QString &mensagem)
{
    db::Dataset *ds = m_ds;
    validacao(campo, mensagem, [ds, coluna] { return ds->value(coluna).toString().trimmed().isEmpty(); });
}

void TfrmCadastro::exigeValor(QWidget *campo, const QString &coluna, const QString &mensagem)
{
    db::Dataset *ds = m_ds;
    validacao(campo, mensagem, [ds, coluna] {
        const QVariant v = ds->value(coluna);
        return !v.isValid() || v.isNull();
    });
}

void TfrmCadastro::inicia()
{
    db::Dataset &ds = *m_ds;
    for (auto sig : {&db::Dataset::afterEdit, &db::Dataset::afterInsert})
        connect(&ds, sig, this, [this] { btnEstado(1, this); });
    for (auto sig : {&db::Dataset::afterPost, &db::Dataset::afterCancel})
        connect(&ds, sig, this, [this] { btnEstado(0, this); });

    // the search grid follows the dataset and moves it
    connect(&ds, &db::Dataset::afterScroll, this, [this] { selecionaLinha(grdLocalizar, m_ds->currentRow()); });
    connect(grdLocalizar->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) {
                if (i.isValid() && !m_ds->isEditing() && i.row() != m_ds->currentRow())
                    m_ds->setCurrentRow(i.row());
            });
    connect(grdLocalizar, &QTableView::doubleClicked, this, &TfrmCadastro::abreDados);
    connect(edtLocalizar, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!m_ds->isEditing())
            m_ds->locate(m_def.campoBusca, t, true);
    });
    if (grdLista) {
        db::Dataset *lista = m_def.lista;
        connect(lista, &db::Dataset::afterScroll, grdLista, [this, lista] { selecionaLinha(grdLista, lista->currentRow()); });
        connect(grdLista, &QTableView::clicked, this, &TfrmCadastro::listaClicada);
    }

    connect(btnIncluirLoc, &QPushButton::clicked, this, &TfrmCadastro::btnIncluirLocClick);
    connect(btnSairLoc, &QPushButton::clicked, this, &QWidget::close);
    connect(btnIncluir, &QPushButton::clicked, this, &TfrmCadastro::btnIncluirClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmCadastro::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmCadastro::btnDesistirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(btnLocalizar, &QPushButton::clicked, this, &TfrmCadastro::btnLocalizarClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfrmCadastro::btnExcluirClick);

    // Enter moves like Tab; the filters installed after it see the keys first
    new EnterAsTab(this);
    const auto filhos = findChildren<QWidget *>();
    for (QWidget *w : filhos)
        w->installEventFilter(this);

    try {
        ds.open();
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro ao abrir a tabela!\rErro: %1").arg(textoErro(e)));
    }
    // texts no longer than their columns
    for (const auto &[edit, campo] : std::as_const(m_camposTexto)) {
        const int i = ds.fieldIndex(campo);
        if (i >= 0 && ds.field(i).info.size > 0 && edit->inputMask().isEmpty())
            edit->setMaxLength(ds.field(i).info.size);
    }
    if (ds.isOpen() && ds.isEmpty())
        mostraDados();
    else
        mostraLocalizar();
    btnEstado(0, this);
}

void TfrmCadastro::selecionaLinha(QTableView *g, int linha)
{
    if (!g || linha < 0 || linha >= g->model()->rowCount())
        return;
    if (g->currentIndex().row() != linha)
        g->selectRow(linha);
    g->scrollTo(g->model()->index(linha, 0));
}

void TfrmCadastro::mostraLocalizar()
{
    pages->setCurrentWidget(panLoc);
    edtLocalizar->setFocus();
}

void TfrmCadastro::mostraDados()
{
    pages->setCurrentWidget(panDados);
}

void TfrmCadastro::posicionaLista()
{
    db::Dataset *lista = m_def.lista;
    if (!lista || !lista->isOpen() || m_ds->isEmpty())
        return;
    const QVariant chave = m_ds->value(m_def.chave);
    if (!chave.isNull())
        lista->locate(m_def.chave, chave);
}

void TfrmCadastro::abreDados()
{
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
    const QModelIndex i = grdLista->currentIndex();
    if (!i.isValid())
        return;
    m_def.lista->setCurrentRow(i.row());
    m_ds->locate(m_def.chave, m_def.lista->value(m_def.chave));
}

void TfrmCadastro::btnIncluirLocClick()
{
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
    if (!m_ds->isEditing())
        return;
    for (const Validacao &v : std::as_const(m_validacoes)) {
        if (v.falha()) {
            msgAviso(v.mensagem);
            if (v.campo)
                v.campo->setFocus();
            return;
        }
    }
    try {
        antesDeGravar();
        m_ds->post();
        DM->Transacao1.commitRetaining();
    } catch (const std::exception &) {
        msgAlerta(kMsgErroGravar);
        try {
            DM->Transacao1.rollbackRetaining();
        } catch (const std::exception &) {
        }
        return;
    }
    reabreListas();
    posicionaLista();
    depoisDeGravar();
}

void TfrmCadastro::btnDesistirClick()
{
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
    if (!m_ds->isOpen() || m_ds->isEditing() || m_ds->isEmpty())
        return;
    if (!msgConfirma(kMsgConfirmaExclusao))
        return;
    try {
        m_ds->remove();
        DM->Transacao1.commitRetaining();
    } catch (const std::exception &e) {
        try {
            DM->Transacao1.rollbackRetaining();
        } catch (const std::exception &) {
        }
        const auto *erro = dynamic_cast<const db::DbError *>(&e);
        if (erro && erro->isForeignKeyViolation())
            msgAlerta(kMsgRegistroEmUso);
        else
            msgAlerta(QStringLiteral("%1\rErro: %2").arg(kMsgErroGravar, textoErro(e)));
        return;
    }
    reabreListas();
    depoisDeExcluir();
}

void TfrmCadastro::depoisDeExcluir()
{
    if (m_ds->isEmpty()) {
        mostraLocalizar();
        return;
    }
    db::Dataset *lista = m_def.lista;
    if (lista && lista->isOpen() && !lista->isEmpty())
        m_ds->locate(m_def.chave, lista->value(m_def.chave));
}

bool TfrmCadastro::trataTecla(int tecla)
{
    QPushButton *b = (emPesquisa() ? m_teclasLocalizar : m_teclasDados).value(tecla);
    if (!b)
        return false;
    if (b->isEnabled())
        b->click();
    return true;
}

bool TfrmCadastro::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_F4 && k->modifiers() == Qt::AltModifier) {
            close();
            return true;
        }
        if (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F12 && !(k->modifiers() & ~Qt::KeypadModifier)
            && trataTecla(k->key()))
            return true;
        if (ehEnter(k)) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && grpLocalizar->isAncestorOf(w) && qobject_cast<QLineEdit *>(w)) {
                grdLocalizar->setFocus();
                return true;
            }
            if (o == grdLocalizar) {
                abreDados();
                return true;
            }
            // a multi-line field takes no line break from Enter: it moves on like the other fields
            if (qobject_cast<QPlainTextEdit *>(o)) {
                focusNextChild();
                return true;
            }
        }
    } else if (e->type() == QEvent::KeyRelease && o == grdLista) {
        listaClicada();
    }
    return QWidget::eventFilter(o, e);
}

void TfrmCadastro::keyPressEvent(QKeyEvent *e)
{
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12 && !(e->modifiers() & ~Qt::KeypadModifier)
        && trataTecla(e->key()))
        return;
    if (e->key() == Qt::Key_F4 && e->modifiers() == Qt::AltModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmCadastro::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_centralizada)
        return;
    m_centralizada = true;
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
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
    inicia();
}
