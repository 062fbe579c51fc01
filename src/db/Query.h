#pragma once
#include "Database.h"

#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

// Rewrites ":name" parameters to positional markers. Quoted text, quoted
// identifiers and comments are left alone. Names are returned upper-cased,
// one entry per marker (a name used twice appears twice).
struct ParsedSql {
    QString sql;
    QStringList params;
};
ParsedSql parseNamedParams(const QString &sql);

enum class FieldType { Text, Integer, BigInt, Numeric, Double, Date, Time, Timestamp, TextBlob, BinaryBlob, Boolean, Null };

struct FieldInfo {
    QString name;      // alias as the query names it (upper case unless quoted)
    QString origin;    // column of the table it comes from (empty for expressions)
    QString relation;  // table it comes from (empty for expressions)
    FieldType type = FieldType::Text;
    int size = 0;      // characters for text
    int scale = 0;     // digits after the point for numerics
    bool nullable = true;
};

// A statement with named parameters on a transaction. After open() the first
// row is current (eof() when there is none); next() moves on.
class Query {
public:
    explicit Query(Transaction &tr, const QString &sql = {});
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Transaction &transaction() const { return *m_tr; }
    void setTransaction(Transaction &tr);
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }

    // Names are matched without regard to case. Setting an unknown name throws.
    void setParam(const QString &name, const QVariant &value);
    Query &bind(const QString &name, const QVariant &value) { setParam(name, value); return *this; }
    bool hasParam(const QString &name) const;
    QStringList paramNames() const; // distinct, in order of first use
    void clearParams();

    void open();     // runs a select; positions on the first row
    bool next();     // false at the end
    bool eof() const { return m_eof; }
    bool isOpen() const;
    void close();
    void exec();     // runs a statement that returns no rows (or one row for EXECUTE PROCEDURE)
    qint64 rowsAffected() const { return m_rowsAffected; }

    int fieldCount() const;
    const FieldInfo &field(int i) const;
    int fieldIndex(const QString &name) const; // -1 when absent
    QVariant value(int i) const;
    QVariant value(const QString &name) const; // throws on an unknown field
    QVariantList row() const;

    // Prepares the statement without running it (reads the result's columns).
    void prepare();
    // The engine's access plan of the prepared statement.
    QString plan();

private:
    struct Impl;
    void fetch();
    Transaction *m_tr;
    QString m_sql;
    ParsedSql m_parsed;
    QHash<QString, QVariant> m_params;
    std::unique_ptr<Impl> d;
    bool m_eof = true;
    qint64 m_rowsAffected = 0;
};

} // namespace db
