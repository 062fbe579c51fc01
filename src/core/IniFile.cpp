/*
 * Reads an INI file into a flat hash keyed by the upper-cased section and key joined with a
 * newline, so lookups ignore case and surrounding blanks. load replaces whatever was held before.
 * The read functions only consult that hash and return the caller's default for any key not seen.
 */
#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

constexpr qint64 kMaxIniBytes = 256 * 1024;

QString keyOf(const QString &section, const QString &key)
{
    // Lines are split on '\n', so no section or key from the file holds one, and the joined key
    // cannot be confused with another pair.
    return section.trimmed().toUpper() + QLatin1Char('\n') + key.trimmed().toUpper();
}

// A value without the comment that may follow it: a ';' after a blank starts one
// ("Caminho=/srv/x.fdb   ; the database"). A ';' inside a word stays ("Senha=a;b").
QString withoutComment(const QString &value)
{
    // Starting at index 1 keeps a value that begins with ';' whole. For example "x ;y" stops at
    // index 2 and yields "x".
    for (int i = 1; i < value.size(); ++i)
        if (value.at(i) == QLatin1Char(';') && (value.at(i - 1) == QLatin1Char(' ') || value.at(i - 1) == QLatin1Char('\t')))
            return value.left(i).trimmed();
    return value.trimmed();
}

} // namespace

bool IniFile::load(const QString &path)
{
    // Cleared first so a failed load leaves the object empty and unloaded rather than holding an
    // earlier file.
    m_values.clear();
    m_loaded = false;
    // a regular file of a sane size, or nothing (a FIFO would block, a device never end)
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxIniBytes)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past the limit catches a file that grew after the size check.
    QByteArray raw = f.read(kMaxIniBytes + 1);
    if (raw.size() > kMaxIniBytes)
        return false;
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(raw);
    // A decode error means the bytes are not UTF-8, so the whole file is reread as Latin-1, which
    // accepts any byte.
    if (utf8.hasError())
        text = QString::fromLatin1(raw); // files written by older tools
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            // A line starting with '[' with no ']' after it falls through and is parsed as a key
            // line; "[]" sets an empty section.
            if (close > 0) {
                section = line.mid(1, close - 1);
                continue;
            }
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString k = keyOf(section, line.left(eq));
        // The first occurrence of a key within a section wins; later duplicates are ignored.
        if (!m_values.contains(k))
            m_values.insert(k, withoutComment(line.mid(eq + 1)));
    }
    m_loaded = true;
    return true;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return m_values.value(keyOf(section, key), def);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    // A missing key reads as an empty string, which fails toInt and so yields def, as does any
    // non-integer text.
    const int v = readString(section, key).toInt(&ok);
    return ok ? v : def;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return m_values.contains(keyOf(section, key));
}
