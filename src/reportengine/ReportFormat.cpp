/*
 * Formats report values as text in Brazilian conventions: dates as dd/MM/yyyy, booleans as words,
 * and numbers with a comma before the decimals. formatReportValue picks a path by the value's
 * type. A number without a format goes through plainNumber; one with a format goes through
 * formatNumber. formatNumber reads a pattern where ',' marks grouping and '.' the decimal point,
 * but prints '.' between thousands and ',' before the decimals.
 */
#include "ReportFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace {

// Built once, with group separators turned off so toString never inserts thousands dots.
const QLocale &brazil()
{
    static const QLocale loc = [] {
        QLocale l(QLocale::Portuguese, QLocale::Brazil);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return loc;
}

bool isNumberPatternChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

// Example: "'Total: '#,##0.00" with 1234.5 splits into prefix "Total: " and pattern "#,##0.00".
// Two decimals give whole "1234" and frac "50", grouping inserts a dot, and the result is "Total:
// 1.234,50". With "#.##" and 0.5, minDigits is 0, so the lone "0" is dropped and the result is
// ",50".
QString formatNumber(double v, const QString &format)
{
    // Text in single quotes is literal; the first run of # 0 , . outside quotes is the number.
    QString prefix, suffix, pattern;
    bool quoted = false;
    int state = 0; // 0 before the number, 1 in it, 2 after it
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            if (state == 1)
                state = 2;
            continue;
        }
        if (!quoted && state == 0 && (c == QLatin1Char('#') || c == QLatin1Char('0')))
            state = 1;
        if (state == 1 && (quoted || !isNumberPatternChar(c)))
            state = 2;
        if (state == 0)
            prefix += c;
        else if (state == 1)
            pattern += c;
        else
            suffix += c;
    }
    if (pattern.isEmpty())
        return prefix; // no digits in the pattern: a fixed text
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const int decimals = dot < 0 ? 0 : pattern.size() - dot - 1;
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minDigits = intPart.count(QLatin1Char('0'));

    const bool negative = v < 0;
    QString digits = QString::number(qAbs(v), 'f', decimals);
    QString whole = digits, frac;
    const int p = digits.indexOf(QLatin1Char('.'));
    if (p >= 0) {
        whole = digits.left(p);
        frac = digits.mid(p + 1);
    }
    if (whole == QLatin1String("0") && minDigits == 0)
        whole.clear();
    while (whole.size() < minDigits)
        whole.prepend(QLatin1Char('0'));
    if (grouping) {
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char('.'));
    }
    QString out = whole;
    if (decimals > 0)
        out += QLatin1Char(',') + frac;
    if (out.isEmpty())
        out = QStringLiteral("0");
    // A value that rounds to all zeros, e.g. -0.001 with "0.00", prints "0,00" with no minus.
    const bool allZero = !out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (negative && !allZero)
        out.prepend(QLatin1Char('-'));
    return prefix + out + suffix;
}

// A whole double below 1e15 prints as an integer, so 3.0 gives "3". Other doubles print six
// decimals with trailing zeros and a bare comma trimmed, so 2.5 gives "2,5" and 1234.5 gives
// "1234,5". All other types use QVariant's own text.
QString plainNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (d == qRound64(d) && qAbs(d) < 1e15)
            return QString::number(qRound64(d));
        QString s = brazil().toString(d, 'f', 6);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char(',')))
            s.chop(1);
        return s;
    }
    default:
        return value.toString();
    }
}

} // namespace

bool isNumericValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Null or invalid values print empty. blankWhenZero applies only to numbers and to text that
// parses as a number.
QString formatReportValue(const QVariant &value, const QString &format, bool blankWhenZero)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return brazil().toString(value.toDate(), format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return brazil().toString(dt, format.isEmpty() ? QStringLiteral("dd/MM/yyyy hh:mm") : format);
    }
    case QMetaType::QTime:
        return brazil().toString(value.toTime(), format.isEmpty() ? QStringLiteral("hh:mm") : format);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    default:
        break;
    }
    if (isNumericValue(value)) {
        if (blankWhenZero && value.toDouble() == 0)
            return QString();
        return format.isEmpty() ? plainNumber(value) : formatNumber(value.toDouble(), format);
    }
    const QString s = value.toString();
    if (!format.isEmpty()) {
        // A number kept as text still takes a number format.
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        if (ok) {
            if (blankWhenZero && d == 0)
                return QString();
            return formatNumber(d, format);
        }
    }
    return s;
}
