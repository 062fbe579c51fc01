// Special fractionation rules as tables of cases: which source each process accepts, the
// volume of a weighed bag, the expiry of the new components (from the server's clock,
// never past the source's) and the rows each process writes.
#include "processing/RegrasFracionamentoEsp.h"

#include <QTest>

// Drives the special fractionation rules through Qt data-driven tests. Each *_data slot builds a
// table of rows, and the slot of the same name fetches one row at a time and compares the rule's
// result with the expected values. fonte() builds a released source unit with fixed stock,
// donation and date fields. pesado() turns a weighed bag into the volume volumeFracEsp reports for
// that source. Every rule that reads the clock gets the fixed kAgora or a row's own time, so
// results do not depend on when the tests run, and the planning slots check both the refusal text
// and the rows and source changes a plan would write.
Q_DECLARE_METATYPE(OpcaoEsp)

namespace {
// The fixed server time passed to every rule that needs "now". The expiry, hour-count and
// washed-cell expectations are all written relative to it.
const QDateTime kAgora(QDate(2024, 5, 10), QTime(10, 0));

// Only product, situation, volume and validity vary between tests. The donation date 2024-05-02,
// reason 1, weight 236 g and minimum volume 150 are what the day-counted and cryoprecipitate
// expectations are computed from.
FonteEsp fonte(int produto, const QString &situacao = QStringLiteral("Liberada"), double volume = 200,
               const QDateTime &validade = QDateTime(QDate(2025, 4, 30), QTime(23, 59)))
{
    FonteEsp f;
    f.codEstoque = 500;
    f.codDoacao = 40;
    f.codProduto = produto;
    f.situacao = situacao;
    f.peso = 236;
    f.volume = volume;
    f.validade = validade;
    f.codMotivoDoacao = 1;
    f.dataDoacao = QDate(2024, 5, 2);
    f.minVolume = 150;
    return f;
}

// Builds the entry as the window would after weighing, so the plan receives the same calculated
// volume the user would have seen. An invalid weight yields an entry whose calculated result is
// invalid, which the plan must refuse.
EntradaEsp pesado(const FonteEsp &f, int peso, bool fechado = false)
{
    EntradaEsp e;
    e.sistemaFechado = fechado;
    e.peso = peso;
    // Uses the source's own product and minimum volume. For product 4, 60 g gives (60 - 30) x 1.02
    // = 30.6, truncated to 30 ml.
    e.calculado = volumeFracEsp(peso, f.codProduto, f.minVolume);
    return e;
}
} // namespace

