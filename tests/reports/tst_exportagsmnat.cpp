// The NAT export file: the check value of each line, the file built from the database
// compared byte for byte with one written by hand, and a failed write leaving nothing.
#include "NatFixture.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "db/Query.h"
#include "reports/ExportaGsmNat.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

QByteArray leArquivo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray esperado()
{
    return leArquivo(TestEnv::sourceDir() + QStringLiteral("/tests/reports/fixtures/gsmnat_esperado.txt"));
}

void carregaFixture(TDM &dm)
{
    for (const QString &s : natfixture::sql()) {
        db::Query q(dm.Transacao1, s);
        q.exec();
    }
    dm.Transacao1.commitRetaining();
}

} // namespace

class TestExportaGsmNat : public QObject {
    Q_OBJECT
private slots:
    void checkValue_data()
    {
        QTest::addColumn<QStringList>("campos");
        QTest::addColumn<QByteArray>("linha");
        QTest::newRow("abc") << QStringList{QStringLiteral("abc")} << QByteArray("abc;26\r\n");
        QTest::newRow("empty") << QStringList{QString()} << QByteArray(";00\r\n");
        // the ";" between fields counts, the one before the check value does not: 'a'+';'+'b' = 97+59+98
        QTest::newRow("two fields") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QByteArray("a;b;FE\r\n");
        // single bytes of the code page: Ç 0xC7, € 0x80, ÿ 0xFF; outside it: "?" (0x3F)
        QTest::newRow("cedilla") << QStringList{QStringLiteral("Ç")} << QByteArray("\xC7;C7\r\n");
        QTest::newRow("euro") << QStringList{QStringLiteral("€")} << QByteArray("\x80;80\r\n");
        QTest::newRow("y diaeresis") << QStringList{QStringLiteral("ÿ")} << QByteArray("\xFF;FF\r\n");
        QTest::newRow("outside the page") << QStringList{QStringLiteral("Ā")} << QByteArray("?;3F\r\n");
        // 2 × 0xFF = 510, modulo 256 = 254
        QTest::newRow("sum wraps") << QStringList{QStringLiteral("ÿÿ")} << QByteArray("\xFF\xFF;FE\r\n");
    }
    void checkValue()
    {
        QFETCH(QStringList, campos);
        QFETCH(QByteArray, linha);
        QCOMPARE(gsmnat::linha(campos), linha);
    }

    // The file of two serology dates, with an empty user name, equals the one written by hand.
    void fileByteForByte()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        carregaFixture(*dm);
        const QByteArray fixture = esperado();
        QVERIFY(!fixture.isEmpty());
        const QList<gsmnat::Amostra> amostras = gsmnat::le(dm->Transacao1, QDate(2026, 12, 10), QDate(2026, 12, 11));
        const QByteArray arquivo = gsmnat::monta(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)), QString(), amostras);
        QCOMPARE(arquivo, fixture);
        // one day only: its two samples
        QCOMPARE(gsmnat::le(dm->Transacao1, QDate(2026, 12, 10), QDate(2026, 12, 10)).size(), 2);
    }

    // The whole export as the window runs it: the file lands where chosen, with the messages.
    void exportWithMessages()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        carregaFixture(*dm);
        MessageRecorder rec;
        const QString alvo = env.dir + QStringLiteral("/saida.txt");
        const auto servidor = [] { return QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)); };
        QString proposto;

        // no sample: the message, no dialog, no file
        rec.expect(MsgKind::Aviso, QString::fromUtf8(gsmnat::kMsgSemDados));
        QVERIFY(!gsmnat::exporta(dm->Transacao1, QDate(2026, 11, 1), QDate(2026, 11, 1), QString(), servidor,
                                 [&](const QString &p) { proposto = p; return alvo; }));
        CHECK_MESSAGES(rec);
        QVERIFY(proposto.isEmpty());
        QVERIFY(!QFile::exists(alvo));

        // cancelled dialog: nothing said, nothing written
        rec.clear();
        QVERIFY(!gsmnat::exporta(dm->Transacao1, QDate(2026, 12, 10), QDate(2026, 12, 11), QString(), servidor,
                                 [&](const QString &p) { proposto = p; return QString(); }));
        CHECK_MESSAGES(rec);
        QVERIFY(rec.shown().isEmpty());
        QVERIFY(!QFile::exists(alvo));
        QVERIFY2(QRegularExpression(QStringLiteral("^Exp_GSM_NAT_\\d{14}\\.TXT$")).match(proposto).hasMatch(),
                 qPrintable(proposto));

        // written, over an older file
        QFile velho(alvo);
        QVERIFY(velho.open(QIODevice::WriteOnly));
        velho.write("old contents that are longer than nothing\r\n");
        velho.close();
        rec.expect(MsgKind::Aviso, QString::fromUtf8(gsmnat::kMsgGerado));
        QVERIFY(gsmnat::exporta(dm->Transacao1, QDate(2026, 12, 10), QDate(2026, 12, 11), QString(), servidor,
                                [&](const QString &) { return alvo; }));
        CHECK_MESSAGES(rec);
        QCOMPARE(leArquivo(alvo), esperado());

        // a folder that is not there: "Erro: " with the reason, no file, no temporary left behind
        rec.clear();
        const QString semPasta = env.dir + QStringLiteral("/nao/existe/saida.txt");
        rec.expect(MsgKind::Alerta);
        QVERIFY(!gsmnat::exporta(dm->Transacao1, QDate(2026, 12, 10), QDate(2026, 12, 11), QString(), servidor,
                                 [&](const QString &) { return semPasta; }));
        CHECK_MESSAGES(rec);
        QVERIFY(rec.lastText().startsWith(QStringLiteral("Erro: ")));
        QVERIFY(!QFile::exists(semPasta));
    }

    // A write that fails leaves the earlier file as it was and no temporary beside it.
    void failedWriteLeavesNothing()
    {
        QTemporaryDir dir;
        const QString alvo = dir.path() + QStringLiteral("/arq.txt");
        QVERIFY(gsmnat::grava(alvo, QByteArray("primeiro\r\n"), nullptr));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner); // the folder can no longer be written
        QString erro;
        const bool gravou = gsmnat::grava(alvo, QByteArray("segundo\r\n"), &erro);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (gravou && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QVERIFY(!gravou);
        QVERIFY(erro.contains(alvo));
        QCOMPARE(leArquivo(alvo), QByteArray("primeiro\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("arq.txt")});
    }
};

QTEST_MAIN(TestExportaGsmNat)
#include "tst_exportagsmnat.moc"
