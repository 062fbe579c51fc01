#pragma once
// Reading printouts back: the tests print to PDF files and read their text and
// barcodes with the poppler tools and zbarimg, as a person reads the paper.
#include <QString>
#include <QStringList>

class TestEnv;

namespace aux {

// Runs a program (waiting up to a minute) and returns what it wrote on its standard output.
QString rodar(const QString &programa, const QStringList &args);

// The PDF files of a folder whose names start with modelo (all when empty), by name,
// with their full paths.
QStringList impressos(const QString &dir, const QString &modelo = QString());
// The same for the test's print folder.
QStringList impressos(const TestEnv &env, const QString &modelo = QString());

// The text of a PDF as pdftotext -layout lays it out.
QString textoPdf(const QString &file);

// The barcodes of every page of a PDF ("CODE-128:123", ...), each page rendered at
// 300 dpi beside the file and read by zbarimg; sorted.
QStringList codigosPdf(const QString &file);

// The barcodes of the first page of a PDF, in zbarimg's order. The page is rendered at
// 300 dpi to pasta/pagina.png, or beside the file when pasta is empty; png, when given,
// receives the image's path.
QStringList codigosPrimeiraPagina(const QString &file, QString *png = nullptr,
                                  const QString &pasta = QString());

} // namespace aux
