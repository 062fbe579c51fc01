/*
 * Implements the import-xml command. Options are read with leOpcoes and the database is opened
 * with abreBancoDoComando. ImportaSorologia then runs on transaction Transacao4 with the
 * laboratory unit code from the configuration and the chosen sample. For the duration, the message
 * service is swapped for one that writes to standard output, and the previous one is restored on
 * every path past argument checking.
 */
#include "ImportSerology.h"
#include "MensagensNaSaida.h"

#include "core/DataModule.h"
#include "laboratory/ImportaSorologia.h"

namespace {

int usage()
{
    std::cerr << "uso: cruorix-admin import-xml ARQUIVO --sample 1|2 --database CAMINHO\n"
                 "  importa a corrida de sorologia de um analisador (docs/arquivo-analisador.md) da primeira ou\n"
                 "  da segunda amostra; o código da unidade do laboratório é CodigoLaboratorio de [Instalacao]\n"
                 "  no CRUORIX.INI\n"
                 "  o nome antigo continua valendo: cruorix-admin import-serology ARQUIVO --sample 1|2 --database CAMINHO\n"
                 "  saída 0: importado; 1: recusado ou interrompido, nada gravado; 2: argumentos errados"
              << std::endl;
    return 2;
}

} // namespace

int runImportSerologyCommand(const QStringList &args)
{
    QString file, database, sample;
    const bool lido = leOpcoes(args,
                               {{QStringLiteral("--database"), [&](const QString &v) { database = v; return true; }},
                                {QStringLiteral("--sample"), [&](const QString &v) { sample = v; return true; }}},
                               file);
    // Only the exact texts "1" and "2" pass, so toInt below yields 1 or 2; a missing --sample
    // leaves the string empty and ends in usage.
    if (!lido || file.isEmpty() || database.isEmpty()
        || (sample != QLatin1String("1") && sample != QLatin1String("2")))
        return usage();
    MensagensNaSaida saida;
    MessageService *anterior = setMessageService(&saida);
    int rc = 1;
    try {
        TDM dm;
        const Configuracao cfg = abreBancoDoComando(dm, database);
        ParametrosImportacaoSorologia p;
        p.codigoUnidade = cfg.codigoLaboratorio;
        p.amostra = sample.toInt();
        rc = ImportaSorologia(dm.Transacao4, file, p) ? 0 : 1;
        // DM is set to null here and in the catch branch, before dm is destroyed at the end of the
        // try block.
        DM = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "import-xml falhou: " << e.what() << std::endl;
        DM = nullptr;
        rc = 1;
    }
    setMessageService(anterior);
    return rc;
}
