// The report engine and runner, checked on what comes out: PDF text read back with
// pdftotext, barcodes decoded with zbarimg, page sizes with pdfinfo, list exports read back.
#include "reportengine/ReportFormat.h"
#include "reportengine/ReportPipeline.h"
#include "reportengine/ReportPreview.h"
#include "reportengine/ReportRunner.h"
#include "reportengine/TemplateReader.h"
#include "support/MessageRecorder.h"

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Runs a command-line tool and returns its standard output; fails the test when it fails.
QString tool(const QString &program, const QStringList &args, bool *ok)
{
    // QProcess runs the child only for this call; start() returns at once, so the wait below is
    // what makes this a blocking run.
    QProcess p;
    p.start(program, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok)
        qWarning().noquote() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &pdf)
{
    bool ok = false;
    // -layout keeps each printed row on one output line with its columns in order, which
    // squeezedLines and the whole-line comparisons rely on; "-" sends the text to standard output.
    // On tool failure the empty string makes every later contains() check fail rather than match
    // partial output.
    const QString text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &ok);
    return ok ? text : QString();
}

QStringList pdfPagesText(const QString &pdf)
{
    // pdftotext separates pages with a form feed.
    QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    // The text after the last form feed is blank, so a three-page PDF splits into four pieces and
    // the fourth is dropped; pages.size() then equals the page count pdfinfo reports.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString pdfInfo(const QString &pdf, const QString &key)
{
    bool ok = false;
    const QString info = tool(QStringLiteral("pdfinfo"), {pdf}, &ok);
    // pdfinfo prints one "Key: value" per line. Matching the key plus its colon keeps "Pages" from
    // matching the "Page size" line; an absent key, or no output at all, yields an empty string,
    // which the QCOMPAREs then report.
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

// Decodes every barcode of an image; "TYPE:data" per symbol.
QStringList decodeBarcodes(const QString &image)
{
    QProcess p;
    // -q keeps only the decoded symbols on standard output. The exit status is not checked, so an
    // empty list means nothing was read or the tool did not run; tests compare the whole list,
    // which also rejects extra symbols.
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), image});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Lines of pdftotext output with runs of blanks squeezed, for matching texts side by side.
QStringList squeezedLines(const QString &text)
{
    QStringList out;
    // simplified() trims each line and folds every run of blanks into one space, so a -layout line
    // such as "  150     BOLSA COM VAZAMENTO   DES" becomes "150 BOLSA COM VAZAMENTO DES",
    // whatever the column widths. Line count and order are kept.
    for (const QString &l : text.split(QLatin1Char('\n')))
        out.append(l.simplified());
    return out;
}

int countOf(const QString &haystack, const QString &needle)
{
    // QString::count is case-sensitive, so a search for "REAGENTE" counts only the upper-case
    // alert text and not a mixed-case result value.
    return haystack.count(needle);
}

// One row of the Doacoes pipeline, in its column order; controle is the key that Product::donation
// refers to, and date decides which page the row prints on.
struct Donation {
    int controle;
    QDate date;
    int bag;
    QString donor;
    int volume;
};

// One row of the Produtos pipeline; donation holds the controle of its master donation, so the
// test can work out each donation's products and their sum.
struct Product {
    int donation;
    QString name;
    int volume;
};

} // namespace

// Each private slot is a Qt Test function run in declaration order; a slot with a _data twin runs
// once per row the twin adds. initTestCase runs once, init before every function and every data
// row, and all share the temporary directory and its templates folder.
class TstReportEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void masterItemsGroupsAndSummary_data();
    void masterItemsGroupsAndSummary();
    void longListFlowsOverPages();
    void barcodeReadsBack_data();
    void barcodeReadsBack();
    void pageSetup_data();
    void pageSetup();
    void bandHookSeesCurrentRow();
    void missingOrBadTemplate_data();
    void missingOrBadTemplate();
    void hostileTemplates_data();
    void hostileTemplates();
    void largestPageImageIsBounded();
    void templateReaderFuzz();
    void missingElementIsIgnored();
    void missingPipelinePrintsNothing();
    void wrapStretchesAndClipCuts();
    void shrinkFitsTheTextInItsBox();
    void imagesAndComputedFields();
    void displayFormats_data();
    void displayFormats();
    void listExports();
    void csvFormulasNeutralised();
    void shortWriteLeavesTheOldFile_data();
    void shortWriteLeavesTheOldFile();
    void previewWindow();
    void motivoRejeicaoTemplate();
    void fichaCadastralTemplate();

private:
    QString writeTemplate(const QString &name, const QString &text);
    // Every output goes under out/, which init() empties before each test and data row, so folder
    // listings such as the count of PDFs see only the current run's files.
    QString outPath(const QString &file) const { return m_dir.filePath(QStringLiteral("out/") + file); }

    // Holds templates/ and out/ for the whole run; removed at the end unless the keep variable is
    // set.
    QTemporaryDir m_dir;
    // Template folder given to every runner; unlike out/, it is never emptied between tests, so
    // rows that need an absent file remove it themselves.
    QString m_templates;
};

void TstReportEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Keep the outputs to look at them: CRUORIX_KEEP_TEST_FILES=1.
    m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("CRUORIX_KEEP_TEST_FILES"));
    if (!m_dir.autoRemove())
        qInfo() << "report outputs kept in" << m_dir.path();
    m_templates = m_dir.filePath(QStringLiteral("templates"));
    QVERIFY(QDir().mkpath(m_templates));
    // All external readers are checked up front, so a missing tool fails here with its name
    // instead of later as empty output and a confusing comparison.
    for (const char *program : {"pdftotext", "pdfinfo", "pdftoppm", "zbarimg", "unzip"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty(), program);
}

void TstReportEngine::init()
{
    QDir out(m_dir.filePath(QStringLiteral("out")));
    // Removing and recreating the folder, rather than its files, also drops subfolders such as
    // impressora left by a previous test.
    out.removeRecursively();
    QVERIFY(QDir().mkpath(out.path()));
}

QString TstReportEngine::writeTemplate(const QString &name, const QString &text)
{
    // The runner loads by name without the .rtm suffix, so the path is folder, name and suffix;
    // missingOrBadTemplate and hostileTemplates build the same path by hand.
    const QString path = m_templates + QLatin1Char('/') + name + QStringLiteral(".rtm");
    QFile f(path);
    // Truncate lets a test rewrite a template of the same name; an empty return tells the caller
    // the file could not be opened. The result of write() is not checked.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(text.toUtf8());
    return path;
}

// Donations grouped by day, each with its products in a sub-report, day totals and a grand total.
void TstReportEngine::masterItemsGroupsAndSummary_data()
{
    // Both rows print the same report and must meet the same expectations; only the way the
    // sub-report finds its products differs.
    QTest::addColumn<bool>("linkInTemplate");
    QTest::newRow("items linked by masterField/detailField") << true;
    QTest::newRow("items re-filtered by masterChanged") << false;
}

