// Release rules as tables: the checks of the first reading in their order with their
// texts, the automatic discards, the cross-check of the second reading, and the texts
// the release label receives (solution by donation date, the exam lists).
#include "processing/RegrasLiberacao.h"

#include <QTest>

// Exercises the release rules with Qt data-driven tables: result classification, the list of
// problem results, the first- and second-reading decisions and the label texts. apta() builds a
// row that passes every first-reading check. Each rotina1 row changes one or two of its fields, so
// the expected outcome shows which check answers when several could. Two fixed serology lists are
// shared across the tables: one holding only non-reactive results, the other holding two problem
// results in two samples. The custom types are declared as metatypes so they can serve as table
// columns.
Q_DECLARE_METATYPE(LinhaLiberacao)
Q_DECLARE_METATYPE(DecisaoLiberacao::Acao)
Q_DECLARE_METATYPE(QList<LinhaSorologia>)

namespace {
// Every status is "L", there is no pending second sample and no self-exclusion, the antibody
// screen is negative, blood group is O+, and serology conference (soroLib 1) and weighing (peso
// 290) are done. The result is a pending CH (product 2) that is released.
LinhaLiberacao apta()
{
    LinhaLiberacao l;
    l.sTriagem = l.sFracionamento = l.sSorologia = l.status = QStringLiteral("L");
    l.segundaAmostra = QStringLiteral("N");
    l.autoExclusao = QStringLiteral("N");
    l.anticorpo1 = QStringLiteral("Negativo");
    l.gs = QStringLiteral("O+");
    l.situacao = QStringLiteral("Pendente");
    l.soroLib = 1;
    l.peso = 290;
    l.codProduto = 2;
    return l;
}
// Each entry is sample, exam name and result.
const QList<LinhaSorologia> kNegativas = {{"1", "Chagas", "Não Reagente"}, {"1", "HIV", "Não Reagente"}};
// Only HIV "Reagente" and Sífilis "Inconclusivo" count as problems. Chagas is non-reactive and
// must not appear in problem lists.
const QList<LinhaSorologia> kReagente = {{"1", "Chagas", "Não Reagente"}, {"1", "HIV", "Reagente"},
                                         {"2", "Sífilis", "Inconclusivo"}};
} // namespace

class TestRegrasLiberacao : public QObject {
    Q_OBJECT
private slots:
    void problemas_data()
    {
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<bool>("problema");
        for (const char *r : {"Reagente", "DETECTÁVEL", "Positivo", "SS", "Reagente Fraco", "Inconclusivo",
                              "Fracamente Reativo", "Indeterminado"})
            QTest::newRow(r) << QString::fromUtf8(r) << true;
        // Matching is case-sensitive: "reagente" in lower case is not a problem while "Reagente"
        // is, and an empty result is not one either.
        for (const char *r : {"Não Reagente", "NÃO DETECTÁVEL", "Negativo", "AS", "", "reagente"})
            QTest::newRow(r) << QString::fromUtf8(r) << false;
    }
    void problemas()
    {
        QFETCH(QString, resultado);
        QFETCH(bool, problema);
        QCOMPARE(resultadoProblema(resultado), problema);
    }

    void listaDeProblemas()
    {
        // Each problem line ends with "\r", including the last. Non-problem entries add nothing,
        // so an all-negative list gives an empty string.
        QCOMPARE(listaProblemas(kReagente),
                 QStringLiteral("Amostra: 1 Exame: HIV Resultado: Reagente\rAmostra: 2 Exame: Sífilis Resultado: "
                                "Inconclusivo\r"));
        QCOMPARE(listaProblemas(kNegativas), QString());
    }