class TestRegrasFracionamentoEsp : public QObject {
    Q_OBJECT

private slots:
    // Each refusal in its order; an expired source or one without validity is refused too.
    void fonteAceita_data()
    {
        QTest::addColumn<OpcaoEsp>("opcao");
        QTest::addColumn<int>("produto");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QDateTime>("validade");
        QTest::addColumn<QString>("mensagem");
        // A validity well after kAgora, so the rows above the expiry cases test only the product
        // and situation checks.
        const QDateTime ok(QDate(2024, 6, 1), QTime(23, 59));
        const QString lib = QStringLiteral("Liberada");
        const QString naoLib = QStringLiteral("Produto não Liberado!");
        using O = OpcaoEsp;
        // Cryoprecipitate accepts only product 4. Product 2 is refused with the plasma text.
        QTest::newRow("crio de PF") << O::Crio << 4 << lib << ok << QString();
        QTest::newRow("crio de CH") << O::Crio << 2 << lib << ok << QStringLiteral("Produto informado não é Plasma Fresco!");
        // The "already split" text for cryoprecipitate says "Fracionada" and the washed-cell one
        // says "Fracionado". Both are compared verbatim.
        QTest::newRow("crio ja fracionado") << O::Crio << 4 << QStringLiteral("Fracionada") << ok
                                            << QStringLiteral("Produto já Fracionada Especial!");
        QTest::newRow("crio pendente") << O::Crio << 4 << QStringLiteral("Pendente") << ok << naoLib;
        QTest::newRow("crio descartado") << O::Crio << 4 << QStringLiteral("Descartado") << ok << naoLib;
        QTest::newRow("lavadas de CH") << O::Lavadas << 2 << lib << ok << QString();
        QTest::newRow("lavadas de PF") << O::Lavadas << 4 << lib << ok
                                       << QStringLiteral("Produto informado não é Conc. Hemacias!");
        // Product 7 is refused for washing even though it is a red-cell product, so washing
        // accepts only product 2.
        QTest::newRow("lavadas de CH lavado") << O::Lavadas << 7 << lib << ok
                                              << QStringLiteral("Produto informado não é Conc. Hemacias!");
        QTest::newRow("lavadas ja fracionado") << O::Lavadas << 2 << QStringLiteral("Fracionada") << ok
                                               << QStringLiteral("Produto já Fracionado Especial!");
        QTest::newRow("lavadas pendente") << O::Lavadas << 2 << QStringLiteral("Pendente") << ok << naoLib;
        // The pediatric split accepts products 2, 3, 4 and 7 and refuses 1, 5 and 6. A split
        // pediatric source gets the generic not-released text rather than an "already split" one.
        for (int p : {2, 3, 4, 7})
            QTest::addRow("pediatrico de %d", p) << O::Pediatrico << p << lib << ok << QString();
        for (int p : {1, 5, 6})
            QTest::addRow("pediatrico recusa %d", p) << O::Pediatrico << p << lib << ok
                                                     << QStringLiteral("Produto informado não é CH ou PF !");
        QTest::newRow("pediatrico fracionado") << O::Pediatrico << 2 << QStringLiteral("Fracionada") << ok << naoLib;
        // One minute before kAgora is refused. Together with the two rows below, this shows a
        // validity equal to now is already expired and one minute later is accepted.
        QTest::newRow("vencido") << O::Lavadas << 2 << lib << QDateTime(QDate(2024, 5, 10), QTime(9, 59))
                                 << kMsgFonteVencida;
        QTest::newRow("vence agora") << O::Pediatrico << 3 << lib << kAgora << kMsgFonteVencida;
        QTest::newRow("vence daqui a um minuto") << O::Crio << 4 << lib << kAgora.addSecs(60) << QString();
        // A null QDateTime has its own text, distinct from the expired one.
        QTest::newRow("sem validade") << O::Crio << 4 << lib << QDateTime() << kMsgFonteSemValidade;
    }
    void fonteAceita()
    {
        QFETCH(OpcaoEsp, opcao);
        QFETCH(int, produto);
        QFETCH(QString, situacao);
        QFETCH(QDateTime, validade);
        QFETCH(QString, mensagem);
        // The source volume is fixed at 200 because only product, situation and validity matter to
        // the acceptance check.
        QCOMPARE(recusaFonteEsp(opcao, fonte(produto, situacao, 200, validade), kAgora), mensagem);
    }

    // Whole part of (weight - 30) x factor of the source product; below 10 ml or no weight: invalid.
    void volumeDoPeso_data()
    {
        QTest::addColumn<int>("peso");
        QTest::addColumn<int>("produto");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("mensagem");
        // 30 x 1.02 = 30.6 truncated to 30. The next rows fix the other products: CH 100 x 1.07 =
        // 107, whole blood 300 x 1.05 = 315, and an unlisted product keeps 70 ml, a factor of 1.
        QTest::newRow("PF 60 g: 30,6 -> 30") << 60 << 4 << true << 30 << QString();
        QTest::newRow("CH 130 g: exatos 107") << 130 << 2 << true << 107 << QString();
        QTest::newRow("CH lavado 300 g") << 300 << 7 << true << 288 << QString();
        QTest::newRow("CP 100 g") << 100 << 3 << true << 72 << QString();
        QTest::newRow("sangue total 330 g") << 330 << 1 << true << 315 << QString();
        QTest::newRow("outro produto 100 g") << 100 << 9 << true << 70 << QString();
        // 10 x 1.02 = 10.2 -> 10 is still valid, while 39 g gives 9.18 -> 9 and is refused, so 10
        // ml is the lowest accepted volume.
        QTest::newRow("PF 40 g: 10,2 -> 10") << 40 << 4 << true << 10 << QString();
        // The refusal text is built from the minimum-volume argument (150 here), not from the 10
        // ml limit tested.
        QTest::newRow("PF 39 g: 9 ml") << 39 << 4 << false << 9 << msgVolumeMinimo(150);
        // Below the 30 g tare the volume goes negative: -10 x 1.02 = -10.2 truncates toward zero
        // to -10 and is still reported in the result.
        QTest::newRow("abaixo da tara") << 20 << 4 << false << -10 << msgVolumeMinimo(150);
        // A weight of zero or less reports volume 0 and asks for a weight instead of the
        // minimum-volume text.
        QTest::newRow("peso zero") << 0 << 4 << false << 0 << kMsgDigitePeso;
        QTest::newRow("peso negativo") << -5 << 2 << false << 0 << kMsgDigitePeso;
    }
    void volumeDoPeso()
    {
        QFETCH(int, peso);
        QFETCH(int, produto);
        QFETCH(bool, valido);
        QFETCH(int, volume);
        QFETCH(QString, mensagem);
        // The minimum volume passed is 150 for every row, matching the expected messages.
        const VolumeEsp v = volumeFracEsp(peso, produto, 150);
        QCOMPARE(v.valido, valido);
        QCOMPARE(v.volume, volume);
        QCOMPARE(v.mensagem, mensagem);
    }

