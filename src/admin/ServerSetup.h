#pragma once
#include "db/Database.h"

#include <QStringList>

// cruorix-admin server-setup --database HOST[/PORT]:PATH [--user NAME] [--host NAME] [--new-password]
// Creates the database when it is not there, the database user of the workstations and its
// grants, and prints the [BancodeDados] lines of their CRUORIX.INI.
int runServerSetupCommand(const QStringList &args);

// The statements that give a user the rows, procedures, functions, sequences and exceptions of
// the database the transaction is on (and the restart of sequences the program does); nothing of
// its structure, no database creation, no user management.
QStringList grantsFor(db::Transaction &tr, const QString &user);