void TstReportEngine::masterItemsGroupsAndSummary()
{
    QFETCH(bool, linkInTemplate);
    MessageRecorder rec;
    // The leading space matters: the text is appended through %1 right after w=150 on the
    // subreport line, so it becomes two more attributes there; in the second row it is empty and
    // that line ends at w=150.
    const QString link = linkInTemplate ? QStringLiteral(" masterField=CONTROLE detailField=CODDOACAO") : QString();
    writeTemplate(QStringLiteral("Coletas"), QStringLiteral(R"RTM(
report name=Coletas title="Coletas por dia" version=1
page size=A4 left=15 top=15 right=15 bottom=15
font family="DejaVu Sans" size=9
band pageHeader height=12
  text name=ppTitulo x=0 y=0 w=100 h=7 text="Coletas por dia" size=14 bold=yes
  var name=ppPagina x=120 y=0 w=60 h=6 calc=pageOfPages align=right
end
band groupHeader field=DATADOACAO newPage=yes height=8
  text x=0 y=1 w=30 h=5 text="Data da coleta:" bold=yes
  field name=ppDia x=32 y=1 w=40 h=5 field=DATADOACAO bold=yes
end
band detail pipeline=Doacoes height=6
  field x=0 y=0.5 w=20 h=5 field=NBOLSA align=right
  field x=25 y=0.5 w=80 h=5 field=DOADOR
  field x=110 y=0.5 w=25 h=5 field=VOLUME format="0 ml" align=right
  subreport name=SubProdutos pipeline=Produtos x=20 y=6 w=150%1
    band header height=5
      text x=5 y=0 w=60 h=5 text="Produto" italic=yes
      text x=65 y=0 w=30 h=5 text="Vol. produto" italic=yes align=right
    end
    band detail height=5
      field x=5 y=0 w=60 h=5 field=PRODUTO
      field x=65 y=0 w=30 h=5 field=VOLUME format="0 ml" align=right
    end
    band summary height=6
      text x=5 y=0 w=60 h=5 text="Produtos da bolsa:"
      var x=65 y=0 w=30 h=5 calc=sum field=VOLUME format="0 ml" align=right
    end
  end
end
band groupFooter field=DATADOACAO height=8
  text x=0 y=1 w=30 h=5 text="Total do dia:" bold=yes
  var x=32 y=1 w=40 h=5 calc=count format="0 doações"
  var x=110 y=1 w=25 h=5 calc=sum field=VOLUME format="#,##0 ml" align=right
end
band summary height=8
  text x=0 y=1 w=30 h=5 text="Total geral:" bold=yes
  var x=32 y=1 w=40 h=5 calc=count format="0 doações"
  var x=110 y=1 w=25 h=5 calc=sum field=VOLUME format="#,##0 ml" align=right
end
)RTM").arg(link));

    // Nine donations over three days (three, two and four); each controle is unique and each bag
    // number has six digits, so a bag number found on a page can only be that donation's.
    const QList<Donation> donations = {
        {11, QDate(2024, 3, 1), 240101, QStringLiteral("A.B.C."), 450},
        {12, QDate(2024, 3, 1), 240102, QStringLiteral("D.E."), 470},
        {13, QDate(2024, 3, 1), 240103, QStringLiteral("F.G.H."), 455},
        {21, QDate(2024, 3, 2), 240201, QStringLiteral("I.J."), 460},
        {22, QDate(2024, 3, 2), 240202, QStringLiteral("K.L.M."), 448},
        {31, QDate(2024, 3, 4), 240401, QStringLiteral("N.O."), 452},
        {32, QDate(2024, 3, 4), 240402, QStringLiteral("P.Q.R."), 449},
        {33, QDate(2024, 3, 4), 240403, QStringLiteral("S.T."), 463},
        {34, QDate(2024, 3, 4), 240404, QStringLiteral("U.V.X."), 451},
    };
    QList<Product> products;
    // Each donation gets a red-cell product of 250 plus controle and a plasma product of 180 plus
    // controle, and odd controles also a platelet product of 50: controle 11 gives 261, 191 and
    // 50, a bag total of 502; controle 12 gives 262 and 192, a total of 454.
    for (const Donation &d : donations) {
        products.append({d.controle, QStringLiteral("CH - Concentrado de hemácias"), 250 + d.controle});
        products.append({d.controle, QStringLiteral("PFC - Plasma fresco congelado"), 180 + d.controle});
        if (d.controle % 2)
            products.append({d.controle, QStringLiteral("CP - Concentrado de plaquetas"), 50});
    }
    // Values given to addRow must follow this column order; the template refers to the columns by
    // these names.
    InMemoryPipeline doacoes(QStringLiteral("Doacoes"),
                             {QStringLiteral("CONTROLE"), QStringLiteral("DATADOACAO"), QStringLiteral("NBOLSA"),
                              QStringLiteral("DOADOR"), QStringLiteral("VOLUME")});
    for (const Donation &d : donations)
        doacoes.addRow({d.controle, d.date, d.bag, d.donor, d.volume});
    // Field names in the pipeline differ in case from the template's: lookups ignore case.
    InMemoryPipeline produtos(QStringLiteral("Produtos"),
                              {QStringLiteral("CodDoacao"), QStringLiteral("Produto"), QStringLiteral("Volume")});
    for (const Product &p : products)
        produtos.addRow({p.donation, p.name, p.volume});
    // Without masterField/detailField in the template, the sub-report's rows come only from this
    // filter, which keeps the products whose CODDOACAO equals the current master row's CONTROLE
    // each time the master moves.
    if (!linkInTemplate)
        produtos.setOnMasterChanged([&](const ReportRow &master) {
            produtos.filterBy(QStringLiteral("CODDOACAO"), master.value(QStringLiteral("CONTROLE")));
        });

    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&doacoes);
    runner.bindPipeline(&produtos);
    QVERIFY(runner.load(QStringLiteral("Coletas")));
    const QString pdf = outPath(QStringLiteral("coletas.pdf"));
    // In this file exportToFile writes PDF, PNG, CSV, HTML and XLSX with only the file suffix
    // changing, so the .pdf suffix is what asks for a PDF here.
    QVERIFY(runner.exportToFile(pdf));
    CHECK_MESSAGES(rec);
    // Beyond the recorded messages, the runner's warning list must be empty too;
    // imagesAndComputedFields shows that a missing image file lands there.
    QVERIFY2(runner.lastWarnings().isEmpty(), qPrintable(runner.lastWarnings().join('\n')));

    // One page per day (the group starts a new page), numbered "Página n de 3".
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("3"));
    // pdfinfo and the form-feed split must agree, so the per-page loop below really walks three
    // pages.
    const QStringList pages = pdfPagesText(pdf);
    QCOMPARE(pages.size(), 3);
    const QList<QDate> days = {QDate(2024, 3, 1), QDate(2024, 3, 2), QDate(2024, 3, 4)};
    int grandCount = 0, grandVolume = 0;
    for (int i = 0; i < 3; ++i) {
        const QString &page = pages.at(i);
        const QStringList lines = squeezedLines(page);
        QVERIFY2(page.contains(QStringLiteral("Página %1 de 3").arg(i + 1)), qPrintable(page));
        // A whole-line match: label and date field must share one printed line, with the date as
        // day/month/four-digit year.
        QVERIFY(lines.contains(QStringLiteral("Data da coleta: ") + days.at(i).toString(QStringLiteral("dd/MM/yyyy"))));
        int dayCount = 0, dayVolume = 0;
        for (const Donation &d : donations) {
            if (d.date != days.at(i)) {
                // Bags of other days must not appear on this page, which checks that the group
                // break puts each day on a page of its own.
                QVERIFY2(!page.contains(QString::number(d.bag)), "a donation printed on another day's page");
                continue;
            }
            ++dayCount;
            dayVolume += d.volume;
            // Bag, donor and formatted volume on one squeezed line, such as "240101 ... 450 ml"
            // for the first donation; the "0 ml" format adds the unit.
            QVERIFY2(lines.contains(QStringLiteral("%1 %2 %3 ml").arg(d.bag).arg(d.donor).arg(d.volume)),
                     qPrintable(page));
            int itemsTotal = 0;
            for (const Product &p : products)
                if (p.donation == d.controle) {
                    itemsTotal += p.volume;
                    QVERIFY2(lines.contains(QStringLiteral("%1 %2 ml").arg(p.name).arg(p.volume)), qPrintable(page));
                }
            // The sub-report summary sums only the current donation's products: 502 ml under
            // controle 11 and 454 ml under controle 12, by the numbers above.
            QVERIFY2(lines.contains(QStringLiteral("Produtos da bolsa: %1 ml").arg(itemsTotal)), qPrintable(page));
        }
        // Each product is printed once, under its own donation's day.
        int dayProducts = 0;
        for (const Product &p : products)
            for (const Donation &d : donations)
                if (d.controle == p.donation && d.date == days.at(i))
                    ++dayProducts;
        static const QRegularExpression productLine(QStringLiteral("^(CH|PFC|CP) - .* \\d+ ml$"));
        // Counting product lines by their prefix catches products printed twice or under the wrong
        // donation. The first day has controles 11, 12 and 13, so 3 + 2 + 3 = 8 lines; the regex
        // runs on squeezed lines, which end in the volume and "ml".
        QCOMPARE(int(lines.filter(productLine).size()), dayProducts);
        // The day total uses "#,##0 ml", which groups thousands with a dot as pt_BR does; the
        // first day sums 450 + 470 + 455 = 1375, printed "1.375 ml" after "3 doações".
        const QString dayTotal = QStringLiteral("Total do dia: %1 doações %2 ml")
                                     .arg(dayCount)
                                     .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(dayVolume));
        QVERIFY2(lines.contains(dayTotal), qPrintable(dayTotal + QLatin1Char('\n') + page));
        grandCount += dayCount;
        grandVolume += dayVolume;
    }
    // Over all nine donations: 1375 + 908 + 1815 = 4098, so the last page must show "Total geral:
    // 9 doações 4.098 ml".
    const QString grand = QStringLiteral("Total geral: %1 doações %2 ml")
                              .arg(grandCount)
                              .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(grandVolume));
    QVERIFY2(squeezedLines(pages.last()).contains(grand), qPrintable(pages.last()));
    // The summary band prints once, after the last group, so the first page must not carry it.
    QVERIFY(!pages.at(0).contains(QStringLiteral("Total geral")));
}

// A list longer than a page: every row once, in order, the headings on every page, the
// page footer never overwritten, and the page totals of each page.
void TstReportEngine::longListFlowsOverPages()
{
    MessageRecorder rec;
    writeTemplate(QStringLiteral("Lista"), QStringLiteral(R"RTM(
report name=Lista title="Lista longa"
page size=A5 left=10 top=10 right=10 bottom=10
band pageHeader height=10
  text name=ppTitulo x=0 y=0 w=128 h=6 text="Bolsas em estoque" bold=yes
  text x=0 y=6 w=30 h=4 text="Bolsa" size=8
  text x=40 y=6 w=30 h=4 text="Volume" size=8 align=right
end
band detail pipeline=Estoque height=5
  field x=0 y=0 w=30 h=5 field=BOLSA format="000000"
  field x=40 y=0 w=30 h=5 field=VOLUME align=right
end
band pageFooter height=8
  text x=0 y=1 w=40 h=5 text="Volume da página:"
  var x=40 y=1 w=30 h=5 calc=sum field=VOLUME align=right
  var x=80 y=1 w=48 h=5 calc=pageOfPages align=right
end
)RTM"));
    InMemoryPipeline estoque(QStringLiteral("Estoque"), {QStringLiteral("BOLSA"), QStringLiteral("VOLUME")});
    // By the template's own measures, the A5 page leaves 190 mm between top and bottom margins;
    // less the 10 mm header and 8 mm footer, 172 mm holds 34 rows of 5 mm, so 95 rows cannot fit
    // on fewer than three pages.
    const int rows = 95;
    // Volume is 200 plus the row number, so each printed pair can be checked on its own and each
    // page's sum recomputed from the rows seen.
    for (int i = 1; i <= rows; ++i)
        estoque.addRow({i, 200 + i});
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&estoque);
    QVERIFY(runner.load(QStringLiteral("Lista")));
    const QString pdf = outPath(QStringLiteral("lista.pdf"));
    QVERIFY(runner.exportToFile(pdf));
    CHECK_MESSAGES(rec);

    const QStringList pages = pdfPagesText(pdf);
    const int pageCount = pages.size();
    QVERIFY(pageCount >= 3);
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")).toInt(), pageCount);
    // Carries across pages, so a row repeated or skipped at a page break breaks the sequence.
    int expectNext = 1;
    for (int p = 0; p < pageCount; ++p) {
        const QStringList lines = squeezedLines(pages.at(p));
        QVERIFY(pages.at(p).contains(QStringLiteral("Bolsas em estoque")));
        QVERIFY(pages.at(p).contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pageCount)));
        int pageVolume = 0;
        int footerLine = -1;
        int lastRowLine = -1;
        for (int l = 0; l < lines.size(); ++l) {
            // Six digits from the "000000" format, a space, then the volume; title, heading and
            // footer lines never match because they start with letters.
            static const QRegularExpression row(QStringLiteral("^(\\d{6}) (\\d+)$"));
            const auto m = row.match(lines.at(l));
            if (m.hasMatch()) {
                QCOMPARE(m.captured(1).toInt(), expectNext); // in order, none lost, none twice
                QCOMPARE(m.captured(2).toInt(), 200 + expectNext);
                pageVolume += 200 + expectNext;
                ++expectNext;
                lastRowLine = l;
            }
            if (lines.at(l).startsWith(QStringLiteral("Volume da página:")))
                footerLine = l;
        }
        // The footer line must come after the last row of the page in the text, so rows never run
        // into the footer area; the check also fails when a page with rows has no footer line.
        QVERIFY(footerLine > lastRowLine);
        // The footer's sum covers only this page's rows: each row adds 200 plus its number, so
        // rows 1 to 34 would give 6800 + 595 = 7395. The trailing space stops 7395 from matching a
        // longer number.
        QVERIFY2(lines.at(footerLine).startsWith(QStringLiteral("Volume da página: %1 ").arg(pageVolume)),
                 qPrintable(lines.at(footerLine)));
    }
    // After the last page every row from 1 to 95 has been seen exactly once.
    QCOMPARE(expectNext, rows + 1);
}

// A label with the bag number as Code 128: read back from a PNG export and from a PDF
// written by the printer-to-folder setting.
void TstReportEngine::barcodeReadsBack_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expectedSymbol");
    // type is appended through %1 to the barcode line, with its leading space; empty leaves the
    // default symbology, which zbarimg must report as CODE-128.
    QTest::newRow("png export, default type") << "png" << "" << "CODE-128";
    QTest::newRow("printer to PDF folder, then pdftoppm") << "printer" << "" << "CODE-128";
    QTest::newRow("qr code") << "png" << " type=qrcode" << "QR-Code";
}

