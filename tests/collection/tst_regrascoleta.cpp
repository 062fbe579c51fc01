// The collection room's decisions as tables of cases: flow time and end time, the
// record checks in their order, the outcome an incident gives, the next-donation date
// and the chair states.
#include "collection/RegrasColeta.h"

#include <QTest>
#include <functional>

// Registering these types as metatypes is what lets them serve as QTest data columns and be read
// back with QFETCH in the table-driven slots below.
Q_DECLARE_METATYPE(CampoColeta)
Q_DECLARE_METATYPE(EstadoCadeira)
Q_DECLARE_METATYPE(std::optional<IncidenteColeta>)

namespace {
// A fixed "today" keeps the expected next-donation dates in proximaDoacao the same whatever day
// the test runs.
const QDate kHoje(2024, 6, 15);

// Builds a record that passes every check, which the "valid" row confirms by expecting
// CampoColeta::Nenhum. Each validaColeta row changes one field of it, so the failure reported is
// that field's. The segment "12345" and its reverse "54321" match the rule that SegmentoConfere
// tests.
DadosColeta registroValido()
{
    DadosColeta d;
    d.nBolsa = 100123;
    d.codMotivoDoacao = 1;
    d.inicioTexto = QStringLiteral("08:10");
    d.tempoFluxoTexto = QStringLiteral("9");
    d.volumeTexto = QStringLiteral("450,00");
    d.temHemomix = true;
    d.tipoBolsa = QStringLiteral("Tripla");
    d.fabricacaoTexto = QStringLiteral("05/2024");
    d.loteFabricacao = QStringLiteral("L2231");
    d.segmento = QStringLiteral("12345");
    d.segmentoInvertido = QStringLiteral("54321");
    return d;
}

// Reason codes follow from the types: a non-empty type at position k gets code 40 + k and an empty
// one gets 0, so {"I", "N", ""} yields motivos {40, 41, 0}. The default release date of 2024-07-01
// is the one that the message p in desfecho_data and the check in desfecho expect.
IncidenteColeta incidente(const char *concluida, std::array<QString, 3> tipos, QDate lib = QDate(2024, 7, 1))
{
    IncidenteColeta i;
    i.concluida = QString::fromLatin1(concluida);
    i.tipos = tipos;
    for (int k = 0; k < 3; ++k)
        i.motivos[k] = tipos[k].isEmpty() ? 0 : 40 + k;
    i.dataLiberacao = lib;
    return i;
}
} // namespace

// For each slot named x_data, QTest fills a table of rows and then runs the slot x once per row,
// reading the row's columns with QFETCH.
class TestRegrasColeta : public QObject {
    Q_OBJECT
private slots:
    // Minutes count whole: 08:00:30 to 08:11:10 is 10 min 40 s and gives 10. A stop earlier than
    // the start is taken as the next day, so 23:55 to 00:06 gives 11 and not a negative value. An
    // invalid start gives 0.
    void tempoFluxo_data()
    {
        QTest::addColumn<QTime>("inicio");
        QTest::addColumn<QTime>("termino");
        QTest::addColumn<int>("minutos");
        QTest::newRow("08:00-08:11") << QTime(8, 0) << QTime(8, 11) << 11;
        QTest::newRow("08:00-08:00") << QTime(8, 0) << QTime(8, 0) << 0;
        QTest::newRow("seconds count whole minutes") << QTime(8, 0, 30) << QTime(8, 11, 10) << 10;
        QTest::newRow("59:59 is 59") << QTime(8, 0, 0) << QTime(8, 59, 59) << 59;
        QTest::newRow("an hour and a quarter") << QTime(8, 10) << QTime(9, 25) << 75;
        // a night bleeding counts across midnight, never backwards
        QTest::newRow("23:55-00:06") << QTime(23, 55) << QTime(0, 6) << 11;
        QTest::newRow("no start") << QTime() << QTime(8, 11) << 0;
    }
    void tempoFluxo()
    {
        QFETCH(QTime, inicio);
        QFETCH(QTime, termino);
        QFETCH(int, minutos);
        QCOMPARE(TempoFluxo(inicio, termino), minutos);
    }

