// The analyser file reader: the documented sample file, every way a hostile or broken
// file is refused whole (with its name), files that are not regular files, and a
// bounded mutation fuzzer.
#include "laboratory/ArquivoAnalisador.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// Every refusal starts with "Arquivo do analisador recusado: rotina.xml\r", and the tests below
// match that prefix.
const QString kNome = QStringLiteral("rotina.xml");

// qFatal stops the whole run when the documentation sample is missing, since several tests read
// it.
QByteArray exemplo()
{
    QFile f(TestEnv::sourceDir() + QStringLiteral("/docs/arquivo-analisador-exemplo.xml"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("docs/arquivo-analisador-exemplo.xml is missing");
    return f.readAll();
}

QByteArray envelope(const QByteArray &amostras, const QByteArray &raiz = "versao=\"1\" Area=\"TIPA\" Rotina=\"12/03/2026\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ResultadoAnalisador " + raiz + ">\n" + amostras
        + "\n</ResultadoAnalisador>\n";
}

// The QFile closes when it leaves scope on return, so the content is on disk before the path is
// used.
QString gravaArquivo(const QTemporaryDir &dir, const QString &nome, const QByteArray &conteudo)
{
    const QString caminho = dir.filePath(nome);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(caminho));
    f.write(conteudo);
    return caminho;
}
} // namespace

class TestArquivoAnalisador : public QObject {
    Q_OBJECT
private slots:
    // The sample file of the documentation reads as the layout says.
    void exemploDaDocumentacao()
    {
        // No limits are passed, so the defaults apply.
        const LeituraAnalisador r = leConteudoAnalisador(exemplo(), kNome);
        QVERIFY2(r.ok, qPrintable(r.erro));
        const ArquivoAnalisador &a = r.arquivo;
        QCOMPARE(a.area, QStringLiteral("TIPA"));
        QCOMPARE(a.rotina, QStringLiteral("12/03/2026"));
        QCOMPARE(a.responsavel, QStringLiteral("ANA PAULA"));
        QCOMPARE(a.dataHoraLib, QStringLiteral("12/03/2026 10:42:00"));
        QCOMPARE(a.amostras.size(), 2);
        QCOMPARE(a.amostras[0].id, QStringLiteral("LAB100231"));
        QCOMPARE(a.amostras[0].situacao, QStringLiteral("LIB"));
        QCOMPARE(a.amostras[0].exames.size(), 6);
        QCOMPARE(a.amostras[0].exames[0].id, QStringLiteral("Tipagem"));
        QCOMPARE(a.amostras[0].exames[0].resultado, QStringLiteral("AB NEG"));
        QCOMPARE(a.amostras[1].exames[2].interpretacao, QStringLiteral("Título alto de hemolisina anti-A"));
        QVERIFY(a.amostras[1].linha > a.amostras[0].linha);
    }

    // The serology attributes are read by the same reader.
    void atributosDaSorologia()
    {
        const LeituraAnalisador r = leConteudoAnalisador(
            envelope("<Amostra ID=\"LAB100500\" PAC=\"MARIA\"><Exame ID=\"HIV12\" Leitura=\"0.123\" Corte=\"1.000\" "
                     "Interpretacao=\"Não Reagente\" RDAR=\"3\"/></Amostra>",
                     "versao=\"1\" Pedido=\"123456\" DataHoraLib=\"13/03/2026 08:00:00\""),
            kNome);
        QVERIFY2(r.ok, qPrintable(r.erro));
        QCOMPARE(r.arquivo.pedido, QStringLiteral("123456"));
        QCOMPARE(r.arquivo.amostras[0].pac, QStringLiteral("MARIA"));
        const ExameAnalisador &e = r.arquivo.amostras[0].exames[0];
        QCOMPARE(e.leitura, QStringLiteral("0.123"));
        QCOMPARE(e.corte, QStringLiteral("1.000"));
        QCOMPARE(e.rdar, QStringLiteral("3"));
        QCOMPARE(e.interpretacao, QStringLiteral("Não Reagente"));
    }

