// The serology rules as tables: interpretation of a line, the save's counts and outcome,
// the decision written, the result letter's elements and the conference's range checks.
#include "laboratory/GradeSorologia.h"
#include "laboratory/InterpretacaoSorologia.h"
#include "laboratory/LaudoSorologia.h"
#include "laboratory/RegrasSorologia.h"

#include <QTest>

namespace {
// A null QVariant marks a field left blank. It is kept apart from zero because several rows expect
// different results for the two: a nucleic-acid line with an empty value reads "", while one with
// 0 reads "NÃO DETECTÁVEL".
const QVariant N; // an empty value
// Wraps a number in a QVariant so that a cell matches the QVariant type its column was declared
// with, and numbers and N can sit in the same columns.
QVariant v(double d) { return d; }
} // namespace

// Registering these rule types as metatypes lets QTest::addColumn store them in data columns and
// lets QFETCH read them back in the test slots.
Q_DECLARE_METATYPE(DesfechoSorologia)
Q_DECLARE_METATYPE(Decisao)
Q_DECLARE_METATYPE(AlteracaoSorologia)
Q_DECLARE_METATYPE(LinhaResultado)
Q_DECLARE_METATYPE(LinhaLaudo)
Q_DECLARE_METATYPE(BolsaConferencia)

class TestRegrasSorologia : public QObject {
    Q_OBJECT
private slots:
    // Each row gives an exam code, its value, its cut-off, the grey-zone percent, the picked text,
    // the bag number and the text InterpretaResultado must return. For example, code 1 with
    // cut-off 1.0 and 10 % gives the closed band 0.9 to 1.1: values in it read Inconclusivo,
    // values under it read Não Reagente and values over it read Reagente.
    void interpretacao_data()
    {
        QTest::addColumn<int>("exame");
        QTest::addColumn<QVariant>("vlrDO");
        QTest::addColumn<QVariant>("vlrCO");
        QTest::addColumn<QVariant>("perc");
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<int>("bolsa");
        QTest::addColumn<QString>("esperado");
        const QString NR = QStringLiteral("Não Reagente"), R = QStringLiteral("Reagente"),
                      I = QStringLiteral("Inconclusivo"), FR = QStringLiteral("Fracamente Reativo");
        // This number lies above every bag threshold used in the anti-HBc rows, so rows that use b
        // never reach the inverted scale.
        const int b = 100123; // bag numbers of this database start at 100000
        // grey zone of 10 % around a cut-off of 1: both limits belong to it
        QTest::newRow("grey: below the lower limit") << 1 << v(0.899) << v(1.0) << v(10) << "" << b << NR;
        // 1.0 minus 10 % gives 0.9. The band includes its lower limit, so a value of exactly 0.900
        // reads Inconclusivo and not Não Reagente.
        QTest::newRow("grey: on the lower limit") << 1 << v(0.900) << v(1.0) << v(10) << "" << b << I;
        QTest::newRow("grey: on the cut-off") << 1 << v(1.0) << v(1.0) << v(10) << "" << b << I;
        QTest::newRow("grey: on the upper limit") << 1 << v(1.100) << v(1.0) << v(10) << "" << b << I;
        // 1.0 plus 10 % gives 1.1, and 1.101 lies past it, so the line reads Reagente.
        QTest::newRow("grey: above the upper limit") << 1 << v(1.101) << v(1.0) << v(10) << "" << b << R;
        // limits whose computation carries binary error: a value typed on them is still on them
        QTest::newRow("grey: upper limit 0.33 of 0.3") << 9 << v(0.33) << v(0.3) << v(10) << "" << b << I;
        QTest::newRow("grey: just above 0.33") << 9 << v(0.3301) << v(0.3) << v(10) << "" << b << R;
        QTest::newRow("grey: lower limit 0.09 of 0.1") << 8 << v(0.09) << v(0.1) << v(10) << "" << b << I;
        QTest::newRow("grey: just below 0.09") << 8 << v(0.0899) << v(0.1) << v(10) << "" << b << NR;
        QTest::newRow("grey: lower limit 0.27 of 0.3") << 6 << v(0.27) << v(0.3) << v(10) << "" << b << I;
        // no grey zone: only the cut-off itself is inconclusive
        QTest::newRow("no percent: equal") << 11 << v(0.5) << v(0.5) << N << "" << b << I;
        QTest::newRow("no percent: below") << 11 << v(0.4999) << v(0.5) << N << "" << b << NR;
        QTest::newRow("no percent: above") << 11 << v(0.5001) << v(0.5) << N << "" << b << R;
        // values that cannot be read yet
        QTest::newRow("grey: cut-off 0") << 1 << v(0.5) << v(0.0) << v(10) << "" << b << "";
        QTest::newRow("grey: cut-off empty") << 1 << v(0.5) << N << v(10) << "" << b << "";
        QTest::newRow("grey: value 0") << 1 << v(0.0) << v(1.0) << v(10) << "" << b << "";
        QTest::newRow("grey: value empty") << 1 << N << v(1.0) << v(10) << "" << b << "";
        QTest::newRow("grey: value negative") << 1 << v(-0.2) << v(1.0) << v(10) << "" << b << "";
        QTest::newRow("grey: negative cut-off") << 1 << v(0.2) << v(-1.0) << v(10) << "" << b << "";
        // Code 2 still takes the measured path: 2.0 lies above the band's upper limit of 1.1, so
        // it reads Reagente.
        QTest::newRow("grey: inactive code 2 alike") << 2 << v(2.0) << v(1.0) << v(10) << "" << b << R;
        // anti-HBc on the old inverted scale below bag 69357, except three bags
        QTest::newRow("anti-HBc 69356 low: reactive") << 10 << v(0.1) << v(1.0) << v(10) << "" << 69356 << R;
        QTest::newRow("anti-HBc 69356 high: not reactive") << 10 << v(2.0) << v(1.0) << v(10) << "" << 69356 << NR;
        QTest::newRow("anti-HBc 69356 grey stays") << 10 << v(0.95) << v(1.0) << v(10) << "" << 69356 << I;
        QTest::newRow("anti-HBc 69356 lower limit") << 10 << v(0.9) << v(1.0) << v(10) << "" << 69356 << I;
        // 69357 is the first bag on the normal scale, so the same 0.1 now reads Não Reagente.
        QTest::newRow("anti-HBc 69357 low: not reactive") << 10 << v(0.1) << v(1.0) << v(10) << "" << 69357 << NR;
        QTest::newRow("anti-HBc 69358 high: reactive") << 10 << v(2.0) << v(1.0) << v(10) << "" << 69358 << R;
        // Bags 68930, 69321 and 69353 lie below the threshold but read on the normal scale. Bag
        // 68929, the neighbour of 68930, stays inverted, so the exceptions are exact bag numbers
        // and not a range.
        QTest::newRow("anti-HBc 68930 normal scale") << 10 << v(0.1) << v(1.0) << v(10) << "" << 68930 << NR;
        QTest::newRow("anti-HBc 69321 normal scale") << 10 << v(0.1) << v(1.0) << v(10) << "" << 69321 << NR;
        QTest::newRow("anti-HBc 69353 normal scale") << 10 << v(0.1) << v(1.0) << v(10) << "" << 69353 << NR;
        QTest::newRow("anti-HBc 68929 inverted") << 10 << v(0.1) << v(1.0) << v(10) << "" << 68929 << R;
        QTest::newRow("anti-HBc today's bags") << 10 << v(0.1) << v(1.0) << v(10) << "" << b << NR;
        // The inversion is tied to code 10 alone: code 8 on a bag older than the threshold reads
        // normally.
        QTest::newRow("other exam on an old bag") << 8 << v(0.1) << v(1.0) << v(10) << "" << 50000 << NR;
        // syphilis titres
        QTest::newRow("code 3: 0") << 3 << v(0.0) << v(1.0) << N << "" << b << "Não Reativo";
        QTest::newRow("code 3: empty reads 0") << 3 << N << v(1.0) << N << "" << b << "Não Reativo";
        QTest::newRow("code 3: 1:2") << 3 << v(1.2) << v(1.0) << N << "" << b << FR;
        QTest::newRow("code 3: 1:4") << 3 << v(1.4) << v(1.0) << N << "" << b << FR;
        // 1.8 lies under a cut-off of 5.0 yet reads Fracamente Reativo, so the titre match is
        // checked before the cut-off.
        QTest::newRow("code 3: 1:8") << 3 << v(1.8) << v(5.0) << N << "" << b << FR;
        // 1.16 lies above the cut-off of 1.0 but is still a listed titre, so the titre match wins
        // over Reagente.
        QTest::newRow("code 3: 1:16") << 3 << v(1.16) << v(1.0) << N << "" << b << FR;
        // 1.32 is not among the titres, so it falls to the cut-off test. A value equal to the
        // cut-off also reads Reagente, and one under it, such as 0.5, reads "".
        QTest::newRow("code 3: 1:32 over the cut-off") << 3 << v(1.32) << v(1.0) << N << "" << b << R;
        QTest::newRow("code 3: on the cut-off") << 3 << v(1.0) << v(1.0) << N << "" << b << R;
        QTest::newRow("code 3: below the cut-off") << 3 << v(0.5) << v(1.0) << N << "" << b << "";
        // nucleic-acid tests
        for (int cod : {12, 13, 14}) {
            QTest::addRow("NAT %d: empty", cod) << cod << N << v(0.0) << N << "" << b << "";
            QTest::addRow("NAT %d: 0", cod) << cod << v(0.0) << v(0.0) << N << "" << b << "NÃO DETECTÁVEL";
            QTest::addRow("NAT %d: positive", cod) << cod << v(0.001) << N << N << "" << b << "DETECTÁVEL";
            QTest::addRow("NAT %d: negative", cod) << cod << v(-1.0) << N << N << "" << b << "";
        }
        // list exams keep what was picked, whatever the values
        QTest::newRow("list 20: picked") << 20 << v(5.0) << v(1.0) << N << "Reagente" << b << R;
        QTest::newRow("list 26: picked") << 26 << v(0.0) << v(0.0) << N << "AS" << b << "AS";
        QTest::newRow("list 29: nothing picked") << 29 << v(5.0) << v(1.0) << v(10) << "" << b << "";
        // Code 19 ignores the picked "Positivo" and computes from its values: 5.0 lies above 1.1,
        // so it reads Reagente.
        QTest::newRow("code 19 is measured") << 19 << v(5.0) << v(1.0) << v(10) << "Positivo" << b << R;
    }
    // Copies the row into a ValoresLinha. Fields not set here keep their defaults, and the bag is
    // passed separately because only the anti-HBc rule reads it.
    void interpretacao()
    {
        QFETCH(int, exame);
        QFETCH(QVariant, vlrDO);
        QFETCH(QVariant, vlrCO);
        QFETCH(QVariant, perc);
        QFETCH(QString, escolhido);
        QFETCH(int, bolsa);
        QFETCH(QString, esperado);
        ValoresLinha l;
        l.codExame = exame;
        l.vlrDO = vlrDO;
        l.vlrCO = vlrCO;
        l.percInconclusivo = perc;
        l.resultadoEscolhido = escolhido;
        QCOMPARE(InterpretaResultado(l, bolsa), esperado);
    }