    // Day-counted expiry (cryoprecipitate 365, remaining plasma 1825) from the donation date
    // at 23:59, or the apheresis collection with its time; never after the source.
    void validadePorDias_data()
    {
        QTest::addColumn<int>("dias");
        QTest::addColumn<int>("motivo");
        QTest::addColumn<QDateTime>("validadeFonte");
        QTest::addColumn<QDateTime>("esperada");
        const QDateTime longe(QDate(2031, 1, 1), QTime(0, 0));
        // 2024-05-02 plus 365 days lands on 2025-05-02 because the period does not cross 29
        // February. The time is set to 23:59.
        QTest::newRow("crio da doacao") << 365 << 1 << longe << QDateTime(QDate(2025, 5, 2), QTime(23, 59));
        // Reason 5 counts from the collection date and time set below (2024-05-03 07:40) instead
        // of the donation date.
        QTest::newRow("crio de aferese") << 365 << 5 << longe << QDateTime(QDate(2025, 5, 3), QTime(7, 40));
        // 1825 days from 2024-05-02 crosses 29 February 2028, so the result is 2029-05-01, not
        // 05-02.
        QTest::newRow("plasma restante") << 1825 << 1 << longe << QDateTime(QDate(2029, 5, 1), QTime(23, 59));
        // A source expiring before the counted date caps the result, for both reasons.
        QTest::newRow("crio limitado ao PF") << 365 << 1 << QDateTime(QDate(2025, 5, 1), QTime(23, 59))
                                             << QDateTime(QDate(2025, 5, 1), QTime(23, 59));
        QTest::newRow("plasma restante limitado") << 1825 << 5 << QDateTime(QDate(2025, 5, 1), QTime(23, 59))
                                                  << QDateTime(QDate(2025, 5, 1), QTime(23, 59));
    }
    void validadePorDias()
    {
        QFETCH(int, dias);
        QFETCH(int, motivo);
        QFETCH(QDateTime, validadeFonte);
        QFETCH(QDateTime, esperada);
        // The source is always plasma (product 4). Only the day count, reason and source validity
        // vary.
        FonteEsp f = fonte(4, QStringLiteral("Liberada"), 200, validadeFonte);
        f.codMotivoDoacao = motivo;
        // Set only in this test, so the other plans never rely on a collection time.
        f.dataColeta = QDateTime(QDate(2024, 5, 3), QTime(7, 40));
        QCOMPARE(validadeDiasEsp(dias, f), esperada);
    }

