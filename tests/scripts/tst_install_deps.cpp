// scripts/install-deps.sh run against stand-ins for dpkg-query, apt-get, sudo and id
// placed first on the PATH: nothing is installed for real.
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n" + body);
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class TestInstallDeps : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QStringList aptCalls; // one line per call: "sudo|direct DEBIAN_FRONTEND args..."
        QStringList sudoCalls;
        QString output;
    };

    // Runs the script with the stand-ins; 'uid' is what id -u answers, 'installed' whether
    // dpkg-query reports every package installed.
    Run run(const QString &profile, int uid, bool installed)
    {
        Run r;
        QTemporaryDir dir;
        if (!dir.isValid())
            return r;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QByteArray log = QFile::encodeName(dir.filePath(QStringLiteral("apt.log")));
        const QByteArray sudoLog = QFile::encodeName(dir.filePath(QStringLiteral("sudo.log")));
        writeScript(bin + QStringLiteral("/dpkg-query"),
                    installed ? "printf 'install ok installed'\n" : "echo \"dpkg-query: no packages found matching $3\" >&2\nexit 1\n");
        writeScript(bin + QStringLiteral("/apt-get"),
                    "echo \"${VIA_SUDO:-direct} ${DEBIAN_FRONTEND:-unset} $*\" >> '" + log + "'\n");
        // like sudo -E: keeps the environment and runs the command as root
        writeScript(bin + QStringLiteral("/sudo"),
                    "echo \"$*\" >> '" + sudoLog + "'\n[ \"$1\" = -E ] && shift\nVIA_SUDO=sudo exec \"$@\"\n");
        writeScript(bin + QStringLiteral("/id"), "[ \"$1\" = -u ] && echo " + QByteArray::number(uid) + " && exit 0\nexit 1\n");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        env.remove(QStringLiteral("DEBIAN_FRONTEND"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {TestEnv::sourceDir() + QStringLiteral("/scripts/install-deps.sh"), profile});
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.output = QString::fromUtf8(p.readAll());
        auto lines = [](const QByteArray &file) {
            QFile f(QFile::decodeName(file));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                               : QStringList();
        };
        r.aptCalls = lines(log);
        r.sudoCalls = lines(sudoLog);
        return r;
    }

private slots:
    void installsWhatIsMissing_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("uid");
        QTest::newRow("run as root") << "run" << 0;
        QTest::newRow("run with sudo") << "run" << 1000;
        QTest::newRow("test as root") << "test" << 0;
        QTest::newRow("test with sudo") << "test" << 1000;
        QTest::newRow("package as root") << "package" << 0;
        QTest::newRow("package with sudo") << "package" << 1000;
    }

    void installsWhatIsMissing()
    {
        QFETCH(QString, profile);
        QFETCH(int, uid);
        const Run r = run(profile, uid, false);
        QVERIFY2(r.exitCode == 0, qPrintable(r.output));
        const QString via = uid == 0 ? QStringLiteral("direct") : QStringLiteral("sudo");
        QCOMPARE(r.aptCalls.size(), 2);
        QCOMPARE(r.aptCalls.at(0), via + QStringLiteral(" noninteractive update -qq"));
        QVERIFY2(r.aptCalls.at(1).startsWith(via + QStringLiteral(" noninteractive install -y")), qPrintable(r.aptCalls.at(1)));
        const QStringList words = r.aptCalls.at(1).split(QLatin1Char(' '));
        // what the program needs to build and run, and for the tests the server and the tools that read printouts
        for (const char *pkg : {"g++", "cmake", "ninja-build", "qt6-base-dev", "firebird-dev", "libfbclient2",
                                "firebird3.0-server-core", "libsodium-dev", "libxlsxwriter-dev", "libzint-dev",
                                "fonts-dejavu-core"})
            QVERIFY2(words.contains(QLatin1String(pkg)), pkg);
        for (const char *pkg : {"firebird3.0-server", "poppler-utils", "zbar-tools", "xvfb"})
            QCOMPARE(words.contains(QLatin1String(pkg)), profile == QLatin1String("test"));
        // the print server and its PDF queue of the printing test
        for (const char *pkg : {"cups-daemon", "cups-client", "printer-driver-cups-pdf"})
            QVERIFY2(words.contains(QLatin1String(pkg)) == (profile == QLatin1String("test")), pkg);
        // clang and libFuzzer's runtime for the parsers' fuzz targets, the locale sources of the locale tests
        for (const char *pkg : {"clang", "libclang-rt-14-dev", "locales"})
            QVERIFY2(words.contains(QLatin1String(pkg)) == (profile == QLatin1String("test")), pkg);
        // what builds the Debian package (dependencies of the programs, file types), for the package and its test
        for (const char *pkg : {"dpkg-dev", "file", "binutils"})
            QVERIFY2(words.contains(QLatin1String(pkg)) == (profile != QLatin1String("run")), pkg);
        if (uid == 0) {
            QVERIFY(r.sudoCalls.isEmpty());
        } else {
            QCOMPARE(r.sudoCalls.size(), 2);
            QCOMPARE(r.sudoCalls.at(0), QStringLiteral("-E apt-get update -qq"));
            QVERIFY(r.sudoCalls.at(1).startsWith(QStringLiteral("-E apt-get install -y")));
        }
    }

    // A profile it does not know: refused, nothing installed.
    void unknownProfile()
    {
        const Run r = run(QStringLiteral("tests"), 0, false);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.output.contains(QLatin1String("usage: install-deps.sh")));
        QVERIFY(r.aptCalls.isEmpty());
    }

    // Everything in place: apt-get is not called at all.
    void nothingMissing()
    {
        for (int uid : {0, 1000}) {
            const Run r = run(QStringLiteral("test"), uid, true);
            QVERIFY2(r.exitCode == 0, qPrintable(r.output));
            QVERIFY(r.aptCalls.isEmpty());
            QVERIFY(r.sudoCalls.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestInstallDeps)
#include "tst_install_deps.moc"
