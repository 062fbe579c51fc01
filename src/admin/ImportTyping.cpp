#include "ImportTyping.h"
#include "MensagensNaSaida.h"
#include "core/DataModule.h"
#include "core/Messages.h"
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
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto next = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--database"))
            database = next();
        else if (a == QLatin1String("--user"))
            user = next();
        else if (file.isEmpty() && !a.startsWith(QLatin1String("--")))
            file = a;
        else {
            std::cerr << "unknown argument: " << a.toStdString() << std::endl;
            return usage();
        }
    }
    if (file.isEmpty() || database.isEmpty())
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
