/*
 * Turns a laid-out report into output: PDF and PNG by painting each page, XLSX, CSV and HTML from
 * the report's list table, and paper through the system print queue. writeFile picks a writer by
 * the file extension. print either writes a PDF into a folder or drives a QPrinter, optionally
 * through the print dialog. The table writers all need report.table to be filled (checkRows) and
 * read its texts and values row by row against the headers. Writers that use QSaveFile replace the
 * target only once every byte is written and committed, and every failure fills the caller's error
 * string with a message for the user.
 */
#include "ReportExport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QBuffer>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

#include <xlsxwriter.h>

namespace ReportExport {

namespace {

// Builds a zero-margin page layout from the report's page size in millimetres. A size wider than
// it is tall, e.g. 297 x 210, is swapped to 210 x 297 and marked landscape. ExactMatch keeps a
// custom size from being snapped to a nearby standard one.
QPageLayout layoutFor(const RenderedReport &report)
{
    const QSizeF size = report.pageSize;
    const bool landscape = size.width() > size.height();
    // Page sizes are given upright; the orientation turns them.
    const QSizeF upright = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Paints every page onto a paged device with one painter. The device starts on its first page, so
// newPage is called only before the second and later pages; the dpi is passed to paintPage with
// each page index.
bool paintAll(const RenderedReport &report, QPagedPaintDevice *device, double dpi, QString *error)
{
    QPainter painter;
    if (!painter.begin(device)) {
        if (error)
            *error = QStringLiteral("Não foi possível iniciar a impressão.");
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (int i = 0; i < report.pageCount(); ++i) {
        if (i > 0)
            device->newPage();
        report.paintPage(&painter, i, dpi);
    }
    painter.end();
    return true;
}

// report.table is the only source for XLSX, CSV and HTML; when it is empty there is nothing to
// export, and the error points the user to PDF or image instead.
bool checkRows(const RenderedReport &report, QString *error)
{
    if (report.table.isEmpty()) {
        if (error)
            *error = QStringLiteral("Este relatório não é uma lista: exporte-o em PDF ou imagem.");
        return false;
    }
    return true;
}

// The types that count as numbers when deciding whether a leading minus may stay in a CSV cell.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns the text unchanged unless its first character could start a formula in a spreadsheet;
// then it prefixes a single quote, so "=SUM(A1)" becomes "'=SUM(A1)". The exception is a numeric
// value whose text is a plain negative number: a double printed as "-1.250,00" matches the pattern
// and is kept, while the same text held in a string value still gets the quote.
QString neutralizeCsvCell(const QString &text, const QVariant &value)
{
    if (text.isEmpty())
        return text;
    const QChar c = text.at(0);
    const bool risky = c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
        || c == QLatin1Char('\t') || c == QLatin1Char('\r');
    if (!risky)
        return text;
    // a number printed as a plain number ("-3,5", "-1.250,00") stays a number
    static const QRegularExpression plainNumber(QStringLiteral("^-[0-9]{1,3}(\\.?[0-9]{3})*(,[0-9]+)?$"));
    if (isNumber(value) && plainNumber.match(text).hasMatch())
        return text;
    return QLatin1Char('\'') + text;
}

namespace {

// Quotes a field only when it holds the separator, a double quote or a line break, and doubles the
// quotes inside: a"b;c becomes "a""b;c". Other fields go out bare.
QString csvField(const QString &s)
{
    if (s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
        || s.contains(QLatin1Char('\r'))) {
        QString q = s;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

} // namespace

bool writePdf(const RenderedReport &report, const QString &path, QString *error)
{
    // Drawn in memory, then written beside the target with every byte checked and renamed only
    // when whole: a full disk or a size limit never leaves a truncated file reported as written.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    bool painted = false;
    {
        // The writer lives in its own block, so it is destroyed before the buffer's bytes are
        // read.
        QPdfWriter writer(&pdf);
        // paintAll passes this resolution to paintPage, so page coordinates are scaled at 1200
        // dpi.
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Cruorix"));
        writer.setTitle(report.title.isEmpty() ? report.name : report.title);
        writer.setPageLayout(layoutFor(report));
        painted = paintAll(report, &writer, writer.resolution(), error);
    }
    const QByteArray &bytes = pdf.data();
    QSaveFile f(path);
    // An empty buffer also counts as a failure, so a painting that produced nothing never replaces
    // an existing file. cancelWriting drops the temporary file and leaves the target as it was.
    if (!painted || bytes.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || f.write(bytes) != bytes.size() || !f.commit()) {
        f.cancelWriting();
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    return true;
}

// Renders each page to an image at the given dpi and saves it as PNG. Only multi-page reports get
// numbered names: for "out/r.png" with three pages the files are out/r-1.png, out/r-2.png and
// out/r-3.png, and a path with no extension gets ".png". A failed save returns an empty list at
// once, even if earlier pages were saved, so callers test for emptiness.
QStringList writePng(const RenderedReport &report, const QString &path, double dpi, QString *error)
{
    QStringList files;
    const QFileInfo info(path);
    for (int i = 0; i < report.pageCount(); ++i) {
        QString name = path;
        if (report.pageCount() > 1)
            name = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-%1.").arg(i + 1)
                + (info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix());
        const QImage img = report.pageImage(i, dpi);
        if (!img.save(name, "PNG")) {
            if (error)
                *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(name);
            return {};
        }
        files.append(name);
    }
    return files;
}

// Headers go in bold in row 0 and data starts at row 1. The value decides a cell's type, while the
// text decides whether anything is written, so a cell whose printed text is empty stays blank
// whatever its value. Each row of texts and values needs at least as many entries as there are
// headers.
bool writeXlsx(const RenderedReport &report, const QString &path, QString *error)
{
    if (!checkRows(report, error))
        return false;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    // Sheet names are limited to 31 characters and may not contain []:*?/\, so the name is cut to
    // length and those characters become underscores.
    QString sheetName = (report.name.isEmpty() ? QStringLiteral("Relatorio") : report.name).left(31);
    sheetName.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral("_"));
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName.toUtf8().constData());
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *dateFmt = workbook_add_format(wb);
    format_set_num_format(dateFmt, "dd/mm/yyyy");
    lxw_format *dateTimeFmt = workbook_add_format(wb);
    format_set_num_format(dateTimeFmt, "dd/mm/yyyy hh:mm");
    const ReportTable &t = report.table;
    for (int c = 0; c < t.headers.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), t.headers.at(c).toUtf8().constData(), bold);
    // Column widths start at the header length and grow to the longest printed text; at the end
    // each is set to that width plus 2, capped at 80.
    QVector<int> widths(t.headers.size());
    for (int c = 0; c < t.headers.size(); ++c)
        widths[c] = t.headers.at(c).size();
    for (int r = 0; r < t.values.size(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < t.headers.size(); ++c) {
            const QVariant &v = t.values.at(r).at(c);
            const QString &text = t.texts.at(r).at(c);
            widths[c] = qMax(widths[c], int(text.size()));
            const lxw_col_t col = lxw_col_t(c);
            if (text.isEmpty())
                continue;
            switch (v.typeId()) {
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
            case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
                // Numbers are written as numbers so the spreadsheet can sum them; the printed
                // format is not carried over.
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
                break;
            // A date becomes a date serial with a date-only display format and its time set to
            // midnight.
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, row, col, &dt, dateFmt);
                break;
            }
            case QMetaType::QDateTime: {
                const QDateTime d = v.toDateTime();
                lxw_datetime dt = {d.date().year(), d.date().month(), d.date().day(), d.time().hour(),
                                   d.time().minute(), double(d.time().second())};
                worksheet_write_datetime(ws, row, col, &dt, dateTimeFmt);
                break;
            }
            default:
                worksheet_write_string(ws, row, col, text.toUtf8().constData(), nullptr);
                break;
            }
        }
    }
    for (int c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qMin(widths[c] + 2, 80), nullptr);
    // workbook_close assembles and writes the file, so the write itself is checked here.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    return true;
}

// Writes the header, then each text row, with semicolons between fields and CRLF at line ends. The
// whole file is built in memory and written in one checked call.
bool writeCsv(const RenderedReport &report, const QString &path, QString *error)
{
    if (!checkRows(report, error))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    QByteArray out("\xEF\xBB\xBF"); // lets spreadsheets see UTF-8
    // Each cell is neutralized before quoting, so an added single quote ends up inside any
    // surrounding double quotes. The header row passes no values, so a header beginning with "-"
    // always gets the quote; cells beyond the row's values are treated as non-numeric.
    auto line = [&](const QStringList &cells, const QVector<QVariant> *values) {
        QStringList q;
        for (int i = 0; i < cells.size(); ++i)
            q.append(csvField(neutralizeCsvCell(cells.at(i), values && i < values->size() ? values->at(i) : QVariant())));
        out += q.join(QLatin1Char(';')).toUtf8() + "\r\n";
    };
    line(report.table.headers, nullptr);
    for (int r = 0; r < report.table.texts.size(); ++r)
        line(report.table.texts.at(r), r < report.table.values.size() ? &report.table.values.at(r) : nullptr);
    // A short write and a failed commit both discard the temporary file, so a partial CSV never
    // replaces the target.
    if (f.write(out) != out.size() || !f.commit()) {
        f.cancelWriting();
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    return true;
}

// Writes a standalone HTML page whose title and heading are the report's title, or its name when
// the title is empty. Every header and cell is HTML-escaped. Each text row is read alongside the
// values row of the same index, so values must have at least as many rows and cells as texts.
bool writeHtml(const RenderedReport &report, const QString &path, QString *error)
{
    if (!checkRows(report, error))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    const QString title = (report.title.isEmpty() ? report.name : report.title).toHtmlEscaped();
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                           "<style>body{font-family:sans-serif;font-size:10pt}table{border-collapse:collapse}"
                           "th,td{border:1px solid #999;padding:2px 6px;text-align:left}th{background:#eee}"
                           "td.n{text-align:right}</style>\n</head>\n<body>\n<h1>%1</h1>\n<table>\n<thead><tr>")
                .arg(title);
    for (const QString &h : report.table.headers)
        html += QStringLiteral("<th>%1</th>").arg(h.toHtmlEscaped());
    html += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (int r = 0; r < report.table.texts.size(); ++r) {
        html += QStringLiteral("<tr>");
        const QStringList &row = report.table.texts.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const QVariant &v = report.table.values.at(r).at(c);
            // Cells holding Int, LongLong or Double values get class n, which the page's
            // stylesheet aligns right.
            const bool number = v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                || v.typeId() == QMetaType::Double;
            html += number ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>");
            // Line breaks inside a cell become <br> after escaping, so the inserted tags are not
            // escaped themselves.
            html += row.at(c).toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
            html += QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
    const QByteArray bytes = html.toUtf8();
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        f.cancelWriting();
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    return true;
}

// Dispatches on the lower-cased extension, so "Report.PDF" is written as PDF. Images are made at
// 150 dpi, and a PNG export counts as failed when it returns no files.
bool writeFile(const RenderedReport &report, const QString &path, QString *error)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return writePdf(report, path, error);
    if (ext == QLatin1String("png"))
        return !writePng(report, path, 150, error).isEmpty();
    if (ext == QLatin1String("xlsx"))
        return writeXlsx(report, path, error);
    if (ext == QLatin1String("csv"))
        return writeCsv(report, path, error);
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return writeHtml(report, path, error);
    if (error)
        *error = QStringLiteral("Formato de arquivo não suportado: %1").arg(path);
    return false;
}

// Builds name_timestamp.pdf with the time down to milliseconds. If that file already exists, _2,
// _3 and so on are added before ".pdf" until the name is free. An empty report name falls back to
// a fixed base name.
QString pdfFileNameFor(const QString &folder, const QString &reportName)
{
    const QString base = (reportName.isEmpty() ? QStringLiteral("Relatorio") : reportName) + QLatin1Char('_')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
    QString name = QDir(folder).filePath(base + QStringLiteral(".pdf"));
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = QDir(folder).filePath(base + QStringLiteral("_%1.pdf").arg(i));
    return name;
}

// A non-empty pdfFolder skips printers entirely: the folder is created if needed and a fresh PDF
// is written there. Otherwise a high-resolution QPrinter is checked against the installed queues,
// unless the dialog will let the user pick one, and then painted page by page.
PrintResult print(const RenderedReport &report, const PrintOptions &options, QWidget *parent, QString *error,
                  QString *written)
{
    if (!options.pdfFolder.isEmpty()) {
        if (!QDir().mkpath(options.pdfFolder)) {
            if (error)
                *error = QStringLiteral("Não foi possível criar a pasta de impressão em PDF:\r%1").arg(options.pdfFolder);
            return PrintResult::Failed;
        }
        const QString file = pdfFileNameFor(options.pdfFolder, report.name);
        if (!writePdf(report, file, error))
            return PrintResult::Failed;
        if (written)
            *written = file;
        return PrintResult::Printed;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!options.printerName.isEmpty()) {
        // a queue the system does not have would become a PDF without a file name; the dialog
        // offers the printers there are instead
        if (!QPrinterInfo::printerInfo(options.printerName).isNull()) {
            printer.setPrinterName(options.printerName);
        } else if (!options.showDialog) {
            if (error)
                *error = QStringLiteral("Impressora não disponível: %1").arg(options.printerName);
            return PrintResult::Failed;
        }
    } else if (QPrinterInfo::defaultPrinter().isNull() && !options.showDialog) {
        if (error)
            *error = QStringLiteral("Nenhuma impressora instalada para imprimir o relatório.");
        return PrintResult::Failed;
    }
    if (!printer.isValid()) {
        if (error)
            *error = QStringLiteral("Impressora não disponível: %1").arg(options.printerName);
        return PrintResult::Failed;
    }
    printer.setDocName(report.title.isEmpty() ? report.name : report.title);
    // Full-page mode puts the painter's origin at the paper corner, matching the zero-margin
    // layout from layoutFor.
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(report));
    // Prints at least one copy, even when the options ask for zero or fewer.
    printer.setCopyCount(qMax(1, options.copies));
    if (options.showDialog) {
        QPrintDialog dialog(&printer, parent);
        // The pages the dialog offers are bounded by the report's page count.
        dialog.setMinMax(1, report.pageCount());
        if (dialog.exec() != QDialog::Accepted)
            return PrintResult::Cancelled;
    }
    // PDF output with no file name is refused with the no-printer message rather than painted.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        if (error)
            *error = QStringLiteral("Nenhuma impressora instalada para imprimir o relatório.");
        return PrintResult::Failed;
    }
    // Honour a page range chosen in the dialog.
    int from = 1, to = report.pageCount();
    // For a 10-page report and a chosen range of 3 to 12, from is 3 and to is 10, so page indexes
    // 2 to 9 are painted. A toPage of 0 means up to the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = qMin(report.pageCount(), printer.toPage() > 0 ? printer.toPage() : report.pageCount());
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("Não foi possível iniciar a impressão.");
        return PrintResult::Failed;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double dpi = printer.resolution(); // full page: the origin is the paper's corner
    // newPage is called only before the second and later pages of the range, since the printer
    // starts on a fresh page.
    for (int i = from - 1; i < to; ++i) {
        if (i > from - 1)
            printer.newPage();
        report.paintPage(&painter, i, dpi);
    }
    painter.end();
    // written receives a file name only when the printer produced PDF, e.g. when print-to-file was
    // chosen in the dialog.
    if (written && printer.outputFormat() == QPrinter::PdfFormat)
        *written = printer.outputFileName();
    return PrintResult::Printed;
}

} // namespace ReportExport
