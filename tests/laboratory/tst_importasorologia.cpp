// The analyser's serology import, first and second sample: the lines it writes with their
// interpreted results, the repeated test, and every stop (foreign unit code, unknown exam,
// no second-sample request, a sample 3 chosen) leaving the database as it was.
#include "AuxSorologia.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "support/LocaleProcesso.h"

#include "core/TextoErro.h"
#include "db/Query.h"
#include "laboratory/ImportaSorologia.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace soro;

namespace {

// Builds one analyser exam element, adding the RDAR attribute only when a flag is given. The tests
// show the flag's effect on an existing first-sample line: "3" replaces the line as received, and
// "1" leaves it skipped.
QByteArray exameXml(const QByteArray &id, const QByteArray &leitura, const QByteArray &corte,
                    const QByteArray &interpretacao, const QByteArray &rdar = "")
{
    // The values are joined as given, so a test can pass malformed numbers such as "1.x", "0,1,2"
    // or "1e999" straight to the importer.
    return "<Exame ID=\"" + id + "\" Leitura=\"" + leitura + "\" Corte=\"" + corte + "\" Interpretacao=\""
        + interpretacao + "\"" + (rdar.isEmpty() ? QByteArray() : " RDAR=\"" + rdar + "\"") + "/>";
}
// The sample ID is the unit code followed by the bag number, e.g. "LAB100901". importa always
// expects "LAB", so passing "XYZ" as the unit triggers the foreign-unit stop.
QByteArray amostraXml(int nBolsa, const QByteArray &exames, const QByteArray &unidade = "LAB")
{
    return "<Amostra ID=\"" + unidade + QByteArray::number(nBolsa) + "\">" + exames + "</Amostra>\n";
}
// Builds a first-sample file. Its Rotina date, 12/03/2026, is the run date the tests expect on
// each line and in DATASOROLOGIA (2026-03-12). An Area other than "SORO" is the case outraArea
// covers.
QByteArray primeira(const QByteArray &amostras, const QByteArray &area = "SORO")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ResultadoAnalisador versao=\"1\" Area=\"" + area
        + "\" Rotina=\"12/03/2026\" Responsavel=\"ANA\" DataHoraLib=\"12/03/2026 10:00:00\">\n" + amostras
        + "</ResultadoAnalisador>\n";
}
// Builds a second-sample file. It has a Pedido but no Area or Rotina, and its lines are expected
// to carry the release date of DataHoraLib (20/03/2026).
QByteArray segunda(const QByteArray &amostras)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ResultadoAnalisador versao=\"1\" Pedido=\"123456\" "
           "Responsavel=\"ANA\" DataHoraLib=\"20/03/2026 09:30:00\">\n" + amostras + "</ResultadoAnalisador>\n";
}

// "exam:DO/CO:result:run date" of each line of a sample.
QStringList detalhe(int codDoacao, int amostra)
{
    // Each line comes out as "exam:DO/CO:result:date", e.g. "9:1.2/0.3:Reagente:12/03/2026". A
    // line with a null run date yields an empty last field, as in "9:0.9/0.3:REAGENTE:".
    QStringList out;
    // Reads through its own transaction on DM->Cruorix, so it only sees what the import has
    // already made visible to other transactions.
    db::Transaction tr(DM->Cruorix, QStringLiteral("Leitura"));
    db::Query q(tr, QStringLiteral("select CODSOROLOGIA, VLRDO, VLRCO, RESULTADO, IMUNOLAB_ROTINA from SOROLOGIARESPOSTA "
                                   "where CODDOACAO = :d and AMOSTRA = :a order by CODSOROLOGIA"));
    q.bind(QStringLiteral("d"), codDoacao).bind(QStringLiteral("a"), amostra);
    // Doubles go through arg(), which prints them in shortest form, so "1.20" read from the file
    // compares as "1.2".
    for (q.open(); !q.eof(); q.next())
        out << QStringLiteral("%1:%2/%3:%4:%5")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toDouble())
                   .arg(q.value(2).toDouble())
                   .arg(q.value(3).toString(), q.value(4).toDate().toString(QStringLiteral("dd/MM/yyyy")));
    q.close();
    // Rolled back because the transaction only read; nothing it did needs keeping.
    tr.rollback();
    return out;
}

