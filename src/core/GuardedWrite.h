#pragma once
#include "TextoErro.h"
#include "db/WriteGuard.h"

#include <QString>
#include <functional>

// True when the error means that another workstation acted on the row first
// (a lock or update conflict, or a conditional write that changed no row).
bool isConcurrentChange(const db::DbError &e);

// The text the user sees for a database error inside a window's guarded write:
// the shared text for a conflict, a row in use, a duplicate or a lost connection;
// otherwise the window's own message, followed by "Erro: " and the failure's
// Portuguese description when withDetail is set.
QString dbErrorMessage(const db::DbError &e, const QString &windowMessage, WriteKind kind = WriteKind::Save,
                       bool withDetail = false);

// Runs a window's write: validations are done before it. The work runs inside a
// WriteGuard on the transaction and is committed retaining when it returns. A
// db::DbError is logged, shown with dbErrorMessage and rolled back; a db::Abort
// (thrown after the work told the user why) rolls back quietly; any other failure
// is rolled back and shown with the window's message. Returns true when the write
// was committed.
bool guardedWrite(db::Transaction &tr, const QString &windowMessage, const std::function<void()> &work,
                  WriteKind kind = WriteKind::Save, bool withDetail = false);
