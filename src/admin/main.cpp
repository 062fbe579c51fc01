// cruorix-admin: creates and fills Cruorix databases from the command line.
#include "AdminDb.h"
#include "Demo.h"
#include "ImportTyping.h"
#include "Report.h"
#include "core/DataModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

int usage()
{
    err << "usage:\n"
           "  cruorix-admin init-db PATH [--force] [--demo N]\n"
           "      creates a database from the schema scripts, with the administrator ADMIN\n"
           "      (password from CRUORIX_ADMIN_PASSWORD, or asked on the terminal)\n"
           "  cruorix-admin report NAME --database PATH --out FILE [--param name=value]... [--templates DIR]\n"
           "      renders a report template against a database (.pdf, .png, .xlsx, .csv, .html)\n";
    err.flush();
    return 2;
}

QString askPassword(const QString &prompt)
{
    err << prompt;
    err.flush();
    termios old {};
    tcgetattr(STDIN_FILENO, &old);
    termios noEcho = old;
    noEcho.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &noEcho);
    QTextStream in(stdin);
    const QString line = in.readLine();
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    err << "\n";
    err.flush();
    return line;
}

// The administrator's password: from the environment, or typed twice on a terminal.
bool adminPassword(QString &password)
{
    password = qEnvironmentVariable("CRUORIX_ADMIN_PASSWORD");
    if (!password.isEmpty())
        return true;
    if (!isatty(STDIN_FILENO)) {
        err << "CRUORIX_ADMIN_PASSWORD is not set and there is no terminal to ask for the password\n";
        return false;
    }
    for (int tries = 0; tries < 3; ++tries) {
        password = askPassword(QStringLiteral("Password for ADMIN: "));
        if (password.isEmpty())
            continue;
        if (askPassword(QStringLiteral("Again: ")) == password)
            return true;
        err << "The passwords differ.\n";
    }
    return false;
}

int initDb(QStringList args)
{
    bool force = false;
    int demo = -1;
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--force"))
            force = true;
        else if (args[i] == QLatin1String("--demo") && i + 1 < args.size())
            demo = args[++i].toInt();
        else if (path.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            path = args[i];
        else
            return usage();
    }
    if (path.isEmpty() || (demo < 0 && args.contains(QStringLiteral("--demo"))))
        return usage();
    QString password;
    if (!adminPassword(password))
        return 1;
    const bool remote = db::Database::isRemotePath(path);
    if (!remote && QFile::exists(path)) {
        if (!force) {
            err << path << " already exists (use --force to replace it)\n";
            return 1;
        }
        QFile::remove(path);
    }
    if (!remote)
        QDir().mkpath(QFileInfo(path).absolutePath());
    const Configuracao cfg = Configuracao::read(Configuracao::defaultIniPath());
    db::ConnectParams params {path, cfg.usuarioBanco, cfg.senhaBanco};
    try {
        QElapsedTimer t;
        t.start();
        db::Database database(QStringLiteral("admin"));
        createDatabase(database, params);
        createAdministrator(database, password, cfg.chaveEmbaralhamento);
        out << "Created " << path << " in " << t.elapsed() << " ms\n";
        out.flush();
        if (demo > 0) {
            t.restart();
            fillDemo(database, demo);
            out << "Demo data: " << demo << " persons in " << t.elapsed() << " ms\n";
        }
    } catch (const std::exception &e) {
        err << "init-db failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // reports are drawn without a display
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString cmd = args.takeFirst();
    if (cmd == QLatin1String("init-db"))
        return initDb(args);
    if (cmd == QLatin1String("report"))
        return runReportCommand(args);
    if (cmd == QLatin1String("import-typing"))
        return runImportTypingCommand(args);
    return usage();
}
