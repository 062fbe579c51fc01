#pragma once
#include <QStringList>

// cruorix-admin report NAME --database PATH --out FILE [--param name=value]... [--templates DIR]
int runReportCommand(const QStringList &args);
