#pragma once
#include "ArquivoAnalisador.h"
#include "db/Database.h"

#include <QString>

// "Importar ImunoLab" of the serology window and cruorix-admin import-serology: an
// analyser's serology run (docs/arquivo-analisador.md) for the first or the second
// sample. Widget-free: it tells the user through msgAviso/msgAlerta.
//
// One transaction for the file, committed only at its end: a foreign unit code, an exam
// missing from the catalogue, a bag with no donation, a second-sample file for a bag with
// no second-sample request, a repeated test of a donation whose serology is already
// decided, or any database or conversion error rolls back everything the file had written.

struct ParametrosImportacaoSorologia {
    QString codigoUnidade;  // the installation's laboratory unit code (three characters)
    int amostra = 1;        // 1 or 2 (3 is refused)
    LimitesArquivoAnalisador limites;
};

// True when the file was imported and committed ("Importação concluida!" told).
bool ImportaSorologia(db::Transaction &tr, const QString &caminho, const ParametrosImportacaoSorologia &p);

extern const QString kMsgSelecioneAmostra; // "Selecione 1ª Amostra ou 2ª Amostra"