void TstReportEngine::barcodeReadsBack()
{
    QFETCH(QString, route);
    QFETCH(QString, type);
    QFETCH(QString, expectedSymbol);
    MessageRecorder rec;
    writeTemplate(QStringLiteral("EtiqTeste"), QStringLiteral(R"RTM(
report name=EtiqTeste
page size=102x76 margins=2
band detail pipeline=Etiqueta height=72
  text x=4 y=2 w=90 h=6 text="Bolsa Produto" bold=yes size=12
  barcode name=ppCodigo x=8 y=10 w=70 h=24 field=CODESTOQUE%1
  field x=4 y=40 w=90 h=6 field=PRODUTO size=11
end
)RTM").arg(type));
    // Two rows; the 72 mm detail band fills the 76 mm label less its 2 mm margins, so each row
    // gets its own page and its own image.
    InMemoryPipeline etiqueta(QStringLiteral("Etiqueta"), {QStringLiteral("CODESTOQUE"), QStringLiteral("PRODUTO")});
    etiqueta.addRow({4518723, QStringLiteral("Concentrado de Hemácias")});
    etiqueta.addRow({4518724, QStringLiteral("Plasma Fresco Congelado")});
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&etiqueta);
    QVERIFY(runner.load(QStringLiteral("EtiqTeste")));

    QStringList images;
    if (route == QLatin1String("png")) {
        // For an image export, lastFiles lists the files written, one per page.
        QVERIFY(runner.exportToFile(outPath(QStringLiteral("etiqueta.png"))));
        images = runner.lastFiles();
    } else {
        const QString folder = outPath(QStringLiteral("impressora"));
        // With the Printer device, the dialog off and a PDF folder set, print() writes one PDF
        // into that folder; the test reads its name back from the folder itself.
        runner.setPdfFolder(folder);
        runner.setDevice(ReportRunner::Device::Printer);
        runner.setShowPrintDialog(false);
        QVERIFY(runner.print());
        const QStringList pdfs = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QCOMPARE(pdfs.size(), 1);
        QCOMPARE(runner.lastFiles(), QStringList(QDir(folder).filePath(pdfs.first())));
        bool ok = false;
        // 300 dpi gives zbarimg enough pixels per bar; pdftoppm names one PNG per page from the
        // prefix, and sorting by name keeps the two pages in order.
        tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QDir(folder).filePath(pdfs.first()),
              outPath(QStringLiteral("pagina"))},
             &ok);
        QVERIFY(ok);
        for (const QString &f : QDir(outPath(QString())).entryList({QStringLiteral("pagina*.png")}, QDir::Files, QDir::Name))
            images.append(outPath(f));
    }
    CHECK_MESSAGES(rec);
    // One label per page, each with its own number.
    QCOMPARE(images.size(), 2);
    // Each image must hold exactly one symbol, carrying its own row's number, in "TYPE:data" form.
    QCOMPARE(decodeBarcodes(images.at(0)), QStringList(expectedSymbol + QStringLiteral(":4518723")));
    QCOMPARE(decodeBarcodes(images.at(1)), QStringList(expectedSymbol + QStringLiteral(":4518724")));
}

void TstReportEngine::pageSetup_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expectedSize");
    // pdfinfo rounds to whole points: 102 x 76 mm is 289.13 x 215.43 pt
    QTest::newRow("label 102 x 76 mm") << "size=102x76 margins=0" << "289 x 215 pts";
    // Landscape swaps A4's sides; margins do not change the paper size.
    QTest::newRow("A4 landscape") << "size=A4 orientation=landscape margins=10" << "842 x 595 pts (A4)";
    QTest::newRow("A4 portrait") << "size=A4" << "595 x 842 pts (A4)";
    // orientation=portrait turns the 102 x 76 label so that the shorter side becomes the width.
    QTest::newRow("label turned") << "size=102x76 orientation=portrait" << "215 x 289 pts";
    QTest::newRow("no page line: the report object's 102 x 76") << "" << "289 x 215 pts";
}

void TstReportEngine::pageSetup()
{
    QFETCH(QString, page);
    QFETCH(QString, expectedSize);
    MessageRecorder rec;
    // An empty row writes no page line at all; every row has a title band with one text, so the
    // PDF can be shown to hold a printed page.
    writeTemplate(QStringLiteral("Pagina"), (page.isEmpty() ? QString() : QStringLiteral("page ") + page)
                                                + QStringLiteral("\nband title height=10\n  text x=2 y=2 w=50 h=5 "
                                                                 "text=\"Folha\"\nend\n"));
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    QVERIFY(runner.load(QStringLiteral("Pagina")));
    const QString pdf = outPath(QStringLiteral("pagina.pdf"));
    QVERIFY(runner.exportToFile(pdf));
    CHECK_MESSAGES(rec);
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Page size")), expectedSize);
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Folha")));
}

// Hooks before a band see the row about to print and change texts and visibility by name.
void TstReportEngine::bandHookSeesCurrentRow()
{
    MessageRecorder rec;
    writeTemplate(QStringLiteral("Ganchos"), QStringLiteral(R"RTM(
report name=Ganchos
page size=A4 margins=15
band title name=bndTitulo height=10
  text name=ppPeriodo x=0 y=0 w=150 h=6 text="(período)"
end
band detail name=bndLinha pipeline=Exames height=6
  field x=0 y=0 w=20 h=5 field=CODIGO
  field x=25 y=0 w=60 h=5 field=EXAME
  text name=ppObs x=90 y=0 w=40 h=5 text="(sem gancho)"
  text name=ppAlerta x=135 y=0 w=40 h=5 text="REAGENTE" bold=yes
end
)RTM"));
    InMemoryPipeline exames(QStringLiteral("Exames"), {QStringLiteral("CODIGO"), QStringLiteral("EXAME"),
                                                       QStringLiteral("RESULTADO")});
    exames.addRow({3, QStringLiteral("Sífilis"), QStringLiteral("Não Reagente")});
    exames.addRow({6, QStringLiteral("Chagas"), QStringLiteral("Reagente")});
    exames.addRow({8, QStringLiteral("HBsAg"), QStringLiteral("Não Reagente")});
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&exames);
    QVERIFY(runner.load(QStringLiteral("Ganchos")));
    QList<int> seenCodes;
    QList<int> seenPages;
    // Band 0 is the template's first band, the title; the element name is given in upper case
    // while the template says ppPeriodo, so the name lookup must ignore case.
    runner.setBeforeBand(0, [](ReportContext &c) { c.setText(QStringLiteral("PPPERIODO"), QStringLiteral("01/03/2024 à 31/03/2024")); });
    // This hook is found by band name and runs once per detail row, before the row prints, with
    // the context on that row; value() is asked for "codigo" in lower case, so field lookups
    // ignore case too.
    runner.setBeforeBand(QStringLiteral("bndLinha"), [&](ReportContext &c) {
        seenCodes.append(c.value(QStringLiteral("codigo")).toInt());
        seenPages.append(c.pageNumber());
        // the pipeline itself stands on the same row
        QCOMPARE(c.pipeline()->value(QStringLiteral("CODIGO")), c.value(QStringLiteral("CODIGO")));
        c.setText(QStringLiteral("ppObs"), QStringLiteral("gancho %1").arg(c.value(QStringLiteral("CODIGO")).toInt()));
        // Only the row whose RESULTADO is exactly "Reagente" keeps its alert; "Não Reagente" does
        // not compare equal, so codes 3 and 8 print without it.
        c.setVisible(QStringLiteral("ppAlerta"), c.value(QStringLiteral("RESULTADO")).toString() == QLatin1String("Reagente"));
    });
    const QString pdf = outPath(QStringLiteral("ganchos.pdf"));
    QVERIFY(runner.exportToFile(pdf));
    CHECK_MESSAGES(rec);
    // One call per row, in pipeline order, all while on the first page.
    QCOMPARE(seenCodes, QList<int>({3, 6, 8}));
    QCOMPARE(seenPages, QList<int>({1, 1, 1}));
    const QStringList lines = squeezedLines(pdfText(pdf));
    QVERIFY(lines.contains(QStringLiteral("01/03/2024 à 31/03/2024")));
    // The hook's text replaces "(sem gancho)", and the hidden alert leaves nothing after it on the
    // line.
    QVERIFY2(lines.contains(QStringLiteral("3 Sífilis gancho 3")), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains(QStringLiteral("6 Chagas gancho 6 REAGENTE")));
    QVERIFY(lines.contains(QStringLiteral("8 HBsAg gancho 8")));

    // Loading a template again drops the band hooks and the texts they set.
    QVERIFY(runner.load(QStringLiteral("Ganchos")));
    seenCodes.clear();
    QVERIFY(runner.exportToFile(pdf));
    QVERIFY(seenCodes.isEmpty());
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("(período)")));
    // With the hooks gone, ppAlerta is visible on all three rows again; countOf is case-sensitive,
    // so the count is of that text alone.
    QCOMPARE(countOf(text, QStringLiteral("REAGENTE")), 3);
}

void TstReportEngine::missingOrBadTemplate_data()
{
    QTest::addColumn<QString>("content"); // empty: no file at all
    QTest::addColumn<QString>("expected");
    // The parts of each message are separated by carriage returns; %1 becomes the full path of the
    // template file, filled in by the test function.
    QTest::newRow("missing file") << QString() << QStringLiteral("Modelo de relatório não encontrado:\r%1");
    QTest::newRow("unknown element")
        << QStringLiteral("page size=A4\nband title height=10\n  label x=0 y=0 w=10 h=5\nend\n")
        << QStringLiteral("Modelo de relatório inválido:\r%1\rLinha 3: elemento desconhecido: label");
    QTest::newRow("band not closed") << QStringLiteral("band title height=10\n  text x=0 y=0 w=10 h=5 text=\"a\"\n")
                                     << QStringLiteral("Modelo de relatório inválido:\r%1\rLinha 1: falta \"end\" para "
                                                       "fechar este bloco");
    // The height value has the letter O where a digit is expected.
    QTest::newRow("bad number") << QStringLiteral("band title height=1O\nend\n")
                                << QStringLiteral("Modelo de relatório inválido:\r%1\rLinha 1: valor numérico inválido em "
                                                  "height=1O");
}

void TstReportEngine::missingOrBadTemplate()
{
    QFETCH(QString, content);
    QFETCH(QString, expected);
    const QString name = QStringLiteral("Quebrado");
    // The template folder outlives each data row, so a file written by an earlier row is removed
    // first; the missing-file row then really has no file.
    QFile::remove(m_templates + QStringLiteral("/Quebrado.rtm"));
    if (!content.isEmpty())
        writeTemplate(name, content);
    writeTemplate(QStringLiteral("Bom"), QStringLiteral("page size=A4\nband title height=10\n  text x=0 y=0 w=50 h=5 text=\"Bom\"\nend\n"));

    MessageRecorder rec;
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    const QString folder = outPath(QStringLiteral("impressora"));
    runner.setPdfFolder(folder);
    runner.setDevice(ReportRunner::Device::Printer);
    runner.setShowPrintDialog(false);
    // A good template is loaded first, so the checks below show that a failed load leaves nothing
    // loaded, not even the earlier report.
    QVERIFY(runner.load(QStringLiteral("Bom")));
    const QString path = m_templates + QStringLiteral("/Quebrado.rtm");
    // The alert must name the path inside the template folder, built from the requested name and
    // the .rtm suffix.
    rec.expect(MsgKind::Alerta, expected.arg(path));
    QVERIFY(!runner.load(name));
    CHECK_MESSAGES(rec);
    // Nothing prints, not even the template loaded before.
    QVERIFY(!runner.isLoaded());
    QVERIFY(!runner.print());
    QVERIFY(!runner.exportToFile(outPath(QStringLiteral("x.pdf"))));
    QVERIFY(!QFile::exists(outPath(QStringLiteral("x.pdf"))));
    // Neither the print nor the export may leave a file behind.
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    CHECK_MESSAGES(rec);
}

namespace {
// Peak resident memory of this process so far, in MB.
long peakMb()
{
    // getrusage reports the highest resident size the process has reached; on Linux ru_maxrss is
    // in kilobytes, hence the division. The value never goes down, so a difference taken around a
    // step counts only growth beyond the earlier peak.
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}
} // namespace

