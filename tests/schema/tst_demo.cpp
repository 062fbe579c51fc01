// The demo data of cruorix-admin init-db --demo: a fresh database filled with
// 2000 persons must obey the rules the windows follow.
#include "Banco.h"
#include "admin/AdminDb.h"
#include "admin/Demo.h"
#include "core/DataModule.h"
#include "core/Senha.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// One demo database is built in initTestCase and shared by every slot through m_b. The slots issue
// no INSERT, UPDATE or DELETE of their own. numbersAndSequences draws one value from each listed
// sequence, and no other slot compares against those values.
class TestDemo : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the database file inside m_dir. QTemporaryDir removes the directory and its contents
    // when the test object is destroyed.
    QString m_path;
    // Counted between createDatabase and fillDemo, so databaseLeftAsCreated compares the loaded
    // database with the schema as created rather than with a fixed number.
    int m_chaves = 0; // foreign keys of the schema
    // Opened only after the loading connection is closed. It is reset in cleanupTestCase so that
    // its transaction and connection end before m_dir is removed.
    std::unique_ptr<Banco> m_b;

    // Reads the first column of the first row as an int. An empty result gives a null QVariant and
    // so 0, which is also what a MAX over no rows yields.
    int conta(const QString &sql) { return m_b->value(sql).toInt(); }
    // Returns the distinct values of one column as strings, in the order the database sorts them,
    // so callers compare them with literal lists written in that order; a NULL would appear as an
    // empty string. Column, table and condition are pasted into the SQL text, not bound, and the
    // default condition keeps every row.
    QStringList valores(const QString &coluna, const QString &tabela, const QString &onde = QStringLiteral("1 = 1"))
    {
        QStringList out;
        // r.first() is the only value because the select has one column.
        for (const QVariantMap &r : m_b->rows(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3 ORDER BY 1").arg(coluna, tabela, onde)))
            out << r.first().toString();
        return out;
    }
    // the first offending rows of a check, for the failure message
    QString exemplos(const QString &sql)
    {
        // Formats at most five rows for a QVERIFY2 message. QVariantMap keeps its keys sorted, so
        // fields appear alphabetically rather than in select order; two rows give e.g.
        // "CONTROLE=12 STATUS=L | CONTROLE=40 STATUS=ID".
        QStringList out;
        // The query runs again here, separately from the check that used it.
        const QList<QVariantMap> rows = m_b->rows(sql);
        for (int i = 0; i < rows.size() && i < 5; ++i) {
            QStringList campos;
            for (auto it = rows[i].cbegin(); it != rows[i].cend(); ++it)
                campos << it.key() + QLatin1Char('=') + it.value().toString();
            out << campos.join(QLatin1Char(' '));
        }
        return out.join(QStringLiteral(" | "));
    }

private slots:
    // The order matters: create the file, count its foreign keys while the schema is untouched,
    // load the demo, close that connection, and only then open the Banco every slot uses.
    void initTestCase()
    {
        // A failed QVERIFY in initTestCase makes Qt Test skip every test function, so no slot runs
        // against a missing directory.
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("demo.fdb"));
        // Uses a connection name of its own, separate from the "teste" name Banco uses.
        db::Database database(QStringLiteral("demo-teste"));
        db::ConnectParams params;
        params.path = m_path;
        createDatabase(database, params);
        {
            // The braces end this transaction and query before fillDemo works on the same
            // connection.
            db::Transaction tr(database, QStringLiteral("t"));
            // Firebird's system table of constraints holds one row per foreign key.
            db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
            q.open();
            m_chaves = q.value(0).toInt();
        }
        // 2000 persons is the exact count that sizes checks. The last argument is the password
        // that databaseLeftAsCreated verifies for the collection user.
        fillDemo(database, 2000, {}, QStringLiteral("coleta-da-demo"));
        // Closes the loading connection; every check afterwards reads through the new connection
        // that Banco opens on the same file.
        database.disconnect();
        m_b = std::make_unique<Banco>(m_path);
    }

    void cleanupTestCase() { m_b.reset(); }

    // Only the person count is exact; the other tables get bounds. For 2000 persons, donations
    // must fall strictly between 1500 and 2600. Stock units must outnumber donations, and serology
    // lines must exceed five per donation. The remaining tables must simply not be empty.
    void sizes()
    {
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM PACIENTEDOADOR")), 2000);
        const int doacoes = conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES"));
        // On failure the message shows the actual donation count.
        QVERIFY2(doacoes > 1500 && doacoes < 2600, qPrintable(QString::number(doacoes)));
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE")) > doacoes);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIARESPOSTA")) > doacoes * 5);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM TRANSFUSOES")) > 100);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM TRANSFERENCIAS")) > 0);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM INTERCORRENCIAS")) > 0);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM QUESTIONARIORESPOSTA")) > 0);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM CUTOFF")) > 0);
        // At least one person must be both donor and patient.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM PACIENTEDOADOR WHERE DOADOR = 'S' AND PACIENTE = 'S'")) > 0);
    }

    // No donation whose STATUS contradicts its steps.
    void statusRules()
    {
        // Each OR branch describes one contradiction, so any returned row fails the test. The
        // first branch compares two truth values with <>: STATUS = 'L' with SSOROLOGIA = 'AG'
        // gives TRUE <> FALSE, and the row is returned. A NULL in a compared column makes that
        // branch unknown, so that branch does not return the row.
        const QString contradiz = QStringLiteral(
            "SELECT CONTROLE, STRIAGEM, SCOLETA, STIPAGEM, SFRACIONAMENTO, SSOROLOGIA, STATUS FROM DOACOES D WHERE "
            // L only when collection and the three laboratory steps are L, and then always
            "(D.STATUS = 'L') <> (D.SCOLETA = 'L' AND D.STIPAGEM = 'L' AND D.SFRACIONAMENTO = 'L' AND D.SSOROLOGIA = 'L') "
            // an unfit step carries STATUS with it
            "OR ('ID' IN (D.STRIAGEM, D.SCOLETA, D.STIPAGEM, D.SSOROLOGIA) AND D.STATUS <> 'ID') "
            "OR ('IP' IN (D.STRIAGEM, D.SCOLETA) AND D.STATUS <> 'IP') "
            // each step follows the one before
            "OR (D.SCOLETA <> 'AG' AND D.STRIAGEM <> 'L') "
            "OR ((D.STIPAGEM <> 'AG' OR D.SFRACIONAMENTO <> 'AG' OR D.SSOROLOGIA <> 'AG') AND D.SCOLETA <> 'L') "
            "OR (D.STRIAGEM <> 'AG' AND D.TRIAGEM_HEMATOLOGICA <> 'S') "
            // an approved donor has voted; a collected donation has its bag
            "OR (D.STRIAGEM = 'L' AND D.AUTOEXCLUSAO IS NULL) "
            "OR (D.SCOLETA = 'L' AND COALESCE(D.NBOLSA, 0) <= 0) "
            // stock only from fractionated bags; conference only of decided serology
            "OR (D.SFRACIONAMENTO <> 'L' AND EXISTS (SELECT 1 FROM ESTOQUE E WHERE E.CODDOACAO = D.CONTROLE)) "
            "OR (D.SOROLIB = 1 AND D.SSOROLOGIA = 'AG') "
            // rejections name their reason and release date
            "OR (D.STRIAGEM IN ('IP', 'ID') AND D.REJEICAOTRIAGEM IS NULL) "
            "OR (D.STATUS = 'IP' AND D.DATALIBERADO IS NULL)");
        // exemplos runs the same query to list the first offending rows.
        QVERIFY2(m_b->rows(contradiz).isEmpty(), qPrintable(exemplos(contradiz)));
    }

    // The lists are exact, so both a missing value and an extra one fail: the demo must contain
    // every listed value and no other. Numeric codes such as CODMOTIVODOACAO come back as text, so
    // "1" to "6" are compared as strings.
    void everyStageAndOutcome()
    {
        const QStringList passos = {QStringLiteral("AG"), QStringLiteral("ID"), QStringLiteral("IP"), QStringLiteral("L")};
        QCOMPARE(valores(QStringLiteral("STRIAGEM"), QStringLiteral("DOACOES")), passos);
        QCOMPARE(valores(QStringLiteral("SCOLETA"), QStringLiteral("DOACOES")), passos);
        QCOMPARE(valores(QStringLiteral("STATUS"), QStringLiteral("DOACOES")), passos);
        QCOMPARE(valores(QStringLiteral("STIPAGEM"), QStringLiteral("DOACOES")), (QStringList {"AG", "ID", "L"}));
        QCOMPARE(valores(QStringLiteral("SFRACIONAMENTO"), QStringLiteral("DOACOES")), (QStringList {"AG", "L"}));
        QCOMPARE(valores(QStringLiteral("SSOROLOGIA"), QStringLiteral("DOACOES")), (QStringList {"AG", "ID", "L"}));
        QCOMPARE(valores(QStringLiteral("TRIAGEM_HEMATOLOGICA"), QStringLiteral("DOACOES")), (QStringList {"N", "S"}));
        QCOMPARE(valores(QStringLiteral("CODMOTIVODOACAO"), QStringLiteral("DOACOES")), (QStringList {"1", "2", "3", "4", "5", "6"}));
        // Rows with AUTOEXCLUSAO NULL are filtered out so that the list holds only the two
        // answers.
        QCOMPARE(valores(QStringLiteral("AUTOEXCLUSAO"), QStringLiteral("DOACOES"), QStringLiteral("AUTOEXCLUSAO IS NOT NULL")),
                 (QStringList {"N", "S"}));
        // waiting in each queue
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE TRIAGEM_HEMATOLOGICA = 'N'")) > 0);
        // Each count below requires at least one donation in the state of that queue.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE TRIAGEM_HEMATOLOGICA = 'S' AND STRIAGEM = 'AG'")) > 0);
        // Approved at screening but neither collected nor in a chair (COLCADEIRA = 0). The next
        // line asks for the opposite: donations already sitting in a chair.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE STRIAGEM = 'L' AND SCOLETA = 'AG' AND COLCADEIRA = 0")) > 0);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE SCOLETA = 'AG' AND COLCADEIRA > 0")) > 0);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE SCOLETA = 'L' AND STIPAGEM = 'AG'")) > 0);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE SCOLETA = 'L' AND SSOROLOGIA = 'AG'")) > 0);
        // Serology pending with a second sample requested.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE SSOROLOGIA = 'AG' AND SEGUNDAAMOSTRA = 'S'")) > 0);
        // Serology done but not yet conferred (SOROLIB = 0).
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE SSOROLOGIA = 'L' AND SOROLIB = 0")) > 0);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE STIPAGEM = 'AG' AND TESTESOLUBILIDADE = 'Positivo'")) > 0);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE SCOLETA = 'L' AND RECEPCAO_IMUNO IS NULL")) > 0);
        // Released and conferred donations whose card has not been issued.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE EMITIDOCARTEIRA = 'N' AND STATUS = 'L' AND SOROLIB = 1")) > 0);
        // incidents of both outcomes
        QCOMPARE(valores(QStringLiteral("DOACAO_CONCLUIDA"), QStringLiteral("INTERCORRENCIAS")), (QStringList {"N", "S"}));
    }

    // As in everyStageAndOutcome, the lists are exact and in database sort order.
    void stockInEverySituation()
    {
        QCOMPARE(valores(QStringLiteral("SITUACAO"), QStringLiteral("ESTOQUE")),
                 (QStringList {"Descartado", "Disponivel", "Fracionada", "Liberada", "Pendente", "RExterna", "RInterna",
                               "Reservado", "Transferido", "Utilizado"}));
        QCOMPARE(valores(QStringLiteral("SITUACAO"), QStringLiteral("TRANS_PRODUTO")),
                 (QStringList {"Dev Aberto", "Devolvido", "RExterna", "RInterna", "Reservado", "Utilizado"}));
        QCOMPARE(valores(QStringLiteral("SITUACAO"), QStringLiteral("TRANSFUSOES")), (QStringList {"Concluida", "Pendente"}));
        QCOMPARE(valores(QStringLiteral("TIPOMOV"), QStringLiteral("TRANSFERENCIAS")), (QStringList {"Devolucao", "Transferencia"}));
        QCOMPARE(valores(QStringLiteral("CODPRODUTO"), QStringLiteral("ESTOQUE")), (QStringList {"1", "2", "3", "4", "5", "6"}));
        // Some units must belong to a transfusion unit other than 1.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE WHERE ID_UND_TRANSF <> 1")) > 0);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE WHERE AUTOCLAVE IS NOT NULL")) > 0);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE WHERE ID_EQUIPAMENTO_ESTOQUE IS NOT NULL")) > 0);
        // Each discard reason in the list must occur at least once; the message names the reason
        // that does not.
        for (int motivo : {100, 150, 153, 154, 157})
            QVERIFY2(conta(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE WHERE MOTIVODESCARTE = %1").arg(motivo)) > 0,
                     qPrintable(QString::number(motivo)));
    }

    // Each stock situation agrees with the columns and rows that go with it.
    void stockRules()
    {
        // The inner join to DOACOES checks only units whose donation exists. A unit in a
        // transfusion situation needs DTBAIXA and a TRANS_PRODUTO line with the same transfusion
        // and the same situation. A unit in any other situation must have no CODTRANSFUSAO. For
        // example, a 'Reservado' unit with CODTRANSFUSAO 7 whose only line for 7 is 'Devolvido' is
        // returned.
        const QString contradiz = QStringLiteral(
            "SELECT E.CODESTOQUE, E.SITUACAO, E.LIBERACAO2, E.CODTRANSFUSAO, E.DTBAIXA, E.MOTIVODESCARTE FROM ESTOQUE E "
            "JOIN DOACOES D ON D.CONTROLE = E.CODDOACAO WHERE "
            // released units passed both release routines, and only when the donation and its conference allow
            "(E.SITUACAO = 'Liberada' AND E.LIBERACAO2 <> 1) "
            "OR (E.LIBERACAO2 = 1 AND (E.LIBERACAO <> 1 OR D.STATUS <> 'L' OR D.SOROLIB <> 1)) "
            // a unit given to a transfusion names its record, with a line in the same situation
            "OR (E.SITUACAO IN ('Reservado', 'RInterna', 'RExterna', 'Utilizado') AND (E.DTBAIXA IS NULL OR NOT EXISTS "
            "   (SELECT 1 FROM TRANS_PRODUTO T WHERE T.CODESTOQUE = E.CODESTOQUE AND T.CODTRANSFUSAO = E.CODTRANSFUSAO "
            "    AND T.SITUACAO = E.SITUACAO))) "
            "OR (E.SITUACAO NOT IN ('Reservado', 'RInterna', 'RExterna', 'Utilizado') AND E.CODTRANSFUSAO IS NOT NULL) "
            // discarded units give a discard reason and date; only they are autoclaved
            "OR (E.SITUACAO = 'Descartado' AND (E.DTBAIXA IS NULL OR NOT EXISTS "
            "   (SELECT 1 FROM TABELAREJEICAO R WHERE R.CONTROLE = E.MOTIVODESCARTE AND R.SETOR = 'DES'))) "
            "OR (E.SITUACAO <> 'Descartado' AND (E.MOTIVODESCARTE IS NOT NULL OR E.AUTOCLAVE IS NOT NULL)) "
            // transferred units have their movement
            "OR (E.SITUACAO = 'Transferido' AND NOT EXISTS (SELECT 1 FROM TRANSFERENCIAS T WHERE T.CODESTOQUE = E.CODESTOQUE)) "
            // a stored unit sits in an equipment of the unit that holds it, and a unit taken out is in none
            "OR (E.ID_EQUIPAMENTO_ESTOQUE IS NOT NULL AND (E.SAIDA_ESTOQUE IS NOT NULL OR NOT EXISTS (SELECT 1 FROM EQUIPAMENTO_ESTOQUE Q "
            "   WHERE Q.ID_EQUIPAMENTO = E.ID_EQUIPAMENTO_ESTOQUE AND Q.ID_UND_TRANSF = E.ID_UND_TRANSF))) "
            // units given to a transfusion left storage first
            "OR (E.SITUACAO IN ('Reservado', 'RInterna', 'RExterna', 'Utilizado', 'Transferido') AND E.SAIDA_ESTOQUE IS NULL) "
            // units of a donation found unfit are never released
            "OR (D.STATUS = 'ID' AND E.SITUACAO NOT IN ('Descartado', 'Pendente', 'Disponivel'))");
        QVERIFY2(m_b->rows(contradiz).isEmpty(), qPrintable(exemplos(contradiz)));
        // an autologous unit goes to its donor only
        const QString autologa = QStringLiteral(
            "SELECT E.CODESTOQUE FROM ESTOQUE E JOIN DOACOES D ON D.CONTROLE = E.CODDOACAO "
            "JOIN TRANSFUSOES T ON T.CONTROLE = E.CODTRANSFUSAO WHERE D.CODMOTIVODOACAO = 2 AND T.CODPACIENTE <> D.CODDOADOR");
        // Motive 2 is the code that tst_schema expects to be described as autologous. A unit from
        // such a donation may only go to a transfusion whose patient is the donor.
        QVERIFY2(m_b->rows(autologa).isEmpty(), qPrintable(exemplos(autologa)));
        // a record still holding reservations is not finished
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM TRANSFUSOES T WHERE T.SITUACAO = 'Concluida' AND EXISTS "
                                      "(SELECT 1 FROM TRANS_PRODUTO P WHERE P.CODTRANSFUSAO = T.CONTROLE "
                                      "AND P.SITUACAO IN ('Reservado', 'RInterna', 'RExterna'))")), 0);
    }

    // A donor has a new donation only when his latest one allows it.
    void donationGate()
    {
        // For each donation D, P is the same donor's previous donation, found as the largest
        // CONTROLE below D's; a donor's first donation has no P and drops out of the join. D is
        // returned unless P was autologous, or P ended in L or IP with either no release date or
        // one not after D's date. Example: P with STATUS 'IP' and DATALIBERADO 2024-05-20, and D
        // dated 2024-05-10, is returned.
        const QString bloqueada = QStringLiteral(
            "SELECT D.CONTROLE, D.DATADOACAO, P.CONTROLE AS ANTERIOR, P.STATUS, P.DATALIBERADO FROM DOACOES D "
            "JOIN DOACOES P ON P.CODDOADOR = D.CODDOADOR AND P.CONTROLE = "
            "  (SELECT MAX(X.CONTROLE) FROM DOACOES X WHERE X.CODDOADOR = D.CODDOADOR AND X.CONTROLE < D.CONTROLE) "
            "WHERE NOT (P.CODMOTIVODOACAO = 2 OR (P.STATUS IN ('L', 'IP') "
            "  AND (P.DATALIBERADO IS NULL OR P.DATALIBERADO <= D.DATADOACAO)))");
        QVERIFY2(m_b->rows(bloqueada).isEmpty(), qPrintable(exemplos(bloqueada)));
        // Keeps the gate check from passing on no data: at least one donor must have two or more
        // donations.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM (SELECT CODDOADOR FROM DOACOES GROUP BY 1 HAVING COUNT(*) > 1)")) > 0);
        // a donor is registered as such, and donors of every donation meet the age limits
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES D JOIN PACIENTEDOADOR P ON P.CONTROLE = D.CODDOADOR "
                                      "WHERE P.DOADOR <> 'S' OR D.DATADOACAO - P.DATANASC < 16 * 365")), 0);
    }

    void serologyAgreesWithItsLines()
    {
        // A SQL fragment, not a query. It is appended after "AND " or "AND NOT " below and refers
        // to the outer alias D. Only sample 1 counts, and these four results are taken as
        // reactive.
        const QString reativas = QStringLiteral(
            "EXISTS (SELECT 1 FROM SOROLOGIARESPOSTA R WHERE R.CODDOACAO = D.CONTROLE AND R.AMOSTRA = 1 "
            "AND R.RESULTADO IN ('Reagente', 'DETECTÁVEL', 'Inconclusivo', 'Fracamente Reativo'))");
        // Released serology without a second sample may not have a reactive first sample.
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES D WHERE D.SSOROLOGIA = 'L' AND D.SEGUNDAAMOSTRA = 'N' AND ") + reativas), 0);
        // Serology found unfit must have a reactive first sample whenever it has lines at all; an
        // unfit donation with no lines passes.
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES D WHERE D.SSOROLOGIA = 'ID' AND EXISTS "
                                      "(SELECT 1 FROM SOROLOGIARESPOSTA X WHERE X.CODDOACAO = D.CONTROLE) AND NOT ") + reativas), 0);
        // every result line has its cut-off of the donation's day
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIARESPOSTA R JOIN DOACOES D ON D.CONTROLE = R.CODDOACAO "
                                      "WHERE NOT EXISTS (SELECT 1 FROM CUTOFF C WHERE C.DATA = D.DATADOACAO "
                                      "AND C.CODSOROLOGIA = R.CODSOROLOGIA AND C.VLRCO = R.VLRCO)")), 0);
    }

    // Bag and donation numbers grow with time; the sequences continue past the keys used.
    void numbersAndSequences()
    {
        // Self-join over every pair of donations with bag numbers. A later key B with a lower bag
        // number or an earlier date than A is counted. Example: A with CONTROLE 10 and NBOLSA
        // 70000, and B with CONTROLE 11 and NBOLSA 69990, adds one. Donations with bag 0 or NULL
        // are left out.
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES A JOIN DOACOES B ON B.CONTROLE > A.CONTROLE "
                                      "AND (B.NBOLSA < A.NBOLSA OR B.DATADOACAO < A.DATADOACAO) WHERE A.NBOLSA > 0 AND B.NBOLSA > 0")), 0);
        // The same lower bound that the schema test checks on a fresh NBolsa sequence. An empty
        // set gives NULL and so 0, which fails here.
        QVERIFY(conta(QStringLiteral("SELECT MIN(NBOLSA) FROM DOACOES WHERE NBOLSA > 0")) >= 69357);
        // Each entry names a sequence and the query for the largest key that sequence must already
        // have passed. CAMPANHA covers DOACOES and CAMPANHA together because both tables draw
        // their keys from that one sequence, as donationAndCampaignNumbersInterleave shows.
        const struct { const char *seq, *sql; } seqs[] = {
            {"CAMPANHA", "SELECT MAX(C) FROM (SELECT MAX(CONTROLE) C FROM DOACOES UNION ALL SELECT MAX(CONTROLE) FROM CAMPANHA)"},
            {"NBOLSA", "SELECT MAX(NBOLSA) FROM DOACOES"},
            {"PACIENTEDOADOR", "SELECT MAX(CONTROLE) FROM PACIENTEDOADOR"},
            {"CODESTOQUE", "SELECT MAX(CODESTOQUE) FROM ESTOQUE"},
            {"CODSOROLOGIARESPOSTA", "SELECT MAX(CODSOROLOGIARESPOSTA) FROM SOROLOGIARESPOSTA"},
            {"ID_INTERCORRENCIA", "SELECT MAX(ID_INTERCORRENCIA) FROM INTERCORRENCIAS"},
            {"CODCUTOFF", "SELECT MAX(CODCUTOFF) FROM CUTOFF"},
            {"TRANSFUSOES", "SELECT MAX(CONTROLE) FROM TRANSFUSOES"},
            {"CODTRANSPROD", "SELECT MAX(CODTRANSPROD) FROM TRANS_PRODUTO"},
            {"CODTRANSF", "SELECT MAX(CODTRANSF) FROM TRANSFERENCIAS"},
            {"CODSOLICITACAO", "SELECT MAX(CODSOLICITACAO) FROM SOLICITACAO_TRANSF"},
            {"CODUSUARIO", "SELECT MAX(CODUSUARIO) FROM USUARIOS"}};
        for (const auto &s : seqs) {
            // An empty table gives NULL and so 0, which reduces the check to genId > 0.
            const qint64 maior = m_b->value(QString::fromLatin1(s.sql)).toLongLong();
            // genId draws a value and so advances the sequence; the value drawn must lie strictly
            // above the largest key. The failure message is the sequence name.
            QVERIFY2(m_b->db.genId(QString::fromLatin1(s.seq), m_b->tr) > maior, s.seq);
        }
    }

    // The loading shortcuts are undone: references, indexes and forced writes are back.
    void databaseLeftAsCreated()
    {
        // Compared with the count taken before fillDemo, not with a fixed number.
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'")), m_chaves);
        // No index may be left inactive.
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1")), 0);
        // MON$DATABASE has one row describing the attached database; 1 means forced writes are on.
        QCOMPARE(conta(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")), 1);
        // of the staff of the demo only the collection user can log in, with the password given
        QCOMPARE(m_b->value(QStringLiteral("SELECT LIST(USUARIO) FROM USUARIOS WHERE USUARIO LIKE '%.DEMO' AND SENHA IS NOT NULL"))
                     .toString(),
                 QStringLiteral("COLETA.DEMO"));
        // Reads the collection user's stored password; when no such row exists, the value is
        // empty.
        const QString senha = m_b->value(QStringLiteral("SELECT SENHA FROM USUARIOS WHERE USUARIO = 'COLETA.DEMO' AND COLETA = 'S'")).toString();
        QVERIFY(isHashSenha(senha)); // never kept as typed
        // The password given to fillDemo must verify as valid. The next line drops its last
        // character, and that must be refused.
        QCOMPARE(verificaSenha(senha, QStringLiteral("coleta-da-demo"), kDefaultChaveEmbaralhamento), ResultadoSenha::Valida);
        QCOMPARE(verificaSenha(senha, QStringLiteral("coleta-da-dem"), kDefaultChaveEmbaralhamento), ResultadoSenha::Invalida);
        // At least two users must belong to the transfusion sector.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM USUARIOS WHERE SETOR = 'Transfusional'")) >= 2);
    }

    // Runs the procedures on data of real size. P_Historico must return one row per donation for a
    // donor with more than one donation. The released units that Resumo_Estoque counts over all
    // groups must equal the released units in ESTOQUE.
    void proceduresOnTheDemo()
    {
        // FIRST 1 is Firebird's row limit; the donor is whichever repeat donor the server returns
        // first.
        const qint64 doador = m_b->value(QStringLiteral("SELECT FIRST 1 CODDOADOR FROM DOACOES GROUP BY 1 HAVING COUNT(*) > 1")).toLongLong();
        const QList<QVariantMap> h = m_b->rows(QStringLiteral("SELECT * FROM P_Historico(:x)"), {{QStringLiteral("x"), doador}});
        QCOMPARE(h.size(), conta(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE CODDOADOR = %1").arg(doador)));
        int total = 0;
        // '%' in the three filters matches everything; the eight group columns are summed over all
        // returned rows.
        for (const QVariantMap &r : m_b->rows(QStringLiteral("SELECT * FROM Resumo_Estoque('Liberada', '%', '%', '%')")))
            for (const char *c : {"AP", "AN", "BP", "BN", "ABP", "ABN", "SOP", "SON"})
                total += r.value(QLatin1String(c)).toInt();
        // stockSummary shows that an untyped unit is counted in no group. This equality therefore
        // also requires every released demo unit to come from a typed donation.
        QCOMPARE(total, conta(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE WHERE SITUACAO = 'Liberada'")));
    }
};

// Builds main on QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
