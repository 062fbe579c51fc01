/*
 * Implements the export-transfusion admin command, which writes the export file of one transfusion
 * record to --out. The single positional argument must be a positive integer. The entity code
 * comes from the configuration returned when the database is opened. Refusals are reported through
 * the message service, which points at standard error for the run.
 */
#include "ExportTransfusion.h"
#include "Console.h"
#include "transfusion/ExportaTransfusao.h"

#include <iostream>

namespace {

int usage()
{
    std::cerr << "uso: cruorix-admin export-transfusion REGISTRO --database CAMINHO --out ARQUIVO\n"
                 "  grava o arquivo de exportação de uma transfusão finalizada (o \"Exportar p/ Smart\" da janela);\n"
                 "  o código da entidade é CodigoEntidade de [Instalacao] no CRUORIX.INI\n"
                 "  saída 0: arquivo gravado; 1: recusado ou falhou, nenhum arquivo gravado; 2: argumentos errados"
              << std::endl;
    return 2;
}

} // namespace

int runExportTransfusionCommand(const QStringList &args)
{
    QString registro, database, out;
    // The record number arrives as the leftover positional argument, collected in registro.
    const bool lido = leOpcoes(args,
                               {{QStringLiteral("--database"), [&](const QString &v) { database = v; return true; }},
                                {QStringLiteral("--out"), [&](const QString &v) { out = v; return true; }}},
                               registro);
    bool numero = false;
    const int controle = registro.toInt(&numero);
    // "abc" fails toInt and "0" or "-5" fail the sign test, so each of these, like a missing
    // option, exits 2.
    if (!lido || !numero || controle <= 0 || database.isEmpty() || out.isEmpty())
        return usage();
    // the window's messages go to standard error
    MensagensNoConsole mensagens(std::cerr);
    MessageService *anterior = setMessageService(&mensagens);
    int rc = 1;
    try {
        TDM dm;
        const Configuracao cfg = abreBancoDoComando(dm, database);
        const ResultadoExportacao r =
            exportaTransfusao(dm.Transacao1, controle, cfg.codigoEntidade, dm.DataServidor(), out);
        if (r.ok()) {
            std::cout << "Arquivo gravado: " << out.toStdString() << " (" << r.amostras << " amostras)" << std::endl;
            rc = 0;
        } else {
            // A refused export leaves rc at 1 and shows its reason as an alert, which here is
            // written to standard error.
            msgAlerta(r.mensagem);
        }
        // DM is cleared on success and in the catch alike, before the local dm is destroyed.
        DM = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "export-transfusion falhou: " << e.what() << std::endl;
        DM = nullptr;
        rc = 1;
    }
    setMessageService(anterior);
    return rc;
}
