// The embedded engine's lock folder of a process that is not root: made private, and
// refused when another user owns it or others may write in it.
#include "db/Database.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Uses lstat, so for a symbolic link it reports the link itself rather than its target; the mask
// keeps the permission bits together with setuid, setgid and sticky, and the result is -1 when the
// path cannot be read.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
} // namespace

class TestLockFolder : public QObject {
    Q_OBJECT
private slots:
    // Each row gives what to put at the path, its mode, a fragment the refusal must contain (empty
    // means accepted), and the mode expected afterwards; mode is unused for "missing" and "link".
    void folder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");     // of an existing folder
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::addColumn<int>("after");    // mode afterwards
        QTest::newRow("missing") << "missing" << 0 << "" << 0700;
        QTest::newRow("private") << "own" << 0700 << "" << 0700;
        // Accepted, but tightened: 0755 goes in and 0700 is expected after.
        QTest::newRow("readable by others") << "own" << 0755 << "" << 0700; // made by earlier versions: closed
        // A refused folder is left as found, so "after" equals the starting mode.
        QTest::newRow("writable by others") << "own" << 0777 << "está aberta a outros usuários (modo 777); ela deve ser 0700" << 0777;
        QTest::newRow("writable by the group") << "own" << 0770 << "está aberta a outros usuários (modo 770); ela deve ser 0700" << 0770;
        // uid 4242 is just some uid other than the caller's; this row needs root to chown.
        QTest::newRow("another user's") << "other" << 0700 << "pertence a outro usuário (uid 4242)" << 0700;
        QTest::newRow("a file") << "file" << 0600 << "não é uma pasta" << 0600;
        QTest::newRow("a link to a folder") << "link" << 0 << "não é uma pasta" << 0777;
    }

    // Builds the row's case inside a fresh temporary folder, runs prepareLockFolder with the real
    // uid, then checks the message and the resulting mode.
    void folder()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        QFETCH(QString, refusal);
        QFETCH(int, after);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString dir = tmp.filePath(QStringLiteral("cruorix-fblock-test"));
        const QByteArray d = QFile::encodeName(dir);
        if (kind == QLatin1String("own") || kind == QLatin1String("other")) {
            QCOMPARE(::mkdir(d.constData(), 0700), 0);
            // mkdir's mode is filtered by the umask (0700 stays 0700, but 0777 would become 0755
            // under umask 022), so chmod sets the exact row mode.
            QCOMPARE(::chmod(d.constData(), mode_t(mode)), 0);
            if (kind == QLatin1String("other")) {
                if (geteuid() != 0)
                    QSKIP("only root can give a folder to another user");
                QCOMPARE(::chown(d.constData(), 4242, 4242), 0);
            }
        } else if (kind == QLatin1String("file")) {
            QFile f(dir);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QCOMPARE(::chmod(d.constData(), mode_t(mode)), 0);
        } else if (kind == QLatin1String("link")) {
            const QString real = tmp.filePath(QStringLiteral("real"));
            QCOMPARE(::mkdir(QFile::encodeName(real).constData(), 0700), 0);
            QVERIFY(QFile::link(real, dir));
        }
        // An empty string means the folder is usable; otherwise it is the whole refusal message,
        // whose prefix names the path.
        const QString result = db::prepareLockFolder(dir, getuid());
        if (refusal.isEmpty())
            QCOMPARE(result, QString());
        else
            QVERIFY2(result.startsWith(QStringLiteral("A pasta de travas do banco %1 ").arg(dir)) && result.contains(refusal),
                     qPrintable(result));
        // Skipped for a link, since modeOf would read the link's own bits rather than any
        // folder's.
        if (kind != QLatin1String("link"))
            QCOMPARE(modeOf(dir), after);
    }

    // The programs as a user who is not root: a folder of someone else's stops them with
    // the reason; without one they make their own, private.
    void asAnotherUser()
    {
        // Running as uid 65534 needs root to drop privileges and setpriv to do it.
        if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("needs root and setpriv to run as another user");
        const QString admin = TestEnv::binDir() + QStringLiteral("/cruorix-admin");
        // Probes with test -x whether uid 65534 may execute the built program at all, since a
        // build tree under a private home may be closed to it.
        if (QProcess::execute(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                          QStringLiteral("--clear-groups"), QStringLiteral("test"),
                                                          QStringLiteral("-x"), admin}) != 0)
            QSKIP("the user nobody cannot reach the built programs here");
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString t = tmp.path();
        // Sticky and writable by all, so uid 65534 may create its own lock folder here but not
        // remove root's.
        QCOMPARE(::chmod(QFile::encodeName(t).constData(), 01777), 0); // a shared temporary folder, as /tmp
        const QString out = t + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        // The database goes in a folder uid 65534 owns, so only the lock folder can stop init-db.
        QCOMPARE(::chown(QFile::encodeName(out).constData(), 65534, 65534), 0);
        const QString lock = t + QStringLiteral("/cruorix-fblock-65534");
        // Created by root, so it is owned by uid 0 where the program expects its own.
        QCOMPARE(::mkdir(QFile::encodeName(lock).constData(), 0700), 0); // root's, not the user's
        auto run = [&] {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            // Points TMPDIR, HOME and XDG_RUNTIME_DIR at the shared folder so the lock folder is
            // looked for there, and gives a config path that does not exist.
            p.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QStringLiteral("env"), QStringLiteral("TMPDIR=") + t, QStringLiteral("HOME=") + t,
                     QStringLiteral("XDG_RUNTIME_DIR=") + t, QStringLiteral("CRUORIX_ADMIN_PASSWORD=x"),
                     QStringLiteral("CRUORIX_INI=/nonexistent"), QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                     admin, QStringLiteral("init-db"),
                     out + QStringLiteral("/x.fdb")});
            p.waitForFinished(60000);
            // Returns the exit code with stdout and stderr merged into one text.
            return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAll()));
        };
        auto [code, text] = run();
        // First run: refused with exit code 1, the message names uid 0, and no database is
        // created.
        QCOMPARE(code, 1);
        QVERIFY2(text.contains(QStringLiteral("A pasta de travas do banco %1 pertence a outro usuário (uid 0)").arg(lock)),
                 qPrintable(text));
        QVERIFY(!QFile::exists(out + QStringLiteral("/x.fdb")));
        // With root's folder gone, the second run must succeed, creating the database and a lock
        // folder of its own, mode 0700, owned by uid 65534.
        QVERIFY(QDir().rmdir(lock));
        std::tie(code, text) = run();
        QVERIFY2(code == 0, qPrintable(text));
        QVERIFY(QFile::exists(out + QStringLiteral("/x.fdb")));
        QCOMPARE(modeOf(lock), 0700);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(lock).constData(), &st), 0);
        QCOMPARE(int(st.st_uid), 65534);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestLockFolder)
#include "tst_lockfolder.moc"
