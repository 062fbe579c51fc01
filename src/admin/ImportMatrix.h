#pragma once
#include <QStringList>

// cruorix-admin import-env [PASTA] --database CAMINHO
// (and its older form, import-matrix --database CAMINHO [--folder PASTA])
// Imports every reader file (*.ENV) of the folder as "Importar Matrix" of the serology
// window does (docs/arquivo-matrix.md); the folder defaults to Caminho of [ImportarMatrix]
// in CRUORIX.INI. The window's messages go to standard output. Exit status: 0 every file
// was imported, 1 a file was refused or the import failed, 2 wrong arguments.
int runImportMatrixCommand(const QStringList &args);