    // The save's counts, its outcome and when it cannot decide.
    void contagemEDesfecho_data()
    {
        // The third member of LinhaResultado is the forbid-autologous flag read by
        // DesfechoAutologo. Counting ignores it, so it is false throughout this table.
        QTest::addColumn<QList<LinhaResultado>>("linhas");
        QTest::addColumn<bool>("incompleto");
        QTest::addColumn<DesfechoSorologia>("desfecho");
        auto l = [](int c, const char *r) { return LinhaResultado {c, QString::fromUtf8(r), false}; };
        // An empty list counts as incomplete, yet its outcome is still Liberado.
        // DesfechoDaContagem does not look at completeness, so callers must check
        // LancamentoIncompleto first.
        QTest::newRow("no line at all") << QList<LinhaResultado> {} << true << DesfechoSorologia::Liberado;
        QTest::newRow("all negative") << QList<LinhaResultado> {l(1, "Não Reagente"), l(12, "NÃO DETECTÁVEL"),
                                                                l(3, "Não Reativo"), l(26, "AS"), l(20, "Negativo")}
                                      << false << DesfechoSorologia::Liberado;
        QTest::newRow("one empty") << QList<LinhaResultado> {l(1, "Não Reagente"), l(8, "")} << true
                                   << DesfechoSorologia::Liberado;
        // A text of only spaces counts as empty, so the line makes the entry incomplete.
        QTest::newRow("blank reads empty") << QList<LinhaResultado> {l(8, "  ")} << true << DesfechoSorologia::Liberado;
        // Fracamente Reativo counts as inconclusive, which is enough to turn the outcome from
        // Liberado to Inconclusivo.
        QTest::newRow("weakly reactive only") << QList<LinhaResultado> {l(1, "Não Reagente"), l(3, "Fracamente Reativo")}
                                              << false << DesfechoSorologia::Inconclusivo;
        QTest::newRow("inconclusive") << QList<LinhaResultado> {l(9, "Inconclusivo")} << false << DesfechoSorologia::Inconclusivo;
        // Indeterminado counts as inconclusive under a code below 20 as well as under a list code.
        QTest::newRow("indeterminate below 20") << QList<LinhaResultado> {l(9, "Indeterminado")} << false
                                                << DesfechoSorologia::Inconclusivo;
        QTest::newRow("indeterminate list") << QList<LinhaResultado> {l(21, "Indeterminado")} << false
                                            << DesfechoSorologia::Inconclusivo;
        // Reactive takes precedence over inconclusive, and inconclusive over released, whatever
        // the order of the lines.
        QTest::newRow("reactive beats inconclusive") << QList<LinhaResultado> {l(9, "Inconclusivo"), l(11, "Reagente")}
                                                     << false << DesfechoSorologia::Reagente;
        QTest::newRow("detected") << QList<LinhaResultado> {l(12, "DETECTÁVEL")} << false << DesfechoSorologia::Reagente;
        // For list codes, Positivo, SS, or a text starting with "Reagente" (as in "Reagente 1:8")
        // count as reactive.
        QTest::newRow("list positive") << QList<LinhaResultado> {l(26, "Positivo")} << false << DesfechoSorologia::Reagente;
        QTest::newRow("list SS") << QList<LinhaResultado> {l(26, "SS")} << false << DesfechoSorologia::Reagente;
        QTest::newRow("list Reagente...") << QList<LinhaResultado> {l(25, "Reagente 1:8")} << false << DesfechoSorologia::Reagente;
        // Positivo under a measured code and Fracamente Reativo under a list code are not counted,
        // so both leave the outcome at Liberado.
        QTest::newRow("Positivo below 20 is not counted") << QList<LinhaResultado> {l(8, "Positivo")} << false
                                                          << DesfechoSorologia::Liberado;
        QTest::newRow("Fracamente list not counted") << QList<LinhaResultado> {l(20, "Fracamente Reativo")} << false
                                                     << DesfechoSorologia::Liberado;
    }
    // The line count must equal the list size, blank lines included, since those are still lines.
    void contagemEDesfecho()
    {
        QFETCH(QList<LinhaResultado>, linhas);
        QFETCH(bool, incompleto);
        QFETCH(DesfechoSorologia, desfecho);
        const ContagemSorologia c = ContaResultados(linhas);
        QCOMPARE(c.linhas, linhas.size());
        QCOMPARE(LancamentoIncompleto(c), incompleto);
        QCOMPARE(DesfechoDaContagem(c), desfecho);
    }

