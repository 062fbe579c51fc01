/*
 * Provides the pieces the cruorix-admin database commands share: a message service that writes to
 * a stream instead of showing a window, a small option parser driven by a table of handlers, and
 * the opening of a database with the login read from the INI. abreBancoDoComando is also what
 * points the global DM at the command's data module, so it must run before any code that reaches
 * the data module through DM.
 */
#include "Console.h"
#include "core/ContextoAuditoria.h"

#include <iostream>

// Writes the title of the kind and the text on one stream entry. std::endl flushes each message at
// once.
bool MensagensNoConsole::show(MsgKind kind, const QString &text)
{
    QString t = text;
    // A carriage return inside the text becomes a line break, so it cannot make the console
    // overwrite what was already printed.
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    saida_ << msgTitle(kind).toStdString() << ": " << t.toStdString() << std::endl;
    // False is the "No" answer to every confirmation asked during a command-line run.
    return false;
}

bool leOpcoes(const QStringList &args, const QHash<QString, std::function<bool(const QString &)>> &opcoes,
              QString &posicional)
{
    // Walks the arguments once, from left to right. An option consumes the next argument as its
    // value, whatever that argument looks like.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (const auto o = opcoes.constFind(a); o != opcoes.cend()) {
            // Example: for {"--database", "x.fdb", "FILE"} the handler gets "x.fdb" and posicional
            // gets "FILE". A trailing "--database" hands its handler an empty string. In
            // "--database --force", "--force" is taken as the path.
            const QString valor = i + 1 < args.size() ? args[++i] : QString();
            if (!o.value()(valor))
                return false;
        } else if (posicional.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            // Only the first word without "--" is kept; a second one falls through to the
            // unknown-argument branch.
            posicional = a;
        } else {
            std::cerr << "argumento desconhecido: " << a.toStdString() << std::endl;
            return false;
        }
    }
    return true;
}

Configuracao abreBancoDoComando(TDM &dm, const QString &database)
{
    // The INI is read from its default path on every call.
    const Configuracao cfg = Configuracao::read(Configuracao::defaultIniPath());
    // DM is set before the database is opened, so code that runs while opening already finds the
    // data module.
    DM = &dm;
    dm.config = cfg;
    dm.abre({database, cfg.usuarioBanco, cfg.senhaBanco});
    // Is called after the database is open, since it works on the open transaction.
    declaraJanela(dm.Transacao1, QStringLiteral("cruorix-admin")); // what the audit trail records as the window
    return cfg;
}
