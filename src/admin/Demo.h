#pragma once
#include "AdminDb.h"
#include "db/Database.h"

// Fills a freshly created database with N synthetic persons and their donations,
// stock, transfusions and results, consistent with the status rules. Tells each
// phase to 'progresso'; stops between batches when a signal arrives (Interrompido).
void fillDemo(db::Database &database, int persons, const Progresso &progresso = {});
