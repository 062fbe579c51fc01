#pragma once
#include "Relatorio.h"

class TDMRel;

enum class ResultadoRelatorio {
    Impresso, // previewed, or written to the file
    Recusado, // a filter is missing: its warning was shown
    SemDados, // the main query is empty: the panel's information was shown
    Falhou,   // a database error, or the template could not be loaded or printed (message shown)
};

// Runs a catalogue report: checks the filters, opens its queries on the first transaction,
// shows the empty-data message or loads the template, sets its element texts before band 0
// and previews it (arquivo empty) or writes it to arquivo (the format follows the extension:
// .pdf, .png, .xlsx, .csv, .html). Every message goes through the message service.
ResultadoRelatorio executaRelatorio(TDMRel &rel, const Relatorio &r, const Filtros &f, const QString &arquivo = {});
