/*
 * Sets up and checks a Firebird database for the program. It finds the schema and template
 * folders, reads the schema's .sql files in name order, and runs them one statement at a time,
 * reporting progress and checking for a pending signal after each statement. It also inserts the
 * first administrator and audits a finished database against the schema. readSchema feeds both
 * createDatabase and foreignKeysOfSchema, and the count from the latter is what missingInDatabase
 * takes as its expected foreign keys. Interrompido is thrown from inside the per-statement
 * callback, so a signal stops the schema run between two statements.
 */
#include "AdminDb.h"
#include "core/Funcoes.h"
#include "core/Senha.h"
#include "core/Sinais.h"
#include "db/Query.h"
#include "db/Script.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <sodium.h>

namespace {

// An installed program keeps its data in <prefix>/share/cruorix beside <prefix>/lib/cruorix;
// a program run from the build tree uses the checkout's folders.
QString dataDir(const char *sub, const char *buildDefault)
{
    // With the binary in <prefix>/lib/cruorix, going up two levels reaches <prefix>. cleanPath
    // folds the ".." parts so the isDir test sees a plain path.
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                              + QStringLiteral("/../../share/cruorix/") + QLatin1String(sub));
    // An empty application path (no usable application object) skips the installed guess and goes
    // straight to the build-tree default.
    if (!QCoreApplication::applicationDirPath().isEmpty() && QFileInfo(installed).isDir())
        return installed;
    return QString::fromUtf8(buildDefault);
}

} // namespace

QString schemaDir()
{
    const QString env = qEnvironmentVariable("CRUORIX_SCHEMA_DIR");
    // The variable wins even when it names a folder that does not exist; readSchema then throws
    // for the missing scripts.
    return env.isEmpty() ? dataDir("schema", CRUORIX_SCHEMA_DIR_DEFAULT) : env;
}

QString templatesDir()
{
    return dataDir("templates", CRUORIX_TEMPLATES_DIR_DEFAULT);
}

// Only SIGINT and SIGTERM get their own message; any other number gives the plain text, while
// sinal() still returns it.
Interrompido::Interrompido(int sinal)
    : std::runtime_error(sinal == SIGINT ? "interrompido (SIGINT)" : sinal == SIGTERM ? "interrompido (SIGTERM)"
                                                                                      : "interrompido"),
      m_sinal(sinal)
{
}

void verificaInterrupcao()
{
    // Any nonzero value from Sinais::recebido counts as a received signal and is carried in the
    // exception.
    if (const int s = Sinais::recebido())
        throw Interrompido(s);
}

