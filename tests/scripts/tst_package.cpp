// scripts/package.sh builds the Debian package from this build tree; the package is read back
// with dpkg-deb (files, control fields, conffiles), its programs' libraries are matched against
// its dependencies, and it is installed into a scratch root where the installed cruorix-admin
// creates a database and prints a report from the installed files.
#include "core/DataModule.h"
#include "reports/Impressoras.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one child process; status stays -1 when the process timed out or did not exit
// normally, so a crash is never read as success.
struct Saida {
    int status = -1;
    QString out, err;
};

// Runs prog with args and waits up to timeoutMs, 60 seconds by default. On timeout it kills the
// process and waits for it to end, then returns status -1 with err naming the whole command, so a
// failing QVERIFY2 shows what hung. Otherwise stdout and stderr are kept apart, both decoded as
// UTF-8.
Saida roda(const QString &prog, const QStringList &args, int timeoutMs = 60000,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    Saida s;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(prog, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        s.err = QStringLiteral("timed out: ") + prog + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        return s;
    }
    s.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

} // namespace

// initTestCase builds the package once and fills m_deb, m_files and m_extracted; every later slot
// only reads them, so none of them can run meaningfully if initTestCase failed or skipped.
// Everything is written under m_dir, which QTemporaryDir removes when the test object is
// destroyed.
class TestPackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Full path of the single cruorix_*.deb that package.sh produced.
    QString m_deb;
    QString m_extracted;            // the package's files, unpacked
    // Filled from the dpkg-deb -c listing, e.g. "/usr/lib/cruorix/cruorix" -> "- -rwxr-xr-x",
    // "/usr/bin/cruorix" -> "l ../lib/cruorix/cruorix", and a directory -> "d".
    QMap<QString, QString> m_files; // path in the package -> "type target" ('-' file, 'l' link -> target, 'd')

    // The raw Depends value printed by dpkg-deb, meant to be split by pacotes.
    QString depends() const { return roda(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Depends")}).out; }

    // The package names of a Depends line ("a (>= 1), b | c" -> a, b, c).
    static QStringList pacotes(const QString &campo)
    {
        // Traced on "a (>= 1), b | c": splitting on ',' and '|' gives "a (>= 1)", " b ", " c";
        // trimming and taking the text before the first space gives a, b, c. The cut at ':' also
        // drops an architecture qualifier such as "libc6:amd64" -> "libc6". Empty pieces are
        // skipped.
        QStringList l;
        for (QString alt : campo.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)) {
            alt = alt.trimmed();
            l << alt.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0);
        }
        return l;
    }

