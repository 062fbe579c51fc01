// The database access layer against a real engine: embedded always, and a
// server on 127.0.0.1 when the test script started one.
#include "db/Database.h"
#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/Log.h"
#include "db/Query.h"
#include "db/Script.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <iostream>

using namespace db;

namespace {

// Where the suite creates its database. An empty base means the suite's own temporary folder. The
// server flag enables the test that needs several processes.
struct Target {
    QString base;      // folder (possibly host/port:folder) where databases are created
    QString user = QStringLiteral("SYSDBA");
    QString password;
    bool server = false;
};

// Run once per suite: a table with one column per value type, two generators with PESSOA started
// at 2000, a selectable procedure, and seed rows 1 and 2. The set term lines make ^ the terminator
// so the procedure body's semicolons stay in one statement.
const char *kSchema = R"(
create table PESSOA (
  CONTROLE integer not null primary key,
  NOME varchar(60) not null,
  RG varchar(20),
  NASC date,
  HORA time,
  MOMENTO timestamp,
  PESO numeric(9,2),
  HB double precision,
  OBS blob sub_type text,
  STATUS varchar(2) default 'AG',
  CODIGO char(3)
);
create generator PESSOA;
create generator OUTRO;
set generator PESSOA to 2000;
set term ^ ;
create procedure P_DOBRO (N integer) returns (I integer, D integer) as
begin
  I = 1;
  while (I <= N) do
  begin
    D = I * 2;
    suspend;
    I = I + 1;
  end
end^
set term ; ^
insert into PESSOA (CONTROLE, NOME, RG) values (1, 'Maria da Silva', '111');
insert into PESSOA (CONTROLE, NOME, RG) values (2, 'José dos Santos', '222');
)";

} // namespace

// main runs the same slots once per Target. All slots share the database made in initTestCase, so
// each slot rolls back, or restores, the seed rows it changes before it ends.
class TestDbLayer : public QObject {
    Q_OBJECT
public:
    explicit TestDbLayer(Target t) : m_t(std::move(t)) {}

private:
    Target m_t;
    // Holds the embedded database's folder, which lives as long as the suite object.
    QTemporaryDir m_tmp;
    QString m_path;

