// The collection room's claims on the database: seating on the chairs as they are now,
// the bag numbers, mixers, start and stop, the outcome's status move, and two
// workstations (two attachments to one database) acting at the same moment.
#include "AuxColeta.h"
#include "support/TestEnv.h"

#include "collection/ColetaBanco.h"
#include "core/GuardedWrite.h"

#include <QTest>

using namespace auxcol;

namespace {

// The other workstation: its own attachment and transaction on the same database.
struct OutraEstacao {
    explicit OutraEstacao(const QString &path) : tr(db, QStringLiteral("estacao2"))
    {
        db.connect({path, QStringLiteral("SYSDBA"), QString()});
    }
    db::Database db;
    db::Transaction tr;
};

const QDateTime kAgora(QDate(2024, 6, 15), QTime(8, 0));

Assento senta(db::Transaction &tr, int controle)
{
    return SentaDoador(tr, controle, 5, kAgora, QTime(8, 0));
}

// The claim of the other workstation meets this one's not yet committed write: it fails
// as a change by another workstation and nothing of it stays.
template <typename F>
void recusadaPorOutraEstacao(db::Transaction &tr, F f)
{
    try {
        f();
        QFAIL("the second workstation's claim went through");
    } catch (const db::DbError &e) {
        QVERIFY2(isConcurrentChange(e), qPrintable(e.text()));
    }
    tr.rollback();
}

} // namespace

