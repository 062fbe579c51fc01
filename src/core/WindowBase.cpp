#include "WindowBase.h"

#include "Messages.h"
#include "Ui.h"
#include "db/Dataset.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>

const QString kMsgDescartarAlteracoes =
    QStringLiteral("Existem alterações que ainda não foram gravadas.\rDeseja descartá-las?");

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
    const QSize client = r.size() - frame;
    if (client != window->size())
        window->resize(client);
    window->move(r.topLeft());
}

WindowBase::WindowBase(QWidget *parent) : QWidget(parent) {}

void WindowBase::bindKey(int key, QAbstractButton *button)
{
    m_keys[key].append(button);
    if (!m_shortcuts.contains(key)) {
        auto *s = new QShortcut(QKeySequence(key), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, key] { runKey(key); });
        m_shortcuts.insert(key, s);
    }
}

bool WindowBase::runKey(int key)
{
    for (const auto &b : m_keys.value(key)) {
        if (b && b->isEnabled() && b->isVisibleTo(this)) {
            b->click();
            return true;
        }
    }
    return false;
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

void WindowBase::enterAsTab() { new EnterAsTab(this); }

void WindowBase::closeEvent(QCloseEvent *e)
{
    if (!confirmDiscard()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void WindowBase::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && e->modifiers() == Qt::AltModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void WindowBase::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_placed || !isWindow())
        return;
    m_placed = true;
    QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    if (!over)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && w->inherits("TfrmMenuPrincipal"))
                over = w;
    placeWindow(this, over);
}
