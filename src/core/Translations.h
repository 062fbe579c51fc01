#pragma once
#include <QString>

class QCoreApplication;

// Sets the program's locale to Brazilian Portuguese and installs Qt's own
// translations for it, so the standard buttons and menus Qt draws (message box
// answers, the edit menu of a text field, print and file dialogs) speak the same
// language as the rest of the program. Missing translation files are logged and
// left out: the program still starts, with those texts in English. Installing twice
// is harmless. Returns whether Qt's translations are installed. The folder defaults
// to the one Qt was installed with.
bool installQtTranslations(QCoreApplication &app, const QString &folder = QString());
