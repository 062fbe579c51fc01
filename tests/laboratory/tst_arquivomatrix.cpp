// The reader (".ENV") file: the documented layout, every way a broken or hostile file is
// refused whole, files that are not regular files, and a bounded mutation fuzzer.
#include "AuxMatrix.h"
#include "laboratory/ArquivoMatrix.h"
#include "support/LocaleProcesso.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace matrix;

namespace {
QString texto(const ResultadoMatrix &r)
{
    return QStringLiteral("%1/%2 DO=%3 CO=%4").arg(r.nBolsa).arg(r.codExame).arg(r.vlrDO).arg(r.vlrCO);
}
// Keeps the order of the reader's results, so comparing with a QStringList checks both the values
// and their order.
QStringList textos(const LeituraMatrix &l)
{
    QStringList out;
    for (const ResultadoMatrix &r : l.resultados)
        out << texto(r);
    return out;
}
} // namespace

class TestArquivoMatrix : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Every call writes the content to the same placa.ENV path in the temporary directory and
    // reads it back through the real file reader, with default limits unless others are given.
    LeituraMatrix le(const QByteArray &conteudo, const LimitesArquivoMatrix &lim = {})
    {
        return leArquivoMatrix(grava(dir.filePath(QStringLiteral("placa.ENV")), conteudo), lim);
    }

