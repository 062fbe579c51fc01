/*
 * Grid models and a value editor for typing decimal numbers row by row into a db::Dataset.
 * ModeloDoacoes is a DatasetModel that centres chosen columns and shows, in its INICIAISDOADOR
 * column, initials made from NOME. ModeloLinhas relays the dataset's reset, insert, remove and
 * change signals as model signals, reads the edit buffer for the row being edited, and writes
 * typed text through textoParaValor, which accepts either a comma or a point. EditorValor gives
 * each editable cell a validated QLineEdit that commits on every keystroke, and digitaNaCelula
 * lets a printable key open that editor.
 */
#include "GradeSorologia.h"

#include "core/Funcoes.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>

namespace {
// Brazilian locale built once: numbers are read and written with a decimal comma whatever the
// machine's locale is.
const QLocale &br()
{
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}
// Both an invalid QVariant and a null one count as an empty value.
bool nulo(const QVariant &v) { return !v.isValid() || v.isNull(); }
} // namespace

// ---------------------------------------------------------------- ModeloDoacoes

ModeloDoacoes::ModeloDoacoes(db::Dataset *ds, const QList<Column> &colunas, const QSet<int> &centradas,
                             QObject *parent)
    : db::DatasetModel(ds, parent), m_centradas(centradas)
{
    // The field name is compared without regard to case; when several columns match, the last one
    // is used.
    setColumns(colunas);
    for (int i = 0; i < colunas.size(); ++i)
        if (colunas[i].field.compare(QLatin1String("INICIAISDOADOR"), Qt::CaseInsensitive) == 0)
            m_iniciais = i;
}

QVariant ModeloDoacoes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole && m_centradas.contains(index.column()))
        return int(Qt::AlignCenter);
    // The initials come from NOME of the same row, only for display; with no NOME field, or for
    // any other role, the cell stays empty.
    if (index.column() == m_iniciais) {
        db::Dataset *ds = dataset();
        const int nome = ds ? ds->fieldIndex(QStringLiteral("NOME")) : -1;
        if (role != Qt::DisplayRole || nome < 0)
            return {};
        return IniciaisdoNome(ds->valueAt(index.row(), nome).toString());
    }
    return db::DatasetModel::data(index, role);
}

// ---------------------------------------------------------------- values

