// The report catalogue's lists and maps against a small blood bank: each report with its
// filters, read back from the PDF; the empty-data messages; "Dif. SUS" beside a chosen
// insurance; the reagent lots saved and read back.
#include "CatalogoFixture.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "db/Query.h"
#include "reportcatalog/ExecutaRelatorio.h"
#include "reports/RelImuno.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Runs pdftotext on the file and returns its standard output as UTF-8, waiting at most 30 seconds;
// if the tool produces nothing, the result is empty.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")}); // in drawing order: a wrapped cell stays whole
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every fixture statement runs on Transacao1, and reagent row 1 is then given the lots and expiry
// dates the immuno sheets are checked for. commitRetaining commits the whole load while keeping
// the transaction open.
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

// Runs the panel that prints a template, its filters as the window starts them and then as
// given ("key=value", as cruorix-admin report takes them), to PDF (and to PNG when
// CRUORIX_RENDER_DIR names a folder to look at the pages); the text of the PDF, or empty when
// nothing was printed.
QString roda(TestEnv &env, const QString &modelo, const QStringList &params, const QString &sufixo = {})
{
    // A template with no panel to print it yields an empty text, which reportTexts reports as
    // "nothing printed".
    const std::unique_ptr<Relatorio> r = relatorioDoModelo(modelo);
    if (!r) {
        qWarning() << "no panel prints" << modelo;
        return {};
    }
    // Filters start from the panel's defaults for the system date and the chosen template, and
    // each key=value pair then overrides one of them; a pair is split at its first '=', and any
    // pair atribui refuses stops the run.
    Filtros f = r->padroes(DM->DataSistema);
    r->escolheModelo(f, modelo);
    for (const QString &kv : params) {
        const int eq = kv.indexOf(QLatin1Char('='));
        QString erro;
        if (!r->atribui(f, kv.left(eq), kv.mid(eq + 1), &erro)) {
            qWarning() << erro;
            return {};
        }
    }
    // The suffix keeps rows of the same template from writing to the same PDF file.
    const QString pdf = env.dir + QLatin1Char('/') + modelo + sufixo + QStringLiteral(".pdf");
    // Any result other than Impresso returns an empty text; emptyMessages relies on this when no
    // data was found.
    if (executaRelatorio(*DMRel, *r, f, pdf) != ResultadoRelatorio::Impresso)
        return {};
    // The PNG copy is drawn only when CRUORIX_RENDER_DIR is set, and the returned text always
    // comes from the PDF.
    const QString olhar = qEnvironmentVariable("CRUORIX_RENDER_DIR");
    if (!olhar.isEmpty())
        executaRelatorio(*DMRel, *r, f, olhar + QLatin1Char('/') + modelo + sufixo + QStringLiteral(".png"));
    return pdfText(pdf);
}

} // namespace

