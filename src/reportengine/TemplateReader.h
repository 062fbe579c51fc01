#pragma once
#include "ReportTemplate.h"

#include <QString>
#include <QStringList>

#include <memory>

// Reads the text form of a report template (see docs/report-templates.md).
class TemplateReader {
public:
    // Reads a file; on failure returns nullptr and sets error() (Portuguese, for the user).
    std::unique_ptr<ReportTemplate> readFile(const QString &path);
    // Reads template text; 'baseFolder' resolves image files.
    std::unique_ptr<ReportTemplate> readText(const QString &text, const QString &baseFolder = QString(),
                                             const QString &defaultName = QString());

    QString error() const { return m_error; }
    int errorLine() const { return m_errorLine; }
    // Problems that do not stop the report (an image file that cannot be read).
    QStringList warnings() const { return m_warnings; }

private:
    QString m_error;
    int m_errorLine = 0;
    QStringList m_warnings;
};
