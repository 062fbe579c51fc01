#pragma once
#include <QStringList>

// cruorix-admin export-nat --from DD/MM/YYYY --to DD/MM/YYYY --database PATH --out FILE [--user NAME]
// Writes the NAT export file of the serology dates of the period (each day as the serology
// map's "Exp. GSM NAT" would, in one file); the window's messages go to standard output.
// Exit status: 0 the file was written, 1 nothing to export or an error (no file left),
// 2 wrong arguments.
int runExportNatCommand(const QStringList &args);
