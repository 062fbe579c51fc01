#include "ImportTyping.h"
#include "Console.h"
#include "core/ContextoAuditoria.h"
#include "db/Query.h"
#include "laboratory/ImportaTipagem.h"

#include <iostream>

namespace {

int usage()
{
    std::cerr << "usage: cruorix-admin import-typing FILE --database PATH [--user NAME]\n"
                 "  imports an analyser's typing results (docs/arquivo-analisador.md) into the database;\n"
                 "  the laboratory unit code is CodigoLaboratorio of [Instalacao] in CRUORIX.INI;\n"
                 "  --user: the user stamped as typist and receiver (default: none, code 0)\n"
                 "  exit status 0: imported; 1: refused or failed, nothing written; 2: wrong arguments"
              << std::endl;
    return 2;
}

} // namespace

int runImportTypingCommand(const QStringList &args)
{
    QString file, database, user;
    const bool lido = leOpcoes(args,
                             {{QStringLiteral("--database"), [&](const QString &v) { database = v; return true; }},
                              {QStringLiteral("--user"), [&](const QString &v) { user = v; return true; }}},
                             file);
    if (!lido || file.isEmpty() || database.isEmpty())
        return usage();
    // the window's messages go to standard output
    MensagensNoConsole saida(std::cout);
    MessageService *anterior = setMessageService(&saida);
    int rc = 1;
    try {
        TDM dm;
        const Configuracao cfg = abreBancoDoComando(dm, database);
        int operador = 0;
        bool ok = true;
        if (!user.isEmpty()) {
            db::Query q(dm.Transacao1, QStringLiteral("select CODUSUARIO from USUARIOS where USUARIO = :xUsuario"));
            q.bind(QStringLiteral("xUsuario"), user.toUpper()).open();
            if (q.eof()) {
                std::cerr << "no such user: " << user.toStdString() << std::endl;
                ok = false;
                rc = 2;
            } else {
                operador = q.value(0).toInt();
                declaraUsuario(dm.Transacao1, operador, user.toUpper()); // for the audit trail
            }
        }
        if (ok) {
            ParametrosImportacaoTipagem p;
            p.codigoUnidade = cfg.codigoLaboratorio;
            p.operador = operador;
            p.dataSistema = dm.DataSistema;
            rc = ImportaTipagem(dm.Cruorix, file, p).importado ? 0 : 1;
        }
        DM = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "import-typing failed: " << e.what() << std::endl;
        DM = nullptr;
        rc = 1;
    }
    setMessageService(anterior);
    return rc;
}
