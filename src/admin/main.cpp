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

// Shared by usage(); QTextStream buffers what it is given, which is why usage flushes before
// returning.
QTextStream err(stderr);

// Prints the command summary to standard error and returns 2, the exit code main gives for no
// command or an unknown one, apart from the codes the commands return themselves (report 3 for no
// data, check 0 when nothing is half done).
int usage()
{
    // Keep each entry matched with the command names main compares below, including the older
    // names import-matrix and import-serology.
    err << "uso:\n"
           "  cruorix-admin init-db CAMINHO [--force] [--demo N]\n"
           "      cria um banco a partir dos scripts do esquema, com o administrador ADMIN (senha de\n"
           "      CRUORIX_ADMIN_PASSWORD, ou pedida no terminal); N pessoas de demonstração, de 0 a 10000000,\n"
           "      e o usuário de coleta COLETA.DEMO (senha de CRUORIX_COLETA_PASSWORD, ou gerada e mostrada\n"
           "      uma vez); --force substitui um arquivo que nenhum outro programa tenha aberto\n"
           "  cruorix-admin server-setup --database SERVIDOR[/PORTA]:CAMINHO [--user NOME] [--host NOME] [--new-password]\n"
           "      no servidor, como o seu administrador (ISC_USER, ISC_PASSWORD): cria o banco quando ainda\n"
           "      não existe e o usuário de banco das estações (padrão CRUORIX) com os direitos de que o\n"
           "      programa precisa, e mostra as linhas [BancodeDados] do CRUORIX.INI das estações\n"
           "  cruorix-admin report NOME --database CAMINHO --out ARQUIVO [--param nome=valor]... [--templates PASTA]\n"
           "      gera um relatório a partir do seu modelo (.pdf, .png, .xlsx, .csv, .html); os relatórios\n"
           "      da janela Relatórios recebem os filtros como parâmetros, p. ex.\n"
           "      report RelDoacoes --param d1=01/03/2026 --param d2=31/03/2026 (as datas omitidas começam\n"
           "      como na janela); saída 3 quando não há dados para eles\n"
           "  cruorix-admin import-typing ARQUIVO --database CAMINHO [--user NOME]\n"
           "      importa as tipagens de um arquivo do analisador\n"
           "  cruorix-admin import-env [PASTA] --database CAMINHO\n"
           "      importa os arquivos da leitora (*.ENV) da pasta (padrão: Caminho de [ImportarMatrix] no\n"
           "      CRUORIX.INI); o nome antigo continua valendo: import-matrix --database CAMINHO [--folder PASTA]\n"
           "  cruorix-admin import-xml ARQUIVO --sample 1|2 --database CAMINHO\n"
           "      importa a sorologia de um arquivo do analisador, da 1ª ou da 2ª amostra; o nome antigo\n"
           "      continua valendo: import-serology\n"
           "  cruorix-admin export-transfusion REGISTRO --database CAMINHO --out ARQUIVO\n"
           "      grava o arquivo de exportação de uma transfusão finalizada\n"
           "  cruorix-admin backup --database CAMINHO --out ARQUIVO\n"
           "      faz a cópia de segurança do banco e a confere restaurando-a num banco temporário\n"
           "  cruorix-admin restore ARQUIVO --database CAMINHO [--force]\n"
           "      restaura uma cópia de segurança; um banco existente só é substituído com --force\n"
           "  cruorix-admin export-nat --from DD/MM/AAAA --to DD/MM/AAAA --database CAMINHO --out ARQUIVO [--user NOME]\n"
           "      grava o arquivo de exportação NAT das datas de sorologia do período\n"
           "  cruorix-admin check --database CAMINHO [--matrix-folder PASTA]\n"
           "      lista cada etapa deixada pela metade (saída 0 quando não há nenhuma)\n";
    // Flushed here because main returns right after usage does, and the stream is a
    // namespace-scope object.
    err.flush();
    // 2 keeps a bad command line apart from the exit codes the commands give.
    return 2;
}

} // namespace

// Dispatches on the first argument: each run...Command gets the remaining arguments and its return
// value becomes the process exit code, so main itself only decides the 2 for a bad command.
int main(int argc, char **argv)
{
    // reports are drawn without a display
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made only after the platform choice above, since the platform plugin is picked when the
    // application object is constructed; with no display found, the offscreen platform lets
    // reports be drawn all the same.
    QApplication app(argc, argv);
    // SIGINT and SIGTERM stop the work between batches, roll back and leave nothing half-written;
    // the database client's own handlers are replaced after each attachment
    Sinais::instala();
    // Set before any command runs, so even the first attachment a command makes gets the handlers
    // back.
    db::Database::setAfterAttach([] { Sinais::instala(); });
    // Index 0 is the program path; mid(1) leaves only what was typed after it.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    // The command name is taken off the list so each handler parses only its own arguments, e.g.
    // "report RelDoacoes --database x" reaches runReportCommand as RelDoacoes --database x.
    const QString cmd = args.takeFirst();
    // Names are compared exactly and case-sensitively; "Init-Db" falls through to usage.
    if (cmd == QLatin1String("init-db"))
        return runInitDbCommand(args);
    if (cmd == QLatin1String("server-setup"))
        return runServerSetupCommand(args);
    if (cmd == QLatin1String("report"))
        return runReportCommand(args);
    if (cmd == QLatin1String("import-typing"))
        return runImportTypingCommand(args);
    // import-matrix and import-serology: the older names, kept for the scripts that use them
    if (cmd == QLatin1String("import-env") || cmd == QLatin1String("import-matrix"))
        return runImportMatrixCommand(args);
    // Both names reach the same handler with the same arguments.
    if (cmd == QLatin1String("import-xml") || cmd == QLatin1String("import-serology"))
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
    // Anything not matched above, including a misspelt command, prints usage and exits with 2.
    return usage();
}
