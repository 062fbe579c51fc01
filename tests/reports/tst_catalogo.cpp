// The reports of the "Relatórios" window against a small fixture, read back from the PDF they
// print: each report with its filters and the texts it must and must not show, the empty-data
// messages (and no file), and the window opened from its menu command by a user with only
// that right, run by keyboard.
#include "support/Helpers.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/Acesso.h"
#include "core/Janelas.h"
#include "core/MenuPrincipal.h"
#include "reportcatalog/ExecutaRelatorio.h"
#include "reportcatalog/Relatorios.h"
#include "reportengine/ReportPreview.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace aux;

namespace {
const QString kSenha = QStringLiteral("r3lat");

// the PDF's text, its runs of blanks made one
QString textoPdf(const QString &file)
{
    // Runs pdftotext with -layout, sending the text to standard output, and waits up to 30
    // seconds. It reads the output as UTF-8 and turns each run of spaces or tabs into one space,
    // so an expected string such as "Total de doações no período: 1" matches column-aligned text.
    // Newlines are kept, so every check stays within one printed line. If the tool cannot start or
    // prints nothing, the result is empty, and each containment check then fails with the empty
    // text shown.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QRegularExpression(QStringLiteral("[ \\t]+")),
                                                                QStringLiteral(" "));
}

// The system date plus an offset, in the dd/MM/yyyy form the printed period line uses.
QString dia(int deslocamento) { return DM->DataSistema.addDays(deslocamento).toString(QStringLiteral("dd/MM/yyyy")); }

// Creates either a patient or a donor, never both. Each call goes to criaPessoa, so every donation
// made through doacao gets a person of its own.
int pessoa(const QString &nome, bool paciente = false)
{
    Pessoa p;
    p.nome = nome;
    p.paciente = paciente;
    p.doador = !paciente;
    return criaPessoa(p);
}

// Creates a donation for a new donor, dated `dias` from the system date, with status "L" and bag
// `bolsa`; 0 stands for a donation without a bag. Each extra column is then written by its own
// UPDATE: the key is spliced into the SQL text and the value is bound. Hash order is unspecified,
// so extra columns must not depend on one another.
int doacao(const QString &nome, int dias, int bolsa, const QVariantHash &mais = {})
{
    Doacao d;
    d.data = DM->DataSistema.addDays(dias);
    d.nBolsa = bolsa;
    d.status = QStringLiteral("L");
    const int cod = criaDoacao(pessoa(nome), d);
    for (auto it = mais.cbegin(); it != mais.cend(); ++it)
        exec(QStringLiteral("update Doacoes set %1 = :v where Controle = :c").arg(it.key()),
             {{QStringLiteral("v"), it.value()}, {QStringLiteral("c"), cod}});
    return cod;
}

// Builds one insert. It always has four fixed columns: a code from the CODESTOQUE generator, the
// donation, the product, and SEQFRACIONA as the literal 1. Each extra key adds a column and a
// placeholder with its lower-case name; for example, "DTBAIXA" binds as :dtbaixa. A key that
// lower-cases to cod, doacao or produto would replace that fixed column's bound value.
void estoque(int doacao, int produto, const QVariantHash &colunas)
{
    QStringList nomes{QStringLiteral("CODESTOQUE"), QStringLiteral("CODDOACAO"), QStringLiteral("CODPRODUTO"),
                      QStringLiteral("SEQFRACIONA")};
    QStringList marcas{QStringLiteral(":cod"), QStringLiteral(":doacao"), QStringLiteral(":produto"), QStringLiteral("1")};
    QVariantHash valores{{QStringLiteral("cod"), DM->GetGenID(QStringLiteral("CODESTOQUE"))},
                         {QStringLiteral("doacao"), doacao},
                         {QStringLiteral("produto"), produto}};
    for (auto it = colunas.cbegin(); it != colunas.cend(); ++it) {
        nomes << it.key();
        marcas << QLatin1Char(':') + it.key().toLower();
        valores.insert(it.key().toLower(), it.value());
    }
    exec(QStringLiteral("insert into ESTOQUE (%1) values (%2)").arg(nomes.join(','), marcas.join(',')), valores);
}

