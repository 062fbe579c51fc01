#include "AdminDb.h"
#include "core/Funcoes.h"
#include "core/Senha.h"
#include "db/Query.h"
#include "db/Script.h"

#include <QDir>
#include <QFile>

QString schemaDir()
{
    const QString env = qEnvironmentVariable("CRUORIX_SCHEMA_DIR");
    return env.isEmpty() ? QStringLiteral(CRUORIX_SCHEMA_DIR_DEFAULT) : env;
}

void createDatabase(db::Database &database, const db::ConnectParams &params, const QString &dir)
{
    database.create(params);
    db::Transaction tr(database, QStringLiteral("schema"));
    const QDir d(dir);
    const QStringList files = d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        throw db::DbError(QStringLiteral("No schema scripts in %1").arg(dir));
    for (const QString &f : files) {
        QFile file(d.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw db::DbError(QStringLiteral("Cannot read %1").arg(file.fileName()));
        db::runScript(database, tr, QString::fromUtf8(file.readAll()), f);
    }
}

QString allPermissions()
{
    QStringList tags;
    for (int i = 0; i <= 58; ++i)
        tags << QString::number(i);
    return tags.join(QStringLiteral(" |"));
}

void createAdministrator(db::Database &database, const QString &password, const QString &scramblerKey)
{
    db::Transaction tr(database, QStringLiteral("admin"));
    db::Query q(tr, QStringLiteral("insert into Usuarios (CODUSUARIO, USUARIO, SENHA, SETOR, PERMISSAO, "
                                   "ADMINISTRADOR, COLETA) values (:xCod, 'ADMIN', :xSenha, :xSetor, "
                                   ":xPermissao, 1, 'N')"));
    q.setParam(QStringLiteral("xCod"), database.genId(QStringLiteral("CODUSUARIO"), tr));
    q.setParam(QStringLiteral("xSenha"), hashSenha(password));
    q.setParam(QStringLiteral("xSetor"), QStringLiteral("Administração"));
    q.setParam(QStringLiteral("xPermissao"), EmbaralhaTexto(allPermissions(), scramblerKey));
    q.exec();
    tr.commit();
}