    // Only the reactive and inconclusive outcomes have a warning header. A released outcome gives
    // an empty string.
    void cabecalhos()
    {
        QCOMPARE(CabecalhoDesfecho(DesfechoSorologia::Reagente), QStringLiteral("Atenção! Sorologia com Resultado(s) Reagente(s)"));
        QCOMPARE(CabecalhoDesfecho(DesfechoSorologia::Inconclusivo),
                 QStringLiteral("Atenção! Sorologia com Resultado(s) Inconclusivo(s)"));
        QCOMPARE(CabecalhoDesfecho(DesfechoSorologia::Liberado), QString());
    }

    // Only exams that forbid autologous use count; reactive ends the walk, inconclusive goes on.
    void autologa_data()
    {
        // Lines whose flag is false are skipped entirely: the reactive syphilis line in the first
        // row does not stop the autologous use.
        QTest::addColumn<QList<LinhaResultado>>("linhas");
        QTest::addColumn<DesfechoSorologia>("desfecho");
        auto l = [](int c, const char *r, bool proibe) { return LinhaResultado {c, QString::fromUtf8(r), proibe}; };
        QTest::newRow("reactive of an exam allowing autologous use")
            << QList<LinhaResultado> {l(3, "Reagente", false), l(1, "Não Reagente", true)} << DesfechoSorologia::Liberado;
        QTest::newRow("reactive of a forbidding exam") << QList<LinhaResultado> {l(11, "Reagente", true)}
                                                       << DesfechoSorologia::Reagente;
        // The walk goes on past an inconclusive line, so a later reactive line still sets
        // Reagente.
        QTest::newRow("inconclusive then reactive") << QList<LinhaResultado> {l(9, "Inconclusivo", true),
                                                                              l(11, "Reagente", true)}
                                                    << DesfechoSorologia::Reagente;
        // Fracamente Reativo counts as inconclusive here as well.
        QTest::newRow("inconclusive only") << QList<LinhaResultado> {l(9, "Fracamente Reativo", true)}
                                           << DesfechoSorologia::Inconclusivo;
        // For list codes, Positivo or a text starting with Reagente count as reactive and
        // Indeterminado as inconclusive, in the same way as in the counts.
        QTest::newRow("list positive") << QList<LinhaResultado> {l(20, "Positivo", true)} << DesfechoSorologia::Reagente;
        QTest::newRow("list Reagente...") << QList<LinhaResultado> {l(28, "Reagente", true)} << DesfechoSorologia::Reagente;
        QTest::newRow("list indeterminate") << QList<LinhaResultado> {l(28, "Indeterminado", true)}
                                            << DesfechoSorologia::Inconclusivo;
        QTest::newRow("detected NAT") << QList<LinhaResultado> {l(12, "DETECTÁVEL", true)} << DesfechoSorologia::Reagente;
    }
    void autologa()
    {
        QFETCH(QList<LinhaResultado>, linhas);
        QFETCH(DesfechoSorologia, desfecho);
        QCOMPARE(DesfechoAutologo(linhas), desfecho);
    }

