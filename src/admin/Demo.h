#pragma once
#include "AdminDb.h"
#include "db/Database.h"

// The demo's collection user, the one of the sector staff who logs in (at the chair).
inline constexpr const char *kUsuarioColetaDemo = "COLETA.DEMO";

// Fills a freshly created database with N synthetic persons and their donations,
// stock, transfusions and results, consistent with the status rules, and the staff of
// the sectors. Tells each phase to 'progresso'; stops between batches when a signal
// arrives (Interrompido). 'senhaColeta' becomes the password of the collection user
// kUsuarioColetaDemo (stored as a hash); the rest of the staff get none.
void fillDemo(db::Database &database, int persons, const Progresso &progresso = {},
              const QString &senhaColeta = {});
