// cruorix-admin as an administrator runs it: init-db builds a whole database or
// nothing, refuses bad arguments and a database in use, says what an earlier run
// left, shows progress on a terminal and ends cleanly on a signal; report finds its
// template and its data by one rule.
#include "admin/AdminDb.h"
#include "admin/InitDb.h"
#include "core/DataModule.h"
#include "core/Senha.h"
#include "db/Query.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

// The program under test, taken from the test environment's binary folder; each case starts it as
// a separate process, so exit status and output are checked as an administrator would see them.
QString admin() { return TestEnv::binDir() + QStringLiteral("/cruorix-admin"); }

// Builds the environment of every run. CRUORIX_COLETA_PASSWORD is removed so an inherited value
// cannot turn the generated-password case into the environment case; only
// demoCollectionUserPassword sets it again, through extraEnv. The offscreen platform lets the
// program start with no display.
QProcessEnvironment adminEnv(const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CRUORIX_ADMIN_PASSWORD"), QStringLiteral("segredo"));
    env.remove(QStringLiteral("CRUORIX_COLETA_PASSWORD"));
    env.insert(QStringLiteral("CRUORIX_INI"), dir + QStringLiteral("/nenhum.ini")); // defaults only
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// code keeps -1 when the run timed out or crashed, so a comparison with any real exit status
// fails.
struct Result {
    int code = -1;
    QString out, err;
};

// Runs the program to its end with adminEnv plus extraEnv, whose entries override variables of the
// same name. It returns the exit status and both outputs decoded as UTF-8.
Result runAdmin(const QString &dir, const QStringList &args, int timeoutMs = 120000,
                const QHash<QString, QString> &extraEnv = {})
{
    QProcess p;
    QProcessEnvironment env = adminEnv(dir);
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(admin(), args);
    Result r;
    // On timeout the process is killed and waited for, so it does not outlive the test; the result
    // keeps code -1 and empty output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash counts as -1 rather than whatever exitCode holds after an abnormal end.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Polls cond every 20 ms until it holds, or returns false once more than ms have passed; with
// 30000 that is at most about 1500 polls.
bool waitFor(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

// Every case shares one temporary folder, so each uses its own file name there, and sinal.fdb is
// removed at the start of each row that reuses it.
class TestAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Stops the whole run early if the temporary folder could not be made, since every case writes
    // into it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Only plain decimal digits from 0 to 10000000 are accepted. A leading blank, hex, a sign, an
    // exponent, an empty text and a value past int's range must each give -1.
    void demoNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("plain") << "2000" << 2000;
        QTest::newRow("bound") << "10000000" << 10000000;
        QTest::newRow("past the bound") << "10000001" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("hex") << "0x10" << -1;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("exponent") << "1e3" << -1;
        QTest::newRow("blank") << " 5" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("huge") << "99999999999999999999" << -1;
    }

    // Besides the parser, each refused text is given to the program itself, to show the refusal
    // happens before anything is written.
    void demoNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(parseDemoPersons(text), expected);
        // Accepted values end the case here; only the parser is checked for them.
        if (expected >= 0)
            return;
        // refused before anything is made: a message and a non-zero status, no database
        const QString db = path(QStringLiteral("demo-recusado.fdb"));
        const Result r = runAdmin(m_dir.path(), {QStringLiteral("init-db"), db, QStringLiteral("--demo"), text});
        // Status 2 with the range message, and neither the database nor its .init-db.tmp file may
        // exist afterwards.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--demo recebe um número inteiro de pessoas de 0 a 10000000")), qPrintable(r.err));
        QVERIFY(!QFile::exists(db));
        QVERIFY(!QFile::exists(db + QStringLiteral(".init-db.tmp")));
    }

    // A finished database has everything a run switches off while it loads.
    void builtDatabaseIsComplete()
    {
        const QString db = path(QStringLiteral("completo.fdb"));
        // A demo of 300 people; the PACIENTEDOADOR count below must then be exactly 300.
        const Result r = runAdmin(m_dir.path(), {QStringLiteral("init-db"), db, QStringLiteral("--demo"), QStringLiteral("300")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("Criado %1 em ").arg(db)));
        // QProcess reads the output through pipes, so the program sees no terminal; the absence of
        // '%' on stderr shows the progress lines were left out.
        QVERIFY(!r.err.contains(QLatin1Char('%'))); // no progress lines when the output is not a terminal
        QVERIFY(!QFile::exists(db + QStringLiteral(".init-db.tmp")));
        db::Database d(QStringLiteral("t"));
        d.connect({db});
        // missingInDatabase lists what the database lacks; in incompleteDatabaseIsDescribed below,
        // an inactive index, a dropped foreign key, forced writes off and a generator behind its
        // table give four entries. An empty list means none of them.
        QCOMPARE(missingInDatabase(d, foreignKeysOfSchema()), QStringList());
        db::Transaction tr(d, QStringLiteral("t"));
        db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM PACIENTEDOADOR"));
        q.open();
        QCOMPARE(q.value(0).toInt(), 300);
    }

    // The demo's collection user can log in (and so seat a donor): its password comes from
    // CRUORIX_COLETA_PASSWORD, or is made by the run and shown once on its output; either
    // way the database keeps only a hash. The rest of the staff have none.
    void demoCollectionUserPassword_data()
    {
        QTest::addColumn<QString>("doAmbiente"); // CRUORIX_COLETA_PASSWORD; empty: not set
        QTest::newRow("from the environment") << "cadeira-7";
        QTest::newRow("generated and shown once") << "";
    }

    void demoCollectionUserPassword()
    {
        QFETCH(QString, doAmbiente);
        // Each row writes its own file, so the two rows never meet the same database.
        const QString db = path(doAmbiente.isEmpty() ? QStringLiteral("coleta-gerada.fdb") : QStringLiteral("coleta-ambiente.fdb"));
        QHash<QString, QString> extra;
        // The variable is set only for the environment row; adminEnv removed it for the other.
        if (!doAmbiente.isEmpty())
            extra.insert(QStringLiteral("CRUORIX_COLETA_PASSWORD"), doAmbiente);
        const Result r = runAdmin(m_dir.path(), {QStringLiteral("init-db"), db, QStringLiteral("--demo"), QStringLiteral("20")},
                                  120000, extra);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The line printed when the run makes the password: ten letters or digits. MultilineOption
        // lets ^ and $ match at each line of the output rather than only at its ends.
        static const QRegularExpression linha(QStringLiteral("^Usuário de coleta COLETA\\.DEMO, senha ([A-Za-z0-9]{10}) "
                                                             "\\(mostrada só desta vez; guarde-a\\)$"),
                                              QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = linha.match(r.out);
        QString senha = doAmbiente;
        // Generated case: the password must appear exactly once on stdout and never on stderr.
        if (doAmbiente.isEmpty()) {
            QVERIFY2(m.hasMatch(), qPrintable(r.out));
            senha = m.captured(1);
            QCOMPARE(r.out.count(senha), 1);
            QVERIFY(!r.err.contains(senha));
        } else {
            // Environment case: no generated-password line, and the given password is echoed on
            // neither output.
            QVERIFY2(!m.hasMatch() && !r.out.contains(doAmbiente) && !r.err.contains(doAmbiente), qPrintable(r.out + r.err));
        }
        db::Database d(QStringLiteral("t"));
        d.connect({db});
        db::Transaction tr(d, QStringLiteral("t"));
        // Only demo users with a password: exactly one row, COLETA.DEMO; the next() followed by
        // eof() shows there is no second.
        db::Query q(tr, QStringLiteral("SELECT USUARIO, SENHA FROM USUARIOS WHERE USUARIO LIKE '%.DEMO' AND SENHA IS NOT NULL"));
        q.open();
        QVERIFY(!q.eof());
        QCOMPARE(q.value(0).toString(), QStringLiteral("COLETA.DEMO"));
        const QString guardada = q.value(1).toString();
        // The stored value must be a hash, and it must verify against the password that was
        // printed or given.
        QVERIFY(isHashSenha(guardada));
        QCOMPARE(verificaSenha(guardada, senha, kDefaultChaveEmbaralhamento), ResultadoSenha::Valida);
        q.next();
        QVERIFY(q.eof());
    }

    // On a terminal each phase shows its percentage.
    void progressOnATerminal()
    {
        // script(1) runs the command under a pseudo-terminal, so the program believes it writes to
        // a terminal; without it the case is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("no script(1) to give the program a terminal");
        const QString db = path(QStringLiteral("progresso.fdb"));
        QProcess p;
        p.setProcessEnvironment(adminEnv(m_dir.path()));
        // -q quiet, -e returns the child's exit status, -c runs the command; the typescript goes
        // to /dev/null and the screen is read from script's own output.
        p.start(QStringLiteral("script"), {QStringLiteral("-qec"),
                                            QStringLiteral("'%1' init-db '%2' --demo 300").arg(admin(), db),
                                            QStringLiteral("/dev/null")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QString screen = QString::fromUtf8(p.readAll());
        // Each phase must reach 100%, with one or more spaces between its name and the percentage.
        for (const char *fase : {"Esquema", "Demo: pessoas", "Demo: doações", "Demo: índices", "Demo: chaves estrangeiras",
                                 "Verificação"})
            QVERIFY2(screen.contains(QRegularExpression(QStringLiteral("%1 +100%").arg(QRegularExpression::escape(QString::fromUtf8(fase))))),
                     qPrintable(screen.right(2000)));
        // An intermediate 1% to 99% for the donations phase shows progress is drawn along the way,
        // not only at the end.
        QVERIFY(screen.contains(QRegularExpression(QStringLiteral("Demo: doações +[1-9][0-9]?%"))));
    }

    // SIGTERM or SIGINT during the work: the program ends in a few seconds with a non-zero
    // status and leaves neither the database nor its temporary file; a database it was
    // replacing stays as it was.
    void signalLeavesNothing_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("delayMs"); // after the temporary file appears
        // A delay of 0 signals as soon as the temporary file appears, in the schema phase; 1500 ms
        // reaches the demo phase. The Running check before the signal makes sure the run had not
        // already ended.
        QTest::newRow("SIGTERM in the schema") << int(SIGTERM) << false << 0;
        QTest::newRow("SIGTERM in the demo") << int(SIGTERM) << false << 1500;
        QTest::newRow("SIGINT in the demo") << int(SIGINT) << false << 1500;
        QTest::newRow("SIGTERM replacing a database") << int(SIGTERM) << true << 1500;
    }

    void signalLeavesNothing()
    {
        QFETCH(int, sinal);
        QFETCH(bool, existing);
        QFETCH(int, delayMs);
        const QString db = path(QStringLiteral("sinal.fdb"));
        const QString tmp = db + QStringLiteral(".init-db.tmp");
        // All rows share sinal.fdb, so whatever an earlier row left is removed first.
        QFile::remove(db);
        if (existing) {
            // Replacing case: a copy of the template database, made writable, with ADMIN's SETOR
            // set to 'Marca' so the check below can tell the same database from a rebuilt one.
            QVERIFY(QFile::copy(qEnvironmentVariable("CRUORIX_TEMPLATE_DB"), db));
            QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            db::Database d(QStringLiteral("t"));
            d.connect({db});
            db::Transaction tr(d, QStringLiteral("t"));
            d.executeImmediate(QStringLiteral("UPDATE USUARIOS SET SETOR = 'Marca' WHERE USUARIO = 'ADMIN'"), tr);
            tr.commit();
        }
        QProcess p;
        p.setProcessEnvironment(adminEnv(m_dir.path()));
        // 400000 people keep the run working long enough to be signalled mid-way; --force only
        // when replacing.
        QStringList args{QStringLiteral("init-db"), db, QStringLiteral("--demo"), QStringLiteral("400000")};
        if (existing)
            args << QStringLiteral("--force");
        p.start(admin(), args);
        QVERIFY(p.waitForStarted());
        // The temporary file appearing marks the start of the work; up to 30 s is allowed for it.
        QVERIFY(waitFor([&] { return QFile::exists(tmp); }, 30000));
        QThread::msleep(delayMs);
        QCOMPARE(p.state(), QProcess::Running);
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), sinal);
        QVERIFY2(p.waitForFinished(10000), "the program did not end on the signal");
        // It must end within 5 s; the 10 s wait above is only the bound that turns a hang into a
        // failure with a message.
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // A handled signal ends normally with 128 plus its number: SIGTERM (15) gives 143 and
        // SIGINT (2) gives 130.
        QCOMPARE(p.exitCode(), 128 + sinal);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The message names the signal and the path, and says whether the database stayed as it
        // was or was not created.
        QVERIFY2(err.contains(QStringLiteral("init-db interrompido (%1): %2 %3")
                                     .arg(QLatin1String(sinal == SIGINT ? "SIGINT" : "SIGTERM"), db,
                                          existing ? QStringLiteral("ficou como estava") : QStringLiteral("não foi criado"))),
                 qPrintable(err));
        QVERIFY(!QFile::exists(tmp));
        if (existing) {
            // the same database, whole
            db::Database d(QStringLiteral("t"));
            d.connect({db});
            db::Transaction tr(d, QStringLiteral("t"));
            db::Query q(tr, QStringLiteral("SELECT SETOR FROM USUARIOS WHERE USUARIO = 'ADMIN'"));
            q.open();
            // 'Marca' still being there shows the old database was neither replaced nor touched.
            QCOMPARE(q.value(0).toString(), QStringLiteral("Marca"));
            q.close();
            QCOMPARE(missingInDatabase(d, foreignKeysOfSchema()), QStringList());
        } else {
            QVERIFY(!QFile::exists(db));
        }
    }

    // Killed outright, a run leaves only its temporary file; the next run says so, removes
    // it and builds the database.
    void killedRunIsCleanedUpByTheNext()
    {
        // p.kill() sends SIGKILL, which no handler can catch, so unlike the signal case the
        // temporary file is left behind.
        const QString db = path(QStringLiteral("morto.fdb"));
        const QString tmp = db + QStringLiteral(".init-db.tmp");
        QProcess p;
        p.setProcessEnvironment(adminEnv(m_dir.path()));
        p.start(admin(), {QStringLiteral("init-db"), db, QStringLiteral("--demo"), QStringLiteral("400000")});
        QVERIFY(waitFor([&] { return QFile::exists(tmp); }, 30000));
        QThread::msleep(1000);
        p.kill();
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(!QFile::exists(db));
        QVERIFY(QFile::exists(tmp));
        // The next run, without --demo, must report the leftover by its path, remove it and then
        // build the database.
        const Result r = runAdmin(m_dir.path(), {QStringLiteral("init-db"), db});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Encontrado %1, o banco inacabado de um init-db interrompido: removendo-o.").arg(tmp)),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(tmp));
        db::Database d(QStringLiteral("t"));
        d.connect({db});
        QCOMPARE(missingInDatabase(d, foreignKeysOfSchema()), QStringList());
    }

    // A database left half-made (by an older version, or by hand) is described, not just "exists".
    void incompleteDatabaseIsDescribed()
    {
        const QString db = path(QStringLiteral("incompleto.fdb"));
        QVERIFY(QFile::copy(qEnvironmentVariable("CRUORIX_TEMPLATE_DB"), db));
        QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Number of foreign keys in the schema, used in the expected message as "N-1 de N" after
        // one is dropped.
        int chaves = 0;
        {
            db::Database d(QStringLiteral("t"));
            db::ConnectParams params {db};
            // Connecting with forcedWrites 0 turns forced writes off for the file, one of the four
            // defects reported below.
            params.forcedWrites = 0;
            d.connect(params);
            db::Transaction tr(d, QStringLiteral("t"));
            // A dropped foreign key, an inactive index and a generator set to 0 while USUARIOS
            // holds CODUSUARIO 1.
            d.executeImmediate(QStringLiteral("ALTER TABLE MUNICIPIOS DROP CONSTRAINT FK_MUNICIPIOS_ESTADO"), tr);
            d.executeImmediate(QStringLiteral("ALTER INDEX IX_PACIENTEDOADOR_NOME_UPPER INACTIVE"), tr);
            d.executeImmediate(QStringLiteral("SET GENERATOR CODUSUARIO TO 0"), tr);
            tr.commit();
            chaves = foreignKeysOfSchema();
        }
        // Without --force the program refuses with status 1 and lists each defect in a fixed order
        // and wording.
        const Result r = runAdmin(m_dir.path(), {QStringLiteral("init-db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("%1 já existe, mas está incompleto (índices inativos: IX_PACIENTEDOADOR_NOME_UPPER; "
                                               "%2 de %3 chaves estrangeiras; gravação forçada desligada; gerador CODUSUARIO "
                                               "em 0, atrás de USUARIOS.CODUSUARIO em 1): restos de um init-db interrompido? "
                                               "Use --force para substituí-lo").arg(db).arg(chaves - 1).arg(chaves)),
                 qPrintable(r.err));
        {
            db::Database d(QStringLiteral("t")); // left as it was
            d.connect({db});
            // The refusal changed nothing: the four defects are still there.
            QCOMPARE(missingInDatabase(d, chaves).size(), 4);
        }
        // --force replaces it with a whole one
        const Result f = runAdmin(m_dir.path(), {QStringLiteral("init-db"), db, QStringLiteral("--force")});
        QVERIFY2(f.code == 0, qPrintable(f.err));
        db::Database d(QStringLiteral("t"));
        d.connect({db});
        QCOMPARE(missingInDatabase(d, chaves), QStringList());
    }

    // --force never deletes a database that another process has open.
    void forceRefusedWhileOpen()
    {
        const QString db = path(QStringLiteral("aberto.fdb"));
        QVERIFY(QFile::copy(qEnvironmentVariable("CRUORIX_TEMPLATE_DB"), db));
        QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        {
            // This connection stays open, with its committed update, for the whole block, so the
            // program sees the file in use by another process.
            db::Database other(QStringLiteral("workstation")); // this test process is the other program
            other.connect({db});
            db::Transaction tr(other, QStringLiteral("t"));
            db::Query q(tr, QStringLiteral("UPDATE USUARIOS SET SETOR = 'Em uso' WHERE USUARIO = 'ADMIN'"));
            q.exec();
            tr.commit();
            // Even with --force: status 1, the in-use message, and no temporary file started.
            const Result r = runAdmin(m_dir.path(), {QStringLiteral("init-db"), db, QStringLiteral("--force")});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("%1 está aberto em outro programa (uma estação, um servidor ou outra "
                                                   "ferramenta): feche-o antes de substituí-lo. Nada foi alterado.").arg(db)),
                     qPrintable(r.err));
            QVERIFY(!QFile::exists(db + QStringLiteral(".init-db.tmp")));
            // still the same database, still usable by its program
            db::Query s(tr, QStringLiteral("SELECT SETOR FROM USUARIOS WHERE USUARIO = 'ADMIN'"));
            s.open();
            QCOMPARE(s.value(0).toString(), QStringLiteral("Em uso"));
        }
        // closed: now it is replaced
        const Result r = runAdmin(m_dir.path(), {QStringLiteral("init-db"), db, QStringLiteral("--force")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        db::Database d(QStringLiteral("t"));
        d.connect({db});
        db::Transaction tr(d, QStringLiteral("t"));
        db::Query s(tr, QStringLiteral("SELECT SETOR FROM USUARIOS WHERE USUARIO = 'ADMIN'"));
        s.open();
        QCOMPARE(s.value(0).toString(), QStringLiteral("Administração"));
    }

    // The report's template and its data are found by the same rule; a report without data
    // for this command is an error, not an empty file.
    void reportDataFoundLikeItsTemplate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // The template name is matched without regard to case; CarteiraCarta and etiqsangria are
        // templates this command has no data for, so status 1 and no file.
        QTest::newRow("exact") << "MotivoRejeicao" << 0 << "Gravado ";
        QTest::newRow("lower case") << "motivorejeicao" << 0 << "Gravado ";
        QTest::newRow("upper case") << "MOTIVOREJEICAO" << 0 << "Gravado ";
        QTest::newRow("no data for it") << "CarteiraCarta" << 1 << "relatório CarteiraCarta: este comando não tem os dados dele";
        QTest::newRow("no data, other case") << "etiqsangria" << 1 << "relatório etiqsangria: este comando não tem os dados dele";
    }

    void reportDataFoundLikeItsTemplate()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(QString, message);
        // A fresh database and report template folder for each row.
        TestEnv env;
        const QString out = env.dir + QStringLiteral("/relatorio.csv");
        const Result r = runAdmin(env.dir, {QStringLiteral("report"), name, QStringLiteral("--database"), env.dbPath,
                                            QStringLiteral("--out"), out, QStringLiteral("--templates"), env.reportDir});
        QCOMPARE(r.code, code);
        QVERIFY2((r.out + r.err).contains(message), qPrintable(r.out + r.err));
        if (code != 0) {
            QVERIFY(!QFile::exists(out));
            return;
        }
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(f.readAll());
        // More than 20 CRLF line ends shows the CSV holds the list of reasons and not just a
        // header.
        QVERIFY2(csv.count(QStringLiteral("\r\n")) > 20, qPrintable(csv.left(500))); // the reasons, not an empty list
    }
};

QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