    void rotina1_data()
    {
        using A = DecisaoLiberacao::Acao;
        QTest::addColumn<LinhaLiberacao>("linha");
        QTest::addColumn<QList<LinhaSorologia>>("sorologia");
        QTest::addColumn<A>("acao");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("motivo");
        const QString naoLib = QStringLiteral("Bolsa não liberada!\rFavor Consultar Histórico da Doação");
        const QString inapta = QStringLiteral("Bolsa Inapta na Sorologia:\rAmostra: 1 Exame: HIV Resultado: "
                                              "Reagente\rAmostra: 2 Exame: Sífilis Resultado: Inconclusivo\r");
        LinhaLiberacao l = apta();
        QTest::newRow("apta") << l << kNegativas << A::Libera << QString() << 0;
        // A unit already "Liberada" passes the first reading again rather than being refused.
        l = apta(); l.situacao = QStringLiteral("Liberada");
        QTest::newRow("liberada passa de novo") << l << kNegativas << A::Libera << QString() << 0;
        // With serology status "ID" the refusal lists the problem results from the serology list,
        // not the generic text.
        l = apta(); l.sSorologia = QStringLiteral("ID");
        QTest::newRow("sorologia ID") << l << kReagente << A::Recusa << inapta << 0;
        // Status "AG" with a second sample pending gets the awaiting-serology text. Without it
        // (next row) the generic not-released text is shown.
        l = apta(); l.sSorologia = QStringLiteral("AG"); l.segundaAmostra = QStringLiteral("S");
        QTest::newRow("aguarda segunda amostra")
            << l << kNegativas << A::Recusa
            << QStringLiteral("Bolsa aguardando Sorologia.\rFavor Consultar Histórico da Doação") << 0;
        l = apta(); l.sSorologia = QStringLiteral("AG");
        QTest::newRow("sorologia AG") << l << kNegativas << A::Recusa << naoLib << 0;
        l = apta(); l.sTriagem = QStringLiteral("IP");
        QTest::newRow("triagem IP") << l << kNegativas << A::Recusa << naoLib << 0;
        l = apta(); l.status = QStringLiteral("AG");
        QTest::newRow("STATUS da doação não L") << l << kNegativas << A::Recusa << naoLib << 0;
        l = apta(); l.status = QStringLiteral("ID");
        QTest::newRow("STATUS ID") << l << kNegativas << A::Recusa << naoLib << 0;
        // With no conference the text depends on the results: non-reactive results ask for the
        // conference, while problem results give the inapt-serology list instead.
        l = apta(); l.soroLib = 0;
        QTest::newRow("sem conferência, negativas")
            << l << kNegativas << A::Recusa << QStringLiteral("Conferência de Sorologia não realizada!") << 0;
        QTest::newRow("sem conferência, reagentes") << l << kReagente << A::Recusa << inapta << 0;
        l = apta(); l.peso = 0;
        QTest::newRow("sem pesagem")
            << l << kNegativas << A::Recusa << QStringLiteral("Rotina 2 do Fracionamento não realizada!") << 0;
        l = apta(); l.gs.clear();
        QTest::newRow("sem tipagem")
            << l << kNegativas << A::Recusa << QStringLiteral("Bolsa sem lançar na ImunoHematologia!") << 0;
        // Self-exclusion with no weighing is refused for the weighing, so the missing weighing is
        // reported before the discard is offered.
        l = apta(); l.autoExclusao = QStringLiteral("S"); l.peso = 0;
        QTest::newRow("pesagem antes da auto-exclusão")
            << l << kNegativas << A::Recusa << QStringLiteral("Rotina 2 do Fracionamento não realizada!") << 0;
        // Self-exclusion offers a discard with reason 154. The reason is 0 on every row that does
        // not discard.
        l = apta(); l.autoExclusao = QStringLiteral("S");
        QTest::newRow("auto-exclusão")
            << l << kNegativas << A::ConfirmaDescarte
            << QStringLiteral("Atenção! Produto será Descartado.\rBolsa com Auto-Exclusão. Confirma?") << 154;
        const QString anticorpo = QStringLiteral(
            "Atenção! Produto será Descartado.\rPesquisa de Anticorpo Irregular com resultado Positivo. Confirma?");
        // Any antibody result starting like "Positivo Quente" counts as positive. Plasma (4) and
        // platelets (3) are discarded with reason 150, while red cells (2) are released.
        l = apta(); l.anticorpo1 = QStringLiteral("Positivo Quente"); l.codProduto = 4;
        QTest::newRow("PAI positiva plasma") << l << kNegativas << A::ConfirmaDescarte << anticorpo << 150;
        l.codProduto = 3;
        QTest::newRow("PAI positiva plaquetas") << l << kNegativas << A::ConfirmaDescarte << anticorpo << 150;
        l.codProduto = 2;
        QTest::newRow("PAI positiva hemácias passa") << l << kNegativas << A::Libera << QString() << 0;
        // An already discarded unit is refused as discarded, so the situation is checked before a
        // self-exclusion discard is offered.
        l = apta(); l.autoExclusao = QStringLiteral("S"); l.situacao = QStringLiteral("Descartado");
        QTest::newRow("auto-exclusão já descartada não se descarta de novo")
            << l << kNegativas << A::Recusa << QStringLiteral("Atenção! Produto Descartado.") << 0;
        // For a used unit the positive antibody screen does not lead to a discard. The situation
        // refusal that keeps the unit as it is wins.
        l = apta(); l.anticorpo1 = QStringLiteral("Positivo"); l.codProduto = 4; l.situacao = QStringLiteral("Utilizado");
        QTest::newRow("PAI positiva em plasma já usado")
            << l << kNegativas << A::RecusaMantem
            << QStringLiteral("Atenção! Produto não pode ser liberado, Situação direfente de Pendente ou "
                              "Liberada\rConsulte o Histórico em Atendimento Ambulatórial.")
            << 0;
        l = apta(); l.situacao = QStringLiteral("Descartado");
        QTest::newRow("descartado") << l << kNegativas << A::Recusa << QStringLiteral("Atenção! Produto Descartado.") << 0;
        l.situacao = QStringLiteral("Fracionada");
        QTest::newRow("fracionada") << l << kNegativas << A::Recusa << QStringLiteral("Atenção! Produto Fracionado.") << 0;
        l.situacao = QStringLiteral("Utilizado");
        QTest::newRow("utilizado")
            << l << kNegativas << A::RecusaMantem
            << QStringLiteral("Atenção! Produto não pode ser liberado, Situação direfente de Pendente ou "
                              "Liberada\rConsulte o Histórico em Atendimento Ambulatórial.")
            << 0;
    }
    void rotina1()
    {
        QFETCH(LinhaLiberacao, linha);
        QFETCH(QList<LinhaSorologia>, sorologia);
        QFETCH(DecisaoLiberacao::Acao, acao);
        QFETCH(QString, mensagem);
        QFETCH(int, motivo);
        // Only the first-reading row and its serology list feed the decision.
        const DecisaoLiberacao d = decideLiberacao1(linha, sorologia);
        QCOMPARE(d.acao, acao);
        QCOMPARE(d.mensagem, mensagem);
        QCOMPARE(d.motivoDescarte, motivo);
    }

