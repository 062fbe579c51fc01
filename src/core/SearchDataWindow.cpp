/*
 * Builds the two-page window shared by the maintenance screens and wires it to the dataset given
 * to usaDados. The binder, the button states, the search grid and the save validations all reach
 * the dataset through m_ds. usaDados must therefore run before gradeBusca, localizaAoDigitar and
 * any check of the validations. The grid and the dataset keep each other's current row in step,
 * and Enter is handled in the event filter. The destructor cuts this window's connections before
 * cancelling and closing the dataset.
 */
#include "SearchDataWindow.h"
#include "DataBinding.h"
#include "Messages.h"
#include "Ui.h"
#include "db/Dataset.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

SearchDataWindow::SearchDataWindow(QWidget *parent, Qt::WindowFlags flags) : WindowBase(parent, flags)
{
    // panLoc is added to the stack first, so a new window starts in the search view.
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    panLoc = new QWidget(pages);
    panLoc->setObjectName(QStringLiteral("panLoc"));
    panDados = new QWidget(pages);
    panDados->setObjectName(QStringLiteral("panDados"));
    pages->addWidget(panLoc);
    pages->addWidget(panDados);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pages);
}

SearchDataWindow::~SearchDataWindow()
{
    if (!m_ds)
        return;
    // what the derived window connected is gone with it: only the binder and the grid
    // (children of this window, still alive) see the row dropped
    m_ds->disconnect(this);
    // Cancel comes before close, so a row still in edit is dropped before the dataset closes.
    m_ds->cancel();
    m_ds->close();
}

void SearchDataWindow::usaDados(db::Dataset &ds)
{
    m_ds = &ds;
    binder = new DataBinder(ds, this);
    watchDataset(&ds);
    // Entering edit or insert calls btnEstado(1), which disables only the tag 1 buttons. Post or
    // cancel calls btnEstado(0), which disables the tag 0 buttons instead. Tag 2 never matches
    // either value, so it stays enabled.
    for (auto sig : {&db::Dataset::afterEdit, &db::Dataset::afterInsert})
        connect(&ds, sig, this, [this] { btnEstado(1, this); });
    for (auto sig : {&db::Dataset::afterPost, &db::Dataset::afterCancel})
        connect(&ds, sig, this, [this] { btnEstado(0, this); });
}

bool SearchDataWindow::emPesquisa() const { return pages->currentWidget() == panLoc; }
bool SearchDataWindow::emDados() const { return pages->currentWidget() == panDados; }

void SearchDataWindow::mostraLocalizar()
{
    pages->setCurrentWidget(panLoc);
    if (campoLocalizar)
        campoLocalizar->setFocus();
}

void SearchDataWindow::mostraDados() { pages->setCurrentWidget(panDados); }

QPushButton *SearchDataWindow::botao(const QString &texto, int tag, QWidget *pai, const QString &nome, int tecla)
{
    QPushButton *b = botaoComando(texto, tag, pai, nome);
    if (tecla)
        bindKey(tecla, b);
    return b;
}

QTableView *SearchDataWindow::gradeBusca(QWidget *pai, const QString &nome,
                                         const QList<db::DatasetModel::Column> &colunas)
{
    auto *g = new QTableView(pai);
    g->setObjectName(nome);
    // The model and the connections below use m_ds, so usaDados must have run first.
    m_modelo = new db::DatasetModel(m_ds, this);
    m_modelo->setColumns(colunas);
    g->setModel(m_modelo);
    configuraGrade(g);
    m_grade = g;
    // the grid follows the dataset and moves it
    connect(m_ds, &db::Dataset::afterScroll, this, [this] { selecionaLinha(m_grade, m_ds->currentRow()); });
    connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        // The dataset is not moved while a row is in edit, so a click on another row cannot leave
        // an unsaved row. The row-equality test stops the round trip with afterScroll, whose
        // selecionaLinha would otherwise select the row again.
        if (i.isValid() && !m_ds->isEditing() && i.row() != m_ds->currentRow())
            m_ds->setCurrentRow(i.row());
    });
    connect(g, &QTableView::doubleClicked, this, [this] { abreDados(); });
    g->installEventFilter(this);
    return g;
}

void SearchDataWindow::selecionaLinha(QTableView *g, int linha)
{
    // A negative row, or one past the model's rows, leaves the grid as it is.
    if (!g || linha < 0 || linha >= g->model()->rowCount())
        return;
    // Selecting only when the row differs keeps currentRowChanged quiet when the grid already
    // shows the row.
    if (g->currentIndex().row() != linha)
        g->selectRow(linha);
    g->scrollTo(g->model()->index(linha, 0));
}

void SearchDataWindow::localizaAoDigitar(QLineEdit *campo, const QString &coluna)
{
    connect(campo, &QLineEdit::textChanged, this, [this, coluna](const QString &t) {
        // Typing moves nothing while the dataset is closed or a row is in edit, so an unsaved
        // change stays on its row.
        if (m_ds->isOpen() && !m_ds->isEditing())
            m_ds->locate(coluna, t, true);
    });
}

void SearchDataWindow::enterVaiParaGrade(QWidget *campo)
{
    m_camposBusca.append(campo);
    campo->installEventFilter(this);
}

void SearchDataWindow::validacao(QWidget *campo, const QString &mensagem, std::function<bool()> falha)
{
    m_validacoes.append({campo, mensagem, std::move(falha)});
}

void SearchDataWindow::exigeTexto(QWidget *campo, const QString &coluna, const QString &mensagem)
{
    // Example: a value of "   " trims to empty, so the rule fails and its message is shown.
    validacao(campo, mensagem, [this, coluna] { return m_ds->value(coluna).toString().trimmed().isEmpty(); });
}

void SearchDataWindow::exigeValor(QWidget *campo, const QString &coluna, const QString &mensagem)
{
    validacao(campo, mensagem, [this, coluna] {
        const QVariant v = m_ds->value(coluna);
        // A rule fails both for an invalid variant and for a database null.
        return !v.isValid() || v.isNull();
    });
}

bool SearchDataWindow::validaCampos()
{
    // Rules run in declaration order and stop at the first failure, so a save shows one message
    // even when several fields are wrong.
    for (const Validacao &v : std::as_const(m_validacoes)) {
        if (v.falha()) {
            msgAviso(v.mensagem);
            // The QPointer is null once the field is destroyed, so only a live field gets the
            // focus.
            if (v.campo)
                v.campo->setFocus();
            return false;
        }
    }
    return true;
}

bool SearchDataWindow::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Only the keypad modifier is allowed, so Return and keypad Enter both count, while Shift
        // or Ctrl with Enter pass through.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier)) {
            if (m_grade && o == m_grade) {
                abreDados();
                return true;
            }
            for (const auto &c : std::as_const(m_camposBusca))
                if (c && c == o) {
                    if (m_grade)
                        m_grade->setFocus();
                    // Enter in a registered search field is consumed even when there is no grid to
                    // focus.
                    return true;
                }
        }
    }
    return WindowBase::eventFilter(o, e);
}
