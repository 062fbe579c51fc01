#pragma once
// Helpers of the reception tests: reading the database, and typing into the windows
// the way a receptionist does (persons, donations and plain typing: support/Helpers.h).
#include "core/DataModule.h"
#include "db/Query.h"
#include "support/Helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDate>
#include <QTest>
#include <QTimer>
#include <functional>

namespace aux {

inline QVariant valor(const QString &sql, const QVariant &param = QVariant())
{
    db::Query q(DM->Transacao1, sql);
    if (param.isValid())
        q.bind("x", param);
    q.open();
    return q.eof() ? QVariant() : q.value(0);
}

inline int conta(const QString &sql, const QVariant &param = QVariant()) { return valor(sql, param).toInt(); }

// A masked field is entered with Tab, which puts the cursor on its first blank.
inline void naMascara(QLineEdit *e, const QString &text)
{
    e->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(e, text);
}

// Ticks or unticks a check box from the keyboard.
inline void marca(QWidget *box)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

// Picks an item of a drop-down list by typing its text, as the keyboard search does.
inline void escolhe(QComboBox *combo, const QString &text)
{
    combo->setFocus();
    QTest::qWait(qApp->keyboardInputInterval() + 50); // a new keyboard search
    digita(combo, text);
}

// Types the start of a name into a searched list and picks the first name it offers.
inline void escolheNaBusca(QComboBox *combo, const QString &text)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier); // over what the field shows
    digita(combo, text);
    QTest::keyClick(combo, Qt::Key_Down);
}


} // namespace aux
