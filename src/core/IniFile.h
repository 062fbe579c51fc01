#pragma once
#include <QHash>
#include <QString>

// A plain INI reader: section and key names are matched without regard to case,
// a missing file or key yields the default.
class IniFile {
public:
    IniFile() = default;
    // Returns false when the file cannot be read (it then holds nothing).
    bool load(const QString &path);
    bool isLoaded() const { return m_loaded; }
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool contains(const QString &section, const QString &key) const;

private:
    bool m_loaded = false;
    QHash<QString, QString> m_values; // "SECTION\nKEY" -> value
};