    // The end time is the start plus the flow minutes and wraps past midnight: 23:50 + 20 gives
    // 00:10. 1439 minutes is the largest accepted value, while 1440, a negative value or an
    // invalid start give no time.
    void terminoPorFluxo()
    {
        QCOMPARE(TerminoPorFluxo(QTime(8, 10), 75), std::optional<QTime>(QTime(9, 25)));
        QCOMPARE(TerminoPorFluxo(QTime(8, 10), 0), std::optional<QTime>(QTime(8, 10)));
        QCOMPARE(TerminoPorFluxo(QTime(23, 50), 20), std::optional<QTime>(QTime(0, 10))); // wraps
        QCOMPARE(TerminoPorFluxo(QTime(8, 10), 1439), std::optional<QTime>(QTime(8, 9)));
        QVERIFY(!TerminoPorFluxo(QTime(8, 10), 1440)); // 24:00 is not a time of day
        QVERIFY(!TerminoPorFluxo(QTime(8, 10), -5));
        QVERIFY(!TerminoPorFluxo(QTime(), 5));
        QCOMPARE(PerguntaFluxoAferese(75), QStringLiteral("Atenção! Doação tipo Aférese, tempo de fluxo: 75mim.\rConfirma?"));
        // The elapsed text is m:ss under an hour and h:mm:ss from an hour on, so 62 min 3 s reads
        // 1:02:03.
        QCOMPARE(TempoDecorrido(QTime(8, 0), QTime(8, 11, 5)), QStringLiteral("11:05"));
        QCOMPARE(TempoDecorrido(QTime(8, 0), QTime(9, 2, 3)), QStringLiteral("1:02:03"));
    }

    // The indicated range is 320 to 480 with both ends inside, so 0 counts as outside. AvisoVolume
    // with an empty QVariant leaves the indicated value blank.
    void volume()
    {
        QVERIFY(VolumeForaDoIndicado(319));
        QVERIFY(!VolumeForaDoIndicado(320));
        QVERIFY(!VolumeForaDoIndicado(480));
        QVERIFY(VolumeForaDoIndicado(481));
        QVERIFY(VolumeForaDoIndicado(0));
        QCOMPARE(AvisoVolume(450.0), QStringLiteral("Volume de Coleta, fora do volume indicado!\rVol. Indicado: 450"));
        QCOMPARE(AvisoVolume(QVariant()), QStringLiteral("Volume de Coleta, fora do volume indicado!\rVol. Indicado: "));
        // Volume text takes a comma decimal with dot thousands ("1.450,00" gives 1450) but also a
        // lone dot decimal ("450.5" gives 450.5). Text that is empty or not a number gives no
        // value.
        QCOMPARE(VolumeDoTexto(QStringLiteral("450,5")), std::optional<double>(450.5));
        QCOMPARE(VolumeDoTexto(QStringLiteral("1.450,00")), std::optional<double>(1450));
        QCOMPARE(VolumeDoTexto(QStringLiteral("450.5")), std::optional<double>(450.5));
        QVERIFY(!VolumeDoTexto(QStringLiteral("")));
        QVERIFY(!VolumeDoTexto(QStringLiteral("abc")));
        // Volumes are written back with two decimals, a comma and no thousands separator: 1450.5
        // gives "1450,50".
        QCOMPARE(TextoVolume(450), QStringLiteral("450,00"));
        QCOMPARE(TextoVolume(1450.5), QStringLiteral("1450,50"));
    }

    void segmento()
    {
        // The second segment must be the first one reversed, character for character and with case
        // kept. "AB12" reversed is "21BA", so "21ba" fails, while a palindrome equals its own
        // reverse.
        QVERIFY(SegmentoConfere(QStringLiteral("12345"), QStringLiteral("54321")));
        QVERIFY(!SegmentoConfere(QStringLiteral("12345"), QStringLiteral("12345")));
        QVERIFY(SegmentoConfere(QStringLiteral("12321"), QStringLiteral("12321"))); // a palindrome reads both ways
        QVERIFY(!SegmentoConfere(QStringLiteral("AB12"), QStringLiteral("21ba"))); // exact, case included
        // Masking puts one asterisk for each character.
        QCOMPARE(SegmentoOculto(QStringLiteral("12345")), QStringLiteral("*****"));
    }