// A timestamp on the day `dias` from the system date, used for the AUTOCLAVE column.
QDateTime quando(int dias, const QTime &hora) { return QDateTime(DM->DataSistema.addDays(dias), hora); }

// One report case. The tag names the panel given to criaRelatorio. The filters override its
// defaults; data, d1 and d2 are day offsets, and "@campanha" stands for the fixture's campaign.
// presentes must appear in the PDF text and ausentes must not.
struct Caso {
    QString tag;
    QList<QPair<QString, QVariant>> filtros;
    QStringList presentes;
    QStringList ausentes;
};
} // namespace

// Required so Caso can be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Caso)

class TestCatalogo : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;
    // The campaign code drawn from the generator in fixture(). relatorios puts it in place of
    // "@campanha", and semDados passes it directly.
    int campanha = 0;

    // The fixture: donations, a campaign, stock rows and an incident around the system date.
    void fixture()
    {
        // The patient is linked to CARLA's donation through CODPACIENTE, for the per-patient
        // report.
        const int paciente = pessoa(QStringLiteral("PEDRO RECEPTOR"), true);
        // With the default period of -37 to -7 days (checked in janelaPeloMenu), ANA at -20 is the
        // only donation listed. BRUNO at -40 and CARLA at -3 fall outside. Her fractionation date
        // of -10 lies inside the -12 to -8 window that the "data original" cases use.
        const int ana = doacao(QStringLiteral("ANA LISTA"), -20, 700101,
                               {{"SFRACIONAMENTO", "L"}, {"DATAFRAC", DM->DataSistema.addDays(-10)}});
        doacao(QStringLiteral("BRUNO FORA"), -40, 700102);
        doacao(QStringLiteral("CARLA RECENTE"), -3, 700103, {{"CODPACIENTE", paciente}});
        // DORA has no bag and has a rejection, so she is the only name the rejections case
        // expects.
        doacao(QStringLiteral("DORA RECUSADA"), -2, 0, {{"REJEICAOTRIAGEM", 3}});
        campanha = int(DM->GetGenID(QStringLiteral("CAMPANHA")));
        exec(QStringLiteral("insert into CAMPANHA (CONTROLE, DESCRICAO) values (:c, 'CAMPANHA DO TESTE')"),
             {{"c", campanha}});
        doacao(QStringLiteral("ELIAS CAMPANHA"), -1, 700105,
               {{"DOACAOCAMPANHA", "S"}, {"CODCAMPANHA", campanha}, {"DATACAMPANHA", DM->DataSistema.addDays(-1)}});
        // Together with ELIAS, these make three bags on day -1. HELIO has bag 0 and is not
        // counted, which gives "Total de bolsas coletadas: 3".
        doacao(QStringLiteral("FABIO COLETA"), -1, 700106);
        doacao(QStringLiteral("GISELE COLETA"), -1, 700107);
        doacao(QStringLiteral("HELIO SEM BOLSA"), -1, 0);

        // Both of ANA's stock rows are launched on day -3, which gives the fractionated total of
        // 2. One is released on -3 with 280 ml, for the releases case. The other is discarded on
        // -2 with motive 102, for the discards cases.
        estoque(ana, 2, {{"SITUACAO", "Liberada"}, {"LIBERACAO2", 1}, {"DATALIB", DM->DataSistema.addDays(-3)},
                         {"DATALANC", DM->DataSistema.addDays(-3)}, {"VOLUME", 280}});
        estoque(ana, 4, {{"SITUACAO", "Descartado"}, {"DTBAIXA", DM->DataSistema.addDays(-2)}, {"MOTIVODESCARTE", 102},
                         {"DATALANC", DM->DataSistema.addDays(-3)}, {"VOLUME", 200}});
        // autoclaved units: the first instant of the first day, the last fraction of the last
        // day, and the days either side
        const QList<QPair<int, QDateTime>> autoclave = {
            {700201, quando(-4, QTime(0, 0))},
            {700202, quando(-2, QTime(23, 59, 59, 900))},
            {700203, quando(-5, QTime(23, 59, 59))},
            {700204, quando(-1, QTime(0, 0))}};
        // Each unit comes from a donation 60 days old and is discarded on its autoclave day. For
        // the range -4 to -2, 700201 (midnight of -4) and 700202 (23:59:59.900 of -2) must be
        // listed. 700203 (end of -5) and 700204 (midnight of -1) must not. The end bound therefore
        // has to cover fractions of a second on the last day. These units have no DATALANC, which
        // keeps 700201 out of the fractionated cases.
        for (const auto &[bolsa, hora] : autoclave) {
            const int d = doacao(QStringLiteral("AUTOCLAVE %1").arg(bolsa), -60, bolsa);
            estoque(d, 2, {{"SITUACAO", "Descartado"}, {"DTBAIXA", hora.date()}, {"MOTIVODESCARTE", 100},
                           {"AUTOCLAVE", hora}, {"OP_AUTOCLAVE", 1}});
        }
        // An incident on day -6 for ANA's donation, with the donor taken from that donation by
        // subquery. The -7 to 0 case expects its description, its free text and bag 700101.
        exec(QStringLiteral("insert into INTERCORRENCIAS (ID_INTERCORRENCIA, DATA, ID_DOADOR, ID_DOACAO, BOLSA, "
                            "DOACAO_CONCLUIDA, ID_INTERCORRENCIA1, DESCRICAO) "
                            "values (:i, :d, (select CODDOADOR from DOACOES where CONTROLE = :a), :a, 700101, 'S', 41, "
                            "'Compressa fria aplicada')"),
             {{"i", DM->GetGenID(QStringLiteral("ID_INTERCORRENCIA"))}, {"d", DM->DataSistema.addDays(-6)}, {"a", ana}});
    }

    // Starts from the report's defaults for the system date. Each given pair then replaces or adds
    // a key.
    Filtros filtros(const Relatorio &r, const QList<QPair<QString, QVariant>> &valores)
    {
        Filtros f = r.padroes(DM->DataSistema);
        for (const auto &[k, v] : valores)
            f.insert(k, v);
        return f;
    }

