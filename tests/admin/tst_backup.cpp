// cruorix-admin backup and restore, as an administrator runs them: a backup checked by
// restoring it, restored elsewhere with the same rows in every table; a restore never
// over an existing database without --force, and with --force only once complete; the
// exit status 0 only on success.
#include "core/CopiaSeguranca.h"
#include "db/Query.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

struct Result {
    int code = -1;
    QString out, err;
};

// Runs the program with the given INI file and no display; the 300 s limit is longer than the
// other runners', and a timeout or crash gives code -1.
Result runAdmin(const QString &ini, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CRUORIX_INI"), ini);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(TestEnv::binDir() + QStringLiteral("/cruorix-admin"), args);
    Result r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Counts the rows of each table through its own connection and disconnects before returning, so a
// later run of the program finds no connection left open by this one.
ContagemLinhas contagem(const QString &path)
{
    db::Database d(QStringLiteral("Contagem"));
    d.connect({path});
    ContagemLinhas c = contaLinhas(d);
    d.disconnect();
    return c;
}

// Runs one statement in its own transaction, commits it and disconnects.
void executa(const QString &path, const QString &sql)
{
    db::Database d(QStringLiteral("Escrita"));
    d.connect({path});
    db::Transaction tr(d, QStringLiteral("T"));
    d.executeImmediate(sql, tr);
    tr.commit();
    d.disconnect();
}

// SHA-256 of the whole file, or an empty array if it cannot be opened; it shows a refused restore
// left the database identical byte for byte.
QByteArray hash(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void backupRestoredHasTheSameRows()
    {
        TestEnv env;
        // rows of our own in a few tables, so the comparison is not only of reference rows
        executa(env.dbPath, QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME) values (900001, 'ANA COPIA')"));
        executa(env.dbPath, QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME) values (900002, 'JOSÉ COPIA')"));
        executa(env.dbPath, QStringLiteral("insert into DOACOES (CONTROLE, CODDOADOR, NBOLSA) values (900010, 900001, 100900)"));
        executa(env.dbPath, QStringLiteral("update DOACOES set SCOLETA = 'L' where CONTROLE = 900010")); // a trail row
        const ContagemLinhas original = contagem(env.dbPath);
        QVERIFY(original.value(QStringLiteral("PACIENTEDOADOR")) >= 2);
        QCOMPARE(original.value(QStringLiteral("AUDITORIA")), 1);

        const QString copia = env.dir + QStringLiteral("/copia.fbk");
        const Result b = runAdmin(env.iniPath, {QStringLiteral("backup"), QStringLiteral("--database"), env.dbPath,
                                                QStringLiteral("--out"), copia});
        QVERIFY2(b.code == 0, qPrintable(b.err));
        QVERIFY(QFile::exists(copia));
        // The backup reports it was checked by restoring, with as many tables as the original
        // count holds.
        QVERIFY2(b.out.contains(QStringLiteral("e conferida: %1 tabelas").arg(original.size())), qPrintable(b.out));

        const QString restaurado = env.dir + QStringLiteral("/restaurado.fdb");
        const Result r = runAdmin(env.iniPath, {QStringLiteral("restore"), copia, QStringLiteral("--database"), restaurado});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const ContagemLinhas copiaLida = contagem(restaurado);
        // Every table of the restored copy must have the same number of rows as the original.
        QCOMPARE(copiaLida, original);
        // the rows themselves, not only how many
        db::Database d(QStringLiteral("Restaurado"));
        d.connect({restaurado});
        db::Transaction tr(d, QStringLiteral("T"));
        db::Query q(tr, QStringLiteral("select NOME from PACIENTEDOADOR where CONTROLE in (900001, 900002) order by CONTROLE"));
        QStringList nomes;
        for (q.open(); !q.eof(); q.next())
            nomes << q.value(0).toString();
        QCOMPARE(nomes, QStringList({QStringLiteral("ANA COPIA"), QStringLiteral("JOSÉ COPIA")}));
        q.close();
        // The read-only transaction is rolled back, since there is nothing to keep.
        tr.rollback();
        d.disconnect();
    }

    void restoreNeverOverwritesWithoutForce()
    {
        TestEnv env;
        const QString copia = env.dir + QStringLiteral("/copia.fbk");
        QCOMPARE(runAdmin(env.iniPath, {QStringLiteral("backup"), QStringLiteral("--database"), env.dbPath,
                                        QStringLiteral("--out"), copia}).code, 0);
        // the database goes on after the copy: a row the copy does not have
        executa(env.dbPath, QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME) values (900003, 'DEPOIS DA COPIA')"));
        const ContagemLinhas atual = contagem(env.dbPath);
        const QByteArray antes = hash(env.dbPath);

        // Without --force: status 1, the "not changed" message, and the same hash and row counts
        // as before.
        const Result recusa = runAdmin(env.iniPath, {QStringLiteral("restore"), copia, QStringLiteral("--database"), env.dbPath});
        QCOMPARE(recusa.code, 1);
        QVERIFY2(recusa.err.contains(QStringLiteral("já existe e não foi alterado")), qPrintable(recusa.err));
        QCOMPARE(hash(env.dbPath), antes);
        QCOMPARE(contagem(env.dbPath), atual);

        // a copy that cannot be read: refused, the database as it was
        const QString ruim = env.dir + QStringLiteral("/ruim.fbk");
        QFile f(ruim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 'x' bytes, which are not a backup the program can read.
        f.write(QByteArray(4096, 'x'));
        f.close();
        // Even with --force an unreadable copy fails with status 1 and leaves the row counts
        // unchanged; restoring it to a new path creates no file.
        const Result falha = runAdmin(env.iniPath, {QStringLiteral("restore"), ruim, QStringLiteral("--database"),
                                                    env.dbPath, QStringLiteral("--force")});
        QCOMPARE(falha.code, 1);
        QCOMPARE(contagem(env.dbPath), atual);
        const QString novo = env.dir + QStringLiteral("/novo.fdb");
        QCOMPARE(runAdmin(env.iniPath, {QStringLiteral("restore"), ruim, QStringLiteral("--database"), novo}).code, 1);
        QVERIFY(!QFile::exists(novo));

        // with --force: replaced by the copy
        const Result troca = runAdmin(env.iniPath, {QStringLiteral("restore"), copia, QStringLiteral("--database"),
                                                    env.dbPath, QStringLiteral("--force")});
        QVERIFY2(troca.code == 0, qPrintable(troca.err));
        const ContagemLinhas depois = contagem(env.dbPath);
        // After the replacement, the person added after the backup is gone: one PACIENTEDOADOR row
        // fewer than before.
        QCOMPARE(depois.value(QStringLiteral("PACIENTEDOADOR")), atual.value(QStringLiteral("PACIENTEDOADOR")) - 1);
    }

    void wrongArgumentsAndFailuresAreNotSuccess_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("codigo");
        // Status 2 for a usage error (missing option or file, unknown option), 1 for a failure
        // while running (missing database or copy, missing folder).
        QTest::newRow("backup without --out") << QStringList {"backup", "--database", "@DB"} << 2;
        QTest::newRow("backup without --database") << QStringList {"backup", "--out", "@DIR/x.fbk"} << 2;
        QTest::newRow("backup of no database") << QStringList {"backup", "--database", "@DIR/nada.fdb", "--out", "@DIR/x.fbk"} << 1;
        QTest::newRow("backup into a missing folder") << QStringList {"backup", "--database", "@DB", "--out", "@DIR/nao/x.fbk"} << 1;
        QTest::newRow("restore without a file") << QStringList {"restore", "--database", "@DIR/n.fdb"} << 2;
        QTest::newRow("restore of a missing file") << QStringList {"restore", "@DIR/nada.fbk", "--database", "@DIR/n.fdb"} << 1;
        QTest::newRow("restore, unknown option") << QStringList {"restore", "@DIR/nada.fbk", "--database", "@DIR/n.fdb", "--sim"} << 2;
    }
    void wrongArgumentsAndFailuresAreNotSuccess()
    {
        QFETCH(QStringList, args);
        QFETCH(int, codigo);
        TestEnv env;
        // @DB becomes the test database and @DIR its folder.
        for (QString &a : args)
            a.replace(QStringLiteral("@DB"), env.dbPath).replace(QStringLiteral("@DIR"), env.dir);
        const Result r = runAdmin(env.iniPath, args);
        QCOMPARE(r.code, codigo);
        // None of the failed restores may leave n.fdb behind.
        QVERIFY(!QFile::exists(env.dir + QStringLiteral("/n.fdb")));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
