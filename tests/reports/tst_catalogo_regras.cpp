// The panels of the report window as plain code: which panel each menu item opens, the
// filters they start with, and what one "Visualizar" asks of the database and the template
// for given filters (queries' parameters, element texts, refusals, empty-data messages).
#include "core/Menu.h"
#include "reportcatalog/PanBolsasColetadas.h"
#include "reportcatalog/Relatorio.h"

#include <QTest>

// Drives the report catalogue's panels through plain calls, with no window shown. criaRelatorio
// builds a panel from its tag, padroes gives its starting filters for a given day, and atribui and
// escolheModelo change those filters from text. plano then turns the filters into a plan: the
// chosen template, the element texts, the query sources with their SQL and parameters, an error
// and an empty-data message. Each call builds a fresh panel, so only the Filtros values carry
// state from one call to the next. Filtros is declared as a metatype so that it can be a column of
// textosEModelos_data.
Q_DECLARE_METATYPE(Filtros)

namespace {
// A fixed day, so defaults and derived dates come out the same on every run; datasIniciais also
// tries other days.
const QDate kHoje(2026, 3, 18);

// Starts from the panel's own defaults for kHoje and lays the given pairs over them, so a test
// names only the filters it cares about; e.g. com("panDCampanha", {{"campanha", 3}}) keeps the
// default date and sets campanha to 3.
Filtros com(const QString &tag, const QList<QPair<QString, QVariant>> &valores)
{
    Filtros f = criaRelatorio(tag)->padroes(kHoje);
    for (const auto &[k, v] : valores)
        f.insert(k, v);
    return f;
}

QString texto(const PlanoRelatorio &p, const QString &elemento)
{
    for (const auto &[e, t] : p.textos)
        if (e == elemento)
            return t;
    return QStringLiteral("<none>");
}
} // namespace