    // Each row holds a change to apply to the valid record, the field expected to fail, and that
    // field's message, with the message text kept exactly as shown. Text that is only the input
    // mask ("  :  ", "  /    ") counts as empty.
    void validaColeta_data()
    {
        QTest::addColumn<std::function<void(DadosColeta &)>>("muda");
        QTest::addColumn<CampoColeta>("campo");
        QTest::addColumn<QString>("mensagem");
        using C = CampoColeta;
        auto caso = [](const char *nome, std::function<void(DadosColeta &)> f, C c, const QString &m) {
            QTest::newRow(nome) << f << c << m;
        };
        const QString inicio = QStringLiteral("O campo Inicio Coleta não está corretamente preenchido!");
        const QString fluxo = QStringLiteral("O campo Tempo de Fluxo não está corretamente preenchido!");
        const QString volume = QStringLiteral("O Voleme Coletado deve ser preenchido!");
        const QString fab = QStringLiteral("O campo Data Fabricação não está corretamente preenchido!");
        const QString segmento = QStringLiteral("O Segmento Bolsa deve ser preenchido!");
        caso("valid", [](DadosColeta &) {}, C::Nenhum, {});
        // Resetting to a default-built record gives a record with no bag, and the row expects no
        // failure and no message.
        caso("no bag: nothing checked", [](DadosColeta &d) { d = DadosColeta(); }, C::Nenhum, {});
        caso("empty start", [](DadosColeta &d) { d.inicioTexto = QStringLiteral("  :  "); }, C::InicioColeta, inicio);
        caso("start not a time", [](DadosColeta &d) { d.inicioTexto = QStringLiteral("25:10"); }, C::InicioColeta, inicio);
        caso("start half typed", [](DadosColeta &d) { d.inicioTexto = QStringLiteral("08:  "); }, C::InicioColeta, inicio);
        // the first failure wins
        caso("start before flow", [](DadosColeta &d) { d.inicioTexto.clear(); d.tempoFluxoTexto.clear(); },
             C::InicioColeta, inicio);
        caso("flow empty", [](DadosColeta &d) { d.tempoFluxoTexto.clear(); }, C::TempoFluxo, fluxo);
        caso("flow 0", [](DadosColeta &d) { d.tempoFluxoTexto = QStringLiteral("0"); }, C::TempoFluxo, fluxo);
        caso("volume 0,00", [](DadosColeta &d) { d.volumeTexto = QStringLiteral("0,00"); }, C::Volume, volume);
        caso("volume 0 typed", [](DadosColeta &d) { d.volumeTexto = QStringLiteral("0"); }, C::Volume, volume);
        caso("volume empty", [](DadosColeta &d) { d.volumeTexto.clear(); }, C::Volume, volume);
        caso("no mixer", [](DadosColeta &d) { d.temHemomix = false; }, C::Hemomix,
             QStringLiteral("O campo Hemomix não está preenchido!"));
        caso("no bag type", [](DadosColeta &d) { d.tipoBolsa.clear(); }, C::TipoBolsa,
             QStringLiteral("O campo Tipo de Bolsa não está corretamente preenchido!"));
        caso("manufacture empty", [](DadosColeta &d) { d.fabricacaoTexto = QStringLiteral("  /    "); }, C::DataFabricacao, fab);
        caso("manufacture month 13", [](DadosColeta &d) { d.fabricacaoTexto = QStringLiteral("13/2024"); },
             C::DataFabricacao, fab);
        caso("manufacture half typed", [](DadosColeta &d) { d.fabricacaoTexto = QStringLiteral("05/20  "); },
             C::DataFabricacao, fab);
        caso("no lot", [](DadosColeta &d) { d.loteFabricacao = QStringLiteral("  "); }, C::LoteFabricacao,
             QStringLiteral("O Lote Fabricação deve ser preenchido!"));
        // Donation reason 5 (apheresis) skips both segment checks, so clearing them still passes.
        caso("apheresis needs no segment",
             [](DadosColeta &d) { d.codMotivoDoacao = 5; d.segmento.clear(); d.segmentoInvertido.clear(); },
             C::Nenhum, {});
        caso("no segment", [](DadosColeta &d) { d.segmento.clear(); }, C::Segmento, segmento);
        caso("no reversed segment", [](DadosColeta &d) { d.segmentoInvertido.clear(); }, C::SegmentoInvertido,
             QStringLiteral("O Segmento Bolsa Inverso deve ser preenchido!"));
        // A mismatch between the two segments is reported on the Segmento field, not on the
        // reversed one.
        caso("segment typed the same way", [](DadosColeta &d) { d.segmentoInvertido = QStringLiteral("12345"); },
             C::Segmento, QStringLiteral("Segmento Bolsa e Segmento Bolsa Inverso não conferem !"));
    }
    // Applies the row's change to a fresh valid record, then compares the reported field and
    // message. The valid rows expect an empty message with Nenhum.
    void validaColeta()
    {
        QFETCH(std::function<void(DadosColeta &)>, muda);
        QFETCH(CampoColeta, campo);
        QFETCH(QString, mensagem);
        DadosColeta d = registroValido();
        muda(d);
        const VerificacaoColeta v = ValidaColeta(d);
        QCOMPARE(v.campo, campo);
        QCOMPARE(v.mensagem, mensagem);
    }

