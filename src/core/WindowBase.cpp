/*
 * Gives the working windows a shared placement, keyboard and closing behaviour. placeInside
 * computes a rectangle, and placeWindow applies it on a window's first show. WindowBase maps
 * function keys to buttons and installs itself as event filter on every widget of the window, so a
 * bound key runs its button before the focused field sees it. Closing goes through confirmDiscard
 * over the watched datasets and then emits closed, which also ends execModal's local loop. Key
 * presses, clicks and activation mark the window for the audit trail through marcaJanelaAtuante.
 */
#include "WindowBase.h"
#include "ContextoAuditoria.h"

#include "Messages.h"
#include "Ui.h"
#include "db/Dataset.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>

const QString kMsgDescartarAlteracoes =
    QStringLiteral("Existem alterações que ainda não foram gravadas.\rDeseja descartá-las?");

// A size larger than the available area is first cut down to it, so the later moves can never push
// one edge out while bringing the other in. For example, 800x600 with no owner on 0,0 1920x1040
// gives left 560 and top 220. An owner centred at x 1800 would push the right edge past 1919, so
// the rectangle is moved until its right edge is 1919, which makes its left edge 1120.
QRect placeInside(const QSize &size, const QRect &available, const QRect &over)
{
    QRect r(QPoint(0, 0), size.boundedTo(available.size()));
    r.moveCenter(over.isValid() ? over.center() : available.center());
    if (r.right() > available.right())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom())
        r.moveBottom(available.bottom());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    return r;
}

void placeWindow(QWidget *window, QWidget *over)
{
    QScreen *screen = over && over->isVisible() ? over->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // the frame adds to the client area; keep room for it
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QRect overRect = over && over->isVisible() ? over->frameGeometry() : QRect();
    const QRect r = placeInside(window->size() + frame, available, overRect);
    // The client size is what remains after the frame is taken off. The window is resized only
    // when placeInside had to shrink it.
    const QSize client = r.size() - frame;
    if (client != window->size())
        window->resize(client);
    window->move(r.topLeft());
}

WindowBase::WindowBase(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void WindowBase::bindKey(int key, QAbstractButton *button)
{
    // Buttons are kept in the order they were bound, and runKey tries them in that order.
    m_keys[key].append(button);
}

bool WindowBase::runKey(int key)
{
    for (const auto &b : m_keys.value(key)) {
        // A deleted button reads as null through its QPointer and is skipped.
        if (b && b->isEnabled() && b->isVisibleTo(this)) {
            b->click();
            return true;
        }
    }
    return false;
}

bool WindowBase::ownsKey(int key) const
{
    // A button that is shown but disabled still owns the key, so handleKey swallows the key
    // without running anything.
    for (const auto &b : m_keys.value(key))
        if (b && b->isVisibleTo(this))
            return true;
    return false;
}

bool WindowBase::handleKey(QKeyEvent *e)
{
    // Alt+F4 is claimed on both the press and the shortcut override, but the window closes only on
    // the press.
    if (e->key() == Qt::Key_F4 && e->modifiers() == Qt::AltModifier) {
        if (e->type() == QEvent::KeyPress)
            close();
        return true;
    }
    // Any modifier other than the keypad one, as in Shift+F5, leaves the key to the focused
    // widget.
    if ((e->modifiers() & ~Qt::KeypadModifier) || !ownsKey(e->key()))
        return false;
    if (e->type() == QEvent::KeyPress)
        runKey(e->key());
    return true;
}

bool WindowBase::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress || t == QEvent::MouseButtonPress || t == QEvent::WindowActivate) {
        // the window the user acts in: its name goes with the writes into the audit trail
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this)
            marcaJanelaAtuante(this);
    }
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    // a window opened from this one handles its own keys
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this)
        return QWidget::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    if (!handleKey(k))
        return QWidget::eventFilter(watched, event);
    // the key is this window's: no shortcut elsewhere takes it, and the field it was
    // typed into never sees it (a drop-down would open its list on F4)
    event->accept();
    return true;
}

void WindowBase::watchKeys()
{
    // The window itself is watched too. Widgets created after this call are not watched until
    // watchKeys runs again.
    installEventFilter(this);
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets)
        if (w->window() == this)
            w->installEventFilter(this);
}

void WindowBase::watchDataset(db::Dataset *dataset) { m_datasets.append(dataset); }

bool WindowBase::hasPendingEdits() const
{
    for (const auto &d : m_datasets)
        if (d && d->isEditing())
            return true;
    return false;
}

void WindowBase::discardEdits()
{
    for (const auto &d : m_datasets)
        if (d && d->isEditing())
            d->cancel();
}

bool WindowBase::confirmDiscard()
{
    if (!hasPendingEdits())
        return true;
    if (!msgConfirma(kMsgDescartarAlteracoes))
        return false;
    discardEdits();
    return true;
}

void WindowBase::enterAsTab()
{
    // Qt consults the most recently installed filter first. Installing this window's filter after
    // EnterAsTab therefore lets function keys be handled before Enter.
    new EnterAsTab(this);
    watchKeys(); // in front of the Enter filter
}

void WindowBase::execModal()
{
    // alive becomes null if the window is deleted while it is being shown, and then the loop is
    // not entered.
    QPointer<WindowBase> alive(this);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Either signal ends the loop: closed after an accepted close, or destroyed when the window is
    // deleted without one.
    connect(this, &WindowBase::closed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    if (alive && isVisible())
        loop.exec();
}

void WindowBase::closeEvent(QCloseEvent *e)
{
    // When the discard is refused, the window stays open and closed is not emitted.
    if (!confirmDiscard()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
    emit closed();
}

void WindowBase::keyPressEvent(QKeyEvent *e)
{
    // a key from a widget that does not take it, or typed into the window itself
    if (handleKey(e))
        return;
    QWidget::keyPressEvent(e);
}

void WindowBase::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (isWindow())
        marcaJanelaAtuante(this); // a window just opened is where the user works
    // The audit marking happens on every show, but placement and watchKeys happen only on the
    // first show of a top-level window.
    if (m_placed || !isWindow())
        return;
    m_placed = true;
    watchKeys();
    QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent, a visible main menu window becomes the owner; if several match, the last
    // one listed is used.
    if (!over)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && w->inherits("TfrmMenuPrincipal"))
                over = w;
    placeWindow(this, over);
}