// Counts lines for every donation, so a zero also proves that the good bag placed before the stop
// left nothing behind.
int totalLinhas() { return valor(QStringLiteral("select count(*) from SOROLOGIARESPOSTA")).toInt(); }

} // namespace

// Each test gets a fresh environment and database from init and gives it up in cleanup.
class TestImportaSorologia : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Messages the importer raises are matched, in order, against the expectations by
    // CHECK_MESSAGES.
    std::unique_ptr<MessageRecorder> rec;
    // The one donor that init creates; every bag in a test is a donation of this person.
    int doador = 0;

    // Truncates on open, so repeated imports under the default name replace the previous file's
    // content.
    QString grava(const QByteArray &conteudo, const QString &nome = QStringLiteral("soro.xml"))
    {
        const QString caminho = env->dir + QLatin1Char('/') + nome;
        QFile f(caminho);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(conteudo);
        return caminho;
    }
    // The unit code is fixed at "LAB", and amostra picks the first or second sample. The row with
    // 3 shows that any other value stops with "Selecione 1ª Amostra ou 2ª Amostra". The call
    // writes through the application's DM->Transacao4.
    bool importa(const QByteArray &conteudo, int amostra)
    {
        ParametrosImportacaoSorologia p;
        p.codigoUnidade = QStringLiteral("LAB");
        p.amostra = amostra;
        return ImportaSorologia(DM->Transacao4, grava(conteudo), p);
    }
    // segundaAmostra "S" records a second-sample request. The default "N" makes a second-sample
    // file stop at that bag, as the "2ª: sem pedido" row shows with bag 100902.
    int bolsa(int nBolsa, const QString &segundaAmostra = QStringLiteral("N"))
    {
        Doacao d;
        d.nBolsa = nBolsa;
        d.segunda = segundaAmostra;
        return doacao(doador, d);
    }

