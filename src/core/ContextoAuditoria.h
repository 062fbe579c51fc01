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

// Declares the acting window (janelaAtuante) for the writes made while it lives, and
// declares none when it leaves scope, so a later write that declares nothing is not
// recorded under this window. Every window write declares through it: guardedWrite,
// WindowWriteGuard, and a write left pending until a later guarded commit.
class JanelaDeclarada {
public:
    explicit JanelaDeclarada(db::Transaction &tr);
    ~JanelaDeclarada();
    JanelaDeclarada(const JanelaDeclarada &) = delete;
    JanelaDeclarada &operator=(const JanelaDeclarada &) = delete;

private:
    db::Transaction &m_tr;
};

// The working window the user last acted in (a key, a click, its activation); the
// window framework records it, guardedWrite declares it before each write.
void marcaJanelaAtuante(QWidget *janela);
QString janelaAtuante();
