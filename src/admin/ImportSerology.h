#pragma once
#include <QStringList>

// cruorix-admin import-xml ARQUIVO --sample 1|2 --database CAMINHO
// (import-serology is the older name of the same command)
// Imports an analyser's serology run for the first or second sample as "Importar
// ImunoLab" of the serology window does; the window's messages go to standard output.
// Exit status: 0 the file was imported, 1 it was refused or stopped (nothing written),
// 2 wrong arguments.
int runImportSerologyCommand(const QStringList &args);
