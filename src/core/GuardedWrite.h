#pragma once
#include "ContextoAuditoria.h"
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

// A db::WriteGuard for a window's write that handles its own errors: the acting window is
// declared to the audit trail for the writes under it, as guardedWrite does. Used where a
// window commits several transactions together or reports failures its own way.
class WindowWriteGuard {
public:
    explicit WindowWriteGuard(db::Transaction &tr) : m_janela(tr), m_guard(tr) {}
    void commit() { m_guard.commit(); }
    bool committed() const { return m_guard.committed(); }

private:
    JanelaDeclarada m_janela;   // declared first: still declared while the guard rolls back
    db::WriteGuard m_guard;
};

// Runs a window's write: validations are done before it. The work runs inside a
// WindowWriteGuard on the transaction and is committed retaining when it returns. A
// db::DbError is logged, shown with dbErrorMessage and rolled back; a db::Abort
// (thrown after the work told the user why) rolls back quietly; any other failure
// is rolled back and shown with the window's message. Returns true when the write
// was committed.
bool guardedWrite(db::Transaction &tr, const QString &windowMessage, const std::function<void()> &work,
                  WriteKind kind = WriteKind::Save, bool withDetail = false);