    // Hour-counted expiry from the server's date and time: a split at 22:00 expires the next
    // day; closed system keeps the source's; never after the source.
    void validadePorHoras_data()
    {
        QTest::addColumn<int>("produto");
        QTest::addColumn<bool>("fechado");
        QTest::addColumn<QDateTime>("agora");
        QTest::addColumn<QDateTime>("validadeFonte");
        QTest::addColumn<QDateTime>("esperada");
        const QDateTime longe(QDate(2024, 6, 1), QTime(23, 59));
        const QDateTime noite(QDate(2024, 5, 10), QTime(22, 0));
        // Platelets get 4 hours: 22:00 + 4 h = 02:00 on 11 May, crossing midnight into the next
        // date.
        QTest::newRow("plaquetas as 22h: 02h do dia seguinte") << 3 << false << noite << longe
                                                               << QDateTime(QDate(2024, 5, 11), QTime(2, 0));
        QTest::newRow("plaquetas de dia") << 3 << false << kAgora << longe << QDateTime(QDate(2024, 5, 10), QTime(14, 0));
        // Product 2 gets 24 hours from the server time: 22:00 on the 10th becomes 22:00 on the
        // 11th.
        QTest::newRow("CH as 22h: 24 horas") << 2 << false << noite << longe << QDateTime(QDate(2024, 5, 11), QTime(22, 0));
        // Product 7 also counts 24 hours, and the result rolls over the month end to 1 June.
        QTest::newRow("lavadas fim de mes") << 7 << false << QDateTime(QDate(2024, 5, 31), QTime(23, 30)) << longe
                                            << QDateTime(QDate(2024, 6, 1), QTime(23, 30));
        // 02:00 on the 11th would pass the source's 23:59 on the 10th, so the source's validity is
        // kept.
        QTest::newRow("limitado a fonte") << 3 << false << noite << QDateTime(QDate(2024, 5, 10), QTime(23, 59))
                                          << QDateTime(QDate(2024, 5, 10), QTime(23, 59));
        // In a closed system the new component keeps the source's validity unchanged, whatever the
        // product and time.
        QTest::newRow("sistema fechado") << 2 << true << noite << longe << longe;
    }
    void validadePorHoras()
    {
        QFETCH(int, produto);
        QFETCH(bool, fechado);
        QFETCH(QDateTime, agora);
        QFETCH(QDateTime, validadeFonte);
        QFETCH(QDateTime, esperada);
        QCOMPARE(validadeHorasEsp(produto, fechado, fonte(produto, QStringLiteral("Liberada"), 200, validadeFonte), agora),
                 esperada);
    }

    // Cryoprecipitate: with remaining plasma (born discarded, reason 153), without it when
    // the volumes match, refused above the plasma's volume or with an invalid entry.
    void crio()
    {
        FonteEsp f = fonte(4);   // 200 ml, 236 g
        // Closed entry of 60 g from a 200 ml / 236 g plasma: the cryoprecipitate gets 30 ml and
        // system "F".
        PlanoEsp p = planejaFracEsp(OpcaoEsp::Crio, f, pesado(f, 60, true), kAgora);
        QVERIFY(p.ok);
        QCOMPARE(p.novas.size(), 2);
        const NovaLinhaEsp &c = p.novas.at(0);
        QCOMPARE(c.codProduto, 6);
        QCOMPARE(c.situacao, QStringLiteral("Liberada"));
        QCOMPARE(c.sistema, QStringLiteral("F"));
        // Both new rows share split sequence 2 in this plan.
        QCOMPARE(c.seqFraciona, 2);
        QCOMPARE(c.peso, 60.0);
        QCOMPARE(c.volume, 30.0);
        QCOMPARE(c.validade, QDateTime(QDate(2025, 4, 30), QTime(23, 59)));   // the plasma's, not 2025-05-02
        QVERIFY(!c.descartada);
        const NovaLinhaEsp &r = p.novas.at(1);
        QCOMPARE(r.codProduto, 5);
        QCOMPARE(r.situacao, QStringLiteral("Descartado"));
        QVERIFY(r.descartada);
        // The remaining plasma gets what the cryoprecipitate took away: 236 - 60 = 176 g and 200 -
        // 30 = 170 ml.
        QCOMPARE(r.peso, 176.0);
        QCOMPARE(r.volume, 170.0);
        QCOMPARE(r.seqFraciona, 2);
        QCOMPARE(r.sistema, QStringLiteral("F"));
        QCOMPARE(p.situacaoFonte, QStringLiteral("Fracionada"));
        // The source keeps its 200 ml in the plan while its situation changes to "Fracionada".
        QCOMPARE(p.volumeFonte, 200.0);
        QVERIFY(!p.mudaValidadeFonte);

        // the whole plasma: no remaining row
        f = fonte(4, QStringLiteral("Liberada"), 30);
        // A 30 ml plasma weighed at 60 g, open system: the cryoprecipitate's 30 ml equals the
        // source's, so no remaining row is planned.
        f.peso = 50;
        p = planejaFracEsp(OpcaoEsp::Crio, f, pesado(f, 60), kAgora);
        QVERIFY(p.ok);
        QCOMPARE(p.novas.size(), 1);
        QCOMPARE(p.novas.first().sistema, QStringLiteral("A"));

        // above the plasma, then an invalid entry
        p = planejaFracEsp(OpcaoEsp::Crio, f, pesado(f, 61), kAgora);   // 31,62 -> 31 > 30
        QVERIFY(!p.ok);
        QCOMPARE(p.mensagem, QStringLiteral("Atenção! Vol. do CRIO não pode ser maior que o Vol. do PF!"));
        QVERIFY(p.focoPeso);
        // 35 g gives 5 x 1.02 = 5.1 -> 5 ml, under 10 ml, so the invalid entry is refused with the
        // generic weight/volume text and no rows.
        p = planejaFracEsp(OpcaoEsp::Crio, f, pesado(f, 35), kAgora);
        QVERIFY(!p.ok);
        QCOMPARE(p.mensagem, kMsgProblemaPesoVolume);
        QVERIFY(p.novas.isEmpty());

        // a remaining weight is never negative
        f = fonte(4, QStringLiteral("Liberada"), 100);
        // The 40 g source is lighter than the 60 g cryoprecipitate: 40 - 60 = -20 g is clamped to
        // 0, while volume 100 - 30 = 70 ml is kept.
        f.peso = 40;
        p = planejaFracEsp(OpcaoEsp::Crio, f, pesado(f, 60), kAgora);
        QVERIFY(p.ok);
        QCOMPARE(p.novas.at(1).peso, 0.0);
        QCOMPARE(p.novas.at(1).volume, 70.0);
    }

