// Start-up of the data module on a real database, and the services that read the server.
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "core/DataModule.h"
#include "db/Query.h"

#include "core/Translations.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <memory>

namespace {
// What a user reads on the answers of a question box and on a text field's edit menu.
QStringList textosDaCaixa()
{
    // Builds a Yes/No question box and returns its two button labels, whose text depends on the
    // translator installed on the application.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmação"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    return {box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text()};
}
// Returns the labels of a line edit's standard context menu. Separators are skipped, mnemonic
// ampersands removed and the shortcut part after a tab cut off, so "&Copiar\tCtrl+C" gives
// "Copiar".
QStringList textosDoMenuDeEdicao()
{
    QLineEdit e;
    e.setText(QStringLiteral("abc"));
    // createStandardContextMenu hands the menu to the caller, so unique_ptr deletes it on return.
    std::unique_ptr<QMenu> menu(e.createStandardContextMenu());
    QStringList out;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            out << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    return out;
}
} // namespace

// Each slot builds its own TestEnv and TDM, declares the messages it expects with rec.expect, and
// checks them with CHECK_MESSAGES once start-up is done.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void noIniEndsTheProgram()
    {
        TestEnv env(TestEnv::Options {true, false});
        MessageRecorder rec;
        rec.expect(MsgKind::Alerta, kMsgIniInvalido);
        TDM dm;
        // With no usable ini, startUp returns false, asks the program to end and leaves no
        // connection.
        QVERIFY(!dm.startUp(env.iniPath));
        QVERIFY(dm.terminateRequested());
        QVERIFY(!dm.connected());
        CHECK_MESSAGES(rec);
    }

    void emptyDatabasePathEndsTheProgram()
    {
        TestEnv env;
        // An empty database path counts as an invalid ini, even though the [Relatorios] section
        // after it is well formed.
        env.writeIni(QStringLiteral("[BancodeDados]\nCaminho=\n[Relatorios]\nCaminho=/x\n"));
        MessageRecorder rec;
        rec.expect(MsgKind::Alerta, kMsgIniInvalido);
        TDM dm;
        QVERIFY(!dm.startUp(env.iniPath));
        QVERIFY(!dm.connected());
        QCOMPARE(dm.CaminhoRelatorios, QStringLiteral("/x")); // read before the check, as the order says
        CHECK_MESSAGES(rec);
    }

    void wrongPathWarnsOnceAndGoesOn()
    {
        TestEnv env;
        // The path names a file that does not exist: startUp still returns true and the program
        // goes on unconnected, with one open-error alert.
        env.writeIni(QStringLiteral("[BancodeDados]\nCaminho=%1/nao-existe.fdb\n").arg(env.dir));
        MessageRecorder rec;
        rec.expect(MsgKind::Alerta, kMsgErroAbrirBanco);
        TDM dm;
        QVERIFY(dm.startUp(env.iniPath));
        QVERIFY(!dm.terminateRequested());
        QVERIFY(!dm.connected());
        QVERIFY(!QFile::exists(env.dir + QStringLiteral("/nao-existe.fdb"))); // nothing created
        CHECK_MESSAGES(rec);
    }

    void wrongPasswordOnAServerWarns()
    {
        // Runs only when CRUORIX_TEST_SERVER names a server. The password written to the ini is
        // "errada".
        const QString server = qEnvironmentVariable("CRUORIX_TEST_SERVER");
        if (server.isEmpty())
            QSKIP("no test server");
        TestEnv env;
        env.writeIni(QStringLiteral("[BancodeDados]\nCaminho=%1/x.fdb\nUsuario=%2\nSenha=errada\n")
                         .arg(server, qEnvironmentVariable("CRUORIX_TEST_SERVER_USER")));
        MessageRecorder rec;
        rec.expect(MsgKind::Alerta, kMsgErroAbrirBanco);
        TDM dm;
        QVERIFY(dm.startUp(env.iniPath));
        QVERIFY(!dm.connected());
        CHECK_MESSAGES(rec);
        QVERIFY(!rec.lastText().contains(QLatin1String("errada"))); // the password is never shown
    }

    void defaultsAndLookupLists()
    {
        TestEnv env;
        // Section and key names in lower case are still found. Only the database path is set, so
        // every other setting takes its default.
        env.writeIni(QStringLiteral("[bancodedados]\ncaminho=%1\n").arg(env.dbPath));
        MessageRecorder rec;
        TDM dm;
        QVERIFY(dm.startUp(env.iniPath));
        CHECK_MESSAGES(rec);
        QVERIFY(dm.connected());
        // The defaults are import folders at the file-system root, unit 1, no report folder,
        // questionnaire 2 and today's date.
        QCOMPARE(dm.CaminhoImportarMatrix, QDir::rootPath());
        QCOMPARE(dm.CaminhoImportarImunoLab, QDir::rootPath());
        QCOMPARE(dm.IdUnidadeTransfusional, 1);
        QCOMPARE(dm.CaminhoRelatorios, QString());
        QCOMPARE(dm.CodQuestionarioAtivo, 2);
        QCOMPARE(dm.DataSistema, QDate::currentDate());
        const auto lists = dm.lookupLists();
        // startUp opens all eighteen lookup datasets.
        QCOMPARE(lists.size(), 18);
        for (db::Dataset *d : lists)
            QVERIFY(d->isOpen());
        // in the data module's order, each on its own transaction
        QCOMPARE(lists.first(), &dm.qrComboCordaPele);
        QCOMPARE(lists.at(6), &dm.qrComboMunicipio);
        QCOMPARE(lists.last(), &dm.qrCboTipoConvenio);
        // The lookup lists are split between the two transactions: the municipality list on
        // Transacao1, the agency list and the last list on Transacao2.
        QCOMPARE(&dm.qrComboMunicipio.transaction(), &dm.Transacao1);
        QCOMPARE(&dm.qrCboAgencias.transaction(), &dm.Transacao2);
        QCOMPARE(&dm.qrCboTipoConvenio.transaction(), &dm.Transacao2);
        QVERIFY(dm.qrComboMunicipio.fieldIndex(QStringLiteral("SIGLA")) >= 0);
        // states in the reader's order: accents and case do not push a name to the end
        dm.qrComboEstado.fetchAll();
        QStringList estados;
        for (int r = 0; r < dm.qrComboEstado.rowCount(); ++r)
            estados << dm.qrComboEstado.valueAt(r, 1).toString();
        const int para = estados.indexOf(QStringLiteral("Pará"));
        QVERIFY(para >= 0);
        // mid(para, 3) takes Pará and the two rows after it, so this fails if any other state
        // sorts between them.
        QCOMPARE(estados.mid(para, 3), (QStringList {"Pará", "Paraíba", "Paraná"}));
        // reference rows reach the lists in their order
        dm.qrCboGrupoSanguineo.fetchAll();
        // Four blood groups, with A first and O last.
        QCOMPARE(dm.qrCboGrupoSanguineo.rowCount(), 4);
        QCOMPARE(dm.qrCboGrupoSanguineo.valueAt(0, 1).toString(), QStringLiteral("A"));
        QCOMPARE(dm.qrCboGrupoSanguineo.valueAt(3, 1).toString(), QStringLiteral("O"));
        // locate makes the Autóloga row current, so the next value() reads CONTROLE from that row.
        QVERIFY(dm.qrCboMotivoDoacao.locate(QStringLiteral("DESCRICAO"), QStringLiteral("Autóloga")));
        QCOMPARE(dm.qrCboMotivoDoacao.value(QStringLiteral("CONTROLE")).toInt(), 2);
        // Product entries are shown as two parts joined by " - ".
        QVERIFY(dm.qrProdutos.value(QStringLiteral("PRODUTO")).toString().contains(QLatin1String(" - ")));
    }

    void qtsOwnTextsSpeakPortuguese()
    {
        // installed at start-up by the program, and here by the test environment
        QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
        QCOMPARE(textosDaCaixa(), (QStringList {"&Sim", "&Não"}));
        const QStringList menu = textosDoMenuDeEdicao();
        for (const char *t : {"Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Excluir", "Selecionar tudo"})
            QVERIFY2(menu.contains(QString::fromUtf8(t)), qPrintable(menu.join(QLatin1Char('|'))));

        // without the translation files the program goes on, in Qt's English
        auto *instalado = qApp->findChild<QTranslator *>(QStringLiteral("cruorixQtTranslator"));
        QVERIFY(instalado);
        qApp->removeTranslator(instalado);
        delete instalado;
        QTemporaryDir vazia;
        // An empty temporary folder has no translation files: installQtTranslations returns false
        // and logs a warning. ignoreMessage expects that warning, and the test fails if it does
        // not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("translations not found")));
        QVERIFY(!installQtTranslations(*qApp, vazia.path()));
        QCOMPARE(textosDaCaixa(), (QStringList {"&Yes", "&No"}));
        // With no folder given, the default location is used and the Portuguese texts come back.
        QVERIFY(installQtTranslations(*qApp));
        QVERIFY(installQtTranslations(*qApp)); // twice is harmless
        // After two successful calls, exactly one translator with that name is a child of the
        // application.
        QCOMPARE(qApp->findChildren<QTranslator *>(QStringLiteral("cruorixQtTranslator")).size(), 1);
        QCOMPARE(textosDaCaixa(), (QStringList {"&Sim", "&Não"}));
    }

    void configuredValues()
    {
        TestEnv env;
        env.writeIni(env.defaultIni() + QStringLiteral("\n[UNIDADE_TRANSFUSIONAL]\nID_UND_TRANSF=3\n"));
        // the first occurrence of a key counts; write a fresh file to change the unit
        env.writeIni(env.defaultIni().replace(QStringLiteral("ID_UND_TRANSF=1"), QStringLiteral("ID_UND_TRANSF=3")));
        TDM *dm = env.startDM();
        // The second writeIni replaced the first file, so the unit comes from the substituted
        // default ini.
        QCOMPARE(dm->IdUnidadeTransfusional, 3);
        // the connection tells the database which unit it works for (new stock units belong to it)
        db::Query ctx(dm->Transacao1, QStringLiteral("select rdb$get_context('USER_SESSION', 'ID_UND_TRANSF') from RDB$DATABASE"));
        ctx.open();
        // The session context variable comes back as the text "3".
        QCOMPARE(ctx.value(0).toString(), QStringLiteral("3"));
        QCOMPARE(dm->CaminhoRelatorios, env.reportDir);
        // caminhoRelatorio joins the report folder and the file name with the platform separator.
        QCOMPARE(dm->caminhoRelatorio(QStringLiteral("FichaCadastral.rtm")),
                 env.reportDir + QDir::separator() + QStringLiteral("FichaCadastral.rtm"));
        QCOMPARE(dm->CaminhoImportarMatrix, env.dir + QStringLiteral("/matrix"));
    }

    void serverClock()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        const QDateTime now = dm->DataHoraServidor();
        // The server clock must be within five seconds of the local clock.
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 5);
        QCOMPARE(dm->DataServidor(), now.date());
        const QTime hora = dm->HoraServidor();
        const QTime mais = dm->HoraServidorMais(4);
        // computed by the server as time plus seconds: wraps past midnight
        const int diff = (hora.secsTo(mais) + 86400) % 86400;
        // The three-second tolerance covers the time that passes between the two server calls.
        QVERIFY2(qAbs(diff - 4 * 3600) < 3, qPrintable(QStringLiteral("%1 vs %2").arg(hora.toString(), mais.toString())));
    }

    void generators()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        // Generator names are matched regardless of case, so NBolsa and NBOLSA advance the same
        // generator.
        const qint64 a = dm->GetGenID(QStringLiteral("NBolsa"));
        const qint64 b = dm->GetGenID(QStringLiteral("NBOLSA"));
        QCOMPARE(b, a + 1);
        // A system generator name and a name followed by SQL are both refused with DbError.
        QVERIFY_THROWS_EXCEPTION(db::DbError, dm->GetGenID(QStringLiteral("RDB$BACKUP_HISTORY")));
        QVERIFY_THROWS_EXCEPTION(db::DbError, dm->GetGenID(QStringLiteral("NBolsa, 100) from rdb$database --")));
        QCOMPARE(dm->GetGenID(QStringLiteral("NBolsa")), b + 1); // refused names did not advance anything
    }

    // Rows give the RESULTADO texts written for HIV sample 1 and sample 2, and whether
    // ExameHIVAlterado must report an altered result.
    void serologyLookups_data()
    {
        QTest::addColumn<QStringList>("hiv");     // results of the first sample's HIV lines
        QTest::addColumn<QStringList>("hivSecond"); // results of the second sample
        QTest::addColumn<bool>("alterado");
        QTest::newRow("no line") << QStringList {} << QStringList {} << false;
        // Only the exact non-reactive texts count as normal. An empty result or a lower-case
        // variant counts as altered, and sample 2 is not consulted.
        QTest::newRow("non reactive") << QStringList {"Não Reagente"} << QStringList {} << false;
        QTest::newRow("not detectable") << QStringList {"NÃO DETECTÁVEL"} << QStringList {} << false;
        QTest::newRow("negative") << QStringList {"Negativo"} << QStringList {} << false;
        QTest::newRow("reactive") << QStringList {"Reagente"} << QStringList {} << true;
        QTest::newRow("empty result") << QStringList {""} << QStringList {} << true;
        QTest::newRow("case matters") << QStringList {"não reagente"} << QStringList {} << true;
        QTest::newRow("second sample ignored") << QStringList {"Não Reagente"} << QStringList {"Reagente"} << false;
    }
    void serologyLookups()
    {
        QFETCH(QStringList, hiv);
        QFETCH(QStringList, hivSecond);
        QFETCH(bool, alterado);
        TestEnv env;
        TDM *dm = env.startDM();
        db::Transaction &tr = dm->Transacao1;
        // Any active HIV exam from the reference rows will do, since the test only needs its code.
        db::Query exam(tr, QStringLiteral("select first 1 CODSOROLOGIA from SOROLOGIA where EXAME_HIV = 'S' and SITUACAO = 'A'"));
        exam.open();
        QVERIFY2(!exam.eof(), "the reference rows name an HIV exam");
        const int hivExam = exam.value(0).toInt();
        // Keys for the person, the donation and each answer line come from generators, so the rows
        // of one data row never collide with those of another.
        const int person = int(dm->GetGenID(QStringLiteral("PACIENTEDOADOR")));
        db::Query p(tr, QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME) values (:c, 'Doador Teste')"));
        p.bind("c", person).exec();
        const int donation = int(dm->GetGenID(QStringLiteral("CAMPANHA")));
        db::Query d(tr, QStringLiteral("insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO) values (:c, :p, current_date)"));
        d.bind("c", donation).bind("p", person).exec();
        // Each answer line gets its own generator key, the donation, the HIV exam, the sample
        // number and the result text.
        auto addLine = [&](int sample, const QString &result) {
            db::Query r(tr, QStringLiteral("insert into SOROLOGIARESPOSTA (CODSOROLOGIARESPOSTA, CODDOACAO, "
                                           "CODSOROLOGIA, AMOSTRA, RESULTADO) values (:k, :d, :e, :a, :r)"));
            r.bind("k", dm->GetGenID(QStringLiteral("CODSOROLOGIARESPOSTA"))).bind("d", donation).bind("e", hivExam);
            r.bind("a", sample).bind("r", result).exec();
        };
        for (const QString &r : hiv)
            addLine(1, r);
        for (const QString &r : hivSecond)
            addLine(2, r);
        // commitRetaining commits the inserted rows and keeps tr active for later queries.
        tr.commitRetaining();
        QCOMPARE(dm->ExameHIVAlterado(donation), alterado);
        QVERIFY(!dm->ExameHCVAlterado(donation)); // no HCV line at all
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
