// cruorix-admin: creates and fills Cruorix databases from the command line.
#include "ExportTransfusion.h"
#include "Backup.h"
#include "ExportNat.h"
#include "Check.h"
#include "ImportMatrix.h"
#include "ImportSerology.h"
#include "ImportTyping.h"
#include "InitDb.h"
#include "Report.h"
#include "ServerSetup.h"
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
           "  cruorix-admin server-setup --database HOST[/PORT]:PATH [--user NAME] [--host NAME] [--new-password]\n"
           "      on the server, as its administrator (ISC_USER, ISC_PASSWORD): creates the database when\n"
           "      it is not there, its own database user (default CRUORIX) with the rights the program\n"
           "      needs, and prints the [BancodeDados] lines of the workstations' CRUORIX.INI\n"
           "  cruorix-admin report NAME --database PATH --out FILE [--param name=value]... [--templates DIR]\n"
           "      renders a report template against a database (.pdf, .png, .xlsx, .csv, .html);\n"
           "      the reports of the Relatorios window take their filters as parameters, e.g.\n"
           "      report RelDoacoes --param d1=01/03/2026 --param d2=31/03/2026 (dates default as in\n"
           "      the window); exit 3 when there is no data for them\n"
           "  cruorix-admin import-typing FILE --database PATH [--user NAME]\n"
           "  cruorix-admin import-matrix --database PATH [--folder DIR]\n"
           "      imports the reader files (*.ENV) of the folder (default: [ImportarMatrix] Caminho of CRUORIX.INI)\n"
           "  cruorix-admin import-serology FILE --sample 1|2 --database PATH\n"
           "  cruorix-admin export-transfusion RECORD --database PATH --out FILE\n"
           "      writes the export file of a finished transfusion record\n"
           "  cruorix-admin backup --database PATH --out FILE\n"
           "      backs the database up and checks the copy by restoring it into a temporary database\n"
           "  cruorix-admin restore FILE --database PATH [--force]\n"
           "      restores a backup; an existing database is replaced only with --force\n"
           "  cruorix-admin export-nat --from DD/MM/YYYY --to DD/MM/YYYY --database PATH --out FILE [--user NAME]\n"
           "      writes the NAT export file of the serology dates of the period\n"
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
    if (cmd == QLatin1String("server-setup"))
        return runServerSetupCommand(args);
    if (cmd == QLatin1String("report"))
        return runReportCommand(args);
    if (cmd == QLatin1String("import-typing"))
        return runImportTypingCommand(args);
    if (cmd == QLatin1String("import-matrix"))
        return runImportMatrixCommand(args);
    if (cmd == QLatin1String("import-serology"))
        return runImportSerologyCommand(args);
    if (cmd == QLatin1String("export-transfusion"))
        return runExportTransfusionCommand(args);
    if (cmd == QLatin1String("backup"))
        return runBackupCommand(args);
    if (cmd == QLatin1String("restore"))
        return runRestoreCommand(args);
    if (cmd == QLatin1String("export-nat"))
        return runExportNatCommand(args);
    if (cmd == QLatin1String("check"))
        return runCheckCommand(args);
    return usage();
}