    // Washed red cells: open system 24 hours from the server's clock, closed keeps the
    // source's; the source ends split with no weight or volume.
    void lavadas_data()
    {
        QTest::addColumn<bool>("fechado");
        QTest::addColumn<QDateTime>("fonteValidade");
        QTest::addColumn<QString>("sistema");
        QTest::addColumn<QDateTime>("validade");
        const QDateTime longe(QDate(2024, 6, 1), QTime(23, 59));
        // The open system counts 24 hours from kAgora, i.e. 2024-05-11 10:00.
        QTest::newRow("aberto") << false << longe << QStringLiteral("A") << kAgora.addDays(1);
        // A source expiring one hour after kAgora caps the open-system 24 hours.
        QTest::newRow("aberto, fonte vence antes") << false << kAgora.addSecs(3600) << QStringLiteral("A")
                                                   << kAgora.addSecs(3600);
        QTest::newRow("fechado") << true << longe << QStringLiteral("F") << longe;
    }
    void lavadas()
    {
        QFETCH(bool, fechado);
        QFETCH(QDateTime, fonteValidade);
        QFETCH(QString, sistema);
        QFETCH(QDateTime, validade);
        // 270 ml of CH weighed at 230 g: (230 - 30) x 1.07 = 214 ml, within the source's volume.
        const FonteEsp f = fonte(2, QStringLiteral("Liberada"), 270, fonteValidade);
        const PlanoEsp p = planejaFracEsp(OpcaoEsp::Lavadas, f, pesado(f, 230, fechado), kAgora);
        QVERIFY(p.ok);
        QCOMPARE(p.novas.size(), 1);
        const NovaLinhaEsp &n = p.novas.first();
        QCOMPARE(n.codProduto, 7);
        QCOMPARE(n.volume, 214.0);
        QCOMPARE(n.peso, 230.0);
        QCOMPARE(n.seqFraciona, 0);   // counted when written
        QCOMPARE(n.sistema, sistema);
        QCOMPARE(n.validade, validade);
        QCOMPARE(p.situacaoFonte, QStringLiteral("Fracionada"));
        // Washing consumes the whole source, so its volume and weight go to zero.
        QCOMPARE(p.volumeFonte, 0.0);
        QCOMPARE(p.pesoFonte, 0.0);
    }
    void lavadasRecusadas()
    {
        const FonteEsp f = fonte(2, QStringLiteral("Liberada"), 100);
        PlanoEsp p = planejaFracEsp(OpcaoEsp::Lavadas, f, pesado(f, 130), kAgora);   // 107 > 100
        QVERIFY(!p.ok);
        QCOMPARE(p.mensagem, QStringLiteral("Atenção! Volume não pode ser maior que o Vol. do Conc. de Hemácias!"));
        // Weight 0 gives an invalid entry, refused with the generic text before any volume
        // comparison.
        p = planejaFracEsp(OpcaoEsp::Lavadas, f, pesado(f, 0), kAgora);
        QCOMPARE(p.mensagem, kMsgProblemaPesoVolume);
        // expired between reading and saving
        const FonteEsp vencida = fonte(2, QStringLiteral("Liberada"), 270, kAgora.addSecs(-1));
        p = planejaFracEsp(OpcaoEsp::Lavadas, vencida, pesado(vencida, 230), kAgora);
        QVERIFY(!p.ok);
        QCOMPARE(p.mensagem, kMsgFonteVencida);
    }

