#pragma once
#include "ArquivoMatrix.h"
#include "db/Database.h"

#include <QDate>
#include <QStringList>

#include <functional>

// "Importar Matrix" of the serology window and cruorix-admin import-matrix. Widget-free:
// it tells the user through msgAviso/msgAlerta (boxes in the window, lines on the
// command line).

// Imports one reader file in the transaction given, all or nothing: every result line
// is added with AMOSTRA 1, its result interpreted, and the donation's serology dated;
// committed at the end. On any refusal nothing is written and the text returned is the
// reason with " - Bolsa:[n] " appended; empty on success.
QString ImportaArquivoMatrix(db::Transaction &tr, const QString &caminho, const QDate &dataSistema,
                             const LimitesArquivoMatrix &limites = {});

struct ResultadoPastaMatrix {
    QStringList importados; // names of the files imported (moved to "Importados")
    QStringList falhas;     // names of the files refused (left where they were)
    bool ok() const { return falhas.isEmpty(); }
};

// Progress of the folder import: file index (from 0), number of files, file name.
using ProgressoMatrix = std::function<void(int, int, const QString &)>;

// Every "*.ENV" file of the folder, in name order: each imported whole and moved to the
// subfolder "Importados", or reported by name ("Erro: ... - Arquivo:[name]") and left in
// place. "Importação concluida!" is shown at the end only when no file failed.
ResultadoPastaMatrix ImportaPastaMatrix(db::Transaction &tr, const QString &pasta, const QDate &dataSistema,
                                        const ProgressoMatrix &progresso = {}, const LimitesArquivoMatrix &limites = {});

extern const QString kMsgBolsaJaLancada;     // "Bolsa ja lançada anteriormente."
extern const QString kSubpastaImportados;    // "Importados"