bool textoParaValor(const QString &texto, int decimais, QVariant *valor)
{
    // A trailing separator is dropped, so "12," reads as 12; an empty text or a lone "-" clears
    // the value and still succeeds.
    QString t = texto.trimmed();
    if (t.endsWith(QLatin1Char(',')) || t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (t.isEmpty() || t == QLatin1String("-")) {
        *valor = QVariant();
        return true;
    }
    // ",5" is 0,5
    if (t.startsWith(QLatin1Char(',')) || t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    else if (t.startsWith(QLatin1String("-,")) || t.startsWith(QLatin1String("-.")))
        t.insert(1, QLatin1Char('0'));
    // At most nine whole digits and one separator, with no grouping. Example: "-.5" became "-0.5",
    // matches, turns into "-0,5"; the comma sits at 2 in 4 characters, so 1 decimal, accepted with
    // decimais 2, and br() gives -0.5.
    static const QRegularExpression forma(QStringLiteral("^-?\\d{1,9}([.,]\\d+)?$"));
    if (!forma.match(t).hasMatch())
        return false;
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    const int marca = int(t.indexOf(QLatin1Char(',')));
    // Extra decimals are refused, not rounded; a negative decimais sets no limit.
    if (marca >= 0 && decimais >= 0 && t.size() - marca - 1 > decimais)
        return false;
    bool ok = false;
    const double d = br().toDouble(t, &ok);
    if (!ok)
        return false;
    *valor = d;
    return true;
}

// ---------------------------------------------------------------- ModeloLinhas

ModeloLinhas::ModeloLinhas(db::Dataset &ds, const QList<Coluna> &colunas, QObject *parent)
    : QAbstractTableModel(parent), m_ds(&ds), m_colunas(colunas)
{
    // Each "about to" signal opens the matching begin call and the next signal closes it, so the
    // dataset must emit them in pairs for views to stay consistent; fieldChanged and afterCancel
    // repaint the current row.
    connect(&ds, &db::Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(&ds, &db::Dataset::reset, this, [this] { endResetModel(); });
    connect(&ds, &db::Dataset::rowsAboutToBeAppended, this, [this](int f, int l) { beginInsertRows({}, f, l); });
    connect(&ds, &db::Dataset::rowsAppended, this, [this] { endInsertRows(); });
    connect(&ds, &db::Dataset::rowAboutToBeInserted, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(&ds, &db::Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(&ds, &db::Dataset::rowAboutToBeRemoved, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(&ds, &db::Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&ds, &db::Dataset::rowChanged, this, &ModeloLinhas::linhaMudou);
    connect(&ds, &db::Dataset::fieldChanged, this, [this] { linhaMudou(m_ds->currentRow()); });
    connect(&ds, &db::Dataset::afterCancel, this, [this] { linhaMudou(m_ds->currentRow()); });
}

// Rows outside the model are ignored.
void ModeloLinhas::linhaMudou(int linha)
{
    if (linha >= 0 && linha < rowCount())
        emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
}

// A reset makes views ask flags() again; setting the same value does nothing.
void ModeloLinhas::setEditavel(bool editavel)
{
    if (m_editavel == editavel)
        return;
    beginResetModel();
    m_editavel = editavel;
    endResetModel();
}

QVariant ModeloLinhas::valor(int linha, const QString &campo) const
{
    const int f = m_ds->fieldIndex(campo);
    if (f < 0)
        return {};
    // While the current row is in Edit, its values come from the edit buffer, so the grid shows
    // what was typed before it is posted; an unknown field gives an empty value.
    if (m_ds->state() == db::Dataset::Edit && linha == m_ds->currentRow())
        return m_ds->value(f);
    return m_ds->valueAt(linha, f);
}

int ModeloLinhas::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_ds->isOpen() ? 0 : m_ds->rowCount();
}

int ModeloLinhas::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_colunas.size()); }

QVariant ModeloLinhas::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Coluna &c = m_colunas.at(index.column());
    // Numeric columns (decimais >= 0) align right and are formatted with fixed decimals: 1.5 with
    // 2 decimals shows "1,50"; a calculated column takes precedence over its field, and an empty
    // value shows as an empty string.
    if (role == Qt::TextAlignmentRole)
        return c.decimais >= 0 ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (c.calculo)
        return c.calculo(index.row());
    const QVariant v = valor(index.row(), c.campo);
    if (nulo(v))
        return QString();
    if (c.decimais >= 0)
        return br().toString(v.toDouble(), 'f', c.decimais);
    return v.toString();
}

QVariant ModeloLinhas::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_colunas.size())
        return m_colunas.at(section).titulo;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModeloLinhas::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when both the model and its column allow it.
    if (index.isValid() && m_editavel && m_colunas.at(index.column()).editavel)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ModeloLinhas::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const Coluna &c = m_colunas.at(index.column());
    QVariant v;
    // Text textoParaValor refuses returns false and leaves the dataset untouched.
    if (!textoParaValor(value.toString(), c.decimais, &v))
        return false;
    const int linha = index.row();
    // Moving to another row while one is being edited needs antesDeMudarDeLinha to be set and to
    // return true; otherwise the value is refused.
    if (m_ds->isEditing() && m_ds->currentRow() != linha && (!antesDeMudarDeLinha || !antesDeMudarDeLinha()))
        return false;
    if (m_ds->currentRow() != linha)
        m_ds->setCurrentRow(linha);
    const QVariant atual = valor(linha, c.campo);
    // Typing "1,50" over a stored 1.5, or clearing an empty cell, changes nothing and returns
    // true.
    if (nulo(atual) == nulo(v) && (nulo(v) || atual.toDouble() == v.toDouble()))
        return true; // nothing changed: the row is not put in edit
    m_ds->edit();
    m_ds->setValue(c.campo, v);
    return true;
}

