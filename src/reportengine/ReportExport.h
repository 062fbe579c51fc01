#pragma once
#include "RenderedReport.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

// Writing a laid-out report to files and printers. Each function returns false and fills
// 'error' (Portuguese, for the user) when it fails.
namespace ReportExport {

bool writePdf(const RenderedReport &report, const QString &path, QString *error);
// One image per page: the path itself for a one-page report, otherwise "name-1.png",
// "name-2.png"... beside it. Returns the files written (empty on failure).
QStringList writePng(const RenderedReport &report, const QString &path, double dpi, QString *error);
// The rows of a list: a spreadsheet with typed cells, CSV (UTF-8, ";" between fields) or an HTML table.
bool writeXlsx(const RenderedReport &report, const QString &path, QString *error);
bool writeCsv(const RenderedReport &report, const QString &path, QString *error);
bool writeHtml(const RenderedReport &report, const QString &path, QString *error);

// A CSV cell as a spreadsheet program may safely open it: text that begins with "=", "+",
// "-", "@", a tab or a carriage return would be read as a formula, so it gets a leading
// single quote. A negative number printed plainly ("-3,5") stays as it is.
QString neutralizeCsvCell(const QString &text, const QVariant &value);

enum class Format { Pdf, Png, Xlsx, Csv, Html };
// Chooses the format by the file's extension.
bool writeFile(const RenderedReport &report, const QString &path, QString *error);

struct PrintOptions {
    QString printerName;      // empty: the system's default printer
    bool showDialog = false;
    QString pdfFolder;        // set: write a PDF file here instead of printing
    int copies = 1;
};

enum class PrintResult { Printed, Cancelled, Failed };
// Prints (or writes to the PDF folder); 'written' receives the PDF file written, if any.
PrintResult print(const RenderedReport &report, const PrintOptions &options, QWidget *parent, QString *error,
                  QString *written = nullptr);

// A new file name in the folder for a report printed to PDF.
QString pdfFileNameFor(const QString &folder, const QString &reportName);

} // namespace ReportExport
