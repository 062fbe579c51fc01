// A list of 10,000 rows to PDF: the report engine (load, lay out, write) beside a plain
// QPainter loop that draws the same texts on the same pages.
//   bench_report_list [rows] [--keep]   (default 10000; --keep leaves the PDFs in /tmp)
#include "db/Query.h"
#include "reports/DataRel.h"
#include "reportengine/ReportExport.h"
#include "reportengine/ReportPipeline.h"
#include "reportengine/ReportRunner.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

// The template uses millimetre coordinates on an A4 page with 15/12/15/10 margins, as the QPainter
// loop below reproduces. The detail band reads the pipeline named Liberacoes, and the summary
// counts rows and sums VOLUME. It is written to BenchLista.rtm so that load can find it by name.
static const char *kTemplate = R"RTM(
report name=BenchLista title="Bolsas liberadas" version=1
page size=A4 left=15 top=12 right=15 bottom=10
font family="DejaVu Sans" size=8
band pageHeader height=16
  text x=0 y=0 w=120 h=7 text="Bolsas liberadas" size=13 bold=yes
  var x=120 y=0 w=60 h=5 calc=pageOfPages align=right size=7
  text x=0 y=10 w=20 h=5 text="Bolsa" bold=yes
  text x=22 y=10 w=22 h=5 text="Data" bold=yes
  text x=46 y=10 w=20 h=5 text="Doador" bold=yes
  text x=68 y=10 w=80 h=5 text="Produto" bold=yes
  text x=150 y=10 w=30 h=5 text="Volume" bold=yes align=right
  line x=0 y=15.5 w=180 h=0 pen=0.3
end
band detail pipeline=Liberacoes height=4.5
  field x=0 y=0 w=20 h=4.5 field=NBOLSA format="000000"
  field x=22 y=0 w=22 h=4.5 field=DATALIB
  field x=46 y=0 w=20 h=4.5 field=INICIAIS
  field x=68 y=0 w=80 h=4.5 field=PRODUTO
  field x=150 y=0 w=30 h=4.5 field=VOLUME format="0 ml" align=right
end
band summary height=8
  text x=0 y=1 w=40 h=5 text="Total:" bold=yes
  var x=40 y=1 w=30 h=5 calc=count format="0 bolsas"
  var x=150 y=1 w=30 h=5 calc=sum field=VOLUME format="#,##0 ml" align=right
end
band pageFooter height=6
  line x=0 y=0.5 w=180 h=0 pen=0.2
  var x=0 y=1.5 w=60 h=4 calc=datetime size=7