    ConnectParams params() const { return {m_path, m_t.user, m_t.password}; }

private slots:
    void initTestCase()
    {
        if (m_t.base.isEmpty())
            m_t.base = m_tmp.path();
        // Twelve characters of a fresh UUID name the file, so each run gets its own database,
        // including in a shared server folder.
        m_path = m_t.base + QStringLiteral("/layer-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        Database d;
        d.create(params());
        Transaction tr(d, QStringLiteral("t"));
        runScript(d, tr, QString::fromUtf8(kSchema), QStringLiteral("test schema"));
    }

    void namedParameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("rewritten");
        QTest::addColumn<QStringList>("params");
        // Each row gives the SQL, the SQL with every parameter turned into ?, and the parameter
        // names in upper case in order of appearance.
        QTest::newRow("plain") << "select * from t where a = :xA and b = :pB" << "select * from t where a = ? and b = ?"
                               << QStringList {"XA", "PB"};
        QTest::newRow("quoted text") << "select ':x', a from t where b = :y" << "select ':x', a from t where b = ?"
                                     << QStringList {"Y"};
        QTest::newRow("quoted identifier") << "select \"A:b\" from t where c=:c" << "select \"A:b\" from t where c=?"
                                           << QStringList {"C"};
        QTest::newRow("doubled quote") << "select 'it''s :no' from t where a=:a" << "select 'it''s :no' from t where a=?"
                                       << QStringList {"A"};
        // Colons inside string literals, quoted identifiers, doubled quotes and both comment
        // styles are left alone. A name used twice is listed twice.
        QTest::newRow("comments") << "select a -- :no\n from t /* :nor */ where a=:a"
                                  << "select a -- :no\n from t /* :nor */ where a=?" << QStringList {"A"};
        QTest::newRow("repeated") << "where a=:x or b=:X" << "where a=? or b=?" << QStringList {"X", "X"};
        QTest::newRow("time literal") << "select '10:30' from t" << "select '10:30' from t" << QStringList {};
    }
    void namedParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, rewritten);
        QFETCH(QStringList, params);
        const ParsedSql p = parseNamedParams(sql);
        QCOMPARE(p.sql, rewritten);
        QCOMPARE(p.params, params);
    }

    void quotedColonIsNotAParameterOnTheEngine()
    {
        Database d;
        d.connect(params());
        Transaction tr(d, QStringLiteral("t"));
        // The same name appears inside quotes and outside. Only the unquoted one is a parameter,
        // names match regardless of case (xnome sets XNOME), and an unknown name throws.
        Query q(tr, QStringLiteral("select ':xNome' as A, cast(:xNome as varchar(10)) as B from RDB$DATABASE"));
        QCOMPARE(q.paramNames(), QStringList {"XNOME"});
        q.setParam(QStringLiteral("xnome"), QStringLiteral("valor"));
        q.open();
        QCOMPARE(q.value("A").toString(), QStringLiteral(":xNome"));
        QCOMPARE(q.value("B").toString(), QStringLiteral("valor"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.setParam(QStringLiteral("naoExiste"), 1));
    }

    void valuesRoundTrip()
    {
        Database d;
        d.connect(params());
        Transaction tr(d, QStringLiteral("t"));
        // The accented name tests the text round trip. The observation has over 40000 characters,
        // so it goes through the text blob column.
        const QString nome = QStringLiteral("Conceição Araújo Ñandú çÇãõÁÉÍÓÚâêô");
        const QDate nasc(1958, 2, 28);
        // Milliseconds are part of both the time and the timestamp, and must come back unchanged.
        const QTime hora(23, 59, 58, 120);
        const QDateTime momento(QDate(2026, 12, 31), QTime(7, 5, 3, 450));
        const QString obs = QStringLiteral("Observação longa: ") + QString(40000, QLatin1Char('x')) + QStringLiteral(" fim ção");
        Query ins(tr, QStringLiteral("insert into PESSOA (CONTROLE, NOME, NASC, HORA, MOMENTO, PESO, HB, OBS, CODIGO) "
                                     "values (:c, :n, :d, :h, :m, :p, :hb, :o, :cod)"));
        ins.bind("c", 100).bind("n", nome).bind("d", nasc).bind("h", hora).bind("m", momento);
        // 72.35 goes into numeric(9,2) and 13.125 into double precision, and both must compare
        // equal on reading.
        ins.bind("p", 72.35).bind("hb", 13.125).bind("o", obs).bind("cod", QStringLiteral("A"));
        ins.exec();
        QCOMPARE(ins.rowsAffected(), 1);
        // commitRetaining keeps tr active, so the same transaction reads row 100 back.
        tr.commitRetaining();

        Query q(tr, QStringLiteral("select * from PESSOA where CONTROLE = :c"));
        q.bind("c", 100).open();
        QVERIFY(!q.eof());
        QCOMPARE(q.value("NOME").toString(), nome);
        QCOMPARE(q.value("NASC").toDate(), nasc);
        QCOMPARE(q.value("HORA").toTime(), hora);
        QCOMPARE(q.value("MOMENTO").toDateTime(), momento);
        QCOMPARE(q.value("PESO").toDouble(), 72.35);
        QCOMPARE(q.value("HB").toDouble(), 13.125);
        QCOMPARE(q.value("OBS").toString(), obs);
        QCOMPARE(q.value("CODIGO").toString(), QStringLiteral("A")); // fixed-width text without padding
        QCOMPARE(q.value("STATUS").toString(), QStringLiteral("AG")); // column default
        QVERIFY(q.value("RG").isNull());
        QCOMPARE(q.field(q.fieldIndex("PESO")).type, FieldType::Numeric);
        // PESO, declared numeric(9,2), reports type Numeric and scale 2.
        QCOMPARE(q.field(q.fieldIndex("PESO")).scale, 2);
        // Exactly one row matches, so next returns false and eof holds.
        QVERIFY(!q.next());
        QVERIFY(q.eof());

        // search by an accented prefix, ignoring case
        Query s(tr, QStringLiteral("select CONTROLE from PESSOA where upper(NOME) starting with upper(:p)"));
        s.bind("p", QStringLiteral("conceição")).open();
        QCOMPARE(s.value(0).toInt(), 100);

        // text longer than the column is refused, not cut
        Query longText(tr, QStringLiteral("update PESSOA set RG = :rg where CONTROLE = 100"));
        // 21 characters for the varchar(20) column RG.
        longText.bind("rg", QString(21, QLatin1Char('9')));
        QVERIFY_THROWS_EXCEPTION(DbError, longText.exec());
        // rollback removes row 100 again, because the commit before it was retaining and tr kept
        // going.
        tr.rollback();
    }

    void visibilityAcrossTransactions()
    {
        Database d;
        d.connect(params());
        Transaction t1(d, QStringLiteral("Transacao1")), t2(d, QStringLiteral("Transacao2"));
        Query upd(t1, QStringLiteral("update PESSOA set RG = :rg where CONTROLE = 1"));
        upd.bind("rg", QStringLiteral("VISTO")).exec();
        Query readOther(t2, QStringLiteral("select RG from PESSOA where CONTROLE = 1"));
        readOther.open();
        QCOMPARE(readOther.value(0).toString(), QStringLiteral("111")); // not committed yet

        // an open cursor survives commit-retaining, and the change becomes visible to others
        Query cursor(t1, QStringLiteral("select CONTROLE from PESSOA order by CONTROLE"));
        cursor.open();
        t1.commitRetaining();
        // After commitRetaining t1 stays active, its cursor stays open and can advance, and t2
        // sees VISTO once readOther is reopened.
        QVERIFY(t1.isActive());
        QVERIFY(cursor.isOpen());
        QVERIFY(cursor.next());
        readOther.open();
        QCOMPARE(readOther.value(0).toString(), QStringLiteral("VISTO"));
        // The seed value is put back before the hard commit, because later slots expect RG 111.
        Query restore(t1, QStringLiteral("update PESSOA set RG = '111' where CONTROLE = 1"));
        restore.exec();
        t1.commit();
        // A hard commit ends the transaction and closes its cursors.
        QVERIFY(!t1.isActive());
        QVERIFY(!cursor.isOpen());
    }

    void conflictFailsAtOnceAndRollbackRetainingKeepsTheOther()
    {
        Database d;
        d.connect(params());
        Transaction t1(d, QStringLiteral("Transacao1")), t2(d, QStringLiteral("Transacao2"));
        // t1 holds row 2 with an uncommitted update. t2's update of the same row must throw an
        // update conflict at once, and the timer shows it did not wait for t1.
        Query a(t1, QStringLiteral("update PESSOA set NOME = 'Primeira' where CONTROLE = 2"));
        a.exec();
        Query b(t2, QStringLiteral("update PESSOA set NOME = 'Segunda' where CONTROLE = 2"));
        QElapsedTimer timer;
        timer.start();
        bool conflict = false;
        try {
            b.exec();
        } catch (const DbError &e) {
            conflict = e.isUpdateConflict();
        }
        QVERIFY(conflict);
        QVERIFY2(timer.elapsed() < 3000, "a conflicting write must not wait");
        // rollbackRetaining drops t2's failed work but keeps t2 active. After t1's
        // commitRetaining, the check on t2 reads Primeira.
        t2.rollbackRetaining();
        t1.commitRetaining();
        Query check(t2, QStringLiteral("select NOME from PESSOA where CONTROLE = 2"));
        check.open();
        QCOMPARE(check.value(0).toString(), QStringLiteral("Primeira"));
        // The seed name is restored before the hard commit.
        Query back(t1, QStringLiteral("update PESSOA set NOME = 'José dos Santos' where CONTROLE = 2"));
        back.exec();
        t1.commit();
    }

    void generatorsAdvanceOncePerCall()
    {
        Database d;
        d.connect(params());
        Transaction tr(d, QStringLiteral("t"));
        // Each call adds one, even after the rollback, so the values are a, a+1 and a+2.
        const qint64 a = d.genId(QStringLiteral("OUTRO"), tr);
        const qint64 b = d.genId(QStringLiteral("OUTRO"), tr);
        tr.rollback(); // generators are outside transactions
        const qint64 c = d.genId(QStringLiteral("OUTRO"), tr);
        QCOMPARE(b, a + 1);
        QCOMPARE(c, b + 1);
        // A name followed by SQL is refused with DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, d.genId(QStringLiteral("OUTRO, 1) from rdb$database; --"), tr));
    }

    void selectableProcedure()
    {
        Database d;
        d.connect(params());
        Transaction tr(d, QStringLiteral("t"));
        Query q(tr, QStringLiteral("select I, D from P_DOBRO(:n)"));
        q.bind("n", 3).open();
        QList<int> dobro;
        // Each row is read before next, and eof becomes true after the third row.
        for (; !q.eof(); q.next())
            dobro << q.value("D").toInt();
        QCOMPARE(dobro, (QList<int> {2, 4, 6}));
    }

    void datasetWritesOnlyChangedColumns()
    {
        Database d;
        d.connect(params());
        Transaction t1(d, QStringLiteral("Transacao1")), t2(d, QStringLiteral("Transacao2"));
        Dataset ds(t1);
        ds.setSelectSql(QStringLiteral("select * from PESSOA where CONTROLE < 1000 order by CONTROLE"));
        // setTable gives the table and its key, from which the dataset builds its writes.
        // setKeyGenerator fills CONTROLE from generator PESSOA when a new row is posted.
        ds.setTable(QStringLiteral("PESSOA"), {QStringLiteral("CONTROLE")});
        ds.setKeyGenerator(QStringLiteral("CONTROLE"), QStringLiteral("PESSOA"));
        QStringList events;
        // The signals are recorded in order and compared after the delete.
        connect(&ds, &Dataset::afterInsert, this, [&] { events << "afterInsert"; });
        connect(&ds, &Dataset::afterEdit, this, [&] { events << "afterEdit"; });
        connect(&ds, &Dataset::afterPost, this, [&] { events << "afterPost"; });
        connect(&ds, &Dataset::afterCancel, this, [&] { events << "afterCancel"; });
        ds.open();
        QVERIFY(ds.locate(QStringLiteral("CONTROLE"), 1));
        ds.edit();
        ds.setValue(QStringLiteral("NOME"), QStringLiteral("Maria da Silva Souza"));

        // another workstation changes another column of the same row meanwhile
        Query other(t2, QStringLiteral("update PESSOA set RG = 'OUTRA' where CONTROLE = 1"));
        other.exec();
        t2.commit();

        // The post sets only NOME, so the RG that t2 committed meanwhile survives, and the dataset
        // then shows the row as now stored.
        ds.post();
        t1.commitRetaining();
        Query check(t2, QStringLiteral("select NOME, RG from PESSOA where CONTROLE = 1"));
        check.open();
        QCOMPARE(check.value("NOME").toString(), QStringLiteral("Maria da Silva Souza"));
        QCOMPARE(check.value("RG").toString(), QStringLiteral("OUTRA")); // not overwritten by a stale copy
        QCOMPARE(ds.value("RG").toString(), QStringLiteral("OUTRA"));    // the row was read back

        // insert: key from the generator, column defaults applied
        ds.insert();
        ds.setValue(QStringLiteral("NOME"), QStringLiteral("Ana das Dores"));
        // The key is empty until post draws it from the generator. Since the schema set PESSOA to
        // 2000, keys drawn are above 2000.
        QVERIFY(ds.value(QStringLiteral("CONTROLE")).isNull());
        ds.post();
        const int key = ds.value(QStringLiteral("CONTROLE")).toInt();
        QVERIFY(key > 0);
        QCOMPARE(ds.value(QStringLiteral("STATUS")).toString(), QStringLiteral("AG"));
        t1.commitRetaining();

        // a required field missing keeps the row in insert state
        ds.insert();
        // NOME is not null, so the post throws. The row stays in Insert state until cancel
        // discards it.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        QCOMPARE(ds.state(), Dataset::Insert);
        ds.cancel();

        // delete
        QVERIFY(ds.locate(QStringLiteral("CONTROLE"), key));
        ds.remove();
        t1.commitRetaining();
        Query gone(t2, QStringLiteral("select count(*) from PESSOA where CONTROLE = :k"));
        gone.bind("k", key).open();
        QCOMPARE(gone.value(0).toInt(), 0);
        // Edit and post, insert and post, then insert and cancel; the remove adds none of these
        // four signals.
        QCOMPARE(events, (QStringList {"afterEdit", "afterPost", "afterInsert", "afterPost", "afterInsert", "afterCancel"}));

        // the row deleted by someone else: the update is reported, not lost silently
        QVERIFY(ds.locate(QStringLiteral("CONTROLE"), 2));
        // t2 deletes row 2 and commits, so the dataset's update of that row finds nothing to
        // change and must throw.
        Query del(t2, QStringLiteral("delete from PESSOA where CONTROLE = 2"));
        del.exec();
        t2.commit();
        ds.edit();
        ds.setValue(QStringLiteral("RG"), QStringLiteral("X"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        ds.cancel();
        // t1 is rolled back and row 2 is re-inserted with its seed values, because later slots
        // rely on it.
        t1.rollback();
        Query put(t2, QStringLiteral("insert into PESSOA (CONTROLE, NOME, RG) values (2, 'José dos Santos', '222')"));
        put.exec();
        t2.commit();
    }

    // A write that finds its row gone changes nothing: it is told apart from a row held
    // by another transaction, whether the dataset builds its statements or is given them.
    void writesThatChangeNoRowAreStale_data()
    {
        // proprias gives the dataset its own update and delete statements. exclui deletes the row
        // instead of updating it.
        QTest::addColumn<bool>("proprias");
        QTest::addColumn<bool>("exclui");
        QTest::newRow("update") << false << false;
        QTest::newRow("delete") << false << true;
        QTest::newRow("custom update") << true << false;
        QTest::newRow("custom delete") << true << true;
    }

    void writesThatChangeNoRowAreStale()
    {
        QFETCH(bool, proprias);
        QFETCH(bool, exclui);
        Database d;
        d.connect(params());
        Transaction t1(d, QStringLiteral("Transacao1")), t2(d, QStringLiteral("Transacao2"));
        // Keys run from 600 to 603, one per data row: for example, the custom delete gives 600 + 2
        // + 1 = 603. The four runs therefore never share a row.
        const int chave = 600 + int(proprias) * 2 + int(exclui);
        Query ins(t2, QStringLiteral("insert into PESSOA (CONTROLE, NOME, RG) values (:k, 'Alvo', 'R1')"));
        ins.bind("k", chave).exec();
        t2.commit();
        Dataset ds(t1);
        ds.setSelectSql(QStringLiteral("select * from PESSOA where CONTROLE = :k"));
        ds.setParam(QStringLiteral("k"), chave);
        ds.setTable(QStringLiteral("PESSOA"), {QStringLiteral("CONTROLE")});
        if (proprias) {
            ds.setUpdateSql(QStringLiteral("update PESSOA set RG = :RG where CONTROLE = :OLD_CONTROLE"));
            ds.setDeleteSql(QStringLiteral("delete from PESSOA where CONTROLE = :CONTROLE"));
        }
        auto escreve = [&] {
            if (exclui) {
                ds.remove();
            } else {
                ds.edit();
                ds.setValue(QStringLiteral("RG"), QStringLiteral("R2"));
                ds.post();
            }
        };

        // held by another transaction: a conflict, not a stale row
        ds.open();
        // t2 holds the row with an uncommitted update, so the dataset's write must be reported as
        // a conflict and not as a stale row.
        Query segura(t2, QStringLiteral("update PESSOA set NOME = 'Outra' where CONTROLE = :k"));
        segura.bind("k", chave).exec();
        try {
            escreve();
            QFAIL("the held row was written");
        } catch (const DbError &e) {
            QVERIFY(e.isUpdateConflict());
            QVERIFY(!e.isStaleRow());
        }
        ds.cancel();
        // rollbackRetaining keeps t1 active for the second attempt on the same dataset.
        t1.rollbackRetaining();

        // removed by the other one: nothing changed here, and it says so
        Query apaga(t2, QStringLiteral("delete from PESSOA where CONTROLE = :k"));
        // t2 deletes the row and commits, so the retried write changes nothing and must be
        // reported only as stale.
        apaga.bind("k", chave).exec();
        t2.commit();
        try {
            escreve();
            QFAIL("a write that changed no row passed for done");
        } catch (const DbError &e) {
            QVERIFY(e.isStaleRow());
            QVERIFY(!e.isUpdateConflict());
            QVERIFY(!e.isForeignKeyViolation());
        }
        QCOMPARE(ds.rowCount(), 1); // the row stays listed: nothing was deleted here
        ds.cancel();
        t1.rollback();
    }

    void modelFetchesOnDemand()
    {
        Database d;
        d.connect(params());
        Transaction tr(d, QStringLiteral("t"));
        // the block's own variables are not parameters of ours: run it as it is
        d.executeImmediate(QStringLiteral("execute block as declare i integer = 0; begin while (i < 5000) do begin "
                                          "insert into PESSOA (CONTROLE, NOME) values (10000 + :i, 'Pessoa ' || :i); "
                                          "i = i + 1; end end"),
                           tr);
        // The block inserted 5000 rows with keys 10000 to 14999. They are committed here and
        // deleted again at the end of the slot.
        tr.commitRetaining();
        Dataset ds(tr);
        ds.setSelectSql(QStringLiteral("select CONTROLE, NOME from PESSOA order by CONTROLE"));
        DatasetModel model(&ds);
        ds.open();
        // Opening does not load every row: the model shows fewer than 100.
        QVERIFY(model.rowCount() < 100);
        QVERIFY(model.canFetchMore());
        model.fetchMore();
        const int after = model.rowCount();
        // One fetchMore adds at most batchSize rows to the single row already shown.
        QVERIFY(after > 1 && after <= 1 + model.batchSize);
        QCOMPARE(model.data(model.index(0, 1)).toString(), ds.valueAt(0, 1).toString());
        QVERIFY(!model.data(model.index(0, 1)).toString().isEmpty());
        // from here on every change the model reports is checked against what it shows
        // (attached only now: the tester fetches a batch itself on each change)
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // fetchAll loads the rest, so the model must report every row, seed rows included, and
        // have nothing more to fetch.
        ds.fetchAll();
        Query count(tr, QStringLiteral("select count(*) from PESSOA"));
        count.open();
        QCOMPARE(model.rowCount(), count.value(0).toInt());
        QVERIFY(model.rowCount() > 5000);
        QVERIFY(!model.canFetchMore());
        // The bulk rows are removed and committed so later slots see only the seed rows.
        d.executeImmediate(QStringLiteral("delete from PESSOA where CONTROLE >= 10000"), tr);
        tr.commit();
    }

    void modelFollowsEditsAndExplainsStatuses()
    {
        Database d;
        d.connect(params());
        Transaction tr(d, QStringLiteral("t"));
        Dataset ds(tr);
        ds.setSelectSql(QStringLiteral("select CONTROLE, NOME, STATUS from PESSOA where CONTROLE < 1000 order by CONTROLE"));
        ds.setTable(QStringLiteral("PESSOA"), {QStringLiteral("CONTROLE")});
        ds.setKeyGenerator(QStringLiteral("CONTROLE"), QStringLiteral("PESSOA"));
        DatasetModel model(&ds);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds.open();
        ds.fetchAll();
        const int antes = model.rowCount();
        QVERIFY(antes >= 2);
        const int status = ds.fieldIndex(QStringLiteral("STATUS"));
        // Seed row 1 has STATUS AG from the column default, shown with the tooltip Aguardando.
        QCOMPARE(model.data(model.index(0, status), Qt::ToolTipRole).toString(), QStringLiteral("Aguardando"));
        QVERIFY(!model.data(model.index(0, 1), Qt::ToolTipRole).isValid()); // a name has no meaning to show

        // a new row, an edit, a deletion and a reopen, each reported consistently
        ds.append();
        ds.setValue(QStringLiteral("NOME"), QStringLiteral("Nova Pessoa"));
        ds.setValue(QStringLiteral("STATUS"), QStringLiteral("IP"));
        // append draws the key from the generator on post, and the model grows by one row.
        ds.post();
        QCOMPARE(model.rowCount(), antes + 1);
        const int nova = ds.currentRow();
        QCOMPARE(model.data(model.index(nova, status), Qt::ToolTipRole).toString(), QStringLiteral("Inapto provisório"));
        ds.edit();
        ds.setValue(QStringLiteral("STATUS"), QStringLiteral("ID"));
        ds.post();
        QCOMPARE(model.data(model.index(nova, status)).toString(), QStringLiteral("ID"));
        QCOMPARE(model.data(model.index(nova, status), Qt::ToolTipRole).toString(), QStringLiteral("Inapto definitivo"));
        ds.remove();
        QCOMPARE(model.rowCount(), antes);
        // After reopen, setColumns limits the model to two columns in the order given, so column 0
        // is now STATUS.
        ds.reopen();
        model.setColumns({{QStringLiteral("STATUS"), QStringLiteral("Status")}, {QStringLiteral("NOME"), QStringLiteral("Nome")}});
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Aguardando"));
        // rollback discards the appended row's writes that tr still held.
        tr.rollback();

        // the vocabulary, for every status column and nothing else
        const QStringList colunas = {"STRIAGEM", "SCOLETA", "STIPAGEM", "SFRACIONAMENTO", "SSOROLOGIA", "STATUS",
                                     "triagem", "COLETA", "IMUNOHEMATOLOGIA", "FRACIONAMENTO", "SOROLOGIA"};
        // Each status column is recognised in upper or lower case, and each of the four codes gets
        // its meaning. An unknown code or a null value gets an empty string.
        for (const QString &c : colunas) {
            QCOMPARE(significadoStatus(c, QStringLiteral("AG")), QStringLiteral("Aguardando"));
            QCOMPARE(significadoStatus(c, QStringLiteral("L")), QStringLiteral("Liberado"));
            QCOMPARE(significadoStatus(c, QStringLiteral("IP")), QStringLiteral("Inapto provisório"));
            QCOMPARE(significadoStatus(c, QStringLiteral("ID")), QStringLiteral("Inapto definitivo"));
            QCOMPARE(significadoStatus(c, QStringLiteral("XX")), QString());
            QCOMPARE(significadoStatus(c, QVariant()), QString());
        }
        // Columns outside the list get no meaning, even for codes that exist.
        QCOMPARE(significadoStatus(QStringLiteral("SITUACAO"), QStringLiteral("L")), QString());
        QCOMPARE(significadoStatus(QStringLiteral("RG"), QStringLiteral("ID")), QString());
    }

    void unknownFieldIsAProgrammingError()
    {
        Database d;
        d.connect(params());
        Transaction tr(d, QStringLiteral("t"));
        Dataset ds(tr);
        ds.setSelectSql(QStringLiteral("select CONTROLE, NOME from PESSOA where CONTROLE = 1"));
        ds.open();
        Query q(tr, QStringLiteral("select CONTROLE from PESSOA where CONTROLE = 1"));
        q.open();
#ifdef QT_NO_DEBUG
        // a release build logs it and stops the operation with its own error type, which a
        // handler of database errors never takes for one (no engine codes, no value made up)
        const QRegularExpression logged(QStringLiteral("unknown field NAO_EXISTE"));
        // Six critical lines are expected: one for each of the five calls checked with
        // QVERIFY_THROWS_EXCEPTION, and one for the call inside the try block.
        for (int i = 0; i < 6; ++i)
            QTest::ignoreMessage(QtCriticalMsg, logged);
        QVERIFY_THROWS_EXCEPTION(InternalError, ds.value(QStringLiteral("NAO_EXISTE")));
        QVERIFY_THROWS_EXCEPTION(InternalError, ds.text(QStringLiteral("NAO_EXISTE")));
        QVERIFY_THROWS_EXCEPTION(InternalError, q.value(QStringLiteral("NAO_EXISTE")));
        ds.edit();
        QVERIFY_THROWS_EXCEPTION(InternalError, ds.setValue(QStringLiteral("NAO_EXISTE"), 1));
        QVERIFY_THROWS_EXCEPTION(InternalError, ds.isModified(QStringLiteral("NAO_EXISTE")));
        // DbError is caught first, so if InternalError were taken by a database-error handler, the
        // flag would be set.
        bool tomadoPorErroDeBanco = false;
        try {
            ds.value(QStringLiteral("NAO_EXISTE"));
        } catch (const DbError &) {
            tomadoPorErroDeBanco = true;
        } catch (const InternalError &) {
        }
        QVERIFY(!tomadoPorErroDeBanco);
        ds.cancel();
#else
        QSKIP("a debug build stops on the assertion");
#endif
        // Lower-case field names find the same column.
        QCOMPARE(ds.value(QStringLiteral("nome")), ds.value(QStringLiteral("NOME"))); // names ignore case
        QVERIFY(!ds.value(QStringLiteral("nome")).toString().isEmpty());
        tr.rollback();
    }

    void engineErrorsAreLoggedWithoutValues()
    {
        // the log names the failure, its codes and the statement, never a value
        const QString dup = QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_PESSOA\" on table \"PESSOA\"\n"
                                           "-Problematic key value is (\"CONTROLE\" = 1)");
        // withoutValues drops the engine's key-value line and replaces each quoted value with ?,
        // whether in double or single quotes.
        QCOMPARE(withoutValues(dup), QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_PESSOA\" on table \"PESSOA\""));
        QCOMPARE(withoutValues(QStringLiteral("conversion error from string \"12/99/AB\"")),
                 QStringLiteral("conversion error from string \"?\""));
        QCOMPARE(withoutValues(QStringLiteral("validation error for column \"PESSOA\".\"NOME\", value \"*** null ***\"")),
                 QStringLiteral("validation error for column \"PESSOA\".\"NOME\", value \"?\""));
        QCOMPARE(withoutValues(QStringLiteral("exception 1\n-E_MSG\n-Doador 'JOSÉ' bloqueado")),
                 QStringLiteral("exception 1\n-E_MSG\n-Doador '?' bloqueado"));

        Database d;
        d.connect(params());
        Transaction tr(d, QStringLiteral("t"));
        // the engine quotes the text it could not turn into a date
        const QString sql = QStringLiteral("insert into PESSOA (CONTROLE, NOME, NASC) values (:c, :n, cast(cast(:d as varchar(20)) as date))");
        Query q(tr, sql);
        q.bind(QStringLiteral("c"), 900).bind(QStringLiteral("n"), QStringLiteral("Segredo Clínico"))
            .bind(QStringLiteral("d"), QStringLiteral("7654321-Sigilo"));
        QStringList linhas;
        // A lambda with no captures can convert to QtMessageHandler, so it reaches the local list
        // only through this static pointer.
        static QStringList *destino;
        destino = &linhas;
        const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &ctx, const QString &m) {
            // Only messages in the cruorix.db category are collected.
            if (QLatin1String(ctx.category) == QLatin1String("cruorix.db"))
                destino->append(m);
        });
        QList<long> codigos;
        QString texto;
        try {
            q.exec();
        } catch (const DbError &e) {
            codigos = e.codes();
            texto = e.text();
        }
        // The previous handler is restored before any check, since a failing QVERIFY returns from
        // the slot at once.
        qInstallMessageHandler(anterior);
        tr.rollback();
        QVERIFY(!codigos.isEmpty());
        QVERIFY(texto.contains(QStringLiteral("7654321"))); // the caller still gets the engine's own words
        // Exactly one log line is written. It holds the statement and the first engine code, but
        // neither the bound name nor the date text.
        QCOMPARE(linhas.size(), 1);
        const QString &l = linhas.first();
        QVERIFY2(l.contains(sql), qPrintable(l));
        QVERIFY2(l.contains(QString::number(codigos.first())), qPrintable(l));
        QVERIFY2(!l.contains(QStringLiteral("Segredo")) && !l.contains(QStringLiteral("7654321")), qPrintable(l));
    }

    void scriptSplitting()
    {
        // The schema gives 7 statements: the table, two generators, set generator, the procedure
        // and the two inserts. The set term lines produce none.
        const QStringList s = splitScript(QString::fromUtf8(kSchema));
        QCOMPARE(s.size(), 7);
        QVERIFY(s[4].startsWith(QLatin1String("create procedure P_DOBRO")));
        QVERIFY(s[4].endsWith(QLatin1String("end")));
        // Semicolons inside quotes or comments do not split, the comment is dropped and the
        // closing semicolons are removed.
        QCOMPARE(splitScript(QStringLiteral("insert into t values ('a;b'); -- c;d\ncommit;")),
                 (QStringList {"insert into t values ('a;b')", "commit"}));
    }

    void twoClientProcessesConflict()
    {
        if (!m_t.server)
            QSKIP("needs several processes: run against the server");
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The test binary runs itself with --client; main sends the arguments after that flag to
        // runClient.
        first.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--client"), m_path, QStringLiteral("Primeiro"), QStringLiteral("hold")});
        // The first client prints "updated" and then waits on stdin while holding its uncommitted
        // update of person 1.
        QVERIFY(first.waitForReadyRead(20000));
        QCOMPARE(first.readLine().trimmed(), QByteArray("updated"));

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--client"), m_path, QStringLiteral("Segundo"), QStringLiteral("now")});
        QElapsedTimer timer;
        timer.start();
        QVERIFY(second.waitForFinished(20000));
        // The second client, in "now" mode, meets the held row and must report a conflict well
        // before the first client commits.
        QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("conflict"));
        QVERIFY2(timer.elapsed() < 10000, "the second client must fail at once");

        // The line ends the first client's wait, so it commits and prints "committed".
        first.write("commit\n");
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("committed"));

        Database d;
        d.connect(params());
        Transaction tr(d, QStringLiteral("t"));
        Query q(tr, QStringLiteral("select NOME from PESSOA where CONTROLE = 1"));
        q.open();
        QCOMPARE(q.value(0).toString(), QStringLiteral("Primeiro"));
    }
};

