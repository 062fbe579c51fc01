/*
 * Implements the import-typing command. After the options are read and the database is opened, an
 * optional --user is looked up in USUARIOS in upper case to find the operator code, which is
 * declared for the audit trail. ImportaTipagem then runs on dm.Cruorix with the unit code,
 * operator and system date. A console message service on standard output replaces the current one
 * for the duration and is put back on every path past argument checking.
 */
#include "ImportTyping.h"
#include "Console.h"
#include "core/ContextoAuditoria.h"
#include "db/Query.h"
#include "laboratory/ImportaTipagem.h"

#include <iostream>

namespace {

int usage()
{
    std::cerr << "uso: cruorix-admin import-typing ARQUIVO --database CAMINHO [--user NOME]\n"
                 "  importa no banco as tipagens de um arquivo do analisador (docs/arquivo-analisador.md);\n"
                 "  o código da unidade do laboratório é CodigoLaboratorio de [Instalacao] no CRUORIX.INI;\n"
                 "  --user: o usuário registrado como quem tipou e recebeu (padrão: nenhum, código 0)\n"
                 "  saída 0: importado; 1: recusado ou falhou, nada gravado; 2: argumentos errados"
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
        // Without --user the operator stays 0, the "nobody" code the usage text names.
        int operador = 0;
        bool ok = true;
        if (!user.isEmpty()) {
            db::Query q(dm.Transacao1, QStringLiteral("select CODUSUARIO from USUARIOS where USUARIO = :xUsuario"));
            q.bind(QStringLiteral("xUsuario"), user.toUpper()).open();
            // An unknown user counts as a wrong argument, giving status 2, and no import is
            // attempted.
            if (q.eof()) {
                std::cerr << "usuário não encontrado: " << user.toStdString() << std::endl;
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
            // Only the importado flag of the result decides the status: true gives 0, false gives
            // 1.
            rc = ImportaTipagem(dm.Cruorix, file, p).importado ? 0 : 1;
        }
        DM = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "import-typing falhou: " << e.what() << std::endl;
        DM = nullptr;
        rc = 1;
    }
    setMessageService(anterior);
    return rc;
}
