// The report catalogue's lists and maps against a small blood bank: each report with its
// filters, read back from the PDF; the empty-data messages; "Dif. SUS" beside a chosen
// insurance; the reagent lots saved and read back.
#include "CatalogoFixture.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "db/Query.h"
#include "reports/RelCatalogoComando.h"
#include "reports/RelImuno.h"
#include "reports/RelSorologia.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")}); // in drawing order: a wrapped cell stays whole
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void carrega(TDM &dm)
{
    for (const QString &s : catalogofixture::sql()) {
        db::Query q(dm.Transacao1, s);
        q.exec();
    }
    db::Query r(dm.Transacao1, QStringLiteral("update REAGENTES set LOTEA = 'LA-123', VALIDADEA = '05/2027', "
                                              "LOTEH = 'HU-9', VALIDADEH = '11/2026', LOTEAB = 'AB-NAO-IMPRESSO' where ID = 1"));
    r.exec();
    dm.Transacao1.commitRetaining();
}

QHash<QString, QString> parametros(const QStringList &kv)
{
    QHash<QString, QString> h;
    for (const QString &s : kv) {
        const int eq = s.indexOf(QLatin1Char('='));
        h.insert(s.left(eq).toLower(), s.mid(eq + 1));
    }
    return h;
}

// Runs a report of the catalogue to PDF (and to PNG when CRUORIX_RENDER_DIR names a folder
// to look at the pages); the text of the PDF, or empty when it was not printed.
QString roda(TestEnv &env, const QString &nome, const QStringList &params, const QString &sufixo = {})
{
    RelCatalogoComando cat;
    PedidoRelatorio pedido;
    QString erro;
    if (!cat.prepara(nome, parametros(params), pedido, erro)) {
        qWarning() << erro;
        return {};
    }
    const QString pdf = env.dir + QLatin1Char('/') + nome + sufixo + QStringLiteral(".pdf");
    if (!exportaRelatorio(*DMRel, pedido, pdf))
        return {};
    const QString olhar = qEnvironmentVariable("CRUORIX_RENDER_DIR");
    if (!olhar.isEmpty())
        exportaRelatorio(*DMRel, pedido, olhar + QLatin1Char('/') + nome + sufixo + QStringLiteral(".png"));
    return pdfText(pdf);
}

} // namespace

class TestRelCatalogo : public QObject {
    Q_OBJECT
private:
    TestEnv *m_env = nullptr;

private slots:
    void initTestCase()
    {
        m_env = new TestEnv;
        carrega(*m_env->startDM());
    }
    void cleanupTestCase() { delete m_env; }

