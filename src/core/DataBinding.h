#pragma once
#include "db/Dataset.h"

#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QLineEdit;
class QPlainTextEdit;
class QCheckBox;
class QComboBox;

// Binds edit widgets to the fields of a dataset, as data-aware controls do:
// the widgets show the current row; typing into one puts a browsing dataset
// into edit and writes the field.
class DataBinder : public QObject {
    Q_OBJECT
public:
    explicit DataBinder(db::Dataset &ds, QObject *parent = nullptr);

    db::Dataset &dataset() const { return *m_ds; }

    // Text field; upper: typed text is turned to upper case. A field with an edit mask
    // (e.g. "999.999.999-99") stores the text as shown, NULL while no character is typed.
    QLineEdit *bind(QLineEdit *edit, const QString &field, bool upper = false);
    // Date typed as DD/MM/YYYY (mask "99/99/9999"); an incomplete date stores NULL.
    QLineEdit *bindDate(QLineEdit *edit, const QString &field);
    QPlainTextEdit *bind(QPlainTextEdit *edit, const QString &field);
    QCheckBox *bind(QCheckBox *box, const QString &field, const QVariant &checked, const QVariant &unchecked);
    // Drop-down of fixed texts: the text is the value.
    QComboBox *bind(QComboBox *combo, const QString &field);
    // Drop-down of fixed texts, each stored as its code.
    QComboBox *bindCodes(QComboBox *combo, const QString &field, const QList<QPair<QString, QString>> &textCode);
    // Lookup list: shows displayField of the list (or itemText of a row), stores its keyField.
    // The items follow the list: each time it is (re)opened they are filled again from it,
    // so a row added meanwhile by another window can be picked at once.
    QComboBox *bindLookup(QComboBox *combo, const QString &field, db::Dataset &list, const QString &keyField,
                          const QString &displayField,
                          std::function<QString(const db::Dataset &, int row)> itemText = {});
    // Reloads a lookup combo's items from its list.
    void reloadLookup(QComboBox *combo);

    // Shows the current row in every bound widget.
    void load();

private:
    struct Link {
        QPointer<QWidget> widget;
        QString field;
        std::function<void()> load;
    };
    void write(const QString &field, const QVariant &value);
    db::Dataset *m_ds;
    QList<Link> m_links;
    QHash<QComboBox *, std::function<void()>> m_lookupFill;
    bool m_loading = false;
    QString m_writing; // field being written from its widget
};

// Text of a masked edit as shown (blanks in the empty positions), like "   .   .   -  ".
QString maskedText(const QLineEdit *edit);