// Data-driven QtTest slots: each _data slot fills rows, and QFETCH reads them by column name in
// the slot of the same name.
class TestCatalogoRegras : public QObject {
    Q_OBJECT
private slots:
    // Each item of "4. Relatórios" that opens the report window names a panel the registry
    // knows, with the panel title of its report.
    void paineisDoMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QStringList>("modelos");
        // Titles are compared exactly, trailing colon included, so some expected titles end in ':'
        // and others do not.
        QTest::newRow("periodo") << "Doações por Período" << "Relatórios de Doações por Período:"
                                 << QStringList{"RelDoacoes"};
        QTest::newRow("paciente") << "Doações por Paciente" << "Relatórios de Doações por Paciente"
                                  << QStringList{"DoacoesPaciente"};
        QTest::newRow("campanha") << "Doações por Campanha" << "Relatórios de Doações por Campanha"
                                  << QStringList{"DCampanha"};
        QTest::newRow("rejeicoes") << "Rejeições por Período" << "Relatórios de Rejeições por Período:"
                                   << QStringList{"DRejeitadas"};
        // Panels with several templates list them in order; for both such panels here, the first
        // one is what plano picks from the defaults, as textosEModelos shows.
        QTest::newRow("coletadas") << "Bolsas Coletadas" << "Relatórios de Bolsas Coletadas"
                                   << QStringList{"BolsasColetadas1", "BolsasColetadas2", "BolsasColetadas_NAT"};
        QTest::newRow("intercorrencias") << "Rel. de Intercorrências" << "Relatório de Intercorrência por Período"
                                         << QStringList{"RelIntercorrencias"};
        QTest::newRow("fracionadas") << "Bolsas Fracionadas" << "Bolsas Fracionadas"
                                     << QStringList{"BolsasFracionadas", "Mapa_Fracionamento"};
        QTest::newRow("liberacoes") << "Liberação de Bolsas" << "Relatório de Liberações de Bolsa"
                                    << QStringList{"RelLiberacoes"};
        QTest::newRow("descartadas") << "Bolsas Descartadas" << "Relatórios de Bolsas Descartadas por Período:"
                                     << QStringList{"BolsasRejeitadas"};
        QTest::newRow("autoclavadas") << "Bolsas Autoclavadas" << "Relatórios de Bolsas Autoclavadas por Período:"
                                      << QStringList{"BolsasAutoclavadas"};
    }
    void paineisDoMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, titulo);
        QFETCH(QStringList, modelos);
        // Walks every group and command and keeps the last one whose title, with its accelerator
        // stripped by semAcelerador, equals the row's item; a null cmd means no menu item matched.
        const MenuCommand *cmd = nullptr;
        for (const MenuGroup &g : menuPrincipal())
            for (const MenuCommand &c : g.commands)
                if (semAcelerador(c.title) == item)
                    cmd = &c;
        QVERIFY(cmd);
        // The item must open the report window modally, and its option field is the panel tag
        // handed to criaRelatorio.
        QCOMPARE(cmd->window, QStringLiteral("TfrmRelatorios"));
        QCOMPARE(cmd->mode, OpenMode::Modal);
        auto r = criaRelatorio(cmd->option);
        // A null panel means the registry knows no tag for this option; the message prints the
        // option of the failing row.
        QVERIFY2(r, qPrintable(cmd->option));
        QCOMPARE(r->titulo(), titulo);
        QCOMPARE(r->modelos(), modelos);
        // the command line finds the same panel by each of its templates, whatever the case
        for (const QString &m : modelos) {
            QString tag;
            // Lower-casing the template name checks that the lookup ignores case;
            // relatorioDoModelo returns true and writes the panel tag through the out pointer.
            QVERIFY(relatorioDoModelo(m.toLower(), &tag));
            QCOMPARE(tag, cmd->option);
        }
    }

    // Every date starts at the system date, except the period of "Doações por Período"
    // (37 to 7 days back) and the first dates of "Doações por Paciente" and "Rejeições".
    void datasIniciais_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("chave");
        // dias is the offset from the given day; e.g. -37 on 18/03/2026 gives 09/02/2026, and -7
        // gives 11/03/2026.
        QTest::addColumn<int>("dias");
        QTest::newRow("periodo d1") << "panDoacoes" << "d1" << -37;
        QTest::newRow("periodo d2") << "panDoacoes" << "d2" << -7;
        QTest::newRow("paciente d1") << "PanDoacoesPaciente" << "d1" << -7;
        QTest::newRow("paciente d2") << "PanDoacoesPaciente" << "d2" << 0;
        QTest::newRow("rejeicoes d1") << "panRejeicoes" << "d1" << -7;
        QTest::newRow("rejeicoes d2") << "panRejeicoes" << "d2" << 0;
        // Campanha and coletadas have a single date, keyed data rather than d1/d2.
        QTest::newRow("campanha") << "panDCampanha" << "data" << 0;
        QTest::newRow("coletadas") << "panBolsasColetadas" << "data" << 0;
        QTest::newRow("intercorrencias d1") << "panIntercorrencias" << "d1" << 0;
        QTest::newRow("fracionadas d1") << "panBolsasFrac" << "d1" << 0;
        QTest::newRow("liberacoes d1") << "panLiberacoes" << "d1" << 0;
        QTest::newRow("descartadas d1") << "panBolsasRejeitadas" << "d1" << 0;
        QTest::newRow("autoclavadas d1") << "panRelAutoclave" << "d1" << 0;
        QTest::newRow("autoclavadas d2") << "panRelAutoclave" << "d2" << 0;
    }
    void datasIniciais()
    {
        QFETCH(QString, tag);
        QFETCH(QString, chave);
        QFETCH(int, dias);
        // any day: a month's end and a leap day included
        for (const QDate hoje : {kHoje, QDate(2024, 2, 29), QDate(2027, 1, 3)})
            QCOMPARE(criaRelatorio(tag)->padroes(hoje).value(chave).toDate(), hoje.addDays(dias));
    }

    // The texts set in the template before its first band, and the template chosen.
    void textosEModelos_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<Filtros>("filtros");
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("elemento");
        QTest::addColumn<QString>("esperado");
        // A whole month, so the printed period shows both ends as dd/MM/yyyy joined by " à ".
        const Filtros marco = {{"d1", QDate(2026, 3, 1)}, {"d2", QDate(2026, 3, 31)}};
        // Takes the filters by value and returns a copy with one key added, so the shared marco
        // and coleta stay untouched and the calls can nest.
        auto mais = [](Filtros f, const QString &k, const QVariant &v) { f.insert(k, v); return f; };
        QTest::newRow("periodo") << "panDoacoes" << marco << "RelDoacoes" << "ppPeriodo" << "01/03/2026 à 31/03/2026";
        QTest::newRow("paciente") << "PanDoacoesPaciente" << marco << "DoacoesPaciente" << "ppVariable1"
                                  << "01/03/2026 à 31/03/2026";
        QTest::newRow("rejeicoes") << "panRejeicoes" << marco << "DRejeitadas" << "ppPeriodo" << "01/03/2026 à 31/03/2026";
        QTest::newRow("intercorrencias") << "panIntercorrencias" << marco << "RelIntercorrencias" << "ppPeriodo"
                                         << "01/03/2026 à 31/03/2026";
        QTest::newRow("fracionadas") << "panBolsasFrac" << marco << "BolsasFracionadas" << "ppPeriodo"
                                     << "01/03/2026 à 31/03/2026";
        // base picks the fractioning template: "Mapa de Fracionamento" selects Mapa_Fracionamento,
        // while the default base ("Data Lanc. Estoque", checked in filtrosPorTexto) yields
        // BolsasFracionadas.
        QTest::newRow("mapa frac") << "panBolsasFrac" << mais(marco, "base", "Mapa de Fracionamento")
                                   << "Mapa_Fracionamento" << "ppPeriodo" << "01/03/2026 à 31/03/2026";
        QTest::newRow("liberacoes") << "panLiberacoes" << marco << "RelLiberacoes" << "ppPeriodo" << "01/03/2026 à 31/03/2026";
        QTest::newRow("descartadas") << "panBolsasRejeitadas" << marco << "BolsasRejeitadas" << "ppPeriodo"
                                     << "01/03/2026 à 31/03/2026";
        QTest::newRow("autoclavadas") << "panRelAutoclave" << marco << "BolsasAutoclavadas" << "ppPeriodo"
                                      << "01/03/2026 à 31/03/2026";
        // Bolsas Coletadas filters by one collection date, and its period text is prefixed "Data
        // Col.: ".
        const Filtros coleta = {{"data", QDate(2026, 3, 5)}};
        QTest::newRow("coleta") << "panBolsasColetadas" << coleta << "BolsasColetadas1" << "ppPeriodo"
                                << "Data Col.: 05/03/2026";
        QTest::newRow("sorologia") << "panBolsasColetadas" << mais(coleta, "modelo", "Sorologia") << "BolsasColetadas2"
                                   << "ppPeriodo" << "Data Col.: 05/03/2026";
        // With modelo NAT and a valid bag interval, the text gains " -  Entre as Bolsas 120 e
        // 130", with two spaces after the dash exactly as compared.
        QTest::newRow("nat") << "panBolsasColetadas" << mais(mais(mais(coleta, "modelo", "NAT"), "b1", 120), "b2", 130)
                             << "BolsasColetadas_NAT" << "ppPeriodo" << "Data Col.: 05/03/2026 -  Entre as Bolsas 120 e 130";
    }
    void textosEModelos()
    {
        QFETCH(QString, tag);
        QFETCH(Filtros, filtros);
        QFETCH(QString, modelo);
        QFETCH(QString, elemento);
        QFETCH(QString, esperado);
        // Same merge as com, but taking the row's Filtros map instead of a list of pairs.
        Filtros f = criaRelatorio(tag)->padroes(kHoje);
        for (auto it = filtros.cbegin(); it != filtros.cend(); ++it)
            f.insert(it.key(), it.value());
        const PlanoRelatorio p = criaRelatorio(tag)->plano(f);
        // Every row here must plan without a refusal, build at least one query source and carry an
        // empty-data message.
        QVERIFY(p.erro.isEmpty());
        QCOMPARE(p.modelo, modelo);
        QCOMPARE(texto(p, elemento), esperado);
        QVERIFY(!p.fontes.isEmpty());
        QVERIFY(!p.vazio.isEmpty());
    }

    // The bag interval of "Bolsas Coletadas" applies only with a first bag above 0 and a last
    // bag not below it; otherwise every bag of the date is asked for and no interval printed.
    void intervaloDeBolsas_data()
    {
        QTest::addColumn<int>("b1");
        QTest::addColumn<int>("b2");
        QTest::addColumn<bool>("aplica");
        QTest::newRow("ordem") << 100 << 200 << true;
        // A single bag (b1 equal to b2) still counts as an interval.
        QTest::newRow("uma bolsa") << 150 << 150 << true;
        // An inverted range is dropped, not swapped.
        QTest::newRow("invertido") << 200 << 100 << false;
        QTest::newRow("sem primeira") << 0 << 200 << false;
        QTest::newRow("vazio") << 0 << 0 << false;
        // A last bag of 0 fails because it is below the first.
        QTest::newRow("sem ultima") << 100 << 0 << false;
    }
    void intervaloDeBolsas()
    {
        QFETCH(int, b1);
        QFETCH(int, b2);
        QFETCH(bool, aplica);
        const PlanoRelatorio p =
            criaRelatorio("panBolsasColetadas")->plano(com("panBolsasColetadas", {{"b1", b1}, {"b2", b2}}));
        // The interval is checked on the first query source: the xBolsa1 parameter and the
        // :xBolsa1 placeholder in the SQL must appear or be absent together, matching the printed
        // text.
        const FonteRelatorio &fonte = p.fontes.first();
        QCOMPARE(fonte.params.contains("xBolsa1"), aplica);
        QCOMPARE(fonte.sql.contains(":xBolsa1"), aplica);
        QCOMPARE(texto(p, "ppPeriodo").contains("Entre as Bolsas"), aplica);
        if (aplica) {
            QCOMPARE(fonte.params.value("xBolsa1").toInt(), b1);
            QCOMPARE(fonte.params.value("xBolsa2").toInt(), b2);
        }
        // The static predicate is checked against the same rows, so it and plano must apply one
        // rule.
        QCOMPARE(PanBolsasColetadas::intervaloValido(b1, b2), aplica);
    }

    // Queries' parameters: optional lists become "%", the autoclave period covers both end
    // days whole, a campaign is required.
    void parametros()
    {
        // produto is set to 4 and motivo to a null QVariant: the given code reaches the query as
        // the text "4", and the absent one becomes the wildcard "%".
        const PlanoRelatorio desc = criaRelatorio("panBolsasRejeitadas")
                                        ->plano(com("panBolsasRejeitadas", {{"produto", 4}, {"motivo", QVariant()}}));
        QCOMPARE(desc.fontes.first().params.value("xProduto").toString(), QStringLiteral("4"));
        QCOMPARE(desc.fontes.first().params.value("xMotivo").toString(), QStringLiteral("%"));
        QVERIFY(desc.fontes.first().iniciais);

        const PlanoRelatorio paciente =
            criaRelatorio("PanDoacoesPaciente")->plano(com("PanDoacoesPaciente", {{"paciente", 77}}));
        QCOMPARE(paciente.fontes.first().params.value("xCodPaciente").toString(), QStringLiteral("77"));
        // With no paciente beyond the defaults, xCodPaciente is "%" as well.
        QCOMPARE(criaRelatorio("PanDoacoesPaciente")->plano(com("PanDoacoesPaciente", {}))
                     .fontes.first().params.value("xCodPaciente").toString(),
                 QStringLiteral("%"));

        // Autoclave period 01/03 to 02/03: xInicio is midnight of the first day and xFim midnight
        // of the day after the last. Because the SQL compares "< :xFim", every moment of 02/03 is
        // inside the period and nothing of 03/03 is.
        const PlanoRelatorio auto_ = criaRelatorio("panRelAutoclave")
                                         ->plano(com("panRelAutoclave", {{"d1", QDate(2026, 3, 1)}, {"d2", QDate(2026, 3, 2)}}));
        QCOMPARE(auto_.fontes.first().params.value("xInicio").toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        QCOMPARE(auto_.fontes.first().params.value("xFim").toDateTime(), QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
        QVERIFY(auto_.fontes.first().sql.contains("< :xFim"));

        // Without a campanha filter the plan is refused: erro carries the message for the user and
        // no query source is built.
        const PlanoRelatorio semCampanha = criaRelatorio("panDCampanha")->plano(com("panDCampanha", {}));
        QCOMPARE(semCampanha.erro, QStringLiteral("Selecione uma Campanha!"));
        QVERIFY(semCampanha.fontes.isEmpty());
        const PlanoRelatorio campanha = criaRelatorio("panDCampanha")->plano(com("panDCampanha", {{"campanha", 3}}));
        QVERIFY(campanha.erro.isEmpty());
        // A planned campaign carries its own empty-data message.
        QCOMPARE(campanha.vazio, QStringLiteral("Não há dados para apresentar para esta Campanha e Data!"));
    }

    // Filters given as text (command line): typed by their names, refused when they do not fit.
    void filtrosPorTexto()
    {
        auto r = criaRelatorio("panBolsasColetadas");
        Filtros f = r->padroes(kHoje);
        QString erro;
        // Keys match whatever their case, and dates are accepted both as dd/MM/yyyy and as ISO
        // yyyy-MM-dd.
        QVERIFY(r->atribui(f, "DATA", "05/03/2026", &erro));
        QCOMPARE(f.value("data").toDate(), QDate(2026, 3, 5));
        QVERIFY(r->atribui(f, "data", "2026-03-06", &erro));
        QCOMPARE(f.value("data").toDate(), QDate(2026, 3, 6));
        // Template names are stored in their canonical case, so "nat" becomes "NAT".
        QVERIFY(r->atribui(f, "modelo", "nat", &erro));
        QCOMPARE(f.value("modelo").toString(), QStringLiteral("NAT"));
        QVERIFY(r->atribui(f, "b2", "120", &erro));
        QCOMPARE(f.value("b2").toInt(), 120);
        const Filtros antes = f;
        // Each value here must be refused with an error text: an impossible date, a two-digit
        // year, an unknown model, a negative bag, a non-numeric bag and an unknown key.
        for (const auto &[k, v] : QList<QPair<QString, QString>>{{"data", "31/02/2026"}, {"data", "5/3/26"},
                                                                {"modelo", "Outro"}, {"b1", "-3"}, {"b1", "12a"},
                                                                {"xData", "01/01/2026"}}) {
            erro.clear();
            QVERIFY2(!r->atribui(f, k, v, &erro), qPrintable(k + "=" + v));
            QVERIFY(!erro.isEmpty());
        }
        // Refused assignments leave the filters exactly as they were, so a bad argument does not
        // half-apply.
        QCOMPARE(f, antes);
        // a check box is answered yes or no, in Portuguese (accents too) or in figures
        auto transf = criaRelatorio("panRelTransfusoes");
        for (const auto &[v, marcado] : QList<QPair<QString, bool>>{{"S", true}, {"sim", true}, {"1", true},
                                                                   {"N", false}, {"não", false}, {"NÃO", false}, {"0", false}}) {
            Filtros t = transf->padroes(kHoje);
            // The box is first set to the opposite value, so each case proves the text actually
            // changed it.
            t.insert("difsus", !marcado);
            QVERIFY2(transf->atribui(t, "difsus", v, &erro), qPrintable(v + ": " + erro));
            QCOMPARE(t.value("difsus").toBool(), marcado);
        }
        // the template chosen on the command line sets the model
        Filtros g = r->padroes(kHoje);
        // escolheModelo takes the template name in any case, as relatorioDoModelo does.
        r->escolheModelo(g, "bolsascoletadas2");
        QCOMPARE(r->plano(g).modelo, QStringLiteral("BolsasColetadas2"));
        auto frac = criaRelatorio("panBolsasFrac");
        Filtros h = frac->padroes(kHoje);
        QCOMPARE(h.value("base").toString(), QStringLiteral("Data Lanc. Estoque"));
        frac->escolheModelo(h, "Mapa_Fracionamento");
        QCOMPARE(frac->plano(h).modelo, QStringLiteral("Mapa_Fracionamento"));
        // With the map template chosen, the produto filter is disabled.
        QVERIFY(!frac->habilitado("produto", h));
    }
};

QTEST_GUILESS_MAIN(TestCatalogoRegras)
#include "tst_catalogo_regras.moc"
