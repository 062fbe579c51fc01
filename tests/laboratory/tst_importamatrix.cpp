// "Importar Matrix": a reader file imported whole and moved to "Importados", a bad file
// left in place with its name told and nothing written, a folder mixing both, a bag and
// exam entered twice, and the same import from cruorix-admin.
#include "AuxMatrix.h"
#include "AuxSorologia.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "laboratory/ImportaMatrix.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace soro;

namespace {
QString valores(int codDoacao, int exame)
{
    return QStringLiteral("%1/%2")
        .arg(valor(QStringLiteral("select VLRDO from SOROLOGIARESPOSTA where CODDOACAO = :d and CODSOROLOGIA = :e"),
                   {{"d", codDoacao}, {"e", exame}}).toDouble())
        .arg(valor(QStringLiteral("select VLRCO from SOROLOGIARESPOSTA where CODDOACAO = :d and CODSOROLOGIA = :e"),
                   {{"d", codDoacao}, {"e", exame}}).toDouble());
}

int contaLinhas(int codDoacao)
{
    return valor(QStringLiteral("select count(*) from SOROLOGIARESPOSTA where CODDOACAO = :d"), {{"d", codDoacao}}).toInt();
}
} // namespace

class TestImportaMatrix : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;
    std::unique_ptr<QTemporaryDir> pasta;
    int doador = 0;

    int bolsa(int nBolsa)
    {
        Doacao d;
        d.nBolsa = nBolsa;
        return doacao(doador, d);
    }
    QString arquivo(const QString &nome, const QByteArray &conteudo) { return matrix::grava(pasta->filePath(nome), conteudo); }
    bool emImportados(const QString &nome) { return QFile::exists(pasta->filePath(QStringLiteral("Importados/") + nome)); }
    ResultadoPastaMatrix importa()
    {
        return ImportaPastaMatrix(DM->Transacao4, pasta->path() + QLatin1Char('/'), QDate(2026, 3, 14));
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        pasta = std::make_unique<QTemporaryDir>();
        doador = pessoa(QStringLiteral("ANA LIMA"));
    }
    void cleanup()
    {
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // Every result of the file written as a first-sample line with its values and its
    // interpreted result, the serology dated, the file moved, success told.
    void arquivoBomImportadoEMovido()
    {
        const int c1 = bolsa(100701), c2 = bolsa(100702);
        arquivo(QStringLiteral("placa1.ENV"),
                matrix::amostra(100701) + matrix::exame("O_HCV", "0.300", "0.120", "NEG")
                    + matrix::exame("O_HBC", "0.25", "1.5", "NEG")
                    + matrix::amostra(100702) + matrix::exame("B_HI3", "0.25", "2.0", "NEG"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Importação concluida!"));
        const ResultadoPastaMatrix r = importa();
        CHECK_MESSAGES(*rec);
        QCOMPARE(r.importados, QStringList {QStringLiteral("placa1.ENV")});
        QVERIFY(r.ok());
        QVERIFY(emImportados(QStringLiteral("placa1.ENV")));
        QVERIFY(!QFile::exists(pasta->filePath(QStringLiteral("placa1.ENV"))));
        // the reader's own result text is not what is stored
        QCOMPARE(linhas(c1, 1), (QStringList {"9:Não Reagente", "10:Reagente"}));
        QCOMPARE(linhas(c2, 1), (QStringList {"11:Reagente"}));
        QCOMPARE(valores(c1, 9), QStringLiteral("0.12/0.3"));
        QCOMPARE(valores(c1, 10), QStringLiteral("1.5/0.25"));
        QCOMPARE(valores(c2, 11), QStringLiteral("2/0.25"));
        QCOMPARE(campo(c1, QStringLiteral("DATASOROLOGIA")), QStringLiteral("2026-03-14"));
        QCOMPARE(campo(c2, QStringLiteral("DATASOROLOGIA")), QStringLiteral("2026-03-14"));
    }

    void arquivoRecusado_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("erro");
        // the second bag's exam is bad: the first bag's line must not be kept either
        QTest::newRow("valor inválido") << matrix::amostra(100701) + matrix::exame("O_HCV", "0.3", "0.1")
                + matrix::amostra(100702) + matrix::exame("O_HCV", "0.3", "0,1,2")
                                        << "Erro: Valor inválido na linha 7: '0,1,2' - Bolsa:[100702]  - Arquivo:[ruim.ENV]";
        QTest::newRow("bolsa lançada duas vezes") << matrix::amostra(100701) + matrix::exame("O_HCV", "0.3", "0.1")
                + matrix::amostra(100702) + matrix::exame("O_HCV", "0.3", "0.1") + matrix::exame("O_HCV", "0.3", "0.2")
                                                  << "Erro: Bolsa ja lançada anteriormente. - Bolsa:[100702]  - Arquivo:[ruim.ENV]";
        // the bag comes back later in the file with an exam it already had
        QTest::newRow("bolsa repetida adiante") << matrix::amostra(100701) + matrix::exame("O_HCV", "0.3", "0.1")
                + matrix::amostra(100702) + matrix::exame("O_HCV", "0.3", "0.1")
                + matrix::amostra(100701) + matrix::exame("O_HBC", "0.3", "0.1") + matrix::exame("O_HCV", "0.3", "0.2")
                                                << "Erro: Bolsa ja lançada anteriormente. - Bolsa:[100701]  - Arquivo:[ruim.ENV]";
        // a result whose cut-off would come from the exam before it
        QTest::newRow("resultado sem cut-off") << matrix::amostra(100701) + matrix::exame("O_HCV", "0.3", "0.1")
                + matrix::amostra(100702) + matrix::exame("O_HCV", "0.3", "0.1") + matrix::valor("O_HBC", "DO", "1.5")
                + matrix::valor("O_HBC", "RES", "POS")
                                               << "Erro: Resultado sem CUTOFF do mesmo exame e bolsa na linha 10: 'O_HBC' - Bolsa:[100702]  - Arquivo:[ruim.ENV]";
        QTest::newRow("exame desconhecido") << matrix::amostra(100701) + matrix::exame("O_HCV", "0.3", "0.1")
                + matrix::amostra(100702) + matrix::exame("O_HIV", "0.3", "0.1")
                                            << "Erro: Exame desconhecido na linha 6: 'O_HIV' - Bolsa:[100702]  - Arquivo:[ruim.ENV]";
        QTest::newRow("bolsa inexistente") << matrix::amostra(100701) + matrix::exame("O_HCV", "0.3", "0.1")
                + matrix::amostra(999999) + matrix::exame("O_HCV", "0.3", "0.1")
                                           << "Erro: Bolsa não encontrada. - Bolsa:[999999]  - Arquivo:[ruim.ENV]";
        QTest::newRow("bolsa não numérica") << matrix::amostra(100701) + matrix::exame("O_HCV", "0.3", "0.1")
                + matrix::amostra("1007O2")
                                            << "Erro: Número de bolsa inválido na linha 5: '1007O2' - Bolsa:[100701]  - Arquivo:[ruim.ENV]";
    }
    // A bad file: nothing of it written, left where it was, its name told, no success.
    void arquivoRecusado()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, erro);
        const int c1 = bolsa(100701), c2 = bolsa(100702);
        arquivo(QStringLiteral("ruim.ENV"), conteudo);
        rec->expect(MsgKind::Alerta, erro);
        const ResultadoPastaMatrix r = importa();
        CHECK_MESSAGES(*rec);
        QCOMPARE(r.falhas, QStringList {QStringLiteral("ruim.ENV")});
        QVERIFY(r.importados.isEmpty());
        QVERIFY(QFile::exists(pasta->filePath(QStringLiteral("ruim.ENV"))));
        QVERIFY(!emImportados(QStringLiteral("ruim.ENV")));
        QCOMPARE(contaLinhas(c1) + contaLinhas(c2), 0);
        QVERIFY(campo(c1, QStringLiteral("DATASOROLOGIA")).isEmpty());
    }

    // A bag and exam already entered (in any sample) refuses the file.
    void jaLancadaEmOutraAmostra()
    {
        const int c = bolsa(100701);
        linha(c, 9, 2, 0.1, 0.3, QStringLiteral("Não Reagente"));
        DM->Transacao4.commitRetaining();
        arquivo(QStringLiteral("placa.ENV"), matrix::amostra(100701) + matrix::exame("O_HBC", "0.3", "0.1")
                                                 + matrix::exame("O_HCV", "0.3", "0.1"));
        rec->expect(MsgKind::Alerta,
                    QStringLiteral("Erro: Bolsa ja lançada anteriormente. - Bolsa:[100701]  - Arquivo:[placa.ENV]"));
        QVERIFY(!importa().ok());
        CHECK_MESSAGES(*rec);
        QCOMPARE(contaLinhas(c), 1);
    }

    // Two workstations importing the same file at once: the database takes the result line
    // once; the import that comes second is refused whole and its file stays.
    void duasEstacoesOMesmoArquivo()
    {
        const int c = bolsa(100701);
        arquivo(QStringLiteral("placa.ENV"), matrix::amostra(100701) + matrix::exame("O_HCV", "0.3", "0.1"));
        // the other workstation has written the line of the same file, not committed yet
        db::Database outra;
        db::ConnectParams acesso;
        acesso.path = env->dbPath;
        outra.connect(acesso);
        db::Transaction tr(outra, QStringLiteral("Outra"));
        db::Query q(tr, QStringLiteral("insert into SOROLOGIARESPOSTA (CODSOROLOGIARESPOSTA, CODDOACAO, CODSOROLOGIA, "
                                       "AMOSTRA, VLRDO, VLRCO, RESULTADO) values (gen_id(CODSOROLOGIARESPOSTA, 1), :d, 9, 1, "
                                       "0.1, 0.3, 'Não Reagente')"));
        q.bind(QStringLiteral("d"), c).exec();
        rec->expect(MsgKind::Alerta);
        QVERIFY(!importa().ok());
        CHECK_MESSAGES(*rec);
        QVERIFY2(rec->lastText().startsWith(QStringLiteral("Erro: "))
                     && rec->lastText().endsWith(QStringLiteral(" - Bolsa:[100701]  - Arquivo:[placa.ENV]")),
                 qPrintable(rec->lastText()));
        QVERIFY(QFile::exists(pasta->filePath(QStringLiteral("placa.ENV"))));
        tr.commit();
        QCOMPARE(contaLinhas(c), 1);
        QVERIFY(campo(c, QStringLiteral("DATASOROLOGIA")).isEmpty());
    }

    // Good files imported and moved, the bad one told by name and left; no success told.
    // Other files, links and subfolders are not the reader's.
    void pastaMista()
    {
        const int c1 = bolsa(100701), c2 = bolsa(100702), c3 = bolsa(100703);
        arquivo(QStringLiteral("a.ENV"), matrix::amostra(100701) + matrix::exame("O_HCV", "0.3", "0.1"));
        arquivo(QStringLiteral("b.ENV"), matrix::amostra(100702) + matrix::valor("O_HCV", "DO", "x"));
        arquivo(QStringLiteral("c.env"), matrix::amostra(100703) + matrix::exame("O_HCV", "0.3", "0.1"));
        arquivo(QStringLiteral("d.txt"), matrix::amostra(100702) + matrix::exame("O_HBC", "0.3", "0.1"));
        QVERIFY(QFile::link(pasta->filePath(QStringLiteral("d.txt")), pasta->filePath(QStringLiteral("e.ENV"))));
        QVERIFY(QDir(pasta->path()).mkdir(QStringLiteral("f.ENV")));
        QStringList vistos;
        rec->expect(MsgKind::Alerta,
                    QStringLiteral("Erro: Valor inválido na linha 2: 'x' - Bolsa:[100702]  - Arquivo:[b.ENV]"));
        const ResultadoPastaMatrix r = ImportaPastaMatrix(DM->Transacao4, pasta->path(), QDate(2026, 3, 14),
                                                          [&](int i, int n, const QString &nome) {
                                                              vistos << QStringLiteral("%1/%2 %3").arg(i).arg(n).arg(nome);
                                                          });
        CHECK_MESSAGES(*rec);
        QCOMPARE(vistos, (QStringList {"0/3 a.ENV", "1/3 b.ENV", "2/3 c.env", "3/3 "}));
        QCOMPARE(r.importados, (QStringList {"a.ENV", "c.env"}));
        QCOMPARE(r.falhas, QStringList {QStringLiteral("b.ENV")});
        QVERIFY(emImportados(QStringLiteral("a.ENV")) && emImportados(QStringLiteral("c.env")));
        QVERIFY(QFile::exists(pasta->filePath(QStringLiteral("b.ENV"))));
        QCOMPARE(linhas(c1, 1), QStringList {QStringLiteral("9:Não Reagente")});
        QCOMPARE(contaLinhas(c2), 0);
        QCOMPARE(linhas(c3, 1), QStringList {QStringLiteral("9:Não Reagente")});
    }

    // cruorix-admin import-env (and import-matrix, its older name): the window's messages on
    // standard output, exit status 0 only when every file went in.
    void linhaDeComando_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<bool>("pastaPosicional"); // the folder as the argument, else after --folder
        QTest::newRow("import-env PASTA") << "import-env" << true;
        QTest::newRow("import-matrix --folder") << "import-matrix" << false;
    }

    void linhaDeComando()
    {
        QFETCH(QString, comando);
        QFETCH(bool, pastaPosicional);
        const int c1 = bolsa(100701), c2 = bolsa(100702);
        arquivo(QStringLiteral("a.ENV"), matrix::amostra(100701) + matrix::exame("O_HCV", "0.3", "0.1"));
        arquivo(QStringLiteral("b.ENV"), matrix::amostra(100702) + matrix::valor("O_HCV", "DO", "x"));
        env->dm()->Cruorix.disconnect(); // the embedded engine lets one process at a time open the file
        auto roda = [&](bool comBanco, QString *saida) {
            QStringList args {comando};
            if (pastaPosicional)
                args << pasta->path();
            else
                args << QStringLiteral("--folder") << pasta->path();
            if (comBanco)
                args << QStringLiteral("--database") << env->dbPath;
            QProcess p;
            p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
            p.start(TestEnv::binDir() + QStringLiteral("/cruorix-admin"), args);
            p.waitForFinished(60000);
            *saida = QString::fromUtf8(p.readAllStandardOutput());
            return p.exitCode();
        };
        QString saida;
        QCOMPARE(roda(true, &saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("Erro: Valor inválido na linha 2: 'x' - Bolsa:[100702]  - Arquivo:[b.ENV]")),
                 qPrintable(saida));
        QVERIFY(!saida.contains(QStringLiteral("Importação concluida!")));
        QVERIFY(emImportados(QStringLiteral("a.ENV")));
        QVERIFY(QFile::remove(pasta->filePath(QStringLiteral("b.ENV"))));
        QCOMPARE(roda(true, &saida), 0);
        QVERIFY2(saida.contains(QStringLiteral("Importação concluida!")), qPrintable(saida));
        QCOMPARE(roda(false, &saida), 2);

        env->startDM();
        QCOMPARE(linhas(c1, 1), QStringList {QStringLiteral("9:Não Reagente")});
        QCOMPARE(contaLinhas(c2), 0);
    }
};

QTEST_GUILESS_MAIN(TestImportaMatrix)
#include "tst_importamatrix.moc"
