#pragma once
// Small helpers for tests that write rows straight into a database and read
// them back: inserts from a column map, selects into maps.
#include "db/Database.h"
#include "db/Query.h"

#include <QStringList>
#include <QVariantMap>

class Banco {
public:
    explicit Banco(const QString &path) : db(QStringLiteral("teste")), tr(db, QStringLiteral("t"))
    {
        db::ConnectParams params;
        params.path = path;
        db.connect(params);
    }

    // INSERT INTO table (columns) VALUES (...) RETURNING key
    QVariant insert(const QString &table, const QString &key, const QVariantMap &cols)
    {
        QStringList names, marks;
        for (auto it = cols.cbegin(); it != cols.cend(); ++it) {
            names << it.key();
            marks << QLatin1Char(':') + it.key();
        }
        db::Query q(tr, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                            .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), key));
        for (auto it = cols.cbegin(); it != cols.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.exec();
        return q.value(0);
    }

    void exec(const QString &sql, const QVariantMap &params = {})
    {
        db::Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.exec();
    }

    // Every row of a select, each as column name -> value.
    QList<QVariantMap> rows(const QString &sql, const QVariantMap &params = {})
    {
        db::Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.setParam(it.key(), it.value());
        QList<QVariantMap> out;
        for (q.open(); !q.eof(); q.next()) {
            QVariantMap r;
            for (int i = 0; i < q.fieldCount(); ++i)
                r.insert(q.field(i).name, q.value(i));
            out << r;
        }
        return out;
    }

    QVariant value(const QString &sql, const QVariantMap &params = {})
    {
        const QList<QVariantMap> r = rows(sql, params);
        return r.isEmpty() ? QVariant() : r.first().first();
    }

    db::Database db;
    db::Transaction tr;
};