// One environment and one fixture load serve every test in this class, so a test that changes the
// data, like reagentsSavedAndReadBack, puts it back.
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

    // Each row gives a template, its filters, the texts the printed PDF must contain and the texts
    // it must not.
    void reportTexts_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QStringList>("presentes");
        QTest::addColumn<QStringList>("ausentes");
        // dez covers the whole of December, the period of the transfusion and request rows.
        const QStringList dez = {QStringLiteral("d1=01/12/2026"), QStringLiteral("d2=31/12/2026")};
        QTest::newRow("positive, every bag") << "SorolPositivas" << QStringList{"d1=01/12/2026", "d2=05/12/2026"}
            << QStringList{"01/12/2026 à 05/12/2026", "8001", "8002", "HBsAg", "Reagente", "Inconclusivo", "2,500", "AMS",
                           "Total de bolsas: 2"}
            << QStringList{"Não Reagente", "ANA MARIA SOUZA", "Aguardando"};
        // the filter text belongs to the second-sample option only
        QTest::newRow("positive, first samples") << "SorolPositivas"
            << QStringList{"d1=01/12/2026", "d2=05/12/2026", "opcao=Todas as 1a Amostras"}
            << QStringList{"8001", "Total de bolsas: 1"} << QStringList{"8002", "Inconclusivo", "Aguardando"};
        QTest::newRow("positive, awaiting 2nd") << "SorolPositivas"
            << QStringList{"d1=01/12/2026", "d2=05/12/2026", "opcao=Bolsas aguadando 2º Amostra"}
            << QStringList{"Bolsas Aguardando 2º Amostra", "8001"} << QStringList{"8002"};
        QTest::newRow("positive, one exam") << "SorolPositivas" << QStringList{"d1=01/12/2026", "d2=05/12/2026", "exame=9"}
            << QStringList{"8002", "Inconclusivo"} << QStringList{"8001"};
        QTest::newRow("released serology") << "SorolLiberedas" << QStringList{"d1=03/12/2026", "d2=03/12/2026"}
            << QStringList{"8002", "03/12/2026 à 03/12/2026", "BCD"} << QStringList{"8001", "8003"};
        QTest::newRow("immuno sheet") << "MapaImuno" << QStringList{"d1=10/12/2026", "d2=10/12/2026"}
            << QStringList{"8003", "Positivo", "LA-123", "05/2027", "HU-9", "11/2026", "FRESENIUS KABI", "10/12/2026 à 10/12/2026"}
            << QStringList{"8004", "AB-NAO-IMPRESSO"};
        QTest::newRow("immuno sheet, manual") << "MapaImuno_Manual"
            << QStringList{"d1=10/12/2026", "d2=10/12/2026", "fabricante=OUTRO FABRICANTE"}
            << QStringList{"Técnica Manual", "8003", "LA-123", "OUTRO FABRICANTE", "Hem. A1"} << QStringList{"FRESENIUS"};
        QTest::newRow("immuno filled") << "MapaImuno2" << QStringList{"d1=10/12/2026", "d2=10/12/2026"}
            << QStringList{"8004", "AB", "Negativo", "TECNICA IMUNO", "Liberada"} << QStringList{"8003", "LA-123"};
        QTest::newRow("immuno x groups") << "ImunoGS" << QStringList{"d1=01/12/2026", "d2=10/12/2026"}
            << QStringList{"01/12/2026", "10/12/2026", "Total:"} << QStringList{};
        QTest::newRow("serology sheet, date") << "MapaSorologico" << QStringList{"data=10/12/2026"}
            << QStringList{"Data Doação: 10/12/2026", "8003", "8004"} << QStringList{"8001", "8002"};
        QTest::newRow("serology sheet, bags") << "MapaSorologico" << QStringList{"base=Intervalo de Bolsas", "bolsa1=8001", "bolsa2=8003"}
            << QStringList{"Da Bolsa Nº 8001 à 8003", "8001", "8003"} << QStringList{"8002", "8004"};
        QTest::newRow("serology map filled") << "MapaSorologico2" << QStringList{"data=02/12/2026", "amostra=1ª Amostra"}
            << QStringList{"1º Amostra - Data Lançamento: 02/12/2026", "8001", "8002", "Reagente", "Negativo"}
            << QStringList{"PROVISÓRIO"};
        QTest::newRow("serology map provisional") << "MapaSorologico3" << QStringList{"data=05/12/2026", "amostra=2ª Amostra"}
            << QStringList{"2º Amostra - Data Lançamento: 05/12/2026", "MAPA PROVISÓRIO", "8002", "Inconclus."}
            << QStringList{"8001"};
        QTest::newRow("transfers of an agency") << "RelTransferencia"
            << QStringList{"d1=01/12/2026", "d2=31/12/2026", "agencia=6", "operacao=Transferencia"}
            << QStringList{"Período Transf.: 01/12/2026 à 31/12/2026", "Agência: Hospital São Lucas- Tipo Mov.: Transferencia",
                           "8002", "Concentrado de Hemácias", "A+"}
            << QStringList{};
        QTest::newRow("requests") << "RelSolicitacoes" << dez
            << QStringList{"Período: 01/12/2026 à 31/12/2026", "JOAO PEREIRA LIMA", "Reserva", "2 CH FILTRADO",
                           "Hospital Geral de Valdorim", "Dr. Carlos Eduardo Sampaio", "O-"}
            << QStringList{"Situação:"};
        QTest::newRow("transfusions, general") << "RelTransfusoes" << dez + QStringList{"situacao=Concluída"}
            << QStringList{"Concluida", "SUS", "Plano Empresarial", "Cooperativa Médica", "Total de bolsas: 3"}
            << QStringList{};
        // Checking "difsus" without an insurance narrows the December list from three bags to one
        // and drops the Cooperativa Médica line.
        QTest::newRow("transfusions, Dif. SUS") << "RelTransfusoes" << dez + QStringList{"situacao=Concluída", "difsus=1"}
            << QStringList{"Plano Empresarial", "Total de bolsas: 1"}
            << QStringList{"Cooperativa Médica", "Febre"};
        QTest::newRow("transfusions, one insurance") << "RelTransfusoes" << dez + QStringList{"situacao=Concluída", "convenio=3"}
            << QStringList{"Conv.: Cooperativa Médica Regional", "Total de bolsas: 1"} << QStringList{"Plano Empresarial"};
        QTest::newRow("transfusions, internal") << "RelTransfusoes2" << dez + QStringList{"situacao=Concluída", "paciente=92003"}
            << QStringList{"Receptor: JOAO PEREIRA LIMA", "Compatível", "TECNICA IMUNO", "BCD"} << QStringList{};
        QTest::newRow("transfusions, summary") << "TransfusoesGS" << dez + QStringList{"situacao=Concluída"}
            << QStringList{"Concentrado de Hemácias", "Concentrado de Plaquetas", "Plasma Fresco Congelado"} << QStringList{};
        QTest::newRow("transfusions, reactions") << "RelTransfReacoes" << dez + QStringList{"situacao=Concluída"}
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
        // The data tag becomes the file suffix, with blanks turned into underscores and commas and
        // periods removed, e.g. "positive, every bag" becomes "positive_every_bag".
        const QString texto = roda(*m_env, nome, params, QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(',')).remove(QLatin1Char('.')));
        CHECK_MESSAGES(rec);
        QVERIFY2(!texto.isEmpty(), "nothing printed");
        // pdftotext keeps columns apart with runs of blanks
        const QString simples = texto.simplified();
        for (const QString &p : presentes)
            QVERIFY2(simples.contains(p), qPrintable(p + QStringLiteral(" missing in:\n") + texto));
        for (const QString &a : ausentes)
            QVERIFY2(!simples.contains(a), qPrintable(a + QStringLiteral(" should not be in:\n") + texto));
        // Every printed report must show its page footer starting "Página 1 de".
        QVERIFY(simples.contains(QStringLiteral("Página 1 de")));
    }

    // Each row gives filters that select nothing, and the notice expected for them; the wording
    // differs between templates.
    void emptyMessages_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("positive") << "SorolPositivas" << QStringList{"d1=01/12/2026", "d2=05/12/2026", "base=Data Doação", "opcao=Bolsas aguadando 2º Amostra",
                                                                     "exame=9"}
                                  << "Não há dados para apresentar nesta Data!";
        QTest::newRow("released") << "SorolLiberedas" << QStringList{"d1=01/11/2026", "d2=30/11/2026"}
                                  << "Não há dados para apresentar nesta Data!";
        QTest::newRow("immuno") << "MapaImuno" << QStringList{"d1=01/11/2026", "d2=30/11/2026"}
                                << "Não há dados para apresentar nesta Data!";
        QTest::newRow("immuno x groups") << "ImunoGS" << QStringList{"d1=01/11/2026", "d2=30/11/2026"}
                                         << "Não há dados para apresentar nesta Data!";
        QTest::newRow("serology sheet") << "MapaSorologico" << QStringList{"data=01/11/2026"}
                                        << "Não há dados para apresentar nesta Data!";
        QTest::newRow("serology map") << "MapaSorologico2" << QStringList{"data=01/11/2026"}
                                      << "Não há dados para apresentar para esta Campanha e Data!";
        QTest::newRow("transfers") << "RelTransferencia" << QStringList{"d1=01/12/2026", "d2=31/12/2026", "operacao=Devolucao"}
                                   << "Não há dados para apresentar!";
        QTest::newRow("requests") << "RelSolicitacoes" << QStringList{"d1=01/12/2026", "d2=31/12/2026", "tipo=Transfusao"}
                                  << "Não há dados para apresentar!";
        QTest::newRow("pending transfusions") << "RelTransfusoes" << QStringList{"d1=01/12/2026", "d2=31/12/2026"}
                                              << "Não há dados para apresentar!";
        QTest::newRow("summary") << "TransfusoesGS" << QStringList{"d1=01/11/2026", "d2=30/11/2026", "situacao=Concluída"}
                                 << "Não há dados para apresentar!";
        // RelTransfConf without a patient is stopped by its own notice rather than by an empty
        // query.
        QTest::newRow("check without patient") << "RelTransfConf" << QStringList{"d1=01/12/2026", "d2=31/12/2026"}
                                               << "Selecione um Paciente!";
    }
    void emptyMessages()
    {
        QFETCH(QString, nome);
        QFETCH(QStringList, params);
        QFETCH(QString, mensagem);
        MessageRecorder rec;
        // Exactly one message must be shown, a notice with the given text, and roda returns empty
        // because nothing was printed.
        rec.expect(MsgKind::Aviso, mensagem);
        QVERIFY(roda(*m_env, nome, params).isEmpty());
        CHECK_MESSAGES(rec);
        QCOMPARE(rec.shown().size(), 1);
    }

    // With an insurance chosen the lists are the same whether "Dif. SUS" is checked or not.
    void difSusNoEffectWithInsurance()
    {
        // The issue time printed in the header differs between two runs, so it is removed before
        // the texts are compared.
        const auto semHora = [](QString t) {
            return t.remove(QRegularExpression(QStringLiteral("Emitido em \\S+ às \\S+"))).simplified();
        };
        // Two templates times two insurance codes gives four pairs of runs, one without and one
        // with "difsus=1".
        for (const QString &modelo : {QStringLiteral("RelTransfusoes"), QStringLiteral("RelTransfusoes2")})
            for (const QString &convenio : {QStringLiteral("26"), QStringLiteral("3")}) {
                const QStringList base = {QStringLiteral("d1=01/12/2026"), QStringLiteral("d2=31/12/2026"),
                                          QStringLiteral("situacao=Concluída"), QStringLiteral("convenio=") + convenio};
                const QString sem = semHora(roda(*m_env, modelo, base, QStringLiteral("_a")));
                const QString com = semHora(roda(*m_env, modelo, base + QStringList{QStringLiteral("difsus=1")}, QStringLiteral("_b")));
                // The check on "Total de bolsas: 1" keeps the comparison from passing on two empty
                // texts.
                QVERIFY(sem.contains(QStringLiteral("Total de bolsas: 1")));
                QCOMPARE(com, sem);
            }
    }

    // The lots typed are saved and read back; only the fields changed are written, so two
    // stations changing different reagents keep both; a lot too long is refused whole.
    void reagentsSavedAndReadBack()
    {
        MessageRecorder rec;
        // Saves go through Transacao2, while the read-backs use Transacao1, so each save must
        // already be committed to be seen.
        db::Transaction &tr = DM->Transacao2;
        const Reagentes lido = Reagentes::le(tr);
        QCOMPARE(lido.lote[0], QStringLiteral("LA-123"));
        Reagentes a = lido, b = lido;
        b.lote[1] = QStringLiteral("LB-777");
        b.validade[1] = QStringLiteral("08/2027");
        // b is saved first, changing only lot and expiry 1 relative to lido.
        QVERIFY(b.salva(tr, lido));
        a.lote[0] = QStringLiteral("LA-456");
        QVERIFY(a.salva(tr, lido)); // a read before b's save: it writes only its own change
        // Both changes survive and the untouched lot 2 keeps the fixture value, since a, compared
        // with lido, wrote only lot 0 and not b's fields.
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
        // Reading back equal to depois shows that lot 3 was not kept either: the save is refused
        // as a whole.
        QVERIFY(Reagentes::le(DM->Transacao1) == depois);

        // the sheet prints what was saved
        const QString texto = roda(*m_env, QStringLiteral("MapaImuno"),
                                   {QStringLiteral("d1=10/12/2026"), QStringLiteral("d2=10/12/2026")}, QStringLiteral("_depois"));
        QVERIFY(texto.contains(QStringLiteral("LA-456")));
        QVERIFY(texto.contains(QStringLiteral("LB-777")));
        // back as the fixture had it, for the other tests
        QVERIFY(lido.salva(tr, Reagentes::le(tr)));
    }
};

QTEST_MAIN(TestRelCatalogo)
#include "tst_relcatalogo.moc"
