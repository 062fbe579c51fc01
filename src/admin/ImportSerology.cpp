#include "ImportSerology.h"
#include "MensagensNaSaida.h"

#include "core/DataModule.h"
#include "laboratory/ImportaSorologia.h"

namespace {

int usage()
{
    std::cerr << "usage: cruorix-admin import-serology FILE --sample 1|2 --database PATH\n"
                 "  imports an analyser's serology run (docs/arquivo-analisador.md) for the first or second sample;\n"
                 "  the laboratory unit code is CodigoLaboratorio of [Instalacao] in CRUORIX.INI\n"
                 "  exit status 0: imported; 1: refused or stopped, nothing written; 2: wrong arguments"
              << std::endl;
    return 2;
}

} // namespace

int runImportSerologyCommand(const QStringList &args)
{
    QString file, database, sample;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto next = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--database"))
            database = next();
        else if (a == QLatin1String("--sample"))
            sample = next();
        else if (file.isEmpty() && !a.startsWith(QLatin1String("--")))
            file = a;
        else {
            std::cerr << "unknown argument: " << a.toStdString() << std::endl;
            return usage();
        }
    }
    if (file.isEmpty() || database.isEmpty() || (sample != QLatin1String("1") && sample != QLatin1String("2")))
        return usage();
    MensagensNaSaida saida;
    MessageService *anterior = setMessageService(&saida);
    int rc = 1;
    try {
        const Configuracao cfg = Configuracao::read(Configuracao::defaultIniPath());
        TDM dm;
        DM = &dm;
        dm.config = cfg;
        dm.abre({database, cfg.usuarioBanco, cfg.senhaBanco});
        ParametrosImportacaoSorologia p;
        p.codigoUnidade = cfg.codigoLaboratorio;
        p.amostra = sample.toInt();
        rc = ImportaSorologia(dm.Transacao4, file, p) ? 0 : 1;
        DM = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "import-serology failed: " << e.what() << std::endl;
        DM = nullptr;
        rc = 1;
    }
    setMessageService(anterior);
    return rc;
}
