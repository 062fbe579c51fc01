// The transfusion export file: a finished record of three lines written byte for byte as the
// hand-written fixture; escaping of names; refusals (unfinished record, no town, bad entity
// code) that leave no file; write failures that leave neither a half-written file nor a
// temporary one, and an older file at the target untouched.
#include "FichaExportacao.h"
#include "support/TestEnv.h"

#include "transfusion/ExportaTransfusao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace auxtr;

namespace {

const QDate kGeracao(2021, 5, 10);

QByteArray le(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void grava(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList arquivosEm(const QString &dir)
{
    QStringList l = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    l.sort();
    return l;
}

LinhaExportacao linhaCom(const QString &nome)
{
    LinhaExportacao l;
    l.transfusaoId = QStringLiteral("1");
    l.entidadeId = QStringLiteral("0001");
    l.pacienteNome = nome;
    return l;
}

} // namespace

class TestExportaTransfusao : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    QTemporaryDir saida;

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
        QVERIFY(saida.isValid());
        for (const QString &f : arquivosEm(saida.path()))
            QFile::remove(saida.filePath(f));
    }
    void cleanup()
    {
        env.reset();
        DM = nullptr;
    }

    // A finished record of three lines (one of them returned: every line goes) gives the
    // fixture byte for byte, over an older file of the same name, and nothing else is left.
    void tresLinhasComoOArquivoDeReferencia()
    {
        criaFicha57();
        const QString alvo = saida.filePath(QStringLiteral("Exp_Cruorix_57.XML"));
        grava(alvo, QByteArray(5000, 'x'));
        const ResultadoExportacao r = exportaTransfusao(DM->Transacao1, 57, QStringLiteral("0001"), kGeracao, alvo);
        QVERIFY2(r.ok(), qPrintable(r.mensagem));
        QCOMPARE(r.amostras, 3);
        const QByteArray esperado = le(TestEnv::sourceDir() + QStringLiteral("/tests/transfusion/exportacao_tres_linhas.xml"));
        QVERIFY(esperado.size() > 1000);
        QCOMPARE(le(alvo), esperado);
        QCOMPARE(arquivosEm(saida.path()), QStringList{QStringLiteral("Exp_Cruorix_57.XML")});
        // nothing was written to the database
        QCOMPARE(valor(QStringLiteral("select Situacao from Transfusoes where Controle = 57")).toString(),
                 QStringLiteral("Concluida"));
    }

