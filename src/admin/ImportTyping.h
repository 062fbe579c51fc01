#pragma once
#include <QStringList>

// cruorix-admin import-typing FILE --database PATH [--user NAME]
// Imports an analyser's typing results as the immunohematology window does; the
// window's messages go to standard output. Exit status: 0 the file was imported,
// 1 it was refused or failed (nothing written), 2 wrong arguments.
int runImportTypingCommand(const QStringList &args);