    // The eight texts in the first list ask for a new sample, and the seven in the second do not.
    void repeticaoNaProximaAmostra_data()
    {
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<bool>("repete");
        for (const char *r : {"Positivo", "SS", "Indeterminado", "Reagente", "DETECTÁVEL", "Inconclusivo",
                              "Fracamente Reativo", "Reagente 1:4"})
            QTest::newRow(r) << QString::fromUtf8(r) << true;
        // Lowercase "reagente" does not repeat while "Reagente 1:4" does, so the match is
        // case-sensitive and works on the start of the text. An empty row name is replaced because
        // QTest needs a readable name.
        for (const char *r : {"Não Reagente", "NÃO DETECTÁVEL", "Não Reativo", "Negativo", "AS", "", "reagente"})
            QTest::newRow(*r ? r : "empty") << QString::fromUtf8(r) << false;
    }
    void repeticaoNaProximaAmostra()
    {
        QFETCH(QString, resultado);
        QFETCH(bool, repete);
        QCOMPARE(RepeteNaProximaAmostra(resultado), repete);
    }

    // What each decision writes on the donation.
    void decisao_data()
    {
        // Only the seven fields compared in decisao are set, and every other field of each
        // expected value keeps its default.
        QTest::addColumn<Decisao>("decisao");
        QTest::addColumn<int>("amostra");
        QTest::addColumn<bool>("autologa");
        QTest::addColumn<DesfechoSorologia>("desfechoAutologo");
        QTest::addColumn<AlteracaoSorologia>("esperado");
        // Releasing sample 1 writes status L, sets the first date and releases the donation if it
        // is complete. lib2 makes the same decision on a later sample and moves the date to the
        // second field.
        AlteracaoSorologia lib1;
        lib1.sSorologia = QStringLiteral("L");
        lib1.dataSorologia = true;
        lib1.statusLiberadoSeCompleto = true;
        AlteracaoSorologia lib2 = lib1;
        lib2.dataSorologia = false;
        lib2.dataSorologia2 = true;
        // A second sample sets its flag and the first date. A third sample sets its flag and the
        // second date. Neither writes a status.
        AlteracaoSorologia seg;
        seg.segundaAmostra = true;
        seg.dataSorologia = true;
        AlteracaoSorologia ter;
        ter.terceiraAmostra = true;
        ter.dataSorologia2 = true;
        // A definitive decision writes ID, sets the first date and marks the donation unfit if it
        // is still waiting, whatever the sample number.
        AlteracaoSorologia def;
        def.sSorologia = QStringLiteral("ID");
        def.dataSorologia = true;
        def.statusInaptoSeAguardando = true;
        AlteracaoSorologia autoLib2 = lib2;
        autoLib2.dataSorologia = true; // the definitive result dates the first decision too
        QTest::newRow("released, sample 1") << Decisao::Liberar << 1 << false << DesfechoSorologia::Reagente << lib1;
        QTest::newRow("released, sample 2") << Decisao::Liberar << 2 << false << DesfechoSorologia::Reagente << lib2;
        // For a plain release, the autologous flag and its outcome change nothing: sample 3 with a
        // reactive autologous outcome still gives lib2.
        QTest::newRow("released, sample 3") << Decisao::Liberar << 3 << true << DesfechoSorologia::Reagente << lib2;
        QTest::newRow("second sample") << Decisao::SegundaAmostra << 1 << false << DesfechoSorologia::Liberado << seg;
        // The autologous flag does not change a request for a second sample.
        QTest::newRow("second sample, autologous") << Decisao::SegundaAmostra << 1 << true << DesfechoSorologia::Liberado << seg;
        QTest::newRow("third sample") << Decisao::TerceiraAmostra << 2 << false << DesfechoSorologia::Liberado << ter;
        QTest::newRow("definitive") << Decisao::Definitivo << 1 << false << DesfechoSorologia::Liberado << def;
        QTest::newRow("definitive, sample 2") << Decisao::Definitivo << 2 << false << DesfechoSorologia::Liberado << def;
        QTest::newRow("definitive autologous, reactive") << Decisao::Definitivo << 1 << true << DesfechoSorologia::Reagente << def;
        QTest::newRow("definitive autologous, inconclusive") << Decisao::Definitivo << 1 << true
                                                             << DesfechoSorologia::Inconclusivo << def;
        // A definitive decision on an autologous donation whose forbidding exams came out released
        // is written as a release instead. On sample 2 both dates are set.
        QTest::newRow("definitive autologous, allowed, sample 1") << Decisao::Definitivo << 1 << true
                                                                  << DesfechoSorologia::Liberado << lib1;
        QTest::newRow("definitive autologous, allowed, sample 2") << Decisao::Definitivo << 2 << true
                                                                  << DesfechoSorologia::Liberado << autoLib2;
    }
    void decisao()
    {
        QFETCH(Decisao, decisao);
        QFETCH(int, amostra);
        QFETCH(bool, autologa);
        QFETCH(DesfechoSorologia, desfechoAutologo);
        QFETCH(AlteracaoSorologia, esperado);
        // Rather than comparing the whole structure, the test compares field by field, so QCOMPARE
        // names the exact field that differs.
        const AlteracaoSorologia a = DecideAlteracao(decisao, amostra, autologa, desfechoAutologo);
        QCOMPARE(a.sSorologia, esperado.sSorologia);
        QCOMPARE(a.segundaAmostra, esperado.segundaAmostra);
        QCOMPARE(a.terceiraAmostra, esperado.terceiraAmostra);
        QCOMPARE(a.dataSorologia, esperado.dataSorologia);
        QCOMPARE(a.dataSorologia2, esperado.dataSorologia2);
        QCOMPARE(a.statusLiberadoSeCompleto, esperado.statusLiberadoSeCompleto);
        QCOMPARE(a.statusInaptoSeAguardando, esperado.statusInaptoSeAguardando);
    }