    void rotina2_data()
    {
        using A = DecisaoLiberacao::Acao;
        QTest::addColumn<int>("liberacao");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("status");
        QTest::addColumn<A>("acao");
        QTest::addColumn<QString>("mensagem");
        // The second reading needs the first-reading release flag (1), status "L" and situation
        // "Pendente". Any other situation is kept as it is with its own text.
        QTest::newRow("pendente liberada 1") << 1 << "Pendente" << "L" << A::Libera << QString();
        QTest::newRow("sem rotina 1") << 0 << "Pendente" << "L" << A::Recusa << "Bolsa sem liberação da Rotina 1!";
        QTest::newRow("doação não L") << 1 << "Pendente" << "IP" << A::Recusa
                                      << "Bolsa não liberada!\rFavor Consultar Histórico da Doação";
        QTest::newRow("já liberada") << 1 << "Liberada" << "L" << A::RecusaMantem << "Atenção! Produto já Liberado.";
        QTest::newRow("descartado") << 1 << "Descartado" << "L" << A::RecusaMantem << "Atenção! Produto Descartado.";
        QTest::newRow("outra") << 1 << "Reservado" << "L" << A::RecusaMantem
                               << "Atenção! Produto não pode ser liberado. Situação Diferente de Pendente.";
    }
    void rotina2()
    {
        QFETCH(int, liberacao);
        QFETCH(QString, situacao);
        QFETCH(QString, status);
        QFETCH(DecisaoLiberacao::Acao, acao);
        QFETCH(QString, mensagem);
        const DecisaoLiberacao d = decideLiberacao2(liberacao, situacao, status);
        QCOMPARE(d.acao, acao);
        QCOMPARE(d.mensagem, mensagem);
        // Label matching is checked on every row independently of the table: equal numbers match,
        // and numbers one apart do not.
        QVERIFY(etiquetasCoincidem(1234, 1234));
        QVERIFY(!etiquetasCoincidem(1234, 1235));
    }

