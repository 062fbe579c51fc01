// The serology's database writes: result lines of each sample, the automatic discard,
// the decision on the donation and the conference, with what other workstations may
// have done in between.
#include "AuxSorologia.h"
#include "support/TestEnv.h"

#include "db/WriteGuard.h"
#include "laboratory/SorologiaBanco.h"

#include <QTest>

using namespace soro;

namespace {

// Builds the snapshot of a donation as read, which the database writes compare the row against.
// Serology is awaiting ("AG") and both later-sample requests default to "N". A slot that changes
// the row after taking the snapshot builds the stale case this way.
sorologia::DoacaoLida lida(int controle, int nBolsa, const QDate &data = QDate(2026, 3, 10),
                           const QString &segunda = QStringLiteral("N"), const QString &terceira = QStringLiteral("N"))
{
    sorologia::DoacaoLida d;
    d.controle = controle;
    d.nBolsa = nBolsa;
    d.dataDoacao = data;
    d.sSorologia = QStringLiteral("AG");
    d.segundaAmostra = segunda;
    d.terceiraAmostra = terceira;
    return d;
}

// Reads the cut-off stored for one result line, which is identified by donation, exam code and
// sample number together.
double vlrCO(int codDoacao, int exame, int amostra)
{
    return valor(QStringLiteral("select VLRCO from SOROLOGIARESPOSTA where CODDOACAO = :d and CODSOROLOGIA = :e "
                                "and AMOSTRA = :a"),
                 {{"d", codDoacao}, {"e", exame}, {"a", amostra}})
        .toDouble();
}

} // namespace

// One environment and one donor serve every slot. Each slot therefore creates its own donation
// with a bag number no other slot uses; the data-driven slots use static counters for this.
class TestSorologiaBanco : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Donor code created once in initTestCase and used for every donation below.
    int doador = 0;

