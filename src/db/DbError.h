#pragma once
#include <QList>
#include <QString>
#include <stdexcept>

namespace db {

// Every database failure reaches the caller as a DbError carrying the engine's
// error codes (GDS numbers) and its text.
class DbError : public std::runtime_error {
public:
    // Codes of this program's own failures, beside the engine's (which are positive).
    static constexpr long kStaleRow = -1;      // a write found no row: another workstation acted first
    static constexpr long kNotConnected = -2;  // no attachment to the database
    static constexpr long kMensagem = -3;      // the text is written for the user (Portuguese)

    explicit DbError(const QString &text, QList<long> codes = {});

    // The row a write aimed at was changed or removed elsewhere (no row changed).
    static DbError staleRow();
    // The same, with the caller's own text for the user (shown as it is).
    static DbError staleRow(const QString &texto);
    static DbError notConnected(const QString &database);
    // A failure whose text is meant to be shown as it is.
    static DbError mensagem(const QString &texto);

    const QString &text() const { return m_text; }
    const QList<long> &codes() const { return m_codes; }
    bool hasCode(long code) const { return m_codes.contains(code); }

    // Another transaction holds or changed the row (no-wait update conflict).
    bool isUpdateConflict() const;
    bool isUniqueViolation() const;
    bool isForeignKeyViolation() const;
    // The database file or server could not be reached / opened.
    bool isConnectionFailure() const;
    // A write changed no row: someone else changed or removed it first.
    bool isStaleRow() const { return hasCode(kStaleRow); }
    bool isUserMessage() const { return hasCode(kMensagem); }

private:
    QString m_text;
    QList<long> m_codes;
};

// A mistake of the program itself, not of the database nor of the data: a field name
// that the statement does not return. Debug builds stop on it (Q_ASSERT); a release
// build logs it and throws this, so the operation stops like any failure (the caller
// rolls back) but is never taken for a database error with engine codes, and no value
// is made up for the missing field.
class InternalError : public std::logic_error {
public:
    explicit InternalError(const QString &text) : std::logic_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Reports an unknown field name asked of a statement's result (see InternalError).
[[noreturn]] void unknownField(const QString &name, const QString &statement);

// Raised by a dataset's before-post handler to stop a post quietly (the handler
// has already told the user why).
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "aborted"; }
};

} // namespace db
