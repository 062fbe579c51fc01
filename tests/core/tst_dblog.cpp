// A database that cannot be opened: the user sees the usual message, the log
// (category cruorix.db) tells the administrator why, never with the password.
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "core/DataModule.h"

#include <QFile>
#include <QTest>

namespace {

struct Logged {
    QString category, text;
};
QList<Logged> g_logged;

void capture(QtMsgType, const QMessageLogContext &ctx, const QString &text)
{
    g_logged.append({QString::fromLatin1(ctx.category ? ctx.category : ""), text});
}

} // namespace

class TestDbLog : public QObject {
    Q_OBJECT
private slots:
    void reasonIsLogged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << "missing" << "No such file or directory";
        QTest::newRow("not a database") << "junk" << "is not a valid database";
        QTest::newRow("server not running") << "server" << "Unable to complete network request to host \"127.0.0.1\"";
        QTest::newRow("wrong password") << "password" << "Your user name and password are not defined";
    }

    void reasonIsLogged()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TestEnv env;
        const QString secret = QStringLiteral("SegredoQueNaoAparece");
        QString path = env.dir + QStringLiteral("/nao-existe.fdb");
        QString user = QStringLiteral("SYSDBA");
        if (kind == QLatin1String("junk")) {
            path = env.dir + QStringLiteral("/lixo.fdb");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(32768, 'x'));
        } else if (kind == QLatin1String("server")) {
            path = QStringLiteral("127.0.0.1/1:/srv/cruorix.fdb"); // nothing listens on port 1
        } else if (kind == QLatin1String("password")) {
            const QString server = qEnvironmentVariable("CRUORIX_TEST_SERVER");
            if (server.isEmpty())
                QSKIP("no test server");
            path = server + QStringLiteral("/x.fdb");
            user = qEnvironmentVariable("CRUORIX_TEST_SERVER_USER");
        }
        env.writeIni(QStringLiteral("[BancodeDados]\nCaminho=%1\nUsuario=%2\nSenha=%3\n").arg(path, user, secret));
        qunsetenv("ISC_PASSWORD");
        qunsetenv("ISC_USER");
        MessageRecorder rec;
        rec.expect(MsgKind::Alerta, kMsgErroAbrirBanco); // the user's message stays the same
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        {
            TDM dm;
            const bool goesOn = dm.startUp(env.iniPath);
            qInstallMessageHandler(previous);
            QVERIFY(goesOn);
            QVERIFY(!dm.connected());
        }
        CHECK_MESSAGES(rec);
        QStringList db;
        for (const Logged &l : std::as_const(g_logged)) {
            QVERIFY2(!l.text.contains(secret), qPrintable(l.text));
            if (l.category == QLatin1String("cruorix.db"))
                db << l.text;
        }
        // the database layer logs the failed attach too; the start-up line says what was opened and why not
        const QString head = QStringLiteral("Cannot open the database %1 as %2: ").arg(path, user);
        const QStringList opening = db.filter(head);
        QCOMPARE(opening.size(), 1);
        QVERIFY2(opening.first().startsWith(head), qPrintable(opening.first()));
        QVERIFY2(opening.first().contains(reason), qPrintable(opening.first()));
        QVERIFY(!rec.lastText().contains(secret));
    }
};

QTEST_MAIN(TestDbLog)
#include "tst_dblog.moc"
