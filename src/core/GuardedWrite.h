#pragma once
#include "db/WriteGuard.h"

#include <QString>
#include <functional>

// What a failed write was doing: the same database error reads differently for a
// save and for a deletion (a foreign key means "still in use" only when deleting).
enum class WriteKind { Save, Delete };

// The Portuguese texts for database errors that every window shows alike.
namespace dbmsg {
extern const QString outraEstacao;      // another workstation changed or claimed the row first
extern const QString registroEmUso;     // a deletion refused: the row is still referenced
extern const QString registroDuplicado; // a unique key refused the row
extern const QString valorInexistente;  // a save refused: a chosen value no longer exists
extern const QString conexaoPerdida;    // the database could not be reached
} // namespace dbmsg

// True when the error means that another workstation acted on the row first
// (a lock or update conflict, or a conditional write that changed no row).
bool isConcurrentChange(const db::DbError &e);

// The text the user sees for a database error inside a window's guarded write:
// the shared text for a conflict, a row in use, a duplicate or a lost connection;
// otherwise the window's own message, followed by "Erro: " and the engine's text
// when withDetail is set.
QString dbErrorMessage(const db::DbError &e, const QString &windowMessage, WriteKind kind = WriteKind::Save,
                       bool withDetail = false);

// Runs a window's write: validations are done before it. The work runs inside a
// WriteGuard on the transaction and is committed retaining when it returns. A
// db::DbError is logged, shown with dbErrorMessage and rolled back; a db::Abort
// (thrown after the work told the user why) rolls back quietly. Returns true when
// the write was committed.
bool guardedWrite(db::Transaction &tr, const QString &windowMessage, const std::function<void()> &work,
                  WriteKind kind = WriteKind::Save, bool withDetail = false);