namespace {

// Keeps the whole text for runScript and the split statements so they can be counted before
// anything runs.
struct Script {
    QString file;
    QString text;
    QStringList statements;
};

QList<Script> readSchema(const QString &dir)
{
    const QDir d(dir);
    // Sorting by name fixes the run order, so a script sorting earlier (say 01_tables.sql before
    // 02_procs.sql) must not depend on a later one.
    const QStringList files = d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        throw db::DbError(QStringLiteral("Nenhum script do esquema em %1").arg(dir));
    QList<Script> out;
    for (const QString &f : files) {
        QFile file(d.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw db::DbError(QStringLiteral("Não foi possível ler %1").arg(file.fileName()));
        const QString text = QString::fromUtf8(file.readAll());
        out.append({f, text, db::splitScript(text)});
    }
    return out;
}

} // namespace

void createDatabase(db::Database &database, const db::ConnectParams &params, const QString &dir,
                    const Progresso &progresso)
{
    // Every script is read and split before the database is created, so an empty folder or an
    // unreadable file throws without leaving a half-made database behind.
    const QList<Script> scripts = readSchema(dir);
    qint64 total = 0, feitos = 0;
    for (const Script &s : scripts)
        total += s.statements.size();
    database.create(params);
    db::Transaction tr(database, QStringLiteral("schema"));
    for (const Script &s : scripts) {
        db::runScript(database, tr, s.text, s.file, [&] {
            ++feitos;
            // Reports every 8th statement and the last one. With 20 statements the calls are at 8,
            // 16 and 20.
            if (progresso && (feitos % 8 == 0 || feitos == total))
                progresso(QStringLiteral("Esquema"), feitos, total);
            // Throwing here, inside runScript's callback, abandons the remaining statements and
            // scripts.
            verificaInterrupcao();
        });
    }
    // Closing call so a listener always ends on total/total, even when there were no statements.
    if (progresso)
        progresso(QStringLiteral("Esquema"), total, total);
}

QString senhaAleatoria(int tamanho)
{
    if (sodium_init() < 0)
        throw std::runtime_error("não há fonte de números aleatórios");
    static const char letras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString s;
    for (int i = 0; i < tamanho; ++i)
        s += QLatin1Char(letras[randombytes_uniform(sizeof letras - 1)]);
    return s;
}

QString allPermissions()
{
    QStringList tags;
    // Tags 0 to 59 inclusive, sixty in all.
    for (int i = 0; i <= 59; ++i)
        tags << QString::number(i);
    return tags.join(QStringLiteral(" |"));
}

void createAdministrator(db::Database &database, const QString &password, const QString &scramblerKey)
{
    db::Transaction tr(database, QStringLiteral("admin"));
    db::Query q(tr, QStringLiteral("insert into Usuarios (CODUSUARIO, USUARIO, SENHA, SETOR, PERMISSAO, "
                                   "ADMINISTRADOR, COLETA) values (:xCod, 'ADMIN', :xSenha, :xSetor, "
                                   ":xPermissao, 1, 'N')"));
    // The key is drawn from the CODUSUARIO generator in the same transaction as the insert.
    q.setParam(QStringLiteral("xCod"), database.genId(QStringLiteral("CODUSUARIO"), tr));
    q.setParam(QStringLiteral("xSenha"), hashSenha(password));
    q.setParam(QStringLiteral("xSetor"), QStringLiteral("Administração"));
    // The permission list is stored scrambled with the caller's key, so the same key must be used
    // when reading it back.
    q.setParam(QStringLiteral("xPermissao"), EmbaralhaTexto(allPermissions(), scramblerKey));
    q.exec();
    tr.commit();
}

int foreignKeysOfSchema(const QString &dir)
{
    static const QRegularExpression comment(QStringLiteral("--[^\\n]*"));
    static const QRegularExpression fk(QStringLiteral("\\bFOREIGN\\s+KEY\\b"), QRegularExpression::CaseInsensitiveOption);
    int n = 0;
    for (const Script &s : readSchema(dir))
        for (QString st : s.statements)
            n += int(st.remove(comment).count(fk));
    return n;
}

QStringList missingInDatabase(db::Database &database, int expectedForeignKeys)
{
    QStringList out;
    db::Transaction tr(database, QStringLiteral("check"));
    auto number = [&](const QString &sql) {
        db::Query q(tr, sql);
        q.open();
        // A query with no row counts as 0, so a missing value reads as absent rather than failing.
        return q.eof() ? qint64(0) : q.value(0).toLongLong();
    };
    auto names = [&](const QString &sql) {
        db::Query q(tr, sql);
        QStringList l;
        for (q.open(); !q.eof(); q.next())
            l << q.value(0).toString();
        return l;
    };
    if (number(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) == 0)
        out << QStringLiteral("nenhum procedimento armazenado");
    if (number(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'USUARIOS'")) == 0)
        out << QStringLiteral("sem a tabela de usuários");
    else if (number(QStringLiteral("SELECT COUNT(*) FROM USUARIOS WHERE USUARIO = 'ADMIN'")) == 0)
        out << QStringLiteral("sem o administrador ADMIN");
    const QStringList inactive = names(QStringLiteral(
        "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$INDEX_INACTIVE = 1 ORDER BY 1"));
    if (!inactive.isEmpty())
        out << QStringLiteral("índices inativos: %1").arg(inactive.join(QStringLiteral(", ")));
    const qint64 fks = number(QStringLiteral(
        "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
    // A negative expectation skips this check. Only a shortfall is reported, so extra constraints
    // in the database pass.
    if (expectedForeignKeys >= 0 && fks < expectedForeignKeys)
        out << QStringLiteral("%1 de %2 chaves estrangeiras").arg(fks).arg(expectedForeignKeys);
    if (number(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")) != 1)
        out << QStringLiteral("gravação forçada desligada");
    // each generator ahead of what it numbered (names from this fixed list only)
    struct Uso {
        const char *gerador, *tabela, *coluna;
    };
    // CAMPANHA appears twice because the same generator numbers both CAMPANHA and DOACOES, and
    // each table is checked on its own.
    static const Uso usos[] = {
        {"PACIENTEDOADOR", "PACIENTEDOADOR", "CONTROLE"}, {"CAMPANHA", "CAMPANHA", "CONTROLE"},
        {"CAMPANHA", "DOACOES", "CONTROLE"}, {"NBOLSA", "DOACOES", "NBOLSA"},
        {"ID_INTERCORRENCIA", "INTERCORRENCIAS", "ID_INTERCORRENCIA"},
        {"CODSOROLOGIARESPOSTA", "SOROLOGIARESPOSTA", "CODSOROLOGIARESPOSTA"}, {"CODCUTOFF", "CUTOFF", "CODCUTOFF"},
        {"CODESTOQUE", "ESTOQUE", "CODESTOQUE"}, {"CODTRANSF", "TRANSFERENCIAS", "CODTRANSF"},
        {"CODSOLICITACAO", "SOLICITACAO_TRANSF", "CODSOLICITACAO"}, {"TRANSFUSOES", "TRANSFUSOES", "CONTROLE"},
        {"CODTRANSPROD", "TRANS_PRODUTO", "CODTRANSPROD"}, {"CORDAPELE", "CORDAPELE", "CONTROLE"},
        {"ESTADOCIVIL", "ESTADOCIVIL", "CONTROLE"}, {"NACIONALIDADE", "NACIONALIDADE", "CONTROLE"},
        {"PROFISSAO", "PROFISSAO", "CONTROLE"}, {"MEDICOS", "MEDICOS", "CONTROLE"}, {"ESTADO", "ESTADO", "CONTROLE"},
        {"MUNICIPIO", "MUNICIPIOS", "CONTROLE"}, {"HOSPITAL", "HOSPITAL", "CONTROLE"},
        {"TABELAREJEICAO", "TABELAREJEICAO", "CONTROLE"}, {"EXAMES", "EXAMES", "CONTROLE"},
        {"CONVENIO", "CONVENIO", "CONTROLE"}, {"CODUSUARIO", "USUARIOS", "CODUSUARIO"}};
    const QStringList geradores = names(QStringLiteral(
        "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    const QStringList tabelas = names(QStringLiteral(
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    for (const Uso &u : usos) {
        const QString g = QLatin1String(u.gerador), t = QLatin1String(u.tabela), c = QLatin1String(u.coluna);
        // A missing generator is reported and its table is not read.
        if (!geradores.contains(g)) {
            out << QStringLiteral("sem o gerador %1").arg(g);
            continue;
        }
        if (!tabelas.contains(t))
            continue; // reported above as an incomplete schema when it matters
        // GEN_ID with step 0 reads the current value without advancing it.
        const qint64 atual = number(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(g));
        const qint64 maior = number(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(c, t));
        // A generator at 100 while the table's highest key is 120 is reported, because the next
        // values it hands out would collide with existing rows.
        if (atual < maior)
            out << QStringLiteral("gerador %1 em %2, atrás de %3.%4 em %5").arg(g).arg(atual).arg(t, c).arg(maior);
    }
    // Rolled back since the transaction only read.
    tr.rollback();
    return out;
}
