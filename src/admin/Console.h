#pragma once
// What the cruorix-admin commands that work on a database share: their option reading,
// messages printed instead of shown, and the database opened with the INI's login.
#include "core/DataModule.h"
#include "core/Messages.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <iosfwd>

// Messages of a command-line run, one per paragraph on the given stream; confirmations
// are answered No.
class MensagensNoConsole : public MessageService {
public:
    explicit MensagensNoConsole(std::ostream &saida) : saida_(saida) {}
    bool show(MsgKind kind, const QString &text) override;

private:
    std::ostream &saida_;
};

// Reads "--name value" options, each handed to its function (false: a wrong value, the
// function has said why), and the one argument without "--" into posicional. Returns
// false on a wrong value or an unknown or extra argument (reported on standard error).
// A missing value reads as empty.
bool leOpcoes(const QStringList &args, const QHash<QString, std::function<bool(const QString &)>> &opcoes,
              QString &posicional);

// Reads CRUORIX.INI, makes dm the data module (DM) and opens the database with the
// INI's login; returns the INI read. Throws when the database cannot be opened.
Configuracao abreBancoDoComando(TDM &dm, const QString &database);
