// The database built from schema/: defaults, the stock unit's owner, keys and
// their sequences, uniqueness and references, the reference rows the windows
// rely on, and every selectable procedure against a small hand-made fixture.
#include "Banco.h"
#include "support/TestEnv.h"

#include <QDate>
#include <QTest>
#include <functional>

namespace {

// A fresh copy of the template database with helpers to fill it.
struct Mundo {
    // Declared before b because members are initialised in declaration order, and b reads
    // env.dbPath.
    TestEnv env;
    // One connection and one transaction for the whole Mundo; every helper below runs on it.
    Banco b {env.dbPath};

    // NOME and RG always replace any values given in extra, and DATANASC gets 1985-06-15 only when
    // absent. RG must be unique (see duplicatesThatWouldCorruptARecordAreRefused), so each person
    // in one Mundo needs a different RG. Returns the key that RETURNING CONTROLE gives back.
    qint64 pessoa(const QString &nome, const QString &rg, QVariantMap extra = {})
    {
        extra.insert(QStringLiteral("NOME"), nome);
        extra.insert(QStringLiteral("RG"), rg);
        if (!extra.contains(QStringLiteral("DATANASC")))
            extra.insert(QStringLiteral("DATANASC"), QDate(1985, 6, 15));
        return b.insert(QStringLiteral("PACIENTEDOADOR"), QStringLiteral("CONTROLE"), extra).toLongLong();
    }
    // Donor and date always replace extra's values, and motive 1 is written only when the caller
    // gives none. Every other column is left to the database or to extra.
    qint64 doacao(qint64 doador, const QDate &data, QVariantMap extra = {})
    {
        extra.insert(QStringLiteral("CODDOADOR"), doador);
        extra.insert(QStringLiteral("DATADOACAO"), data);
        if (!extra.contains(QStringLiteral("CODMOTIVODOACAO")))
            extra.insert(QStringLiteral("CODMOTIVODOACAO"), 1);
        return b.insert(QStringLiteral("DOACOES"), QStringLiteral("CONTROLE"), extra).toLongLong();
    }
    // a donation that went through every step: "L" everywhere, typed
    qint64 doacaoLiberada(qint64 doador, const QDate &data, int grupo, int rh, QVariantMap extra = {})
    {
        // Each of the six steps is set to L unless the caller gives it. A test can therefore
        // release a donation while overriding one step, as donationsForAPatient does with the
        // motive.
        const char *passos[] = {"STRIAGEM", "SCOLETA", "STIPAGEM", "SFRACIONAMENTO", "SSOROLOGIA", "STATUS"};
        for (const char *p : passos)
            if (!extra.contains(QLatin1String(p)))
                extra.insert(QLatin1String(p), QStringLiteral("L"));
        // Group and Rh codes follow the seeded reference rows: groups 1 to 4 are A, B, AB and O,
        // and Rh 1 and 2 are + and -. So (1, 1) is A+ and (4, 2) is O-. These four columns always
        // replace the caller's values, and the vote and haematological screening satisfy
        // statusRules for a released donation.
        extra.insert(QStringLiteral("GRUPOSANGUINEO"), grupo);
        extra.insert(QStringLiteral("FATORRH"), rh);
        extra.insert(QStringLiteral("AUTOEXCLUSAO"), QStringLiteral("N"));
        extra.insert(QStringLiteral("TRIAGEM_HEMATOLOGICA"), QStringLiteral("S"));
        return doacao(doador, data, extra);
    }
    // SEQFRACIONA defaults to 1. ID_UND_TRANSF is left to the database unless extra carries it,
    // which unitOfANewStockUnit relies on.
    qint64 unidade(qint64 doacao, int produto, const QString &situacao, QVariantMap extra = {})
    {
        extra.insert(QStringLiteral("CODDOACAO"), doacao);
        extra.insert(QStringLiteral("CODPRODUTO"), produto);
        extra.insert(QStringLiteral("SITUACAO"), situacao);
        if (!extra.contains(QStringLiteral("SEQFRACIONA")))
            extra.insert(QStringLiteral("SEQFRACIONA"), 1);
        return b.insert(QStringLiteral("ESTOQUE"), QStringLiteral("CODESTOQUE"), extra).toLongLong();
    }
    // vlrdo and vlrco are written as given, so a null QVariant stores NULL. resultado becomes NULL
    // only for a null QString; an empty non-null string is stored as text. The new line's key is
    // discarded.
    void linha(qint64 doacao, int exame, int amostra, const QVariant &vlrdo, const QVariant &vlrco,
               const QString &resultado)
    {
        b.insert(QStringLiteral("SOROLOGIARESPOSTA"), QStringLiteral("CODSOROLOGIARESPOSTA"),
                 {{QStringLiteral("CODDOACAO"), doacao}, {QStringLiteral("CODSOROLOGIA"), exame},
                  {QStringLiteral("AMOSTRA"), amostra}, {QStringLiteral("VLRDO"), vlrdo},
                  {QStringLiteral("VLRCO"), vlrco},
                  {QStringLiteral("RESULTADO"), resultado.isNull() ? QVariant() : QVariant(resultado)}});
    }
    // MEDICO is always 1, and the request and transfusion dates are the same. SITUACAO is always
    // written, so even a QString() argument does not leave it to the column default;
    // defaultsOfANewRow inserts a separate row for that reason.
    qint64 transfusao(qint64 paciente, const QDate &data, int hospital, int convenio, const QString &situacao)
    {
        return b.insert(QStringLiteral("TRANSFUSOES"), QStringLiteral("CONTROLE"),
                        {{QStringLiteral("CODPACIENTE"), paciente}, {QStringLiteral("DATASOLICITACAO"), data},
                         {QStringLiteral("DATATRANSFUSAO"), data}, {QStringLiteral("HOSPITAL"), hospital},
                         {QStringLiteral("MEDICO"), 1}, {QStringLiteral("CONVENIO"), convenio},
                         {QStringLiteral("SITUACAO"), situacao}})
            .toLongLong();
    }
    // extra is copied, and the three keys always replace its entries. The key of the new line is
    // discarded.
    void transProduto(qint64 transfusao, qint64 estoque, const QString &situacao, const QVariantMap &extra = {})
    {
        QVariantMap cols = extra;
        cols.insert(QStringLiteral("CODTRANSFUSAO"), transfusao);
        cols.insert(QStringLiteral("CODESTOQUE"), estoque);
        cols.insert(QStringLiteral("SITUACAO"), situacao);
        b.insert(QStringLiteral("TRANS_PRODUTO"), QStringLiteral("CODTRANSPROD"), cols);
    }
    // true when the statement is refused for a duplicate key
    bool duplicado(const std::function<void()> &f)
    {
        // Runs f and returns true only when it throws a DbError for a unique violation. If f
        // succeeds, or fails for another database reason, the result is false; other exception
        // types pass through. The callers keep inserting on the same transaction after a refusal,
        // so a refused statement must leave the transaction usable.
        try {
            f();
        } catch (const db::DbError &e) {
            return e.isUniqueViolation();
        }
        return false;
    }
};

// Returns an empty map when there are no rows, so the callers' value() lookups give null QVariants
// instead of failing on first().
QVariantMap soPrimeiro(const QList<QVariantMap> &rows) { return rows.isEmpty() ? QVariantMap() : rows.first(); }

// the rows of a group-count procedure, keyed by product, as "AP AN BP BN ABP ABN OP ON"
QMap<QString, QString> contagens(const QList<QVariantMap> &rows, const QString &chave, const QStringList &colunas)
{
    // Keys the map by the text of column chave; each value is the texts of the listed columns,
    // joined by spaces in list order. Two rows with the same key keep only the later one. A date
    // key reads as QVariant::toString gives it, in ISO format, e.g. "2024-03-01".
    QMap<QString, QString> out;
    for (const QVariantMap &r : rows) {
        QStringList v;
        for (const QString &c : colunas)
            v << r.value(c).toString();
        out.insert(r.value(chave).toString(), v.join(QLatin1Char(' ')));
    }
    return out;
}

// Column names of doacoes_gs and transfusoes_gs, in the order the expected strings list them: the
// eighth count is O-, as donationsPerGroupAndDate traces.
const QStringList kGruposGs = {"AP", "AN", "BP", "BN", "ABP", "ABN", "OP", "ONG"};
// Resumo_Estoque names its O columns SOP and SON. The order again fixes the positions in the
// expected strings; one O+ unit reads "0 0 0 0 0 0 1 0".
const QStringList kGruposEstoque = {"AP", "AN", "BP", "BN", "ABP", "ABN", "SOP", "SON"};

} // namespace

