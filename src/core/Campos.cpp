/*
 * Builds the data-entry widgets of a form and binds each to a dataset field through the shared
 * DataBinder, adding keyboard behaviour with event filters owned by the widget itself. Each Campos
 * method creates the widget with its parent and object name, applies a length, mask or items, then
 * hands it to the binder, which returns it bound. Masked and date fields get a filter that puts
 * the cursor at the first position when entered empty, and multi-line fields get one that turns
 * Enter into a move to the next field. preencheDaLista, linha and the calendar functions work on
 * widgets the caller already has.
 */
#include "Campos.h"
#include "DataBinding.h"
#include "Funcoes.h"
#include "Ui.h"
#include "db/Dataset.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// No letter or digit typed yet: the mask shows only its separators and blanks.
bool mascaraVazia(const QLineEdit *e)
{
    // displayText holds the mask's separators and blank characters, so only a letter or digit
    // counts as typed: a date field showing "__/__/____" reads as empty.
    const QString shown = e->displayText();
    return std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Installed only by mascaraDoInicio, always on a QLineEdit, which is why the object is cast
// without a check.
class InicioDaMascara : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::FocusIn)
            return false;
        auto *le = static_cast<QLineEdit *>(o);
        // A field without a mask, or with something already typed, keeps the cursor wherever the
        // user put it.
        if (!le->inputMask().isEmpty() && mascaraVazia(le)) {
            le->setCursorPosition(0);
            // Setting it now covers Tab; a click places the cursor itself after the focus event,
            // so the position is set again on the next event-loop turn, and the lambda is tied to
            // le so it is dropped if le is destroyed.
            QTimer::singleShot(0, le, [le] { le->setCursorPosition(0); }); // after a click
        }
        // Returning false lets the field still receive its focus event.
        return false;
    }
};

class EnterPassaAdiante : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        // Only a bare Enter or Return is taken (the keypad flag is allowed); with Shift, Ctrl or
        // Alt the key reaches the editor and inserts a line break.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || (k->modifiers() & ~Qt::KeypadModifier))
            return false;
        focaProximo(static_cast<QWidget *>(o));
        // Consuming the key keeps the editor from inserting the line break.
        return true;
    }
};

// Alt+Down in a date field opens its calendar.
class TeclaCalendario : public QObject {
public:
    // Parented to the field, so the filter is deleted with it.
    TeclaCalendario(QLineEdit *campo, QString titulo) : QObject(campo), m_titulo(std::move(titulo)) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        // Only Alt+Down opens the calendar; other keys, and Down without Alt, pass through to the
        // field.
        if (k->key() != Qt::Key_Down || !(k->modifiers() & Qt::AltModifier))
            return false;
        abreCalendario(static_cast<QLineEdit *>(o), m_titulo);
        return true;
    }

private:
    QString m_titulo;
};

template <typename W>
W *novo(QWidget *pai, const QString &nome)
{
    // Created with its parent, which owns and deletes it.
    auto *w = new W(pai);
    w->setObjectName(nome);
    return w;
}

} // namespace

void mascaraDoInicio(QLineEdit *campo) { campo->installEventFilter(new InicioDaMascara(campo)); }

void enterPassaAdiante(QPlainTextEdit *campo) { campo->installEventFilter(new EnterPassaAdiante(campo)); }

QLineEdit *Campos::texto(QWidget *pai, const QString &campo, const QString &nome, int tamanho, bool maiusculas) const
{
    auto *e = novo<QLineEdit>(pai, nome);
    // A size of 0 or below leaves Qt's default maximum length.
    if (tamanho > 0)
        e->setMaxLength(tamanho);
    return m_binder.bind(e, campo, maiusculas);
}

QLineEdit *Campos::mascara(QWidget *pai, const QString &campo, const QString &nome, const QString &mascara) const
{
    auto *e = novo<QLineEdit>(pai, nome);
    // The mask is set before binding, so the binder's edit handler sees it and stores the shown
    // text, or NULL when nothing is typed.
    e->setInputMask(mascara);
    mascaraDoInicio(e);
    return m_binder.bind(e, campo);
}

QLineEdit *Campos::data(QWidget *pai, const QString &campo, const QString &nome) const
{
    // The binder sets the date mask itself, so this field is masked even though no mask is passed
    // here.
    auto *e = m_binder.bindDate(novo<QLineEdit>(pai, nome), campo);
    mascaraDoInicio(e);
    return e;
}

QPlainTextEdit *Campos::memo(QWidget *pai, const QString &campo, const QString &nome) const
{
    auto *e = m_binder.bind(novo<QPlainTextEdit>(pai, nome), campo);
    // Tab leaves the field instead of inserting a tab; Enter is handled by the filter added next.
    e->setTabChangesFocus(true);
    enterPassaAdiante(e);
    return e;
}

QComboBox *Campos::lista(QWidget *pai, const QString &campo, const QString &nome, db::Dataset &lista,
                         const QString &chave, const QString &exibe, RotuloItem rotuloItem) const
{
    // the binder fills the items again each time the list is reopened
    auto *c = m_binder.bindLookup(novo<QComboBox>(pai, nome), campo, lista, chave, exibe, std::move(rotuloItem));
    // Nothing is selected until the binder loads the row's value into the combo.
    c->setCurrentIndex(-1);
    return c;
}

