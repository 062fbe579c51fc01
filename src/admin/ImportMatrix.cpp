#include "ImportMatrix.h"
#include "MensagensNaSaida.h"

#include "core/DataModule.h"
#include "laboratory/ImportaMatrix.h"

#include <QFileInfo>

namespace {

int usage()
{
    std::cerr << "usage: cruorix-admin import-matrix --database PATH [--folder DIR]\n"
                 "  imports every reader file (*.ENV) of the folder (docs/arquivo-matrix.md), each whole or not at all;\n"
                 "  imported files move to the subfolder Importados, refused ones stay;\n"
                 "  --folder: default Caminho of [ImportarMatrix] in CRUORIX.INI\n"
                 "  exit status 0: every file imported; 1: a file refused or the import failed; 2: wrong arguments"
              << std::endl;
    return 2;
}

} // namespace

int runImportMatrixCommand(const QStringList &args)
{
    QString database, folder;
    bool temPasta = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto next = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--database")) {
            database = next();
        } else if (a == QLatin1String("--folder")) {
            folder = next();
            temPasta = true;
        } else {
            std::cerr << "unknown argument: " << a.toStdString() << std::endl;
            return usage();
        }
    }
    if (database.isEmpty() || (temPasta && folder.isEmpty()))
        return usage();
    MensagensNaSaida saida;
    MessageService *anterior = setMessageService(&saida);
    int rc = 1;
    try {
        const Configuracao cfg = Configuracao::read(Configuracao::defaultIniPath());
        if (!temPasta)
            folder = cfg.caminhoImportarMatrix;
        if (!QFileInfo(folder).isDir()) {
            std::cerr << "not a folder: " << folder.toStdString() << std::endl;
            rc = 2;
        } else {
            TDM dm;
            DM = &dm;
            dm.config = cfg;
            dm.abre({database, cfg.usuarioBanco, cfg.senhaBanco});
            rc = ImportaPastaMatrix(dm.Transacao4, folder, dm.DataSistema).ok() ? 0 : 1;
            DM = nullptr;
        }
    } catch (const std::exception &e) {
        std::cerr << "import-matrix failed: " << e.what() << std::endl;
        DM = nullptr;
        rc = 1;
    }
    setMessageService(anterior);
    return rc;
}
