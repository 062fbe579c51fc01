/*
 * Declares who is working, and in which window, as values of the database connection's
 * USER_SESSION context, one select with rdb$set_context for each name. The user is declared after
 * login; JanelaDeclarada declares the acting window for the length of a write and then clears it.
 * The acting window is kept in a file-level pointer set by marcaJanelaAtuante and read by
 * janelaAtuante.
 */
#include "ContextoAuditoria.h"

#include "db/Query.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <exception>

namespace {

// A QPointer reads as null once the window is destroyed, so a closed window is never named.
QPointer<QWidget> g_atuante;

void defineContexto(db::Transaction &tr, const char *nome, const QString &valor)
{
    // the name comes from this file only; the value is a parameter
    db::Query q(tr, QStringLiteral("select rdb$set_context('USER_SESSION', '%1', :xValor) from rdb$database")
                        .arg(QLatin1String(nome)));
    // An empty value is bound as NULL, and longer values are cut to their first 250 characters.
    q.bind(QStringLiteral("xValor"), valor.isEmpty() ? QVariant() : QVariant(valor.left(250)));
    q.open();
    q.close();
}

QString nomeDaJanela(const QWidget *w)
{
    return w ? QString::fromLatin1(w->metaObject()->className()) : QString();
}

} // namespace

void declaraUsuario(db::Transaction &tr, int codUsuario, const QString &usuario)
{
    // A code of 0 or below is declared as NULL rather than as a number.
    defineContexto(tr, "CRUORIX_CODUSUARIO", codUsuario > 0 ? QString::number(codUsuario) : QString());
    defineContexto(tr, "CRUORIX_USUARIO", usuario);
}

void declaraJanela(db::Transaction &tr, const QString &janela) { defineContexto(tr, "CRUORIX_JANELA", janela); }

JanelaDeclarada::JanelaDeclarada(db::Transaction &tr) : m_tr(tr) { declaraJanela(tr, janelaAtuante()); }

JanelaDeclarada::~JanelaDeclarada()
{
    // A destructor must not throw, so a failure to clear the window is swallowed.
    try {
        declaraJanela(m_tr, QString());
    } catch (const std::exception &) {
        // a lost connection forgets its context with it
    }
}

// The top-level window is stored, so a click on any child widget names the window that contains
// it.
void marcaJanelaAtuante(QWidget *janela) { g_atuante = janela ? janela->window() : nullptr; }

// Chosen in order: the recorded window while it is still visible, then an open modal dialog, then
// the active window; with none of them the name is empty.
QString janelaAtuante()
{
    if (g_atuante && g_atuante->isVisible())
        return nomeDaJanela(g_atuante);
    if (QWidget *m = QApplication::activeModalWidget())
        return nomeDaJanela(m);
    return nomeDaJanela(QApplication::activeWindow());
}
