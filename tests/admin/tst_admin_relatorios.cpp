// cruorix-admin report for the reports of the "Relatórios" window: the template names the
// report, each --param sets one of its filters by name (the others start as in the window),
// and the exit status tells a written file (0) from bad filters (2) and no data (3).
#include "support/Helpers.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace aux;

namespace {
struct Result {
    int code = -1;
    QString out, err;
};

// Runs the program with CRUORIX_INI pointed at nenhum.ini inside dir and no display; after 120 s
// it is killed, and a timeout or crash gives code -1.
Result runAdmin(const QString &dir, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CRUORIX_INI"), dir + QStringLiteral("/nenhum.ini"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(TestEnv::binDir() + QStringLiteral("/cruorix-admin"), args);
    Result r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Extracts the PDF's text keeping its layout, then collapses each run of spaces and tabs to one
// space, so "Período:    x" matches "Período: x" whatever the column widths.
QString textoPdf(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QRegularExpression(QStringLiteral("[ \\t]+")),
                                                                QStringLiteral(" "));
}

// A new person with the given name and one released ('L') donation on the system date plus dias,
// with the given bag number; returns what criaDoacao returns, used as CODDOACAO below.
int doacao(const QString &nome, int dias, int bolsa)
{
    Pessoa p;
    p.nome = nome;
    Doacao d;
    d.data = DM->DataSistema.addDays(dias);
    d.nBolsa = bolsa;
    d.status = QStringLiteral("L");
    return criaDoacao(criaPessoa(p), d);
}
} // namespace

class TestAdminRelatorios : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Dates follow the system date kept by DM, not the clock, so the expected periods match what
    // the program computes.
    QDate hoje;

    // Formats hoje plus n days, e.g. dia(-3) is the date three days before the system date.
    QString dia(int n) const { return hoje.addDays(n).toString(QStringLiteral("dd/MM/yyyy")); }

