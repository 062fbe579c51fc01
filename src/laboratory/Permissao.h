#pragma once
#include <QString>

// Whether the logged-in user may open a window class, as its menu command would allow
// (the command's tag in the user's permission list). A window with no menu command is
// allowed. When refused, says so to the user.
bool verificaPermissaoJanela(const QString &windowClass);

// Without a message: the check alone.
bool permissaoJanela(const QString &windowClass);

extern const QString kMsgSemPermissao; // followed by the menu command's title
