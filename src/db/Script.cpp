/*
 * Splits a script into statements and runs them one by one. splitScript walks the text a character
 * at a time, copying quoted text whole, turning comments into whitespace and cutting at the
 * current terminator. runScript executes each piece on one transaction and commits after every
 * statement, so a failure rolls back only the statement that failed.
 */
#include "Script.h"

#include <QRegularExpression>

namespace db {

QStringList splitScript(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString cur;
    const int n = script.size();
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Empty pieces are dropped and SET TERM lines are swallowed. With term ';', "SET TERM ^ ;" is
    // cut at its ';', trims to "SET TERM ^" and makes '^' the terminator. A later "SET TERM ; ^"
    // switches back the same way.
    auto flush = [&] {
        const QString s = cur.trimmed();
        cur.clear();
        if (s.isEmpty())
            return;
        const auto m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << s;
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    // A doubled quote is an escaped quote inside the text, not its end.
                    if (j + 1 < n && script[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            cur += script.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            int j = script.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = n - 1;
            // The newline keeps the words on either side of the comment apart. i stops on the
            // comment's own newline, which the loop then steps past.
            cur += QLatin1Char('\n');
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            int j = script.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n - 1 : j + 1;
            cur += QLatin1Char(' ');
            i = j;
        } else if (script.mid(i, term.size()) == term) {
            flush();
            i += term.size() - 1;
        } else {
            cur += c;
        }
    }
    flush();
    return out;
}

void runScript(Database &db, Transaction &tr, const QString &script, const QString &origin,
               const std::function<void()> &afterStatement)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &stmt : splitScript(script)) {
        if (commit.match(stmt).hasMatch()) {
            tr.commit();
            continue;
        }
        try {
            db.executeImmediate(stmt, tr);
            tr.commit();
        } catch (const DbError &e) {
            tr.rollback();
            // Statements before this one stay committed. The new error keeps the engine's codes
            // and at most 400 characters of the statement.
            throw DbError(QStringLiteral("%1: %2\n-- comando:\n%3").arg(origin, e.text(), stmt.left(400)), e.codes());
        }
        if (afterStatement)
            afterStatement();
    }
}

} // namespace db