    // The outcome table of the collection record.
    void desfecho_data()
    {
        QTest::addColumn<std::optional<IncidenteColeta>>("inc");
        QTest::addColumn<int>("nBolsa");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("recusa");
        // The provisional message is built once, with the date as dd/MM/yyyy, and checked against
        // its literal so the rows below can reuse it.
        const QString p = MensagemInaptaProvisoria(QDate(2024, 7, 1));
        QCOMPARE(p, QStringLiteral("Atenção! Doação Inapta Provisória. \rData Lib. 01/07/2024"));
        using I = std::optional<IncidenteColeta>;
        // The recusa column holds the refusal text. An empty refusal means the outcome may be
        // saved.
        QTest::newRow("no incident") << I() << 100 << QStringLiteral("L") << QStringLiteral("Doação Liberada.") << QStringLiteral("");
        QTest::newRow("concluded with a D reason") << I(incidente("S", {"D", "", ""})) << 100 << QStringLiteral("L")
                                                   << QStringLiteral("Atenção! Doação com Intercorrência após coleta.") << QStringLiteral("");
        QTest::newRow("not concluded, D") << I(incidente("N", {"I", "D", ""})) << 100 << QStringLiteral("ID")
                                          << QStringLiteral("Atenção! Doação Inapta Definitiva.") << QStringLiteral("");
        // A D in any of the three fields wins over a P. If the incident is concluded, a D keeps
        // the release status L and only changes the message.
        QTest::newRow("P first, D second: D wins") << I(incidente("N", {"P", "D", ""})) << 100 << QStringLiteral("ID")
                                                   << QStringLiteral("Atenção! Doação Inapta Definitiva.") << QStringLiteral("");
        QTest::newRow("P in the third field only") << I(incidente("N", {"I", "N", "P"})) << 100 << QStringLiteral("IP") << p << QStringLiteral("");
        QTest::newRow("neither D nor P") << I(incidente("N", {"I", "N", ""})) << 100 << QStringLiteral("L")
                                         << QStringLiteral("Atenção! Doação com Intercorrência.") << QStringLiteral("");
        // unfit outcomes need no bag; a release does
        QTest::newRow("P without a bag") << I(incidente("N", {"P", "", ""})) << 0 << QStringLiteral("IP") << p << QStringLiteral("");
        // Without a bag (nBolsa 0), the release outcomes carry the kMsgSemBolsa refusal, while the
        // unfit outcomes (ID, IP) carry none.
        QTest::newRow("no bag, no incident") << I() << 0 << QStringLiteral("L") << QStringLiteral("Doação Liberada.") << kMsgSemBolsa;
        QTest::newRow("no bag, incident I") << I(incidente("N", {"I", "", ""})) << 0 << QStringLiteral("L")
                                            << QStringLiteral("Atenção! Doação com Intercorrência.") << kMsgSemBolsa;
        // a provisional outcome is never saved without its release date
        QTest::newRow("P without release date") << I(incidente("N", {"P", "", ""}, QDate())) << 100 << QStringLiteral("IP") << QStringLiteral("")
                                                << kMsgProvisoriaSemData;
    }
    void desfecho()
    {
        QFETCH(std::optional<IncidenteColeta>, inc);
        QFETCH(int, nBolsa);
        QFETCH(QString, status);
        QFETCH(QString, mensagem);
        QFETCH(QString, recusa);
        const Desfecho d = DecideDesfecho(inc, nBolsa);
        QCOMPARE(d.status, status);
        QCOMPARE(d.mensagem, mensagem);
        QCOMPARE(d.recusa, recusa);
        // The release date is compared only for accepted IP rows, since the row without a release
        // date expects a refusal instead.
        if (status == QLatin1String("IP") && recusa.isEmpty())
            QCOMPARE(d.dataLiberacao, QDate(2024, 7, 1));
    }