// A second workstation: updates person 1 and, with "hold", waits for "commit" on stdin.
static int runClient(const QStringList &args)
{
    // args.value gives an empty string for a missing argument.
    const QString path = args.value(0), nome = args.value(1), mode = args.value(2);
    Database d;
    d.connect({path, qEnvironmentVariable("CRUORIX_TEST_SERVER_USER"), qEnvironmentVariable("CRUORIX_TEST_SERVER_PASSWORD")});
    Transaction tr(d, QStringLiteral("t"));
    Query q(tr, QStringLiteral("update PESSOA set NOME = :n where CONTROLE = 1"));
    q.bind("n", nome);
    try {
        q.exec();
    } catch (const DbError &e) {
        // Any failure prints "conflict" or "error" and still exits with 0. The parent judges the
        // run from the printed word.
        std::cout << (e.isUpdateConflict() ? "conflict" : "error") << std::endl;
        return 0;
    }
    std::cout << "updated" << std::endl;
    // Only "hold" waits for a line on stdin; any other mode commits right away.
    if (mode == QLatin1String("hold")) {
        std::string line;
        std::getline(std::cin, line);
    }
    tr.commit();
    std::cout << "committed" << std::endl;
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const int client = args.indexOf(QStringLiteral("--client"));
    // Only a --client flag after the program name starts a client.
    if (client > 0)
        return runClient(args.mid(client + 1));

    int failures = 0;
    {
        // The default Target leaves base empty, which gives the suite's temporary folder with user
        // SYSDBA and an empty password.
        TestDbLayer embedded(Target {});
        // qExec returns the number of failed tests, and the failures of both runs are added into
        // the exit code.
        failures += QTest::qExec(&embedded, argc, argv);
    }
    const QString server = qEnvironmentVariable("CRUORIX_TEST_SERVER");
    if (!server.isEmpty()) {
        Target t;
        t.base = server;
        t.user = qEnvironmentVariable("CRUORIX_TEST_SERVER_USER");
        t.password = qEnvironmentVariable("CRUORIX_TEST_SERVER_PASSWORD");
        t.server = true;
        TestDbLayer remote(t);
        failures += QTest::qExec(&remote, argc, argv);
    } else {
        std::cout << "No test server configured (CRUORIX_TEST_SERVER): server tests not run" << std::endl;
    }
    return failures;
}

#include "tst_db.moc"
