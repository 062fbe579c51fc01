// Fractionation rules as tables of cases: the components of each split, the expiry per
// product and kind of donation, the checks of a split, the situation a component starts
// in, and the volume of a weighed bag with its refusals.
#include "processing/RegrasFracionamento.h"

#include <QTest>

// Lets Divisao be used as a test data column and fetched with QFETCH.
Q_DECLARE_METATYPE(Divisao)

class TestRegrasFracionamento : public QObject {
    Q_OBJECT

private slots:
    // Each split maps to its products in order. plaquetas only multiplies the apheresis split, so
    // F8 with 2 gives {3, 3} while F7 with 2 still gives a single 3.
    void componentesDaDivisao_data()
    {
        QTest::addColumn<Divisao>("divisao");
        QTest::addColumn<int>("plaquetas");
        QTest::addColumn<QList<int>>("produtos");
        QTest::newRow("F5 sangue total") << Divisao::SangueTotal << 1 << QList<int> {1};
        QTest::newRow("F6 CH + PF") << Divisao::ChPf << 1 << QList<int> {2, 4};
        QTest::newRow("F7 CH + PF + CP") << Divisao::ChPfCp << 1 << QList<int> {2, 4, 3};
        QTest::newRow("F8 uma unidade") << Divisao::CpAferese << 1 << QList<int> {3};
        QTest::newRow("F8 duas unidades") << Divisao::CpAferese << 2 << QList<int> {3, 3};
        QTest::newRow("plaquetas só contam na aferese") << Divisao::ChPfCp << 2 << QList<int> {2, 4, 3};
    }
    void componentesDaDivisao()
    {
        QFETCH(Divisao, divisao);
        QFETCH(int, plaquetas);
        QFETCH(QList<int>, produtos);
        QCOMPARE(produtosDaDivisao(divisao, plaquetas), produtos);
    }

