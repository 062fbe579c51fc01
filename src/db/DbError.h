#pragma once
#include <QList>
#include <QString>
#include <stdexcept>

namespace db {

// Every database failure reaches the caller as a DbError carrying the engine's
// error codes (GDS numbers) and its text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text, QList<long> codes = {});

    const QString &text() const { return m_text; }
    const QList<long> &codes() const { return m_codes; }
    bool hasCode(long code) const { return m_codes.contains(code); }

    // Another transaction holds or changed the row (no-wait update conflict).
    bool isUpdateConflict() const;
    bool isUniqueViolation() const;
    bool isForeignKeyViolation() const;
    // The database file or server could not be reached / opened.
    bool isConnectionFailure() const;
    // A conditional write changed no row: the row was changed or removed meanwhile.
    bool isStaleRow() const;

    // The code of a write that found its row changed or gone (not an engine code).
    static constexpr long kStaleRow = -1;
    static DbError staleRow(const QString &text);

private:
    QString m_text;
    QList<long> m_codes;
};

// Raised by a dataset's before-post handler to stop a post quietly (the handler
// has already told the user why).
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "aborted"; }
};

} // namespace db
