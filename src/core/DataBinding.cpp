/*
 * Keeps widgets and fields of the current row of one db::Dataset in step in both directions. Each
 * bind call records a Link of widget, field and load function, and connects the widget's edit
 * signal to write, which puts the row into edit and sets the field. load runs every Link after the
 * dataset scrolls, opens, closes, posts, cancels or starts an insert or edit, while fieldChanged
 * reloads only the links of the changed field. m_loading and m_writing keep the directions from
 * feeding each other: nothing is written while loading, and the field being written is not
 * reloaded into the widget being typed in.
 */
#include "DataBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

QString maskedText(const QLineEdit *edit)
{
    // The display text keeps the mask's separators and blank characters.
    return edit->displayText();
}

namespace {
// Walks the mask (the part before ';') and the shown text together, one shown position per mask
// character; with mask "99.999-999", the shown text "  .   -   " gives false and "40.   -   "
// gives true.
bool hasTypedChar(const QString &shown, const QString &mask)
{
    // a character typed where the mask expects input
    QString m = mask.section(QLatin1Char(';'), 0, 0);
    for (int i = 0, j = 0; i < m.size() && j < shown.size(); ++i) {
        const QChar c = m[i];
        // An escaped character is a literal: it takes one shown position and is never input.
        if (c == QLatin1Char('\\')) { ++i; ++j; continue; }
        const bool input = QStringLiteral("AaNnXx90Dd#HhBb").contains(c);
        if (input && shown[j] != QLatin1Char(' '))
            return true;
        // The case markers take no position in the shown text, so j does not advance for them.
        if (!QStringLiteral("><!").contains(c))
            ++j;
    }
    return false;
}
} // namespace

DataBinder::DataBinder(db::Dataset &ds, QObject *parent) : QObject(parent), m_ds(&ds)
{
    for (auto sig : {&db::Dataset::afterScroll, &db::Dataset::afterInsert, &db::Dataset::afterEdit,
                     &db::Dataset::afterCancel, &db::Dataset::afterPost, &db::Dataset::afterOpen,
                     &db::Dataset::afterClose})
        connect(&ds, sig, this, &DataBinder::load);
    connect(&ds, &db::Dataset::fieldChanged, this, [this](const QString &f) {
        // Ignored while loading and for the field this binder is writing itself; any other change,
        // such as a field the dataset sets, reloads only the widgets bound to that field.
        if (m_loading || f.compare(m_writing, Qt::CaseInsensitive) == 0)
            return;
        for (const Link &l : std::as_const(m_links))
            if (l.widget && l.field.compare(f, Qt::CaseInsensitive) == 0)
                l.load();
    });
}

void DataBinder::write(const QString &field, const QVariant &value)
{
    // Widget signals raised while loading, or arriving with the dataset closed, write nothing.
    if (m_loading || !m_ds->isOpen())
        return;
    // a browsing row goes into edit (or insert, on an empty list) before the field is written
    m_writing = field;
    try {
        if (!m_ds->isEditing())
            m_ds->edit();
        m_ds->setValue(field, value);
    } catch (...) {
        // m_writing is cleared before rethrowing, so a failed write does not keep that field from
        // being reloaded later.
        m_writing.clear();
        throw;
    }
    m_writing.clear();
}

void DataBinder::load()
{
    // Set for the whole reload so the signals that setting widgets may raise write nothing back.
    m_loading = true;
    // the widget being typed into already shows its text: reloading it would move the cursor
    for (const Link &l : std::as_const(m_links))
        if (l.widget && (m_writing.isEmpty() || l.field.compare(m_writing, Qt::CaseInsensitive) != 0))
            l.load();
    m_loading = false;
}

QLineEdit *DataBinder::bind(QLineEdit *edit, const QString &field, bool upper)
{
    auto ds = m_ds;
    m_links.append({edit, field, [edit, ds, field] {
                        const bool on = ds->isOpen() && ds->fieldIndex(field) >= 0;
                        // A closed dataset or an unknown field shows empty text.
                        edit->setText(on ? ds->value(field).toString() : QString());
                        // Cursor at 0 so a long value shows its beginning.
                        edit->setCursorPosition(0);
                    }});
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field, upper](const QString &t) {
        if (upper && t != t.toUpper()) {
            // The cursor position is kept so upper-casing does not move the place being typed at.
            const int pos = edit->cursorPosition();
            edit->setText(t.toUpper());
            edit->setCursorPosition(pos);
        }
        if (!edit->inputMask().isEmpty()) {
            const QString shown = maskedText(edit);
            // A masked field stores its whole shown text, separators included, and NULL while no
            // input position holds a typed character.
            write(field, hasTypedChar(shown, edit->inputMask()) ? QVariant(shown) : QVariant());
        } else {
            write(field, upper ? t.toUpper() : t);
        }
    });
    return edit;
}

QLineEdit *DataBinder::bindDate(QLineEdit *edit, const QString &field)
{
    edit->setInputMask(QStringLiteral("99/99/9999;_"));
    auto ds = m_ds;
    m_links.append({edit, field, [edit, ds, field] {
                        const bool on = ds->isOpen() && ds->fieldIndex(field) >= 0;
                        const QDate d = on ? ds->value(field).toDate() : QDate();
                        edit->setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
                    }});
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field] {
        // Only a complete, real date is written; an incomplete or impossible one writes NULL.
        const QDate d = QDate::fromString(edit->text(), QStringLiteral("dd/MM/yyyy"));
        write(field, d.isValid() ? QVariant(d) : QVariant());
    });
    return edit;
}