private slots:
    // One database for every case: donations around the system date and autoclaved units
    // at both ends of a period; the connection is closed so the command can open it.
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
        hoje = DM->DataSistema;
        // ANA at -20 lies inside the initial period -37 to -7 and BRUNO at -40 outside it; the
        // given period -45 to -30 swaps them.
        doacao(QStringLiteral("ANA LISTA"), -20, 700101);
        doacao(QStringLiteral("BRUNO FORA"), -40, 700102);
        // Three bags of the previous day, so the range 700106 to 700107 must leave out 700105.
        for (int b : {700105, 700106, 700107})
            doacao(QStringLiteral("COLETA %1").arg(b), -1, b);
        // Autoclave times at both ends of d1=@-4 to d2=@-2: midnight of day -4 opens the period,
        // 23:59:59.900 of day -2 is its last moment, and midnight of day -1 is just past it, so
        // 700203 must be left out.
        const QList<QPair<int, QDateTime>> autoclave = {{700201, QDateTime(hoje.addDays(-4), QTime(0, 0))},
                                                        {700202, QDateTime(hoje.addDays(-2), QTime(23, 59, 59, 900))},
                                                        {700203, QDateTime(hoje.addDays(-1), QTime(0, 0))}};
        for (const auto &[bolsa, hora] : autoclave) {
            // Donations 60 days back lie outside both RelDoacoes periods checked above.
            const int d = doacao(QStringLiteral("AUTOCLAVE %1").arg(bolsa), -60, bolsa);
            exec(QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, DTBAIXA, AUTOCLAVE) "
                                "values (:c, :d, 2, 'Descartado', :b, :a)"),
                 {{"c", DM->GetGenID(QStringLiteral("CODESTOQUE"))}, {"d", d}, {"b", hora.date()}, {"a", hora}});
        }
        // The test's own connection is closed so the program can open the database.
        DM->Cruorix.disconnect();
    }
    void cleanupTestCase()
    {
        // The environment goes first, then the global pointers are cleared so nothing refers to it
        // afterwards.
        env.reset();
        DM = nullptr;
        DMRel = nullptr;
    }

    void relatorios_data()
    {
        QTest::addColumn<QStringList>("args");     // the report and its --param values ("@-3": 3 days back)
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");      // on stdout or stderr
        QTest::addColumn<QStringList>("presentes"); // in the file written
        QTest::addColumn<QStringList>("ausentes");
        QTest::newRow("periodo inicial") << QStringList{"RelDoacoes"} << 0 << "Gravado "
                                         << QStringList{"ANA LISTA", "Período: @-37 à @-7"} << QStringList{"BRUNO FORA"};
        QTest::newRow("periodo dado") << QStringList{"reldoacoes", "d1=@-45", "d2=@-30"} << 0 << "Gravado "
                                      << QStringList{"BRUNO FORA", "Período: @-45 à @-30"} << QStringList{"ANA LISTA"};
        QTest::newRow("modelo e intervalo")
            << QStringList{"BolsasColetadas2", "data=@-1", "b1=700106", "b2=700107"} << 0 << "Gravado "
            << QStringList{"Sorologia", "Data Col.: @-1 - Entre as Bolsas 700106 e 700107", "700106", "700107"}
            << QStringList{"700105"};
        QTest::newRow("autoclave") << QStringList{"BolsasAutoclavadas", "d1=@-4", "d2=@-2"} << 0 << "Gravado "
                                   << QStringList{"700201", "700202"} << QStringList{"700203"};
        // Exit 3 means no data and 2 a bad or missing filter; in both cases no file is written.
        QTest::newRow("sem dados") << QStringList{"RelDoacoes", "d1=@-300", "d2=@-290"} << 3
                                   << "Não há dados para apresentar neste período!" << QStringList{} << QStringList{};
        QTest::newRow("campanha exigida") << QStringList{"DCampanha"} << 2 << "Selecione uma Campanha!" << QStringList{}
                                          << QStringList{};
        QTest::newRow("data invalida") << QStringList{"RelDoacoes", "d1=31/02/2026"} << 2 << "data inválida para d1"
                                       << QStringList{} << QStringList{};
        QTest::newRow("filtro desconhecido") << QStringList{"RelDoacoes", "xData1=01/01/2026"} << 2
                                             << "filtro desconhecido: xdata1" << QStringList{} << QStringList{};
        QTest::newRow("opcao invalida") << QStringList{"BolsasFracionadas", "base=Outra"} << 2 << "opção inválida para base"
                                        << QStringList{} << QStringList{};
    }
    void relatorios()
    {
        QFETCH(QStringList, args);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        QFETCH(QStringList, presentes);
        QFETCH(QStringList, ausentes);
        // Replaces each @n with dia(n), e.g. "@-37" becomes the date 37 days before hoje; the
        // match restarts from the beginning after each replacement, until no marker is left.
        const auto datas = [this](QString s) {
            static const QRegularExpression re(QStringLiteral("@(-?\\d+)"));
            QRegularExpressionMatch m;
            while ((m = re.match(s)).hasMatch())
                s.replace(m.capturedStart(), m.capturedLength(), dia(m.captured(1).toInt()));
            return s;
        };
        const QString out = env->dir + QStringLiteral("/saida.pdf");
        // A file left by an earlier row would otherwise satisfy the existence check.
        QFile::remove(out);
        QStringList linha{QStringLiteral("report"), args.first(), QStringLiteral("--database"), env->dbPath,
                          QStringLiteral("--out"), out, QStringLiteral("--templates"), env->reportDir};
        // Each item after the report name becomes one --param, with its dates expanded.
        for (const QString &p : args.mid(1))
            linha << QStringLiteral("--param") << datas(p);
        const Result r = runAdmin(env->dir, linha);
        QVERIFY2(r.code == codigo, qPrintable(QString::number(r.code) + r.out + r.err));
        QVERIFY2((r.out + r.err).contains(mensagem), qPrintable(r.out + r.err));
        // The file must exist exactly when the status is 0.
        QCOMPARE(QFile::exists(out), codigo == 0);
        if (codigo != 0)
            return;
        const QString texto = textoPdf(out);
        for (const QString &p : presentes)
            QVERIFY2(texto.contains(datas(p)), qPrintable(datas(p) + "\n---\n" + texto));
        // The absent texts carry no @ markers, so they are compared as written.
        for (const QString &a : ausentes)
            QVERIFY2(!texto.contains(a), qPrintable(a + "\n---\n" + texto));
    }
};

QTEST_MAIN(TestAdminRelatorios)
#include "tst_admin_relatorios.moc"