// Every slot, and every data row of a data-driven slot, builds its own Mundo on a fresh copy, so
// no test sees another test's rows and the order of the slots does not matter.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------------------ defaults

    void defaultsOfANewRow_data()
    {
        // Each row gives a table, a column and the expected value; a null QVariant means the
        // column must stay NULL.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QVariant>("esperado");
        // Values are read back and compared as text, so QVariant(0) matches an integer column read
        // as "0".
        QTest::newRow("donation off the chairs") << "DOACOES" << "COLCADEIRA" << QVariant(0);
        QTest::newRow("donation awaits the haematological screening") << "DOACOES" << "TRIAGEM_HEMATOLOGICA" << QVariant("N");
        QTest::newRow("donation without card") << "DOACOES" << "EMITIDOCARTEIRA" << QVariant("N");
        QTest::newRow("donation not conferred") << "DOACOES" << "SOROLIB" << QVariant(0);
        QTest::newRow("donation without vote") << "DOACOES" << "AUTOEXCLUSAO" << QVariant();
        QTest::newRow("donation without mixer") << "DOACOES" << "ID_HEMOMIX" << QVariant();
        QTest::newRow("donation status awaiting") << "DOACOES" << "STATUS" << QVariant("AG");
        QTest::newRow("unit not released (1)") << "ESTOQUE" << "LIBERACAO" << QVariant(0);
        QTest::newRow("unit not released (2)") << "ESTOQUE" << "LIBERACAO2" << QVariant(0);
        QTest::newRow("transfusion record open") << "TRANSFUSOES" << "FINALIZADA" << QVariant("N");
        QTest::newRow("transfusion record pending") << "TRANSFUSOES" << "SITUACAO" << QVariant("Pendente");
        QTest::newRow("person not a patient") << "PACIENTEDOADOR" << "PACIENTE" << QVariant("N");
        QTest::newRow("person not called back") << "PACIENTEDOADOR" << "RECONVOCAVEL" << QVariant("Não");
    }

    // The insert of each window leaves these columns out (or writes them empty);
    // the next queues select on them.
    void defaultsOfANewRow()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        QFETCH(QVariant, esperado);
        // Runs two passes. In the first, the column is left out of the insert; in the second, it
        // is written explicitly as NULL for DOACOES and PACIENTEDOADOR. A DEFAULT clause does not
        // apply to an explicit NULL, so passing the second pass needs the database to supply the
        // value in some other way. For ESTOQUE and TRANSFUSOES both passes run the same
        // statements.
        for (bool escritaVazia : {false, true}) {
            // A fresh database per pass, so rows from the first pass cannot affect the second.
            Mundo m;
            const qint64 p = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
            // the columns the donation window's insert writes
            QVariantMap reg {{QStringLiteral("CODPACIENTE"), 0}, {QStringLiteral("DOACAOCAMPANHA"), QStringLiteral("N")},
                             {QStringLiteral("CODCAMPANHA"), 0}, {QStringLiteral("PRIMEIRAVEZ"), QStringLiteral("S")},
                             {QStringLiteral("STRIAGEM"), QStringLiteral("AG")}, {QStringLiteral("SCOLETA"), QStringLiteral("AG")},
                             {QStringLiteral("STIPAGEM"), QStringLiteral("AG")}, {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("AG")},
                             {QStringLiteral("SSOROLOGIA"), QStringLiteral("AG")}, {QStringLiteral("STATUS"), QStringLiteral("AG")}};
            // Only columns with an expected value are written as NULL; a column expected to be
            // NULL needs no overwrite.
            if (escritaVazia && tabela == QLatin1String("DOACOES") && !esperado.isNull())
                reg.insert(coluna, QVariant());
            // The donation gets all six steps AG, plus the other columns in reg.
            const qint64 d = m.doacao(p, QDate(2024, 3, 1), reg);
            // Product 2, Pendente: this is the ESTOQUE row whose defaults are read.
            const qint64 u = m.unidade(d, 2, QStringLiteral("Pendente"));
            // Passing QString() writes SITUACAO explicitly, which is why the SITUACAO case below
            // reads a separate row.
            const qint64 t = m.transfusao(p, QDate(2024, 3, 2), 1, 26, QString());
            QVariantMap person;
            // The same NULL pass, applied to the person's columns.
            if (escritaVazia && tabela == QLatin1String("PACIENTEDOADOR"))
                person.insert(coluna, QVariant());
            const qint64 p2 = m.pessoa(QStringLiteral("JOSÉ"), QStringLiteral("1002"), person);
            // Inserts a bare row with only CODPACIENTE, so SITUACAO falls to the column default.
            // The TRANSFUSOES condition below picks the highest CONTROLE, which is this row. For
            // FINALIZADA no bare row is added, so the highest CONTROLE is row t.
            if (tabela == QLatin1String("TRANSFUSOES") && coluna == QLatin1String("SITUACAO")) {
                // written empty by the fixture: only the column default counts here
                m.b.exec(QStringLiteral("INSERT INTO TRANSFUSOES (CODPACIENTE) VALUES (:p)"), {{QStringLiteral("p"), p}});
            }
            // One WHERE condition per table, reaching the row under test.
            const QMap<QString, QString> chave {{QStringLiteral("DOACOES"), QStringLiteral("CONTROLE = %1").arg(d)},
                                                {QStringLiteral("ESTOQUE"), QStringLiteral("CODESTOQUE = %1").arg(u)},
                                                {QStringLiteral("TRANSFUSOES"), QStringLiteral("CONTROLE = (SELECT MAX(CONTROLE) FROM TRANSFUSOES)")},
                                                {QStringLiteral("PACIENTEDOADOR"), QStringLiteral("CONTROLE = %1").arg(p2)}};
            // t stays unused because the TRANSFUSOES row is found by the highest key.
            Q_UNUSED(t);
            // Builds e.g. "SELECT STATUS FROM DOACOES WHERE CONTROLE = 5" from the column, table
            // and condition.
            const QVariant v = m.b.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(coluna, tabela, chave.value(tabela)));
            // NULL expectations are checked with isNull; all others compare texts.
            if (esperado.isNull())
                QVERIFY2(v.isNull(), qPrintable(v.toString()));
            else
                QCOMPARE(v.toString(), esperado.toString());
        }
    }

    // A bare donation from doacao, which writes only donor, date and motive, must already sit in
    // the haematological screening queue and off the chairs.
    void newDonationIsInTheNextQueues()
    {
        Mundo m;
        const qint64 p = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const qint64 d = m.doacao(p, QDate(2024, 3, 1));
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE TRIAGEM_HEMATOLOGICA = 'N' AND CONTROLE = %1").arg(d)).toInt(), 1);
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM DOACOES WHERE COLCADEIRA = 0 AND CONTROLE = %1").arg(d)).toInt(), 1);
    }

    // ------------------------------------------------------------ the unit that holds a new stock unit

    void unitOfANewStockUnit_data()
    {
        QTest::addColumn<QVariant>("sessao");     // ID_UND_TRANSF of the session context
        QTest::addColumn<QVariant>("produtora");  // PARAMETROS.ID_UND_TRANSF_PRODUTORA
        QTest::addColumn<QVariant>("escrita");    // written by the insert
        QTest::addColumn<int>("esperada");
        // Read together, the rows give this order. A nonzero ID_UND_TRANSF written by the insert
        // wins. Otherwise the session value is used when it names an existing unit. Otherwise the
        // PARAMETROS producing unit is used, and otherwise 1. Example: session "abc" with
        // producing unit 3 gives 3, and session "99" with producing unit 1 gives 1.
        QTest::newRow("the blood bank that fractionates") << QVariant() << QVariant(1) << QVariant() << 1;
        QTest::newRow("another producing unit") << QVariant() << QVariant(3) << QVariant() << 3;
        QTest::newRow("the unit the session works for") << QVariant("2") << QVariant(1) << QVariant() << 2;
        QTest::newRow("a session unit that does not exist") << QVariant("99") << QVariant(1) << QVariant() << 1;
        QTest::newRow("a session value that is no number") << QVariant("abc") << QVariant(3) << QVariant() << 3;
        QTest::newRow("no producing unit configured") << QVariant() << QVariant() << QVariant() << 1;
        QTest::newRow("named by the insert") << QVariant("2") << QVariant(1) << QVariant(4) << 4;
        // Writing 0 counts as not writing, so the producing unit 3 is used.
        QTest::newRow("zero names no unit") << QVariant() << QVariant(3) << QVariant(0) << 3;
    }

    void unitOfANewStockUnit()
    {
        QFETCH(QVariant, sessao);
        QFETCH(QVariant, produtora);
        QFETCH(QVariant, escrita);
        QFETCH(int, esperada);
        Mundo m;
        // produtora may be a null QVariant, which clears the parameter for the "no producing unit
        // configured" row.
        m.b.exec(QStringLiteral("UPDATE PARAMETROS SET ID_UND_TRANSF_PRODUTORA = :u WHERE ID = 1"), {{QStringLiteral("u"), produtora}});
        // RDB$SET_CONTEXT stores a variable in the USER_SESSION namespace of this connection,
        // where the later insert on the same connection can read it. rows() is used because the
        // call is a SELECT that has to be opened.
        if (!sessao.isNull())
            m.b.rows(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'ID_UND_TRANSF', :u) FROM RDB$DATABASE"),
                     {{QStringLiteral("u"), sessao}});
        const qint64 p = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const qint64 d = m.doacao(p, QDate(2024, 3, 1));
        QVariantMap extra;
        if (!escrita.isNull())
            extra.insert(QStringLiteral("ID_UND_TRANSF"), escrita);
        // Reads back the owning unit the database chose for the new stock unit.
        const qint64 u = m.unidade(d, 2, QStringLiteral("Pendente"), extra);
        QCOMPARE(m.b.value(QStringLiteral("SELECT ID_UND_TRANSF FROM ESTOQUE WHERE CODESTOQUE = %1").arg(u)).toInt(), esperada);
    }

    // After an explicit change of owner to 3, a later update of another column (here SITUACAO)
    // leaves the owner at 3 rather than choosing it again.
    void onlyATransferChangesTheUnit()
    {
        Mundo m;
        const qint64 p = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const qint64 u = m.unidade(m.doacao(p, QDate(2024, 3, 1)), 2, QStringLiteral("Liberada"));
        m.b.exec(QStringLiteral("UPDATE ESTOQUE SET ID_UND_TRANSF = 3 WHERE CODESTOQUE = %1").arg(u));
        m.b.exec(QStringLiteral("UPDATE ESTOQUE SET SITUACAO = 'Reservado' WHERE CODESTOQUE = %1").arg(u));
        QCOMPARE(m.b.value(QStringLiteral("SELECT ID_UND_TRANSF FROM ESTOQUE WHERE CODESTOQUE = %1").arg(u)).toInt(), 3);
    }

    // ------------------------------------------------------------ keys

    void sequencesTheWindowsDraw_data()
    {
        // One data row per sequence name; each sequence must exist and step by one.
        QTest::addColumn<QString>("nome");
        for (const char *g : {"PACIENTEDOADOR", "CAMPANHA", "NBolsa", "ID_INTERCORRENCIA", "CODSOROLOGIARESPOSTA",
                              "CODCUTOFF", "CODESTOQUE", "CODTRANSF", "CODSOLICITACAO", "TRANSFUSOES", "CODTRANSPROD",
                              "CORDAPELE", "ESTADOCIVIL", "NACIONALIDADE", "PROFISSAO", "MEDICOS", "ESTADO",
                              "MUNICIPIO", "HOSPITAL", "TABELAREJEICAO", "EXAMES", "CONVENIO", "ID_TIPO_CONVENIO",
                              "CODUSUARIO"})
            QTest::newRow(g) << QString::fromLatin1(g);
    }

    void sequencesTheWindowsDraw()
    {
        QFETCH(QString, nome);
        Mundo m;
        // Two draws on the same transaction. The second must be exactly one above the first, so
        // each sequence steps by 1 and nothing else draws in between.
        const qint64 a = m.b.db.genId(nome, m.b.tr);
        const qint64 b = m.b.db.genId(nome, m.b.tr);
        QCOMPARE(b, a + 1);
    }

    // Seeded keys lie below the next value of their sequence, so the first row
    // a window adds does not collide with one the installation started with.
    void sequencesPastTheSeededRows_data()
    {
        // Key column and sequence names differ from the table name in some rows; for example,
        // MUNICIPIOS takes its keys from MUNICIPIO.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("sequencia");
        QTest::newRow("rejection reasons") << "TABELAREJEICAO" << "CONTROLE" << "TABELAREJEICAO";
        QTest::newRow("campaigns") << "CAMPANHA" << "CONTROLE" << "CAMPANHA";
        QTest::newRow("health plans") << "CONVENIO" << "CONTROLE" << "CONVENIO";
        QTest::newRow("health plan kinds") << "CONVENIO_TIPO" << "ID_TIPO_CONVENIO" << "ID_TIPO_CONVENIO";
        QTest::newRow("towns") << "MUNICIPIOS" << "CONTROLE" << "MUNICIPIO";
        QTest::newRow("states") << "ESTADO" << "CONTROLE" << "ESTADO";
        QTest::newRow("hospitals") << "HOSPITAL" << "CONTROLE" << "HOSPITAL";
        QTest::newRow("doctors") << "MEDICOS" << "CONTROLE" << "MEDICOS";
        QTest::newRow("professions") << "PROFISSAO" << "CONTROLE" << "PROFISSAO";
        QTest::newRow("exams") << "EXAMES" << "CONTROLE" << "EXAMES";
        QTest::newRow("skin colours") << "CORDAPELE" << "CONTROLE" << "CORDAPELE";
        QTest::newRow("civil states") << "ESTADOCIVIL" << "CONTROLE" << "ESTADOCIVIL";
        QTest::newRow("nationalities") << "NACIONALIDADE" << "CONTROLE" << "NACIONALIDADE";
    }

    void sequencesPastTheSeededRows()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, chave);
        QFETCH(QString, sequencia);
        Mundo m;
        const qint64 maior = m.b.value(QStringLiteral("SELECT MAX(%1) FROM %2").arg(chave, tabela)).toLongLong();
        // MAX of the key must be positive, so the table must have seeded rows for this check to
        // mean anything.
        QVERIFY(maior > 0);
        // The first draw must lie above every seeded key, so the first row a window adds gets a
        // free key.
        QVERIFY(m.b.db.genId(sequencia, m.b.tr) > maior);
    }

    void bagNumbersStartAboveTheOldAntiHBcRange()
    {
        Mundo m;
        // On a fresh database the first bag number drawn is at least 69357; tst_demo checks the
        // same bound on the demo's bags.
        QVERIFY(m.b.db.genId(QStringLiteral("NBolsa"), m.b.tr) >= 69357);
    }

    // Donations and campaigns take their numbers from one sequence: a campaign
    // created between two donations gets the number between them.
    void donationAndCampaignNumbersInterleave()
    {
        Mundo m;
        const qint64 p = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        // keys as the windows draw them
        const qint64 d1 = m.b.db.genId(QStringLiteral("CAMPANHA"), m.b.tr);
        m.doacao(p, QDate(2024, 3, 1), {{QStringLiteral("CONTROLE"), d1}});
        const qint64 c = m.b.db.genId(QStringLiteral("CAMPANHA"), m.b.tr);
        m.b.insert(QStringLiteral("CAMPANHA"), QStringLiteral("CONTROLE"),
                   {{QStringLiteral("CONTROLE"), c}, {QStringLiteral("DESCRICAO"), QStringLiteral("Inverno Solidário")}});
        const qint64 d2 = m.b.db.genId(QStringLiteral("CAMPANHA"), m.b.tr);
        m.doacao(p, QDate(2024, 3, 2), {{QStringLiteral("CONTROLE"), d2}});
        // With no other draw in between, the three keys are consecutive, e.g. 120, 121 and 122.
        QCOMPARE(c, d1 + 1);
        QCOMPARE(d2, c + 1);
        // and rows inserted without a key draw from the same sequence
        const qint64 d3 = m.doacao(p, QDate(2024, 3, 3));
        const qint64 c2 = m.b.insert(QStringLiteral("CAMPANHA"), QStringLiteral("CONTROLE"),
                                     {{QStringLiteral("DESCRICAO"), QStringLiteral("Natal")}}).toLongLong();
        QCOMPARE(d3, d2 + 1);
        QCOMPARE(c2, d3 + 1);
        // No key value may be shared between a donation and a campaign.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM DOACOES D JOIN CAMPANHA C ON C.CONTROLE = D.CONTROLE")).toInt(), 0);
    }

    // ------------------------------------------------------------ uniqueness and references

    void duplicatesThatWouldCorruptARecordAreRefused()
    {
        Mundo m;
        const qint64 p = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const qint64 d = m.doacao(p, QDate(2024, 3, 1));
        // The first line for exam 11, sample 1, which the next insert tries to duplicate.
        m.linha(d, 11, 1, 0.1, 0.2, QStringLiteral("Não Reagente"));

        // one result line per donation, exam and sample
        QVERIFY(m.duplicado([&] { m.linha(d, 11, 1, 0.5, 0.2, QStringLiteral("Reagente")); }));
        m.linha(d, 11, 2, 0.1, 0.2, QStringLiteral("Não Reagente")); // another sample
        m.linha(d, 9, 1, 0.1, 0.2, QStringLiteral("Não Reagente"));  // another exam
        // Three lines: the refused duplicate added none.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIARESPOSTA WHERE CODDOACAO = %1").arg(d)).toInt(), 3);
        // The first line keeps its result, so the refused insert changed nothing.
        QCOMPARE(m.b.value(QStringLiteral("SELECT RESULTADO FROM SOROLOGIARESPOSTA WHERE CODDOACAO = %1 AND CODSOROLOGIA = 11 AND AMOSTRA = 1").arg(d)).toString(),
                 QStringLiteral("Não Reagente"));

        // one cut-off per date and exam
        auto cutoff = [&](const QDate &dia, int exame) {
            m.b.insert(QStringLiteral("CUTOFF"), QStringLiteral("CODCUTOFF"),
                       {{QStringLiteral("DATA"), dia}, {QStringLiteral("CODSOROLOGIA"), exame}, {QStringLiteral("VLRCO"), 0.25}});
        };
        // The first cut-off. The same date and exam is refused next; the two after it differ in
        // one of the two and are accepted.
        cutoff(QDate(2024, 3, 1), 11);
        QVERIFY(m.duplicado([&] { cutoff(QDate(2024, 3, 1), 11); }));
        cutoff(QDate(2024, 3, 2), 11);
        cutoff(QDate(2024, 3, 1), 9);

        // one person per identity card
        QVERIFY(m.duplicado([&] { m.pessoa(QStringLiteral("OUTRA MARIA"), QStringLiteral("1001")); }));

        // one donation per bag number; many donations have none yet (0)
        m.doacao(p, QDate(2024, 3, 2), {{QStringLiteral("NBOLSA"), 0}});
        // A second bag number 0 is accepted, so bag uniqueness does not apply to 0; 123456 may
        // appear only once.
        m.doacao(p, QDate(2024, 3, 3), {{QStringLiteral("NBOLSA"), 0}});
        m.doacao(p, QDate(2024, 3, 4), {{QStringLiteral("NBOLSA"), 123456}});
        QVERIFY(m.duplicado([&] { m.doacao(p, QDate(2024, 3, 5), {{QStringLiteral("NBOLSA"), 123456}}); }));

        // one incident per donation
        auto incidente = [&] {
            m.b.insert(QStringLiteral("INTERCORRENCIAS"), QStringLiteral("ID_INTERCORRENCIA"),
                       {{QStringLiteral("ID_DOADOR"), p}, {QStringLiteral("ID_DOACAO"), d}, {QStringLiteral("DOACAO_CONCLUIDA"), QStringLiteral("S")}});
        };
        // The first incident for donation d; the second, for the same donation, must be refused.
        incidente();
        QVERIFY(m.duplicado(incidente));

        // one user per login name
        auto usuario = [&] {
            m.b.insert(QStringLiteral("USUARIOS"), QStringLiteral("CODUSUARIO"), {{QStringLiteral("USUARIO"), QStringLiteral("MARTA")}});
        };
        usuario();
        QVERIFY(m.duplicado(usuario));
    }

    void referencesTheDatabaseKeeps()
    {
        Mundo m;
        const qint64 p = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        // Uses rejection reason 3, so that reason is in use when its deletion is tried below.
        const qint64 d = m.doacao(p, QDate(2024, 3, 1), {{QStringLiteral("REJEICAOTRIAGEM"), 3}});
        // True only when the statement fails with a foreign-key violation; success, or another
        // kind of error, gives false.
        auto recusada = [&](const QString &sql) {
            try {
                m.b.exec(sql);
            } catch (const db::DbError &e) {
                return e.isForeignKeyViolation();
            }
            return false;
        };
        QVERIFY(recusada(QStringLiteral("DELETE FROM PACIENTEDOADOR WHERE CONTROLE = %1").arg(p)));   // has donations
        QVERIFY(recusada(QStringLiteral("DELETE FROM TABELAREJEICAO WHERE CONTROLE = 3")));           // reason in use
        // Exam 99 here and product 8 on the next line must both be refused as foreign-key
        // violations.
        QVERIFY(recusada(QStringLiteral("INSERT INTO SOROLOGIARESPOSTA (CODDOACAO, CODSOROLOGIA, AMOSTRA) VALUES (%1, 99, 1)").arg(d)));
        QVERIFY(recusada(QStringLiteral("INSERT INTO ESTOQUE (CODDOACAO, CODPRODUTO, SITUACAO) VALUES (%1, 8, 'Pendente')").arg(d)));

        // columns set to 0 for "none" carry no reference
        m.doacao(p, QDate(2024, 3, 2), {{QStringLiteral("CODPACIENTE"), 0}, {QStringLiteral("CODCAMPANHA"), 0},
                                        {QStringLiteral("GRUPOSANGUINEO"), 0}, {QStringLiteral("FATORRH"), 0},
                                        {QStringLiteral("ID_HEMOMIX"), 0}});
        // 0 is accepted in a person's group and Rh columns too.
        m.pessoa(QStringLiteral("JOSÉ"), QStringLiteral("1002"), {{QStringLiteral("GRUPOSANGUINEO"), 0}, {QStringLiteral("FATORRH"), 0}});

        // the answer sheet goes with its donation
        const qint64 d2 = m.doacao(p, QDate(2024, 3, 3));
        // Copies every question of questionnaire 2 as an answer "Não" for d2.
        m.b.exec(QStringLiteral("INSERT INTO QUESTIONARIORESPOSTA (CODDOACAO, CODQUESTIONARIO, NPERGUNTA, RESPOSTA) "
                                "SELECT %1, CODQUESTIONARIO, NPERGUNTA, 'Não' FROM DOACAOQUESTIONARIO WHERE CODQUESTIONARIO = 2").arg(d2));
        QVERIFY(m.b.value(QStringLiteral("SELECT COUNT(*) FROM QUESTIONARIORESPOSTA WHERE CODDOACAO = %1").arg(d2)).toInt() > 20);
        // Deleting the donation is allowed, and its answers are gone afterwards: the reference
        // from QUESTIONARIORESPOSTA removes them rather than refusing the delete.
        m.b.exec(QStringLiteral("DELETE FROM DOACOES WHERE CONTROLE = %1").arg(d2));
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM QUESTIONARIORESPOSTA WHERE CODDOACAO = %1").arg(d2)).toInt(), 0);
    }

    void statusTextsOutsideTheVocabularyAreRefused()
    {
        Mundo m;
        const qint64 p = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const qint64 d = m.doacao(p, QDate(2024, 3, 1));
        // Each text differs from an allowed one only in spelling or case: 'Liberado' for 'L', 'l'
        // for 'L', and 'Liberado' for the stock situation 'Liberada'. The refusal of 'l' shows the
        // check is case-sensitive.
        for (const QString &sql : {QStringLiteral("UPDATE DOACOES SET SCOLETA = 'Liberado' WHERE CONTROLE = %1"),
                                   QStringLiteral("UPDATE DOACOES SET STATUS = 'l' WHERE CONTROLE = %1"),
                                   QStringLiteral("INSERT INTO ESTOQUE (CODDOACAO, CODPRODUTO, SITUACAO) VALUES (%1, 2, 'Liberado')")}) {
            // Any DbError counts as a refusal here; the failure message names the statement.
            bool recusado = false;
            try {
                // %1 becomes the donation key in all three statements.
                m.b.exec(sql.arg(d));
            } catch (const db::DbError &) {
                recusado = true;
            }
            QVERIFY2(recusado, qPrintable(sql));
        }
        // The four allowed codes must be accepted; any error throws out of the test. QString::arg
        // fills every %1, so one call writes both columns, e.g. "SET SCOLETA = 'AG', STATUS = 'AG'
        // WHERE CONTROLE = 5".
        for (const char *s : {"AG", "L", "IP", "ID"})
            m.b.exec(QStringLiteral("UPDATE DOACOES SET SCOLETA = '%1', STATUS = '%1' WHERE CONTROLE = %2").arg(QLatin1String(s)).arg(d));
    }

    // ------------------------------------------------------------ reference rows

    void referenceRowsTheWindowsRelyOn()
    {
        Mundo m;
        auto texto = [&](const QString &sql) { return m.b.value(sql).toString(); };
        // Ordered by CONTROLE, the groups read A, B, AB, O, which fixes the codes 1 to 4 that the
        // fixtures pass as grupo.
        QCOMPARE(texto(QStringLiteral("SELECT LIST(DESCRICAO, ',') FROM (SELECT DESCRICAO FROM GRUPOSANGUINEO ORDER BY CONTROLE)")),
                 QStringLiteral("A,B,AB,O"));
        // Rh 1 is + and Rh 2 is -.
        QCOMPARE(texto(QStringLiteral("SELECT LIST(SIGLA, ',') FROM (SELECT SIGLA FROM FATORRH ORDER BY CONTROLE)")), QStringLiteral("+,-"));
        // Motive 2 is the autologous code that tst_demo checks in stockRules. Motive 5, checked
        // next, is the code stockSummary and financialReport use for apheresis.
        QCOMPARE(texto(QStringLiteral("SELECT DESCRICAO FROM MOTIVODOACAO WHERE CONTROLE = 2")), QStringLiteral("Autóloga"));
        QCOMPARE(texto(QStringLiteral("SELECT DESCRICAO FROM MOTIVODOACAO WHERE CONTROLE = 5")), QStringLiteral("Aférese"));
        // Some motive other than 2 must require a patient.
        QVERIFY(m.b.value(QStringLiteral("SELECT COUNT(*) FROM MOTIVODOACAO WHERE ESPECIFICAPACIENTE = 'S' AND CONTROLE <> 2")).toInt() > 0);
        // Product codes 1 to 7. The fixtures use 1 (ST), 2 (CH), 3 (CP) and 4 (PFC).
        QCOMPARE(texto(QStringLiteral("SELECT LIST(SIGLA, ',') FROM (SELECT SIGLA FROM PRODUTOS WHERE CODPRODUTO BETWEEN 1 AND 7 ORDER BY CODPRODUTO)")),
                 QStringLiteral("ST,CH,CP,PFC,PIC,CRIO,CHL"));
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM PRODUTOS WHERE MINVOLUME > 0 AND ID_SMART IS NOT NULL")).toInt(), 7);
        // Five discard reasons (SETOR 'DES') must exist under these keys.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM TABELAREJEICAO WHERE SETOR = 'DES' AND CONTROLE IN (150, 153, 154, 156, 157)")).toInt(), 5);
        // Every reason's CODIGO is its key written as text.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM TABELAREJEICAO WHERE CODIGO <> CAST(CONTROLE AS VARCHAR(15))")).toInt(), 0);
        // Each sector-type pair must have at least one reason; the message names the missing pair.
        for (const char *setorTipo : {"TRI-P", "TRI-D", "COL-I", "COL-P", "COL-D", "FRA-N", "DES-N"})
            QVERIFY2(m.b.value(QStringLiteral("SELECT COUNT(*) FROM TABELAREJEICAO WHERE SETOR || '-' || TIPO = '%1'").arg(QLatin1String(setorTipo))).toInt() > 0,
                     setorTipo);
        // serology: the HIV and HCV exams of the automatic discard, the NAT exams, list exams with results
        QVERIFY(m.b.value(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA WHERE EXAME_HIV = 'S' AND SITUACAO = 'A' AND CODSOROLOGIA < 20")).toInt() > 0);
        QVERIFY(m.b.value(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA WHERE EXAME_HCV = 'S' AND SITUACAO = 'A' AND CODSOROLOGIA < 20")).toInt() > 0);
        // The NAT exams are exactly 12, 13 and 14; financialReport counts its NAT line from exam
        // 12.
        QCOMPARE(texto(QStringLiteral("SELECT LIST(CODSOROLOGIA, ',') FROM (SELECT CODSOROLOGIA FROM SOROLOGIA WHERE ORIGEM = 'NAT' ORDER BY 1)")),
                 QStringLiteral("12,13,14"));
        // Every exam from 20 up needs a list of possible results, and by the next check must come
        // from IMUNOLAB with an ID_IMUNOLAB.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA S WHERE S.CODSOROLOGIA >= 20 AND NOT EXISTS "
                                          "(SELECT 1 FROM EXAMES_RESULT_POSSIVEIS R WHERE R.ID_EXAME = S.CODSOROLOGIA)")).toInt(), 0);
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA WHERE CODSOROLOGIA >= 20 AND (ID_IMUNOLAB IS NULL OR ORIGEM <> 'IMUNOLAB')")).toInt(), 0);
        // natExport writes "Não Reagente" lines for exams 20, 27, 28 and 29, so each of their
        // lists must allow that result.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM EXAMES_RESULT_POSSIVEIS WHERE ID_EXAME IN (20, 27, 28, 29) AND RESULTADO = 'Não Reagente'")).toInt(), 4);
        // questionnaire 2 with choice questions, the stock equipment types, the states, the public health plan
        QVERIFY(m.b.value(QStringLiteral("SELECT COUNT(*) FROM DOACAOQUESTIONARIO WHERE CODQUESTIONARIO = 2 AND TIPOPERGUNTA = 'C'")).toInt() >= 20);
        // The equipment bag type may only be L or P.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTO_ESTOQUE WHERE BOLSA_TIPO NOT IN ('L', 'P')")).toInt(), 0);
        // There must be 27 distinct state abbreviations.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(DISTINCT SIGLA) FROM ESTADO")).toInt(), 27);
        // Health plan 26 is SUS; the fixtures pass 26, and financialReport expects that name in
        // its keys.
        QCOMPARE(texto(QStringLiteral("SELECT DESCRICAO FROM CONVENIO WHERE CONTROLE = 26")), QStringLiteral("SUS"));
        // The join count equals the unit count when each transfusion unit has exactly one agency
        // row.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM AGENCIAS A JOIN UNIDADE_TRANSFUSIONAL U ON U.ID_UND_TRANSF = A.ID_UND_TRANSF")).toInt(),
                 m.b.value(QStringLiteral("SELECT COUNT(*) FROM UNIDADE_TRANSFUSIONAL")).toInt());
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM REAGENTES WHERE ID = 1")).toInt(), 1);
        // A fresh database has no user besides ADMIN.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM USUARIOS WHERE USUARIO <> 'ADMIN'")).toInt(), 0);
    }

    // Accented reference texts are stored as single-byte characters and read back intact.
    void accentedTextsRoundTrip()
    {
        Mundo m;
        // "Autóloga" has 8 characters; 8 bytes means one byte per character, where UTF-8 would
        // take 9.
        QCOMPARE(m.b.value(QStringLiteral("SELECT OCTET_LENGTH(DESCRICAO) FROM MOTIVODOACAO WHERE CONTROLE = 2")).toInt(), 8);
        // A name with several accented letters must come back unchanged.
        const qint64 p = m.pessoa(QStringLiteral("JOÃO DA CONCEIÇÃO"), QStringLiteral("1001"));
        QCOMPARE(m.b.value(QStringLiteral("SELECT NOME FROM PACIENTEDOADOR WHERE CONTROLE = %1").arg(p)).toString(),
                 QStringLiteral("JOÃO DA CONCEIÇÃO"));
        // Upper-casing and prefix matching must also work on the accented name.
        QCOMPARE(m.b.value(QStringLiteral("SELECT COUNT(*) FROM PACIENTEDOADOR WHERE UPPER(NOME) STARTING WITH 'JOÃO DA C'")).toInt(), 1);
    }

    // ------------------------------------------------------------ procedures

    void historyOneRowPerDonationInOrder()
    {
        Mundo m;
        // Only this person gets a birth date other than the default, so the DATANASC check below
        // shows the procedure reads the donor's own row.
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"), {{QStringLiteral("DATANASC"), QDate(1980, 5, 1)}});
        const qint64 b = m.pessoa(QStringLiteral("JOSÉ DOS SANTOS"), QStringLiteral("1002"));
        // keys given out of date order: the history follows the donation number
        m.doacao(a, QDate(2024, 6, 1), {{QStringLiteral("CONTROLE"), 300}, {QStringLiteral("STRIAGEM"), QStringLiteral("L")},
                                        {QStringLiteral("SCOLETA"), QStringLiteral("L")}, {QStringLiteral("REJEICAOCOLETA"), 41},
                                        {QStringLiteral("NBOLSA"), 500002}});
        // Inserted second although its key 100 is the lowest. Rows must come back as 100, 200, 300
        // while the insert order was 300, 100, 200.
        m.doacaoLiberada(a, QDate(2024, 1, 10), 1, 1, {{QStringLiteral("CONTROLE"), 100}, {QStringLiteral("NBOLSA"), 500001},
                                                       {QStringLiteral("DATALIBERADO"), QDate(2024, 4, 9)}});
        // A screening rejection for reason 3, with a release date, observations and motive 3.
        m.doacao(a, QDate(2024, 4, 20), {{QStringLiteral("CONTROLE"), 200}, {QStringLiteral("STRIAGEM"), QStringLiteral("IP")},
                                         {QStringLiteral("STATUS"), QStringLiteral("IP")}, {QStringLiteral("REJEICAOTRIAGEM"), 3},
                                         {QStringLiteral("CODMOTIVODOACAO"), 3}, {QStringLiteral("DATALIBERADO"), QDate(2024, 5, 20)},
                                         {QStringLiteral("OBSERVACOES"), QStringLiteral("Pressão 160x100")}});
        // The other donor's donation, which must not appear in this history.
        m.doacao(b, QDate(2024, 2, 1));

        const QList<QVariantMap> h = m.b.rows(QStringLiteral("SELECT * FROM P_Historico(:x)"), {{QStringLiteral("x"), a}});
        QCOMPARE(h.size(), 3);
        QCOMPARE(h[0].value(QStringLiteral("NDOACAO")).toInt(), 100);
        QCOMPARE(h[1].value(QStringLiteral("NDOACAO")).toInt(), 200);
        QCOMPARE(h[2].value(QStringLiteral("NDOACAO")).toInt(), 300);
        // Motive 1, which doacao writes by default.
        QCOMPARE(h[0].value(QStringLiteral("MOTIVODOACAO")).toString(), QStringLiteral("Espontânea"));
        // Group 1 with Rh 1 reads as A+.
        QCOMPARE(h[0].value(QStringLiteral("GRUPOSANGUINEO")).toString(), QStringLiteral("A+"));
        QCOMPARE(h[0].value(QStringLiteral("STATUS")).toString(), QStringLiteral("L"));
        QCOMPARE(h[0].value(QStringLiteral("NBOLSA")).toInt(), 500001);
        QCOMPARE(h[0].value(QStringLiteral("DATALIBERADO")).toDate(), QDate(2024, 4, 9));
        QCOMPARE(h[1].value(QStringLiteral("TRIAGEM")).toString(), QStringLiteral("IP"));
        QCOMPARE(h[1].value(QStringLiteral("REJ_TRIAGEM")).toString(), QStringLiteral("Hipertensão arterial"));
        QCOMPARE(h[1].value(QStringLiteral("CODREJ_TRIAGEM")).toString(), QStringLiteral("3"));
        QCOMPARE(h[1].value(QStringLiteral("MOTIVODOACAO")).toString(), QStringLiteral("Reposição"));
        QCOMPARE(h[1].value(QStringLiteral("OBSERVACOES")).toString(), QStringLiteral("Pressão 160x100"));
        // The donation is untyped, so no group is written and the text is empty.
        QVERIFY(h[1].value(QStringLiteral("GRUPOSANGUINEO")).toString().isEmpty());
        QCOMPARE(h[2].value(QStringLiteral("COLETA")).toString(), QStringLiteral("L"));
        QCOMPARE(h[2].value(QStringLiteral("REJ_COLETA")).toString(), QStringLiteral("Hematoma no local da punção"));
        QCOMPARE(h[2].value(QStringLiteral("CODREJ_COLETA")).toString(), QStringLiteral("41"));
        // Typing was never written for donation 300, yet it reads AG.
        QCOMPARE(h[2].value(QStringLiteral("IMUNOHEMATOLOGIA")).toString(), QStringLiteral("AG"));
        QCOMPARE(h[2].value(QStringLiteral("STATUS")).toString(), QStringLiteral("AG"));
        for (const QVariantMap &r : h) {
            QCOMPARE(r.value(QStringLiteral("DOADOR")).toString(), QStringLiteral("MARIA DA SILVA"));
            QCOMPARE(r.value(QStringLiteral("RG")).toString(), QStringLiteral("1001"));
            QCOMPARE(r.value(QStringLiteral("DATANASC")).toDate(), QDate(1980, 5, 1));
        }
        QCOMPARE(h[0].size(), 21); // the columns the history and the questionnaire read
        // the screening reads the donations before the current one
        QCOMPARE(m.b.rows(QStringLiteral("SELECT * FROM P_Historico(:x) WHERE NDOACAO < 300"), {{QStringLiteral("x"), a}}).size(), 2);
        QCOMPARE(m.b.rows(QStringLiteral("SELECT * FROM P_Historico(:x)"), {{QStringLiteral("x"), b}}).size(), 1);
        const qint64 semDoacoes = m.pessoa(QStringLiteral("ANA SEM DOAÇÕES"), QStringLiteral("1003"));
        // A person without donations gives no rows at all.
        QCOMPARE(m.b.rows(QStringLiteral("SELECT * FROM P_Historico(:x)"), {{QStringLiteral("x"), semDoacoes}}).size(), 0);
    }

    void donationsOfAPeriod()
    {
        Mundo m;
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const qint64 p = m.pessoa(QStringLiteral("ANA PACIENTE"), QStringLiteral("2001"), {{QStringLiteral("PACIENTE"), QStringLiteral("S")}});
        const qint64 q = m.pessoa(QStringLiteral("BRUNO PACIENTE"), QStringLiteral("2002"), {{QStringLiteral("PACIENTE"), QStringLiteral("S")}});
        // Hospital 1. The later record below uses hospital 2, and the donation for p gets the
        // hospital of that latest record.
        m.transfusao(p, QDate(2024, 1, 5), 1, 26, QStringLiteral("Concluida"));
        m.transfusao(p, QDate(2024, 2, 5), 2, 26, QStringLiteral("Concluida")); // the latest record
        // q has no transfusion record, only a request at hospital 3; the donation for q gets that
        // hospital.
        m.b.insert(QStringLiteral("SOLICITACAO_TRANSF"), QStringLiteral("CODSOLICITACAO"),
                   {{QStringLiteral("CODPACIENTE"), q}, {QStringLiteral("CODHOSPITAL"), 3}, {QStringLiteral("CODMEDICO"), 1},
                    {QStringLiteral("TIPO"), QStringLiteral("Reserva")}, {QStringLiteral("DATASOLICITADA"), QDate(2024, 3, 1)}});
        // Group 4, Rh 1: O+.
        m.doacaoLiberada(a, QDate(2024, 3, 1), 4, 1, {{QStringLiteral("NBOLSA"), 500001}});
        m.doacao(a, QDate(2024, 3, 5), {{QStringLiteral("CODMOTIVODOACAO"), 3}, {QStringLiteral("CODPACIENTE"), p}});
        m.doacao(a, QDate(2024, 3, 7), {{QStringLiteral("CODMOTIVODOACAO"), 6}, {QStringLiteral("CODPACIENTE"), q}});
        // Seeded campaign 1, whose description comes back as CAMPANHA in the last row.
        m.doacao(a, QDate(2024, 3, 10), {{QStringLiteral("DOACAOCAMPANHA"), QStringLiteral("S")}, {QStringLiteral("CODCAMPANHA"), 1},
                                         {QStringLiteral("DATACAMPANHA"), QDate(2024, 3, 10)}});
        // April is outside the period, so four rows remain.
        m.doacao(a, QDate(2024, 4, 1));

        const QList<QVariantMap> r = m.b.rows(QStringLiteral("SELECT * FROM DoacoesPeriodo(:d1, :d2)"),
                                              {{QStringLiteral("d1"), QDate(2024, 3, 1)}, {QStringLiteral("d2"), QDate(2024, 3, 31)}});
        QCOMPARE(r.size(), 4);
        // Rows come in date order, starting with March 1.
        QCOMPARE(r[0].value(QStringLiteral("DATADOACAO")).toDate(), QDate(2024, 3, 1));
        QCOMPARE(r[0].value(QStringLiteral("NBOLSA")).toInt(), 500001);
        QCOMPARE(r[0].value(QStringLiteral("GS")).toString(), QStringLiteral("O+"));
        QCOMPARE(r[0].value(QStringLiteral("DOADOR")).toString(), QStringLiteral("MARIA DA SILVA"));
        QCOMPARE(r[0].value(QStringLiteral("RG")).toString(), QStringLiteral("1001"));
        QCOMPARE(r[0].value(QStringLiteral("STATUS")).toString(), QStringLiteral("L"));
        // A donation for nobody has a NULL patient.
        QVERIFY(r[0].value(QStringLiteral("PACIENTE")).isNull());
        QCOMPARE(r[1].value(QStringLiteral("MOTIVO")).toString(), QStringLiteral("Reposição"));
        QCOMPARE(r[1].value(QStringLiteral("PACIENTE")).toString(), QStringLiteral("ANA PACIENTE"));
        QCOMPARE(r[1].value(QStringLiteral("HOSPITAL")).toString(), QStringLiteral("Santa Casa de Misericórdia de Valdorim"));
        QCOMPARE(r[2].value(QStringLiteral("HOSPITAL")).toString(), QStringLiteral("Maternidade Municipal de Valdorim"));
        QCOMPARE(r[3].value(QStringLiteral("CAMPANHA")).toString(), QStringLiteral("Junho Vermelho"));
        QVERIFY(r[0].value(QStringLiteral("CAMPANHA")).isNull());
    }

    void donationsForAPatient()
    {
        Mundo m;
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        // Group 4 with Rh 2 (O-) and health plan 26 (SUS) fill the patient's own columns in the
        // result.
        const qint64 p = m.pessoa(QStringLiteral("ANA PACIENTE"), QStringLiteral("2001"),
                                  {{QStringLiteral("PACIENTE"), QStringLiteral("S")}, {QStringLiteral("GRUPOSANGUINEO"), 4},
                                   {QStringLiteral("FATORRH"), 2}, {QStringLiteral("CODCONVENIO"), 26}});
        const qint64 q = m.pessoa(QStringLiteral("BRUNO PACIENTE"), QStringLiteral("2002"), {{QStringLiteral("PACIENTE"), QStringLiteral("S")}});
        // Hospital 1, which becomes the hospital of p's donation.
        m.transfusao(p, QDate(2024, 2, 5), 1, 26, QStringLiteral("Concluida"));
        m.doacaoLiberada(a, QDate(2024, 3, 5), 4, 2, {{QStringLiteral("CODMOTIVODOACAO"), 3}, {QStringLiteral("CODPACIENTE"), p},
                                                      {QStringLiteral("NBOLSA"), 500010}});
        m.doacao(a, QDate(2024, 3, 7), {{QStringLiteral("CODMOTIVODOACAO"), 6}, {QStringLiteral("CODPACIENTE"), q}});
        m.doacao(a, QDate(2024, 5, 1), {{QStringLiteral("CODMOTIVODOACAO"), 3}, {QStringLiteral("CODPACIENTE"), p}}); // after the period
        m.doacao(a, QDate(2024, 3, 8));                                                                            // for nobody

        const QVariantMap periodo {{QStringLiteral("d1"), QDate(2024, 3, 1)}, {QStringLiteral("d2"), QDate(2024, 3, 31)}};
        QVariantMap so = periodo;
        so.insert(QStringLiteral("p"), p); // the patient as the list gives it: a number
        // Only p's March donation matches; the one in May is outside and q's belongs to another
        // patient.
        const QList<QVariantMap> r = m.b.rows(QStringLiteral("SELECT * FROM DOACOESPACIENTE(:p, :d1, :d2)"), so);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].value(QStringLiteral("PACIENTE")).toString(), QStringLiteral("ANA PACIENTE"));
        QCOMPARE(r[0].value(QStringLiteral("PGRUPOSANGUINEO")).toString(), QStringLiteral("O-"));
        QCOMPARE(r[0].value(QStringLiteral("CONVENIO")).toString(), QStringLiteral("SUS"));
        QCOMPARE(r[0].value(QStringLiteral("HOSPITAL")).toString(), QStringLiteral("Hospital Geral de Valdorim"));
        QCOMPARE(r[0].value(QStringLiteral("DATADOACAO")).toDate(), QDate(2024, 3, 5));
        QCOMPARE(r[0].value(QStringLiteral("NBOLSA")).toInt(), 500010);
        QCOMPARE(r[0].value(QStringLiteral("DOADOR")).toString(), QStringLiteral("MARIA DA SILVA"));
        QCOMPARE(r[0].value(QStringLiteral("DGRUPOSANGUINEO")).toString(), QStringLiteral("O-"));
        QCOMPARE(r[0].value(QStringLiteral("STATUS")).toString(), QStringLiteral("L"));
        QVariantMap todos = periodo;
        // '%' lists every patient's donations in the period: p's and q's, but not the donation for
        // nobody.
        todos.insert(QStringLiteral("p"), QStringLiteral("%"));
        const QList<QVariantMap> t = m.b.rows(QStringLiteral("SELECT * FROM DOACOESPACIENTE(:p, :d1, :d2)"), todos);
        QCOMPARE(t.size(), 2);
        QCOMPARE(t[0].value(QStringLiteral("PACIENTE")).toString(), QStringLiteral("ANA PACIENTE")); // by patient name
        QCOMPARE(t[1].value(QStringLiteral("PACIENTE")).toString(), QStringLiteral("BRUNO PACIENTE"));
    }

    void donationsPerGroupAndDate()
    {
        Mundo m;
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        // March 1 gets two A+ and one O-; March 2 gets one AB+ and one untyped. Traced: March 1
        // reads "2 0 0 0 0 0 0 1" (A+ first, O- eighth) and March 2 reads "0 0 0 0 1 0 0 0" (AB+
        // fifth). The untyped donation and the February one count nowhere.
        m.doacaoLiberada(a, QDate(2024, 3, 1), 1, 1);
        m.doacaoLiberada(a, QDate(2024, 3, 1), 1, 1);
        m.doacaoLiberada(a, QDate(2024, 3, 1), 4, 2);
        m.doacaoLiberada(a, QDate(2024, 3, 2), 3, 1);
        m.doacao(a, QDate(2024, 3, 2), {{QStringLiteral("GRUPOSANGUINEO"), 0}, {QStringLiteral("FATORRH"), 0}}); // untyped
        m.doacaoLiberada(a, QDate(2024, 2, 1), 2, 1); // before the period
        const QList<QVariantMap> r = m.b.rows(QStringLiteral("SELECT * FROM doacoes_gs(:d1, :d2)"),
                                              {{QStringLiteral("d1"), QDate(2024, 3, 1)}, {QStringLiteral("d2"), QDate(2024, 3, 31)}});
        const QMap<QString, QString> c = contagens(r, QStringLiteral("DATADOACAO"), kGruposGs);
        // Two dates only; a day without typed donations gives no row.
        QCOMPARE(c.size(), 2);
        QCOMPARE(c.value(QDate(2024, 3, 1).toString(Qt::ISODate)), QStringLiteral("2 0 0 0 0 0 0 1"));
        QCOMPARE(c.value(QDate(2024, 3, 2).toString(Qt::ISODate)), QStringLiteral("0 0 0 0 1 0 0 0"));
    }

    void transfusionsPerProductAndGroup()
    {
        Mundo m;
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const qint64 p = m.pessoa(QStringLiteral("ANA PACIENTE"), QStringLiteral("2001"), {{QStringLiteral("PACIENTE"), QStringLiteral("S")}});
        const qint64 q = m.pessoa(QStringLiteral("BRUNO PACIENTE"), QStringLiteral("2002"), {{QStringLiteral("PACIENTE"), QStringLiteral("S")}});
        const qint64 dAp = m.doacaoLiberada(a, QDate(2024, 2, 1), 1, 1);
        const qint64 dOn = m.doacaoLiberada(a, QDate(2024, 2, 2), 4, 2);
        const qint64 dOp = m.doacaoLiberada(a, QDate(2024, 2, 3), 4, 1);
        const qint64 dAp2 = m.doacaoLiberada(a, QDate(2024, 2, 4), 1, 1);
        // Trace for March: r1 has one A+ CH and one O- PFC used, plus one CH returned as
        // 'Devolvido', which is not counted. r2 has one A+ CH reserved. With every filter open, CH
        // reads "2 0 0 0 0 0 0 0" and PFC "0 0 0 0 0 0 0 1". r3 is in April and counts nowhere.
        const qint64 r1 = m.transfusao(p, QDate(2024, 3, 10), 1, 26, QStringLiteral("Concluida"));
        m.transProduto(r1, m.unidade(dAp, 2, QStringLiteral("Utilizado")), QStringLiteral("Utilizado"));
        m.transProduto(r1, m.unidade(dOn, 4, QStringLiteral("Utilizado")), QStringLiteral("Utilizado"));
        m.transProduto(r1, m.unidade(dOp, 2, QStringLiteral("Liberada")), QStringLiteral("Devolvido")); // back in stock
        const qint64 r2 = m.transfusao(q, QDate(2024, 3, 12), 2, 1, QStringLiteral("Pendente"));
        m.transProduto(r2, m.unidade(dAp2, 2, QStringLiteral("Reservado")), QStringLiteral("Reservado"));
        const qint64 r3 = m.transfusao(q, QDate(2024, 4, 20), 2, 1, QStringLiteral("Concluida")); // after the period
        m.transProduto(r3, m.unidade(dOp, 4, QStringLiteral("Utilizado")), QStringLiteral("Utilizado"));

        // Binds the seven filters and keys the counts by product name.
        auto chamar = [&](const QVariant &pac, const QVariant &conv, const QVariant &hosp, const QVariant &prod, const QVariant &sit) {
            return contagens(m.b.rows(QStringLiteral("SELECT * FROM transfusoes_gs(:d1, :d2, :pac, :conv, :hosp, :prod, :sit)"),
                                      {{QStringLiteral("d1"), QDate(2024, 3, 1)}, {QStringLiteral("d2"), QDate(2024, 3, 31)},
                                       {QStringLiteral("pac"), pac}, {QStringLiteral("conv"), conv}, {QStringLiteral("hosp"), hosp},
                                       {QStringLiteral("prod"), prod}, {QStringLiteral("sit"), sit}}),
                             QStringLiteral("PRODUTO"), kGruposGs);
        };
        const QString ch = QStringLiteral("Concentrado de Hemácias"), pf = QStringLiteral("Plasma Fresco Congelado");
        const QVariant todos = QStringLiteral("%");
        QMap<QString, QString> c = chamar(todos, todos, todos, todos, todos);
        QCOMPARE(c.size(), 2);
        QCOMPARE(c.value(ch), QStringLiteral("2 0 0 0 0 0 0 0"));
        QCOMPARE(c.value(pf), QStringLiteral("0 0 0 0 0 0 0 1"));
        // Only r1 is Concluida, so one CH remains.
        c = chamar(todos, todos, todos, todos, QStringLiteral("Concluida"));
        QCOMPARE(c.value(ch), QStringLiteral("1 0 0 0 0 0 0 0"));
        // Hospital 2 covers only r2, which has no plasma.
        c = chamar(todos, todos, QStringLiteral("2"), todos, todos);
        QCOMPARE(c.keys(), QStringList {ch});
        // Product 4 leaves only the plasma row.
        c = chamar(todos, todos, todos, QStringLiteral("4"), todos);
        QCOMPARE(c.keys(), QStringList {pf});
        // The patient is passed as a number; p has only r1, so one CH.
        c = chamar(p, todos, todos, todos, todos);
        QCOMPARE(c.value(ch), QStringLiteral("1 0 0 0 0 0 0 0"));
        // Health plan 1 covers only r2.
        c = chamar(todos, QStringLiteral("1"), todos, todos, todos);
        QCOMPARE(c.keys(), QStringList {ch});
        c = chamar(QVariant(), QVariant(), QVariant(), QVariant(), QVariant()); // a filter with no value matches all
        QCOMPARE(c.value(ch), QStringLiteral("2 0 0 0 0 0 0 0"));
    }

    void negativeResultLetterValues()
    {
        Mundo m;
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const qint64 d = m.doacao(a, QDate(2024, 3, 1));
        m.linha(d, 1, 1, 0.05, 0.25, QStringLiteral("Não Reagente"));
        // Exam 9 has an inconclusive first sample; the second sample below supplies the report's
        // values instead.
        m.linha(d, 9, 1, 0.38, 0.35, QStringLiteral("Inconclusivo"));
        m.linha(d, 9, 2, 0.10, 0.34, QStringLiteral("Não Reagente"));
        m.linha(d, 11, 1, 0.02, 0.20, QStringLiteral("Não Reagente"));
        const QVariantMap r = soPrimeiro(m.b.rows(QStringLiteral("SELECT * FROM laudo_negativo(:d)"), {{QStringLiteral("d"), d}}));
        QCOMPARE(r.value(QStringLiteral("VLRDO_1")).toDouble(), 0.05);
        QCOMPARE(r.value(QStringLiteral("VLRCO_1")).toDouble(), 0.25);
        QCOMPARE(r.value(QStringLiteral("VLRDO_9")).toDouble(), 0.10); // the latest sample
        QCOMPARE(r.value(QStringLiteral("VLRCO_9")).toDouble(), 0.34);
        QCOMPARE(r.value(QStringLiteral("VLRDO_11")).toDouble(), 0.02);
        // Exam 6 has no line, so its value is NULL.
        QVERIFY(r.value(QStringLiteral("VLRDO_6")).isNull());
        // The single row has 16 columns.
        QCOMPARE(r.size(), 16);
        const qint64 semLinhas = m.doacao(a, QDate(2024, 3, 2));
        // A donation without lines gives no row, rather than a row of NULLs.
        QCOMPARE(m.b.rows(QStringLiteral("SELECT * FROM laudo_negativo(:d)"), {{QStringLiteral("d"), semLinhas}}).size(), 0);
    }

    void serologyMap()
    {
        Mundo m;
        // Longer than 40 characters; the map returns only the first 40.
        const QString nomeLongo = QStringLiteral("MARIA APARECIDA DA CONCEIÇÃO DOS SANTOS FERREIRA DE ALBUQUERQUE");
        const qint64 a = m.pessoa(nomeLongo, QStringLiteral("1001"));
        const qint64 b = m.pessoa(QStringLiteral("JOSÉ DOS SANTOS"), QStringLiteral("1002"));
        // Every donation is dated 2024-03-01. What varies is DATASOROLOGIA (first sample) and
        // DATASOROLOGIA2 (second sample); bag numbers tell the rows apart and order them.
        auto doacao = [&](qint64 doador, int bolsa, const QDate &s1, const QDate &s2 = {}) {
            return m.doacao(doador, QDate(2024, 3, 1), {{QStringLiteral("NBOLSA"), bolsa}, {QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                                        {QStringLiteral("STRIAGEM"), QStringLiteral("L")},
                                                        {QStringLiteral("DATASOROLOGIA"), s1}, {QStringLiteral("DATASOROLOGIA2"), s2}});
        };
        const QDate dia(2024, 3, 5);
        const qint64 d10 = doacao(a, 500010, dia);
        m.linha(d10, 1, 1, 0.1, 0.25, QStringLiteral("Não Reagente"));
        // Exam 3 with value 1.16 and "Fracamente Reativo". The map shows "1:16" and gives this
        // donation the status "Inconclus.".
        m.linha(d10, 3, 1, 1.16, 1.0, QStringLiteral("Fracamente Reativo"));
        m.linha(d10, 11, 1, 0.05, 0.2, QStringLiteral("Não Reagente"));
        const qint64 d11 = doacao(b, 500011, dia);
        m.linha(d11, 3, 1, 0.0, 1.0, QStringLiteral("Não Reativo"));
        m.linha(d11, 9, 1, 0.1, 0.35, QStringLiteral("Não Reagente"));
        // Exam 28 has a result but no values.
        m.linha(d11, 28, 1, QVariant(), QVariant(), QStringLiteral("Não Reagente"));
        const qint64 d12 = doacao(b, 500012, QDate(2024, 3, 6));
        m.linha(d12, 9, 1, 2.4, 0.35, QStringLiteral("Reagente"));
        // Has the same serology date as the others but no lines, so it is absent from the map.
        doacao(b, 500013, dia); // no result lines
        // The first sample is dated 2024-02-20 and the second is dia, so this donation appears
        // only in the map for sample 2.
        const qint64 d14 = doacao(b, 500014, QDate(2024, 2, 20), dia);
        m.linha(d14, 9, 1, 0.37, 0.35, QStringLiteral("Inconclusivo"));
        m.linha(d14, 9, 2, 0.12, 0.35, QStringLiteral("Não Reagente"));
        const qint64 d15 = doacao(b, 500015, dia);
        m.linha(d15, 10, 1, QVariant(), 1.0, QString()); // a value still to be typed

        // By date ("D"), the map takes donations whose serology date for that sample equals data;
        // by bag ("B"), it takes bag numbers from b1 to b2.
        auto mapa = [&](const QVariant &data, int amostra, int b1, int b2, const QString &tipo) {
            return m.b.rows(QStringLiteral("SELECT * FROM Mapa_sorologico(:d, :a, :b1, :b2, :t)"),
                            {{QStringLiteral("d"), data}, {QStringLiteral("a"), amostra}, {QStringLiteral("b1"), b1},
                             {QStringLiteral("b2"), b2}, {QStringLiteral("t"), tipo}});
        };
        // Sample 1 on dia returns 500010, 500011 and 500015. 500012 has another date, 500013 has
        // no lines, and 500014 had its first sample on another day.
        QList<QVariantMap> r = mapa(dia, 1, 0, 0, QStringLiteral("D"));
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[0].value(QStringLiteral("NBOLSA")).toInt(), 500010);
        QCOMPARE(r[0].value(QStringLiteral("DOADOR")).toString(), nomeLongo.left(40));
        QCOMPARE(r[0].value(QStringLiteral("STATUS")).toString(), QStringLiteral("Inconclus."));
        QCOMPARE(r[0].value(QStringLiteral("EXAME3_DO")).toString(), QStringLiteral("1:16"));
        QCOMPARE(r[0].value(QStringLiteral("EXAME1_DO")).toDouble(), 0.1);
        QCOMPARE(r[0].value(QStringLiteral("EXAME1_CO")).toDouble(), 0.25);
        QCOMPARE(r[0].value(QStringLiteral("EXAME11_DO")).toDouble(), 0.05);
        QVERIFY(r[0].value(QStringLiteral("EXAME9_DO")).isNull());
        QCOMPARE(r[1].value(QStringLiteral("NBOLSA")).toInt(), 500011);
        QCOMPARE(r[1].value(QStringLiteral("STATUS")).toString(), QStringLiteral("Negativo"));
        // A value of 0.0 shows as "0.000".
        QCOMPARE(r[1].value(QStringLiteral("EXAME3_DO")).toString(), QStringLiteral("0.000"));
        QCOMPARE(r[2].value(QStringLiteral("NBOLSA")).toInt(), 500015);
        // A line with neither value nor result makes the donation "Incompleto".
        QCOMPARE(r[2].value(QStringLiteral("STATUS")).toString(), QStringLiteral("Incompleto"));

        // No date is given: bags 500010 to 500012 are returned whatever their serology date.
        r = mapa(QVariant(), 1, 500010, 500012, QStringLiteral("B"));
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[2].value(QStringLiteral("NBOLSA")).toInt(), 500012);
        QCOMPARE(r[2].value(QStringLiteral("STATUS")).toString(), QStringLiteral("Reagente"));
        QCOMPARE(r[2].value(QStringLiteral("EXAME9_DO")).toDouble(), 2.4);

        // Sample 2 on dia returns only 500014, with its second-sample value.
        r = mapa(dia, 2, 0, 0, QStringLiteral("D"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].value(QStringLiteral("NBOLSA")).toInt(), 500014);
        QCOMPARE(r[0].value(QStringLiteral("EXAME9_DO")).toDouble(), 0.12);
        QCOMPARE(r[0].value(QStringLiteral("STATUS")).toString(), QStringLiteral("Negativo"));
    }

    void immunohematologyMap()
    {
        Mundo m;
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const qint64 b = m.pessoa(QStringLiteral("JOSÉ DOS SANTOS"), QStringLiteral("1002"));
        // An earlier donation with solubility type AS, which the map carries over to this donor's
        // March row.
        m.doacaoLiberada(a, QDate(2023, 11, 1), 1, 1, {{QStringLiteral("NBOLSA"), 400001},
                                                       {QStringLiteral("TESTESOLUBILIDADE"), QStringLiteral("Positivo")},
                                                       {QStringLiteral("TIPOSOLUBILIDADE"), QStringLiteral("AS")}});
        // Approved at screening and collected unless coleta says otherwise; tipagem sets the
        // typing step.
        auto coletada = [&](qint64 doador, const QDate &dia, int bolsa, const QString &tipagem, const QString &coleta = QStringLiteral("L")) {
            m.doacao(doador, dia, {{QStringLiteral("NBOLSA"), bolsa}, {QStringLiteral("STRIAGEM"), QStringLiteral("L")},
                                   {QStringLiteral("SCOLETA"), coleta}, {QStringLiteral("STIPAGEM"), tipagem}});
        };
        // Inserted before 500020 but listed after it.
        coletada(b, QDate(2024, 3, 2), 500021, QStringLiteral("AG"));
        coletada(a, QDate(2024, 3, 1), 500020, QStringLiteral("AG"));
        coletada(b, QDate(2024, 3, 3), 500022, QStringLiteral("L"));              // already typed
        coletada(b, QDate(2024, 3, 4), 500023, QStringLiteral("AG"), QStringLiteral("IP")); // not collected
        coletada(b, QDate(2024, 4, 4), 500024, QStringLiteral("AG"));             // after the period
        const QList<QVariantMap> r = m.b.rows(QStringLiteral("SELECT * FROM MAPA_IMUNOHEMATO(:d1, :d2)"),
                                              {{QStringLiteral("d1"), QDate(2024, 3, 1)}, {QStringLiteral("d2"), QDate(2024, 3, 31)}});
        // Only the two March donations that were collected and not yet typed remain.
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].value(QStringLiteral("NBOLSA")).toInt(), 500020);
        QCOMPARE(r[0].value(QStringLiteral("NOME")).toString(), QStringLiteral("MARIA DA SILVA"));
        QCOMPARE(r[0].value(QStringLiteral("TIPOSOLUBILIDADE")).toString(), QStringLiteral("AS")); // known from before
        QCOMPARE(r[1].value(QStringLiteral("NBOLSA")).toInt(), 500021);
        QVERIFY(r[1].value(QStringLiteral("TIPOSOLUBILIDADE")).isNull());
    }

    void fractionationMap()
    {
        Mundo m;
        // The operator whose login the map shows as RESPONSAVEL.
        const qint64 op = m.b.insert(QStringLiteral("USUARIOS"), QStringLiteral("CODUSUARIO"),
                                     {{QStringLiteral("USUARIO"), QStringLiteral("LUCIA.FRAC")}}).toLongLong();
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        // Collection start 08:10 becomes HORA_COLETA.
        const qint64 d = m.doacao(a, QDate(2024, 3, 5), {{QStringLiteral("NBOLSA"), 500031}, {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("L")},
                                                         {QStringLiteral("DATAFRAC"), QDate(2024, 3, 5)}, {QStringLiteral("COLINICIO"), QTime(8, 10)},
                                                         {QStringLiteral("OP_FRACIONAMENTO"), op}});
        // Every unit gets HORA_LANC 09:00 (read back as HORA_FRAC), box 2 and a manual extractor.
        const QVariantMap comum {{QStringLiteral("HORA_LANC"), QTime(9, 0)}, {QStringLiteral("CACAPA"), 2},
                                 {QStringLiteral("EXTRATOR"), QStringLiteral("Manual")}};
        auto com = [&](double peso, double volume) {
            QVariantMap c = comum;
            c.insert(QStringLiteral("PESO"), peso);
            c.insert(QStringLiteral("VOLUME"), volume);
            return c;
        };
        // Product 2 is the red cells, product 4 the plasma, and the two product 3 units the
        // platelets.
        m.unidade(d, 2, QStringLiteral("Pendente"), com(300, 250));
        m.unidade(d, 4, QStringLiteral("Pendente"), com(250, 215));
        // The two platelet units add up to weight 70 + 72 = 142 and volume 60 + 62 = 122 in one
        // column.
        m.unidade(d, 3, QStringLiteral("Pendente"), com(70, 60));
        m.unidade(d, 3, QStringLiteral("Pendente"), com(72, 62));
        const qint64 d2 = m.doacao(a, QDate(2024, 3, 1), {{QStringLiteral("NBOLSA"), 500030}, {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("L")},
                                                          {QStringLiteral("DATAFRAC"), QDate(2024, 3, 1)}});
        // Whole blood only (product 1), so its red cell columns stay NULL.
        m.unidade(d2, 1, QStringLiteral("Pendente"), com(600, 440));
        // February is outside the period.
        const qint64 d3 = m.doacao(a, QDate(2024, 2, 1), {{QStringLiteral("NBOLSA"), 500029}, {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("L")},
                                                          {QStringLiteral("DATAFRAC"), QDate(2024, 2, 1)}});
        m.unidade(d3, 1, QStringLiteral("Pendente"), com(600, 440));

        const QList<QVariantMap> r = m.b.rows(QStringLiteral("SELECT * FROM mapa_fracionamento(:d1, :d2)"),
                                              {{QStringLiteral("d1"), QDate(2024, 3, 1)}, {QStringLiteral("d2"), QDate(2024, 3, 31)}});
        QCOMPARE(r.size(), 2);
        // 500030, fractionated on March 1, comes first.
        QCOMPARE(r[0].value(QStringLiteral("BOLSA")).toInt(), 500030);
        QCOMPARE(r[0].value(QStringLiteral("SANGUE_TOTAL_VOLUME")).toDouble(), 440.0);
        QCOMPARE(r[0].value(QStringLiteral("SANGUE_TOTAL_IV")).toDouble(), 405.0);
        QVERIFY(r[0].value(QStringLiteral("HEMACIAS_PESO")).isNull());
        const QVariantMap &x = r[1];
        QCOMPARE(x.value(QStringLiteral("BOLSA")).toInt(), 500031);
        QCOMPARE(x.value(QStringLiteral("DATA")).toDate(), QDate(2024, 3, 5));
        QCOMPARE(x.value(QStringLiteral("HORA_COLETA")).toTime(), QTime(8, 10));
        QCOMPARE(x.value(QStringLiteral("HORA_FRAC")).toTime(), QTime(9, 0));
        QCOMPARE(x.value(QStringLiteral("DOADOR")).toString(), QStringLiteral("MARIA DA SILVA"));
        QCOMPARE(x.value(QStringLiteral("CACAPA")).toInt(), 2);
        QCOMPARE(x.value(QStringLiteral("EXTRATOR")).toString(), QStringLiteral("Manual"));
        QCOMPARE(x.value(QStringLiteral("HEMACIAS_PESO")).toDouble(), 300.0);
        QCOMPARE(x.value(QStringLiteral("HEMACIAS_VOLUME")).toDouble(), 250.0);
        QCOMPARE(x.value(QStringLiteral("HEMACIAS_IV")).toDouble(), 220.0);
        QCOMPARE(x.value(QStringLiteral("PLASMA_FRESCO_VOLUME")).toDouble(), 215.0);
        QCOMPARE(x.value(QStringLiteral("PLAQUETAS_PESO")).toDouble(), 142.0);   // two units summed
        QCOMPARE(x.value(QStringLiteral("PLAQUETAS_VOLUME")).toDouble(), 122.0);
        QVERIFY(x.value(QStringLiteral("CRIO_VOLUME")).isNull());
        QCOMPARE(x.value(QStringLiteral("RESPONSAVEL")).toString(), QStringLiteral("LUCIA.FRAC"));
    }

    void donorCard()
    {
        Mundo m;
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        // Released in September 2023, rejected at screening in December 2023, and released again
        // in March 2024.
        const qint64 d1 = m.doacaoLiberada(a, QDate(2023, 9, 1), 1, 1);
        m.doacao(a, QDate(2023, 12, 1), {{QStringLiteral("STRIAGEM"), QStringLiteral("IP")}, {QStringLiteral("STATUS"), QStringLiteral("IP")}});
        const qint64 d3 = m.doacaoLiberada(a, QDate(2024, 3, 1), 1, 1, {{QStringLiteral("DFRACO"), QStringLiteral("Negativo")}});
        const QVariantMap r = soPrimeiro(m.b.rows(QStringLiteral("SELECT * FROM emitir_carteira(:d)"), {{QStringLiteral("d"), d3}}));
        QCOMPARE(r.value(QStringLiteral("DATADOACAO")).toDate(), QDate(2024, 3, 1));
        QCOMPARE(r.value(QStringLiteral("MATRICULA")).toLongLong(), a);
        QCOMPARE(r.value(QStringLiteral("DOADOR")).toString(), QStringLiteral("MARIA DA SILVA"));
        QCOMPARE(r.value(QStringLiteral("GS")).toString(), QStringLiteral("A"));
        QCOMPARE(r.value(QStringLiteral("RH")).toString(), QStringLiteral("Positivo"));
        QCOMPARE(r.value(QStringLiteral("DFRACO")).toString(), QStringLiteral("Negativo"));
        QCOMPARE(r.value(QStringLiteral("NDOACOES")).toInt(), 2); // the screening rejection collected nothing
        // The count stops at the given donation: the card of the first donation shows 1, and later
        // donations do not count.
        QCOMPARE(soPrimeiro(m.b.rows(QStringLiteral("SELECT * FROM emitir_carteira(:d)"), {{QStringLiteral("d"), d1}}))
                     .value(QStringLiteral("NDOACOES")).toInt(), 1);
        // An unknown donation gives no row.
        QCOMPARE(m.b.rows(QStringLiteral("SELECT * FROM emitir_carteira(:d)"), {{QStringLiteral("d"), 999999}}).size(), 0);
    }

    void stockSummary()
    {
        Mundo m;
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        // An O+ donation; dAn is A- with motive 5 (apheresis), and dSem is untyped.
        const qint64 dOp = m.doacaoLiberada(a, QDate(2024, 3, 1), 4, 1);
        const qint64 dAn = m.doacaoLiberada(a, QDate(2024, 3, 2), 1, 2, {{QStringLiteral("CODMOTIVODOACAO"), 5}});
        const qint64 dSem = m.doacao(a, QDate(2024, 3, 3));
        // Unit u and equipment e; e = 0 leaves the equipment column out, so it stays NULL.
        auto un = [](int u, int e) {
            QVariantMap c {{QStringLiteral("ID_UND_TRANSF"), u}};
            if (e) c.insert(QStringLiteral("ID_EQUIPAMENTO_ESTOQUE"), e);
            return c;
        };
        // Released: two O+ CH at units 1 and 2, one O+ PFC, one A- CP and one untyped CH. The last
        // lines add a pending CH and a used CH.
        m.unidade(dOp, 2, QStringLiteral("Liberada"), un(1, 1));
        m.unidade(dOp, 2, QStringLiteral("Liberada"), un(2, 7));
        m.unidade(dOp, 4, QStringLiteral("Liberada"), un(1, 3));
        m.unidade(dAn, 3, QStringLiteral("Liberada"), un(1, 5));
        m.unidade(dOp, 2, QStringLiteral("Pendente"), un(1, 2));
        m.unidade(dSem, 2, QStringLiteral("Liberada"), un(1, 0)); // untyped: counted in no group
        m.unidade(dOp, 2, QStringLiteral("Utilizado"), un(1, 0));

        auto resumo = [&](const QVariant &sit, const QVariant &kind, const QVariant &und, const QVariant &eq) {
            const QList<QVariantMap> rows = m.b.rows(QStringLiteral("SELECT * FROM Resumo_Estoque(:s, :k, :u, :e)"),
                                                     {{QStringLiteral("s"), sit}, {QStringLiteral("k"), kind},
                                                      {QStringLiteral("u"), und}, {QStringLiteral("e"), eq}});
            QMap<QString, QString> out;
            for (const QVariantMap &r : rows) {
                QStringList v;
                for (const QString &c : kGruposEstoque)
                    v << r.value(c).toString();
                out.insert(r.value(QStringLiteral("PRODUTO")).toString() + QLatin1Char('/') + r.value(QStringLiteral("SITUACAO")).toString(),
                           v.join(QLatin1Char(' ')));
            }
            return out;
        };
        const QString ch = QStringLiteral("Concentrado de Hemácias/Liberada"), cp = QStringLiteral("Concentrado de Plaquetas/Liberada"),
                      pf = QStringLiteral("Plasma Fresco Congelado/Liberada");
        const QString todos = QStringLiteral("%");
        // Traced: CH reads "0 0 0 0 0 0 2 0" (two O+, with the untyped unit not counted), CP has
        // its A- unit in the second column, and PFC has one O+. QMap returns its keys sorted,
        // which gives the order of the list.
        QMap<QString, QString> r = resumo(QStringLiteral("Liberada"), todos, todos, todos);
        QCOMPARE(r.keys(), (QStringList {ch, cp, pf}));
        QCOMPARE(r.value(ch), QStringLiteral("0 0 0 0 0 0 2 0"));
        QCOMPARE(r.value(cp), QStringLiteral("0 1 0 0 0 0 0 0"));
        QCOMPARE(r.value(pf), QStringLiteral("0 0 0 0 0 0 1 0"));
        r = resumo(QStringLiteral("Liberada"), todos, QStringLiteral("1"), todos);
        QCOMPARE(r.value(ch), QStringLiteral("0 0 0 0 0 0 1 0"));  // the unit at unit 2 left out
        r = resumo(QStringLiteral("Liberada"), QStringLiteral("5"), todos, todos); // apheresis only
        QCOMPARE(r.keys(), QStringList {cp});
        // Equipment 3 holds only the plasma unit.
        r = resumo(QStringLiteral("Liberada"), todos, todos, QStringLiteral("3"));
        QCOMPARE(r.keys(), QStringList {pf});
        r = resumo(QStringLiteral("Pendente"), todos, todos, todos);
        QCOMPARE(r.value(QStringLiteral("Concentrado de Hemácias/Pendente")), QStringLiteral("0 0 0 0 0 0 1 0"));
        QCOMPARE(r.size(), 1);
        r = resumo(todos, todos, todos, todos); // a pattern: every situation, each on its own row
        // CH, CP and PFC released, plus CH pending and CH used: five product/situation pairs.
        QCOMPARE(r.size(), 5);
        QCOMPARE(r.value(QStringLiteral("Concentrado de Hemácias/Utilizado")), QStringLiteral("0 0 0 0 0 0 1 0"));
        // A null situation matches nothing, unlike the null filters of transfusoes_gs.
        QVERIFY(resumo(QString(), todos, todos, todos).isEmpty());
        r = resumo(QStringLiteral("Liberada"), todos, 1, 1); // keys given as numbers
        QCOMPARE(r.keys(), QStringList {ch});
    }

    void natExport()
    {
        Mundo m;
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const QDate dia(2024, 3, 5);
        // Every donation is dated March 1; DATASOROLOGIA decides which day's export lists it.
        auto doacao = [&](int bolsa, const QDate &soro) {
            return m.doacao(a, QDate(2024, 3, 1), {{QStringLiteral("NBOLSA"), bolsa}, {QStringLiteral("DATASOROLOGIA"), soro}});
        };
        const qint64 d41 = doacao(500041, dia);
        m.linha(d41, 11, 1, 0.01, 0.2, QStringLiteral("Não Reagente"));
        // The only reactive line of 500041 (exam 9, sample 1) comes back as ANTI_HCV.
        m.linha(d41, 9, 1, 2.0, 0.35, QStringLiteral("Reagente"));
        m.linha(d41, 8, 1, 0.01, 0.08, QStringLiteral("Não Reagente"));
        m.linha(d41, 10, 1, 0.3, 1.0, QStringLiteral("Não Reagente"));
        m.linha(d41, 9, 2, 0.1, 0.35, QStringLiteral("Não Reagente")); // second sample: not exported
        const qint64 d40 = doacao(500040, dia);
        // Four exams with result lists, all "Não Reagente".
        for (int e : {20, 27, 28, 29})
            m.linha(d40, e, 1, QVariant(), QVariant(), QStringLiteral("Não Reagente"));
        m.linha(d40, 11, 1, 0.9, 0.2, QStringLiteral("Reagente")); // the in-house exam wins
        // Serology on another day, so it is not exported.
        m.linha(doacao(500042, QDate(2024, 3, 6)), 11, 1, 0.01, 0.2, QStringLiteral("Não Reagente"));
        doacao(500043, dia); // no lines

        const QList<QVariantMap> r = m.b.rows(QStringLiteral("SELECT * FROM GSM_NAT_EXP_SOROLOGIA(:d)"), {{QStringLiteral("d"), dia}});
        // 500040 and 500041 come back in bag order; 500043 has no lines and is absent.
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].value(QStringLiteral("ID_AMOSTRA")).toInt(), 500040);
        QCOMPARE(r[0].value(QStringLiteral("ANTI_HIV")).toString(), QStringLiteral("Reagente"));
        QCOMPARE(r[0].value(QStringLiteral("ANTI_HCV")).toString(), QStringLiteral("Não Reagente"));
        QCOMPARE(r[0].value(QStringLiteral("HBSAG")).toString(), QStringLiteral("Não Reagente"));
        QCOMPARE(r[0].value(QStringLiteral("ANTI_HBC")).toString(), QStringLiteral("Não Reagente"));
        QCOMPARE(r[1].value(QStringLiteral("ID_AMOSTRA")).toInt(), 500041);
        QCOMPARE(r[1].value(QStringLiteral("ANTI_HIV")).toString(), QStringLiteral("Não Reagente"));
        QCOMPARE(r[1].value(QStringLiteral("ANTI_HCV")).toString(), QStringLiteral("Reagente"));
    }

    void financialReport()
    {
        Mundo m;
        const qint64 a = m.pessoa(QStringLiteral("MARIA DA SILVA"), QStringLiteral("1001"));
        const qint64 p = m.pessoa(QStringLiteral("ANA PACIENTE"), QStringLiteral("2001"), {{QStringLiteral("PACIENTE"), QStringLiteral("S")}});
        // d1 is in the period with immunohaematology, fractionation and serology dates, and a NAT
        // line for exam 12.
        const qint64 d1 = m.doacaoLiberada(a, QDate(2024, 3, 1), 1, 1, {{QStringLiteral("NBOLSA"), 500001}, {QStringLiteral("DATAIMUNO"), QDate(2024, 3, 2)},
                                                                       {QStringLiteral("DATAFRAC"), QDate(2024, 3, 2)},
                                                                       {QStringLiteral("DATASOROLOGIA"), QDate(2024, 3, 4)}});
        m.linha(d1, 12, 1, 0.0, 1.0, QStringLiteral("NÃO DETECTÁVEL"));
        // Rejected at screening, so it counts only for clinical screening.
        m.doacao(a, QDate(2024, 3, 2), {{QStringLiteral("STRIAGEM"), QStringLiteral("IP")}, {QStringLiteral("STATUS"), QStringLiteral("IP")}});
        // Collected by apheresis (motive 5) but not released.
        m.doacao(a, QDate(2024, 3, 3), {{QStringLiteral("STRIAGEM"), QStringLiteral("L")}, {QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                        {QStringLiteral("NBOLSA"), 500002}, {QStringLiteral("CODMOTIVODOACAO"), 5}});
        m.doacao(a, QDate(2024, 3, 4)); // registered only
        m.doacaoLiberada(a, QDate(2024, 2, 1), 1, 1, {{QStringLiteral("NBOLSA"), 499999}}); // before the period

        const qint64 r1 = m.transfusao(p, QDate(2024, 3, 10), 1, 26, QStringLiteral("Concluida"));
        // Crossmatch "Negativo" counts as a pre-transfusion exam. The plasma line below with "-"
        // does not count, which gives 2.
        const QVariantMap pc {{QStringLiteral("PROVACRUZADA"), QStringLiteral("Negativo")}, {QStringLiteral("DATAPC"), QDate(2024, 3, 10)}};
        m.transProduto(r1, m.unidade(d1, 2, QStringLiteral("Utilizado")), QStringLiteral("Utilizado"), pc);
        m.transProduto(r1, m.unidade(d1, 2, QStringLiteral("Utilizado")), QStringLiteral("Utilizado"), pc);
        m.transProduto(r1, m.unidade(d1, 4, QStringLiteral("Utilizado")), QStringLiteral("Utilizado"),
                       {{QStringLiteral("PROVACRUZADA"), QStringLiteral("-")}, {QStringLiteral("DATAPC"), QDate(2024, 3, 10)}});
        // Health plan 1 appears as Particular in the report. Its used whole blood (product 1)
        // counts as a red cell transfusion, and the reserved platelets count nowhere.
        const qint64 r2 = m.transfusao(p, QDate(2024, 3, 12), 1, 1, QStringLiteral("Pendente"));
        m.transProduto(r2, m.unidade(d1, 1, QStringLiteral("Utilizado")), QStringLiteral("Utilizado"));
        m.transProduto(r2, m.unidade(d1, 3, QStringLiteral("Reservado")), QStringLiteral("Reservado"));

        const QList<QVariantMap> rows = m.b.rows(QStringLiteral("SELECT * FROM sp_rel_financeiro(:d1, :d2)"),
                                                 {{QStringLiteral("d1"), QDate(2024, 3, 1)}, {QStringLiteral("d2"), QDate(2024, 3, 31)}});
        QMap<QString, int> q;
        for (const QVariantMap &r : rows) {
            // Every row must carry a billing code.
            QVERIFY(!r.value(QStringLiteral("CODIGO")).toString().isEmpty());
            q.insert(r.value(QStringLiteral("DESCRICAO")).toString() + QLatin1Char('/') + r.value(QStringLiteral("CONVENIO")).toString(),
                     r.value(QStringLiteral("QUANTIDADE")).toInt());
        }
        // Screening counts 3: the donations of March 1, 2 and 3. The March 4 donation stayed at
        // AG, and the February one is outside the period. There is one collection of each kind,
        // chosen by motive. Each exam and the processing count once, all from d1.
        const QMap<QString, int> esperado {
            {QStringLiteral("Triagem clínica de doador de sangue/SUS"), 3},
            {QStringLiteral("Coleta de sangue para transfusão/SUS"), 1},
            {QStringLiteral("Coleta de hemocomponente por aférese/SUS"), 1},
            {QStringLiteral("Exames imunohematológicos em doador de sangue/SUS"), 1},
            {QStringLiteral("Exames sorológicos e imunológicos em doador de sangue/SUS"), 1},
            {QStringLiteral("Teste de ácido nucleico (NAT) em doador de sangue/SUS"), 1},
            {QStringLiteral("Processamento de sangue/SUS"), 1},
            {QStringLiteral("Exames pré-transfusionais/SUS"), 2},
            {QStringLiteral("Transfusão de concentrado de hemácias/SUS"), 2},
            {QStringLiteral("Transfusão de concentrado de hemácias/Particular"), 1},
            {QStringLiteral("Transfusão de plasma/SUS"), 1}};
        QCOMPARE(q, esperado);
        // The rows start with clinical screening: the first code is the one
        // FATURAMENTO_PROCEDIMENTO gives the TRIAGEM_CLINICA event.
        QCOMPARE(rows.first().value(QStringLiteral("CODIGO")).toString(),
                 m.b.value(QStringLiteral("SELECT CODIGO FROM FATURAMENTO_PROCEDIMENTO WHERE EVENTO = 'TRIAGEM_CLINICA'")).toString());
    }
};

// Builds main on QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
