#include "Backup.h"
#include "Console.h"
#include "core/CopiaSeguranca.h"

#include <iostream>

namespace {

int usoBackup()
{
    std::cerr << "usage: cruorix-admin backup --database PATH --out FILE\n"
                 "  backs the database up through the engine's services (for a server database the file\n"
                 "  is a path on the server) and checks the copy by restoring it into a temporary\n"
                 "  database and comparing the rows of every table; the login is the one of CRUORIX.INI\n"
                 "  exit status 0: backed up and checked; 1: failed; 2: wrong arguments"
              << std::endl;
    return 2;
}

int usoRestore()
{
    std::cerr << "usage: cruorix-admin restore FILE --database PATH [--force]\n"
                 "  restores a backup made by cruorix-admin backup or by the \"Copia de Segurança\" window;\n"
                 "  an existing database is replaced only with --force (and only when nobody is using it)\n"
                 "  exit status 0: restored; 1: refused or failed, the destination left as it was; 2: wrong arguments"
              << std::endl;
    return 2;
}

db::ConnectParams parametros(const QString &database)
{
    const Configuracao cfg = Configuracao::read(Configuracao::defaultIniPath());
    return {database, cfg.usuarioBanco, cfg.senhaBanco};
}

// Progress on standard error: one line per table.
ProgressoCopia progressoNoConsole()
{
    return [](const QString &etapa, int feitas, int total, const QString &linha) {
        if (linha.contains(QLatin1String("for table"), Qt::CaseInsensitive))
            std::cerr << etapa.toStdString() << " " << feitas << "/" << total << ": " << linha.toStdString()
                      << std::endl;
    };
}

qint64 soma(const ContagemLinhas &c)
{
    qint64 n = 0;
    for (qint64 v : c)
        n += v;
    return n;
}

} // namespace

int runBackupCommand(const QStringList &args)
{
    QString database, out, extra;
    const bool lido = leOpcoes(args,
                               {{QStringLiteral("--database"), [&](const QString &v) { database = v; return true; }},
                                {QStringLiteral("--out"), [&](const QString &v) { out = v; return true; }}},
                               extra);
    if (!lido || !extra.isEmpty() || database.isEmpty() || out.isEmpty())
        return usoBackup();
    const ResultadoCopia r = fazCopiaSeguranca(parametros(database), out, progressoNoConsole());
    if (!r.ok) {
        std::cerr << r.erro.toStdString() << std::endl;
        return 1;
    }
    std::cout << "backup written to " << out.toStdString() << " and checked: " << r.linhas.size() << " tables, "
              << soma(r.linhas) << " rows" << std::endl;
    if (!r.alteradasDurante.isEmpty())
        std::cout << "tables written to during the backup (copied as they were when it started): "
                  << r.alteradasDurante.join(QStringLiteral(", ")).toStdString() << std::endl;
    return 0;
}

int runRestoreCommand(const QStringList &args)
{
    QString database, file;
    bool force = false;
    QStringList resto;
    for (const QString &a : args) {
        if (a == QLatin1String("--force"))
            force = true;
        else
            resto << a;
    }
    const bool lido = leOpcoes(
        resto, {{QStringLiteral("--database"), [&](const QString &v) { database = v; return true; }}}, file);
    if (!lido || file.isEmpty() || database.isEmpty())
        return usoRestore();
    const ResultadoRestauracao r = restauraCopia(file, parametros(database), force, progressoNoConsole());
    if (!r.ok) {
        QString t = r.erro;
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::cerr << t.toStdString() << std::endl;
        return 1;
    }
    std::cout << "restored " << database.toStdString() << ": " << r.linhas.size() << " tables, " << soma(r.linhas)
              << " rows" << std::endl;
    return 0;
}