    void terceiraAmostraEDescarte()
    {
        // A third sample is allowed only when the current sample is the second.
        QVERIFY(!TerceiraAmostraPermitida(1));
        QVERIFY(TerceiraAmostraPermitida(2));
        QVERIFY(!TerceiraAmostraPermitida(3));
        // Whenever the first argument is true the code is 157, whatever the second. The second
        // argument alone gives 156, and neither gives 0.
        QCOMPARE(MotivoDescarteAutomatico(true, true), 157);
        QCOMPARE(MotivoDescarteAutomatico(true, false), 157);
        QCOMPARE(MotivoDescarteAutomatico(false, true), 156);
        QCOMPARE(MotivoDescarteAutomatico(false, false), 0);
        // today is passed in, so the result does not depend on the clock. Dates up to the first
        // one shown give an invalid QDate, and one day later returns the given today.
        const QDate hoje(2026, 5, 4);
        QCOMPARE(DataBaixaDescarte(QDate(2003, 12, 20), hoje), QDate());
        QCOMPARE(DataBaixaDescarte(QDate(2003, 12, 21), hoje), hoje);
        QCOMPARE(DataBaixaDescarte(QDate(1999, 1, 1), hoje), QDate());
    }

    void resultadoNegativo()
    {
        // Exactly these four texts are negative. The match is exact and case-sensitive, so "NÃO
        // REAGENTE", "AS" and the empty text are not negative.
        for (const char *r : {"Não Reagente", "NÃO DETECTÁVEL", "Não Reativo", "Negativo"})
            QVERIFY2(ResultadoNegativo(QString::fromUtf8(r)), r);
        for (const char *r : {"", "Reagente", "Inconclusivo", "Fracamente Reativo", "AS", "Indeterminado", "NÃO REAGENTE"})
            QVERIFY2(!ResultadoNegativo(QString::fromUtf8(r)), r);
    }