private slots:
    // A QSKIP here skips every test of the class, since none can run without a built package.
    void initTestCase()
    {
        for (const char *tool : {"dpkg-deb", "cpack", "dpkg-shlibdeps"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed: the package cannot be built here").arg(QLatin1String(tool))));
        QVERIFY(m_dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // BUILD_DIR points package.sh at this build tree: the parent of the directory holding the
        // test binaries.
        env.insert(QStringLiteral("BUILD_DIR"), QDir(TestEnv::binDir() + QStringLiteral("/..")).absolutePath());
        const QString out = m_dir.filePath(QStringLiteral("out"));
        // Eight minutes, since the script runs a full packaging build.
        const Saida s = roda(QStringLiteral("bash"), {TestEnv::sourceDir() + QStringLiteral("/scripts/package.sh"), out},
                             480000, env);
        QVERIFY2(s.status == 0, qPrintable(s.out + s.err));
        // Exactly one package must come out, so m_deb is unambiguous.
        const QStringList debs = QDir(out).entryList({QStringLiteral("cruorix_*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        m_deb = QDir(out).filePath(debs.first());
        // The last thing the script prints is the name of the .deb it made.
        QVERIFY2(s.out.trimmed().endsWith(debs.first()), qPrintable(s.out)); // the script names what it made

        const Saida c = roda(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb});
        QCOMPARE(c.status, 0);
        // Each line is a tar-style listing: field 0 is the mode, 5 the path, and for a link 6 is
        // "->" and 7 the target.
        for (const QString &linha : c.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // drwxr-xr-x root/root 0 2026-12-15 08:00 ./usr/  |  lrwxrwxrwx ... ./usr/bin/x -> ../lib/x
            const QStringList w = linha.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY(w.size() >= 6);
            // "./usr/" becomes "/usr/" and then "/usr"; the root entry "./" becomes "/" and keeps
            // its slash because of the size check.
            QString path = w.at(5).mid(1); // "./usr/..." -> "/usr/..."
            if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            // The first mode letter: '-' regular file, 'l' link, 'd' directory; directories keep
            // only this letter.
            QString what = w.at(0).left(1);
            // A link without a target field would stay a bare "l" and fail the comparisons below,
            // rather than index past the list.
            if (what == QLatin1String("l") && w.size() >= 8)
                what += QLatin1Char(' ') + w.at(7);
            else if (what == QLatin1String("-"))
                what += QLatin1Char(' ') + w.at(0); // the mode
            m_files.insert(path, what);
        }
        // Unpacked once here so later slots can read the packaged files directly.
        m_extracted = m_dir.filePath(QStringLiteral("x"));
        QCOMPARE(roda(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_extracted}).status, 0);
    }

    // Every file an installation needs, in its place, and nothing of the build (tests, benchmarks).
    void filesOfThePackage()
    {
        // Both programs are packaged executable by everyone (0755) under /usr/lib/cruorix.
        QCOMPARE(m_files.value(QStringLiteral("/usr/lib/cruorix/cruorix")), QStringLiteral("- -rwxr-xr-x"));
        QCOMPARE(m_files.value(QStringLiteral("/usr/lib/cruorix/cruorix-admin")), QStringLiteral("- -rwxr-xr-x"));
        QCOMPARE(m_files.value(QStringLiteral("/usr/bin/cruorix")), QStringLiteral("l ../lib/cruorix/cruorix"));
        QCOMPARE(m_files.value(QStringLiteral("/usr/bin/cruorix-admin")), QStringLiteral("l ../lib/cruorix/cruorix-admin"));
        // the programs read CRUORIX.INI beside themselves: there it is the one under /etc
        QCOMPARE(m_files.value(QStringLiteral("/usr/lib/cruorix/CRUORIX.INI")),
                 QStringLiteral("l ../../../etc/cruorix/CRUORIX.INI"));
        // The INI is a plain 0644 file; the link above is the only other entry for it.
        QCOMPARE(m_files.value(QStringLiteral("/etc/cruorix/CRUORIX.INI")), QStringLiteral("- -rw-r--r--"));
        for (const char *f : {"/usr/share/applications/cruorix.desktop", "/usr/share/icons/hicolor/scalable/apps/cruorix.svg",
                              "/usr/share/man/man1/cruorix-admin.1.gz", "/usr/share/doc/cruorix/install-server.md"})
            QVERIFY2(m_files.value(QLatin1String(f)).startsWith(QLatin1Char('-')), f);
        // every template and schema script of the checkout
        const QDir src(TestEnv::sourceDir());
        // For each pair, every *.rtm of templates and every *.sql of schema in the source tree
        // must be packaged under /usr/share/cruorix/<folder>/. More than 5 matches guards against
        // an empty or wrong source directory passing vacuously.
        for (const auto &[pasta, filtro] : {std::pair{QStringLiteral("templates"), QStringLiteral("*.rtm")},
                                            std::pair{QStringLiteral("schema"), QStringLiteral("*.sql")}}) {
            const QStringList nomes = QDir(src.filePath(pasta)).entryList({filtro}, QDir::Files);
            QVERIFY(nomes.size() > 5);
            for (const QString &n : nomes)
                QVERIFY2(m_files.contains(QStringLiteral("/usr/share/cruorix/%1/%2").arg(pasta, n)), qPrintable(n));
        }
        // Every packaged path is the root or lies under /usr or /etc, and no test binary,
        // benchmark or header slips in.
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            const QString &p = it.key();
            QVERIFY2(p == QLatin1String("/") || p.startsWith(QLatin1String("/usr")) || p.startsWith(QLatin1String("/etc")),
                     qPrintable(p));
            QVERIFY2(!p.contains(QLatin1String("/tst_")) && !p.contains(QLatin1String("bench_"))
                         && !p.startsWith(QLatin1String("/usr/include")),
                     qPrintable(p));
        }
        // installed as a conffile: an upgrade keeps the administrator's settings
        const Saida cf = roda(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), m_deb, QStringLiteral("conffiles")});
        // The conffiles list holds exactly this one path, nothing else.
        QCOMPARE(cf.out.trimmed(), QStringLiteral("/etc/cruorix/CRUORIX.INI"));
    }

    // Each library the programs load is in a package the .deb depends on, and what is loaded
    // at run time without being linked (the embedded engine, fonts, Qt's texts) is named.
    void dependencies()
    {
        // With two fields dpkg-deb prints "Field: value" lines, hence the prefixed matches below.
        const Saida f = roda(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Package"),
                                                          QStringLiteral("Architecture")});
        QVERIFY(f.out.contains(QLatin1String("Package: cruorix")));
        QVERIFY(f.out.contains(QLatin1String("Architecture: amd64")) || f.out.contains(QLatin1String("Architecture: arm64")));
        const QStringList deps = pacotes(depends());
        // Includes packages only loaded at run time, which the NEEDED scan below cannot find.
        for (const char *p : {"firebird3.0-server-core", "fonts-dejavu-core", "qt6-translations-l10n",
                              "libqt6printsupport6", "libcups2", "libfbclient2", "libqt6widgets6", "libsodium23", "libc6"})
            QVERIFY2(deps.contains(QLatin1String(p)), qPrintable(QStringLiteral("%1 not in %2").arg(QLatin1String(p), deps.join(QLatin1Char(',')))));
        // Skipping here still leaves the named-dependency checks above counted as done.
        if (QStandardPaths::findExecutable(QStringLiteral("objdump")).isEmpty())
            QSKIP("objdump is not installed: the libraries of the programs are not matched with the dependencies");
        for (const char *prog : {"cruorix", "cruorix-admin"}) {
            // objdump -p prints the dynamic section, whose NEEDED lines name each linked soname.
            const Saida o = roda(QStringLiteral("objdump"), {QStringLiteral("-p"), m_extracted + QStringLiteral("/usr/lib/cruorix/") + QLatin1String(prog)});
            QCOMPARE(o.status, 0);
            static const QRegularExpression needed(QStringLiteral("NEEDED\\s+(\\S+)"));
            int n = 0;
            // n counts matched sonames through the loop's increment, checked after the loop.
            for (auto it = needed.globalMatch(o.out); it.hasNext(); ++n) {
                const QString soname = it.next().captured(1);
                // the package that holds the library on this machine
                const Saida w = roda(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral(
                    "t=$(dpkg-architecture -qDEB_HOST_MULTIARCH); "
                    "p=$(/sbin/ldconfig -p | awk -v s=\"$1\" -v t=\"/$t/\" '$1 == s && !f {f = $NF} $1 == s && index($NF, t) {f = $NF; exit} END {print f}'); "
                    "[ -n \"$p\" ] || exit 0; { dpkg -S \"$p\" || dpkg -S \"$(readlink -f \"$p\")\" || dpkg -S \"/usr$p\"; } 2>/dev/null | head -1 | cut -d: -f1"),
                                                            QStringLiteral("sh"), soname});
                const QString pkg = w.out.trimmed();
                QVERIFY2(!pkg.isEmpty(), qPrintable(soname));
                QVERIFY2(deps.contains(pkg), qPrintable(QStringLiteral("%1 needs %2 of %3, not among the dependencies")
                                                              .arg(QLatin1String(prog), soname, pkg)));
            }
            // More than 5 sonames per program, so a broken parse cannot pass with zero checks.
            QVERIFY(n > 5);
        }
    }

    // On this Debian, apt can satisfy every dependency (what `apt-get install ./cruorix_*.deb` does).
    void aptResolvesTheDependencies()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty())
            QSKIP("apt-get is not installed");
        // Without downloaded package indexes apt cannot resolve anything, so the test is skipped
        // rather than failed.
        if (QDir(QStringLiteral("/var/lib/apt/lists")).entryList({QStringLiteral("*_Packages*")}, QDir::Files).isEmpty())
            QSKIP("no package lists (apt-get update has not run here): the dependencies are not resolved");
        // -s only simulates: nothing is installed and no root is needed.
        const Saida s = roda(QStringLiteral("apt-get"), {QStringLiteral("-s"), QStringLiteral("-q"), QStringLiteral("install"), m_deb}, 120000);
        QVERIFY2(s.status == 0, qPrintable(s.out + s.err));
        // Either apt plans to install the package or it is already installed at this version.
        QVERIFY2(s.out.contains(QRegularExpression(QStringLiteral("(Inst cruorix |cruorix is already the newest)"))), qPrintable(s.out));
    }

    // The manual page names every command cruorix-admin has; the desktop entry starts the
    // packaged program with the packaged icon; the sample INI sends the programs to the
    // installed templates and to a user of their own.
    void manualDesktopEntryAndSampleIni()
    {
        // The manual must be gzip-compressed, checked by its signature and then decompressed to
        // text.
        QFile man(m_extracted + QStringLiteral("/usr/share/man/man1/cruorix-admin.1.gz"));
        QVERIFY(man.open(QIODevice::ReadOnly));
        const QByteArray gz = man.readAll();
        QVERIFY(gz.startsWith("\x1f\x8b"));
        // The path is passed as $1 so the shell never parses it.
        const Saida texto = roda(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$1\""), QStringLiteral("sh"), man.fileName()});
        QCOMPARE(texto.status, 0);
        // With no arguments cruorix-admin exits 2 and prints its usage on stderr; each line "
        // cruorix-admin <command>" yields one command the manual must document.
        const Saida uso = roda(TestEnv::binDir() + QStringLiteral("/cruorix-admin"), {});
        QCOMPARE(uso.status, 2);
        static const QRegularExpression comando(QStringLiteral("^  cruorix-admin ([a-z-]+)"), QRegularExpression::MultilineOption);
        int n = 0;
        for (auto it = comando.globalMatch(uso.err); it.hasNext(); ++n) {
            const QString c = it.next().captured(1);
            QVERIFY2(texto.out.contains(QStringLiteral(".B cruorix-admin ") + c), qPrintable(c));
            QVERIFY2(texto.out.contains(QStringLiteral(".B ") + c + QLatin1Char('\n')), qPrintable(c)); // its own paragraph
        }
        // At least six commands, so an unexpected usage format cannot pass with none.
        QVERIFY(n >= 6);
        if (!QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty()) {
            // man renders the local file; any formatting warning on stderr fails the test.
            const Saida m = roda(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), man.fileName()});
            QCOMPARE(m.status, 0);
            QVERIFY2(m.err.trimmed().isEmpty(), qPrintable(m.err));
            QVERIFY(m.out.contains(QLatin1String("server-setup")));
        }

        QFile desktop(m_extracted + QStringLiteral("/usr/share/applications/cruorix.desktop"));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QString d = QString::fromUtf8(desktop.readAll());
        QVERIFY(d.startsWith(QLatin1String("[Desktop Entry]\n")));
        static const QRegularExpression exec(QStringLiteral("^Exec=(\\S+)"), QRegularExpression::MultilineOption);
        static const QRegularExpression icon(QStringLiteral("^Icon=(\\S+)$"), QRegularExpression::MultilineOption);
        // The Exec program must be one of the links in /usr/bin and the Icon name must match the
        // packaged SVG.
        QVERIFY(m_files.contains(QStringLiteral("/usr/bin/") + exec.match(d).captured(1)));
        QVERIFY(m_files.contains(QStringLiteral("/usr/share/icons/hicolor/scalable/apps/") + icon.match(d).captured(1)
                                 + QStringLiteral(".svg")));
        QVERIFY(d.contains(QLatin1String("\nType=Application\n")) && d.contains(QLatin1String("\nCategories=")));
        // Only validated when the tool is present.
        if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
            QCOMPARE(roda(QStringLiteral("desktop-file-validate"), {desktop.fileName()}).status, 0);

        // The sample INI is read the way the programs read it.
        const Configuracao c = Configuracao::read(m_extracted + QStringLiteral("/etc/cruorix/CRUORIX.INI"));
        QVERIFY(c.iniFound);
        QCOMPARE(c.caminhoRelatorios, QStringLiteral("/usr/share/cruorix/templates"));
        QVERIFY(m_files.contains(c.caminhoRelatorios + QStringLiteral("/EtiqColeta2.rtm")));
        QCOMPARE(c.usuarioBanco, QStringLiteral("CRUORIX"));
        QVERIFY(c.senhaBanco.isEmpty());
        // With no database path the program reports it unconfigured and ends.
        QVERIFY(c.caminhoBanco.isEmpty()); // unconfigured: the program says so and ends
        QCOMPARE(c.chaveEmbaralhamento, kDefaultChaveEmbaralhamento);
        QCOMPARE(c.idUnidadeTransfusional, 1);
        const Impressoras filas = leImpressoras(m_extracted + QStringLiteral("/etc/cruorix/CRUORIX.INI"));
        // No printer queues listed, so printing goes to the system default.
        QVERIFY(filas.lista.isEmpty() && filas.etiquetas.isEmpty()); // the system's default printer
    }

    // Installed by dpkg into a scratch root; the installed cruorix-admin finds the installed schema
    // and templates (not the checkout's) and the INI under etc through its link.
    void installsIntoAScratchRoot()
    {
        // The package is installed by dpkg into an empty root under m_dir, not into this system.
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg")).isEmpty())
            QSKIP("dpkg is not installed");
        const QString root = m_dir.filePath(QStringLiteral("root"));
        // The minimal administrative directory dpkg needs; status and available are created empty
        // by opening them for writing.
        for (const char *d : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers", "var/log"})
            QVERIFY(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(d)));
        for (const char *f : {"var/lib/dpkg/status", "var/lib/dpkg/available"}) {
            QFile s(root + QLatin1Char('/') + QLatin1String(f));
            QVERIFY(s.open(QIODevice::WriteOnly));
        }
        // the dependencies are on this machine, not in the scratch root
        const Saida i = roda(QStringLiteral("dpkg"), {QStringLiteral("--root=") + root, QStringLiteral("--force-not-root"),
                                                      QStringLiteral("--force-depends"), QStringLiteral("--force-bad-path"),
                                                      QStringLiteral("--force-script-chrootless"),
                                                      QStringLiteral("--log=/dev/null"), QStringLiteral("-i"), m_deb},
                             120000);
        // Some dpkg setups still demand superuser; that case skips instead of failing.
        if (i.status != 0 && i.err.contains(QLatin1String("requested operation requires superuser")))
            QSKIP(qPrintable(QStringLiteral("dpkg refuses to install into a scratch root here: ") + i.err.trimmed()));
        QVERIFY2(i.status == 0, qPrintable(i.out + i.err));
        const Saida st = roda(QStringLiteral("dpkg"), {QStringLiteral("--root=") + root, QStringLiteral("-s"), QStringLiteral("cruorix")});
        QVERIFY2(st.out.contains(QLatin1String("Status: install ok installed")), qPrintable(st.out + st.err));
        // dpkg -s lists the package's conffiles, so the INI must appear there.
        QVERIFY(st.out.contains(QLatin1String("/etc/cruorix/CRUORIX.INI"))); // registered as a conffile

        const QString admin = root + QStringLiteral("/usr/bin/cruorix-admin");
        // Both links are relative, so they resolve inside the scratch root: the command reaches
        // the installed binary and the lib INI reaches the one under etc.
        QCOMPARE(QFileInfo(admin).canonicalFilePath(), QFileInfo(root + QStringLiteral("/usr/lib/cruorix/cruorix-admin")).canonicalFilePath());
        QCOMPARE(QFileInfo(root + QStringLiteral("/usr/lib/cruorix/CRUORIX.INI")).canonicalFilePath(),
                 QFileInfo(root + QStringLiteral("/etc/cruorix/CRUORIX.INI")).canonicalFilePath());

        // marks in the installed schema and template, which the checkout's lack: what the
        // installed program makes shows which files it used
        {
            // Adds a schema script inserting a row the checkout's schema lacks; the row showing in
            // the report proves init-db ran the installed schema.
            QFile marca(root + QStringLiteral("/usr/share/cruorix/schema/999_marca.sql"));
            QVERIFY(marca.open(QIODevice::WriteOnly));
            marca.write("INSERT INTO TABELAREJEICAO (CONTROLE, DESCRICAO, CODIGO, SETOR, TIPO, PERMANENTE) "
                        "VALUES (GEN_ID(TABELAREJEICAO, 1), 'Marca do esquema instalado', '999', 'TRI', 'P', 'N');\n");
            QFile modelo(root + QStringLiteral("/usr/share/cruorix/templates/MotivoRejeicao.rtm"));
            QVERIFY(modelo.open(QIODevice::ReadOnly));
            QByteArray texto = modelo.readAll();
            modelo.close();
            // Checking first ensures the replacement really changes the template, so "Modelo
            // instalado" in the PDF can only come from the installed copy.
            QVERIFY(texto.contains("text=\"Servi\xc3\xa7o de Hemoterapia\""));
            texto.replace("text=\"Servi\xc3\xa7o de Hemoterapia\"", "text=\"Modelo instalado\"");
            QVERIFY(modelo.open(QIODevice::WriteOnly | QIODevice::Truncate));
            modelo.write(texto);
        }
        // Removing the override variables leaves the program to find schema, templates and INI
        // from its installed location.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("CRUORIX_SCHEMA_DIR"));
        env.remove(QStringLiteral("CRUORIX_INI")); // the installed INI, through the link
        env.remove(QStringLiteral("ISC_USER"));
        env.remove(QStringLiteral("ISC_PASSWORD"));
        env.insert(QStringLiteral("CRUORIX_ADMIN_PASSWORD"), QStringLiteral("segredo-do-teste"));
        const QString db = m_dir.filePath(QStringLiteral("instalado.fdb"));
        // the installed INI's user is CRUORIX; a local file is opened by the embedded engine as SYSDBA
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        const Saida init = roda(admin, {QStringLiteral("init-db"), db}, 240000, env);
        QVERIFY2(init.status == 0, qPrintable(init.out + init.err));
        // A created database is well over 100000 bytes; a near-empty file means init-db did
        // little.
        QVERIFY(QFileInfo(db).size() > 100000);
        const QString pdf = m_dir.filePath(QStringLiteral("motivos.pdf"));
        const Saida rep = roda(admin, {QStringLiteral("report"), QStringLiteral("MotivoRejeicao"), QStringLiteral("--database"), db,
                                       QStringLiteral("--out"), pdf}, 120000, env);
        QVERIFY2(rep.status == 0, qPrintable(rep.out + rep.err));
        // Over 1000 bytes, so the report wrote a real PDF, not an empty file.
        QVERIFY(QFileInfo(pdf).size() > 1000);
        // Skipping here keeps the install, database and report checks above as passed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed: the printout of the installed program is not read back");
        {
            // pdftotext with "-" writes the text to stdout; the report must show both the edited
            // template's text and the installed schema's row.
            const Saida t = roda(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY2(t.out.contains(QLatin1String("Modelo instalado")), qPrintable(t.out.left(400)));
            QVERIFY2(t.out.contains(QLatin1String("Marca do esquema instalado")), qPrintable(t.out.left(400)));
        }
    }
};

// A QCoreApplication main: these tests need no GUI.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