bool digitaNaCelula(QAbstractItemView *grade, QKeyEvent *tecla)
{
    const QString texto = tecla->text();
    // Only printable text counts, with no modifier other than Shift or keypad, so shortcuts keep
    // their own meaning.
    if (!grade->hasFocus() || texto.isEmpty() || !texto.at(0).isPrint()
        || (tecla->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)))
        return false;
    const QModelIndex i = grade->currentIndex();
    if (!i.isValid() || !(i.flags() & Qt::ItemIsEditable))
        return false;
    grade->edit(i);
    auto *le = qobject_cast<QLineEdit *>(grade->indexWidget(i));
    if (!le)
        return false;
    // The old content is selected so the forwarded copy of the key replaces it; true tells the
    // caller the key was used.
    le->selectAll();
    QKeyEvent copia(QEvent::KeyPress, tecla->key(), tecla->modifiers(), texto);
    QCoreApplication::sendEvent(le, &copia);
    return true;
}

// ---------------------------------------------------------------- EditorValor

EditorValor::EditorValor(int decimais, bool negativos, QObject *parent)
    : QStyledItemDelegate(parent), m_decimais(decimais), m_negativos(negativos)
{
}

QWidget *EditorValor::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *le = new QLineEdit(parent);
    le->setFrame(false);
    le->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With 2 decimals and no negatives this gives "^\d{0,9}([.,]\d{0,2})?$", which also lets
    // partial forms such as "" or "12," through while typing; textoParaValor reads those as empty
    // or 12.
    const QString expr = QStringLiteral("^%1\\d{0,9}([.,]\\d{0,%2})?$")
                             .arg(m_negativos ? QStringLiteral("-?") : QString())
                             .arg(m_decimais);
    le->setValidator(new QRegularExpressionValidator(QRegularExpression(expr), le));
    // createEditor is const, but commitData must be emitted from the delegate; committing on each
    // edit sends the text through setModelData to the row.
    auto *self = const_cast<EditorValor *>(this);
    // the row follows the typing, so the interpreted result shows at once
    connect(le, &QLineEdit::textEdited, self, [self, le] { emit self->commitData(le); });
    return le;
}

void EditorValor::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *le = qobject_cast<QLineEdit *>(editor);
    // Each commit makes the view call this again; without the isModified test, typing "1," would
    // be redrawn at once as the formatted "1,00".
    if (!le || le->isModified())
        return; // what the user is typing stays as typed
    le->setText(index.data(Qt::EditRole).toString());
}

void EditorValor::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // An editor the user never typed in writes nothing, so just entering and leaving a cell does
    // not put the row in edit.
    if (auto *le = qobject_cast<QLineEdit *>(editor); le && le->isModified())
        model->setData(index, le->text(), Qt::EditRole);
}

bool EditorValor::eventFilter(QObject *object, QEvent *event)
{
    auto *le = qobject_cast<QLineEdit *>(object);
    if (le && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const int tecla = k->key();
        // Return, Enter or Tab, with at most the keypad modifier, commits, closes the editor and
        // then calls aoConfirmar with the key; both handlers are optional, and all other keys go
        // on to the base delegate.
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Tab)
            && !(k->modifiers() & ~Qt::KeypadModifier)) {
            emit commitData(le);
            emit closeEditor(le, QAbstractItemDelegate::NoHint);
            if (aoConfirmar)
                aoConfirmar(tecla);
            return true;
        }
        if (tecla == Qt::Key_Escape) {
            // the row's edit is dropped, as the grid of a form does
            emit closeEditor(le, QAbstractItemDelegate::RevertModelCache);
            if (aoDesistir)
                aoDesistir();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
