// cruorix-admin export-nat: the file of a period as the window writes it, the window's
// messages, exit status 0 only when the file is there, and nothing left on a failure.
#include "../reports/NatFixture.h"
#include "support/TestEnv.h"

#include "db/Database.h"
#include "db/Query.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// code stays -1 when the child times out or crashes, so no expected exit status can match by
// accident.
struct Result {
    int code = -1;
    QString out, err;
};

// Same harness as the check test, with export-nat as the first argument, but it allows 120 s.
Result runAdmin(const TestEnv &env, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert(QStringLiteral("CRUORIX_INI"), env.iniPath);
    pe.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(pe);
    p.start(TestEnv::binDir() + QStringLiteral("/cruorix-admin"), QStringList{QStringLiteral("export-nat")} + args);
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

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// instead of failing to read.
QByteArray leArquivo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// the fixture's rows, written while no other program has the file open
void carregaFixture(const TestEnv &env)
{
    db::Database d(QStringLiteral("t"));
    d.connect({env.dbPath});
    db::Transaction tr(d, QStringLiteral("t"));
    for (const QString &s : natfixture::sql()) {
        db::Query q(tr, s);
        q.exec();
    }
    db::Query u(tr, QStringLiteral("insert into USUARIOS (CODUSUARIO, USUARIO) values (9101, 'JOSÉ DA SILVA')"));
    u.exec();
    tr.commit();
}

} // namespace

class TestExportNat : public QObject {
    Q_OBJECT
private slots:
    void periodToFile()
    {
        TestEnv env;
        carregaFixture(env);
        const QString out = env.dir + QStringLiteral("/nat.txt");
        // Every run gets the same database and the same --out path, so the second run overwrites
        // the first file.
        const auto base = [&](const QString &de, const QString &ate) {
            return QStringList{QStringLiteral("--from"), de, QStringLiteral("--to"), ate, QStringLiteral("--database"),
                               env.dbPath, QStringLiteral("--out"), out};
        };

        // the two serology dates of the fixture: every line but the header as written by hand
        Result r = runAdmin(env, base(QStringLiteral("10/12/2026"), QStringLiteral("11/12/2026")));
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.contains(QStringLiteral("Arquivo gerado com sucesso!")));
        // Lines end in CR LF and are split only on LF, so each element keeps its trailing CR,
        // which the header pattern expects.
        const QList<QByteArray> linhas = leArquivo(out).split('\n');
        QList<QByteArray> esperadas =
            leArquivo(TestEnv::sourceDir() + QStringLiteral("/tests/reports/fixtures/gsmnat_esperado.txt")).split('\n');
        QCOMPARE(linhas.size(), 7); // six lines and the empty rest after the last CR LF
        // Only the header holds server time, so every line after it is compared with the
        // hand-written file as it is.
        QCOMPARE(linhas.mid(1), esperadas.mid(1));
        // the header: the server's date and time, no user, and its own check value
        const QByteArray cab = linhas.first();
        // The file is Latin-1, so \x{00C7} matches the Ç of SERVIÇO. The operator field is empty,
        // and the line ends in two upper hex digits and a CR.
        QVERIFY2(QRegularExpression(QStringLiteral("^DATA;\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d;SERVI\\x{00C7}O;"
                                                   "00 - BA - VALDORIM;OPERADOR;;[0-9A-F]{2}\\r$"))
                     .match(QString::fromLatin1(cab))
                     .hasMatch(),
                 cab.constData());
        unsigned soma = 0;
        // The header ends in ";XX" and CR. Cutting four bytes leaves everything before that last
        // ";". The sum is taken mod 256: a sum of 1234 gives 210, written D2.
        for (const char c : cab.left(cab.size() - 4)) // up to the ";" before the check value
            soma += static_cast<unsigned char>(c);
        QCOMPARE(cab.mid(cab.size() - 3, 2).toInt(nullptr, 16), int(soma % 256));