private slots:
    // Each test function starts on a fresh data module and a fresh recorder, with the fixture
    // rebuilt. The generators are therefore read anew each time.
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
        rec = std::make_unique<MessageRecorder>();
        fixture();
    }
    // Problems are read before the recorder is destroyed. DM and DMRel are cleared once the
    // environment is gone, so no later test sees stale pointers. The verify comes last because a
    // failing QVERIFY returns at once and would otherwise skip the teardown.
    void cleanup()
    {
        const QString problemas = rec->problems();
        rec.reset();
        env.reset();
        DM = nullptr;
        DMRel = nullptr;
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas));
    }

    // Each report, with its filters, prints the rows it must and none it must not.
    void relatorios_data()
    {
        QTest::addColumn<Caso>("caso");
        // dates are offsets from the system date, turned into dates in the test body
        QTest::newRow("doacoes, periodo inicial")
            << Caso{"panDoacoes", {}, {"ANA LISTA", "700101", "Total de doações no período: 1"},
                    {"BRUNO FORA", "CARLA RECENTE"}};
        QTest::newRow("doacoes por paciente")
            << Caso{"PanDoacoesPaciente", {}, {"PEDRO RECEPTOR", "CARLA RECENTE", "700103"}, {"ANA LISTA"}};
        QTest::newRow("campanha")
            << Caso{"panDCampanha", {{"data", -1}, {"campanha", "@campanha"}},
                    {"CAMPANHA DO TESTE", "ELIAS CAMPANHA", "700105"}, {"FABIO COLETA"}};
        QTest::newRow("rejeicoes") << Caso{"panRejeicoes", {}, {"DORA RECUSADA"}, {"ANA LISTA", "CARLA RECENTE"}};
        QTest::newRow("coletadas") << Caso{"panBolsasColetadas", {{"data", -1}},
                                           {"700105", "700106", "700107", "Total de bolsas coletadas: 3"},
                                           {"Entre as Bolsas"}};
        // A bag interval, inclusive at both ends, prints its own header line and drops 700105.
        QTest::newRow("coletadas, intervalo")
            << Caso{"panBolsasColetadas", {{"data", -1}, {"b1", 700106}, {"b2", 700107}},
                    {"700106", "700107", "Entre as Bolsas 700106 e 700107", "Total de bolsas coletadas: 2"}, {"700105"}};
        // When b1 is above b2, the interval is ignored: all three bags print and no interval
        // header appears.
        QTest::newRow("coletadas, intervalo invertido ignorado")
            << Caso{"panBolsasColetadas", {{"data", -1}, {"b1", 700107}, {"b2", 700106}},
                    {"700105", "700106", "700107", "Total de bolsas coletadas: 3"}, {"Entre as Bolsas"}};
        QTest::newRow("coletadas, NAT")
            << Caso{"panBolsasColetadas", {{"data", -1}, {"modelo", "NAT"}},
                    {"Amostras NAT", "700105", "Total de amostras: 3"}, {}};
        QTest::newRow("intercorrencias")
            << Caso{"panIntercorrencias", {{"d1", -7}, {"d2", 0}},
                    {"Hematoma no local da punção", "Compressa fria aplicada", "700101"}, {}};
        QTest::newRow("fracionadas, lancamento")
            << Caso{"panBolsasFrac", {{"d1", -3}, {"d2", -3}},
                    {"700101", "CH", "PFC", "Total de produtos fracionados: 2"}, {"700201"}};
        // The spaces around CH keep it from matching inside other words of the text.
        QTest::newRow("fracionadas, um produto")
            << Caso{"panBolsasFrac", {{"d1", -3}, {"d2", -3}, {"produto", 4}},
                    {"PFC", "Total de produtos fracionados: 1"}, {" CH "}};
        QTest::newRow("fracionadas, data original")
            << Caso{"panBolsasFrac", {{"d1", -12}, {"d2", -8}, {"base", "Data Frac. Original"}},
                    {"700101", "Total de produtos fracionados: 2"}, {}};
        // The map prints both stock volumes of ANA's single bag.
        QTest::newRow("mapa de fracionamento")
            << Caso{"panBolsasFrac", {{"d1", -12}, {"d2", -8}, {"base", "Mapa de Fracionamento"}},
                    {"Mapa de Fracionamento", "700101", "280", "200", "Total de bolsas: 1"}, {}};
        QTest::newRow("liberacoes")
            << Caso{"panLiberacoes", {{"d1", -3}, {"d2", -3}}, {"700101", "Liberada", "280 ml"}, {"PFC"}};
        QTest::newRow("descartadas")
            << Caso{"panBolsasRejeitadas", {{"d1", -2}, {"d2", -2}}, {"700101", "700202", "Bolsa rompida", "Validade vencida"},
                    {"700201", "700204"}};
        // Motive 102 keeps ANA's discarded unit and drops 700202, which has a different motive.
        QTest::newRow("descartadas, um motivo")
            << Caso{"panBolsasRejeitadas", {{"d1", -2}, {"d2", -2}, {"motivo", 102}}, {"700101", "Bolsa rompida"}, {"700202"}};
        QTest::newRow("descartadas, um produto")
            << Caso{"panBolsasRejeitadas", {{"d1", -2}, {"d2", -2}, {"produto", 2}}, {"700202"}, {"700101"}};
        QTest::newRow("autoclavadas, dias extremos inteiros")
            << Caso{"panRelAutoclave", {{"d1", -4}, {"d2", -2}},
                    {"700201", "700202", "Total de produtos autoclavados: 2"}, {"700203", "700204"}};
    }
    // Runs each case to a PDF, then checks the text it must show, the text it must not show, and
    // the page footer.
    void relatorios()
    {
        QFETCH(Caso, caso);
        auto r = criaRelatorio(caso.tag);
        QVERIFY(r);
        QList<QPair<QString, QVariant>> valores;
        QStringList esperados = caso.presentes;
        // The pairs are copied, so the data row itself is left unchanged. For example, {"d1", -3}
        // becomes the system date minus three days, and "@campanha" becomes the fixture's campaign
        // code.
        for (auto [k, v] : caso.filtros) {
            if (v.toString() == QLatin1String("@campanha"))
                v = campanha;
            else if (k == QLatin1String("data") || k == QLatin1String("d1") || k == QLatin1String("d2"))
                v = DM->DataSistema.addDays(v.toInt());
            valores.append({k, v});
        }
        const Filtros f = filtros(*r, valores);
        // the period printed is the one asked for
        if (f.contains("d1") && caso.tag != QLatin1String("panBolsasColetadas"))
            esperados << f.value("d1").toDate().toString("dd/MM/yyyy") + " à " + f.value("d2").toDate().toString("dd/MM/yyyy");
        const QString pdf = env->dir + "/rel.pdf";
        QCOMPARE(executaRelatorio(*DMRel, *r, f, pdf), ResultadoRelatorio::Impresso);
        const QString texto = textoPdf(pdf);
        for (const QString &e : esperados)
            QVERIFY2(texto.contains(e), qPrintable(e + "\n---\n" + texto));
        for (const QString &a : caso.ausentes)
            QVERIFY2(!texto.contains(a), qPrintable(a + "\n---\n" + texto));
        // This shows the page footer was rendered, whatever the page count.
        QVERIFY(texto.contains("Página 1 de"));
    }

    // Nothing found: the panel's own message, as information, and no file.
    void semDados_data()
    {
        // Each row gives the panel tag, a day offset used for every date filter, and the exact
        // message expected.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("dias");
        QTest::addColumn<QString>("mensagem");
        const QString periodo = "Não há dados para apresentar neste período!";
        // Day -100 lies before every fixture row, the oldest of which is at -60.
        QTest::newRow("doacoes") << "panDoacoes" << -100 << periodo;
        QTest::newRow("paciente") << "PanDoacoesPaciente" << -100 << periodo;
        // The campaign donation is on day -1, so day -2 finds nothing for that campaign.
        QTest::newRow("campanha") << "panDCampanha" << -2 << "Não há dados para apresentar para esta Campanha e Data!";
        QTest::newRow("rejeicoes") << "panRejeicoes" << -100 << periodo;
        QTest::newRow("coletadas") << "panBolsasColetadas" << -100 << "Não há dados para apresentar!";
        QTest::newRow("intercorrencias") << "panIntercorrencias" << -100 << periodo;
        QTest::newRow("fracionadas") << "panBolsasFrac" << -100 << "Não há dados para apresentar nesta Data!";
        QTest::newRow("liberacoes") << "panLiberacoes" << -100 << periodo;
        QTest::newRow("descartadas") << "panBolsasRejeitadas" << -100 << periodo;
        QTest::newRow("autoclavadas") << "panRelAutoclave" << -3 << periodo; // the day between two autoclavings
    }
    void semDados()
    {
        QFETCH(QString, tag);
        QFETCH(int, dias);
        QFETCH(QString, mensagem);
        auto r = criaRelatorio(tag);
        const QDate d = DM->DataSistema.addDays(dias);
        // The same day goes into d1, d2 and data, together with the fixture's campaign, whichever
        // of these the panel uses.
        const Filtros f = filtros(*r, {{"d1", d}, {"d2", d}, {"data", d}, {"campanha", campanha}});
        const QString pdf = env->dir + "/vazio.pdf";
        // The expectation is registered before the run, because the message is raised inside
        // executaRelatorio.
        rec->expect(MsgKind::Aviso, mensagem);
        QCOMPARE(executaRelatorio(*DMRel, *r, f, pdf), ResultadoRelatorio::SemDados);
        // A report with no data must not leave even an empty file behind.
        QVERIFY(!QFile::exists(pdf));
        CHECK_MESSAGES(*rec);
    }

    // A user allowed "Doações por Período" only: the menu opens "Relatórios" modally with that
    // panel and its default period; Visualizar (by keyboard) previews the list, which prints;
    // an empty period gives its message; the campaign panel refuses to run without a campaign.
    void janelaPeloMenu()
    {
        // The windows are registered before the menu is built, so its commands can open them. The
        // user holds right 21 only.
        registraJanelas();
        criaUsuario(QStringLiteral("RELATOR"), kSenha, QStringLiteral("21"), QStringLiteral("ADM"));
        TfrmMenuPrincipal menu(false);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        quandoAbrir<TfrmAcesso>([](TfrmAcesso *a) {
            a->edtUsuario->setFocus();
            QTest::keyClicks(a->edtUsuario, QStringLiteral("relator"));
            QTest::keyClick(a->edtUsuario, Qt::Key_Return);
            QTest::keyClicks(a->edtSenha, kSenha);
            QTest::keyClick(a->edtSenha, Qt::Key_Return);
        });
        QVERIFY(menu.mostraLogin());
        // Every command is enabled exactly when its tag is 21.
        for (QAction *a : menu.comandos())
            QCOMPARE(a->isEnabled(), a->property("tag").toInt() == 21);
        // A command under a right the user lacks opens nothing, so nullptr comes back.
        QCOMPARE(abreDoMenu(menu, QStringLiteral("Bolsas Coletadas"), {21}), nullptr);

        bool visto = false;
        int previas = 0;
        // The callback runs while the modal window is open. Closing the window afterwards lets
        // abreDoMenu return.
        abreDoMenu(menu, QStringLiteral("Doações por Período"), {21}, [&](QWidget *w) {
            auto *j = qobject_cast<TfrmRelatorios *>(w);
            QVERIFY(j);
            visto = true;
            QCOMPARE(j->windowTitle(), QStringLiteral("Relatórios"));
            QVERIFY(j->windowModality() == Qt::ApplicationModal);
            QCOMPARE(j->painel->objectName(), QStringLiteral("panDoacoes"));
            QCOMPARE(j->painel->title(), QStringLiteral("Relatórios de Doações por Período:"));
            auto *d1 = j->findChild<QDateEdit *>(QStringLiteral("dtPeriodo1"));
            auto *d2 = j->findChild<QDateEdit *>(QStringLiteral("dtPeriodo2"));
            QVERIFY(d1 && d2);
            QCOMPARE(d1->date(), DM->DataSistema.addDays(-37));
            QCOMPARE(d2->date(), DM->DataSistema.addDays(-7));
            // Enter moves on from the dates to the button, Space runs it
            d1->setFocus();
            QTest::keyClick(d1, Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), j->btnVisualizar);
            // Each preview is counted, printed to printDir and closed, so exactly one PDF should
            // appear.
            quandoAbrir<ReportPreview>([&](ReportPreview *p) {
                ++previas;
                p->printReport();
                p->close();
            });
            QTest::keyClick(j->btnVisualizar, Qt::Key_Space);
            QCOMPARE(previas, 1);
            // a period without donations
            d1->setDate(DM->DataSistema.addDays(-200));
            d2->setDate(DM->DataSistema.addDays(-190));
            rec->expect(MsgKind::Aviso, QStringLiteral("Não há dados para apresentar neste período!"));
            j->btnVisualizar->setFocus();
            QTest::keyClick(j->btnVisualizar, Qt::Key_Space);
        });
        QVERIFY(visto);
        QCOMPARE(previas, 1);
        // After the modal window closes, its slot is released.
        QVERIFY(!windowSlot(QStringLiteral("TfrmRelatorios")));
        QStringList pdfs = QDir(env->printDir).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QCOMPARE(pdfs.size(), 1);
        const QString texto = textoPdf(env->printDir + "/" + pdfs.first());
        QVERIFY2(texto.contains("ANA LISTA"), qPrintable(texto));
        QVERIFY(texto.contains("Período: " + dia(-37) + " à " + dia(-7)));
        QVERIFY(!texto.contains("CARLA RECENTE"));
        CHECK_MESSAGES(*rec);

        // the campaign panel, for a user allowed it: no campaign chosen, nothing runs
        abreDoMenu(menu, QStringLiteral("Doações por Campanha"), {24}, [&](QWidget *w) {
            auto *j = qobject_cast<TfrmRelatorios *>(w);
            QVERIFY(j);
            QCOMPARE(j->painel->objectName(), QStringLiteral("panDCampanha"));
            rec->expect(MsgKind::Aviso, QStringLiteral("Selecione uma Campanha!"));
            j->btnVisualizar->setFocus();
            QTest::keyClick(j->btnVisualizar, Qt::Key_Space);
        });
        CHECK_MESSAGES(*rec);
        QCOMPARE(QDir(env->printDir).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1);
    }
};

QTEST_MAIN(TestCatalogo)
#include "tst_catalogo.moc"
