#pragma once
#include "RegrasRecepcao.h"
#include "db/Database.h"

#include <QTime>
#include <QVariant>

// Reads and writes of the reception desk that are not tied to a window.

// The donor's latest donation (the highest donation number), or nullopt when he has none.
std::optional<UltimaDoacao> LeUltimaDoacao(db::Transaction &tr, int codDoador);

// Whether another person already carries this RG. 'controle' is the person being
// edited (null for a new one, so that any row with the RG counts).
bool RGDuplicado(db::Transaction &tr, const QVariant &controle, const QString &rg);

// Run inside the save of a new donation, right before its insert: stamps the person's
// reception entry and exit times on his row, which holds the row for this transaction
// until it ends (a second desk saving a donation for the same donor meanwhile fails at
// once with an update conflict), then reads the donor's latest donation again and
// decides the gate on it. Throws db::DbError on a conflict or when the person is gone.
DecisaoPortao ReservaDoadorParaDoacao(db::Transaction &tr, int codDoador, const QTime &entrada,
                                      const QTime &saida, const QDate &dataSistema);

// The conditions and order of the person list searched by name (parameter xNome): by the
// start of the name, answered by the name index, or by any part of it (a surname), which
// reads the whole table once (about 2.5 s on a million persons). Both ignore case and accents ("jose" finds "JOSÉ"), as the name
// column's collation does.
QString filtroPessoasPorNome(bool qualquerParte);