        // the operator named in the header
        r = runAdmin(env, base(QStringLiteral("10/12/2026"), QStringLiteral("10/12/2026")) +
                              QStringList{QStringLiteral("--user"), QStringLiteral("josé da silva")});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY(leArquivo(out).split('\r').first().contains(QByteArray(";OPERADOR;JOS\xC9 DA SILVA;")));
        QCOMPARE(leArquivo(out).count('\n'), 5); // two samples on that day
    }

    // Exit 1 marks a run that found no data or could not write; exit 2 marks bad arguments. An "@"
    // in a path stands for the test's directory.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no sample") << QStringList{QStringLiteral("--from"), QStringLiteral("01/11/2026"), QStringLiteral("--to"),
                                                  QStringLiteral("30/11/2026")}
                                   << 1 << "Não há dados para gerar arquivo de exp. gsm nat";
        QTest::newRow("bad date") << QStringList{QStringLiteral("--from"), QStringLiteral("2026-12-10"), QStringLiteral("--to"),
                                                 QStringLiteral("11/12/2026")}
                                  << 2 << "as datas são escritas DD/MM/AAAA";
        // A day that does not exist gets the same message as a wrongly written date.
        QTest::newRow("no such day") << QStringList{QStringLiteral("--from"), QStringLiteral("31/11/2026"), QStringLiteral("--to"),
                                                    QStringLiteral("11/12/2026")}
                                     << 2 << "as datas são escritas DD/MM/AAAA";
        QTest::newRow("backwards") << QStringList{QStringLiteral("--from"), QStringLiteral("11/12/2026"), QStringLiteral("--to"),
                                                  QStringLiteral("10/12/2026")}
                                   << 2 << "o período deve ir para a frente e ter no máximo 366 dias";
        // From 01/01/2025 to 11/12/2026 is more than 366 days.
        QTest::newRow("over a year") << QStringList{QStringLiteral("--from"), QStringLiteral("01/01/2025"), QStringLiteral("--to"),
                                                    QStringLiteral("11/12/2026")}
                                     << 2 << "o período deve ir para a frente e ter no máximo 366 dias";
        QTest::newRow("no --to") << QStringList{QStringLiteral("--from"), QStringLiteral("10/12/2026")} << 2 << "uso: cruorix-admin export-nat";
        QTest::newRow("unknown user") << QStringList{QStringLiteral("--from"), QStringLiteral("10/12/2026"), QStringLiteral("--to"),
                                                     QStringLiteral("11/12/2026"), QStringLiteral("--user"), QStringLiteral("NINGUEM")}
                                      << 2 << "usuário não encontrado: NINGUEM";
        // "@/nao/existe" points inside the test directory, where no such folder exists. Only the
        // "Erro: " prefix is fixed.
        QTest::newRow("folder not there") << QStringList{QStringLiteral("--from"), QStringLiteral("10/12/2026"), QStringLiteral("--to"),
                                                         QStringLiteral("11/12/2026"), QStringLiteral("--out"),
                                                         QStringLiteral("@/nao/existe/nat.txt")}
                                          << 1 << "Erro: ";
    }
    // The fixture is loaded for every row, so "no sample" comes from the period and not from an
    // empty database. Whichever --out was used must not exist after a refusal.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        TestEnv env;
        carregaFixture(env);
        QString out = env.dir + QStringLiteral("/nat.txt");
        // The arguments are changed in place through the reference, so the replaced paths are the
        // ones passed on.
        for (QString &a : args)
            a.replace(QLatin1Char('@'), env.dir);
        // A row that names its own --out keeps it, and that path is the one checked. Otherwise the
        // default nat.txt is added.
        if (args.contains(QStringLiteral("--out")))
            out = args.at(args.indexOf(QStringLiteral("--out")) + 1);
        else
            args << QStringLiteral("--out") << out;
        args << QStringLiteral("--database") << env.dbPath;
        const Result r = runAdmin(env, args);
        QCOMPARE(r.code, code);
        QVERIFY2((r.out + r.err).contains(message), qPrintable(r.out + r.err));
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_MAIN(TestExportNat)
#include "tst_exportnat.moc"
