/*
 * Implements the shared helpers for text, numbers and dates: name initials, fixed-width padding,
 * decimal-comma parsing, CPF/CNPJ check digits, XOR scrambling, "|"-list membership and reading a
 * masked date. The functions keep no state besides function-local constant lists. The two
 * tax-number checks share one anonymous-namespace pipeline: splitTaxNumber extracts the digits,
 * verify computes both weighted sums and checkDigit applies the modulo-11 rule.
 */
#include "Funcoes.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <QStringList>
#include <QVector>

#include <cmath>

QString IniciaisdoNome(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QString();
    static const QStringList particles = {QStringLiteral("DOS"), QStringLiteral("DE"), QStringLiteral("DA"),
                                          QStringLiteral("DO")};
    QString result = n.left(1);
    QString word;
    // word only starts collecting at the first space, so the first word is never tested as a
    // particle. Each space appends the next character as a candidate initial.
    for (int i = 0; i < n.size(); ++i) {
        const QChar c = n[i];
        if (!word.isEmpty())
            word += c;
        if (c != QLatin1Char(' '))
            continue;
        // A particle is detected only once the space after it is reached, so its initial has
        // already been added; chop removes it. "MARIA DA SILVA" gives M, then MD, then the D is
        // dropped for S, leaving "MS".
        if (particles.contains(word.trimmed().toUpper()))
            result.chop(1);
        if (i + 1 < n.size())
            result += n[i + 1];
        word = QStringLiteral(" ");
    }
    return result.toUpper();
}

QString CompletaValor(const QString &fill, int width, QString value, const QString &decimal, const QString &side)
{
    // Removes the separator three places from the end: "12,50" becomes "1250". With fill "0",
    // width 8 and side "E" the result is "00001250".
    if (decimal == QLatin1String("S") && value.size() >= 3)
        value.remove(value.size() - 3, 1);
    if (value.size() >= width || fill.isEmpty())
        return value;
    const QString pad = QString(width - value.size(), fill.at(0));
    return side == QLatin1String("E") ? pad + value : value + pad;
}

double ConverteValorPonto(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // Turning "." into "," makes "1.5" and "1,5" both read as 1.5 under the Brazilian locale.
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    bool ok = false;
    const double v = br.toDouble(t, &ok);
    // the number is read with its own fixed locale, never the machine's; an overflow or a
    // "nan" is no measured value either
    if (!ok || !std::isfinite(v))
        throw ConversionError(QStringLiteral("'%1' não é um número válido").arg(text.trimmed()));
    return v;
}

namespace {

// Digits before the last two characters (separators skipped) and the two check characters.
bool splitTaxNumber(const QString &text, int expectedDigits, QVector<int> &digits, QString &check)
{
    // The last two characters are the check characters. Before them only digits and the separators
    // . - / are allowed, and the digit count must equal the weight count: 9 for CPF, 12 for CNPJ.
    if (text.size() < 2)
        return false;
    check = text.right(2);
    for (const QChar c : text.left(text.size() - 2)) {
        if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('/'))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        digits << c.digitValue();
    }
    return digits.size() == expectedDigits;
}

int checkDigit(int sum)
{
    // Modulo-11 rule: a remainder of 0 or 1 gives 0, otherwise 11 minus the remainder, so the
    // result is always one digit.
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

bool verify(const QString &text, const QVector<int> &w1, const QVector<int> &w2)
{
    QVector<int> d;
    QString check;
    if (!splitTaxNumber(text, w1.size(), d, check))
        return false;
    int s1 = 0, s2 = 0;
    for (int i = 0; i < d.size(); ++i) {
        s1 += d[i] * w1[i];
        s2 += d[i] * w2[i];
    }
    const int c1 = checkDigit(s1);
    // The second sum adds the first check digit with weight 2. For "111.444.777-35": s1 = 162, 162
    // % 11 = 8, so c1 = 3; s2 + 6 = 204, 204 % 11 = 6, so c2 = 5. The result matches "35".
    const int c2 = checkDigit(s2 + 2 * c1);
    return check == QString::number(c1) + QString::number(c2);
}

} // namespace

bool ValidaCPF(const QString &cpf)
{
    return verify(cpf, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3});
}

bool ValidaCNPJ(const QString &cnpj)
{
    return verify(cnpj, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3});
}

QString DireitaTexto(const QString &text, int count) { return count <= 0 ? QString() : text.right(count); }

QString EmbaralhaTexto(const QString &text, const QString &key)
{
    QString out = text;
    // Each character is XORed with every key character in turn; XOR undoes itself, so a second
    // pass with the same key restores the text.
    for (const QChar k : key)
        for (QChar &c : out)
            c = QChar(char16_t(c.unicode() ^ k.unicode()));
    return out;
}

bool PertenceLista(const QString &list, const QString &tag)
{
    if (list.isEmpty())
        return false;
    QString piece;
    for (const QChar c : list) {
        if (c == QLatin1Char('|')) {
            // Entries are trimmed but tag is not, and the comparison is case-sensitive: "ADM |
            // CAD" contains "CAD" but not " CAD". The final entry, which has no "|" after it, is
            // checked after the loop.
            if (piece.trimmed() == tag)
                return true;
            piece.clear();
        } else {
            piece += c;
        }
    }
    return piece.trimmed() == tag;
}

QDate LeDataDigitada(const QString &text, bool *vazia)
{
    const QString t = text.trimmed();
    if (vazia)
        *vazia = std::none_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); });
    // every position filled: "12/05/25" is not the year 25
    static const QRegularExpression inteira(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    // The pattern demands every position filled. QDate then rejects impossible dates such as
    // 31/02/2024, which come back invalid.
    if (!inteira.match(t).hasMatch())
        return {};
    return QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
}
