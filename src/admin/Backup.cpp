/*
 * Implements the backup and restore subcommands of cruorix-admin. Each one parses its arguments,
 * takes the engine login from the default CRUORIX.INI, and calls the copy routines with a progress
 * callback that writes to standard error. Each returns 0 on success, 1 when the work failed or was
 * refused, and 2 for wrong arguments, after printing its usage text.
 */
#include "Backup.h"
#include "Console.h"
#include "core/CopiaSeguranca.h"

#include <iostream>

namespace {

int usoBackup()
{
    std::cerr << "uso: cruorix-admin backup --database CAMINHO --out ARQUIVO\n"
                 "  faz a cópia de segurança do banco pelos serviços do motor (num banco de servidor o arquivo\n"
                 "  é um caminho no servidor) e a confere restaurando-a num banco temporário e comparando as\n"
                 "  linhas de cada tabela; o login é o do CRUORIX.INI\n"
                 "  saída 0: cópia feita e conferida; 1: falhou; 2: argumentos errados"
              << std::endl;
    // Returning the exit code lets the callers write return usoBackup() directly.
    return 2;
}

int usoRestore()
{
    std::cerr << "uso: cruorix-admin restore ARQUIVO --database CAMINHO [--force]\n"
                 "  restaura uma cópia feita por cruorix-admin backup ou pela janela \"Copia de Segurança\";\n"
                 "  um banco existente só é substituído com --force (e só quando ninguém o está usando)\n"
                 "  saída 0: restaurado; 1: recusado ou falhou, o destino ficou como estava; 2: argumentos errados"
              << std::endl;
    return 2;
}

db::ConnectParams parametros(const QString &database)
{
    const Configuracao cfg = Configuracao::read(Configuracao::defaultIniPath());
    // Only the path comes from the command line; the user and password always come from the INI
    // file.
    return {database, cfg.usuarioBanco, cfg.senhaBanco};
}

// Progress on standard error: one line per table (the engine's own line, as it writes it).
ProgressoCopia progressoNoConsole()
{
    return [](const QString &etapa, int feitas, int total, const QString &linha) {
        // The other lines the engine reports are dropped, leaving one line per table.
        if (linha.contains(QLatin1String("for table"), Qt::CaseInsensitive))
            std::cerr << etapa.toStdString() << " " << feitas << "/" << total << ": " << linha.toStdString()
                      << std::endl;
    };
}

qint64 soma(const ContagemLinhas &c)
{
    qint64 n = 0;
    // The total rows over all tables; an empty count gives 0.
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
    // A stray extra argument, or a missing --database or --out, prints the usage instead of
    // running.
    if (!lido || !extra.isEmpty() || database.isEmpty() || out.isEmpty())
        return usoBackup();
    const ResultadoCopia r = fazCopiaSeguranca(parametros(database), out, progressoNoConsole());
    if (!r.ok) {
        std::cerr << r.erro.toStdString() << std::endl;
        return 1;
    }
    std::cout << "cópia de segurança gravada em " << out.toStdString() << " e conferida: " << r.linhas.size()
              << " tabelas, " << soma(r.linhas) << " linhas" << std::endl;
    // Tables changed while the copy ran are only listed, and the command still exits 0.
    if (!r.alteradasDurante.isEmpty())
        std::cout << "tabelas alteradas durante a cópia (copiadas como estavam quando ela começou): "
                  << r.alteradasDurante.join(QStringLiteral(", ")).toStdString() << std::endl;
    return 0;
}

int runRestoreCommand(const QStringList &args)
{
    QString database, file;
    bool force = false;
    QStringList resto;
    for (const QString &a : args) {
        // --force takes no value, so it is pulled out before leOpcoes parses the options that do.
        if (a == QLatin1String("--force"))
            force = true;
        else
            resto << a;
    }
    const bool lido = leOpcoes(
        resto, {{QStringLiteral("--database"), [&](const QString &v) { database = v; return true; }}}, file);
    // The backup file is the argument leOpcoes leaves over, so it is required just like
    // --database.
    if (!lido || file.isEmpty() || database.isEmpty())
        return usoRestore();
    const ResultadoRestauracao r = restauraCopia(file, parametros(database), force, progressoNoConsole());
    if (!r.ok) {
        QString t = r.erro;
        // Carriage returns in the engine's message become newlines so each part shows on its own
        // line in the terminal.
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::cerr << t.toStdString() << std::endl;
        return 1;
    }
    std::cout << "restaurado " << database.toStdString() << ": " << r.linhas.size() << " tabelas, " << soma(r.linhas)
              << " linhas" << std::endl;
    return 0;
}
