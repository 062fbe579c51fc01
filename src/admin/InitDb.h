#pragma once
#include <QStringList>

// cruorix-admin init-db PATH [--force] [--demo N]
int runInitDbCommand(const QStringList &args);

// The number of persons of --demo: a whole number from 0 to kMaxDemoPersons; -1 otherwise.
int parseDemoPersons(const QString &text);
constexpr int kMaxDemoPersons = 10000000;
