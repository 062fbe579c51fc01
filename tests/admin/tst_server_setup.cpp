// cruorix-admin server-setup against the test server (skipped without one): the database and the
// user it makes, the program working through that user's INI lines, and what the user must not do.
#include "core/DataModule.h"
#include "db/AttachRole.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "reports/RegrasADMDoacoes.h"
#include "support/Helpers.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Result {
    int code = -1;
    QString out, err;
};

// Runs cruorix-admin server-setup with the given administrator in ISC_USER and ISC_PASSWORD and
// waits up to 240 seconds; the Result keeps code -1 on a timeout or an abnormal end.
Result setup(const QStringList &args, const QString &adminUser, const QString &adminPassword)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CRUORIX_ADMIN_PASSWORD"), QStringLiteral("segredo"));
    // The INI variable names a file that does not exist and the database password variable is
    // removed, so neither an INI path nor a password set in the calling shell is passed on to the
    // child.
    env.insert(QStringLiteral("CRUORIX_INI"), QStringLiteral("/nonexistent/CRUORIX.INI"));
    env.insert(QStringLiteral("ISC_USER"), adminUser);
    env.insert(QStringLiteral("ISC_PASSWORD"), adminPassword);
    env.remove(QStringLiteral("CRUORIX_DB_PASSWORD"));
    p.setProcessEnvironment(env);
    p.start(TestEnv::binDir() + QStringLiteral("/cruorix-admin"), QStringList{QStringLiteral("server-setup")} + args);
    Result r;
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The error of a statement run as 'params' (empty when it went through).
QString falhaDe(const db::ConnectParams &params, const QString &sql, bool comoAdministrador = false)
{
    // Sets the attach role for the connection made below and clears it in its destructor, which
    // also runs when the statement throws, so a failed check made as administrator does not leave
    // RDB$ADMIN set for the next connection.
    struct Papel {
        explicit Papel(bool admin) { db::setAttachRole(admin ? QStringLiteral("RDB$ADMIN") : QString()); }
        ~Papel() { db::setAttachRole({}); }
    } papel(comoAdministrador);
    // Connection errors and statement errors both end in the catch, so a non-empty result means
    // the statement did not go through for either reason.
    try {
        db::Database d(QStringLiteral("check"));
        d.connect(params);
        db::Transaction tr(d, QStringLiteral("check"));
        d.executeImmediate(sql, tr);
        // The commit is inside the try, so a refusal that only shows at commit also counts as a
        // failure.
        tr.commit();
        return {};
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

class TestServerSetup : public QObject {
    Q_OBJECT

    QString m_server, m_admin, m_adminPassword;
    QString m_path, m_user;

    // Connection parameters of the server administrator on this run's database.
    db::ConnectParams adminParams() const { return {m_path, m_admin, m_adminPassword}; }

private slots:
    void initTestCase()
    {
        m_server = qEnvironmentVariable("CRUORIX_TEST_SERVER");
        m_admin = qEnvironmentVariable("CRUORIX_TEST_SERVER_ADMIN");
        m_adminPassword = qEnvironmentVariable("CRUORIX_TEST_SERVER_ADMIN_PASSWORD");
        // A random number from 100000 up to but excluding 999999 names both the database and the
        // user, e.g. 123456 gives setup_123456.fdb and CRUORIX_T123456, so runs against a shared
        // server do not meet each other's leftovers.
        const quint32 n = QRandomGenerator::global()->bounded(100000u, 999999u);
        m_path = m_server + QStringLiteral("/setup_%1.fdb").arg(n);
        m_user = QStringLiteral("CRUORIX_T%1").arg(n);
    }

    void cleanupTestCase()
    {
        // Without a server or an administrator nothing was created, so there is nothing to remove.
        if (m_server.isEmpty() || m_admin.isEmpty())
            return;
        // Errors are ignored here and below, since the user and the database exist only when the
        // main test got far enough to make them.
        falhaDe(adminParams(), QStringLiteral("DROP USER %1").arg(m_user), true); // the security database is shared
        // The database is dropped with the RDB$ADMIN role; the role is cleared after the try, so
        // it is cleared also when the connect or the drop throws.
        db::setAttachRole(QStringLiteral("RDB$ADMIN"));
        try {
            db::Database d(QStringLiteral("drop"));
            d.connect(adminParams());
            d.drop();
        } catch (const std::exception &) {
        }
        db::setAttachRole({});
    }

    // Arguments refused before anything is done (no server needed).
    void refusesWrongArguments_data()
    {
        // Each row gives the arguments and a fragment that must appear on standard error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("local file") << QStringList{QStringLiteral("--database"), QStringLiteral("/tmp/x.fdb")}
                                    << QStringLiteral("SERVIDOR[/PORTA]:CAMINHO");
        QTest::newRow("SYSDBA") << QStringList{QStringLiteral("--database"), QStringLiteral("srv:/x.fdb"), QStringLiteral("--user"), QStringLiteral("sysdba")}
                                << QStringLiteral("--user recebe");
        QTest::newRow("quote in the user") << QStringList{QStringLiteral("--database"), QStringLiteral("srv:/x.fdb"), QStringLiteral("--user"), QStringLiteral("A\"B")}
                                           << QStringLiteral("--user recebe");
        QTest::newRow("odd host") << QStringList{QStringLiteral("--database"), QStringLiteral("srv:/x.fdb"), QStringLiteral("--host"), QStringLiteral("a b")}
                                  << QStringLiteral("--host recebe");
        QTest::newRow("no database") << QStringList{QStringLiteral("--user"), QStringLiteral("X")} << QStringLiteral("uso:");
    }

    void refusesWrongArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // SYSDBA with an empty password and no real server: the arguments must be refused before
        // any connection, with exit code 2 and nothing on standard output.
        const Result r = setup(args, QStringLiteral("SYSDBA"), QString());
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // The whole path: created, the program works through the printed lines, the user is held
    // to rows and procedures, and a second run grants what is new and keeps the password.
    void setsUpADatabaseAndItsUser()
    {
        if (m_server.isEmpty())
            QSKIP("no test server (CRUORIX_TEST_SERVER): scripts/test.sh starts one");
        if (m_admin.isEmpty())
            QSKIP("the test server has no administrator login (CRUORIX_TEST_SERVER_ADMIN)");
        // The user is passed in lower case while the printed Usuario line is compared with m_user,
        // so the program must print the name in upper case.
        Result r = setup({QStringLiteral("--database"), m_path, QStringLiteral("--user"), m_user.toLower()}, m_admin, m_adminPassword);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        // With MultilineOption "^" matches at the start of any line, so the block may follow other
        // lines; ".+" stops at each line break, and the password must be exactly 24 letters or
        // digits.
        static const QRegularExpression linhas(QStringLiteral("^\\[BancodeDados\\]\\nCaminho=(.+)\\nUsuario=(.+)\\nSenha=([A-Za-z0-9]{24})\\n"),
                                               QRegularExpression::MultilineOption);
        const auto m = linhas.match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        QCOMPARE(m.captured(1), m_path);
        QCOMPARE(m.captured(2), m_user);
        const QString senha = m.captured(3);
        QVERIFY(!r.err.contains(senha)); // shown once, on the output only
        QVERIFY2(r.err.contains(QStringLiteral("Criando %1\n").arg(m_path)), qPrintable(r.err)); // it was not there

        // the program, as a workstation, with the printed lines as its INI
        {
            // A workstation environment whose INI is exactly the printed block plus a [Relatorios]
            // section for its own report folder; the data module must connect through it as the
            // new user.
            TestEnv env(TestEnv::Options{false, true});
            env.writeIni(r.out + QStringLiteral("[Relatorios]\nCaminho=%1\n").arg(env.reportDir));
            MessageRecorder rec;
            TDM *dm = env.startDM();
            CHECK_MESSAGES(rec);
            QVERIFY(dm->connected());
            QCOMPARE(dm->config.usuarioBanco, m_user);
            // rows through generators and triggers, a selectable procedure, the next bag number
            const int pessoa = aux::criaPessoa();
            const int doacao = aux::criaDoacao(pessoa);
            QVERIFY(pessoa > 0 && doacao > 0);
            // The selectable procedure must return the donation just inserted for the person,
            // which shows the user may execute it.
            db::Query h(dm->Transacao1, QStringLiteral("select NDOACAO from P_HISTORICO(:xCodDoador)"));
            h.setParam(QStringLiteral("xCodDoador"), pessoa);
            h.open();
            QVERIFY(!h.eof());
            QCOMPARE(h.value(0).toInt(), doacao);
            h.close();
            // gen_id(NBOLSA, 0) reads the generator without moving it: after DefineProximaBolsa
            // with 700001 it reads 700000, the value just before the next bag.
            DefineProximaBolsa(dm->Transacao1, 700001);
            dm->Transacao1.commit();
            db::Query g(dm->Transacao1, QStringLiteral("select gen_id(NBOLSA, 0) from RDB$DATABASE"));
            g.open();
            QCOMPARE(g.value(0).toLongLong(), qint64(700000));
            g.close();
            // Only a read was made after the commit, so the rollback discards nothing the test
            // needs.
            dm->Transacao1.rollback();
        }

        // what the user cannot do: no structure, no databases, no users
        const db::ConnectParams user {m_path, m_user, senha};
        // Creating a database as the user must throw DbError; should it succeed, the database is
        // dropped before the test fails.
        const QString outro = m_server + QStringLiteral("/outro_%1.fdb").arg(m_user);
        try {
            db::Database d(QStringLiteral("create"));
            d.create({outro, m_user, senha});
            d.drop();
            QFAIL("the user created a database");
        } catch (const db::DbError &) {
        }
        // The part of the server string after its first ':' is checked as a local folder, e.g.
        // "localhost:/srv/fb" gives "/srv/fb", to see that the refused create left no file there.
        const QString pasta = m_server.section(QLatin1Char(':'), 1);
        QVERIFY(!QFileInfo::exists(pasta + QStringLiteral("/outro_%1.fdb").arg(m_user)));
        try {
            db::Database d(QStringLiteral("drop"));
            d.connect(user);
            d.drop();
            QFAIL("the user dropped the database");
        } catch (const db::DbError &) {
        }
        // Each statement must fail as the user: managing the administrator or other users, taking
        // administrator rights, changing the schema, or gaining the right to create databases.
        for (const QString &sql : {QStringLiteral("CREATE USER %1_X PASSWORD 'abc123'").arg(m_user),
                                   QStringLiteral("ALTER USER %1 PASSWORD 'abc123'").arg(m_admin),
                                   QStringLiteral("DROP USER %1").arg(m_admin),
                                   QStringLiteral("ALTER USER %1 GRANT ADMIN ROLE").arg(m_user),
                                   QStringLiteral("GRANT RDB$ADMIN TO USER %1").arg(m_user),
                                   QStringLiteral("CREATE TABLE INTRUSA (X INTEGER)"),
                                   QStringLiteral("DROP TABLE DOACOES"),
                                   QStringLiteral("ALTER TABLE DOACOES ADD INTRUSA INTEGER"),
                                   QStringLiteral("CREATE OR ALTER TRIGGER INTRUSO FOR DOACOES BEFORE INSERT AS BEGIN END"),
                                   QStringLiteral("GRANT CREATE DATABASE TO USER %1").arg(m_user)})
            QVERIFY2(!falhaDe(user, sql).isEmpty(), qPrintable(QStringLiteral("went through: ") + sql));
        // the user is no administrator of the server
        {
            // The role is set only for this attach and cleared straight after, so only this
            // connection reads SEC$USERS as administrator.
            db::setAttachRole(QStringLiteral("RDB$ADMIN"));
            db::Database d(QStringLiteral("admin"));
            d.connect(adminParams());
            db::setAttachRole({});
            db::Transaction tr(d, QStringLiteral("admin"));
            db::Query q(tr, QStringLiteral("select SEC$ADMIN from SEC$USERS where SEC$USER_NAME = :xNome"));
            q.setParam(QStringLiteral("xNome"), m_user);
            q.open();
            QVERIFY(!q.eof());
            QVERIFY(!q.value(0).toBool());
            tr.rollback();
        }

        // a schema upgrade adds a table: a second run grants it and keeps the password
        QCOMPARE(falhaDe(adminParams(), QStringLiteral("CREATE TABLE NOVA_TABELA (X INTEGER)"), true), QString());
        // Before the second run the user has no rights on the table just added.
        QVERIFY(!falhaDe(user, QStringLiteral("INSERT INTO NOVA_TABELA (X) VALUES (1)")).isEmpty());
        // The second run passes --host: the printed Caminho puts the host in place of what comes
        // before the first '/', e.g. "localhost/3051:/srv/setup_1.fdb" becomes
        // "bancodesangue/3051:/srv/setup_1.fdb".
        r = setup({QStringLiteral("--database"), m_path, QStringLiteral("--user"), m_user, QStringLiteral("--host"), QStringLiteral("bancodesangue")},
                  m_admin, m_adminPassword);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QStringLiteral("\nCaminho=bancodesangue%1\n").arg(m_path.mid(m_path.indexOf(QLatin1Char('/'))))),
                 qPrintable(r.out));
        // An existing user's password is not printed again; a commented line says it was kept and
        // how to get a new one.
        QVERIFY(!r.out.contains(QLatin1String("\nSenha=")));
        QVERIFY2(r.out.contains(QStringLiteral("\n; Senha= a senha que %1 já tinha (mantida; --new-password define uma nova)\n")
                                    .arg(m_user)),
                 qPrintable(r.out));
        // No "Criando" on standard error shows the database already existed.
        QVERIFY(!r.err.contains(QStringLiteral("Criando")));
        QCOMPARE(falhaDe(user, QStringLiteral("INSERT INTO NOVA_TABELA (X) VALUES (1)")), QString());

        // --new-password: the old one stops working, the printed one works
        r = setup({QStringLiteral("--database"), m_path, QStringLiteral("--user"), m_user, QStringLiteral("--new-password")},
                  m_admin, m_adminPassword);
        // --new-password prints a new 24-character password; the old one must now be refused and
        // the new one accepted.
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        const auto m2 = linhas.match(r.out);
        QVERIFY2(m2.hasMatch(), qPrintable(r.out));
        QVERIFY(m2.captured(3) != senha);
        QVERIFY(!falhaDe(user, QStringLiteral("DELETE FROM NOVA_TABELA")).isEmpty());
        QCOMPARE(falhaDe({m_path, m_user, m2.captured(3)}, QStringLiteral("DELETE FROM NOVA_TABELA")), QString());
    }

    // A wrong administrator password: nothing is created and the reason is told.
    void wrongAdministratorPassword()
    {
        if (m_server.isEmpty() || m_admin.isEmpty())
            QSKIP("no test server with an administrator login (CRUORIX_TEST_SERVER_ADMIN): scripts/test.sh starts one");
        // The database and the user get their own suffixes, so this test does not touch what
        // setsUpADatabaseAndItsUser made.
        const QString path = m_server + QStringLiteral("/nunca_%1.fdb").arg(m_user);
        const Result r = setup({QStringLiteral("--database"), path, QStringLiteral("--user"), m_user + QStringLiteral("_N")}, m_admin,
                               QStringLiteral("errada"));
        // Exit code 1 for a failure at the server, apart from the 2 of refused arguments; no
        // password line is printed and no file is created.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("server-setup")), qPrintable(r.err));
        QVERIFY(!r.out.contains(QLatin1String("Senha=")));
        QVERIFY(!QFileInfo::exists(m_server.section(QLatin1Char(':'), 1) + QStringLiteral("/nunca_%1.fdb").arg(m_user)));
    }
};

QTEST_MAIN(TestServerSetup)
#include "tst_server_setup.moc"