QComboBox *Campos::textos(QWidget *pai, const QString &campo, const QString &nome, const QStringList &textos) const
{
    auto *c = novo<QComboBox>(pai, nome);
    c->addItems(textos);
    // Starts empty; the binder's load picks the item whose text equals the field's value, or none
    // when no item matches.
    c->setCurrentIndex(-1);
    return m_binder.bind(c, campo);
}

QComboBox *Campos::codigos(QWidget *pai, const QString &campo, const QString &nome,
                           const QList<QPair<QString, QString>> &textoCodigo) const
{
    // bindCodes adds the items itself, each text carrying its code as item data.
    return m_binder.bindCodes(novo<QComboBox>(pai, nome), campo, textoCodigo);
}

QCheckBox *Campos::marca(QWidget *pai, const QString &campo, const QString &nome, const QString &texto,
                         const QVariant &marcado, const QVariant &desmarcado) const
{
    auto *c = novo<QCheckBox>(pai, nome);
    c->setText(texto);
    return m_binder.bind(c, campo, marcado, desmarcado);
}

void preencheDaLista(QComboBox *combo, db::Dataset &lista, const QString &chave, const QString &exibe,
                     RotuloItem rotuloItem, bool itemVazio)
{
    // Captures lista by reference; the connection below uses combo as its context, so it is cut
    // when the combo is destroyed.
    auto preenche = [combo, &lista, chave, exibe, rotuloItem, itemVazio] {
        // The current key is remembered so the same item is selected again after the refill.
        const QVariant atual = combo->currentData();
        // Signals are blocked so clearing and refilling do not tell listeners that the choice
        // changed.
        const QSignalBlocker bloqueio(combo);
        combo->clear();
        if (itemVazio)
            combo->addItem(QString());
        if (lista.isOpen()) {
            lista.fetchAll();
            const int k = lista.fieldIndex(chave), d = lista.fieldIndex(exibe);
            for (int r = 0; r < lista.rowCount(); ++r)
                combo->addItem(rotuloItem ? rotuloItem(lista, r) : lista.valueAt(r, d).toString(), lista.valueAt(r, k));
        }
        // A remembered key no longer in the list gives findData -1, raised to 0: the first item,
        // which is the empty one when itemVazio is set; with no key remembered the first item is
        // chosen too.
        combo->setCurrentIndex(atual.isValid() ? std::max(0, combo->findData(atual)) : 0);
    };
    preenche();
    // Each reopening of the list refills the combo with its new rows.
    QObject::connect(&lista, &db::Dataset::afterOpen, combo, preenche);
}

void linha(QFormLayout *form, std::initializer_list<std::pair<QString, QWidget *>> campos)
{
    // An empty list adds no row at all.
    if (campos.size() == 0)
        return;
    auto *l = new QHBoxLayout;
    bool primeiro = true;
    for (const auto &[rotulo, w] : campos) {
        if (!primeiro)
            l->addWidget(new QLabel(rotulo, form->parentWidget()));
        // Fields take the spare width (stretch 1); the labels between them keep their natural
        // size.
        l->addWidget(w, 1);
        primeiro = false;
    }
    form->addRow(campos.begin()->first, l);
}

void abreCalendario(QLineEdit *campo, const QString &titulo)
{
    // A Qt::Popup frame closes when the user clicks outside it, and WA_DeleteOnClose frees it on
    // every close, whether or not a day was chosen.
    auto *popup = new QFrame(campo, Qt::Popup);
    popup->setObjectName(QStringLiteral("calendario"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto *l = new QVBoxLayout(popup);
    auto *rotulo = new QLabel(titulo, popup);
    rotulo->setObjectName(QStringLiteral("tituloCalendario"));
    auto *cal = new QCalendarWidget(popup);
    l->addWidget(rotulo);
    l->addWidget(cal);
    const QDate atual = LeDataDigitada(campo->text());
    // When the field's text gives no valid date, the calendar opens on today.
    cal->setSelectedDate(atual.isValid() ? atual : QDate::currentDate());
    // the day chosen is typed into the field, as the user would
    auto escolhe = [popup, campo](const QDate &d) {
        const QString t = d.toString(QStringLiteral("dd/MM/yyyy"));
        campo->setText(t);
        // setText does not emit textEdited, so it is emitted by hand to run the binder's handler,
        // which writes the date into the dataset.
        emit campo->textEdited(t);
        popup->close();
        campo->setFocus();
    };
    // activated covers Enter and double-click, clicked covers a single click; both choose the day.
    QObject::connect(cal, &QCalendarWidget::activated, popup, escolhe);
    QObject::connect(cal, &QCalendarWidget::clicked, popup, escolhe);
    // Placed directly below the field, at its left edge, in screen coordinates.
    popup->move(campo->mapToGlobal(QPoint(0, campo->height())));
    popup->show();
    cal->setFocus();
}

QToolButton *botaoCalendario(QLineEdit *campo, const QString &titulo)
{
    // Parented to the field's parent so the caller can put it beside the field in the same layout.
    auto *b = new QToolButton(campo->parentWidget());
    b->setText(QStringLiteral("..."));
    b->setToolTip(titulo);
    b->setFocusPolicy(Qt::NoFocus); // Alt+Down in the field opens it by keyboard
    QObject::connect(b, &QToolButton::clicked, campo, [campo, titulo] { abreCalendario(campo, titulo); });
    // The key filter is parented to the field and lives as long as it does.
    campo->installEventFilter(new TeclaCalendario(campo, titulo));
    return b;
}
