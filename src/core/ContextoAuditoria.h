#pragma once
#include <QString>

class QWidget;
namespace db {
class Transaction;
}

// What the database's audit triggers record as "who" and "from where": values of the
// connection's USER_SESSION context, declared by the program.

// The logged-in user, declared on the connection once the login succeeds.
void declaraUsuario(db::Transaction &tr, int codUsuario, const QString &usuario);
// The window (or command) doing the next writes.
void declaraJanela(db::Transaction &tr, const QString &janela);

// The working window the user last acted in (a key, a click, its activation); the
// window framework records it, guardedWrite declares it before each write.
void marcaJanelaAtuante(QWidget *janela);
QString janelaAtuante();
