// cruorix-admin: creates and fills Cruorix databases from the command line.
#include "Check.h"
#include "ImportMatrix.h"
#include "ImportSerology.h"
#include "ImportTyping.h"
#include "InitDb.h"
#include "Report.h"
#include "core/Sinais.h"
#include "db/Database.h"

#include <QApplication>
#include <QTextStream>

namespace {

QTextStream err(stderr);

int usage()
{
    err << "usage:\n"
           "  cruorix-admin init-db PATH [--force] [--demo N]\n"
           "      creates a database from the schema scripts, with the administrator ADMIN\n"
           "      (password from CRUORIX_ADMIN_PASSWORD, or asked on the terminal); N demo persons,\n"
           "      0 to 10000000; --force replaces a file that no other program has open\n"
           "  cruorix-admin report NAME --database PATH --out FILE [--param name=value]... [--templates DIR]\n"
           "      renders a report template against a database (.pdf, .png, .xlsx, .csv, .html)\n"
           "  cruorix-admin import-typing FILE --database PATH [--user NAME]\n"
           "  cruorix-admin import-matrix --database PATH [--folder DIR]\n"
           "      imports the reader files (*.ENV) of the folder (default: [ImportarMatrix] Caminho of CRUORIX.INI)\n"
           "  cruorix-admin import-serology FILE --sample 1|2 --database PATH\n"
           "  cruorix-admin check --database PATH [--matrix-folder DIR]\n"
           "      lists every step left half done (exit 0 when there is none)\n";
    err.flush();
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // reports are drawn without a display
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // SIGINT and SIGTERM stop the work between batches, roll back and leave nothing half-written;
    // the database client's own handlers are replaced after each attachment
    Sinais::instala();
    db::Database::setAfterAttach([] { Sinais::instala(); });
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString cmd = args.takeFirst();
    if (cmd == QLatin1String("init-db"))
        return runInitDbCommand(args);
    if (cmd == QLatin1String("report"))
        return runReportCommand(args);
    if (cmd == QLatin1String("import-typing"))
        return runImportTypingCommand(args);
    if (cmd == QLatin1String("import-matrix"))
        return runImportMatrixCommand(args);
    if (cmd == QLatin1String("import-serology"))
        return runImportSerologyCommand(args);
    if (cmd == QLatin1String("check"))
        return runCheckCommand(args);
    return usage();
}
