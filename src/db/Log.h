#pragma once
// The program's logging categories, declared once for every library:
//   cruorix.db      database access: every engine failure with its statement and codes
//   cruorix.ui      windows and start-up
//   cruorix.report  report templates, runs and exports
//   cruorix.import  batch imports of laboratory and reader files
// A log line never carries a parameter value, a password or a permission list.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcReport)
Q_DECLARE_LOGGING_CATEGORY(lcImport)

namespace db {

class DbError;

// The engine's message with the values it quotes taken out (a duplicate key names
// the key's value, a conversion error the text it could not convert): what is left
// names the failure, the constraint and the column.
QString withoutValues(const QString &engineText);

// Logs a failed database operation: what was done, the statement (its text has
// markers, never the values bound to them) and the engine's codes.
void logDbError(const char *operation, const DbError &error, const QString &statement = {});

} // namespace db
