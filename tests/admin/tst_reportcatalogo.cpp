// cruorix-admin report with the laboratory, transfer and transfusion lists: the panel's filters
// as parameters, the printed texts read back, the panel's messages and exit status when there
// is nothing to print or a filter is missing.
#include "../reports/CatalogoFixture.h"
#include "support/TestEnv.h"

#include "db/Database.h"
#include "db/Query.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// Outcome of one run of the admin program; code stays -1 when the run timed out or did not end
// normally, so it never equals an expected 0, 2 or 3.
struct Result {
    int code = -1;
    QString out, err;
};

// Runs cruorix-admin from the test binary directory against the test environment's INI, with Qt's
// offscreen platform so no display is needed, and waits up to 120 seconds for it to end.
Result runAdmin(const TestEnv &env, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert(QStringLiteral("CRUORIX_INI"), env.iniPath);
    pe.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(pe);
    p.start(TestEnv::binDir() + QStringLiteral("/cruorix-admin"), args);
    Result r;
    if (!p.waitForFinished(120000)) {
        // A timed-out child is killed and then waited for, so the QProcess is not destroyed while
        // its process still runs; the untouched Result then fails the exit code check.
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Converts the PDF with pdftotext -raw writing to standard output ("-"); simplified() turns every
// line break and run of spaces into one space, so "Total de bolsas: 1" matches however the PDF
// breaks its lines. When pdftotext cannot run, the text is empty and every expected text fails.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

} // namespace

class TestReportCatalogo : public QObject {
    Q_OBJECT
    TestEnv *m_env = nullptr;

private slots:
    void initTestCase()
    {
        // One environment and one database serve every row; the fixture's statements run in order
        // inside a single transaction that is committed once at the end.
        m_env = new TestEnv;
        db::Database d(QStringLiteral("t"));
        d.connect({m_env->dbPath});
        db::Transaction tr(d, QStringLiteral("t"));
        for (const QString &s : catalogofixture::sql()) {
            db::Query q(tr, s);
            q.exec();
        }
        tr.commit();
    }
    void cleanupTestCase() { delete m_env; }

    // Each row gives a report name, its filters as name=value pairs, the expected exit code (0
    // when a PDF is written, 3 when there is nothing to print, 2 when a filter is missing or
    // unknown) and texts to find.
    void reports_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("textos"); // in the PDF, or in the messages when nothing is written
        QTest::newRow("positive, awaiting 2nd") << "SorolPositivas"
            << QStringList{"d1=01/12/2026", "d2=05/12/2026", "opcao=Bolsas aguadando 2º Amostra"} << 0
            << QStringList{"Bolsas Aguardando 2º Amostra", "8001", "Total de bolsas: 1"};
        QTest::newRow("filled immuno map, any case") << "mapaimuno2" << QStringList{"d1=10/12/2026", "d2=10/12/2026"} << 0
            << QStringList{"8004", "TECNICA IMUNO"};
        QTest::newRow("provisional serology map") << "MapaSorologico3"
            << QStringList{"data=05/12/2026", "amostra=2ª Amostra"} << 0 << QStringList{"MAPA PROVISÓRIO", "8002"};
        QTest::newRow("check of a patient") << "RelTransfConf"
            << QStringList{"d1=01/12/2026", "d2=31/12/2026", "paciente=92003"} << 0
            << QStringList{"Receptor: JOAO PEREIRA LIMA", "Total de bolsas: 2"};
        QTest::newRow("no data") << "RelTransferencia"
            << QStringList{"d1=01/12/2026", "d2=31/12/2026", "operacao=Devolucao"} << 3
            << QStringList{"Não há dados para apresentar!"};
        QTest::newRow("patient missing") << "RelTransfConf" << QStringList{"d1=01/12/2026", "d2=31/12/2026"} << 2
            << QStringList{"Selecione um Paciente!"};
        QTest::newRow("unknown option") << "RelTransfusoes" << QStringList{"modelo=Outro"} << 2
            << QStringList{"Reações Transf."};
    }
    void reports()
    {
        QFETCH(QString, nome);
        QFETCH(QStringList, params);
        QFETCH(int, code);
        QFETCH(QStringList, textos);
        // Each row writes its own file named after its tag with the spaces removed, e.g. "no data"
        // gives "nodata.pdf", so a file left by another row cannot answer this one.
        const QString out = m_env->dir + QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '))
            + QStringLiteral(".pdf");
        QStringList args = {QStringLiteral("report"), nome, QStringLiteral("--database"), m_env->dbPath,
                            QStringLiteral("--out"), out, QStringLiteral("--templates"), m_env->reportDir};
        // Every filter goes as its own "--param name=value" pair, after the report name and the
        // database, output and template options.
        for (const QString &p : params)
            args << QStringLiteral("--param") << p;
        const Result r = runAdmin(*m_env, args);
        // On a wrong exit code the failure shows the code and both outputs.
        QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + r.out + r.err));
        // Texts are looked for in the PDF when a file is expected, otherwise in standard output
        // and standard error joined.
        const QString visto = code == 0 ? pdfText(out) : r.out + r.err;
        for (const QString &t : textos)
            QVERIFY2(visto.contains(t), qPrintable(t + QStringLiteral(" missing in:\n") + visto));
        // A run that exits with anything but 0 must leave no output file behind.
        if (code != 0)
            QVERIFY(!QFile::exists(out));
    }
};

QTEST_MAIN(TestReportCatalogo)
#include "tst_reportcatalogo.moc"
