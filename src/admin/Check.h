#pragma once
// check: whether a database holds any step left half done (by a workstation killed in the
// middle of a save or an import, or by a write that went around the rules).
#include "db/Database.h"

#include <QString>
#include <QStringList>

// The findings on the database, one Portuguese sentence each; empty when consistent:
// - a donation whose STATUS contradicts its steps ("L" with a step not passed, or still
//   "AG" with every step passed);
// - a stock unit without its donation, or of a donation not fractionated;
// - a fractionated donation without any stock unit;
// - a unit held by two transfusion records, or held by a record other than the one its
//   stock row names;
// - an analyser serology import without its donation's date of that sample;
// - with pastaMatrix: a reader file of that folder (or of its "Importados") entered in part.
QStringList VerificaConsistencia(db::Transaction &tr, const QString &pastaMatrix = {});

// cruorix-admin check --database PATH [--matrix-folder DIR]: exit 0 when consistent, 1 with the
// findings on standard error, 2 on a wrong call or a database that cannot be read.
int runCheckCommand(const QStringList &args);
