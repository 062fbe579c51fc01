#include "ExportTransfusion.h"
#include "Console.h"
#include "transfusion/ExportaTransfusao.h"

#include <iostream>

namespace {

int usage()
{
    std::cerr << "usage: cruorix-admin export-transfusion RECORD --database PATH --out FILE\n"
                 "  writes the export file of a finished transfusion record (the window's \"Exportar p/ Smart\");\n"
                 "  the entity code is CodigoEntidade of [Instalacao] in CRUORIX.INI\n"
                 "  exit status 0: file written; 1: refused or failed, no file written; 2: wrong arguments"
              << std::endl;
    return 2;
}

} // namespace

int runExportTransfusionCommand(const QStringList &args)
{
    QString registro, database, out;
    const bool lido = leOpcoes(args,
                               {{QStringLiteral("--database"), [&](const QString &v) { database = v; return true; }},
                                {QStringLiteral("--out"), [&](const QString &v) { out = v; return true; }}},
                               registro);
    bool numero = false;
    const int controle = registro.toInt(&numero);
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
            msgAlerta(r.mensagem);
        }
        DM = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "export-transfusion failed: " << e.what() << std::endl;
        DM = nullptr;
        rc = 1;
    }
    setMessageService(anterior);
    return rc;
}