end
)RTM";

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument is used only when it is a positive number. "--keep" in first place gives
    // toInt 0, so the default of 10000 applies.
    const int rows = args.size() > 1 && args.at(1).toInt() > 0 ? args.at(1).toInt() : 10000;
    const bool keep = args.contains(QStringLiteral("--keep"));
    QTemporaryDir tmp;
    // With --keep the folder, and the PDFs in it, outlive the run.
    tmp.setAutoRemove(!keep);

    static const char *products[] = {"CH - Concentrado de hemácias", "PFC - Plasma fresco congelado",
                                     "CP - Concentrado de plaquetas", "CRIO - Crioprecipitado"};
    // The pipeline name must match pipeline=Liberacoes in the detail band, and the five column
    // names match its field= entries.
    InMemoryPipeline lib(QStringLiteral("Liberacoes"), {QStringLiteral("NBOLSA"), QStringLiteral("DATALIB"),
                                                        QStringLiteral("INICIAIS"), QStringLiteral("PRODUTO"),
                                                        QStringLiteral("VOLUME")});
    const QDate start(2024, 1, 1);
    // For row i=27: NBOLSA is 240027 and the date is 2024-01-01, since the date moves one day
    // every 60 rows. The initials are 'A'+1 and 'B'+4, giving "B.F.S.". The product is
    // products[3], and the volume is 180+27=207. Volumes stay within 180..299.
    for (int i = 0; i < rows; ++i)
        lib.addRow({240000 + i, start.addDays(i / 60), QStringLiteral("%1.%2.S.").arg(QChar('A' + i % 26)).arg(QChar('B' + i % 23)),
                    QString::fromUtf8(products[i % 4]), 180 + i % 120});

    // The same rows in a database: the query alone, and the engine reading them from it.
    db::Database database;
    database.create({tmp.filePath(QStringLiteral("bench.fdb"))});
    db::Transaction tr(database, QStringLiteral("t"));
    database.executeImmediate(QStringLiteral("create table LIBERACOES (NBOLSA integer, DATALIB date, NOME varchar(60), "
                                             "PRODUTO varchar(40), VOLUME integer)"), tr);
    tr.commit();
    // The fill runs on the server in one execute block and is committed before the query is timed.
    database.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < %1) do begin "
        "insert into LIBERACOES values (240000 + :i, dateadd(:i / 60 day to date '2024-01-01'), "
        "'Doador ' || :i || ' da Silva', 'CH - Concentrado de hemácias', 180 + mod(:i, 120)); i = i + 1; end end")
                                  .arg(rows), tr);
    tr.commit();
    const QString querySql = QStringLiteral("select NBOLSA, DATALIB, NOME, PRODUTO, VOLUME from LIBERACOES order by NBOLSA");
    QElapsedTimer q;
    // Times only opening the query and stepping to eof; the count itself is not printed.
    q.start();
    {
        db::Query query(tr, querySql);
        int n = 0;
        for (query.open(); !query.eof(); query.next())
            ++n;
    }
    const qint64 queryMs = q.elapsed();
    q.restart();
    db::Dataset ds(tr);
    ds.setSelectSql(querySql);
    ds.open();
    // The dataset was opened before this pipeline is built, and that opening is outside every
    // printed timing.
    DatasetPipeline fromDb(QStringLiteral("Liberacoes"), &ds, true);

    QFile f(tmp.filePath(QStringLiteral("BenchLista.rtm")));
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(kTemplate);
    f.close();

    // The engine: load, lay out, write the PDF.
    QElapsedTimer t;
    // One timer gives three checkpoints: loadMs, then layoutMs and writeMs as differences from it.
    t.start();
    ReportRunner runner;
    runner.setTemplateFolder(tmp.path());
    runner.bindPipeline(&lib);
    if (!runner.load(QStringLiteral("BenchLista")))
        return 1;
    const qint64 loadMs = t.elapsed();
    std::shared_ptr<RenderedReport> report = runner.render();
    if (!report)
        return 1;
    const qint64 layoutMs = t.elapsed() - loadMs;
    const QString enginePdf = tmp.filePath(QStringLiteral("engine.pdf"));
    QString error;
    if (!ReportExport::writePdf(*report, enginePdf, &error))
        return 1;
    const qint64 engineMs = t.elapsed();
    const qint64 writeMs = engineMs - loadMs - layoutMs;

    // A plain QPainter loop: the same texts at the same places, same fonts, same pages.
    t.restart();
    const QString plainPdf = tmp.filePath(QStringLiteral("plain.pdf"));
    {
        QPdfWriter writer(plainPdf);
        // At 1200 dots per inch, s = 1200/25.4, about 47.24 device units per millimetre, so
        // template millimetres are multiplied by s.
        writer.setResolution(1200);
        // With zero margins, drawing coordinates are page coordinates, so the template's 15 mm
        // left and 12 mm top margins are added by hand.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter p(&writer);
        const double s = 1200 / 25.4;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(8);
        QFont bold = font;
        bold.setBold(true);
        // top = 12 mm margin + 16 mm header band = 28. bottom = 297 - 10 mm margin - 6 mm footer
        // band = 281. A row is drawn while y+4.5 <= 281, which fits 56 rows a page (y = 28 ...
        // 275.5).
        const double top = 12 + 16, bottom = 297 - 10 - 6, rowH = 4.5;
        int page = 1;
        double y = top;
        // Draws only the title, the "Bolsa" heading and the page number, not every heading of the
        // template.
        auto header = [&] {
            p.setFont(bold);
            p.drawText(QRectF(15 * s, 12 * s, 120 * s, 7 * s), QStringLiteral("Bolsas liberadas"));
            p.drawText(QRectF(15 * s, 22 * s, 20 * s, 5 * s), QStringLiteral("Bolsa"));
            // x = 165 is the 15 mm margin plus the template's x=150.
            p.drawText(QRectF(165 * s, 12 * s, 30 * s, 5 * s), Qt::AlignRight, QStringLiteral("Página %1").arg(page));
            p.setFont(font);
        };
        header();
        // Shaped as a do-while: a row is drawn before next is tried. rows is always at least 1, so
        // there is always a first row.
        for (lib.first(); ; ) {
            // The page break is checked before drawing, so a row never crosses the bottom limit.
            if (y + rowH > bottom) {
                writer.newPage();
                ++page;
                y = top;
                header();
            }
            const double yy = y * s, h = rowH * s;
            // Each x is 15 plus the template's x (37=15+22, 61=15+46, 83=15+68). NBOLSA is
            // zero-padded to six digits, as in format "000000".
            p.drawText(QRectF(15 * s, yy, 20 * s, h), QStringLiteral("%1").arg(lib.value(QStringLiteral("NBOLSA")).toInt(), 6, 10, QLatin1Char('0')));
            p.drawText(QRectF(37 * s, yy, 22 * s, h), lib.value(QStringLiteral("DATALIB")).toDate().toString(QStringLiteral("dd/MM/yyyy")));
            p.drawText(QRectF(61 * s, yy, 20 * s, h), lib.value(QStringLiteral("INICIAIS")).toString());
            p.drawText(QRectF(83 * s, yy, 80 * s, h), lib.value(QStringLiteral("PRODUTO")).toString());
            p.drawText(QRectF(165 * s, yy, 30 * s, h), Qt::AlignRight, QStringLiteral("%1 ml").arg(lib.value(QStringLiteral("VOLUME")).toInt()));
            y += rowH;
            if (!lib.next())
                break;
        }
        // Ending the painter finishes the PDF before the time is read.
        p.end();
    }
    const qint64 plainMs = t.elapsed();

    std::printf("rows: %d, pages: %d\n", rows, report->pageCount());
    std::printf("report engine: %lld ms (template %lld, layout %lld, PDF %lld), %lld KB\n", engineMs, loadMs, layoutMs,
                writeMs, QFileInfo(enginePdf).size() / 1024);
    std::printf("plain QPainter loop: %lld ms, %lld KB\n", plainMs, QFileInfo(plainPdf).size() / 1024);
    // Falls back to 0.0 when the plain loop took under a millisecond, which avoids dividing by
    // zero.
    std::printf("engine / plain: %.2f\n", plainMs > 0 ? double(engineMs) / double(plainMs) : 0.0);

    // end to end from the database: query, initials, layout and PDF
    q.restart();
    ReportRunner dbRunner;
    dbRunner.setTemplateFolder(tmp.path());
    dbRunner.bindPipeline(&fromDb);
    // fromDbMs covers load, layout and export together. When load fails, only the load attempt is
    // timed.
    if (dbRunner.load(QStringLiteral("BenchLista")))
        dbRunner.exportToFile(tmp.filePath(QStringLiteral("fromdb.pdf")));
    const qint64 fromDbMs = q.elapsed();
    std::printf("the query alone (open and fetch %d rows): %lld ms\n", rows, queryMs);
    std::printf("engine reading the rows from the database (query + layout + PDF): %lld ms\n", fromDbMs);
    if (keep)
        std::printf("PDFs kept in %s\n", qPrintable(tmp.path()));
    return 0;
}