private slots:
    void initTestCase()
    {
        // The data module is started before pessoa, which writes through it.
        env = std::make_unique<TestEnv>();
        env->startDM();
        doador = pessoa(QStringLiteral("ANA LIMA"));
    }
    void cleanupTestCase()
    {
        // The global pointer is cleared after the environment is destroyed, so nothing run later
        // reaches a dangling data module.
        env.reset();
        DM = nullptr;
    }

    // Sample 1: the active exams of the origin and the nucleic-acid exams, each once per
    // donation, valued 0 with the cut-off of the donation date.
    void linhasDaPrimeiraAmostra()
    {
        Doacao d;
        d.nBolsa = 100501;
        const int c = doacao(doador, d);
        // Cut-offs for exams 1 and 9 on the donation date are copied into the new lines (0.5 and
        // 0.3). The one dated the next day is not, so exam 6 gets 0.
        cutOff(d.data, 1, 0.5);
        cutOff(d.data, 9, 0.3);
        cutOff(d.data.addDays(1), 6, 7.0); // another run date: not this donation's
        // The existing exam-8 line keeps its typed result and is not recreated. Exam 11 already
        // has a line in sample 2, and since each exam is created once per donation, sample 1 gets
        // none for it.
        linha(c, 8, 1, 0.1, 1.0, QStringLiteral("Não Reagente")); // typed before
        linha(c, 11, 2, 0.1, 1.0, QStringLiteral("Não Reagente")); // in another sample
        // Makes the setup rows visible to the guarded write that follows.
        DM->Transacao4.commitRetaining();

        // The guard owns the write; without the explicit commit the lines would not stay.
        db::WriteGuard g(DM->Transacao4);
        // 8 is the count of lines created: the nine listed lines minus exam 8, which already
        // existed.
        QCOMPARE(sorologia::CriaLinhas(DM->Transacao4, lida(c, d.nBolsa), 1, QStringLiteral("OVRA")), 8);
        g.commit();
        // Entries read "exam:result". New lines start empty, except exam 3, which starts as "Não
        // Reativo", and 12 to 14, which start as "NÃO DETECTÁVEL".
        QCOMPARE(linhas(c, 1), (QStringList {"1:", "3:Não Reativo", "6:", "8:Não Reagente", "9:", "10:",
                                             "12:NÃO DETECTÁVEL", "13:NÃO DETECTÁVEL", "14:NÃO DETECTÁVEL"}));
        QCOMPARE(vlrCO(c, 1, 1), 0.5);
        QCOMPARE(vlrCO(c, 9, 1), 0.3);
        QCOMPARE(vlrCO(c, 6, 1), 0.0);
        // Exactly the 8 new lines have D.O. 0; the earlier exam-8 line holds 0.1 and is not
        // counted.
        QCOMPARE(valor(QStringLiteral("select count(*) from SOROLOGIARESPOSTA where CODDOACAO = :d and VLRDO = 0"),
                       {{"d", c}})
                     .toInt(),
                 8);
        // No line at all for exam 2, which is inactive.
        QCOMPARE(valor(QStringLiteral("select count(*) from SOROLOGIARESPOSTA where CODDOACAO = :d and CODSOROLOGIA = 2"),
                       {{"d", c}})
                     .toInt(),
                 0); // inactive exam

        // again: nothing new; the analyser's exams come on top
        db::WriteGuard g2(DM->Transacao4);
        // The same origin a second time creates nothing.
        QCOMPARE(sorologia::CriaLinhas(DM->Transacao4, lida(c, d.nBolsa), 1, QStringLiteral("OVRA")), 0);
        // Another origin adds its own 8 lines on top, so sample 1 ends with 9 + 8 = 17 lines.
        QCOMPARE(sorologia::CriaLinhas(DM->Transacao4, lida(c, d.nBolsa), 1, QStringLiteral("IMUNOLAB")), 8);
        g2.commit();
        QCOMPARE(linhas(c, 1).size(), 17);
        QVERIFY(linhas(c, 1).contains(QStringLiteral("26:"))); // a list exam waits for its pick
    }

    // Samples 2 and 3 repeat the exams whose previous result was not negative, with the
    // previous cut-off; an exam the sample already has is not added twice.
    void linhasDasAmostrasSeguintes()
    {
        Doacao d;
        d.nBolsa = 100502;
        d.segunda = QStringLiteral("S");
        const int c = doacao(doador, d);
        // Exam 1 was reactive with cut-off 0.45, and exam 3 below was weakly reactive. The
        // remaining results are negative or not detectable, so only these two are repeated.
        linha(c, 1, 1, 0.9, 0.45, QStringLiteral("Reagente"));
        for (int e : {6, 8, 9, 10, 11})
            linha(c, e, 1, 0.1, 1.0, QStringLiteral("Não Reagente"));
        linha(c, 12, 1, 0.0, QVariant(), QStringLiteral("NÃO DETECTÁVEL"));
        linha(c, 3, 1, 1.16, 1.0, QStringLiteral("Fracamente Reativo"));

        db::WriteGuard g(DM->Transacao4);
        // The snapshot passes "S" for the second sample, matching the donation created with that
        // request, and 2 lines are created (exams 1 and 3).
        QCOMPARE(sorologia::CriaLinhas(DM->Transacao4, lida(c, d.nBolsa, d.data, QStringLiteral("S")), 2,
                                       QStringLiteral("IMUNOLAB")),
                 2);
        g.commit();
        QCOMPARE(linhas(c, 2), (QStringList {"1:", "3:Não Reativo"}));
        // The cut-off comes from the previous sample's line (0.45), not from a cut-off table.
        QCOMPARE(vlrCO(c, 1, 2), 0.45);

        // lines the sample already has stay single
        db::WriteGuard g2(DM->Transacao4);
        // Unlike sample 1, a different origin adds nothing here, because sample 2 already has both
        // exams.
        QCOMPARE(sorologia::CriaLinhas(DM->Transacao4, lida(c, d.nBolsa, d.data, QStringLiteral("S")), 2,
                                       QStringLiteral("OVRA")),
                 0);
        g2.commit();
        QCOMPARE(linhas(c, 2).size(), 2);

        // sample 3 from sample 2's results
        exec(QStringLiteral("update SOROLOGIARESPOSTA set VLRDO = 0.6, RESULTADO = 'Reagente' where CODDOACAO = :d "
                            "and AMOSTRA = 2 and CODSOROLOGIA = 1"),
             {{"d", c}});
        db::WriteGuard g3(DM->Transacao4);
        QCOMPARE(sorologia::CriaLinhas(DM->Transacao4, lida(c, d.nBolsa, d.data, QStringLiteral("S"), QStringLiteral("S")),
                                       3, QStringLiteral("OVRA")),
                 1);
        g3.commit();
        QCOMPARE(linhas(c, 3), QStringList {"1:"});
    }

    // Every unit of the donation not yet discarded goes, with the reason, the date and the
    // user; a discarded unit keeps its reason and a transfused one its use.
    void descarteAutomatico_data()
    {
        // Discard reason, donation date, and whether the discard date is expected to be written.
        QTest::addColumn<int>("motivo");
        QTest::addColumn<QDate>("dataDoacao");
        QTest::addColumn<bool>("comData");
        QTest::newRow("HIV") << 157 << QDate(2026, 3, 10) << true;
        QTest::newRow("HCV") << 156 << QDate(2026, 3, 10) << true;
        // For a donation this old, DataBaixaDescarte returns no date, so DTBAIXA stays null while
        // the units are still discarded.
        QTest::newRow("HIV on a donation of 20/12/2003") << 157 << QDate(2003, 12, 20) << false;
    }
    void descarteAutomatico()
    {
        QFETCH(int, motivo);
        QFETCH(QDate, dataDoacao);
        QFETCH(bool, comData);
        // Static, so each row takes two fresh bag numbers: one for the donation and one for the
        // unrelated donation.
        static int bolsa = 100600;
        Doacao d;
        d.nBolsa = ++bolsa;
        d.data = dataDoacao;
        const int c = doacao(doador, d);
        // A unit of another donation, which the discard must leave alone.
        const int outra = doacao(doador, Doacao {++bolsa});
        const int pend = estoque(c, QStringLiteral("Pendente"), 2);
        const int lib = estoque(c, QStringLiteral("Liberada"), 4);
        const int res = estoque(c, QStringLiteral("Reservado"), 3);
        const int desc = estoque(c, QStringLiteral("Descartado"), 1);
        // Already discarded with reason 101 and its own date; both must survive the new discard.
        exec(QStringLiteral("update ESTOQUE set MOTIVODESCARTE = 101, DTBAIXA = '2026-03-11', OP_DESCARTE = 1 "
                            "where CODESTOQUE = :e"),
             {{"e", desc}});
        const int usado = estoque(c, QStringLiteral("Utilizado"), 6);
        const int alheio = estoque(outra, QStringLiteral("Liberada"), 2);

        const QDate hoje(2026, 4, 2);
        db::WriteGuard g(DM->Transacao4);
        // 3 units change: pending, released and reserved. The discarded, used and unrelated units
        // stay as they were. Operator 7 is recorded on each changed unit.
        QCOMPARE(sorologia::DescartaProdutos(DM->Transacao4, c, motivo, DataBaixaDescarte(dataDoacao, hoje), 7), 3);
        g.commit();
        // Reads one column of one stock unit; the column name is spliced in because it cannot be
        // bound.
        auto le = [](int e, const char *col) {
            return valor(QStringLiteral("select %1 from ESTOQUE where CODESTOQUE = :e").arg(QLatin1String(col)),
                         {{"e", e}});
        };
        for (int e : {pend, lib, res}) {
            QCOMPARE(le(e, "SITUACAO").toString(), QStringLiteral("Descartado"));
            QCOMPARE(le(e, "MOTIVODESCARTE").toInt(), motivo);
            QCOMPARE(le(e, "OP_DESCARTE").toInt(), 7);
            QCOMPARE(le(e, "DTBAIXA").toDate(), comData ? hoje : QDate());
        }
        QCOMPARE(le(desc, "MOTIVODESCARTE").toInt(), 101);
        // The earlier reason and date are not overwritten.
        QCOMPARE(le(desc, "DTBAIXA").toDate(), QDate(2026, 3, 11));
        QCOMPARE(le(usado, "SITUACAO").toString(), QStringLiteral("Utilizado"));
        QCOMPARE(le(alheio, "SITUACAO").toString(), QStringLiteral("Liberada"));
    }

    // The decision is written only on a donation still awaiting serology whose sample
    // requests are as read; STATUS follows the shared rule.
    void decisao_data()
    {
        // Rows for GravaDecisao on a fresh donation whose serology and STATUS are awaiting.
        // Releasing sets SSOROLOGIA L, and STATUS follows only when typing is done (sTipagem L). A
        // second-sample request leaves AG and sets SEGUNDAAMOSTRA S. A definitive result sets ID,
        // and STATUS becomes ID only when it was AG; L and IP are kept.
        QTest::addColumn<int>("decisao");
        QTest::addColumn<QString>("sTipagem");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sSorologia");
        QTest::addColumn<QString>("statusFinal");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<QString>("terceira");
        const QString L = QStringLiteral("L"), AG = QStringLiteral("AG"), ID = QStringLiteral("ID"),
                      S = QStringLiteral("S"), N = QStringLiteral("N");
        QTest::newRow("released, all steps done") << int(Decisao::Liberar) << L << AG << L << L << N << N;
        QTest::newRow("released, typing awaited") << int(Decisao::Liberar) << AG << AG << L << AG << N << N;
        QTest::newRow("second sample") << int(Decisao::SegundaAmostra) << L << AG << AG << AG << S << N;
        QTest::newRow("definitive, status awaiting") << int(Decisao::Definitivo) << L << AG << ID << ID << N << N;
        QTest::newRow("definitive, status released stays") << int(Decisao::Definitivo) << L << L << ID << L << N << N;
        QTest::newRow("definitive, status IP stays") << int(Decisao::Definitivo) << L << QStringLiteral("IP") << ID
                                                     << QStringLiteral("IP") << N << N;
    }
    void decisao()
    {
        QFETCH(int, decisao);
        QFETCH(QString, sTipagem);
        QFETCH(QString, status);
        QFETCH(QString, sSorologia);
        QFETCH(QString, statusFinal);
        QFETCH(QString, segunda);
        QFETCH(QString, terceira);
        // Static, so every row gets a new bag number.
        static int bolsa = 100700;
        Doacao d;
        d.nBolsa = ++bolsa;
        d.sTipagem = sTipagem;
        d.status = status;
        const int c = doacao(doador, d);
        const QDate hoje(2026, 4, 3);
        db::WriteGuard g(DM->Transacao4);
        // The snapshot from lida matches the fresh row, whose serology is awaiting and whose
        // requests are "N", so the write is allowed; operator 9 is passed and checked below.
        sorologia::GravaDecisao(DM->Transacao4, lida(c, d.nBolsa),
                                DecideAlteracao(Decisao(decisao), 1, false, DesfechoSorologia::Reagente), hoje, 9);
        g.commit();
        QCOMPARE(campo(c, QStringLiteral("SSOROLOGIA")), sSorologia);
        QCOMPARE(campo(c, QStringLiteral("STATUS")), statusFinal);
        QCOMPARE(campo(c, QStringLiteral("SEGUNDAAMOSTRA")), segunda);
        QCOMPARE(campo(c, QStringLiteral("TERCEIRAAMOSTRA")), terceira);
        QCOMPARE(campo(c, QStringLiteral("OP_SOROLOGIA")), QStringLiteral("9"));
        QCOMPARE(valor(QStringLiteral("select DATASOROLOGIA from DOACOES where CONTROLE = :c"), {{"c", c}}).toDate(), hoje);
        // DATASOROLOGIA2 stays null in every row, while DATASOROLOGIA gets the decision date.
        QVERIFY(valor(QStringLiteral("select DATASOROLOGIA2 from DOACOES where CONTROLE = :c"), {{"c", c}}).isNull());
    }

    // Another workstation decided first, or asked for a sample meanwhile: nothing is written.
    void decisaoDeOutraEstacao_data()
    {
        // Each row changes one field that the snapshot relies on, so the row no longer matches
        // what was read.
        QTest::addColumn<QString>("mudanca");
        QTest::newRow("serology released elsewhere") << QStringLiteral("SSOROLOGIA = 'L'");
        QTest::newRow("second sample asked elsewhere") << QStringLiteral("SEGUNDAAMOSTRA = 'S'");
        QTest::newRow("third sample asked elsewhere") << QStringLiteral("TERCEIRAAMOSTRA = 'S'");
    }
    void decisaoDeOutraEstacao()
    {
        QFETCH(QString, mudanca);
        static int bolsa = 100800;
        Doacao d;
        d.nBolsa = ++bolsa;
        const int c = doacao(doador, d);
        // Taken before the change, so it carries the old values.
        const sorologia::DoacaoLida antes = lida(c, d.nBolsa);
        exec(QStringLiteral("update DOACOES set %1 where CONTROLE = :c").arg(mudanca), {{"c", c}});
        bool velha = false;
        // A stale row must raise DbError with isStaleRow. Because the guard is then never
        // committed, nothing is written. If no exception comes, velha stays false and the slot
        // fails.
        try {
            db::WriteGuard g(DM->Transacao4);
            sorologia::GravaDecisao(DM->Transacao4, antes, DecideAlteracao(Decisao::Definitivo, 1, false, DesfechoSorologia::Reagente),
                                    QDate(2026, 4, 3), 9);
            g.commit();
        } catch (const db::DbError &e) {
            velha = e.isStaleRow();
        }
        QVERIFY(velha);
        // STATUS is still the awaiting value, and no operator was recorded.
        QCOMPARE(campo(c, QStringLiteral("STATUS")), QStringLiteral("AG"));
        QVERIFY(campo(c, QStringLiteral("OP_SOROLOGIA")).isEmpty());
    }

    // LinhasDaDoacao returns every line of every sample, ordered by exam code and, for one exam,
    // sample 1 before sample 2, whatever the insertion order (11, 3, 11 here). The autologous flag
    // comes with each exam: false for exam 3, true for exam 11.
    void linhasDaDoacao()
    {
        Doacao d;
        d.nBolsa = 100900;
        const int c = doacao(doador, d);
        linha(c, 11, 1, 2.0, 1.0, QStringLiteral("Reagente"));
        linha(c, 3, 1, 0.0, 1.0, QStringLiteral("Não Reativo"));
        linha(c, 11, 2, 0.1, 1.0, QStringLiteral("Não Reagente"));
        const QList<LinhaResultado> l = sorologia::LinhasDaDoacao(DM->Transacao4, c);
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0].codExame, 3);
        QVERIFY(!l[0].proibeAutologa);
        QCOMPARE(l[1].codExame, 11);
        QCOMPARE(l[1].resultado, QStringLiteral("Reagente"));
        QVERIFY(l[1].proibeAutologa);
        QCOMPARE(l[2].resultado, QStringLiteral("Não Reagente"));
    }

    // The conference marks the bags read; one changed meanwhile undoes the whole range.
    void conferencia()
    {
        // Each entry holds the donation, its bag number and the serology as read. Both L and ID
        // are accepted, shown by the middle bag.
        QList<BolsaConferencia> bolsas;
        for (int i = 0; i < 3; ++i) {
            Doacao d;
            d.nBolsa = 101000 + i;
            d.sSorologia = i == 1 ? QStringLiteral("ID") : QStringLiteral("L");
            bolsas.append({doacao(doador, d), d.nBolsa, d.sSorologia, 0});
        }
        const QDate hoje(2026, 4, 5);
        {
            // The conference writes through Transacao1, not the serology transaction.
            db::WriteGuard g(DM->Transacao1);
            sorologia::ConfereBolsas(DM->Transacao1, bolsas, hoje);
            g.commit();
        }
        for (const BolsaConferencia &b : bolsas) {
            // Every bag gets SOROLIB 1 and the conference date.
            QCOMPARE(campo(b.controle, QStringLiteral("SOROLIB")), QStringLiteral("1"));
            QCOMPARE(valor(QStringLiteral("select DATASOROLIB from DOACOES where CONTROLE = :c"), {{"c", b.controle}})
                         .toDate(),
                     hoje);
        }

        // a second range whose last bag was put back to awaiting after the check
        QList<BolsaConferencia> outras;
        for (int i = 0; i < 3; ++i) {
            Doacao d;
            d.nBolsa = 101100 + i;
            d.sSorologia = QStringLiteral("L");
            outras.append({doacao(doador, d), d.nBolsa, d.sSorologia, 0});
        }
        // The last bag goes back to awaiting after the list was read. The whole range is then
        // refused as stale, and none of the three is marked, including the two that still matched.
        exec(QStringLiteral("update DOACOES set SSOROLOGIA = 'AG' where CONTROLE = :c"), {{"c", outras[2].controle}});
        bool velha = false;
        try {
            db::WriteGuard g(DM->Transacao1);
            sorologia::ConfereBolsas(DM->Transacao1, outras, hoje);
            g.commit();
        } catch (const db::DbError &e) {
            velha = e.isStaleRow();
        }
        QVERIFY(velha);
        for (const BolsaConferencia &b : outras)
            QCOMPARE(campo(b.controle, QStringLiteral("SOROLIB")), QStringLiteral("0"));

        // a bag conferred by another desk meanwhile: refused as well
        exec(QStringLiteral("update DOACOES set SSOROLOGIA = 'L' where CONTROLE = :c"), {{"c", outras[2].controle}});
        // The third bag is restored, but the second is now already conferred elsewhere. That also
        // makes the range stale, so the first stays unmarked and the second gets no conference
        // date.
        exec(QStringLiteral("update DOACOES set SOROLIB = 1 where CONTROLE = :c"), {{"c", outras[1].controle}});
        velha = false;
        try {
            db::WriteGuard g(DM->Transacao1);
            sorologia::ConfereBolsas(DM->Transacao1, outras, hoje);
            g.commit();
        } catch (const db::DbError &e) {
            velha = e.isStaleRow();
        }
        QVERIFY(velha);
        QCOMPARE(campo(outras[0].controle, QStringLiteral("SOROLIB")), QStringLiteral("0"));
        QVERIFY(valor(QStringLiteral("select DATASOROLIB from DOACOES where CONTROLE = :c"), {{"c", outras[1].controle}})
                    .isNull());
    }
};

QTEST_GUILESS_MAIN(TestSorologiaBanco)
#include "tst_sorologia_banco.moc"