    // The declared ISO-8859-1 must be honoured: the accented letters are single bytes that are not
    // valid UTF-8, and they must decode to the expected text.
    void codificacaoDeclarada()
    {
        QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<ResultadoAnalisador versao=\"1\" "
                            "Responsavel=\"JOS\xC9\"><Amostra ID=\"LAB1\"><Exame ID=\"HML\" Interpretacao=\"Rea\xE7\xE3o "
                            "inconsistente\"/></Amostra></ResultadoAnalisador>";
        const LeituraAnalisador r = leConteudoAnalisador(latin1, kNome);
        QVERIFY2(r.ok, qPrintable(r.erro));
        QCOMPARE(r.arquivo.responsavel, QStringLiteral("JOSÉ"));
        QCOMPARE(r.arquivo.amostras[0].exames[0].interpretacao, QStringLiteral("Reação inconsistente"));
    }

    // Each row pairs content with a piece of the expected reason. The Portuguese messages are
    // matched word for word, so changing a message in the reader breaks its row.
    void recusados_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("empty") << QByteArray("  \n") << "O arquivo está vazio.";
        // The DOCTYPE is refused before any entity is read, so nothing is expanded. The external
        // entity and the external DTD get the same message.
        QTest::newRow("internal entity (billion laughs)")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                          "<ResultadoAnalisador versao=\"1\" Area=\"&b;\"/>")
            << "Declarações DOCTYPE não são aceitas";
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<ResultadoAnalisador versao=\"1\" Responsavel=\"&x;\"/>")
            << "Declarações DOCTYPE não são aceitas";
        QTest::newRow("external DTD") << QByteArray("<!DOCTYPE ResultadoAnalisador SYSTEM \"http://exemplo/x.dtd\">"
                                                    "<ResultadoAnalisador versao=\"1\"/>")
                                      << "Declarações DOCTYPE não são aceitas";
        // With no DOCTYPE, the undeclared entity reaches the XML parser's own error, reported with
        // a line.
        QTest::newRow("undeclared entity") << envelope("<Amostra ID=\"LAB1&x;\"/>") << "XML malformado na linha";
        QTest::newRow("not closed") << QByteArray("<ResultadoAnalisador versao=\"1\"><Amostra ID=\"LAB1\">")
                                    << "XML malformado na linha";
        QTest::newRow("two roots") << QByteArray("<ResultadoAnalisador versao=\"1\"/><ResultadoAnalisador versao=\"1\"/>")
                                   << "XML malformado na linha";
        QTest::newRow("another root") << QByteArray("<Resultado versao=\"1\"/>") << "Elemento inesperado <Resultado>";
        QTest::newRow("no root") << QByteArray("<?xml version=\"1.0\"?><!-- nada -->") << "XML malformado";
        QTest::newRow("exam outside a sample") << envelope("<Exame ID=\"PAI\"/>") << "Elemento inesperado <Exame> na linha 3";
        QTest::newRow("sample inside an exam")
            << envelope("<Amostra ID=\"LAB1\"><Exame ID=\"PAI\"><Amostra ID=\"LAB2\"/></Exame></Amostra>")
            << "Elemento inesperado <Amostra>";
        QTest::newRow("unknown attribute") << envelope("<Amostra ID=\"LAB1\" Bolsa=\"1\"/>")
                                           << "Atributo desconhecido Bolsa em <Amostra> na linha 3.";
        QTest::newRow("namespace declaration") << envelope("<Amostra xmlns:x=\"urn:x\" ID=\"LAB1\"/>")
                                               << "Atributo desconhecido xmlns:x";
        QTest::newRow("sample without ID") << envelope("<Amostra Situacao=\"LIB\"/>")
                                           << "Falta o atributo ID em <Amostra> na linha 3.";
        QTest::newRow("exam without ID") << envelope("<Amostra ID=\"LAB1\"><Exame ID=\" \"/></Amostra>")
                                         << "Falta o atributo ID em <Exame>";
        QTest::newRow("ID too long") << envelope("<Amostra ID=\"LAB12345678\"/>")
                                     << "O atributo ID de <Amostra> passa de 10 caracteres na linha 3.";
        QTest::newRow("area too long") << envelope("", "versao=\"1\" Area=\"TIPAS\"") << "O atributo Area";
        QTest::newRow("text content") << envelope("<Amostra ID=\"LAB1\">A POS</Amostra>") << "Texto fora de lugar";
        QTest::newRow("CDATA") << envelope("<Amostra ID=\"LAB1\"><![CDATA[x]]></Amostra>") << "Texto fora de lugar";
        QTest::newRow("no version") << envelope("", "Area=\"TIPA\"") << "Falta o atributo versao";
        QTest::newRow("version 2") << envelope("", "versao=\"2\"") << "Versão do arquivo não suportada: 2.";
        // The length 12 is explicit because the bytes hold NULs, where a plain C string would
        // stop.
        QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 12) << "XML malformado";
        QTest::newRow("bad UTF-8") << envelope("<Amostra ID=\"LAB\xff\xfe\"/>") << "XML malformado";
    }
    // The carriage return separates the file name from the reason.
    void recusados()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, motivo);
        const LeituraAnalisador r = leConteudoAnalisador(conteudo, kNome);
        QVERIFY(!r.ok);
        QVERIFY2(r.erro.startsWith(QStringLiteral("Arquivo do analisador recusado: rotina.xml\r")), qPrintable(r.erro));
        QVERIFY2(r.erro.contains(motivo), qPrintable(r.erro));
        QVERIFY(r.arquivo.amostras.isEmpty() || !r.ok);
    }

    // Each limit is set alone on fresh defaults (l = {} resets them), so only that limit can cause
    // the refusal.
    void limites()
    {
        LimitesArquivoAnalisador l;
        l.amostrasMaximas = 2;
        QByteArray tres = envelope("<Amostra ID=\"LAB1\"/><Amostra ID=\"LAB2\"/><Amostra ID=\"LAB3\"/>");
        LeituraAnalisador r = leConteudoAnalisador(tres, kNome, l);
        QVERIFY(r.erro.contains(QStringLiteral("O arquivo passa de 2 amostras.")));
        l = {};
        l.examesPorAmostra = 1;
        r = leConteudoAnalisador(envelope("<Amostra ID=\"LAB1\"><Exame ID=\"A\"/><Exame ID=\"B\"/></Amostra>"), kNome, l);
        QVERIFY2(r.erro.contains(QStringLiteral("A amostra da linha 3 passa de 1 exames.")), qPrintable(r.erro));
        l = {};
        // The root, Amostra and Exame are three levels, one more than the 2 allowed.
        l.profundidadeMaxima = 2;
        r = leConteudoAnalisador(envelope("<Amostra ID=\"LAB1\"><Exame ID=\"A\"/></Amostra>"), kNome, l);
        QVERIFY2(r.erro.contains(QStringLiteral("Elementos aninhados além de 2 níveis")), qPrintable(r.erro));
        l = {};
        l.milissegundosMaximos = -1; // already out of time at the first token
        r = leConteudoAnalisador(exemplo(), kNome, l);
        QVERIFY2(r.erro.contains(QStringLiteral("A leitura passou do tempo máximo")), qPrintable(r.erro));
        // deep nesting of unknown elements stops at the first one out of place, never recursing
        QByteArray fundo = "<ResultadoAnalisador versao=\"1\">" + QByteArray(200000, 'x').replace("x", "<a>")
            + "</ResultadoAnalisador>";
        r = leConteudoAnalisador(fundo, kNome);
        QVERIFY(!r.ok);
        QVERIFY2(r.erro.contains(QStringLiteral("Elemento inesperado <a> na linha 1.")), qPrintable(r.erro));
    }

    // Files on disk: size, kind and existence decide before any parsing.
    void arquivosNoDisco()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString bom = gravaArquivo(dir, QStringLiteral("bom.xml"), exemplo());
        LeituraAnalisador r = leArquivoAnalisador(bom);
        QVERIFY2(r.ok, qPrintable(r.erro));
        QCOMPARE(r.arquivo.amostras.size(), 2);

        // over the size limit: refused by its size, with its name
        LimitesArquivoAnalisador pequeno;
        // A limit of 100 bytes is reported as 1 KB in the message.
        pequeno.tamanhoMaximo = 100;
        r = leArquivoAnalisador(bom, pequeno);
        QVERIFY(!r.ok);
        QCOMPARE(r.erro, QStringLiteral("Arquivo do analisador recusado: bom.xml\rO arquivo passa do tamanho máximo de 1 KB."));
        const QString grande = gravaArquivo(dir, QStringLiteral("grande.xml"),
                                            envelope(QByteArray(5 * 1024 * 1024, ' ')));
        r = leArquivoAnalisador(grande);
        QVERIFY(!r.ok);
        QCOMPARE(r.erro, QStringLiteral("Arquivo do analisador recusado: grande.xml\rO arquivo passa do tamanho máximo de 4096 KB."));

        // The message names only the last part of the path.
        r = leArquivoAnalisador(dir.filePath(QStringLiteral("nao_existe.xml")));
        QCOMPARE(r.erro, QStringLiteral("Arquivo do analisador recusado: nao_existe.xml\rO arquivo não pôde ser aberto."));

        QDir(dir.path()).mkdir(QStringLiteral("pasta.xml"));
        r = leArquivoAnalisador(dir.filePath(QStringLiteral("pasta.xml")));
        QCOMPARE(r.erro, QStringLiteral("Arquivo do analisador recusado: pasta.xml\rNão é um arquivo comum."));

        // a pipe with no writer must not hang the reader
        const QString fifo = dir.filePath(QStringLiteral("fila.xml"));
        // Opening a FIFO for reading blocks until a writer appears, so the reader must return
        // within 2 s on the file's kind alone.
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        QElapsedTimer t;
        t.start();
        r = leArquivoAnalisador(fifo);
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(r.erro, QStringLiteral("Arquivo do analisador recusado: fila.xml\rNão é um arquivo comum."));

        // A character device with endless content; the message names it "zero".
        r = leArquivoAnalisador(QStringLiteral("/dev/zero"));
        QCOMPARE(r.erro, QStringLiteral("Arquivo do analisador recusado: zero\rNão é um arquivo comum."));

        // a link to a regular file reads as the file
        const QString link = dir.filePath(QStringLiteral("link.xml"));
        // The link is followed and read as the regular file it points to.
        QVERIFY(QFile::link(bom, link));
        QVERIFY(leArquivoAnalisador(link).ok);
    }

    // Random mutations of valid files, for a few seconds: every result is either a file
    // within the layout's bounds or a refusal naming the file; nothing crashes or hangs.
    void fuzzerDeMutacao()
    {
        // The seed is logged so that a failing run can be repeated by setting CRUORIX_FUZZ_SEED.
        const quint32 semente = qEnvironmentVariableIsSet("CRUORIX_FUZZ_SEED")
            ? quint32(qEnvironmentVariableIntValue("CRUORIX_FUZZ_SEED"))
            : QRandomGenerator::global()->generate();
        qInfo("fuzz seed %u (CRUORIX_FUZZ_SEED repeats a run)", semente);
        // Keeps thousands of logged refusals from slowing the loop.
        QLoggingCategory::setFilterRules(QStringLiteral("cruorix.import.warning=false"));
        QRandomGenerator rnd(semente);
        const QList<QByteArray> sementes = {
            exemplo(),
            envelope("<Amostra ID=\"LAB100500\" PAC=\"MARIA\"><Exame ID=\"HIV12\" Leitura=\"0.123\" Corte=\"1.000\" "
                     "Interpretacao=\"Não Reagente\" RDAR=\"3\"/></Amostra>",
                     "versao=\"1\" Pedido=\"123456\" DataHoraLib=\"13/03/2026 08:00:00\"")};
        // Fragments aimed at refusal paths: entities, DOCTYPE, CDATA, processing instructions,
        // comments, lone bytes that break UTF-8, a NUL (built by length, since a literal would be
        // empty) and character references to zero and past the Unicode range.
        const QList<QByteArray> pecas = {"<", ">", "/>", "\"", "&", "&amp;", "&x;", "<!DOCTYPE a [<!ENTITY x \"y\">]>",
                                         "<Amostra ID=\"LAB1\">", "</Amostra>", "<Exame ID=\"PAI\"/>", "<![CDATA[",
                                         "]]>", "<?pi x?>", "<!--", "-->", "\xc3", "\xff", QByteArray(1, '\0'),
                                         "ID=\"", " Area=\"TIPA\"", "&#0;", "&#x110000;", "\n", "<a><a><a>"};
        LimitesArquivoAnalisador limites;
        // 64 KB bounds the files that slice repetition can build, and files that grow past it
        // exercise the size refusal.
        limites.tamanhoMaximo = 64 * 1024;
        QElapsedTimer total;
        total.start();
        int execucoes = 0, aceitos = 0;
        qint64 pior = 0;
        // Three seconds of wall time, so the number of runs depends on the machine; at least 100
        // are required at the end.
        while (total.elapsed() < 3000) {
            QByteArray d = sementes[int(rnd.bounded(sementes.size()))];
            // 1 to 6 mutations. An empty file ends the loop, since no position can be drawn from
            // it.
            const int mutacoes = 1 + int(rnd.bounded(6));
            for (int m = 0; m < mutacoes && !d.isEmpty(); ++m) {
                const int pos = int(rnd.bounded(d.size()));
                switch (rnd.bounded(6)) {
                case 0: d[pos] = char(rnd.bounded(256)); break;
                case 1: d.insert(pos, char(rnd.bounded(256))); break;
                // Removes 1 to min(40, size − pos) bytes. With size 10 and pos 7, 1 to 3 bytes go,
                // never past the end.
                case 2: d.remove(pos, 1 + int(rnd.bounded(qMin(40, int(d.size()) - pos)))); break;
                case 3: d.insert(pos, pecas[int(rnd.bounded(pecas.size()))]); break;
                case 4: { // repeat a slice
                    // A slice of 1 to min(200, size − pos) bytes is copied and inserted again at
                    // pos.
                    const int n = 1 + int(rnd.bounded(qMin(200, int(d.size()) - pos)));
                    const QByteArray fatia = d.mid(pos, n);
                    for (int k = 0; k < int(rnd.bounded(50)); ++k)
                        d.insert(pos, fatia);
                    break;
                }
                // Truncation at pos 0 empties the file, which ends the mutations.
                default: d.truncate(pos); break;
                }
            }
            QElapsedTimer t;
            t.start();
            // Each parse is timed alone, and the slowest must stay under 1000 ms.
            const LeituraAnalisador r = leConteudoAnalisador(d, kNome, limites);
            pior = qMax(pior, t.elapsed());
            ++execucoes;
            // An accepted file must hold to the same bounds the layout sets, checked against the
            // limits in use.
            if (r.ok) {
                ++aceitos;
                QVERIFY(r.erro.isEmpty());
                QVERIFY(r.arquivo.amostras.size() <= limites.amostrasMaximas);
                for (const AmostraAnalisador &s : r.arquivo.amostras) {
                    QVERIFY(!s.id.isEmpty() && s.id.size() <= 10);
                    QVERIFY(s.exames.size() <= limites.examesPorAmostra);
                    for (const ExameAnalisador &e : s.exames)
                        QVERIFY(!e.id.isEmpty() && e.id.size() <= 30 && e.resultado.size() <= 60
                                && e.interpretacao.size() <= 60);
                }
            } else {
                QVERIFY2(r.erro.startsWith(QStringLiteral("Arquivo do analisador recusado: rotina.xml\r")),
                         qPrintable(r.erro));
                // A refusal keeps nothing of the file, not even the samples read before the fault.
                QVERIFY(r.arquivo.amostras.isEmpty());
            }
        }
        qInfo("%d mutated files, %d accepted, slowest %lld ms", execucoes, aceitos, pior);
        QVERIFY(execucoes > 100);
        QVERIFY(pior < 1000);
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestArquivoAnalisador)
#include "tst_arquivoanalisador.moc"