    // Each triple of the letter: from its first code, replaced by its second code when that
    // one has a result; the nucleic-acid results; haemoglobin S or the solubility test.
    void laudo_data()
    {
        // Each expected entry is "element=text". Only the entries listed are checked, while laudo
        // also checks the total number of elements.
        QTest::addColumn<QList<LinhaLaudo>>("linhas");
        QTest::addColumn<QString>("solubilidade");
        QTest::addColumn<QStringList>("esperado"); // element=text, only those asserted
        auto l = [](int c, const char *r, QVariant d = QVariant(), QVariant co = QVariant()) {
            return LinhaLaudo {c, QString::fromUtf8(r), d, co};
        };
        // Each triple pairs an element name with its first and its second exam code. Every name
        // yields three elements: the name itself, the name followed by DO, and the name followed
        // by CO.
        struct T { const char *e; int a, b; };
        const T trincas[] = {{"ppSifilis", 3, 25}, {"ppChagas", 6, 23}, {"ppAgHBs", 8, 27}, {"ppAntiHBc", 10, 29},
                             {"ppHepatiteC", 9, 28}, {"ppHTLV", 1, 21},  {"ppHIVII", 11, 20}};
        for (const T &t : trincas) {
            const QString e = QString::fromLatin1(t.e);
            // Values are written with a comma and four decimals: 0.1234 becomes "0,1234" and 1.0
            // becomes "1,0000".
            QTest::addRow("%s: first code", t.e)
                << QList<LinhaLaudo> {l(t.a, "Não Reagente", 0.1234, 1.0)} << QString()
                << QStringList {e + "=Não Reagente", e + "DO=0,1234", e + "CO=1,0000"};
            // When the second code has a result, its text and both of its values replace those of
            // the first code: 12.5 becomes "12,5000".
            QTest::addRow("%s: second code replaces", t.e)
                << QList<LinhaLaudo> {l(t.a, "Inconclusivo", 0.95, 1.0), l(t.b, "Reagente", 12.5, 0.8)} << QString()
                << QStringList {e + "=Reagente", e + "DO=12,5000", e + "CO=0,8000"};
            // A second code with an empty text does not replace the first, even though its values
            // of 0.0 are present.
            QTest::addRow("%s: second code without result", t.e)
                << QList<LinhaLaudo> {l(t.a, "Reagente", 2.0, 1.0), l(t.b, "", 0.0, 0.0)} << QString()
                << QStringList {e + "=Reagente", e + "DO=2,0000", e + "CO=1,0000"};
            QTest::addRow("%s: second code only", t.e)
                << QList<LinhaLaudo> {l(t.b, "Não Reagente", 0.0, 0.0)} << QString()
                << QStringList {e + "=Não Reagente", e + "DO=0,0000", e + "CO=0,0000"};
            // With no lines, all three elements are still written, as empty texts.
            QTest::addRow("%s: none", t.e) << QList<LinhaLaudo> {} << QString()
                                           << QStringList {e + "=", e + "DO=", e + "CO="};
        }
        // Codes 12, 13 and 14 fill ppNATHIV, ppNATHCV and ppNATHBC with their texts.
        QTest::newRow("nucleic-acid results")
            << QList<LinhaLaudo> {l(12, "NÃO DETECTÁVEL", 0.0), l(13, "DETECTÁVEL", 3.0), l(14, "NÃO DETECTÁVEL", 0.0)}
            << QString()
            << QStringList {"ppNATHIV=NÃO DETECTÁVEL", "ppNATHCV=DETECTÁVEL", "ppNATHBC=NÃO DETECTÁVEL"};
        // A code 26 text takes precedence over the solubility test. When code 26 is empty or
        // missing, the solubility text fills ppTRIAHEMO.
        QTest::newRow("haemoglobin S result") << QList<LinhaLaudo> {l(26, "AS")} << QStringLiteral("Negativo")
                                              << QStringList {"ppTRIAHEMO=AS"};
        QTest::newRow("haemoglobin S from the solubility test") << QList<LinhaLaudo> {l(26, "")}
                                                                << QStringLiteral("Positivo")
                                                                << QStringList {"ppTRIAHEMO=Positivo"};
        QTest::newRow("no haemoglobin S line") << QList<LinhaLaudo> {} << QStringLiteral("Negativo")
                                               << QStringList {"ppTRIAHEMO=Negativo"};
        // codes outside the letter's tables are left out, never written elsewhere
        QTest::newRow("codes outside 1..30")
            << QList<LinhaLaudo> {l(0, "Reagente", 9.0, 9.0), l(31, "Reagente", 9.0, 9.0), l(-3, "Reagente"),
                                  l(3, "Não Reativo", 0.0, 1.0)}
            << QString() << QStringList {"ppSifilis=Não Reativo", "ppHTLV=", "ppHIVII=", "ppTRIAHEMO="};
    }
    void laudo()
    {
        // Collects the pairs by name and fails on a repeated name, so a later pair can never
        // silently overwrite an earlier one.
        QFETCH(QList<LinhaLaudo>, linhas);
        QFETCH(QString, solubilidade);
        QFETCH(QStringList, esperado);
        const auto elementos = ElementosLaudo(MontaTabelasLaudo(linhas, solubilidade));
        QHash<QString, QString> porNome;
        for (const auto &p : elementos) {
            QVERIFY2(!porNome.contains(p.first), qPrintable(p.first)); // each element written once
            porNome.insert(p.first, p.second);
        }
        // The total is 25: 21 elements from the seven triples, three nucleic-acid elements and
        // ppTRIAHEMO.
        QCOMPARE(porNome.size(), 7 * 3 + 4);
        QVERIFY(!porNome.contains(QStringLiteral("ppHIVI"))); // left as the template has it
        for (const QString &e : esperado) {
            // The name is taken before the first '='. The text is everything after it, so any
            // further '=' would stay in the text.
            const QString nome = e.section(QLatin1Char('='), 0, 0), texto = e.section(QLatin1Char('='), 1);
            QVERIFY2(porNome.contains(nome), qPrintable(nome));
            QCOMPARE(porNome.value(nome), texto);
        }
    }

