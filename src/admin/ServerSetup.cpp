/*
 * Implements server-setup, which prepares a database on a server for the program's own login. It
 * connects with the login of CRUORIX.INI under role RDB$ADMIN, running init-db first when the file
 * is not on the server. When that login is neither SYSDBA nor holding the role, it grants itself
 * RDB$ADMIN in the database and reconnects. In one transaction it then creates the user, or sets a
 * new password on request, and runs the grants of grantsFor. On success it prints a [BancodeDados]
 * section for CRUORIX.INI with path, user and password.
 */
#include "ServerSetup.h"
#include "AdminDb.h"
#include "InitDb.h"
#include "core/DataModule.h"
#include "db/AttachRole.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QRegularExpression>
#include <QTextStream>

#include <sodium.h>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

int usage()
{
    err() << "uso: cruorix-admin server-setup --database SERVIDOR[/PORTA]:CAMINHO [--user NOME] [--host NOME] "
             "[--new-password]\n";
    err().flush();
    return 2;
}

QString aspas(QString nome)
{
    // Quotes an identifier by doubling inner double quotes: ab"c becomes "ab""c".
    return QLatin1Char('"') + nome.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString literal(QString texto)
{
    // Quotes a string literal by doubling single quotes: it's becomes 'it''s'.
    return QLatin1Char('\'') + texto.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QStringList nomes(db::Transaction &tr, const QString &sql)
{
    QStringList l;
    db::Query q(tr, sql);
    for (q.open(); !q.eof(); q.next())
        l << q.value(0).toString().trimmed();
    return l;
}

bool existeUsuario(db::Transaction &tr, const QString &usuario)
{
    db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = :xNome"));
    q.setParam(QStringLiteral("xNome"), usuario);
    q.open();
    return !q.eof() && q.value(0).toInt() > 0;
}

// "host[/port]:path" with the host replaced (an IPv6 address in brackets is kept whole).
QString comOutroHost(const QString &caminho, const QString &host)
{
    // Group 1 is the host or a bracketed IPv6 address, group 2 an optional /port, group 3 the
    // path. For example, srv/3050:/db/x.fdb with host db2 gives db2/3050:/db/x.fdb; text that does
    // not match comes back unchanged.
    static const QRegularExpression re(QStringLiteral("^(\\[[^\\]]*\\]|[^:/]+)(/[0-9]+)?:(.*)$"));
    const auto m = re.match(caminho);
    if (!m.hasMatch())
        return caminho;
    return host + m.captured(2) + QLatin1Char(':') + m.captured(3);
}

} // namespace

// Builds, without running them, the GRANT statements for every non-system table and view,
// standalone procedure and function, package, sequence and exception, plus ALTER ANY SEQUENCE.
QStringList grantsFor(db::Transaction &tr, const QString &usuario)
{
    const QString para = QStringLiteral(" TO USER ") + aspas(usuario);
    QStringList g;
    // rows of the tables and views, nothing of their structure
    for (const QString &n : nomes(tr, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                     "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")))
        g << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE ") + aspas(n) + para;
    // Routines inside packages are left out here; the package grant below covers them.
    for (const QString &n : nomes(tr, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES "
                                                     "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                                     "AND RDB$PACKAGE_NAME IS NULL ORDER BY 1")))
        g << QStringLiteral("GRANT EXECUTE ON PROCEDURE ") + aspas(n) + para;
    for (const QString &n : nomes(tr, QStringLiteral("SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS "
                                                     "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                                     "AND RDB$PACKAGE_NAME IS NULL ORDER BY 1")))
        g << QStringLiteral("GRANT EXECUTE ON FUNCTION ") + aspas(n) + para;
    for (const QString &n : nomes(tr, QStringLiteral("SELECT RDB$PACKAGE_NAME FROM RDB$PACKAGES "
                                                     "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")))
        g << QStringLiteral("GRANT EXECUTE ON PACKAGE ") + aspas(n) + para;
    for (const QString &n : nomes(tr, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                     "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")))
        g << QStringLiteral("GRANT USAGE ON SEQUENCE ") + aspas(n) + para;
    for (const QString &n : nomes(tr, QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS "
                                                     "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")))
        g << QStringLiteral("GRANT USAGE ON EXCEPTION ") + aspas(n) + para;
    // the donation administration sets the next bag number (Set Generator NBolsa): the one
    // change of metadata the program makes
    g << QStringLiteral("GRANT ALTER ANY SEQUENCE") + para;
    return g;
}

int runServerSetupCommand(const QStringList &args)
{
    QString caminho, usuario = QStringLiteral("CRUORIX"), host;
    bool novaSenhaPedida = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--new-password")) {
            novaSenhaPedida = true;
        } else if ((a == QLatin1String("--database") || a == QLatin1String("--user") || a == QLatin1String("--host"))
                   && i + 1 < args.size()) {
            (a == QLatin1String("--database") ? caminho : a == QLatin1String("--user") ? usuario : host) = args[++i];
        } else {
            return usage();
        }
    }
    if (caminho.isEmpty())
        return usage();
    if (!db::Database::isRemotePath(caminho)) {
        err() << "server-setup prepara um banco num servidor: informe-o como SERVIDOR[/PORTA]:CAMINHO "
                 "(no próprio servidor: localhost:" << caminho << ")\n";
        return 2;
    }
    static const QRegularExpression nomeValido(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    // Uppercased before checking, so cruorix and CRUORIX name the same user; the pattern allows a
    // letter and then up to 30 more characters.
    usuario = usuario.toUpper();
    if (!nomeValido.match(usuario).hasMatch() || usuario == QLatin1String("SYSDBA")) {
        err() << "--user recebe um nome de letras, dígitos e _ (até 31, não SYSDBA), não \"" << usuario << "\"\n";
        return 2;
    }
    static const QRegularExpression hostValido(QStringLiteral("^([A-Za-z0-9.\\-]+|\\[[0-9A-Fa-f:.]+\\])$"));
    if (!host.isEmpty() && !hostValido.match(host).hasMatch()) {
        err() << "--host recebe o nome ou o endereço de um servidor, não \"" << host << "\"\n";
        return 2;
    }
    if (sodium_init() < 0) {
        err() << "server-setup: não há fonte de números aleatórios\n";
        return 1;
    }

    // the server's administrator: ISC_USER / ISC_PASSWORD, or the login of CRUORIX.INI
    const Configuracao cfg = Configuracao::read(Configuracao::defaultIniPath());
    const db::ConnectParams admin {caminho, cfg.usuarioBanco, cfg.senhaBanco};
    // an administrator of the server's users who is not SYSDBA manages them under this role
    db::setAttachRole(QStringLiteral("RDB$ADMIN"));

    db::Database database(QStringLiteral("server-setup"));
    try {
        database.connect(admin);
    } catch (const db::DbError &e) {
        // Only the "no such file" error leads to creation; any other failure, such as a wrong
        // password, ends with status 1.
        if (e.hasCode(335544344L /* isc_io_error: no such file on the server */)) {
            // a database that is not there yet is created as init-db does
            err() << "Criando " << caminho << "\n";
            err().flush();
            // init-db gets only the path, so it asks for the ADMIN password itself; any nonzero
            // status, including 128 plus a signal, is passed on.
            const int st = runInitDbCommand({caminho});
            if (st != 0)
                return st;
            try {
                database.connect(admin);
            } catch (const std::exception &e2) {
                err() << "server-setup: não foi possível abrir " << caminho << ": " << e2.what() << "\n";
                return 1;
            }
        } else {
            err() << "server-setup: não foi possível abrir " << caminho << " como " << admin.user << ": " << e.what()
                  << "\n";
            return 1;
        }
    }

    // an administrator of the server who is not SYSDBA holds the admin role of the server's users
    // but gets RDB$ADMIN in a database only once it is granted there (the owner may grant it)
    try {
        QString usuarioAtual, papel;
        {
            db::Transaction tr(database, QStringLiteral("server-setup"));
            db::Query q(tr, QStringLiteral("SELECT CURRENT_USER, CURRENT_ROLE FROM RDB$DATABASE"));
            q.open();
            usuarioAtual = q.value(0).toString().trimmed();
            papel = q.value(1).toString().trimmed();
            q.close();
            // The current attachment already chose its role, so a role granted now is only used
            // after the reconnect below.
            if (usuarioAtual != QLatin1String("SYSDBA") && papel != QLatin1String("RDB$ADMIN")) {
                database.executeImmediate(QStringLiteral("GRANT RDB$ADMIN TO USER ") + aspas(usuarioAtual), tr);
                tr.commit();
            } else {
                tr.rollback();
            }
        }
        if (usuarioAtual != QLatin1String("SYSDBA") && papel != QLatin1String("RDB$ADMIN")) {
            database.disconnect();
            database.connect(admin);
        }
    } catch (const std::exception &e) {
        err() << "server-setup: " << admin.user << " não pode administrar " << caminho << ": " << e.what() << "\n";
        return 1;
    }

    QString senha;
    try {
        db::Transaction tr(database, QStringLiteral("server-setup"));
        const bool existe = existeUsuario(tr, usuario);
        // The password changes only for a new user or with --new-password; otherwise senha stays
        // empty and the output says the old one is kept.
        if (!existe || novaSenhaPedida) {
            // When set, CRUORIX_DB_PASSWORD is used as given; literal doubles any quote in it.
            senha = qEnvironmentVariable("CRUORIX_DB_PASSWORD");
            if (senha.isEmpty())
                senha = senhaAleatoria(24); // letters and digits: into CREATE USER and the INI as it is
            database.executeImmediate((existe ? QStringLiteral("ALTER USER ") : QStringLiteral("CREATE USER "))
                                          + aspas(usuario) + QStringLiteral(" PASSWORD ") + literal(senha),
                                      tr);
        }
        // Grants run on every call, so a rerun also covers objects added since; commit is reached
        // only after the user change and every grant succeed.
        for (const QString &g : grantsFor(tr, usuario))
            database.executeImmediate(g, tr);
        tr.commit();
    } catch (const std::exception &e) {
        err() << "server-setup falhou: " << e.what() << "\n";
        return 1;
    }
    database.disconnect();

    // With --host, the printed path names the server the stations use: localhost:/db/x.fdb with
    // --host srv1 prints srv1:/db/x.fdb.
    out() << "[BancodeDados]\n"
          << "Caminho=" << (host.isEmpty() ? caminho : comOutroHost(caminho, host)) << "\n"
          << "Usuario=" << usuario << "\n";
    if (senha.isEmpty())
        out() << "; Senha= a senha que " << usuario << " já tinha (mantida; --new-password define uma nova)\n";
    else
        out() << "Senha=" << senha << "\n";
    out().flush();
    return 0;
}
