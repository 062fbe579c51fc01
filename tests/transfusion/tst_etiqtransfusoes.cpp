// The transfusion labels: the lines of a record on "EtiqTransfusoes" (single) and
// "EtiqTransfusoes2" (pooled), the band hook's marks, and both barcodes read by a scanner.
#include "AuxTransfusao.h"
#include "support/TestEnv.h"

#include "reports/DataRel.h"
#include "transfusion/EtiqTransfusoes.h"
#include "transfusion/FichaTransfusional.h"
#include "support/Impressos.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace auxtr;

namespace {

using aux::textoPdf;
using aux::codigosPrimeiraPagina;

// Inserts one product line on record t for bag b, with a negative cross-match and hemolysis test.
// Pool 0 marks a single line and 1 a pooled one, the split that abre's second argument picks
// between. The situation defaults to a used bag.
void linha(int t, const Bolsa &b, int pool, const QString &situacao = QStringLiteral("Utilizado"))
{
    // The key is the next value of the CodTransProd generator, so several lines on the same record
    // never share a key.
    exec(QStringLiteral("insert into Trans_Produto (CodTransProd, CodTransfusao, CodEstoque, ProvaCruzada, TesteHemolise, "
                        "Situacao, Pool) values (gen_id(CodTransProd, 1), :t, :e, 'Negativo', 'Negativo', :s, :p)"),
         {{"t", t}, {"e", b.codEstoque}, {"s", situacao}, {"p", pool}});
}

} // namespace

