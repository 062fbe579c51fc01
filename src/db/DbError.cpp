/*
 * Builds DbError values and classifies them by the codes they carry. The factories attach this
 * program's own negative codes, and each is-predicate tests the list for any member of a group of
 * engine codes.
 */
#include "DbError.h"

namespace db {

namespace {
constexpr long kDeadlock = 335544336L;
constexpr long kLockConflict = 335544345L;
constexpr long kUpdateConflict = 335544451L;
constexpr long kNoDup = 335544349L;
constexpr long kUniqueKey = 335544665L;
constexpr long kForeignKey = 335544466L;
constexpr long kIoError = 335544344L;
constexpr long kNetworkError = 335544721L;
constexpr long kLogin = 335544472L;
constexpr long kBadDbFormat = 335544323L;
constexpr long kUnavailable = 335544375L;
} // namespace

// The text is kept both as a QString and as the std::runtime_error message, so what() and text()
// give the same words.
DbError::DbError(const QString &text, QList<long> codes)
    : std::runtime_error(text.toStdString()), m_text(text), m_codes(std::move(codes))
{
}

DbError DbError::staleRow()
{
    // Two codes are attached: kStaleRow for isStaleRow, and kMensagem so the Portuguese text is
    // shown to the user as it is.
    return DbError(QStringLiteral("Registro não encontrado: foi alterado ou excluído em outra estação."),
                   {kStaleRow, kMensagem});
}

DbError DbError::staleRow(const QString &texto) { return DbError(texto, {kStaleRow, kMensagem}); }

DbError DbError::notConnected(const QString &database)
{
    return DbError(QStringLiteral("Database %1 is not connected").arg(database), {kNotConnected});
}

DbError DbError::mensagem(const QString &texto) { return DbError(texto, {kMensagem}); }

// Any one of the three codes counts, so a deadlock or a lock conflict is handled like an update
// conflict.
bool DbError::isUpdateConflict() const
{
    return hasCode(kUpdateConflict) || hasCode(kLockConflict) || hasCode(kDeadlock);
}

bool DbError::isUniqueViolation() const { return hasCode(kUniqueKey) || hasCode(kNoDup); }

bool DbError::isForeignKeyViolation() const { return hasCode(kForeignKey); }

bool DbError::isConnectionFailure() const
{
    // kNotConnected is this program's own code, so an error from notConnected counts as a
    // connection failure alongside the engine's codes.
    return hasCode(kIoError) || hasCode(kNetworkError) || hasCode(kLogin) || hasCode(kBadDbFormat)
        || hasCode(kUnavailable) || hasCode(kNotConnected);
}

} // namespace db