// Templates are outside files: each hostile one is refused with the template message,
// quickly and without growing the process.
void TstReportEngine::hostileTemplates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected"); // %1: the file
    // %1 is the template path; the line numbers and limits quoted here are the ones the reader
    // must report.
    QTest::newRow("deep nesting") << "deep" << QStringLiteral("Modelo de relatório inválido:\r%1\rLinha 17: blocos aninhados "
                                                              "demais (no máximo 16)");
    QTest::newRow("huge page") << "page" << QStringLiteral("Modelo de relatório inválido:\r%1\rLinha 1: tamanho de papel "
                                                          "grande demais: 6000x6000 (no máximo 1200 mm de lado)");
    QTest::newRow("/dev/zero") << "zero" << QStringLiteral("Modelo de relatório inválido:\r%1\rnão é um arquivo comum");
    QTest::newRow("FIFO") << "fifo" << QStringLiteral("Modelo de relatório inválido:\r%1\rnão é um arquivo comum");
    QTest::newRow("large file") << "large" << QStringLiteral("Modelo de relatório inválido:\r%1\rarquivo maior que 1024 KB");
    QTest::newRow("folder") << "folder" << QStringLiteral("Modelo de relatório inválido:\r%1\rnão é um arquivo comum");
}

void TstReportEngine::hostileTemplates()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    const QString path = m_templates + QStringLiteral("/Hostil.rtm");
    // Any row may leave a file, link, FIFO or folder at this path, so both kinds of removal run
    // before and after each row.
    QFile::remove(path);
    QDir(path).removeRecursively();
    if (kind == QLatin1String("deep")) {
        QString t = QStringLiteral("band title height=10\n");
        for (int i = 0; i < 10000; ++i)
            t += QStringLiteral("region x=0 y=0 w=1 h=1\n");
        QVERIFY(!writeTemplate(QStringLiteral("Hostil"), t).isEmpty());
    } else if (kind == QLatin1String("page")) {
        // A 6000 mm square page exceeds the 1200 mm limit per side named in the message.
        QVERIFY(!writeTemplate(QStringLiteral("Hostil"), QStringLiteral("page size=6000x6000\nband title height=10\nend\n")).isEmpty());
    } else if (kind == QLatin1String("zero")) {
        // A symbolic link to an endless device: reading it through would never finish, so it must
        // be refused by what the link leads to, not by its name.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("fifo")) {
        // A FIFO with no writer would block an open for reading; mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("large")) {
        QString t = QStringLiteral("band title height=10\nend\n");
        // Comment lines of 81 characters are added until the text passes 1100 × 1024 characters,
        // over the 1024 KB limit, while the content would otherwise be a valid template.
        while (t.size() < 1100 * 1024)
            t += QStringLiteral("# ") + QString(78, QLatin1Char('x')) + QLatin1Char('\n');
        QVERIFY(!writeTemplate(QStringLiteral("Hostil"), t).isEmpty());
    } else {
        // A folder carrying a template's name.
        QVERIFY(QDir().mkpath(path));
    }
    // Time and memory are measured around the load alone, so creating the hostile file does not
    // count.
    const long before = peakMb();
    QElapsedTimer timer;
    timer.start();
    MessageRecorder rec;
    rec.expect(MsgKind::Alerta, expected.arg(path));
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    QVERIFY(!runner.load(QStringLiteral("hostil"))); // found without regard to case, as any template
    CHECK_MESSAGES(rec);
    QVERIFY(!runner.isLoaded());
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    // The load must refuse within 3 seconds and raise the peak by less than 64 MB, however large
    // or endless the input is.
    QVERIFY2(peakMb() - before < 64, qPrintable(QStringLiteral("%1 MB -> %2 MB").arg(before).arg(peakMb())));
    QFile::remove(path);
    QDir(path).removeRecursively();
}

// The largest page a template may have, as an image: bounded in pixels whatever the resolution.
void TstReportEngine::largestPageImageIsBounded()
{
    MessageRecorder rec;
    writeTemplate(QStringLiteral("Grande"), QStringLiteral("page size=1200x1200 margins=10\nband title height=20\n"
                                                            "  text x=0 y=0 w=100 h=10 text=\"Grande\"\nend\n"));
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    QVERIFY(runner.load(QStringLiteral("Grande")));
    // render() lays the report out without writing a file; an empty pointer would mean it could
    // not.
    const auto report = runner.render();
    QVERIFY(report);
    const long before = peakMb();
    // If the second argument is in dots per inch, 768 on a 1200 mm side would be about 36283
    // pixels, some 1.3 billion per page, so the image must come out scaled to keep its pixel count
    // within kMaxImagePixels.
    const QImage preview = report->pageImage(0, 96 * 8.0); // the preview's largest zoom
    QVERIFY(qint64(preview.width()) * preview.height() <= RenderedReport::kMaxImagePixels);
    QVERIFY(preview.width() > 6000); // as sharp as the limit allows
    // The page is square, so scaling must keep both sides equal.
    QCOMPARE(preview.width(), preview.height());
    // Producing the whole image must raise the peak resident size by less than 250 MB.
    QVERIFY2(peakMb() - before < 250, qPrintable(QString::number(peakMb() - before)));
    CHECK_MESSAGES(rec);
}

// Mutated templates (the shipped ones, mangled at random) never crash or hang the reader:
// each is a template or an error with its line.
void TstReportEngine::templateReaderFuzz()
{
    QStringList seeds;
    // The shipped templates are the seeds, so every mutation starts from real syntax; at least
    // five must be found.
    const QDir shipped(QStringLiteral(CRUORIX_TEMPLATES_DIR_FOR_TESTS));
    for (const QString &f : shipped.entryList({QStringLiteral("*.rtm")}, QDir::Files)) {
        QFile file(shipped.filePath(f));
        QVERIFY(file.open(QIODevice::ReadOnly));
        seeds << QString::fromUtf8(file.readAll());
    }
    QVERIFY(seeds.size() >= 5);
    // Fragments that stress the reader: block openers and closers, a bare quote and equals sign, a
    // backslash at line end, out-of-range and non-numeric values, the largest page, a comment
    // sign, a carriage return, a NUL character, an image on an endless device and raw bytes.
    const QStringList pieces = {QStringLiteral("end\n"), QStringLiteral("region x=0 y=0 w=5 h=5\n"),
                                QStringLiteral("band detail pipeline=X height=5\n"), QStringLiteral("subreport pipeline=Y\n"),
                                QStringLiteral("\""), QStringLiteral("\\\n"), QStringLiteral("="), QStringLiteral(" x=1e308"),
                                QStringLiteral(" h=-1"), QStringLiteral("page size=1200x1200\n"), QStringLiteral("#"),
                                QStringLiteral("\r"), QString(QChar(0)), QStringLiteral(" w=nan"), QStringLiteral("map=\"a=b;c\""),
                                QStringLiteral("image file=/dev/zero x=0 y=0 w=5 h=5\n"), QStringLiteral("\xC3\x28")};
    std::mt19937 rng(20240611u); // the same cases every run
    // Returns 0 to n-1; qMax keeps a zero n, such as an emptied text, from dividing by zero, so
    // pick(0) is 0.
    auto pick = [&](int n) { return int(rng() % unsigned(qMax(1, n))); };
    QElapsedTimer timer;
    timer.start();
    int cases = 0, accepted = 0;
    const long before = peakMb();
    // Mutation runs for three seconds of wall time, so the number of cases varies with the
    // machine; the check below wants more than 100.
    while (timer.elapsed() < 3000) {
        QString t = seeds.at(pick(seeds.size()));
        const int edits = 1 + pick(6);
        for (int e = 0; e < edits; ++e) {
            // at ranges over 0 to t.size() inclusive, so an insert can append at the end; remove
            // and truncate accept that end position too.
            const int at = pick(t.size() + 1);
            // Five edits: insert a fragment; delete 1 to 40 characters; replace one character with
            // a printable ASCII one from 32 to 126; copy up to 199 characters from at to another
            // random place; cut the text at at.
            switch (pick(5)) {
            case 0: t.insert(at, pieces.at(pick(pieces.size()))); break;
            case 1: t.remove(at, 1 + pick(40)); break;
            case 2: if (at < t.size()) t[at] = QChar(ushort(32 + pick(95))); break;
            case 3: { const int len = pick(200); t.insert(pick(t.size() + 1), t.mid(at, len)); break; }
            default: t = t.left(at); break;
            }
        }
        TemplateReader reader;
        auto tpl = reader.readText(t, m_templates);
        ++cases;
        // Either outcome must be consistent: a template comes with no error text, a refusal with
        // an error text and a line from 0 up to the last line, which is the newline count plus
        // one.
        if (tpl) {
            ++accepted;
            QVERIFY(reader.error().isEmpty());
        } else {
            QVERIFY2(!reader.error().isEmpty(), qPrintable(t.left(200)));
            QVERIFY(reader.errorLine() >= 0 && reader.errorLine() <= t.count(QLatin1Char('\n')) + 1);
        }
    }
    qInfo("%d mutated templates, %d accepted", cases, accepted);
    QVERIFY(cases > 100);
    // All cases together may raise the peak by less than 200 MB.
    QVERIFY(peakMb() - before < 200);
}