    // Pediatric split: above 0 and below what remains; the source keeps "Liberada" with
    // the rest and the new expiry; its label comes first.
    void pediatrico_data()
    {
        QTest::addColumn<int>("produto");
        QTest::addColumn<int>("volume");
        QTest::addColumn<bool>("fechado");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QDateTime>("validade");
        const QDateTime fonteVal(QDate(2025, 4, 30), QTime(23, 59));
        const QString maior = QStringLiteral("Atenção! Vol. lançado maior que o Vol. disponível!");
        // The split must be strictly below the 200 ml available: 200 is refused, 199 passes.
        QTest::newRow("volume inteiro recusado") << 2 << 200 << false << maior << QDateTime();
        QTest::newRow("acima do disponivel") << 2 << 250 << false << maior << QDateTime();
        // Product 2 in an open system: the new validity is kAgora plus 24 hours.
        QTest::newRow("um ml a menos aceito") << 2 << 199 << false << QString() << kAgora.addDays(1);
        QTest::newRow("zero recusado") << 2 << 0 << false << kMsgDigiteVolume << QDateTime();
        QTest::newRow("negativo recusado") << 4 << -50 << false << kMsgDigiteVolume << QDateTime();
        // Platelets in an open system: kAgora + 4 hours.
        QTest::newRow("plaquetas aberto: 4 horas") << 3 << 50 << false << QString() << kAgora.addSecs(4 * 3600);
        // A closed system keeps the source's 2025-04-30 23:59.
        QTest::newRow("fechado: validade da fonte") << 4 << 50 << true << QString() << fonteVal;
    }
    void pediatrico()
    {
        QFETCH(int, produto);
        QFETCH(int, volume);
        QFETCH(bool, fechado);
        QFETCH(QString, mensagem);
        QFETCH(QDateTime, validade);
        const FonteEsp f = fonte(produto);   // 200 ml
        EntradaEsp e;
        e.sistemaFechado = fechado;
        // Pediatric entries carry the volume directly. No weight is set, and the new row's weight
        // is expected to be 0.
        e.volumePediatrico = volume;
        const PlanoEsp p = planejaFracEsp(OpcaoEsp::Pediatrico, f, e, kAgora);
        QCOMPARE(p.mensagem, mensagem);
        QCOMPARE(p.ok, mensagem.isEmpty());
        if (!p.ok) {
            QVERIFY(p.novas.isEmpty());
            return;
        }
        QCOMPARE(p.novas.size(), 1);
        const NovaLinhaEsp &n = p.novas.first();
        QCOMPARE(n.codProduto, produto);
        QCOMPARE(n.situacao, QStringLiteral("Liberada"));
        QCOMPARE(n.volume, double(volume));
        QCOMPARE(n.peso, 0.0);
        QCOMPARE(n.validade, validade);
        QCOMPARE(n.sistema, fechado ? QStringLiteral("F") : QStringLiteral("A"));
        QCOMPARE(p.situacaoFonte, QStringLiteral("Liberada"));
        // The source keeps what was not taken: 200 - 50 = 150 ml for the 50 ml rows.
        QCOMPARE(p.volumeFonte, 200.0 - volume);
        QVERIFY(p.mudaValidadeFonte);
        // The source receives the same validity and system as the new row.
        QCOMPARE(p.validadeFonte, validade);
        QCOMPARE(p.sistemaFonte, n.sistema);
        QVERIFY(p.etiquetaFonteAntes);
    }

    void confirmacao()
    {
        // Each confirmation text is compared character for character.
        QCOMPARE(confirmacaoFracEsp(OpcaoEsp::Crio), QStringLiteral("Atenção! Frac. Crio, Deseja relamente Salvar"));
        QCOMPARE(confirmacaoFracEsp(OpcaoEsp::Lavadas), QStringLiteral("Atenção! Frac. CH Lavadas, Deseja relamente Salvar"));
        QCOMPARE(confirmacaoFracEsp(OpcaoEsp::Pediatrico),
                 QStringLiteral("Atenção! Frac. Pediátrico, Deseja relamente Salvar"));
    }
};

QTEST_MAIN(TestRegrasFracionamentoEsp)
#include "tst_regrasfracionamentoesp.moc"