QPlainTextEdit *DataBinder::bind(QPlainTextEdit *edit, const QString &field)
{
    auto ds = m_ds;
    m_links.append({edit, field, [edit, ds, field] {
                        const bool on = ds->isOpen() && ds->fieldIndex(field) >= 0;
                        const QString t = on ? ds->value(field).toString() : QString();
                        // Set only when it differs, so a reload does not move the cursor of text
                        // already shown.
                        if (edit->toPlainText() != t)
                            edit->setPlainText(t);
                    }});
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field] {
        // textChanged also fires for text set by code, so only changes made while the editor has
        // the focus, outside a reload, are written.
        if (!m_loading && edit->hasFocus())
            write(field, edit->toPlainText());
    });
    return edit;
}

QCheckBox *DataBinder::bind(QCheckBox *box, const QString &field, const QVariant &checked, const QVariant &unchecked)
{
    auto ds = m_ds;
    m_links.append({box, field, [box, ds, field, checked] {
                        const bool on = ds->isOpen() && ds->fieldIndex(field) >= 0;
                        // The box is checked only when the value equals the checked value as text;
                        // the unchecked value, NULL and anything else show it unchecked.
                        box->setChecked(on && ds->value(field).toString() == checked.toString());
                    }});
    connect(box, &QCheckBox::clicked, this,
            [this, field, checked, unchecked](bool c) { write(field, c ? checked : unchecked); });
    return box;
}

QComboBox *DataBinder::bind(QComboBox *combo, const QString &field)
{
    auto ds = m_ds;
    m_links.append({combo, field, [combo, ds, field] {
                        const bool on = ds->isOpen() && ds->fieldIndex(field) >= 0;
                        // A value not among the items gives -1: no item selected.
                        combo->setCurrentIndex(on ? combo->findText(ds->value(field).toString()) : -1);
                    }});
    connect(combo, &QComboBox::activated, this,
            [this, combo, field](int i) { write(field, i >= 0 ? QVariant(combo->itemText(i)) : QVariant()); });
    return combo;
}

QComboBox *DataBinder::bindCodes(QComboBox *combo, const QString &field, const QList<QPair<QString, QString>> &textCode)
{
    for (const auto &tc : textCode)
        combo->addItem(tc.first, tc.second);
    auto ds = m_ds;
    m_links.append({combo, field, [combo, ds, field] {
                        const bool on = ds->isOpen() && ds->fieldIndex(field) >= 0;
                        // The value is matched as text against each item's code.
                        combo->setCurrentIndex(on ? combo->findData(ds->value(field).toString()) : -1);
                    }});
    connect(combo, &QComboBox::activated, this, [this, combo, field](int i) {
        // Without an item nothing is written.
        if (i >= 0)
            write(field, combo->itemData(i));
    });
    return combo;
}

QComboBox *DataBinder::bindLookup(QComboBox *combo, const QString &field, db::Dataset &list, const QString &keyField,
                                  const QString &displayField, std::function<QString(const db::Dataset &, int)> itemText)
{
    // Captures list by reference; keys are stored as int, matching the toInt lookup in the load
    // below.
    auto fill = [combo, &list, keyField, displayField, itemText] {
        combo->clear();
        if (!list.isOpen())
            return;
        list.fetchAll();
        const int k = list.fieldIndex(keyField), d = list.fieldIndex(displayField);
        for (int r = 0; r < list.rowCount(); ++r)
            combo->addItem(itemText ? itemText(list, r) : list.valueAt(r, d).toString(), list.valueAt(r, k).toInt());
    };
    fill();
    // Kept by combo so reloadLookup can refill it later.
    m_lookupFill.insert(combo, fill);
    // a shared list reopened after a change elsewhere: the items follow it, the row's value stays shown
    connect(&list, &db::Dataset::afterOpen, this, [this, c = QPointer<QComboBox>(combo)] {
        if (c)
            reloadLookup(c);
    });
    // The stored fill is removed with its combo so the map keeps no stale pointer.
    connect(combo, &QObject::destroyed, this, [this, combo] { m_lookupFill.remove(combo); });
    auto ds = m_ds;
    m_links.append({combo, field, [combo, ds, field] {
                        const bool on = ds->isOpen() && ds->fieldIndex(field) >= 0;
                        const QVariant v = on ? ds->value(field) : QVariant();
                        // A NULL value shows no item rather than the one keyed 0.
                        combo->setCurrentIndex(v.isNull() ? -1 : combo->findData(v.toInt()));
                    }});
    connect(combo, &QComboBox::activated, this,
            [this, combo, field](int i) { write(field, i >= 0 ? combo->itemData(i) : QVariant()); });
    return combo;
}

void DataBinder::reloadLookup(QComboBox *combo)
{
    const auto it = m_lookupFill.constFind(combo);
    if (it == m_lookupFill.cend())
        return;
    // an editable combo keeps what was typed into it
    const QString typed = combo->isEditable() ? combo->currentText() : QString();
    // Refilled under m_loading with the combo's signals blocked, so clearing the items cannot
    // write NULL into the field; the links then show the row's value again.
    m_loading = true;
    {
        const QSignalBlocker quiet(combo);
        it.value()();
    }
    m_loading = false;
    for (const Link &l : std::as_const(m_links))
        if (l.widget == combo)
            l.load();
    // An editable combo whose text matches no item gets back what was typed before the refill.
    if (combo->isEditable() && combo->currentIndex() < 0)
        combo->setEditText(typed);
}