    // Expected intervals: autologous (reason 2) gives the next day. Apheresis (reason 5) gives the
    // next day up to the 3rd donation in the month and 30 days at the 4th. Otherwise a man gets 60
    // days and a woman 90, whatever the reason code (1 or 3). An empty sex gives no date.
    void proximaDoacao_data()
    {
        QTest::addColumn<int>("motivo");
        QTest::addColumn<QString>("sexo");
        QTest::addColumn<int>("noMes");
        QTest::addColumn<QDate>("data");
        QTest::newRow("autologous") << 2 << QStringLiteral("Masculino") << 0 << kHoje.addDays(1);
        QTest::newRow("apheresis, 3rd in the month") << 5 << QStringLiteral("Feminino") << 3 << kHoje.addDays(1);
        QTest::newRow("apheresis, 4th in the month") << 5 << QStringLiteral("Masculino") << 4 << kHoje.addDays(30);
        QTest::newRow("apheresis, 1st") << 5 << QStringLiteral("Masculino") << 1 << kHoje.addDays(1);
        QTest::newRow("man") << 1 << QStringLiteral("Masculino") << 0 << kHoje.addDays(60);
        QTest::newRow("woman") << 3 << QStringLiteral("Feminino") << 0 << kHoje.addDays(90);
        QTest::newRow("unknown sex keeps the date") << 1 << QStringLiteral("") << 0 << QDate();
    }
    void proximaDoacao()
    {
        QFETCH(int, motivo);
        QFETCH(QString, sexo);
        QFETCH(int, noMes);
        QFETCH(QDate, data);
        const std::optional<QDate> p = ProximaDoacao(motivo, sexo, kHoje, noMes);
        // An invalid expected date in the table stands for the function returning no value.
        QCOMPARE(p.has_value(), data.isValid());
        if (p)
            QCOMPARE(*p, data);
    }

    // The chair state moves forward as each field is set: donor, then mixer, then start, then
    // stop.
    void cadeiras()
    {
        Cadeira c;
        QCOMPARE(c.estado(), EstadoCadeira::Livre);
        c.controle = 7;
        QCOMPARE(c.estado(), EstadoCadeira::AguardandoHemomix);
        c.idHemomix = 2;
        QCOMPARE(c.estado(), EstadoCadeira::Pronta);
        c.inicio = QTime(8, 0);
        QCOMPARE(c.estado(), EstadoCadeira::Coletando);
        c.termino = QTime(8, 11);
        QCOMPARE(c.estado(), EstadoCadeira::Cronometrada);
        // The flags mark occupied chairs. The result is the 1-based number of the first free
        // chair, or 0 when all four are taken.
        QCOMPARE(PrimeiraCadeiraLivre({false, false, false, false}), 1);
        QCOMPARE(PrimeiraCadeiraLivre({true, false, true, false}), 2);
        QCOMPARE(PrimeiraCadeiraLivre({true, true, true, false}), 4);
        QCOMPARE(PrimeiraCadeiraLivre({true, true, true, true}), 0);
    }
};

// QTEST_MAIN supplies main() to run every private slot. The .moc include provides the Q_OBJECT
// meta code for a class declared in a .cpp file.
QTEST_MAIN(TestRegrasColeta)
#include "tst_regrascoleta.moc"
