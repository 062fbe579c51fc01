/*
 * Reads printed PDFs back through external tools. rodar starts a program and collects its standard
 * output, and the other functions build on it. impressos lists a folder's PDFs by name and
 * textoPdf extracts the text. codigosPdf and codigosPrimeiraPagina render pages to PNG with
 * pdftoppm, then decode the barcodes with zbarimg, one line per code.
 */
#include "support/Impressos.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace aux {

QString rodar(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    // After 60 s the call stops waiting and returns whatever output has been read; a program that
    // never starts gives an empty string.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList impressos(const QString &dir, const QString &modelo)
{
    QStringList out;
    for (const QString &f : QDir(dir).entryList({modelo + QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        out << dir + QLatin1Char('/') + f;
    return out;
}

QStringList impressos(const TestEnv &env, const QString &modelo)
{
    return impressos(env.printDir, modelo);
}

QString textoPdf(const QString &file)
{
    // The last argument "-" sends the text to standard output, which rodar returns.
    return rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

QStringList codigosPdf(const QString &file)
{
    // Dropping the last four characters ('.pdf') puts the images beside the file: its base name
    // plus pdftoppm's page suffix.
    const QString prefixo = file.left(file.size() - 4);
    rodar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), file, prefixo});
    QStringList out;
    const QFileInfo fi(file);
    // Every PNG beside the file whose name starts with the base name is decoded.
    for (const QString &png : QDir(fi.absolutePath()).entryList({fi.completeBaseName() + QStringLiteral("*.png")},
                                                               QDir::Files, QDir::Name))
        out << rodar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), fi.absolutePath() + QLatin1Char('/') + png})
                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorting makes the result independent of page and decode order.
    out.sort();
    return out;
}

QStringList codigosPrimeiraPagina(const QString &file, QString *png, const QString &pasta)
{
    const QString prefixo = pasta.isEmpty() ? file.left(file.size() - 4) : pasta + QStringLiteral("/pagina");
    // With -singlefile and -f 1 -l 1, pdftoppm writes exactly prefixo.png, with no page suffix, so
    // the path is known beforehand.
    rodar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                       QStringLiteral("1"), QStringLiteral("-singlefile"), file, prefixo});
    if (png)
        *png = prefixo + QStringLiteral(".png");
    return rodar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), prefixo + QStringLiteral(".png")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace aux
