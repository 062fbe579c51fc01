#pragma once
#include <QStringList>

// cruorix-admin backup --database PATH --out FILE
int runBackupCommand(const QStringList &args);
// cruorix-admin restore FILE --database PATH [--force]
int runRestoreCommand(const QStringList &args);
