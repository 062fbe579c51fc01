/*
 * Defines the program's logging categories and the helpers that write database failures to the log
 * without the values the engine quotes in its messages. logDbError joins the codes, the cleaned
 * text and the statement. unknownField logs a critical line, stops debug builds and throws
 * InternalError.
 */
#include "Log.h"
#include "DbError.h"

#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcDb, "cruorix.db")
Q_LOGGING_CATEGORY(lcUi, "cruorix.ui")
Q_LOGGING_CATEGORY(lcReport, "cruorix.report")
Q_LOGGING_CATEGORY(lcImport, "cruorix.import")

namespace db {

QString withoutValues(const QString &engineText)
{
    QStringList kept;
    const QStringList lines = engineText.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // "-Problematic key value is ("RG" = '123')" and the like: the whole line is a value
        if (line.contains(QLatin1String("key value"), Qt::CaseInsensitive))
            continue;
        QString l = line;
        // literals the engine quotes: 'text', value "text", string "text"
        static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
        static const QRegularExpression quotedValue(
            QStringLiteral("\\b(value|string|from string)\\s+\"[^\"]*\""), QRegularExpression::CaseInsensitiveOption);
        // Each quoted literal becomes '?', with a doubled quote counted as part of it, so
        // 'O''Neil' turns into '?'. Then a phrase such as from string "12/ab" turns into from
        // string "?".
        l.replace(literal, QStringLiteral("'?'"));
        l.replace(quotedValue, QStringLiteral("\\1 \"?\""));
        kept << l;
    }
    // trimmed drops whitespace and newlines at either end of the joined text.
    return kept.join(QLatin1Char('\n')).trimmed();
}

void logDbError(const char *operation, const DbError &error, const QString &statement)
{
    QStringList codes;
    for (long c : error.codes())
        codes << QString::number(c);
    // Codes print comma-joined in list order, so kStaleRow and kMensagem show as [-1,-3]. The
    // statement goes on its own indented line only when one was given.
    qCWarning(lcDb).noquote().nospace() << operation << " failed [" << codes.join(QLatin1Char(',')) << "] "
                                        << withoutValues(error.text())
                                        << (statement.isEmpty() ? QString() : QStringLiteral("\n  statement: ") + statement);
}

// The log line names the field and the statement for the administrator, while the thrown
// Portuguese text is the one the user sees.
void unknownField(const QString &name, const QString &statement)
{
    qCCritical(lcDb).noquote().nospace() << "unknown field " << name << " asked of: " << statement;
    Q_ASSERT_X(false, "db::unknownField", qPrintable(name));
    throw InternalError(QStringLiteral("Erro interno do programa: o campo %1 não existe nesta consulta.").arg(name));
}

} // namespace db
