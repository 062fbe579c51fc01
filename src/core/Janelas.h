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

// The class name the menu opens a window by, taken from the class itself.
template <typename W>
QString windowClassName()
{
    static_assert(QtPrivate::HasQ_OBJECT_Macro<W>::Value, "a registered window declares Q_OBJECT");
    return QString::fromLatin1(W::staticMetaObject.className());
}

// Registers a window class under its own class name, built with (owner) or by a factory:
//   registerWindow<TfrmExames>();
//   registerWindow<TfrmHistorico>(&TfrmHistorico::cria);
template <typename W>
void registerWindow()
{
    registerWindow<W>(windowClassName<W>());
}
template <typename W>
void registerWindow(WindowFactory factory)
{
    registerWindow(windowClassName<W>(), std::move(factory));
}