void TstReportEngine::missingElementIsIgnored()
{
    MessageRecorder rec;
    writeTemplate(QStringLiteral("Elementos"), QStringLiteral(R"RTM(
page size=A4 margins=15
band title height=20
  text name=ppTitulo x=0 y=0 w=150 h=6 text="Título original"
  text name=ppFiltro x=0 y=8 w=150 h=6 text="Filtro original"
end
)RTM"));
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    QVERIFY(runner.load(QStringLiteral("Elementos")));
    // Names absent from the template are ignored without a message; the names below, written in
    // another case, still find ppTitulo and ppFiltro.
    runner.setElementText(QStringLiteral("ppNaoExiste"), QStringLiteral("nada"));
    runner.setElementVisible(QStringLiteral("ppTambemNao"), false);
    runner.setElementText(QStringLiteral("PPTITULO"), QStringLiteral("Título do gancho"));
    runner.setElementVisible(QStringLiteral("ppfiltro"), false);
    // Band 7 does not exist in a one-band template and bndNaoExiste names no band, so QFAIL in
    // either hook would mark the test failed if it ever ran.
    runner.setBeforeBand(7, [](ReportContext &) { QFAIL("a hook on a band the template lacks ran"); });
    runner.setBeforeBand(QStringLiteral("bndNaoExiste"), [](ReportContext &) { QFAIL("hook ran"); });
    const QString pdf = outPath(QStringLiteral("elementos.pdf"));
    QVERIFY(runner.exportToFile(pdf));
    CHECK_MESSAGES(rec);
    // No message at all was shown, not merely none beyond the expected ones.
    QVERIFY(rec.shown().isEmpty());
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Título do gancho")));
    // The text set by name replaces the template text, and the hidden filter text leaves no trace.
    QVERIFY(!text.contains(QStringLiteral("Título original")));
    QVERIFY(!text.contains(QStringLiteral("Filtro original")));
}

void TstReportEngine::missingPipelinePrintsNothing()
{
    // The template reads from Liberacoes, which this test never binds.
    writeTemplate(QStringLiteral("SemDados"), QStringLiteral(R"RTM(
page size=A4
band detail pipeline=Liberacoes height=6
  field x=0 y=0 w=30 h=5 field=NBOLSA
end
)RTM"));
    MessageRecorder rec;
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.setPdfFolder(outPath(QStringLiteral("impressora")));
    runner.setDevice(ReportRunner::Device::Printer);
    QVERIFY(runner.load(QStringLiteral("SemDados")));
    // The message names the full template path and the missing pipeline; it comes at print time,
    // since the load above succeeded.
    rec.expect(MsgKind::Alerta, QStringLiteral("O relatório %1 usa a fonte de dados \"Liberacoes\", que não foi informada.")
                                    .arg(m_templates + QStringLiteral("/SemDados.rtm")));
    QVERIFY(!runner.print());
    CHECK_MESSAGES(rec);
    // The PDF folder may not even be created; if it is, it must hold no file.
    QVERIFY(!QDir(outPath(QStringLiteral("impressora"))).exists()
            || QDir(outPath(QStringLiteral("impressora"))).entryList(QDir::Files).isEmpty());
}

// A wrapped field grows its band and pushes the next row down; an unwrapped one is cut at its edge.
void TstReportEngine::wrapStretchesAndClipCuts()
{
    MessageRecorder rec;
    writeTemplate(QStringLiteral("Texto"), QStringLiteral(R"RTM(
page size=A4 left=10 top=10 right=10 bottom=10
band detail pipeline=Ocorrencias height=8
  field x=0 y=1 w=15 h=5 field=BOLSA
  field x=20 y=1 w=45 h=5 field=DESCRICAO stretch=yes
  field name=ppCortado x=100 y=1 w=30 h=5 field=CORTADO
  line name=ppSeparador x=0 y=7.5 w=190 h=0 pen=0.3
end
)RTM"));
    InMemoryPipeline oc(QStringLiteral("Ocorrencias"), {QStringLiteral("BOLSA"), QStringLiteral("DESCRICAO"),
                                                        QStringLiteral("CORTADO")});
    const QString longText = QStringLiteral("Doador apresentou hipotensão leve após a coleta e recuperou-se em dez "
                                            "minutos sem necessidade de medicação");
    // Forty-eight wide letters are far wider than a 30 mm box, so an uncut text would run past x
    // 140 mm.
    oc.addRow({101, longText, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW")});
    // A short second row to find after the grown first one.
    oc.addRow({102, QStringLiteral("Sem intercorrência"), QString()});
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&oc);
    QVERIFY(runner.load(QStringLiteral("Texto")));
    const QString pdf = outPath(QStringLiteral("texto.pdf"));
    QVERIFY(runner.exportToFile(pdf));
    CHECK_MESSAGES(rec);

    // Every word of the long text is there, over several lines, and the next row comes after them.
    const QStringList lines = squeezedLines(pdfText(pdf));
    int first = -1, last = -1, next = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QStringLiteral("101 Doador")))
            first = i;
        if (lines.at(i).contains(QStringLiteral("medicação")))
            last = i;
        if (lines.at(i).startsWith(QStringLiteral("102 Sem intercorrência")))
            next = i;
    }
    // last > first + 1 means the long text took at least three lines; next > last means row 102
    // starts below all of them.
    QVERIFY2(first >= 0 && last > first + 1 && next > last, qPrintable(lines.join('\n')));
    QString words;
    // The wrapped lines are joined so each word of the source can be found wherever the wrap split
    // the text.
    for (int i = first; i <= last; ++i)
        words += lines.at(i) + QLatin1Char(' ');
    for (const QString &w : longText.split(QLatin1Char(' ')))
        QVERIFY2(words.contains(w), qPrintable(w));

    // The cut text leaves the page white beyond its element (x 110 to 140 mm from the edge).
    QVERIFY(runner.exportToFile(outPath(QStringLiteral("texto.png"))));
    const QImage img(runner.lastFiles().first());
    // Pixels per millimetre from A4's 210 mm width, so the checks hold at any export resolution:
    // at 2480 pixels wide it is about 11.8, and x 112 mm is column 1322.
    const double px = img.width() / 210.0;
    int darkInside = 0, darkOutside = 0;
    // Rows 11 to 16 mm span the element's height (top margin 10 plus y 1, 5 mm tall); columns 112
    // to 138 mm lie inside its 110 to 140 mm span and 141 to 200 mm to its right, each keeping a
    // millimetre clear of the edges.
    for (int y = int(11 * px); y < int(16 * px); ++y) {
        for (int x = int(112 * px); x < int(138 * px); ++x)
            darkInside += qGray(img.pixel(x, y)) < 128;
        for (int x = int(141 * px); x < int(200 * px); ++x)
            darkOutside += qGray(img.pixel(x, y)) < 128;
    }
    // Over 100 dark pixels inside prove the cut text was drawn; none outside proves it stopped at
    // the box.
    QVERIFY(darkInside > 100);
    QCOMPARE(darkOutside, 0);

    // The separator under the grown text moved down with it: no text crosses it.
    std::shared_ptr<RenderedReport> laid = runner.render();
    QVERIFY(laid);
    const RenderItem *grown = nullptr, *separator = nullptr;
    // The first text with more than one line is the wrapped description and the first line item is
    // row 101's separator; both come from the first page of the laid-out report.
    for (const RenderItem &it : laid->pages.first().items) {
        if (it.kind == RenderItem::Text && it.lines.size() > 1 && !grown)
            grown = &it;
        if (it.kind == RenderItem::Line && !separator)
            separator = &it;
    }
    QVERIFY(grown && separator);
    QVERIFY(grown->lines.size() >= 3);
    // The separator must start no higher than the bottom of the last wrapped line, textTop plus
    // lines times lineHeight.
    QVERIFY(separator->rect.top() >= grown->textTop + grown->lines.size() * grown->lineHeight);
}

// shrink=yes: the box keeps its size and the font gets smaller until the whole text fits;
// with wrap=yes, two lines are tried first, so the font stays larger; a short text keeps its size.
void TstReportEngine::shrinkFitsTheTextInItsBox()
{
    MessageRecorder rec;
    writeTemplate(QStringLiteral("Encolhe"), QStringLiteral(R"RTM(
page size=A4 left=10 top=10 right=10 bottom=10
band detail pipeline=Nomes height=10
  field name=ppUmaLinha x=0 y=1 w=60 h=5 field=NOME size=10 shrink=yes
  field name=ppDuasLinhas x=62 y=1 w=60 h=8 field=NOME size=10 wrap=yes shrink=yes
  field name=ppCurto x=124 y=1 w=40 h=5 field=CURTO size=10 shrink=yes
end
)RTM"));
    // An upper-case text that does not fit 60 mm on one line at 10 points, as the checks below
    // require.
    const QString nome = QStringLiteral("HOSPITAL REGIONAL DE URGÊNCIA E TRAUMAS");
    InMemoryPipeline nomes(QStringLiteral("Nomes"), {QStringLiteral("NOME"), QStringLiteral("CURTO")});
    nomes.addRow({nome, QStringLiteral("HGE")});
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&nomes);
    QVERIFY(runner.load(QStringLiteral("Encolhe")));
    std::shared_ptr<RenderedReport> laid = runner.render();
    QVERIFY(laid);
    CHECK_MESSAGES(rec);
    QList<const RenderItem *> textos;
    for (const RenderItem &it : laid->pages.first().items)
        if (it.kind == RenderItem::Text)
            textos.append(&it);
    // Items are sorted by left edge, which is the x order 0, 62 and 124 of the three fields.
    std::sort(textos.begin(), textos.end(), [](auto a, auto b) { return a->rect.left() < b->rect.left(); });
    QCOMPARE(textos.size(), 3);
    // Each text item holds an index into the report's font list; this reads the point size
    // actually used.
    auto pontos = [&](const RenderItem *it) { return laid->fonts.at(it->font).pointSizeF(); };
    const RenderItem *umaLinha = textos.at(0), *duasLinhas = textos.at(1), *curto = textos.at(2);
    QCOMPARE(umaLinha->lines, QStringList {nome});
    QVERIFY(!umaLinha->clip);
    // The one-line box keeps the whole text on one line and its font goes below 10 points, but not
    // under the minimum.
    QVERIFY(pontos(umaLinha) < 10 && pontos(umaLinha) >= ReportElement::kShrinkMinPoints);
    QCOMPARE(duasLinhas->lines.join(QLatin1Char(' ')), nome);
    QCOMPARE(duasLinhas->lines.size(), 2);
    QVERIFY(!duasLinhas->clip);
    // The two lines must fit the box height; 0.01 allows for floating-point rounding of the
    // product.
    QVERIFY(duasLinhas->lines.size() * duasLinhas->lineHeight <= duasLinhas->rect.height() + 0.01);
    QVERIFY(pontos(duasLinhas) > pontos(umaLinha)); // two lines leave room for a larger font
    // "HGE" fits 40 mm at 10 points, so its size is untouched.
    QCOMPARE(pontos(curto), 10.0);                  // what fits keeps its size
    QCOMPARE(curto->lines, QStringList {QStringLiteral("HGE")});
}

// Images from a file beside the template and from a field; a computed field (initials)
// added to a pipeline prints like any other.
void TstReportEngine::imagesAndComputedFields()
{
    MessageRecorder rec;
    // A solid red 40 × 20 image beside the template and a solid blue PNG held only in memory;
    // solid colours let a single pixel show which image was drawn.
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(m_templates + QStringLiteral("/logo.png")));
    QImage blue(30, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray bluePng;
    {
        // The buffer is closed at the end of this block, before the bytes are used as a field
        // value.
        QBuffer buf(&bluePng);
        buf.open(QIODevice::WriteOnly);
        blue.save(&buf, "PNG");
    }
    writeTemplate(QStringLiteral("Imagens"), QStringLiteral(R"RTM(
page size=A6 margins=5
band detail pipeline=Doadores height=60
  image name=ppLogo x=5 y=5 w=40 h=20 file="logo.png"
  image name=ppFalta x=50 y=5 w=20 h=20 file="nao-existe.png"
  image name=ppFoto x=5 y=30 w=20 h=20 field=FOTO
  field x=30 y=30 w=60 h=6 field=INICIAIS size=12
end
)RTM"));
    InMemoryPipeline doadores(QStringLiteral("Doadores"), {QStringLiteral("NOME"), QStringLiteral("FOTO")});
    doadores.addRow({QStringLiteral("maria aparecida dos santos"), bluePng});
    // The computed pipeline wraps doadores and keeps its name, so binding only the wrapper
    // satisfies the template's pipeline=Doadores, and it adds a field computed from the current
    // source row.
    ComputedPipeline comIniciais(&doadores);
    // Initials: the first letter of each word, upper-cased, followed by a dot, so "ana de sá"
    // would give "A.D.S.".
    comIniciais.addField(QStringLiteral("Iniciais"), [](const ReportPipeline &src) {
        QString out;
        for (const QString &w : src.value(QStringLiteral("NOME")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out += w.at(0).toUpper() + QLatin1Char('.');
        return QVariant(out);
    });
    QCOMPARE(comIniciais.name(), QStringLiteral("Doadores"));
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&comIniciais);
    QVERIFY(runner.load(QStringLiteral("Imagens")));
    QVERIFY(runner.exportToFile(outPath(QStringLiteral("imagens.png"))));
    CHECK_MESSAGES(rec);
    // The missing file is reported among the warnings; the rest prints.
    QVERIFY2(runner.lastWarnings().filter(QStringLiteral("nao-existe.png")).size() == 1,
             qPrintable(runner.lastWarnings().join('\n')));
    const QImage img(runner.lastFiles().first());
    // Pixels per millimetre from the A6 width of 105 mm.
    const double px = img.width() / 105.0;
    auto at = [&](double xmm, double ymm) { return QColor(img.pixel(int(xmm * px), int(ymm * px))); };
    QCOMPARE(at(10 + 20, 10 + 10), QColor(Qt::red));   // centre of the logo (margin 5 + element 5)
    QCOMPARE(at(10 + 10, 35 + 10), QColor(Qt::blue));  // centre of the photo
    QCOMPARE(at(10 + 45, 10 + 10), QColor(Qt::white)); // nothing where the missing image was
    // render() lays the report out again; pageTexts(0) lists the first page's texts, which must
    // hold the computed initials.
    QVERIFY(runner.render()->pageTexts(0).contains(QStringLiteral("M.A.D.S.")));
}

void TstReportEngine::displayFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("blankWhenZero");
    QTest::addColumn<QString>("expected");
    // Defaults and patterns follow Brazilian Portuguese use: day/month/year dates, comma decimals,
    // dot grouping.
    QTest::newRow("date default") << QVariant(QDate(2024, 2, 19)) << "" << false << "19/02/2024";
    QTest::newRow("date pattern") << QVariant(QDate(2024, 2, 19)) << "dd/MM/yy" << false << "19/02/24";
    QTest::newRow("date-time default") << QVariant(QDateTime(QDate(2020, 2, 19), QTime(7, 5))) << "" << false
                                       << "19/02/2020 07:05";
    QTest::newRow("time") << QVariant(QTime(14, 30, 15)) << "hh:mm:ss" << false << "14:30:15";
    QTest::newRow("integer plain") << QVariant(4518723) << "" << false << "4518723";
    // A double keeps its fraction with a comma; a whole double drops the ".0".
    QTest::newRow("double plain") << QVariant(62.5) << "" << false << "62,5";
    QTest::newRow("whole double plain") << QVariant(450.0) << "" << false << "450";
    // "#,##0.00" groups by thousands and rounds to two decimals: 1234567.891 becomes 1.234.567,89.
    QTest::newRow("grouping and decimals") << QVariant(1234567.891) << "#,##0.00" << false << "1.234.567,89";
    QTest::newRow("zero padded bag") << QVariant(1234) << "000000" << false << "001234";
    QTest::newRow("with unit") << QVariant(63) << "0 ml" << false << "63 ml";
    // Text in single quotes is copied literally, so its 0 is not a digit placeholder, while "00"
    // pads 7 to two digits.
    QTest::newRow("quoted text") << QVariant(7) << "'Linha 0' 00" << false << "Linha 0 07";
    QTest::newRow("negative") << QVariant(-2.5) << "0.0" << false << "-2,5";
    // A string that reads as a number is formatted as one.
    QTest::newRow("number kept as text") << QVariant(QStringLiteral("1500")) << "#,##0" << false << "1.500";
    // blankWhenZero empties a zero only when asked; otherwise zero prints as 0.
    QTest::newRow("blank zero") << QVariant(0) << "" << true << "";
    QTest::newRow("zero shown") << QVariant(0) << "" << false << "0";
    // A null value prints nothing whatever the format.
    QTest::newRow("null") << QVariant() << "0.00" << false << "";
    QTest::newRow("text untouched") << QVariant(QStringLiteral("O+")) << "" << false << "O+";
}

void TstReportEngine::displayFormats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(bool, blankWhenZero);
    QFETCH(QString, expected);
    // formatReportValue is called directly, with no template or runner.
    QCOMPARE(formatReportValue(value, format, blankWhenZero), expected);
}

// A list exported as a spreadsheet, CSV and HTML carries the rows with the printed headings.
void TstReportEngine::listExports()
{
    MessageRecorder rec;
    writeTemplate(QStringLiteral("Liberadas"), QStringLiteral(R"RTM(
report name=Liberadas title="Bolsas liberadas"
page size=A4 margins=10
band pageHeader height=12
  text x=0 y=0 w=100 h=6 text="Bolsas liberadas" bold=yes
  text x=0 y=7 w=20 h=5 text="Bolsa"
  text x=22 y=7 w=25 h=5 text="Liberação"
  text x=50 y=7 w=60 h=5 text="Produto"
  text x=112 y=7 w=20 h=5 text="Volume" align=right
end
band detail pipeline=Liberacoes height=5
  field x=0 y=0 w=20 h=5 field=NBOLSA
  field x=22 y=0 w=25 h=5 field=DATALIB
  field x=50 y=0 w=60 h=5 field=PRODUTO
  field x=112 y=0 w=20 h=5 field=VOLUME align=right
end
band summary height=6
  var x=112 y=0 w=20 h=5 calc=sum field=VOLUME align=right
end
)RTM"));
    InMemoryPipeline lib(QStringLiteral("Liberacoes"), {QStringLiteral("NBOLSA"), QStringLiteral("DATALIB"),
                                                        QStringLiteral("PRODUTO"), QStringLiteral("VOLUME")});
    // The first product holds a semicolon, the CSV separator, and the second double quotes; both
    // test quoting in every format.
    lib.addRow({240101, QDate(2024, 3, 5), QStringLiteral("CH; filtrado"), 280});
    lib.addRow({240102, QDate(2024, 3, 6), QStringLiteral("Plasma \"fresco\""), 210});
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&lib);
    QVERIFY(runner.load(QStringLiteral("Liberadas")));

    const QString csv = outPath(QStringLiteral("lib.csv"));
    QVERIFY(runner.exportToFile(csv));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // UTF-8 mark for spreadsheets
    // Headings are the page-header texts above the columns, not the title; fields are separated by
    // semicolons and lines end in CRLF; a field holding a semicolon or quote is quoted with inner
    // quotes doubled; the summary total is not a row.
    QCOMPARE(QString::fromUtf8(bytes.mid(3)),
             QStringLiteral("Bolsa;Liberação;Produto;Volume\r\n"
                            "240101;05/03/2024;\"CH; filtrado\";280\r\n"
                            "240102;06/03/2024;\"Plasma \"\"fresco\"\"\";210\r\n"));

    const QString html = outPath(QStringLiteral("lib.html"));
    QVERIFY(runner.exportToFile(html));
    QFile h(html);
    QVERIFY(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    // The HTML title comes from the report's title attribute, and quotes in cell text are escaped
    // as &quot;.
    QVERIFY(page.contains(QStringLiteral("<title>Bolsas liberadas</title>")));
    QVERIFY(page.contains(QStringLiteral("<th>Bolsa</th><th>Liberação</th><th>Produto</th><th>Volume</th>")));
    QVERIFY(page.contains(QStringLiteral("<td>Plasma &quot;fresco&quot;</td>")));

    const QString xlsx = outPath(QStringLiteral("lib.xlsx"));
    QVERIFY(runner.exportToFile(xlsx));
    bool ok = false;
    // An XLSX file is a zip archive; unzip -p prints one member to standard output. Texts sit in
    // the shared-strings member, cell values in the first sheet.
    const QString strings = tool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/sharedStrings.xml")}, &ok);
    QVERIFY(ok);
    for (const char *s : {"Bolsa", "Liberação", "Produto", "Volume", "CH; filtrado"})
        QVERIFY2(strings.contains(QString::fromUtf8(s)), s);
    const QString sheet = tool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")}, &ok);
    QVERIFY(ok);
    // numbers stay numbers, dates are date serials (5 March 2024 = 45356)
    QVERIFY2(sheet.contains(QStringLiteral("<v>240101</v>")), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("<v>45356</v>")));
    QVERIFY(sheet.contains(QStringLiteral("<v>280</v>")));
    CHECK_MESSAGES(rec);

    // A report that is not a list (no detail pipeline) refuses the spreadsheet formats.
    writeTemplate(QStringLiteral("Carta"), QStringLiteral("page size=A4\nband title height=10\n  text x=0 y=0 w=50 h=5 text=\"Prezado doador\"\nend\n"));
    // This template has only a title band and no detail pipeline.
    QVERIFY(runner.load(QStringLiteral("Carta")));
    rec.expect(MsgKind::Alerta, QStringLiteral("Este relatório não é uma lista: exporte-o em PDF ou imagem."));
    QVERIFY(!runner.exportToFile(outPath(QStringLiteral("carta.csv"))));
    // The refused export must not leave an empty or partial file.
    QVERIFY(!QFile::exists(outPath(QStringLiteral("carta.csv"))));
    CHECK_MESSAGES(rec);
}

// Texts a spreadsheet would run as formulas reach the CSV file as plain text; numbers stay numbers.
void TstReportEngine::csvFormulasNeutralised()
{
    MessageRecorder rec;
    writeTemplate(QStringLiteral("Celulas"), QStringLiteral(R"RTM(
page size=A4 margins=10
band pageHeader height=6
  text x=0 y=0 w=60 h=5 text="Texto"
  text x=62 y=0 w=30 h=5 text="Valor"
end
band detail pipeline=Celulas height=5
  field x=0 y=0 w=60 h=5 field=TEXTO
  field x=62 y=0 w=30 h=5 field=VALOR format="0.0"
end
)RTM"));
    struct Caso {
        QVariant texto, valor;
        QString esperado;
    };
    // Each case is a text cell and a numeric one, with the CSV line expected: a text starting with
    // =, +, - or @ gets a leading apostrophe; the first case also holds a semicolon and quotes, so
    // the whole cell is quoted and its quotes doubled. VALOR's "0.0" format gives "1,0".
    const QList<Caso> casos = {
        {QStringLiteral("=HYPERLINK(\"http://x\";\"y\")"), 1, QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\";1,0")},
        {QStringLiteral("+55 11 5555"), 2, QStringLiteral("'+55 11 5555;2,0")},
        {QStringLiteral("-2+3"), 3, QStringLiteral("'-2+3;3,0")},
        {QStringLiteral("@SUM(A1)"), 4, QStringLiteral("'@SUM(A1);4,0")},
        {QStringLiteral("-3,5"), -3.5, QStringLiteral("'-3,5;-3,5")},            // a text that looks like a number
        {QStringLiteral("Plasma"), -1250.5, QStringLiteral("Plasma;-1250,5")}, // a number stays a number
        {QStringLiteral("a=b"), 0, QStringLiteral("a=b;0,0")},
    };
    InMemoryPipeline p(QStringLiteral("Celulas"), {QStringLiteral("TEXTO"), QStringLiteral("VALOR")});
    QStringList expected{QStringLiteral("Texto;Valor")};
    for (const Caso &c : casos) {
        p.addRow({c.texto, c.valor});
        expected << c.esperado;
    }
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&p);
    QVERIFY(runner.load(QStringLiteral("Celulas")));
    const QString csv = outPath(QStringLiteral("celulas.csv"));
    QVERIFY(runner.exportToFile(csv));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The first three bytes are the UTF-8 mark checked in listExports; empty pieces are dropped so
    // the final CRLF adds no line.
    const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines, expected);
    CHECK_MESSAGES(rec);

    // the rule itself, on cells of every kind
    QCOMPARE(ReportExport::neutralizeCsvCell(QStringLiteral("\tx"), QVariant()), QStringLiteral("'\tx"));
    // The first argument is the cell text, the second its value: "-7" stays when its value is
    // numeric and gets the apostrophe when the value is text; "-7+1" is treated as a formula even
    // with a numeric value; an empty cell stays empty.
    QCOMPARE(ReportExport::neutralizeCsvCell(QStringLiteral("-7"), 7), QStringLiteral("-7"));
    QCOMPARE(ReportExport::neutralizeCsvCell(QStringLiteral("-7"), QStringLiteral("-7")), QStringLiteral("'-7"));
    QCOMPARE(ReportExport::neutralizeCsvCell(QStringLiteral("-7+1"), -6), QStringLiteral("'-7+1"));
    QCOMPARE(ReportExport::neutralizeCsvCell(QString(), QVariant()), QString());
}

