/*
 * Helpers shared by the windows. Buttons carry an integer tag in a dynamic property that btnEstado
 * reads to enable or disable them. Grids get one read-only, single-row setup. EnterAsTab moves the
 * focus on Enter through focaProximo. fonteFixa picks a font whose sampled glyphs all measure the
 * same width.
 */
#include "Ui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

void setTag(QAbstractButton *button, int tag) { button->setProperty("tag", tag); }

int tagOf(const QObject *object)
{
    const QVariant v = object->property("tag");
    // A button without the property counts as tag 0.
    return v.isValid() ? v.toInt() : 0;
}

void btnEstado(int tag, QWidget *window)
{
    if (!window)
        return;
    const auto buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        // Only push buttons and tool buttons are switched; check boxes and radio buttons, also
        // QAbstractButton, keep their state.
        if (!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b))
            continue;
        // Example: btnEstado(1, w) disables the tag 1 buttons and enables tags 0 and 2;
        // btnEstado(0, w) disables the tag 0 buttons instead.
        b->setEnabled(tagOf(b) != tag);
    }
}

QPushButton *botaoComando(const QString &text, int tag, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    if (!name.isEmpty())
        b->setObjectName(name);
    b->setAutoDefault(false);
    // NoFocus keeps the button out of the tab chain, so focaProximo passes over it.
    b->setFocusPolicy(Qt::NoFocus);
    setTag(b, tag);
    return b;
}

void configuraGrade(QTableView *grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
}

bool PassaCampo(QWidget *window)
{
    QWidget *focus = window ? window->focusWidget() : QApplication::focusWidget();
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return !(combo->view() && combo->view()->isVisible());
        if (w == window)
            break;
    }
    return true;
}

EnterAsTab::EnterAsTab(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    // Only the children that exist now are filtered; widgets added later get no Enter handling.
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *c : children)
        c->installEventFilter(this);
}

bool EnterAsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) || ke->modifiers() & ~Qt::KeypadModifier)
        return false;
    QWidget *w = qobject_cast<QWidget *>(watched);
    // Multi-line text keeps Enter for new lines and buttons keep it for pressing, so for these the
    // key passes through.
    if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPushButton *>(w)
        || qobject_cast<QAbstractItemView *>(w)) // grids open their row on Enter
        return false;
    if (!PassaCampo(m_window))
        return false;
    QWidget *from = w ? w : m_window;
    // the text field of an editable drop-down moves on from the drop-down itself
    if (auto *combo = qobject_cast<QComboBox *>(from->parentWidget()); combo && combo->lineEdit() == from)
        from = combo;
    focaProximo(from, m_window);
    return true;
}

bool larguraFixa(const QFont &font)
{
    const QFontMetricsF fm(font);
    // The width of M is the reference. Any sample character that differs from it by more than 0.01
    // marks the font as proportional, and a zero width rejects the font outright.
    const qreal m = fm.horizontalAdvance(QLatin1Char('M'));
    if (m <= 0)
        return false;
    const QString amostra = QStringLiteral("iIlW.:0 |-_ÇçãÉ");
    for (const QChar c : amostra)
        if (qAbs(fm.horizontalAdvance(c) - m) > 0.01)
            return false;
    return true;
}

QFont escolheFonteFixa(const QStringList &familias)
{
    auto comFamilia = [](const QString &familia) {
        QFont f = QApplication::font();
        f.setFamilies({familia});
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
        return f;
    };
    for (const QString &familia : familias) {
        const QFont f = comFamilia(familia);
        if (larguraFixa(f))
            return f;
    }
    // what the system calls fixed, then every family it knows, each measured
    QFont sistema = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    sistema.setPointSizeF(QApplication::font().pointSizeF());
    if (larguraFixa(sistema))
        return sistema;
    QStringList todas = QFontDatabase::families();
    // Families the font database marks as fixed pitch are tried first, keeping their order, but
    // each one is still measured.
    std::stable_partition(todas.begin(), todas.end(), [](const QString &f) { return QFontDatabase::isFixedPitch(f); });
    for (const QString &familia : std::as_const(todas)) {
        const QFont f = comFamilia(familia);
        if (larguraFixa(f))
            return f;
    }
    return sistema; // none measures alike: the best the system offers
}

QFont fonteFixa()
{
    // The font is chosen once, on first use, and the static keeps the result for later calls.
    static const QFont fonte = escolheFonteFixa({QStringLiteral("DejaVu Sans Mono")});
    return fonte;
}

void focaProximo(QWidget *from, QWidget *within)
{
    QWidget *window = within ? within : from->window();
    // Walks the focus chain and stops after one full loop. It takes the first enabled, visible,
    // tab-focusable widget inside the window that is not inside from, so a drop-down's own text
    // field is skipped. If none is found, the focus stays where it is.
    for (QWidget *n = from->nextInFocusChain(); n && n != from; n = n->nextInFocusChain()) {
        if ((n->focusPolicy() & Qt::TabFocus) && n->isEnabled() && n->isVisibleTo(window)
            && window->isAncestorOf(n) && !from->isAncestorOf(n)) {
            n->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