    // Attribute values: the three characters XML requires escaped, accents as Latin-1 bytes,
    // characters Latin-1 lacks as references, controls XML cannot carry left out.
    void escapaValores_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("escrito");
        QTest::newRow("e comercial") << QStringLiteral("SILVA & FILHOS") << QByteArray("nome=\"SILVA &amp; FILHOS\"");
        QTest::newRow("menor e maior") << QStringLiteral("A<B>C") << QByteArray("nome=\"A&lt;B>C\"");
        QTest::newRow("aspas e apostrofo") << QStringLiteral("ANA \"NANA\" D'OR")
                                           << QByteArray("nome=\"ANA &quot;NANA&quot; D'OR\"");
        QTest::newRow("acentos") << QStringLiteral("JOÃO CONCEIÇÃO ÁÉÍÓÚ ü")
                                 << QByteArray("nome=\"JO\xC3O CONCEI\xC7\xC3O \xC1\xC9\xCD\xD3\xDA \xFC\"");
        QTest::newRow("fora do Latin-1") << QStringLiteral("R\u20AC ŒUVRE") << QByteArray("nome=\"R&#8364; &#338;UVRE\"");
        QTest::newRow("quebra de linha e controles") << QStringLiteral("A\tB\r\nC\x01" "D")
                                                     << QByteArray("nome=\"A&#9;B&#13;&#10;CD\"");
        QTest::newRow("entidade ja escrita") << QStringLiteral("&amp;") << QByteArray("nome=\"&amp;amp;\"");
    }
    void escapaValores()
    {
        QFETCH(QString, nome);
        QFETCH(QByteArray, escrito);
        const QByteArray arquivo = arquivoExportacao({linhaCom(nome)}, kGeracao);
        QVERIFY2(arquivo.contains(" " + escrito + " datanasc=\"\""), arquivo.constData());
        QCOMPARE(arquivo.count('\n'), arquivo.count("\r\n")); // every line ends CRLF
    }

    void nomeProposto_data()
    {
        QTest::addColumn<int>("controle");
        QTest::addColumn<QDateTime>("servidor");
        QTest::addColumn<QString>("nome");
        QTest::newRow("exemplo") << 57 << QDateTime(QDate(2021, 5, 3), QTime(14, 5, 9))
                                 << QStringLiteral("Exp_Cruorix_57_03052021140509.XML");
        QTest::newRow("meia-noite") << 123456 << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0))
                                    << QStringLiteral("Exp_Cruorix_123456_31122026000000.XML");
    }
    void nomeProposto()
    {
        QFETCH(int, controle);
        QFETCH(QDateTime, servidor);
        QFETCH(QString, nome);
        QCOMPARE(nomeArquivoExportacao(controle, servidor), nome);
    }

    // Refusals: the message, no file, and an older file at the target left as it was.
    void recusasNaoGravamNada()
    {
        struct Caso {
            const char *nome;
            QString situacao;
            bool municipio;
            QString entidade;
            ResultadoExportacao::Estado estado;
            QString mensagem; // whole text, or start of it
        };
        const QList<Caso> casos = {
            {"pendente", QStringLiteral("Pendente"), true, QStringLiteral("0001"), ResultadoExportacao::NaoFinalizada,
             QStringLiteral("Só é possível gerar arquivo para transfusão finalizada!")},
            {"paciente sem municipio", QStringLiteral("Concluida"), false, QStringLiteral("0001"),
             ResultadoExportacao::SemDados, QStringLiteral("Erro: nenhum dado a exportar")},
            {"entidade sem codigo", QStringLiteral("Concluida"), true, QString(), ResultadoExportacao::Erro,
             QStringLiteral("Erro: o código da entidade")},
            {"entidade com letras", QStringLiteral("Concluida"), true, QStringLiteral("00A1"), ResultadoExportacao::Erro,
             QStringLiteral("Erro: o código da entidade")},
        };
        for (const Caso &c : casos) {
            cleanup();
            init();
            criaFicha57(c.situacao, c.municipio);
            const QString alvo = saida.filePath(QStringLiteral("antigo.XML"));
            grava(alvo, QByteArray("antigo"));
            const ResultadoExportacao r = exportaTransfusao(DM->Transacao1, 57, c.entidade, kGeracao, alvo);
            QVERIFY2(r.estado == c.estado, c.nome);
            QVERIFY2(r.mensagem.startsWith(c.mensagem), qPrintable(QLatin1String(c.nome) + QLatin1String(": ") + r.mensagem));
            QCOMPARE(le(alvo), QByteArray("antigo"));
            QCOMPARE(arquivosEm(saida.path()), QStringList{QStringLiteral("antigo.XML")});
        }
        // a record that does not exist is not finished either
        const ResultadoExportacao r = exportaTransfusao(DM->Transacao1, 999999, QStringLiteral("0001"), kGeracao,
                                                        saida.filePath(QStringLiteral("x.XML")));
        QCOMPARE(r.mensagem, kMsgSoTransfusaoFinalizada);
    }

    // A folder that cannot be written, and a write that fails half-way (the file size limit
    // reached): "Erro:" with the file's name, no partial file, the older file intact.
    void erroDeGravacaoNaoDeixaArquivoPelaMetade()
    {
        criaFicha57();
        // a folder whose place is taken by a file
        grava(saida.filePath(QStringLiteral("nao-e-pasta")), "x");
        ResultadoExportacao r = exportaTransfusao(DM->Transacao1, 57, QStringLiteral("0001"), kGeracao,
                                                  saida.filePath(QStringLiteral("nao-e-pasta/Exp.XML")));
        QCOMPARE(r.estado, ResultadoExportacao::Erro);
        QVERIFY2(r.mensagem.startsWith(QStringLiteral("Erro: não foi possível gravar o arquivo Exp.XML")), qPrintable(r.mensagem));

        // a read-only folder (root writes anywhere, so only a user sees this one)
        const QString somenteLeitura = saida.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(somenteLeitura));
        QFile::setPermissions(somenteLeitura, QFile::ReadOwner | QFile::ExeOwner);
        if (geteuid() != 0) {
            r = exportaTransfusao(DM->Transacao1, 57, QStringLiteral("0001"), kGeracao, somenteLeitura + QStringLiteral("/E.XML"));
            QCOMPARE(r.estado, ResultadoExportacao::Erro);
            QVERIFY2(r.mensagem.startsWith(QStringLiteral("Erro: não foi possível gravar o arquivo E.XML")), qPrintable(r.mensagem));
            QVERIFY(arquivosEm(somenteLeitura).isEmpty());
        }
        QFile::setPermissions(somenteLeitura, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // the disk "fills" after 200 bytes
        const QString alvo = saida.filePath(QStringLiteral("cheio.XML"));
        grava(alvo, QByteArray("antigo"));
        rlimit antes{};
        getrlimit(RLIMIT_FSIZE, &antes);
        const auto sinalAntes = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = antes;
        limite.rlim_cur = 200;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limite), 0);
        r = exportaTransfusao(DM->Transacao1, 57, QStringLiteral("0001"), kGeracao, alvo);
        setrlimit(RLIMIT_FSIZE, &antes);
        std::signal(SIGXFSZ, sinalAntes);
        QCOMPARE(r.estado, ResultadoExportacao::Erro);
        QVERIFY2(r.mensagem.startsWith(QStringLiteral("Erro: não foi possível gravar o arquivo cheio.XML")), qPrintable(r.mensagem));
        QCOMPARE(le(alvo), QByteArray("antigo"));
        QStringList esperados{QStringLiteral("cheio.XML"), QStringLiteral("nao-e-pasta")};
        QCOMPARE(arquivosEm(saida.path()), esperados);
    }
};

QTEST_MAIN(TestExportaTransfusao)
#include "tst_exportatransfusao.moc"