// Each slot runs against its own TestEnv, built in init and destroyed in cleanup. Records and
// printed files of one test therefore do not reach the next.
class TestEtiqTransfusoes : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
    }
    void cleanup()
    {
        // The environment goes first. Then both global pointers are cleared, so a later test never
        // reaches objects tied to the destroyed environment.
        env.reset();
        DM = nullptr;
        DMRel = nullptr;
    }

    // A filtered record of extreme urgency: an apheresis platelet bag shows all three marks,
    // a red cell bag only the record's two; the pooled bag is left for the second template.
    void etiquetasComMarcasECodigos()
    {
        const int pac = pessoa(QStringLiteral("ANA CLARA SOUZA"), kGrupoA, kRhPositivo);
        // The third argument 4 is the record type that the labels print as extreme urgency. The
        // routine test below uses 1 instead.
        const int t = transfusao(pac, QDate::currentDate(), 4);
        // Filtering is set on the record itself, so FILTRADA is expected on every label of it. The
        // bed text must appear on the platelet label.
        exec(QStringLiteral("update Transfusoes set Proc_Filtrada = 1, EnfermariaLeito = 'UTI 3' where Controle = :t"), {{"t", t}});
        // Product 3 with the apheresis donation reason is the one bag built to earn the AFÉRESE
        // mark. Its group matches the patient.
        Unidade aferese;
        aferese.produto = 3;
        aferese.motivo = kDoacaoAferese;
        aferese.grupo = kGrupoA;
        aferese.rh = kRhPositivo;
        const Bolsa cp = bolsa(aferese);
        const Bolsa ch = bolsa();
        const Bolsa pool = bolsa();
        // Two single lines and one pooled line share this record. The single template should print
        // two labels and leave the pooled bag out.
        linha(t, cp, 0);
        linha(t, ch, 0);
        linha(t, pool, 1);

        TEtiqTransfusoes e;
        QVERIFY(e.abre(t, 0));
        QVERIFY(e.prepara(QStringLiteral("EtiqTransfusoes")));
        const QString pdf = env->printDir + QStringLiteral("/etiq.pdf");
        QVERIFY(DMRel->Relatorio.exportToFile(pdf));
        // There is one page per single line, so the pooled line adds no third page.
        QCOMPARE(DMRel->Relatorio.lastPageCount(), 2);
        const QString txt = textoPdf(pdf);
        // The text is cut at form feeds so each label can be checked on its own page.
        const QStringList paginas = txt.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY(paginas.size() >= 2);
        // sorted by product number: the platelets first
        QVERIFY(paginas[0].contains(QStringLiteral("ANA CLARA SOUZA")));
        QVERIFY(paginas[0].contains(QStringLiteral("Concentrado de Plaquetas")) || paginas[0].contains(QStringLiteral("Plaquetas")));
        QVERIFY(paginas[0].contains(QStringLiteral("AFÉRESE")));
        QVERIFY(paginas[0].contains(QStringLiteral("FILTRADA")));
        QVERIFY(paginas[0].contains(QStringLiteral("EXTREMA URGÊNCIA")));
        QVERIFY(paginas[0].contains(QStringLiteral("UTI 3")));
        // The red cell label keeps the record's two marks but not AFÉRESE, which only the platelet
        // bag earns.
        QVERIFY(!paginas[1].contains(QStringLiteral("AFÉRESE")));
        QVERIFY(paginas[1].contains(QStringLiteral("FILTRADA")));
        QVERIFY(paginas[1].contains(QStringLiteral("EXTREMA URGÊNCIA")));
        // The pooled bag's number must appear nowhere in the single labels.
        QVERIFY(!txt.contains(QString::number(pool.nBolsa)));
        // The barcodes of the first label are read back. One must carry the stock code and another
        // the bag number, each as CODE-128.
        const QStringList codigos = codigosPrimeiraPagina(pdf);
        if (qEnvironmentVariableIsSet("ETIQ_COPIA")) QFile::copy(pdf, qEnvironmentVariable("ETIQ_COPIA"));
        QVERIFY2(codigos.contains(QStringLiteral("CODE-128:%1").arg(cp.codEstoque)), qPrintable(codigos.join(' ')));
        QVERIFY2(codigos.contains(QStringLiteral("CODE-128:%1").arg(cp.nBolsa)), qPrintable(codigos.join(' ')));

        // the pooled line on its own template
        QVERIFY(e.abre(t, 1));
        // Reopening with 1 selects the pooled line. It prints on the second template as one page
        // carrying POOL, with the pooled bag's number as a barcode.
        QVERIFY(e.prepara(QStringLiteral("EtiqTransfusoes2")));
        const QString pdf2 = env->printDir + QStringLiteral("/etiq2.pdf");
        QVERIFY(DMRel->Relatorio.exportToFile(pdf2));
        QCOMPARE(DMRel->Relatorio.lastPageCount(), 1);
        QVERIFY(textoPdf(pdf2).contains(QStringLiteral("POOL")));
        QVERIFY(codigosPrimeiraPagina(pdf2).contains(QStringLiteral("CODE-128:%1").arg(pool.nBolsa)));
    }

    // A routine record without filtering: none of the marks.
    void semMarcas()
    {
        const int pac = pessoa(QStringLiteral("PEDRO ROTINA"), kGrupoO, kRhPositivo);
        const int t = transfusao(pac, QDate::currentDate(), 1);
        const Bolsa ch = bolsa();
        linha(t, ch, 0);
        TEtiqTransfusoes e;
        QVERIFY(e.abre(t, 0));
        // A fresh object asked for pooled lines fails, because this record has none.
        QVERIFY(!TEtiqTransfusoes().abre(t, 1)); // no pooled lines: the second set is not printed
        QVERIFY(e.prepara(QStringLiteral("EtiqTransfusoes")));
        const QString pdf = env->printDir + QStringLiteral("/rotina.pdf");
        QVERIFY(DMRel->Relatorio.exportToFile(pdf));
        const QString txt = textoPdf(pdf);
        QVERIFY(txt.contains(QStringLiteral("PEDRO ROTINA")));
        QVERIFY(txt.contains(QStringLiteral("Programada")));
        QVERIFY(!txt.contains(QStringLiteral("FILTRADA")));
        QVERIFY(!txt.contains(QStringLiteral("EXTREMA URGÊNCIA")));
        QVERIFY(!txt.contains(QStringLiteral("AFÉRESE")));
    }

    // The form: this record's bags without the returned one; with "Todas as Transf." the
    // patient's other record's bags too, and the two regions hidden.
    void fichaTransfusional()
    {
        const int pac = pessoa(QStringLiteral("RITA DE CASSIA FICHA"), kGrupoB, kRhNegativo);
        // The same patient has two records ten days apart. t1 holds only the older bag, and t2
        // holds the current bag and a returned one.
        const int t1 = transfusao(pac, QDate::currentDate().addDays(-10), 2);
        const int t2 = transfusao(pac, QDate::currentDate(), 3);
        // These fields on t2 are what the form must show as URGENTE, the antibody and the
        // Fenotipagem region.
        exec(QStringLiteral("update Transfusoes set Procedimento = 2, Proc_Lavagem = 1, FT_K = '+', IAI = 'ANTI-KELL' "
                            "where Controle = :t"), {{"t", t2}});
        const Bolsa a = bolsa(), devolvida = bolsa(), antiga = bolsa();
        linha(t2, a, 0);
        linha(t2, devolvida, 0, QStringLiteral("Devolvido"));
        linha(t1, antiga, 0);

        TFichaTransfusional f;
        // With false the form covers only t2's own lines, so the older record's bag must not show.
        QVERIFY(f.abre(t2, false));
        QVERIFY(f.prepara(false));
        const QString pdf = env->printDir + QStringLiteral("/ficha.pdf");
        QVERIFY(DMRel->Relatorio.exportToFile(pdf));
        if (qEnvironmentVariableIsSet("FICHA_COPIA"))
            QFile::copy(pdf, qEnvironmentVariable("FICHA_COPIA"));
        QString txt = textoPdf(pdf);
        QVERIFY(txt.contains(QStringLiteral("RITA DE CASSIA FICHA")));
        QVERIFY(txt.contains(QStringLiteral("URGENTE")));
        QVERIFY(txt.contains(QStringLiteral("Dra. Ana Paula Menezes")));
        QVERIFY(txt.contains(QStringLiteral("ANTI-KELL")));
        QVERIFY(txt.contains(QStringLiteral("Fenotipagem")));
        QVERIFY(txt.contains(QString::number(a.nBolsa)));
        QVERIFY(!txt.contains(QString::number(devolvida.nBolsa)));
        QVERIFY(!txt.contains(QString::number(antiga.nBolsa)));

        // With true the form takes the bags of the patient's other record too, still without the
        // returned one. The Fenotipagem and Produtos Solicitados regions are hidden.
        QVERIFY(f.abre(t2, true));
        QVERIFY(f.prepara(true));
        const QString pdf2 = env->printDir + QStringLiteral("/ficha_todas.pdf");
        QVERIFY(DMRel->Relatorio.exportToFile(pdf2));
        txt = textoPdf(pdf2);
        QVERIFY(txt.contains(QString::number(a.nBolsa)));
        QVERIFY(txt.contains(QString::number(antiga.nBolsa)));
        QVERIFY(!txt.contains(QString::number(devolvida.nBolsa)));
        QVERIFY(!txt.contains(QStringLiteral("Fenotipagem")));
        QVERIFY(!txt.contains(QStringLiteral("Produtos Solicitados")));

        // a record without its physician prints nothing
        exec(QStringLiteral("update Transfusoes set Medico = null where Controle = :t"), {{"t", t1}});
        QVERIFY(!f.abre(t1, false));
    }
};

QTEST_MAIN(TestEtiqTransfusoes)
#include "tst_etiqtransfusoes.moc"