    void etiqueta_data()
    {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QList<LinhaSorologia>>("sorologia");
        QTest::addColumn<QString>("solucao");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("texto");
        const QString cpda = QStringLiteral("Vol. Sol. CPDA1: 63 ml");
        const QString sagm = QStringLiteral("Vol. Sol. CPD:63ml - SAG-M:100ml");
        const QString nr = QStringLiteral("Exames não reagentes para:");
        const QString re = QStringLiteral("Atenção! Exames reagentes para:");
        // The solution text changes between 2020-02-18 (CPDA1, like any earlier date) and
        // 2020-02-19 (CPD with SAG-M, like any later date).
        QTest::newRow("18/02/2020") << QDate(2020, 2, 18) << kNegativas << cpda << nr << "Chagas - HIV";
        QTest::newRow("19/02/2020") << QDate(2020, 2, 19) << kNegativas << sagm << nr << "Chagas - HIV";
        QTest::newRow("20/02/2020") << QDate(2020, 2, 20) << kNegativas << sagm << nr << "Chagas - HIV";
        QTest::newRow("2019") << QDate(2019, 12, 31) << kNegativas << cpda << nr << "Chagas - HIV";
        // With reactive results the text lists only the problem exams, in list order, joined by "
        // - ". Chagas is left out.
        QTest::newRow("reagentes") << QDate(2024, 5, 2) << kReagente << sagm << re << QStringLiteral("HIV - Sífilis");
        QTest::newRow("DETECTÁVEL e Fracamente Reativo")
            << QDate(2024, 5, 2)
            << QList<LinhaSorologia> {{"1", "NAT HIV", "DETECTÁVEL"}, {"1", "HTLV", "Fracamente Reativo"},
                                      {"1", "Chagas", "Não Reagente"}}
            << sagm << re << "NAT HIV - HTLV";
        // "Positivo" and "Indeterminado" stop a release but are not named reactive on the label
        QTest::newRow("positivo não é reagente na etiqueta")
            << QDate(2024, 5, 2) << QList<LinhaSorologia> {{"1", "Sífilis", "Positivo"}, {"1", "HIV", "Indeterminado"}}
            << sagm << nr << "Sífilis - HIV";
        // An empty list gives the non-reactive title and an empty exam text.
        QTest::newRow("sem exames") << QDate(2024, 5, 2) << QList<LinhaSorologia> {} << sagm << nr << QString();
    }
    void etiqueta()
    {
        QFETCH(QDate, data);
        QFETCH(QList<LinhaSorologia>, sorologia);
        QFETCH(QString, solucao);
        QFETCH(QString, titulo);
        QFETCH(QString, texto);
        // The label texts depend only on the donation date and the serology list.
        const TextosEtiqLiberacao t = textosEtiqLiberacao(data, sorologia);
        QCOMPARE(t.solucao, solucao);
        QCOMPARE(t.exameTitulo, titulo);
        QCOMPARE(t.exameTexto, texto);
    }
};

QTEST_GUILESS_MAIN(TestRegrasLiberacao)
#include "tst_regrasliberacao.moc"