    // Expiry = base date + days of the product at 23:59; the base is the collection date
    // for apheresis (the kind of donation or the apheresis split), the donation date otherwise.
    void validade_data()
    {
        // Worked: a donation of 01/03/2021 gives CH until 04/04/2021 and PF until 28/02/2022,
        // while the same PF counted from the 02/03/2021 collection ends 01/03/2022. The leap-year
        // row shows days, not years, are added: PF from 01/02/2024 ends 30/01/2025. Motivo 5 marks
        // the apheresis rows; motivo 2, the autologous row, still counts from the donation.
        QTest::addColumn<Divisao>("divisao");
        QTest::addColumn<int>("motivo");
        QTest::addColumn<QDate>("dataDoacao");
        QTest::addColumn<QDateTime>("dataColeta");
        QTest::addColumn<int>("produto");
        QTest::addColumn<QDateTime>("validade");
        const QDate doacao(2021, 3, 1);
        const QDateTime coleta(QDate(2021, 3, 2), QTime(7, 40));
        auto ate = [](int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(23, 59)); };
        QTest::newRow("CH de F7") << Divisao::ChPfCp << 1 << doacao << coleta << 2 << ate(2021, 4, 4);
        QTest::newRow("PF de F7") << Divisao::ChPfCp << 1 << doacao << coleta << 4 << ate(2022, 2, 28);
        QTest::newRow("CP de F7") << Divisao::ChPfCp << 1 << doacao << coleta << 3 << ate(2021, 3, 6);
        QTest::newRow("sangue total") << Divisao::SangueTotal << 1 << doacao << coleta << 1 << ate(2021, 4, 4);
        QTest::newRow("autologa conta da doacao") << Divisao::SangueTotal << 2 << doacao << coleta << 1
                                                  << ate(2021, 4, 4);
        QTest::newRow("aferese conta da coleta") << Divisao::ChPf << 5 << doacao << coleta << 4 << ate(2022, 3, 1);
        QTest::newRow("CP aferese conta da coleta") << Divisao::CpAferese << 5 << doacao << coleta << 3
                                                    << ate(2021, 3, 7);
        // A null collection does no harm when the base is the donation date.
        QTest::newRow("ano bissexto") << Divisao::ChPf << 1 << QDate(2024, 2, 1) << QDateTime() << 4
                                      << ate(2025, 1, 30);
        // A missing base date, or a product outside the table, gives a null expiry instead of a
        // date.
        QTest::newRow("aferese sem coleta: sem base") << Divisao::CpAferese << 5 << doacao << QDateTime() << 3
                                                      << QDateTime();
        QTest::newRow("sem data de doacao") << Divisao::SangueTotal << 1 << QDate() << coleta << 1 << QDateTime();
        QTest::newRow("produto fora desta rotina") << Divisao::SangueTotal << 1 << doacao << coleta << 6
                                                   << QDateTime();
    }
    void validade()
    {
        QFETCH(Divisao, divisao);
        QFETCH(int, motivo);
        QFETCH(QDate, dataDoacao);
        QFETCH(QDateTime, dataColeta);
        QFETCH(int, produto);
        QFETCH(QDateTime, validade);
        // The base date is computed first and passed on, so a null base yields a null expiry.
        QCOMPARE(validadeComponente(produto, dataBaseValidade(divisao, motivo, dataDoacao, dataColeta)), validade);
    }

    // Self-exclusion turns F6 and F7 into whole blood, each with its own warning. F5 never changes
    // and does not ask even with motivo 2. F8 is refused without motivo 5, and a self-excluded
    // apheresis keeps F8 with a warning. Motivo 2 makes F6 and F7 ask about the autologous
    // donation.
    void decisaoDaDivisao_data()
    {
        QTest::addColumn<Divisao>("divisao");
        QTest::addColumn<int>("motivo");
        QTest::addColumn<bool>("autoExcluida");
        QTest::addColumn<bool>("recusada");
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<Divisao>("efetiva");
        // An empty string means no message is expected.
        const QString nenhuma;
        QTest::newRow("F5 sempre") << Divisao::SangueTotal << 2 << true << false << false << nenhuma
                                   << Divisao::SangueTotal;
        QTest::newRow("F6 comum") << Divisao::ChPf << 1 << false << false << false << nenhuma << Divisao::ChPf;
        QTest::newRow("F6 autologa pergunta") << Divisao::ChPf << 2 << false << false << true << nenhuma
                                              << Divisao::ChPf;
        QTest::newRow("F6 auto-exclusao vira ST") << Divisao::ChPf << 1 << true << false << false
                                                  << kMsgAutoExclusaoSangueTotal << Divisao::SangueTotal;
        QTest::newRow("F7 auto-exclusao vira ST") << Divisao::ChPfCp << 1 << true << false << false
                                                  << kMsgAutoExclusaoFracione << Divisao::SangueTotal;
        QTest::newRow("F7 autologa e auto-excluida") << Divisao::ChPfCp << 2 << true << false << true
                                                     << kMsgAutoExclusaoFracione << Divisao::SangueTotal;
        QTest::newRow("F8 sem aferese recusa") << Divisao::CpAferese << 1 << false << true << false
                                               << kMsgApenasAferese << Divisao::CpAferese;
        QTest::newRow("F8 aferese") << Divisao::CpAferese << 5 << false << false << false << nenhuma
                                    << Divisao::CpAferese;
        QTest::newRow("F8 aferese auto-excluida segue") << Divisao::CpAferese << 5 << true << false << false
                                                        << kMsgAutoExclusaoFracione << Divisao::CpAferese;
    }
    void decisaoDaDivisao()
    {
        QFETCH(Divisao, divisao);
        QFETCH(int, motivo);
        QFETCH(bool, autoExcluida);
        QFETCH(bool, recusada);
        QFETCH(bool, pergunta);
        QFETCH(QString, mensagem);
        QFETCH(Divisao, efetiva);
        const DecisaoDivisao d = decideDivisao(divisao, motivo, autoExcluida);
        QCOMPARE(d.recusada, recusada);
        QCOMPARE(d.perguntaAutologa, pergunta);
        // A refusal's text is expected in mensagem and any other text in aviso; the field not
        // chosen is not checked.
        QCOMPARE(recusada ? d.mensagem : d.aviso, mensagem);
        // Compared as int, so a mismatch prints plain numbers.
        QCOMPARE(int(d.efetiva), int(efetiva));
    }

    void situacao()
    {
        // Only both arguments true gives "Descartado"; every other pair starts as "Pendente".
        QCOMPARE(situacaoInicial(false, false), QStringLiteral("Pendente"));
        QCOMPARE(situacaoInicial(false, true), QStringLiteral("Pendente"));
        QCOMPARE(situacaoInicial(true, false), QStringLiteral("Pendente"));
        QCOMPARE(situacaoInicial(true, true), QStringLiteral("Descartado"));
    }

    // The tare shows in the refusal message: 136 for whole blood in a Dupla bag, 34 for CH and 30
    // for PF. So PF at 31 g gives volume 1 and at 30 g is refused. Whole blood gives 427 in a
    // Dupla bag against 397 otherwise, and CP gives 243 with motivo 5 against 252 with motivo 1.
    void volume_data()
    {
        QTest::addColumn<QString>("peso");
        QTest::addColumn<int>("produto");
        QTest::addColumn<QString>("tipoBolsa");
        QTest::addColumn<int>("motivo");
        QTest::addColumn<int>("volume");      // 0: refused
        QTest::addColumn<QString>("mensagem");
        const QString ok;
        QTest::newRow("ST dupla") << "586" << 1 << "Dupla" << 1 << 427 << ok;
        QTest::newRow("ST outra bolsa") << "586" << 1 << "Tripla" << 1 << 397 << ok;
        QTest::newRow("ST sem tipo") << "586" << 1 << "" << 1 << 397 << ok;
        QTest::newRow("CH") << "300" << 2 << "Dupla" << 1 << 251 << ok;
        QTest::newRow("CP aferese") << "290" << 3 << "" << 5 << 243 << ok;
        QTest::newRow("CP comum") << "290" << 3 << "" << 1 << 252 << ok;
        QTest::newRow("PF") << "250" << 4 << "" << 1 << 216 << ok;
        QTest::newRow("PIC") << "250" << 5 << "" << 1 << 216 << ok;
        QTest::newRow("CRIO") << "80" << 6 << "" << 1 << 49 << ok;
        QTest::newRow("CH lavadas") << "300" << 7 << "" << 1 << 243 << ok;
        QTest::newRow("outro produto") << "100" << 99 << "" << 1 << 70 << ok;
        // Spaces around the number are ignored.
        QTest::newRow("brancos em volta") << " 586 " << 1 << "Dupla" << 1 << 427 << ok;
        QTest::newRow("um grama acima da tara") << "31" << 4 << "" << 1 << 1 << ok;
        // Zero and negative weights ask for a weight. Text, a comma decimal, an empty field and a
        // number too large all end as a calculation error.
        QTest::newRow("zero") << "0" << 1 << "" << 1 << 0 << kMsgDigitePeso;
        QTest::newRow("negativo") << "-20" << 1 << "" << 1 << 0 << kMsgDigitePeso;
        QTest::newRow("igual a tara") << "136" << 1 << "Dupla" << 1 << 0 << msgPesoAbaixoTara(136);
        QTest::newRow("abaixo da tara") << "20" << 2 << "" << 1 << 0 << msgPesoAbaixoTara(34);
        QTest::newRow("arredonda para zero") << "30" << 4 << "" << 1 << 0 << msgPesoAbaixoTara(30);
        QTest::newRow("texto") << "abc" << 1 << "" << 1 << 0 << kMsgErroCalculo;
        QTest::newRow("decimal") << "450,5" << 1 << "" << 1 << 0 << kMsgErroCalculo;
        QTest::newRow("vazio") << "" << 1 << "" << 1 << 0 << kMsgErroCalculo;
        QTest::newRow("grande demais") << "99999999999" << 1 << "" << 1 << 0 << kMsgErroCalculo;
    }
    void volume()
    {
        QFETCH(QString, peso);
        QFETCH(int, produto);
        QFETCH(QString, tipoBolsa);
        QFETCH(int, motivo);
        QFETCH(int, volume);
        QFETCH(QString, mensagem);
        const ResultadoVolume r = volumeDoPeso(peso, produto, tipoBolsa, motivo);
        // ok must be true exactly when a volume above zero comes back, and a success carries an
        // empty message.
        QCOMPARE(r.ok, volume > 0);
        QCOMPARE(r.volume, volume);
        QCOMPARE(r.mensagem, mensagem);
    }

    void mensagemVolumeMinimo()
    {
        // The indicated volume follows the colon with no space, after a \r line break.
        QCOMPARE(msgVolumeMinimo(405), QStringLiteral("Atenção! Volume menor que o mínimo indicado!\rVol. Indicado:405"));
    }
};

QTEST_MAIN(TestRegrasFracionamento)
#include "tst_regrasfracionamento.moc"