    // What a value typed in a grid cell reads as; anything else is refused.
    void valorDigitado_data()
    {
        // The value column holds the number expected once the text is accepted; a null value means
        // the cell reads as empty.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QVariant>("valor");
        // A comma and a point both act as the decimal mark, and the whole part may be missing, as
        // in ",5" and "-,5". A trailing mark with no decimals is accepted.
        QTest::newRow("comma") << "0,1234" << true << QVariant(0.1234);
        QTest::newRow("point") << "1.16" << true << QVariant(1.16);
        QTest::newRow("no leading digit") << ",5" << true << QVariant(0.5);
        QTest::newRow("negative") << "-0,5" << true << QVariant(-0.5);
        QTest::newRow("negative, no leading digit") << "-,5" << true << QVariant(-0.5);
        QTest::newRow("trailing mark") << "12," << true << QVariant(12.0);
        // An empty text, blanks or a lone sign are accepted but yield a null value.
        QTest::newRow("empty") << "" << true << QVariant();
        QTest::newRow("blank") << "  " << true << QVariant();
        QTest::newRow("sign only") << "-" << true << QVariant();
        // The 4 passed to textoParaValor caps the decimals, so five decimals are refused.
        // Thousands separators, letters and a second mark are refused too.
        QTest::newRow("five decimals") << "0,12345" << false << QVariant();
        QTest::newRow("thousands") << "1.234,5" << false << QVariant();
        QTest::newRow("letters") << "1a" << false << QVariant();
        QTest::newRow("two marks") << "1,2,3" << false << QVariant();
    }
    void valorDigitado()
    {
        QFETCH(QString, texto);
        QFETCH(bool, aceito);
        QFETCH(QVariant, valor);
        // v starts as a string, so an accepted row that expects null proves the function cleared
        // it. Refused rows do not check v.
        QVariant v = QStringLiteral("intocado");
        QCOMPARE(textoParaValor(texto, 4, &v), aceito);
        if (!aceito)
            return;
        QCOMPARE(v.isNull(), valor.isNull());
        if (!valor.isNull())
            QCOMPARE(v.toDouble(), valor.toDouble());
    }