// The "Screen" device: a maximised preview at 95 %, page navigation, and its print command
// (here into the PDF folder of the installation).
// A file that cannot be written whole (a full disk, here a size limit) is reported and leaves
// the file that was there before, and no partial file beside it.
void TstReportEngine::shortWriteLeavesTheOldFile_data()
{
    QTest::addColumn<QString>("file");
    // Each file type goes through the same export call; the suffix chooses the format.
    QTest::newRow("pdf") << QStringLiteral("cheio.pdf");
    QTest::newRow("csv") << QStringLiteral("cheio.csv");
    QTest::newRow("html") << QStringLiteral("cheio.html");
}

void TstReportEngine::shortWriteLeavesTheOldFile()
{
    QFETCH(QString, file);
    MessageRecorder rec;
    writeTemplate(QStringLiteral("Longa"), QStringLiteral(R"RTM(
report name=Longa title="Lista longa"
page size=A4 margins=10
band pageHeader height=8
  text x=0 y=0 w=40 h=6 text="Bolsa"
end
band detail pipeline=Linhas height=5
  field x=0 y=0 w=40 h=5 field=NBOLSA
  field x=42 y=0 w=120 h=5 field=TEXTO
end
)RTM"));
    InMemoryPipeline linhas(QStringLiteral("Linhas"), {QStringLiteral("NBOLSA"), QStringLiteral("TEXTO")});
    // 400 rows give an export larger than the 4000-byte limit, as the last check confirms.
    for (int i = 0; i < 400; ++i)
        linhas.addRow({100000 + i, QStringLiteral("Concentrado de Hemácias número %1").arg(i)});
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&linhas);
    QVERIFY(runner.load(QStringLiteral("Longa")));

    const QString path = outPath(file);
    {
        // A 6-byte file that the failed export must leave as it was.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("antigo");
    }
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // Over RLIMIT_FSIZE a write raises SIGXFSZ, whose default action ends the process; with it
    // ignored, the write fails with an error instead. Only the soft limit is lowered, so it can be
    // raised back.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before;
    limit.rlim_cur = 4000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    rec.expect(MsgKind::Alerta, QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path));
    // The limit and handler are restored right after the call and before any check, so a failing
    // QVERIFY cannot leave them in force for later tests.
    const bool written = runner.exportToFile(path);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!written);
    CHECK_MESSAGES(rec);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("antigo"));
    // Any file whose name starts with the target's, such as a temporary one beside it, would be
    // listed; only the target itself may exist.
    const QStringList beside = QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + QStringLiteral("*")}, QDir::Files);
    QCOMPARE(beside, QStringList{QFileInfo(path).fileName()});

    // without the limit the same export is written whole
    QVERIFY(runner.exportToFile(path));
    // Over 4000 bytes shows that this export would indeed have exceeded the limit.
    QVERIFY(QFileInfo(path).size() > 4000);
}

