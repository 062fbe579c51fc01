#pragma once
#include "Menu.h"

#include <QPointer>
#include <QWidget>
#include <functional>

// The window registry: one slot per window class. Opening a window creates it
// when its slot is empty, shows it (modeless) or waits for it (modal); a window
// frees itself when closed and its slot empties, so the next opening starts afresh.
using WindowFactory = std::function<QWidget *(QWidget *owner, const MenuCommand &command)>;

void registerWindow(const QString &windowClass, WindowFactory factory);
bool isWindowRegistered(const QString &windowClass);

// Opens the command's window; returns it (for a modal window: after it closed, so nullptr).
// A window class with no factory yet does nothing.
QWidget *openWindow(const MenuCommand &command, QWidget *owner);
QWidget *openWindow(const QString &windowClass, QWidget *owner, OpenMode mode = OpenMode::Show,
                    const QString &option = {});

// The open instance of a window class, or nullptr.
QWidget *windowSlot(const QString &windowClass);

// Adds a window class to the registry in one line:
//   registerWindow<TfrmExames>("TfrmExames");
template <typename W>
void registerWindow(const QString &windowClass)
{
    registerWindow(windowClass, [](QWidget *owner, const MenuCommand &) { return new W(owner); });
}
