/*
 * Keeps two process-wide tables keyed by window class: the factories that build windows and
 * guarded pointers to the open instance. openWindow looks up the factory and reuses the open
 * instance when there is one. Otherwise it builds, shows and records a new window. Because each
 * window is set to delete itself on close, its QPointer slot empties by itself.
 */
#include "Janelas.h"

#include <QEventLoop>
#include <QHash>

namespace {
QHash<QString, WindowFactory> &factories()
{
    static QHash<QString, WindowFactory> f;
    return f;
}
QHash<QString, QPointer<QWidget>> &slots_()
{
    static QHash<QString, QPointer<QWidget>> s;
    return s;
}
} // namespace

void registerWindow(const QString &windowClass, WindowFactory factory)
{
    factories().insert(windowClass, std::move(factory));
}

bool isWindowRegistered(const QString &windowClass) { return factories().contains(windowClass); }

QWidget *windowSlot(const QString &windowClass) { return slots_().value(windowClass).data(); }

QWidget *openWindow(const QString &windowClass, QWidget *owner, OpenMode mode, const QString &option)
{
    MenuCommand c;
    c.window = windowClass;
    c.mode = mode;
    c.option = option;
    return openWindow(c, owner);
}

QWidget *openWindow(const MenuCommand &command, QWidget *owner)
{
    const auto f = factories().constFind(command.window);
    if (f == factories().cend())
        return nullptr;
    // operator[] creates an empty slot on a class's first opening, which the new window then
    // fills.
    QPointer<QWidget> &slot = slots_()[command.window];
    if (slot) {
        // already open: bring it forward
        slot->showNormal();
        slot->raise();
        slot->activateWindow();
        return slot;
    }
    QWidget *w = f.value()(owner, command);
    if (!w)
        return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose);
    // A widget with a parent and no Window flag would be placed inside the owner; the flag keeps
    // it a separate window.
    if (owner && !w->isWindow())
        w->setWindowFlag(Qt::Window);
    slot = w;
    if (command.mode == OpenMode::Modal) {
        // The window deletes itself on close, so the guarded pointer is read after the loop. The
        // local loop blocks here until the window is destroyed.
        QPointer<QWidget> guard(w);
        w->setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
        w->show();
        loop.exec();
        return guard.data();
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}