    void reportTexts_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QStringList>("presentes");
        QTest::addColumn<QStringList>("ausentes");
        const QStringList dez = {QStringLiteral("de=01/12/2026"), QStringLiteral("ate=31/12/2026")};
        QTest::newRow("positive, every bag") << "SorolPositivas" << QStringList{"de=01/12/2026", "ate=05/12/2026"}
            << QStringList{"01/12/2026 à 05/12/2026", "8001", "8002", "HBsAg", "Reagente", "Inconclusivo", "2,500", "AMS",
                           "Total de bolsas: 2"}
            << QStringList{"Não Reagente", "ANA MARIA SOUZA", "Aguardando"};
        // the filter text belongs to the second-sample option only
        QTest::newRow("positive, first samples") << "SorolPositivas"
            << QStringList{"de=01/12/2026", "ate=05/12/2026", "opcao=primeiras"}
            << QStringList{"8001", "Total de bolsas: 1"} << QStringList{"8002", "Inconclusivo", "Aguardando"};
        QTest::newRow("positive, awaiting 2nd") << "SorolPositivas"
            << QStringList{"de=01/12/2026", "ate=05/12/2026", "opcao=segunda"}
            << QStringList{"Bolsas Aguardando 2º Amostra", "8001"} << QStringList{"8002"};
        QTest::newRow("positive, one exam") << "SorolPositivas" << QStringList{"de=01/12/2026", "ate=05/12/2026", "exame=9"}
            << QStringList{"8002", "Inconclusivo"} << QStringList{"8001"};
        QTest::newRow("released serology") << "SorolLiberedas" << QStringList{"de=03/12/2026", "ate=03/12/2026"}
            << QStringList{"8002", "03/12/2026 à 03/12/2026", "BCD"} << QStringList{"8001", "8003"};
        QTest::newRow("immuno sheet") << "MapaImuno" << QStringList{"de=10/12/2026", "ate=10/12/2026"}
            << QStringList{"8003", "Positivo", "LA-123", "05/2027", "HU-9", "11/2026", "FRESENIUS KABI", "10/12/2026 à 10/12/2026"}
            << QStringList{"8004", "AB-NAO-IMPRESSO"};
        QTest::newRow("immuno sheet, manual") << "MapaImuno_Manual"
            << QStringList{"de=10/12/2026", "ate=10/12/2026", "fabricante=OUTRO FABRICANTE"}
            << QStringList{"Técnica Manual", "8003", "LA-123", "OUTRO FABRICANTE", "Hem. A1"} << QStringList{"FRESENIUS"};
        QTest::newRow("immuno filled") << "MapaImuno2" << QStringList{"de=10/12/2026", "ate=10/12/2026"}
            << QStringList{"8004", "AB", "Negativo", "TECNICA IMUNO", "Liberada"} << QStringList{"8003", "LA-123"};
        QTest::newRow("immuno x groups") << "ImunoGS" << QStringList{"de=01/12/2026", "ate=10/12/2026"}
            << QStringList{"01/12/2026", "10/12/2026", "Total:"} << QStringList{};
        QTest::newRow("serology sheet, date") << "MapaSorologico" << QStringList{"data=10/12/2026"}
            << QStringList{"Data Doação: 10/12/2026", "8003", "8004"} << QStringList{"8001", "8002"};
        QTest::newRow("serology sheet, bags") << "MapaSorologico" << QStringList{"bolsainicial=8001", "bolsafinal=8003"}
            << QStringList{"Da Bolsa Nº 8001 à 8003", "8001", "8003"} << QStringList{"8002", "8004"};
        QTest::newRow("serology map filled") << "MapaSorologico2" << QStringList{"data=02/12/2026", "amostra=1"}
            << QStringList{"1º Amostra - Data Lançamento: 02/12/2026", "8001", "8002", "Reagente", "Negativo"}
            << QStringList{"PROVISÓRIO"};
        QTest::newRow("serology map provisional") << "MapaSorologico3" << QStringList{"data=05/12/2026", "amostra=2"}
            << QStringList{"2º Amostra - Data Lançamento: 05/12/2026", "MAPA PROVISÓRIO", "8002", "Inconclus."}
            << QStringList{"8001"};
        QTest::newRow("transfers of an agency") << "RelTransferencia"
            << QStringList{"de=01/12/2026", "ate=31/12/2026", "agencia=6", "operacao=Transferencia"}
            << QStringList{"Período Transf.: 01/12/2026 à 31/12/2026", "Agência: Hospital São Lucas- Tipo Mov.: Transferencia",
                           "8002", "Concentrado de Hemácias", "A+"}
            << QStringList{};
        QTest::newRow("requests") << "RelSolicitacoes" << dez
            << QStringList{"Período: 01/12/2026 à 31/12/2026", "JOAO PEREIRA LIMA", "Reserva", "2 CH FILTRADO",
                           "Hospital Geral de Valdorim", "Dr. Carlos Eduardo Sampaio", "O-"}
            << QStringList{"Situação:"};
        QTest::newRow("transfusions, general") << "RelTransfusoes" << dez + QStringList{"situacao=Concluida"}
            << QStringList{"Concluida", "SUS", "Plano Empresarial", "Cooperativa Médica", "Total de bolsas: 3"}
            << QStringList{};
        QTest::newRow("transfusions, Dif. SUS") << "RelTransfusoes" << dez + QStringList{"situacao=Concluida", "difsus=1"}
            << QStringList{"Plano Empresarial", "Total de bolsas: 1"}
            << QStringList{"Cooperativa Médica", "Febre"};
        QTest::newRow("transfusions, one insurance") << "RelTransfusoes" << dez + QStringList{"situacao=Concluida", "convenio=3"}
            << QStringList{"Conv.: Cooperativa Médica Regional", "Total de bolsas: 1"} << QStringList{"Plano Empresarial"};
        QTest::newRow("transfusions, internal") << "RelTransfusoes2" << dez + QStringList{"situacao=Concluida", "paciente=92003"}
            << QStringList{"Receptor: JOAO PEREIRA LIMA", "Compatível", "TECNICA IMUNO", "BCD"} << QStringList{};
        QTest::newRow("transfusions, summary") << "TransfusoesGS" << dez + QStringList{"situacao=Concluida"}
            << QStringList{"Concentrado de Hemácias", "Concentrado de Plaquetas", "Plasma Fresco Congelado"} << QStringList{};
        QTest::newRow("transfusions, reactions") << "RelTransfReacoes" << dez + QStringList{"situacao=Concluida"}
            << QStringList{"Febre e calafrios", "94001"} << QStringList{"94002"};
        QTest::newRow("transfusions, check") << "RelTransfConf" << dez + QStringList{"paciente=92003"}
            << QStringList{"Receptor: JOAO PEREIRA LIMA", "Concentrado de Hemácias", "Concentrado de Plaquetas", "Concluida",
                           "Total de bolsas: 2"}
            << QStringList{"Plasma Fresco"};
    }
    void reportTexts()
    {
        QFETCH(QString, nome);
        QFETCH(QStringList, params);
        QFETCH(QStringList, presentes);
        QFETCH(QStringList, ausentes);
        MessageRecorder rec;
        const QString texto = roda(*m_env, nome, params, QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(',')).remove(QLatin1Char('.')));
        CHECK_MESSAGES(rec);
        QVERIFY2(!texto.isEmpty(), "nothing printed");
        // pdftotext keeps columns apart with runs of blanks
        const QString simples = texto.simplified();
        for (const QString &p : presentes)
            QVERIFY2(simples.contains(p), qPrintable(p + QStringLiteral(" missing in:\n") + texto));
        for (const QString &a : ausentes)
            QVERIFY2(!simples.contains(a), qPrintable(a + QStringLiteral(" should not be in:\n") + texto));
        QVERIFY(simples.contains(QStringLiteral("Página 1 de")));
    }

    void emptyMessages_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("positive") << "SorolPositivas" << QStringList{"de=01/12/2026", "ate=05/12/2026", "base=doacao", "opcao=segunda",
                                                                     "exame=9"}
                                  << "Não há dados para apresentar nesta Data!";
        QTest::newRow("released") << "SorolLiberedas" << QStringList{"de=01/11/2026", "ate=30/11/2026"}
                                  << "Não há dados para apresentar nesta Data!";
        QTest::newRow("immuno") << "MapaImuno" << QStringList{"de=01/11/2026", "ate=30/11/2026"}
                                << "Não há dados para apresentar nesta Data!";
        QTest::newRow("immuno x groups") << "ImunoGS" << QStringList{"de=01/11/2026", "ate=30/11/2026"}
                                         << "Não há dados para apresentar nesta Data!";
        QTest::newRow("serology sheet") << "MapaSorologico" << QStringList{"data=01/11/2026"}
                                        << "Não há dados para apresentar nesta Data!";
        QTest::newRow("serology map") << "MapaSorologico2" << QStringList{"data=01/11/2026"}
                                      << "Não há dados para apresentar para esta Campanha e Data!";
        QTest::newRow("transfers") << "RelTransferencia" << QStringList{"de=01/12/2026", "ate=31/12/2026", "operacao=Devolucao"}
                                   << "Não há dados para apresentar!";
        QTest::newRow("requests") << "RelSolicitacoes" << QStringList{"de=01/12/2026", "ate=31/12/2026", "tipo=Transfusao"}
                                  << "Não há dados para apresentar!";
        QTest::newRow("pending transfusions") << "RelTransfusoes" << QStringList{"de=01/12/2026", "ate=31/12/2026"}
                                              << "Não há dados para apresentar!";
        QTest::newRow("summary") << "TransfusoesGS" << QStringList{"de=01/11/2026", "ate=30/11/2026", "situacao=Concluida"}
                                 << "Não há dados para apresentar!";
        QTest::newRow("check without patient") << "RelTransfConf" << QStringList{"de=01/12/2026", "ate=31/12/2026"}
                                               << "Selecione um Paciente!";
    }
    void emptyMessages()
    {
        QFETCH(QString, nome);
        QFETCH(QStringList, params);
        QFETCH(QString, mensagem);
        MessageRecorder rec;
        rec.expect(MsgKind::Aviso, mensagem);
        QVERIFY(roda(*m_env, nome, params).isEmpty());
        CHECK_MESSAGES(rec);
        QCOMPARE(rec.shown().size(), 1);
    }

    // With an insurance chosen the lists are the same whether "Dif. SUS" is checked or not.
    void difSusNoEffectWithInsurance()
    {
        const auto semHora = [](QString t) {
            return t.remove(QRegularExpression(QStringLiteral("Emitido em \\S+ às \\S+"))).simplified();
        };
        for (const QString &modelo : {QStringLiteral("RelTransfusoes"), QStringLiteral("RelTransfusoes2")})
            for (const QString &convenio : {QStringLiteral("26"), QStringLiteral("3")}) {
                const QStringList base = {QStringLiteral("de=01/12/2026"), QStringLiteral("ate=31/12/2026"),
                                          QStringLiteral("situacao=Concluida"), QStringLiteral("convenio=") + convenio};
                const QString sem = semHora(roda(*m_env, modelo, base, QStringLiteral("_a")));
                const QString com = semHora(roda(*m_env, modelo, base + QStringList{QStringLiteral("difsus=1")}, QStringLiteral("_b")));
                QVERIFY(sem.contains(QStringLiteral("Total de bolsas: 1")));
                QCOMPARE(com, sem);
            }
    }

    // The lots typed are saved and read back; only the fields changed are written, so two
    // stations changing different reagents keep both; a lot too long is refused whole.
    void reagentsSavedAndReadBack()
    {
        MessageRecorder rec;
        db::Transaction &tr = DM->Transacao2;
        const Reagentes lido = Reagentes::le(tr);
        QCOMPARE(lido.lote[0], QStringLiteral("LA-123"));
        Reagentes a = lido, b = lido;
        b.lote[1] = QStringLiteral("LB-777");
        b.validade[1] = QStringLiteral("08/2027");
        QVERIFY(b.salva(tr, lido));
        a.lote[0] = QStringLiteral("LA-456");
        QVERIFY(a.salva(tr, lido)); // a read before b's save: it writes only its own change
        Reagentes depois = Reagentes::le(DM->Transacao1);
        QCOMPARE(depois.lote[0], QStringLiteral("LA-456"));
        QCOMPARE(depois.lote[1], QStringLiteral("LB-777"));
        QCOMPARE(depois.validade[1], QStringLiteral("08/2027"));
        QCOMPARE(depois.lote[2], QStringLiteral("AB-NAO-IMPRESSO"));
        CHECK_MESSAGES(rec);

        // too long for the column: "Erro: " and nothing of this save is kept
        Reagentes c = depois;
        c.lote[3] = QStringLiteral("LD-1");
        c.lote[4] = QString(40, QLatin1Char('X'));
        rec.expect(MsgKind::Alerta);
        QVERIFY(!c.salva(tr, depois));
        CHECK_MESSAGES(rec);
        QVERIFY(rec.lastText().startsWith(QStringLiteral("Erro: ")));
        QVERIFY(Reagentes::le(DM->Transacao1) == depois);

        // the sheet prints what was saved
        const QString texto = roda(*m_env, QStringLiteral("MapaImuno"),
                                   {QStringLiteral("de=10/12/2026"), QStringLiteral("ate=10/12/2026")}, QStringLiteral("_depois"));
        QVERIFY(texto.contains(QStringLiteral("LA-456")));
        QVERIFY(texto.contains(QStringLiteral("LB-777")));
        // back as the fixture had it, for the other tests
        QVERIFY(lido.salva(tr, Reagentes::le(tr)));
    }
};

QTEST_MAIN(TestRelCatalogo)
#include "tst_relcatalogo.moc"
