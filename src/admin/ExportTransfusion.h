#pragma once
#include <QStringList>

// cruorix-admin export-transfusion RECORD --database PATH --out FILE
int runExportTransfusionCommand(const QStringList &args);
