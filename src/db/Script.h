#pragma once
#include "Database.h"

#include <QStringList>

#include <functional>

namespace db {

// Splits an SQL script into statements: ';' ends a statement, "SET TERM x ;"
// changes the terminator (for procedure and trigger bodies). Quoted text and
// comments never end a statement. "COMMIT" lines are kept as statements.
QStringList splitScript(const QString &script);

// Runs every statement of a script, committing after each one, and calls
// 'afterStatement' after each (it may throw to stop the script there).
// Throws DbError naming the statement that failed.
void runScript(Database &db, Transaction &tr, const QString &script, const QString &origin = {},
               const std::function<void()> &afterStatement = {});

} // namespace db
