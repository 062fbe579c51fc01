/*
 * Implements the import-env admin command (also reachable under the old name), which imports every
 * reader file in one folder into the database. The folder can be given as the positional argument
 * or with --folder, but not both; when neither is present it falls back to the configured import
 * path. The exit code is 0 only if the folder import reports success, 1 otherwise, and 2 for bad
 * arguments or a path that is not a directory.
 */
#include "ImportMatrix.h"
#include "MensagensNaSaida.h"

#include "core/DataModule.h"
#include "laboratory/ImportaMatrix.h"

#include <QFileInfo>

namespace {

int usage()
{
    std::cerr << "uso: cruorix-admin import-env [PASTA] --database CAMINHO\n"
                 "  importa cada arquivo da leitora (*.ENV) da pasta (docs/arquivo-matrix.md), inteiro ou nada;\n"
                 "  os importados vão para a subpasta Importados, os recusados ficam onde estão;\n"
                 "  sem PASTA: Caminho de [ImportarMatrix] no CRUORIX.INI\n"
                 "  o nome antigo continua valendo: cruorix-admin import-matrix --database CAMINHO [--folder PASTA]\n"
                 "  saída 0: todos os arquivos importados; 1: um arquivo recusado ou a importação falhou;\n"
                 "  2: argumentos errados"
              << std::endl;
    return 2;
}

} // namespace

int runImportMatrixCommand(const QStringList &args)
{
    QString database, folder, posicional;
    // temPasta records that --folder appeared at all, so "--folder" with an empty value is told
    // apart from no --folder.
    bool temPasta = false;
    const bool lido = leOpcoes(args,
                               {{QStringLiteral("--database"), [&](const QString &v) { database = v; return true; }},
                                {QStringLiteral("--folder"), [&](const QString &v) {
                                     folder = v;
                                     temPasta = true;
                                     return true;
                                 }}},
                               posicional);
    // the folder is given once, as the argument or after --folder
    if (!lido || database.isEmpty() || (temPasta && (folder.isEmpty() || !posicional.isEmpty())))
        return usage();
    // A positional folder is treated as if it had come through --folder, so later steps check only
    // temPasta.
    if (!posicional.isEmpty()) {
        folder = posicional;
        temPasta = true;
    }
    MensagensNaSaida saida;
    MessageService *anterior = setMessageService(&saida);
    int rc = 1;
    try {
        TDM dm;
        const Configuracao cfg = abreBancoDoComando(dm, database);
        // The configured path is used only when no folder was given on the command line.
        if (!temPasta)
            folder = cfg.caminhoImportarMatrix;
        // Checked after the configuration is read, so a configured path that is not a directory is
        // also reported and gives exit 2.
        if (!QFileInfo(folder).isDir()) {
            std::cerr << "não é uma pasta: " << folder.toStdString() << std::endl;
            rc = 2;
        } else {
            rc = ImportaPastaMatrix(dm.Transacao4, folder, dm.DataSistema).ok() ? 0 : 1;
        }
        DM = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "import-env falhou: " << e.what() << std::endl;
        DM = nullptr;
        rc = 1;
    }
    setMessageService(anterior);
    return rc;
}