class TestColetaBanco : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
    }
    void cleanup()
    {
        env.reset();
        DM = nullptr;
    }

    void sentaNasCadeirasLivresEDesenhaBolsa()
    {
        QList<int> d;
        for (int i = 0; i < 5; ++i)
            d << doacao(doador(QStringLiteral("DOADOR %1").arg(i)));
        for (int i = 0; i < 4; ++i) {
            const qint64 antes = ultimaBolsa();
            const Assento a = senta(DM->Transacao1, d[i]);
            DM->Transacao1.commitRetaining();
            QCOMPARE(a.cadeira, i + 1);
            QCOMPARE(a.nBolsa, antes + 1);
            QCOMPARE(coluna(d[i], "COLCADEIRA").toInt(), i + 1);
            QCOMPARE(coluna(d[i], "NBOLSA").toInt(), a.nBolsa);
            QCOMPARE(coluna(d[i], "OP_COLETA").toInt(), 5);
            QCOMPARE(coluna(d[i], "COLHRENT").toTime(), QTime(8, 0));
            QCOMPARE(coluna(d[i], "DATA_COLETA").toDateTime(), kAgora);
        }
        QCOMPARE(ContaCadeirasOcupadas(DM->Transacao1), 4);
        // the fifth finds no chair: nothing is written and no bag number is drawn
        const qint64 antes = ultimaBolsa();
        QCOMPARE(senta(DM->Transacao1, d[4]).cadeira, 0);
        DM->Transacao1.commitRetaining();
        QCOMPARE(ultimaBolsa(), antes);
        QCOMPARE(coluna(d[4], "COLCADEIRA").toInt(), 0);
        QVERIFY(coluna(d[4], "NBOLSA").isNull());

        const auto cad = LeCadeiras(DM->Transacao1);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(cad[i].controle, d[i]);
            QCOMPARE(cad[i].nome, QStringLiteral("DOADOR %1").arg(i));
            QCOMPARE(cad[i].estado(), EstadoCadeira::AguardandoHemomix);
        }
        // chair 2 leaves (its record saved): the next donor sits on chair 2
        MoveStatusColeta(DM->Transacao1, d[1], QStringLiteral("L"));
        DM->Transacao1.commitRetaining();
        QCOMPARE(senta(DM->Transacao1, d[4]).cadeira, 2);
        DM->Transacao1.commitRetaining();
        // seated once only, even with a chair free
        MoveStatusColeta(DM->Transacao1, d[0], QStringLiteral("L"));
        DM->Transacao1.commitRetaining();
        try {
            senta(DM->Transacao1, d[4]);
            QFAIL("a seated donor was seated again");
        } catch (const db::DbError &e) {
            QVERIFY(e.isStaleRow());
        }
        DM->Transacao1.rollbackRetaining();
    }

    void aferesePassaDuasVezes()
    {
        const int d = doacao(doador(QStringLiteral("AFERESE")), Doacao {5});
        // not seated before the first pass drew its bag
        try {
            senta(DM->Transacao1, d);
            QFAIL("an apheresis donation was seated without its first pass");
        } catch (const db::DbError &e) {
            QVERIFY(e.isStaleRow());
        }
        DM->Transacao1.rollbackRetaining();
        const qint64 antes = ultimaBolsa();
        const int bolsa = PrimeiraEtapaAferese(DM->Transacao1, d, 6, QTime(7, 30));
        DM->Transacao1.commitRetaining();
        QCOMPARE(bolsa, antes + 1);
        QCOMPARE(coluna(d, "NBOLSA").toInt(), bolsa);
        QCOMPARE(coluna(d, "AFERESE_COLETA_AMOSTRA").toTime(), QTime(7, 30));
        QCOMPARE(coluna(d, "AFERESE_OP_COLETA_AMOSTRA").toInt(), 6);
        QCOMPARE(coluna(d, "COLCADEIRA").toInt(), 0); // still waiting in the list
        // the first pass happens once
        try {
            PrimeiraEtapaAferese(DM->Transacao1, d, 6, QTime(7, 31));
            QFAIL("a second first pass");
        } catch (const db::DbError &e) {
            QVERIFY(e.isStaleRow());
        }
        DM->Transacao1.rollbackRetaining();
        // the second pass seats him with the same bag
        const Assento a = senta(DM->Transacao1, d);
        DM->Transacao1.commitRetaining();
        QCOMPARE(a.cadeira, 1);
        QCOMPARE(a.nBolsa, bolsa);
        QCOMPARE(ultimaBolsa(), antes + 1);
    }

    void hemomixInicioEFim()
    {
        const int a = doacao(doador(QStringLiteral("A")));
        const int b = doacao(doador(QStringLiteral("B")));
        senta(DM->Transacao1, a);
        senta(DM->Transacao1, b);
        DM->Transacao1.commitRetaining();
        // no start before a mixer
        try {
            IniciaColeta(DM->Transacao1, a, 1, QTime(8, 0));
            QFAIL("started without a mixer");
        } catch (const db::DbError &e) {
            QVERIFY(e.isStaleRow());
        }
        DM->Transacao1.rollbackRetaining();
        QVERIFY(!HemomixOcupado(DM->Transacao1, 1));
        AtribuiHemomix(DM->Transacao1, a, 1, 1);
        DM->Transacao1.commitRetaining();
        QVERIFY(HemomixOcupado(DM->Transacao1, 1));
        // chair 2 cannot take the busy mixer
        try {
            AtribuiHemomix(DM->Transacao1, b, 2, 1);
            QFAIL("a busy mixer was taken");
        } catch (const db::DbError &e) {
            QVERIFY(e.isStaleRow());
        }
        DM->Transacao1.rollbackRetaining();
        QCOMPARE(coluna(b, "ID_HEMOMIX").toInt(), 0);
        // nor a chair that is not the donation's
        try {
            AtribuiHemomix(DM->Transacao1, b, 3, 2);
            QFAIL("the mixer went to the wrong chair");
        } catch (const db::DbError &e) {
            QVERIFY(e.isStaleRow());
        }
        DM->Transacao1.rollbackRetaining();
        // no stop before a start
        try {
            FinalizaColeta(DM->Transacao1, a, 1, QTime(8, 11));
            QFAIL("stopped before the start");
        } catch (const db::DbError &e) {
            QVERIFY(e.isStaleRow());
        }
        DM->Transacao1.rollbackRetaining();
        IniciaColeta(DM->Transacao1, a, 1, QTime(8, 0));
        DM->Transacao1.commitRetaining();
        QCOMPARE(LeCadeiras(DM->Transacao1)[0].estado(), EstadoCadeira::Coletando);
        QCOMPARE(FinalizaColeta(DM->Transacao1, a, 1, QTime(8, 11)), 11);
        DM->Transacao1.commitRetaining();
        QCOMPARE(coluna(a, "COLINICIO").toTime(), QTime(8, 0));
        QCOMPARE(coluna(a, "COLTERMINO").toTime(), QTime(8, 11));
        QCOMPARE(coluna(a, "TEMPOFLUXO").toInt(), 11);
        QCOMPARE(LeCadeiras(DM->Transacao1)[0].estado(), EstadoCadeira::Cronometrada);
        // the record saved: the chair and the mixer are free again
        MoveStatusColeta(DM->Transacao1, a, QStringLiteral("ID"));
        DM->Transacao1.commitRetaining();
        QCOMPARE(coluna(a, "SCOLETA").toString(), QStringLiteral("ID"));
        QCOMPARE(coluna(a, "STATUS").toString(), QStringLiteral("ID"));
        QCOMPARE(coluna(a, "COLCADEIRA").toInt(), 1); // it keeps its number
        QVERIFY(!LeCadeiras(DM->Transacao1)[0].ocupada());
        QVERIFY(!HemomixOcupado(DM->Transacao1, 1));
        AtribuiHemomix(DM->Transacao1, b, 2, 1);
        DM->Transacao1.commitRetaining();
        // and it is saved once only
        try {
            MoveStatusColeta(DM->Transacao1, a, QStringLiteral("L"));
            QFAIL("a collection record was saved twice");
        } catch (const db::DbError &e) {
            QVERIFY(e.isStaleRow());
        }
        DM->Transacao1.rollbackRetaining();
        // a release leaves STATUS alone
        MoveStatusColeta(DM->Transacao1, b, QStringLiteral("L"));
        DM->Transacao1.commitRetaining();
        QCOMPARE(coluna(b, "STATUS").toString(), QStringLiteral("AG"));
    }

    // Two workstations seat two donors at the same moment: never on one chair.
    void duasEstacoesNuncaNaMesmaCadeira()
    {
        const int x = doacao(doador(QStringLiteral("X")));
        const int y = doacao(doador(QStringLiteral("Y")));
        const int z = doacao(doador(QStringLiteral("Z")));
        OutraEstacao b(env->dbPath);
        db::Transaction &a = DM->Transacao1;

        // B seats X on chair 1 and has not committed yet; A, not seeing it, claims chair 1 for Y
        QCOMPARE(senta(b.tr, x).cadeira, 1);
        recusadaPorOutraEstacao(a, [&] { senta(a, y); });
        QCOMPARE(coluna(y, "COLCADEIRA").toInt(), 0);
        // A cannot seat X either while B holds him
        recusadaPorOutraEstacao(a, [&] { senta(a, x); });
        b.tr.commit();
        // once B committed, A reads the chairs again and takes the next one
        QCOMPARE(senta(a, y).cadeira, 2);
        a.commitRetaining();
        // and X is not seated twice
        try {
            senta(a, x);
            QFAIL("a donor seated by another workstation was seated again");
        } catch (const db::DbError &e) {
            QVERIFY(e.isStaleRow());
        }
        a.rollbackRetaining();

        // a chair freed and claimed by both at once goes to one of them
        MoveStatusColeta(a, x, QStringLiteral("L"));
        a.commitRetaining();
        const int w = doacao(doador(QStringLiteral("W")));
        QCOMPARE(senta(b.tr, z).cadeira, 1);
        recusadaPorOutraEstacao(a, [&] { senta(a, w); });
        b.tr.commit();
        QCOMPARE(senta(a, w).cadeira, 3);
        a.commitRetaining();

        QCOMPARE(valor(QStringLiteral("select count(*) from Doacoes where SColeta = 'AG' and STriagem = 'L' "
                                      "and ColCadeira > 0")).toInt(), 3);
        QCOMPARE(valor(QStringLiteral("select count(distinct ColCadeira) from Doacoes where SColeta = 'AG' "
                                      "and STriagem = 'L' and ColCadeira > 0")).toInt(), 3);
        // the bag numbers are all different
        QCOMPARE(valor(QStringLiteral("select count(distinct NBolsa) from Doacoes where NBolsa > 0")).toInt(),
                 valor(QStringLiteral("select count(*) from Doacoes where NBolsa > 0")).toInt());
    }

    // Two workstations give one mixer to two chairs at the same moment.
    void duasEstacoesNuncaNoMesmoHemomix()
    {
        const int x = doacao(doador(QStringLiteral("X")));
        const int y = doacao(doador(QStringLiteral("Y")));
        senta(DM->Transacao1, x);
        senta(DM->Transacao1, y);
        DM->Transacao1.commitRetaining();
        OutraEstacao b(env->dbPath);
        AtribuiHemomix(b.tr, x, 1, 3);
        // A checked the mixer free a moment ago and claims it for chair 2
        QVERIFY(!HemomixOcupado(DM->Transacao1, 3));
        recusadaPorOutraEstacao(DM->Transacao1, [&] { AtribuiHemomix(DM->Transacao1, y, 2, 3); });
        b.tr.commit();
        QVERIFY(HemomixOcupado(DM->Transacao1, 3));
        QCOMPARE(coluna(y, "ID_HEMOMIX").toInt(), 0);
        // the same chair started by both: one start
        AtribuiHemomix(DM->Transacao1, y, 2, 4);
        DM->Transacao1.commitRetaining();
        IniciaColeta(b.tr, y, 2, QTime(9, 0));
        recusadaPorOutraEstacao(DM->Transacao1, [&] { IniciaColeta(DM->Transacao1, y, 2, QTime(9, 1)); });
        b.tr.commit();
        QCOMPARE(coluna(y, "COLINICIO").toTime(), QTime(9, 0));
    }

    void afereseNoMesEIntercorrencia()
    {
        const int p = doador(QStringLiteral("AFERESE MES"));
        const QDate hoje = DM->DataServidor();
        doacao(p, Doacao {5, QStringLiteral("N"), QDate(hoje.year(), hoje.month(), 1)});
        doacao(p, Doacao {5, QStringLiteral("N"), hoje});
        doacao(p, Doacao {1, QStringLiteral("N"), hoje});                // not apheresis
        doacao(p, Doacao {5, QStringLiteral("N"), hoje.addMonths(-1)});  // last month
        doacao(p, Doacao {5, QStringLiteral("N"), hoje.addYears(-1)});   // same month last year
        QCOMPARE(ContaAfereseNoMes(DM->Transacao1, p, hoje.month(), hoje.year()), 2);

        const int d = doacao(p);
        QVERIFY(!LeIntercorrencia(DM->Transacao1, p, d));
        exec(QStringLiteral("insert into Intercorrencias (Id_Intercorrencia, Data, Id_Doador, Id_Doacao, Bolsa, "
                            "Doacao_Concluida, Id_Intercorrencia1, Id_Intercorrencia3, Data_Liberacao, Descricao) "
                            "values (gen_id(Id_Intercorrencia, 1), current_date, :p, :d, 0, 'N', 41, 43, '2024-08-01', "
                            "'Desmaiou')"),
             {{"p", p}, {"d", d}});
        const auto i = LeIntercorrencia(DM->Transacao1, p, d);
        QVERIFY(i);
        QCOMPARE(i->incidente.concluida, QStringLiteral("N"));
        QCOMPARE(i->incidente.motivos, (std::array<int, 3> {41, 0, 43}));
        QCOMPARE(i->incidente.tipos[0], QStringLiteral("I"));
        QCOMPARE(i->incidente.tipos[2], QStringLiteral("P"));
        QCOMPARE(i->incidente.dataLiberacao, QDate(2024, 8, 1));
        QCOMPARE(i->descricao, QStringLiteral("Desmaiou"));
        QCOMPARE(DecideDesfecho(i->incidente, 0).status, QStringLiteral("IP"));
        // the collection reasons only, by description
        const QList<MotivoColeta> motivos = LeMotivosColeta(DM->Transacao1);
        QVERIFY(!motivos.isEmpty());
        for (const MotivoColeta &m : motivos)
            QVERIFY2(m.controle >= 40 && m.controle <= 51, qPrintable(m.texto()));
        QCOMPARE(motivos.first().texto(), QStringLiteral("Bolsa danificada ou com vazamento - I"));
    }
};

QTEST_MAIN(TestColetaBanco)
#include "tst_coletabanco.moc"