private slots:
    void tabelaDeExames()
    {
        // These six codes are the only ones the fuzzer below accepts in a result.
        QCOMPARE(exameMatrix(QStringLiteral("O_HTLV")), 1);
        QCOMPARE(exameMatrix(QStringLiteral("O_CH1")), 6);
        QCOMPARE(exameMatrix(QStringLiteral("B_HB4")), 8);
        QCOMPARE(exameMatrix(QStringLiteral("O_HCV")), 9);
        QCOMPARE(exameMatrix(QStringLiteral("O_HBC")), 10);
        QCOMPARE(exameMatrix(QStringLiteral("B_HI3")), 11);
        // The lookup is case-sensitive: the lower-case form of a known exam gives 0.
        QCOMPARE(exameMatrix(QStringLiteral("o_hcv")), 0);
    }

    // The example of the documentation reads as the documentation says.
    void exemploDaDocumentacao()
    {
        QFile f(TestEnv::sourceDir() + QStringLiteral("/docs/arquivo-matrix.md"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray doc = f.readAll();
        // The example block is found by a fence that is followed by a line starting with "20"; the
        // +4 skips "```\n", so the example starts at that line and ends before the next fence.
        const qsizetype inicio = doc.indexOf("```\n20");
        QVERIFY(inicio >= 0);
        const QByteArray exemplo = doc.mid(inicio + 4, doc.indexOf("```", inicio + 4) - inicio - 4);
        const LeituraMatrix l = le(exemplo);
        QVERIFY2(l.ok, qPrintable(l.erro));
        QCOMPARE(textos(l), (QStringList {"100701/9 DO=0.12 CO=0.3", "100701/10 DO=1.5 CO=0.25"}));
    }

    // Each result with the values of its own exam and bag (the last of each kind, in any
    // order), blank and other records ignored, results before the first bag dropped, CR-LF
    // or LF lines.
    void arquivoBom()
    {
        // Traced: the CUTOFF and RES before the first bag are dropped; "99" is another record kind
        // and is skipped; O_HBC has DO 9 and then DO 1.5, and the later one is kept; its CUTOFF
        // comes after the DO; "  100702" reads as bag 100702; the empty and blank lines are
        // skipped. exame() takes the cut-off before the DO, so the last call gives "100702/1 DO=2
        // CO=0.25".
        const QByteArray conteudo = "\r\n" + valor("O_HCV", "CUTOFF", "0.300") + valor("O_HCV", "RES", "NEG")
            + "99 cabeçalho do leitor\r\n" + amostra(100701) + exame("O_HCV", "0.300", "0.120")
            + valor("O_HBC", "DO", "9") + valor("O_HBC", "DO", "1.5") + valor("O_HBC", "CUTOFF", "0.25")
            + valor("O_HBC", "RES", "POS") + amostra("  100702") + "\n" + exame("O_HTLV", "0.25", "2") + "   \n";
        const LeituraMatrix l = le(conteudo);
        QVERIFY2(l.ok, qPrintable(l.erro));
        QCOMPARE(textos(l), (QStringList {"100701/9 DO=0.12 CO=0.3", "100701/10 DO=1.5 CO=0.25",
                                          "100702/1 DO=2 CO=0.25"}));
        // An empty file is not an error.
        QVERIFY(le(QByteArray()).ok);
    }

    void decimaisEmQualquerLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("ponto");
        QTest::newRow("C") << "C" << ".";
        QTest::newRow("pt_BR") << "pt_BR" << ",";
    }
    // The reader's numbers read the same on every machine, one whose decimal mark is a
    // comma and whose point groups thousands included.
    void decimaisEmQualquerLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, ponto);
        // Holds the process locale for this row; the two checks after it confirm that both the
        // C-level and the Qt decimal mark really changed before anything is read.
        const LocaleProcesso emUso(locale);
        QVERIFY2(emUso.erro().isEmpty(), qPrintable(emUso.erro()));
        QCOMPARE(emUso.pontoDecimalC(), ponto);
        QCOMPARE(QLocale().decimalPoint(), ponto);
        // "0,25" must read as 0.25 and "1000.5" as 1000.5 under both locales, so the reader
        // accepts either mark as decimal and never takes the point as a thousands separator.
        const LeituraMatrix l = le(amostra(100701) + exame("O_HCV", "0.300", "1.250") + exame("O_HBC", "0,25", "1000.5"));
        QVERIFY2(l.ok, qPrintable(l.erro));
        QCOMPARE(l.resultados.size(), 2);
        QCOMPARE(l.resultados[0].vlrDO, 1.25);
        QCOMPARE(l.resultados[0].vlrCO, 0.3);
        QCOMPARE(l.resultados[1].vlrDO, 1000.5);
        QCOMPARE(l.resultados[1].vlrCO, 0.25);
    }

    void arquivoRecusado_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("erro");
        QTest::newRow("bolsa não numérica") << amostra(1) + exame("O_HCV", "0.3", "0.1") + amostra("12A45")
                                            << "Número de bolsa inválido na linha 5: '12A45' - Bolsa:[1] ";
        QTest::newRow("bolsa negativa") << amostra("-5") << "Número de bolsa inválido na linha 1: '-5' - Bolsa:[0] ";
        QTest::newRow("DO não numérico") << amostra(100701) + valor("O_HCV", "DO", "0,1x")
                                         << "Valor inválido na linha 2: '0,1x' - Bolsa:[100701] ";
        // 1e999 overflows a double to infinity and is refused, so no result can hold a value that
        // is not finite.
        QTest::newRow("cut-off infinito") << amostra(100701) + valor("O_HCV", "CUTOFF", "1e999")
                                          << "Valor inválido na linha 2: '1e999' - Bolsa:[100701] ";
        // the values of one exam of one bag are never carried to another exam or bag
        QTest::newRow("cut-off do exame anterior") << amostra(100701) + exame("O_HCV", "0.3", "0.1")
                + valor("O_HBC", "DO", "1.5") + valor("O_HBC", "RES", "POS")
                                                   << "Resultado sem CUTOFF do mesmo exame e bolsa na linha 6: 'O_HBC' - Bolsa:[100701] ";
        QTest::newRow("valores da bolsa anterior") << amostra(100701) + exame("O_HCV", "0.3", "0.1") + amostra(100702)
                + valor("O_HCV", "RES", "NEG")
                                                   << "Resultado sem DO e CUTOFF do mesmo exame e bolsa na linha 6: 'O_HCV' - Bolsa:[100702] ";
        QTest::newRow("outro exame no meio") << amostra(100701) + valor("O_HCV", "CUTOFF", "0.3")
                + valor("O_HBC", "CUTOFF", "0.2") + valor("O_HCV", "DO", "0.1") + valor("O_HCV", "RES", "NEG")
                                             << "Resultado sem CUTOFF do mesmo exame e bolsa na linha 5: 'O_HCV' - Bolsa:[100701] ";
        QTest::newRow("resultado sem DO") << amostra(100701) + valor("O_HCV", "CUTOFF", "0.3") + valor("O_HCV", "RES", "NEG")
                                          << "Resultado sem DO do mesmo exame e bolsa na linha 3: 'O_HCV' - Bolsa:[100701] ";
        QTest::newRow("exame fora da tabela") << amostra(100701) + exame("O_HCV", "0.3", "0.1") + valor("X_HIV", "RES", "NEG")
                                              << "Exame desconhecido na linha 5: 'X_HIV' - Bolsa:[100701] ";
        QTest::newRow("tipo de valor") << amostra(100701) + valor("O_HCV", "MEDIA", "1")
                                       << "Tipo de valor desconhecido na linha 2: 'MEDIA' - Bolsa:[100701] ";
        // The bag line before the NUL byte does not show up in the message (Bolsa:[0]), so binary
        // content is refused before any line is read.
        QTest::newRow("binário") << amostra(100701) + QByteArray("21O_HCV\0", 8)
                                 << "Arquivo binário: não é um arquivo do leitor - Bolsa:[0] ";
        // The 300-byte line names bag 100701, so the length limit is checked line by line during
        // reading and lies below 300.
        QTest::newRow("linha longa") << amostra(100701) + QByteArray(300, 'x')
                                     << "Linha 2 longa demais - Bolsa:[100701] ";
    }
    // A bad line refuses the whole file, naming the bag being read; nothing is kept.
    void arquivoRecusado()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, erro);
        const LeituraMatrix l = le(conteudo);
        QVERIFY(!l.ok);
        QCOMPARE(l.erro, erro);
        QVERIFY(l.resultados.isEmpty());
    }

    void limites()
    {
        // Each limit is tried alone: 101 bytes against a maximum of 100, then one bag and one exam
        // (four lines) against a maximum of three lines.
        LimitesArquivoMatrix lim;
        lim.maxBytes = 100;
        LeituraMatrix l = le(QByteArray(101, ' '), lim);
        QVERIFY(!l.ok);
        QVERIFY(l.erro.startsWith(QStringLiteral("Arquivo grande demais")));
        lim = {};
        lim.maxLinhas = 3;
        l = le(amostra(1) + exame("O_HCV", "1", "1"), lim);
        QVERIFY(!l.ok);
        QVERIFY(l.erro.startsWith(QStringLiteral("Linhas demais")));
    }

    void naoArquivoComum()
    {
        // A symbolic link to a good file, a missing path and the directory itself must all give
        // the same refusal, with no bag read.
        const QString alvo = grava(dir.filePath(QStringLiteral("alvo.txt")), amostra(1) + exame("O_HCV", "1", "1"));
        QVERIFY(QFile::link(alvo, dir.filePath(QStringLiteral("atalho.ENV"))));
        for (const QString &nome : {QStringLiteral("atalho.ENV"), QStringLiteral("nao-existe.ENV"), QString()}) {
            const LeituraMatrix l = leArquivoMatrix(nome.isEmpty() ? dir.path() : dir.filePath(nome));
            QVERIFY(!l.ok);
            QCOMPARE(l.erro, QStringLiteral("Não é um arquivo comum - Bolsa:[0] "));
        }
    }

    // Random byte changes of a good file: never a crash or a hang; a file either refused
    // with a reason or read into results of the reader's exams on real bags.
    void fuzzerDeMutacao()
    {
        // The seed comes from CRUORIX_FUZZ_SEED when set, or else is random; it is printed so a
        // failing run can be repeated exactly.
        const quint32 semente = qEnvironmentVariableIsSet("CRUORIX_FUZZ_SEED")
            ? quint32(qEnvironmentVariableIntValue("CRUORIX_FUZZ_SEED"))
            : QRandomGenerator::global()->generate();
        qInfo("fuzz seed %u (CRUORIX_FUZZ_SEED repeats a run)", semente);
        QRandomGenerator rng(semente);
        const QByteArray base = amostra(100701) + exame("O_HCV", "0.300", "0.120") + exame("O_HBC", "1.2", "0.4")
            + amostra(100702) + exame("B_HI3", "0.5", "0.05");
        // Bytes chosen to break line ends, number separators, signs, exponents, digits and text
        // detection (NUL and 0xff).
        static const char especiais[] = {'\0', '\r', '\n', ' ', '.', ',', '-', 'e', '2', '1', '9', char(0xff)};
        QElapsedTimer t;
        t.start();
        int casos = 0;
        // Runs for about 3 s or up to 20000 cases, whichever ends first; at least 101 cases must
        // complete.
        while (t.elapsed() < 3000 && casos < 20000) {
            QByteArray b = base;
            const int mutacoes = 1 + rng.bounded(6);
            // The emptiness check stops mutating once removals have left nothing, since a position
            // can only be drawn from a non-empty array; the empty result is still read.
            for (int m = 0; m < mutacoes && !b.isEmpty(); ++m) {
                const int pos = rng.bounded(int(b.size()));
                // Half of the mutations use one of the special bytes, the rest any of the 256 byte
                // values.
                const char c = rng.bounded(2) ? especiais[rng.bounded(int(sizeof especiais))] : char(rng.bounded(256));
                switch (rng.bounded(3)) {
                case 0: b[pos] = c; break;
                case 1: b.insert(pos, c); break;
                default: b.remove(pos, 1 + rng.bounded(8)); break;
                }
            }
            const LeituraMatrix l = le(b);
            // Whatever the mutation, the file is read whole or refused whole: a read file has no
            // message and only positive bags, known exam codes and finite values; a refused one
            // has the bag suffix and no results.
            if (l.ok) {
                QVERIFY(l.erro.isEmpty());
                for (const ResultadoMatrix &r : l.resultados) {
                    QVERIFY2(r.nBolsa > 0, qPrintable(texto(r)));
                    QVERIFY2(QList<int>({1, 6, 8, 9, 10, 11}).contains(r.codExame), qPrintable(texto(r)));
                    QVERIFY(std::isfinite(r.vlrDO) && std::isfinite(r.vlrCO));
                }
            } else {
                QVERIFY2(l.erro.contains(QStringLiteral(" - Bolsa:[")), qPrintable(l.erro));
                QVERIFY(l.resultados.isEmpty());
            }
            ++casos;
        }
        qInfo("%d mutated files read", casos);
        QVERIFY(casos > 100);
    }
};

QTEST_GUILESS_MAIN(TestArquivoMatrix)
#include "tst_arquivomatrix.moc"