private slots:
    // The environment comes first because startDM and pessoa both need it. The donor must exist
    // before any bag is created.
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        doador = pessoa(QStringLiteral("ANA LIMA"));
        // Maps the analyser IDs "HCV" and "HIV" to serologies 9 and 11, which is why those exam
        // IDs in the files become CODSOROLOGIA 9 and 11.
        exec(QStringLiteral("update SOROLOGIA set ID_IMUNOLAB = 'HCV' where CODSOROLOGIA = 9"));
        exec(QStringLiteral("update SOROLOGIA set ID_IMUNOLAB = 'HIV' where CODSOROLOGIA = 11"));
        // Commits the mapping so the import, and the readers on other transactions, see it.
        DM->Transacao4.commitRetaining();
    }
    // The recorder goes first, then the environment. DM is cleared so that nothing reaches the
    // data module of a finished test.
    void cleanup()
    {
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // First sample: a line per exam, values read with the decimal point, the result
    // interpreted (the analyser's text kept only where the serology has no rule), the run
    // date stamped; an existing line is skipped, or replaced as received on a repeated test.
    void primeiraAmostra()
    {
        // Bag 100902 already has first-sample lines for exams 9 and 11. Bag 100901 has none, so it
        // shows plain insertion.
        const int c1 = bolsa(100901), c2 = bolsa(100902);
        linha(c2, 9, 1, 0.1, 0.3, QStringLiteral("Não Reagente"));
        linha(c2, 11, 1, 0.1, 0.3, QStringLiteral("Não Reagente"));
        DM->Transacao4.commitRetaining();
        rec->expect(MsgKind::Aviso, QStringLiteral("Importação concluida!"));
        // Bag 100902's HCV carries RDAR 3 and is replaced, while its HIV carries RDAR 1 and keeps
        // the old 0.1 value.
        QVERIFY(importa(primeira(amostraXml(100901, exameXml("HCV", "1.20", "0.30", "REAGENTE")
                                                        + exameXml("NATHIV", "0", "0", "NÃO DETECTÁVEL"))
                                 + amostraXml(100902, exameXml("HCV", "0.9", "0.3", "REAGENTE", "3")
                                                        + exameXml("HIV", "0.9", "0.3", "REAGENTE", "1"))),
                        1));
        CHECK_MESSAGES(*rec);
        // Exam 12 keeps the analyser's own text, "NÃO DETECTÁVEL", while HCV's "REAGENTE" is
        // stored as the interpreted "Reagente".
        QCOMPARE(detalhe(c1, 1), (QStringList {"9:1.2/0.3:Reagente:12/03/2026", "12:0/0:NÃO DETECTÁVEL:12/03/2026"}));
        // The serology date comes from the file's Rotina, not from DataHoraLib.
        QCOMPARE(campo(c1, QStringLiteral("DATASOROLOGIA")), QStringLiteral("2026-03-12"));
        // repeated test replaced as received; another flag skipped
        QCOMPARE(detalhe(c2, 1), (QStringList {"9:0.9/0.3:REAGENTE:", "11:0.1/0.3:Não Reagente:"}));
    }

    void reteste_data()
    {
        QTest::addColumn<QString>("sSorologia");
        QTest::addColumn<bool>("decisaoPorGravar");
        QTest::addColumn<QString>("erro");
        // Only an undecided serology ("AG") with no competing decision lets the repeated test
        // through.
        QTest::newRow("sorologia aguardando") << "AG" << false << QString();
        // The message ends with "- Bolsa:[100902] " and its trailing space, and these rows compare
        // it exactly.
        const QString concluida = QStringLiteral("Erro: A bolsa 100902 já tem a sorologia concluída; o reteste do exame HCV "
                                                 "não pode ser gravado. - Bolsa:[100902] ");
        QTest::newRow("sorologia liberada") << "L" << false << concluida;
        QTest::newRow("sorologia inapta") << "ID" << false << concluida;
        // another workstation is saving a decision of the bag (not committed yet)
        QTest::newRow("decisão sendo gravada em outra estação") << "AG" << true
                                                                << "Erro: " + kMsgOutraEstacao + " - Bolsa:[100902] ";
    }
    // A repeated test corrects the first-sample line only while the donation's serology is
    // undecided; a decided donation (or one being decided elsewhere) refuses the whole file,
    // the other bag's new line included, so the correction is not lost unseen.
    void reteste()
    {
        QFETCH(QString, sSorologia);
        QFETCH(bool, decisaoPorGravar);
        QFETCH(QString, erro);
        const int c1 = bolsa(100901);
        Doacao d;
        d.nBolsa = 100902;
        d.sSorologia = sSorologia;
        // A donation judged unfit ("ID") gets status "ID" too; the other rows keep status "AG".
        d.status = sSorologia == QLatin1String("ID") ? QStringLiteral("ID") : QStringLiteral("AG");
        const int c2 = doacao(doador, d);
        linha(c2, 9, 1, 0.1, 0.3, QStringLiteral("Não Reagente"));
        DM->Transacao4.commitRetaining();
        // Declared before decisao so the transaction is destroyed before its database connection.
        db::Database outra;
        std::unique_ptr<db::Transaction> decisao;
        if (decisaoPorGravar) {
            db::ConnectParams acesso;
            acesso.path = env->dbPath;
            outra.connect(acesso);
            decisao = std::make_unique<db::Transaction>(outra, QStringLiteral("Outra"));
            // The "SSOROLOGIA = 'AG'" guard, together with the count check below, proves that the
            // other connection really took the change before the import runs.
            db::Query q(*decisao, QStringLiteral("update DOACOES set SSOROLOGIA = 'ID' where CONTROLE = :c and SSOROLOGIA = 'AG'"));
            q.bind(QStringLiteral("c"), c2).exec();
            QCOMPARE(q.rowsAffected(), 1);
        }
        // Success and refusal differ both in the message kind and in its text.
        rec->expect(erro.isEmpty() ? MsgKind::Aviso : MsgKind::Alerta,
                    erro.isEmpty() ? QStringLiteral("Importação concluida!") : erro);
        const bool ok = importa(primeira(amostraXml(100901, exameXml("HCV", "1.2", "0.3", "REAGENTE"))
                                         + amostraXml(100902, exameXml("HCV", "0.9", "0.3", "REAGENTE", "3"))),
                                1);
        CHECK_MESSAGES(*rec);
        if (decisao) {
            // Committing after the import shows the other station's decision was not lost and was
            // still applicable.
            decisao->commit();
            QCOMPARE(campo(c2, QStringLiteral("SSOROLOGIA")), QStringLiteral("ID"));
        }
        QCOMPARE(ok, erro.isEmpty());
        if (ok) {
            // The replaced line is stored as received, without a run date.
            QCOMPARE(detalhe(c2, 1), QStringList {QStringLiteral("9:0.9/0.3:REAGENTE:")});
            QCOMPARE(detalhe(c1, 1), QStringList {QStringLiteral("9:1.2/0.3:Reagente:12/03/2026")});
        } else {
            QCOMPARE(detalhe(c2, 1), QStringList {QStringLiteral("9:0.1/0.3:Não Reagente:")});
            // Bag 100901's new line was discarded as well, since the refusal covers the whole
            // file.
            QVERIFY(detalhe(c1, 1).isEmpty());
            QVERIFY(campo(c1, QStringLiteral("DATASOROLOGIA")).isEmpty());
            // Committing the application's transaction after the refusal proves that no part of
            // the file was left pending there.
            DM->Transacao4.commitRetaining(); // a later save commits nothing of the file
            QCOMPARE(totalLinhas(), 1);
        }
    }

    void decimaisEmQualquerLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("pt_BR") << "pt_BR";
    }
    // The analyser's numbers stored the same from every machine, one whose decimal mark
    // is a comma and whose point groups thousands included; both samples.
    void decimaisEmQualquerLocale()
    {
        QFETCH(QString, locale);
        // "S" so that the same bag can also take the second-sample file.
        const int c = bolsa(100901, QStringLiteral("S"));
        // Sets the process locale for the rest of the test. Under pt_BR the comma is the decimal
        // mark and the point groups thousands.
        const LocaleProcesso emUso(locale);
        QVERIFY2(emUso.erro().isEmpty(), qPrintable(emUso.erro()));
        rec->expect(MsgKind::Aviso, QStringLiteral("Importação concluida!"));
        // Two expectations, one for each of the two imports below.
        rec->expect(MsgKind::Aviso, QStringLiteral("Importação concluida!"));
        QVERIFY(importa(primeira(amostraXml(100901, exameXml("HCV", "1.250", "0.300", "R") + exameXml("HIV", "0,05", "0.3", "NR"))),
                        1));
        // "1000.5" must stay 1000.5 in both locales and "0,3" must become 0.3. The first-sample
        // "0,05" is likewise stored as 0.05.
        QVERIFY(importa(segunda(amostraXml(100901, exameXml("HCV", "1000.5", "0,3", "R"))), 2));
        CHECK_MESSAGES(*rec);
        QCOMPARE(detalhe(c, 1), (QStringList {"9:1.25/0.3:Reagente:12/03/2026", "11:0.05/0.3:Não Reagente:12/03/2026"}));
        QCOMPARE(detalhe(c, 2), QStringList {QStringLiteral("9:1000.5/0.3:Reagente:20/03/2026")});
    }

    // A run of another area writes nothing, and is told done.
    void outraArea()
    {
        // A file of area "TIPA" is still reported as finished, but no line is written.
        const int c = bolsa(100901);
        rec->expect(MsgKind::Aviso, QStringLiteral("Importação concluida!"));
        QVERIFY(importa(primeira(amostraXml(100901, exameXml("HCV", "1.2", "0.3", "R")), "TIPA"), 1));
        CHECK_MESSAGES(*rec);
        QVERIFY(detalhe(c, 1).isEmpty());
    }

    void parada_data()
    {
        QTest::addColumn<int>("amostra");
        QTest::addColumn<QByteArray>("conteudo");
        // The message kind is kept as an int and cast back to MsgKind in parada.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("mensagem");
        // Every row puts this valid bag first, so each stop must also undo a line already taken
        // from the same file.
        const QByteArray boa = amostraXml(100901, exameXml("HCV", "1.2", "0.3", "R"));
        QTest::newRow("1ª: unidade estranha") << 1 << primeira(boa + amostraXml(100902, exameXml("HCV", "1", "1", "R"), "XYZ"))
                                              << int(MsgKind::Alerta)
                                              << "Atenção! Código de identificação do arquivo diferente\rEsperado LAB no arquivo esta XYZ";
        QTest::newRow("1ª: exame desconhecido") << 1 << primeira(boa + amostraXml(100902, exameXml("HBV9", "1", "1", "R")))
                                                << int(MsgKind::Alerta)
                                                << "Atenção! Exame não encontrado na base OVRA\rExame ID: HBV9";
        QTest::newRow("1ª: valor inválido") << 1 << primeira(boa + amostraXml(100902, exameXml("HCV", "1.x", "1", "R")))
                                            << int(MsgKind::Alerta)
                                            << "Erro: '1.x' não é um número válido - Bolsa:[100902] ";
        // "1e999" overflows a double and is rejected like text that is not a number.
        QTest::newRow("1ª: valor infinito") << 1 << primeira(boa + amostraXml(100902, exameXml("HCV", "1", "1e999", "R")))
                                            << int(MsgKind::Alerta) << "Erro: '1e999' não é um número válido - Bolsa:[100902] ";
        QTest::newRow("1ª: bolsa inexistente") << 1 << primeira(boa + amostraXml(999999, exameXml("HCV", "1", "1", "R")))
                                               << int(MsgKind::Alerta) << "Erro: Bolsa não encontrada. - Bolsa:[999999] ";
        QTest::newRow("2ª: unidade estranha") << 2 << segunda(boa + amostraXml(100902, exameXml("HCV", "1", "1", "R"), "XYZ"))
                                              << int(MsgKind::Alerta)
                                              << "Atenção! Código de identificação do arquivo diferente\rEsperado LAB no arquivo esta XYZ";
        QTest::newRow("2ª: sem pedido") << 2 << segunda(boa + amostraXml(100902, exameXml("HCV", "1", "1", "R")))
                                        << int(MsgKind::Aviso)
                                        << "Atenção! Bolsa sem solicitação de 2ª amostra registrada.\rBolsa Nº 100902";
        QTest::newRow("2ª: bolsa inexistente") << 2 << segunda(boa + amostraXml(999999, exameXml("HCV", "1", "1", "R")))
                                               << int(MsgKind::Alerta) << "Erro: Bolsa não encontrada. - Bolsa:[999999] ";
        // Bag 100903 has a second-sample request, so the stop here comes from the value and not
        // from a missing request.
        QTest::newRow("2ª: valor inválido") << 2 << segunda(boa + amostraXml(100903, exameXml("HCV", "0,1,2", "1", "R")))
                                            << int(MsgKind::Alerta) << "Erro: '0,1,2' não é um número válido - Bolsa:[100903] ";
        QTest::newRow("2ª: exame desconhecido") << 2 << segunda(boa + amostraXml(100903, exameXml("HBV9", "1", "1", "R")))
                                                << int(MsgKind::Alerta)
                                                << "Atenção! Exame não encontrado na base OVRA\rExame ID: HBV9";
        QTest::newRow("3ª amostra") << 3 << primeira(boa) << int(MsgKind::Aviso) << "Selecione 1ª Amostra ou 2ª Amostra";
    }
    // Every stop leaves the database as it was, the lines of earlier bags included; no
    // success told.
    void parada()
    {
        QFETCH(int, amostra);
        QFETCH(QByteArray, conteudo);
        QFETCH(int, tipo);
        QFETCH(QString, mensagem);
        // Bag 100901 accepts both samples, so the leading valid bag never stops either import on
        // its own.
        const int c1 = bolsa(100901, QStringLiteral("S"));
        bolsa(100902);
        bolsa(100903, QStringLiteral("S"));
        DM->Transacao4.commitRetaining();
        rec->expect(MsgKind(tipo), mensagem);
        // Each row must stop: the importer returns false and does not report success.
        QVERIFY(!importa(conteudo, amostra));
        CHECK_MESSAGES(*rec);
        // Zero lines means the valid first bag was rolled back too.
        QCOMPARE(totalLinhas(), 0);
        QVERIFY(campo(c1, QStringLiteral("DATASOROLOGIA")).isEmpty());
        DM->Transacao4.commitRetaining(); // a later save commits nothing of the file
        QCOMPARE(totalLinhas(), 0);
    }

    // Second sample: lines of sample 2 dated by the release date; an existing one skipped
    // whatever its flag.
    void segundaAmostra()
    {
        // An existing sample-2 line for exam 11 is seeded. The file sends that exam again with
        // RDAR 3, and the line must still stay unchanged.
        const int c = bolsa(100901, QStringLiteral("S"));
        linha(c, 11, 2, 0.2, 0.3, QStringLiteral("Não Reagente"));
        DM->Transacao4.commitRetaining();
        rec->expect(MsgKind::Aviso, QStringLiteral("Importação concluida!"));
        QVERIFY(importa(segunda(amostraXml(100901, exameXml("HCV", "0.05", "0.3", "NR") + exameXml("HIV", "2", "0.3", "R", "3"))),
                        2));
        CHECK_MESSAGES(*rec);
        QCOMPARE(detalhe(c, 2), (QStringList {"9:0.05/0.3:Não Reagente:20/03/2026", "11:0.2/0.3:Não Reagente:"}));
        // A second-sample import touches no sample-1 lines.
        QVERIFY(detalhe(c, 1).isEmpty());
        // DATASOROLOGIA takes the release date, 2026-03-20.
        QCOMPARE(campo(c, QStringLiteral("DATASOROLOGIA")), QStringLiteral("2026-03-20"));
    }

    // cruorix-admin import-xml (and import-serology, its older name): messages on standard
    // output, exit status.
    void linhaDeComando_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::newRow("import-xml") << "import-xml";
        QTest::newRow("import-serology") << "import-serology";
    }

    void linhaDeComando()
    {
        QFETCH(QString, comando);
        const int c = bolsa(100901);
        // Both files hold the same bag and exam, and the foreign one only differs in its unit
        // code.
        const QString bom = grava(primeira(amostraXml(100901, exameXml("HCV", "1.2", "0.3", "R"))), QStringLiteral("bom.xml"));
        const QString estranho = grava(primeira(amostraXml(100901, exameXml("HCV", "1.2", "0.3", "R"), "XYZ")),
                                       QStringLiteral("estranho.xml"));
        env->dm()->Cruorix.disconnect(); // the embedded engine lets one process at a time open the file
        // Runs the tool on one file and sample, captures standard output and returns the exit
        // status. The 60-second wait lets the child open the database after this process has let
        // go of it.
        auto roda = [&](const QString &arquivo, const QString &amostra, QString *saida) {
            QProcess p;
            p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
            p.start(TestEnv::binDir() + QStringLiteral("/cruorix-admin"),
                    {comando, arquivo, QStringLiteral("--sample"), amostra, QStringLiteral("--database"), env->dbPath});
            p.waitForFinished(60000);
            *saida = QString::fromUtf8(p.readAllStandardOutput());
            return p.exitCode();
        };
        QString saida;
        // A refused file exits with 1. On standard output the message's "\r" separators appear as
        // "\n".
        QCOMPARE(roda(estranho, QStringLiteral("1"), &saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("Código de identificação do arquivo diferente\nEsperado LAB no arquivo esta XYZ")),
                 qPrintable(saida));
        // An unsupported sample number exits with 2, which differs from a refused file.
        QCOMPARE(roda(bom, QStringLiteral("3"), &saida), 2);
        // Works only because the refused run before it wrote nothing for the same bag and exam.
        QCOMPARE(roda(bom, QStringLiteral("1"), &saida), 0);
        QVERIFY2(saida.contains(QStringLiteral("Importação concluida!")), qPrintable(saida));
        // Reconnects this process, now that the tool has exited, to read what it wrote.
        env->startDM();
        QCOMPARE(detalhe(c, 1), QStringList {QStringLiteral("9:1.2/0.3:Reagente:12/03/2026")});
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestImportaSorologia)
#include "tst_importasorologia.moc"
