/*
 * Turns a window's database write into a yes-or-no outcome. guardedWrite runs the work under a
 * WindowWriteGuard, commits when the work returns and catches every failure, so callers only see
 * true or false. Database errors are logged with their codes and shown through dbErrorMessage.
 * That function gives conflicts, lost connections, key violations and user messages the shared
 * text instead of the window's own message.
 */
#include "GuardedWrite.h"

#include "Messages.h"

#include "db/Log.h"

bool isConcurrentChange(const db::DbError &e) { return e.isUpdateConflict() || e.isStaleRow(); }

QString dbErrorMessage(const db::DbError &e, const QString &windowMessage, WriteKind kind, bool withDetail)
{
    // These kinds always get the shared text alone; withDetail is ignored for them.
    if (isConcurrentChange(e) || e.isConnectionFailure() || e.isUniqueViolation() || e.isForeignKeyViolation()
        || e.isUserMessage())
        return textoErro(e, kind);
    if (withDetail)
        return windowMessage + QStringLiteral("\rErro: ") + textoErro(e, kind);
    return windowMessage;
}

bool guardedWrite(db::Transaction &tr, const QString &windowMessage, const std::function<void()> &work,
                  WriteKind kind, bool withDetail)
{
    try {
        // The guard is built inside the try, so when work throws it is destroyed during unwinding,
        // before any handler runs. That destruction of an uncommitted guard is where a failed
        // write is rolled back.
        WindowWriteGuard guard(tr);
        work();
        guard.commit();
        return true;
    } catch (const db::Abort &) {
        return false;
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "write on" << tr.name() << "failed:" << e.codes();
        msgAlerta(dbErrorMessage(e, windowMessage, kind, withDetail));
        return false;
    } catch (const std::exception &e) {
        // not from the database (a value that could not be converted...): rolled back all the same
        qCWarning(lcDb) << "write on" << tr.name() << "failed outside the database";
        msgAlerta(withDetail ? windowMessage + QStringLiteral("\rErro: ") + textoErro(e, kind) : windowMessage);
        return false;
    }
}