void TstReportEngine::previewWindow()
{
    MessageRecorder rec;
    writeTemplate(QStringLiteral("Previa"), QStringLiteral(R"RTM(
report name=Previa title="Prévia"
page size=A6 margins=8
band detail pipeline=Linhas height=12
  field x=0 y=0 w=60 h=6 field=N format="'Linha' 0"
end
)RTM"));
    // 30 rows of 12 mm on an A6 page with 8 mm margins leave 132 mm, about 11 rows a page by the
    // template's measures, so more than two pages.
    InMemoryPipeline linhas(QStringLiteral("Linhas"), {QStringLiteral("N")});
    for (int i = 1; i <= 30; ++i)
        linhas.addRow({i});
    ReportRunner runner;
    runner.setTemplateFolder(m_templates);
    runner.bindPipeline(&linhas);
    runner.setPdfFolder(outPath(QStringLiteral("impressora")));
    // Non-modal, print() returns while the preview stays open, so the test can drive it.
    runner.setPreviewModal(false);
    ReportPreview *hooked = nullptr;
    // The hook receives the preview window the runner creates.
    runner.setPreviewHook([&](ReportPreview *p) { hooked = p; });
    QVERIFY(runner.load(QStringLiteral("Previa")));
    runner.setDevice(ReportRunner::Device::Screen);
    QVERIFY(runner.print());
    ReportPreview *preview = runner.lastPreview();
    QVERIFY(preview);
    QCOMPARE(hooked, preview);
    QVERIFY(preview->isVisible());
    QVERIFY(preview->windowState() & Qt::WindowMaximized);
    // The preview opens maximised at 95 % zoom, on the first page.
    QCOMPARE(preview->zoom(), 95.0);
    QVERIFY(preview->pageCount() > 2);
    QCOMPARE(preview->currentPage(), 0);
    // PageDown goes one page on, Ctrl+End to the last page, Ctrl+Home back to the first; PageDown
    // on the last page must not pass it.
    QTest::keyClick(preview, Qt::Key_PageDown);
    QCOMPARE(preview->currentPage(), 1);
    QTest::keyClick(preview, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(preview->currentPage(), preview->pageCount() - 1);
    QTest::keyClick(preview, Qt::Key_PageDown); // stays on the last page
    QCOMPARE(preview->currentPage(), preview->pageCount() - 1);
    QTest::keyClick(preview, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(preview->currentPage(), 0);
    preview->setZoom(150);
    QCOMPARE(preview->zoom(), 150.0);
    // The preview's report gives the first page's texts; the "'Linha' 0" format turns N = 1 into
    // "Linha 1".
    const QStringList firstPage = preview->report().pageTexts(0);
    QVERIFY(firstPage.contains(QStringLiteral("Linha 1")));

    // The preview's print action goes to the PDF folder set above: exactly one PDF, named in the
    // status text, with as many pages as the preview shows.
    preview->printAction()->trigger();
    const QStringList pdfs = QDir(outPath(QStringLiteral("impressora"))).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(pdfs.size(), 1);
    QVERIFY(preview->statusText().contains(pdfs.first()));
    QCOMPARE(pdfInfo(outPath(QStringLiteral("impressora/")) + pdfs.first(), QStringLiteral("Pages")).toInt(),
             preview->pageCount());
    preview->close();
    // QTRY_VERIFY processes events and retries for up to five seconds, since the window may be
    // freed only in a later pass of the event loop.
    QTRY_VERIFY(runner.lastPreview() == nullptr); // freed when closed
    CHECK_MESSAGES(rec);

    // The preview hook stays for the next template.
    hooked = nullptr;
    // Unlike band hooks, the preview hook survives a new load.
    QVERIFY(runner.load(QStringLiteral("Previa")));
    QVERIFY(runner.print());
    QVERIFY(hooked);
    runner.lastPreview()->close();
}

// The shipped list of rejection reasons, over the pipeline of the reasons table.
void TstReportEngine::motivoRejeicaoTemplate()
{
    MessageRecorder rec;
    InMemoryPipeline rej(QStringLiteral("Rejeicoes"), {QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"),
                                                       QStringLiteral("CODIGO"), QStringLiteral("SETOR"),
                                                       QStringLiteral("TIPO")});
    // Setor and tipo go in as short codes; the expected lines show them printed as full words,
    // such as TRI as TRIAGEM and P as PROVISORIO.
    rej.addRow({12, QStringLiteral("ANEMIA"), 12, QStringLiteral("TRI"), QStringLiteral("P")});
    rej.addRow({150, QStringLiteral("BOLSA COM VAZAMENTO"), 150, QStringLiteral("DES"), QStringLiteral("N")});
    rej.addRow({31, QStringLiteral("HEMATOMA NO LOCAL DA PUNÇÃO"), 31, QStringLiteral("COL"), QStringLiteral("I")});
    rej.addRow({5, QStringLiteral("HEPATITE APÓS OS 11 ANOS DE IDADE"), 5, QStringLiteral("TRI"), QStringLiteral("D")});
    rej.addRow({88, QStringLiteral("LIPEMIA ACENTUADA DO PLASMA OBSERVADA APÓS A CENTRIFUGAÇÃO, COM AVALIAÇÃO DO "
                                   "RESPONSÁVEL TÉCNICO ANTES DO DESCARTE DEFINITIVO"),
                88, QStringLiteral("FRA"), QStringLiteral("N")});
    ReportRunner runner;
    // The shipped templates are read from the source tree named by CRUORIX_SOURCE_DIR, not from
    // the test's folder.
    runner.setTemplateFolder(qEnvironmentVariable("CRUORIX_SOURCE_DIR") + QStringLiteral("/templates"));
    runner.bindPipeline(&rej);
    QVERIFY(runner.load(QStringLiteral("MotivoRejeicao")));
    const QString pdf = outPath(QStringLiteral("MotivoRejeicao.pdf"));
    QVERIFY(runner.exportToFile(pdf));
    // The PNG is written only to be looked at when outputs are kept.
    QVERIFY(runner.exportToFile(outPath(QStringLiteral("MotivoRejeicao.png"))));
    CHECK_MESSAGES(rec);
    QVERIFY2(runner.lastWarnings().isEmpty(), qPrintable(runner.lastWarnings().join('\n')));
    const QString text = pdfText(pdf);
    const QStringList lines = squeezedLines(text);
    QVERIFY(text.contains(QStringLiteral("Tabela de Rejeições / Intercorrências")));
    QVERIFY(lines.contains(QStringLiteral("Código Descrição Setor Tipo")));
    QVERIFY2(lines.contains(QStringLiteral("12 ANEMIA TRIAGEM PROVISORIO")), qPrintable(text));
    QVERIFY(lines.contains(QStringLiteral("150 BOLSA COM VAZAMENTO DESCARTE NENHUM")));
    QVERIFY(lines.contains(QStringLiteral("31 HEMATOMA NO LOCAL DA PUNÇÃO COLETA INTERCORRENCIA")));
    QVERIFY(lines.contains(QStringLiteral("5 HEPATITE APÓS OS 11 ANOS DE IDADE TRIAGEM DEFINITIVO")));
    QVERIFY(text.contains(QStringLiteral("DESCARTE DEFINITIVO"))); // the long description wraps, whole
    // The summary counts the five rows.
    QVERIFY(lines.contains(QStringLiteral("Total de motivos cadastrados: 5")));
    QVERIFY(text.contains(QStringLiteral("Página 1 de 1")));
    // in the order of the table (by description), as the window lists them
    QVERIFY(text.indexOf(QStringLiteral("ANEMIA")) < text.indexOf(QStringLiteral("BOLSA COM")));
    QVERIFY(text.indexOf(QStringLiteral("HEPATITE")) < text.indexOf(QStringLiteral("LIPEMIA")));
}

// The shipped registration card: the person and donation from FichaCad, the patient of a
// directed donation from SubFichaCad (re-opened by a hook before band 0, as the program does)
// and the earlier donations from HistoricoFicha.
void TstReportEngine::fichaCadastralTemplate()
{
    MessageRecorder rec;
    // 38 field names in FichaCad order; fichaRow's values must follow the same order.
    const QStringList fichaFields = {
        "CODDOADOR", "NOME", "RG", "ORGAOEXP", "CPF", "DATANASC", "SEXO", "ESTADOCIVIL", "CORDAPELE", "NOMEMAI",
        "NOMEPAI", "NATURALIDADE", "NACIONALIDADE", "PROFISSAO", "ESCOLARIDADE", "ENDERECO", "BAIRRO", "CIDADE",
        "UF", "CEP", "PONTOREF", "DDD", "TELEFONE1", "CELULAR", "TELEFONE2", "EMAIL", "RECONVOCAVEL",
        "GRUPOSANGUINEO", "FATORRH", "CODDOACAO", "DATADOACAO", "HORADOACAO", "MOTIVODOACAO", "PRIMEIRAVEZ",
        "CAMPANHA", "CODPACIENTE", "USUARIORECEPCAO", "USUARIOTRIAGEM"};
    InMemoryPipeline ficha(QStringLiteral("FichaCad"), fichaFields);
    // Builds two cards for the same person, differing only in donation number and patient code.
    auto fichaRow = [&](int doacao, int paciente) {
        ficha.addRow({4711, QStringLiteral("MARIA APARECIDA DOS SANTOS"), QStringLiteral("12345678"),
                      QStringLiteral("SSP/BA"), QStringLiteral("123.456.789-09"), QDate(1985, 7, 14),
                      QStringLiteral("Feminino"), QStringLiteral("CASADO(A)"), QStringLiteral("PARDA"),
                      QStringLiteral("JOSEFA DOS SANTOS"), QStringLiteral("ANTONIO DOS SANTOS"),
                      QStringLiteral("FEIRA DE SANTANA - BA"), QStringLiteral("BRASILEIRA"),
                      QStringLiteral("PROFESSORA"), QStringLiteral("Nivel Superior"),
                      QStringLiteral("RUA DAS FLORES, 120"), QStringLiteral("CENTRO"), QStringLiteral("SALVADOR"),
                      QStringLiteral("BA"), QStringLiteral("40.000-000"), QStringLiteral("PRÓXIMO À PRAÇA"),
                      QStringLiteral("71"), QStringLiteral("3333-4444"), QStringLiteral("99999-8888"), QString(),
                      QStringLiteral("maria@example.com"), QStringLiteral("Sim"), QStringLiteral("O"),
                      QStringLiteral("Positivo"), doacao, QDate(2024, 3, 12), QTime(8, 42),
                      QStringLiteral("REPOSIÇÃO"), QStringLiteral("N"), QString(), paciente,
                      QStringLiteral("ANA RECEPÇÃO"), QString()});
    };
    fichaRow(90210, 5150);
    // Patient code 0 matches no patient row, so this card has no patient.
    fichaRow(90211, 0);
    InMemoryPipeline pacientes(QStringLiteral("SubFichaCad"), {QStringLiteral("CONTROLE"), QStringLiteral("NOME"),
                                                               QStringLiteral("RG"), QStringLiteral("DATANASC"),
                                                               QStringLiteral("HOSPITAL")});
    pacientes.addRow({5150, QStringLiteral("JOSÉ CARLOS PEREIRA"), QStringLiteral("9876543"), QDate(1950, 1, 2),
                      QStringLiteral("HOSPITAL GERAL")});
    const QStringList histFields = {"NDOACAO", "DATADOACAO", "NBOLSA", "MOTIVODOACAO", "TRIAGEM", "REJ_TRIAGEM",
                                    "CODREJ_TRIAGEM", "COLETA", "REJ_COLETA", "CODREJ_COLETA", "IMUNOHEMATOLOGIA",
                                    "GRUPOSANGUINEO", "FRACIONAMENTO", "SOROLOGIA", "STATUS", "DATALIBERADO",
                                    "DOADOR", "RG", "DATANASC", "OBSERVACOES", "OBSERVACOES2"};
    QCOMPARE(histFields.size(), 21);
    InMemoryPipeline hist(QStringLiteral("HistoricoFicha"), histFields);
    // Fills the 21 history columns in order; apart from the arguments, every row has the same
    // donation type, empty rejection texts, a zero collection rejection code, O+ and the same
    // person.
    auto histRow = [&](int n, QDate d, int bag, const char *tri, int rej, const char *status, QDate lib) {
        hist.addRow({n, d, bag, QStringLiteral("ESPONTÂNEA"), QString::fromUtf8(tri), QString(), rej,
                     QStringLiteral("L"), QString(), 0, QStringLiteral("L"), QStringLiteral("O+"), QStringLiteral("L"),
                     QStringLiteral("L"), QString::fromUtf8(status), lib, QStringLiteral("MARIA APARECIDA DOS SANTOS"),
                     QStringLiteral("12345678"), QDate(1985, 7, 14), QString(), QString()});
    };
    histRow(70001, QDate(2022, 5, 3), 220533, "L", 0, "L", QDate(2022, 9, 1));
    // Bag 0 and the zero collection code print as nothing: the expected line below goes from the
    // date straight to the donation type, and from the collection status straight to the next L.
    histRow(80002, QDate(2023, 1, 9), 0, "IP", 12, "IP", QDate(2023, 2, 9));
    histRow(85003, QDate(2023, 6, 20), 230677, "L", 0, "L", QDate(2023, 10, 18));

    ReportRunner runner;
    runner.setTemplateFolder(qEnvironmentVariable("CRUORIX_SOURCE_DIR") + QStringLiteral("/templates"));
    runner.bindPipeline(&ficha);
    runner.bindPipeline(&pacientes);
    runner.bindPipeline(&hist);
    QVERIFY(runner.load(QStringLiteral("FichaCadastral")));
    QList<int> hookRows;
    // Before band 0 of each card, the patient pipeline is narrowed to the card's CODPACIENTE, so
    // the patient section finds its row or none.
    runner.setBeforeBand(0, [&](ReportContext &c) {
        hookRows.append(c.value(QStringLiteral("CODDOACAO")).toInt());
        pacientes.filterBy(QStringLiteral("CONTROLE"), c.value(QStringLiteral("CODPACIENTE")));
    });
    const QString pdf = outPath(QStringLiteral("FichaCadastral.pdf"));
    QVERIFY(runner.exportToFile(pdf));
    QVERIFY(runner.exportToFile(outPath(QStringLiteral("FichaCadastral.png"))));
    CHECK_MESSAGES(rec);
    QVERIFY2(runner.lastWarnings().isEmpty(), qPrintable(runner.lastWarnings().join('\n')));
    // Two cards per export and two exports, PDF then PNG, so the hook runs four times in card
    // order.
    QCOMPARE(hookRows, QList<int>({90210, 90211, 90210, 90211}));

    // One card per donation, each on its own page.
    const QStringList pages = pdfPagesText(pdf);
    QCOMPARE(pages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString page = squeezedLines(pages.at(i)).join(QLatin1Char('\n'));
        QVERIFY(page.contains(QStringLiteral("Ficha Cadastral do Doador")));
        QVERIFY(page.contains(QStringLiteral("MARIA APARECIDA DOS SANTOS")));
        QVERIFY(page.contains(QStringLiteral("14/07/1985")));
        QVERIFY(page.contains(QStringLiteral("RUA DAS FLORES, 120")));
        // The card's own donation number; the first page holds the first row.
        QVERIFY(page.contains(QString::number(i == 0 ? 90210 : 90211)));
        QVERIFY(page.contains(QStringLiteral("12/03/2024")));
        QVERIFY(page.contains(QStringLiteral("Doações Anteriores")));
        QVERIFY(page.contains(QStringLiteral("Doações anteriores: 3")));
        QVERIFY(page.contains(QStringLiteral("Assinatura do doador")));
        QVERIFY(page.contains(QStringLiteral("Página %1 de 2").arg(i + 1)));
        const QStringList lines = page.split(QLatin1Char('\n'));
        // Every card shows the same three-row history; the squeezed second history row must begin
        // a line.
        bool histLine = false;
        for (const QString &l : lines)
            if (l.startsWith(QStringLiteral("09/01/2023 ESPONTÂNEA IP 12 L L O+ L L IP 09/02/2023")))
                histLine = true;
        QVERIFY2(histLine, qPrintable(page));
    }
    // The directed donation shows its patient; the other card has no patient section.
    QVERIFY(pages.at(0).contains(QStringLiteral("Paciente a quem a doação se destina")));
    QVERIFY(pages.at(0).contains(QStringLiteral("JOSÉ CARLOS PEREIRA")));
    QVERIFY(pages.at(0).contains(QStringLiteral("HOSPITAL GERAL")));
    QVERIFY(!pages.at(1).contains(QStringLiteral("Paciente a quem")));
    QVERIFY(!pages.at(1).contains(QStringLiteral("JOSÉ CARLOS")));

    // The donation number is printed as a barcode the screening can scan.
    bool ok = false;
    // -f 1 -l 1 renders only the first page, so exactly one image results and its barcode must
    // carry the first card's donation number.
    tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                      QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                      pdf, outPath(QStringLiteral("leitura"))},
         &ok);
    QVERIFY(ok);
    const QStringList images = QDir(outPath(QString())).entryList({QStringLiteral("leitura*.png")}, QDir::Files);
    QCOMPARE(images.size(), 1);
    QCOMPARE(decodeBarcodes(outPath(images.first())), QStringList(QStringLiteral("CODE-128:90210")));

    // A long history runs onto a second page, its column headings repeated there, every
    // donation listed once, and the signatures after it.
    hist.clear();
    // The history now has 45 rows, one every 60 days, and the card pipeline keeps only the second
    // donation, so a single card's history runs over two pages.
    for (int i = 0; i < 45; ++i)
        histRow(60000 + i, QDate(2010, 1, 1).addDays(60 * i), 100000 + i, "L", 0, "L", QDate(2010, 4, 1).addDays(60 * i));
    ficha.filterBy(QStringLiteral("CODDOACAO"), 90211);
    const QString longPdf = outPath(QStringLiteral("FichaLonga.pdf"));
    QVERIFY(runner.exportToFile(longPdf));
    const QStringList longPages = pdfPagesText(longPdf);
    QCOMPARE(longPages.size(), 2);
    int listed = 0;
    for (int p = 0; p < 2; ++p) {
        const QStringList lines = squeezedLines(longPages.at(p));
        // The squeezed column heading line must appear on both pages.
        QVERIFY2(lines.contains(QStringLiteral("Data Bolsa Tipo de doação Triag. Rej. Col. Interc. Imuno G.S. Frac. "
                                               "Sorol. Status Liberado em")),
                 qPrintable(longPages.at(p)));
        // Bag numbers 100000 to 100044 are each followed by the donation type on their line; the
        // total found over both pages must be 45.
        for (int i = 0; i < 45; ++i)
            listed += lines.filter(QStringLiteral(" %1 ESPONTÂNEA").arg(100000 + i)).size();
    }
    QCOMPARE(listed, 45);
    QVERIFY(squeezedLines(longPages.at(1)).contains(QStringLiteral("Doações anteriores: 45")));
    QVERIFY(longPages.at(1).contains(QStringLiteral("Assinatura do doador")));
    // The signature area comes after the history, so only on the second page.
    QVERIFY(!longPages.at(0).contains(QStringLiteral("Assinatura do doador")));
}

// QTEST_MAIN creates the application object and runs every slot; with Qt Widgets linked it is a
// QApplication, which the preview window needs.
QTEST_MAIN(TstReportEngine)
#include "tst_reportengine.moc"
