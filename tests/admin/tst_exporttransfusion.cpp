// cruorix-admin export-transfusion: the same file as the window's export (the hand-written
// fixture, dated today), the window's messages on standard error with exit status 1 and no
// file for an unfinished record or a folder that cannot be written, 2 for wrong arguments.
#include "transfusion/FichaExportacao.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace auxtr;

namespace {

struct Saida {
    int rc = -1;
    QString out, err;
};

Saida roda(const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment()); // CRUORIX_INI of the test's world
    p.start(TestEnv::binDir() + QStringLiteral("/cruorix-admin"), args);
    Saida s;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

QByteArray le(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestExportTransfusion : public QObject {
    Q_OBJECT

private slots:
    void linhaDeComando()
    {
        TestEnv env;
        env.startDM();
        criaFicha57();
        const int pendente = transfusao(7001);
        const QDate hoje = DM->DataServidor();
        env.dm()->Cruorix.disconnect(); // the embedded engine lets one process at a time open the file
        QTemporaryDir pasta;
        const auto args = [&](const QString &registro, const QString &arquivo) {
            return QStringList{QStringLiteral("export-transfusion"), registro, QStringLiteral("--database"), env.dbPath,
                               QStringLiteral("--out"), arquivo};
        };

        const QString alvo = pasta.filePath(QStringLiteral("Exp_Cruorix_57.XML"));
        Saida s = roda(args(QStringLiteral("57"), alvo));
        QVERIFY2(s.rc == 0, qPrintable(s.err));
        QByteArray esperado = le(TestEnv::sourceDir() + QStringLiteral("/tests/transfusion/exportacao_tres_linhas.xml"));
        QVERIFY(esperado.contains("data_geracao=\"10/05/2021\""));
        esperado.replace("data_geracao=\"10/05/2021\"",
                         "data_geracao=\"" + hoje.toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + '"');
        QCOMPARE(le(alvo), esperado);

        // an unfinished record: the window's message, no file
        const QString outro = pasta.filePath(QStringLiteral("pendente.XML"));
        s = roda(args(QString::number(pendente), outro));
        QCOMPARE(s.rc, 1);
        QVERIFY2(s.err.contains(QStringLiteral("Só é possível gerar arquivo para transfusão finalizada!")), qPrintable(s.err));
        QVERIFY(!QFile::exists(outro));

        // a folder that is a file: the error with the file's name, nothing left
        QFile bloqueio(pasta.filePath(QStringLiteral("bloqueio")));
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        bloqueio.close();
        s = roda(args(QStringLiteral("57"), pasta.filePath(QStringLiteral("bloqueio/E.XML"))));
        QCOMPARE(s.rc, 1);
        QVERIFY2(s.err.contains(QStringLiteral("Erro: não foi possível gravar o arquivo E.XML")), qPrintable(s.err));
        QStringList restantes = QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden);
        restantes.sort();
        QCOMPARE(restantes, (QStringList{QStringLiteral("Exp_Cruorix_57.XML"), QStringLiteral("bloqueio")}));

        // wrong arguments
        QCOMPARE(roda({QStringLiteral("export-transfusion"), QStringLiteral("57"), QStringLiteral("--database"), env.dbPath}).rc, 2);
        QCOMPARE(roda(args(QStringLiteral("abc"), outro)).rc, 2);
        QCOMPARE(roda(args(QStringLiteral("-3"), outro)).rc, 2);
        QVERIFY(!QFile::exists(outro));
    }
};

QTEST_MAIN(TestExportTransfusion)
#include "tst_exporttransfusion.moc"