    void tabelasLaudoSoDe1a30()
    {
        int i = -1;
        // Codes outside 1 to 30 return false and leave *i untouched, which is why i keeps its -1.
        QVERIFY(!TabelasLaudo::slot(0, &i));
        QVERIFY(!TabelasLaudo::slot(31, &i));
        QVERIFY(!TabelasLaudo::slot(-1, &i));
        QCOMPARE(i, -1);
        // Code 1 maps to index 0 and code 30 maps to index 29.
        QVERIFY(TabelasLaudo::slot(1, &i));
        QCOMPARE(i, 0);
        QVERIFY(TabelasLaudo::slot(30, &i));
        QCOMPARE(i, 29);
        // Code 30 lands in the last slot, and code 31 is dropped without being written past the
        // end of the table.
        const TabelasLaudo t = MontaTabelasLaudo({{30, QStringLiteral("X"), 1.0, 2.0}, {31, QStringLiteral("Y"), {}, {}}},
                                                 QString());
        QCOMPARE(t.resultado[29], QStringLiteral("X"));
    }

    // The conference's range: the field checks in order, then the first bag that stops it.
    void faixaConferencia_data()
    {
        // The field column holds the FaixaBolsas field to focus, cast to int.
        QTest::addColumn<int>("inicial");
        QTest::addColumn<int>("final");
        QTest::addColumn<int>("campo");
        QTest::addColumn<QString>("mensagem");
        // The message texts are compared exactly, including their spacing.
        const QString zero = QStringLiteral("Nº da Bolsa deve ser  maior que 0!");
        // The zero check looks at the initial field first, so when both are 0 only the initial
        // field is reported.
        QTest::newRow("initial 0") << 0 << 5 << int(FaixaBolsas::Inicial) << zero;
        QTest::newRow("both 0") << 0 << 0 << int(FaixaBolsas::Inicial) << zero;
        QTest::newRow("final 0") << 5 << 0 << int(FaixaBolsas::Final) << zero;
        // A final bag below the initial one is reported on the initial field. An equal pair is a
        // valid range of one bag.
        QTest::newRow("final below initial") << 6 << 5 << int(FaixaBolsas::Inicial)
                                             << QStringLiteral("Nº Bolsa Inicial não deve ser  maior que o Nº da Bolsa Final!");
        QTest::newRow("one bag") << 100 << 100 << int(FaixaBolsas::Nenhum) << QString();
        QTest::newRow("range") << 100 << 105 << int(FaixaBolsas::Nenhum) << QString();
    }
    void faixaConferencia()
    {
        QFETCH(int, inicial);
        QFETCH(int, final);
        QFETCH(int, campo);
        QFETCH(QString, mensagem);
        const FaixaBolsas f = VerificaFaixa(inicial, final);
        QCOMPARE(int(f.campo), campo);
        QCOMPARE(f.mensagem, mensagem);
        // ok() must be true exactly when there is no message.
        QCOMPARE(f.ok(), mensagem.isEmpty());
    }

    void bolsasConferencia_data()
    {
        QTest::addColumn<QList<BolsaConferencia>>("bolsas");
        QTest::addColumn<QString>("mensagem");
        // The first member is filled with ten times the bag number only so that it differs from
        // it. The message shows the second member, 103 and not 1030.
        auto b = [](int n, const char *s, int lib) { return BolsaConferencia {n * 10, n, QString::fromLatin1(s), lib}; };
        // Bags with status L, ID or IP pass, and so does a single ID bag.
        QTest::newRow("decided bags pass") << QList<BolsaConferencia> {b(100, "L", 0), b(101, "ID", 0), b(102, "IP", 0)}
                                           << QString();
        QTest::newRow("one bag decided ID") << QList<BolsaConferencia> {b(100, "ID", 0)} << QString();
        // A bag with status AG stops the conference. The message puts a carriage return before the
        // situation, and only the first AG bag is named.
        QTest::newRow("a bag awaiting") << QList<BolsaConferencia> {b(100, "L", 0), b(103, "AG", 0), b(104, "AG", 0)}
                                        << QStringLiteral("Bolsa Nº[103] não está liberada\rSua Situação é [AG]");
        // A nonzero last member means the bag was already conferred, and this is checked before
        // its status: an AG bag conferred earlier reports "já Liberada".
        QTest::newRow("a bag conferred earlier") << QList<BolsaConferencia> {b(100, "L", 0), b(101, "L", 1)}
                                                 << QStringLiteral("Bolsa Nº[101] já Liberada");
        QTest::newRow("conferred awaiting: conferred first") << QList<BolsaConferencia> {b(100, "AG", 1)}
                                                             << QStringLiteral("Bolsa Nº[100] já Liberada");
        // Bags are checked in list order, and the first one that stops the conference gives the
        // message.
        QTest::newRow("first stop wins") << QList<BolsaConferencia> {b(100, "AG", 0), b(101, "L", 1)}
                                         << QStringLiteral("Bolsa Nº[100] não está liberada\rSua Situação é [AG]");
    }
    void bolsasConferencia()
    {
        QFETCH(QList<BolsaConferencia>, bolsas);
        QFETCH(QString, mensagem);
        QCOMPARE(RecusaConferencia(bolsas), mensagem);
    }
};

// Runs the tests under a QCoreApplication, with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRegrasSorologia)
#include "tst_regras_sorologia.moc"
