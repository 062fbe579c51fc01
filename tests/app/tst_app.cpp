// The cruorix program as a process: SIGTERM and SIGINT end it within seconds, with the
// database released and as it was.
#include "admin/AdminDb.h"
#include "db/Query.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <csignal>

class TestApp : public QObject {
    Q_OBJECT

    // True once the process has the file open (read from /proc: attaching to look would
    // take the file from it).
    static bool holds(qint64 pid, const QString &path)
    {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == path)
                return true;
        return false;
    }

private slots:
    void endsOnASignal_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::addColumn<bool>("database"); // false: the start-up message box is open
        QTest::newRow("SIGTERM at the login") << int(SIGTERM) << true;
        QTest::newRow("SIGINT at the login") << int(SIGINT) << true;
        QTest::newRow("SIGTERM at the start-up message") << int(SIGTERM) << false;
    }

    void endsOnASignal()
    {
        QFETCH(int, sinal);
        QFETCH(bool, database);
        TestEnv env;
        if (!database)
            env.writeIni(env.defaultIni().replace(env.dbPath, env.dir + QStringLiteral("/nao-existe.fdb")));
        QProcess p;
        QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        pe.insert(QStringLiteral("CRUORIX_INI"), env.iniPath);
        pe.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(pe);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TestEnv::binDir() + QStringLiteral("/cruorix"));
        QVERIFY(p.waitForStarted());
        QElapsedTimer up;
        up.start();
        if (database) {
            // up once it holds the database
            while (!holds(p.processId(), env.dbPath) && up.elapsed() < 30000)
                QThread::msleep(50);
            QVERIFY(holds(p.processId(), env.dbPath));
        }
        QThread::msleep(1000); // the login window (or the message box) is open by now
        QCOMPARE(p.state(), QProcess::Running);
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), sinal);
        QVERIFY2(p.waitForFinished(10000), "the program did not end on the signal");
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QString::fromUtf8(p.readAll()).contains(QStringLiteral("ending on signal %1").arg(sinal)));
        if (!database)
            return;
        // released, and whole
        db::Database d(QStringLiteral("t"));
        d.connect({env.dbPath});
        QCOMPARE(missingInDatabase(d, foreignKeysOfSchema()), QStringList());
        db::Transaction tr(d, QStringLiteral("t"));
        db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                       "AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
        q.open();
        QCOMPARE(q.value(0).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
