#include "IniFile.h"

#include <QFile>
#include <QStringDecoder>

namespace {
QString keyOf(const QString &section, const QString &key)
{
    return section.trimmed().toUpper() + QLatin1Char('\n') + key.trimmed().toUpper();
}
} // namespace

bool IniFile::load(const QString &path)
{
    m_values.clear();
    m_loaded = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray raw = f.read(1024 * 1024);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(raw);
    if (utf8.hasError())
        text = QString::fromLatin1(raw); // files written by older tools
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString k = keyOf(section, line.left(eq));
        if (!m_values.contains(k))
            m_values.insert(k, line.mid(eq + 1).trimmed());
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
    const int v = readString(section, key).toInt(&ok);
    return ok ? v : def;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return m_values.contains(keyOf(section, key));
}
