#pragma once
#include "RegrasFracionamentoEsp.h"
#include "db/Database.h"

// Reads and writes of the special fractionation, not tied to a window. Nothing is
// committed here.

// The source component of a stock code with its donation (qrFracEsp); false when there
// is none.
bool LeFonteEsp(db::Transaction &tr, int codEstoque, FonteEsp &f);

// Writes a planned process: first the source row is claimed by a conditional update
// (still "Liberada", of the product and volume read, not expired at the server's clock),
// so two workstations never split one bag twice - no row changed throws
// DbError::staleRow; then the new rows are inserted, keys from the generator CODESTOQUE.
// Returns the stock codes whose labels are printed, in order.
QList<int> GravaFracionamentoEsp(db::Transaction &tr, const FonteEsp &f, const PlanoEsp &p, int operador,
                                 const QDate &dataSistema);
