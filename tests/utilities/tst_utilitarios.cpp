// The utility commands and the ISBT 128 identification as users meet them: "Sobre o
// Sistema" (never the password), "Copia de Segurança" (a checked copy, with its progress
// dialog), the bag readers taking the scanned identification, and the collection and
// release labels printing it beside its barcode, read back with a barcode reader.
#include "support/Helpers.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/CopiaSeguranca.h"
#include "core/Isbt128.h"
#include "core/LeituraBolsa.h"
#include "collection/EtiqColeta.h"
#include "core/MenuPrincipal.h"
#include "db/Query.h"
#include "processing/EtiqLiberacao.h"
#include "processing/Fracionamento.h"
#include "processing/Liberacao.h"
#include "transfusion/AuxTransfusao.h"
#include "transfusion/Transfusoes.h"
#include "utilities/CopiaSegurancaJanela.h"
#include "utilities/Sobre.h"
#include "support/Impressos.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

using namespace aux;

namespace {

QString celula(QTableWidget *t, const QString &item)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == item)
            return t->item(r, 1)->text();
    return QStringLiteral("<sem linha>");
}

// A donation of 2026 with its bag and a red cells unit, every sector passed.
struct BolsaPronta {
    int doacao = 0, nBolsa = 0, produto = 0;
};
BolsaPronta bolsaPronta(int nBolsa)
{
    BolsaPronta b;
    b.nBolsa = nBolsa;
    b.doacao = criaDoacao(criaPessoa({.nome = QStringLiteral("PEDRO ALVES")}),
                          {.status = QStringLiteral("L"), .sTriagem = QStringLiteral("L"), .sColeta = QStringLiteral("L"),
                           .sTipagem = QStringLiteral("L"), .sFracionamento = QStringLiteral("L"),
                           .sSorologia = QStringLiteral("L"), .data = QDate(2026, 3, 10), .nBolsa = nBolsa});
    b.produto = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
    exec(QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, SEQFRACIONA, PESO, VOLUME, "
                        "VALIDADE) values (:e, :c, 2, 'Pendente', 1, 290, 270, '2026-04-14 23:59:00')"),
         {{QStringLiteral("e"), b.produto}, {QStringLiteral("c"), b.doacao}});
    return b;
}

QString iniIsbt(const TestEnv &env, const QString &linhas)
{
    return env.defaultIni() + linhas;
}

} // namespace

class TestUtilitarios : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registraJanelas(); }

    // Writes a password and a scrambling key into the ini and opens "Sobre o Sistema" with tag
    // permission 0. It checks each information row by its label, then scans both columns of every
    // row for either secret. Finally it reopens the menu with only tag 14 and expects the command
    // disabled.
    void aboutShowsTheSystemButNeverThePassword()
    {
        TestEnv env;
        const QString senha = QStringLiteral("Segredo#8812");
        const QString chave = QStringLiteral("ChaveDaInstalacao77");
        // The password is inserted by replacing the Usuario=SYSDBA line with itself plus a Senha
        // line. The key, facility code and ISBT setting are appended at the end of the file.
        env.writeIni(env.defaultIni().replace(QStringLiteral("Usuario=SYSDBA\n"),
                                              QStringLiteral("Usuario=SYSDBA\nSenha=%1\n").arg(senha))
                     + QStringLiteral("ChaveEmbaralhamento=%1\nCodigoEstabelecimento=G1234\nISBT128=1\n").arg(chave));
        env.startDM();
        TfrmMenuPrincipal menu(false);
        bool aberta = false;
        // The lambda receives the opened window. A failing QVERIFY inside it returns only from the
        // lambda, so aberta records that the body ran and is checked after the call.
        abreDoMenu(menu, QStringLiteral("Sobre o Sistema"), {0}, [&](QWidget *w) {
            auto *s = qobject_cast<TfrmSobre *>(w);
            QVERIFY(s);
            aberta = true;
            QCOMPARE(s->windowTitle(), QStringLiteral("Sobre o Sistema"));
            QTableWidget *t = s->grdInformacoes;
            // Each celula lookup returns "<sem linha>" for a missing label, so a missing row fails
            // the comparison with that text.
            QCOMPARE(celula(t, QStringLiteral("Programa")), TfrmMenuPrincipal::caption());
            QCOMPARE(celula(t, QStringLiteral("Banco de Dados")), env.dbPath);
            QCOMPARE(celula(t, QStringLiteral("Modo de Acesso")), QStringLiteral("Local (embutido)"));
            QCOMPARE(celula(t, QStringLiteral("Usuário do Banco")), QStringLiteral("SYSDBA"));
            // Any three dot-separated numbers pass, so the check does not depend on which server
            // version is installed.
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                         .match(celula(t, QStringLiteral("Versão do Firebird"))).hasMatch(),
                     qPrintable(celula(t, QStringLiteral("Versão do Firebird"))));
            QCOMPARE(celula(t, QStringLiteral("Arquivo de Configuração")), env.iniPath);
            QCOMPARE(celula(t, QStringLiteral("Pasta de Relatórios")), env.reportDir);
            QCOMPARE(celula(t, QStringLiteral("Código do Laboratório")), QStringLiteral("LAB"));
            QCOMPARE(celula(t, QStringLiteral("Código do Estabelecimento")), QStringLiteral("G1234"));
            QCOMPARE(celula(t, QStringLiteral("ISBT 128")), QStringLiteral("Ligado"));
            // Every row and both columns are checked for both secrets. The failure message names
            // the row's label, not the leaked text.
            for (int r = 0; r < t->rowCount(); ++r)
                for (int c = 0; c < 2; ++c) {
                    QVERIFY2(!t->item(r, c)->text().contains(senha), qPrintable(t->item(r, 0)->text()));
                    QVERIFY2(!t->item(r, c)->text().contains(chave), qPrintable(t->item(r, 0)->text()));
                }
        });
        QVERIFY(aberta);
        // without the tag-0 permission the command stays disabled
        abreDoMenu(menu, QStringLiteral("Sobre o Sistema"), {14});
        // The check reads the action's enabled state, because no window opens for this command.
        QVERIFY(!menu.comando(QStringLiteral("Sobre o Sistema"))->isEnabled());
    }

    // Makes a checked backup through the window. It first checks that the command is gated by tag
    // 27, then that an empty file name warns. It then copies to a real file and counts the
    // progress dialogs, and finally restores the copy and compares row counts table by table.
    void backupWindowMakesACheckedCopy()
    {
        TestEnv env;
        env.startDM();
        criaDoacao(criaPessoa(), {.nBolsa = 100800});
        // Per-table row counts taken before the copy. After restoring, r.linhas must equal them,
        // and the message must state the table count and their sum. For example, 40 tables holding
        // 1200 rows must appear as "\r40 tabelas, 1200 registros.".
        const ContagemLinhas original = contaLinhas(DM->Cruorix);
        TfrmMenuPrincipal menu(false);
        // without its tag the command stays disabled
        abreDoMenu(menu, QStringLiteral("Copia de Segurança"), {0, 13});
        QVERIFY(!menu.comando(QStringLiteral("Copia de Segurança"))->isEnabled());
        // The file name contains a space, and the checks below need the copy at exactly this path.
        const QString arquivo = env.dir + QStringLiteral("/copia janela.fbk");
        bool aberta = false;
        abreDoMenu(menu, QStringLiteral("Copia de Segurança"), {27}, [&](QWidget *w) {
            auto *c = qobject_cast<TfrmCopiaSeguranca *>(w);
            QVERIFY(c);
            aberta = true;
            QCOMPARE(c->windowTitle(), QStringLiteral("Copia de Segurança"));
            QCOMPARE(c->lblBanco->text(), env.dbPath);
            MessageRecorder rec;
            // An empty file field plus F5 must give only the "informe arquivo" warning, before any
            // copy starts.
            rec.expect(MsgKind::Aviso, kMsgInformeArquivo);
            c->edtArquivo->clear();
            QTest::keyClick(c->edtArquivo, Qt::Key_F5);
            CHECK_MESSAGES(rec);

            // the progress dialog is up while the service works
            int progresso = 0;
            // Registered before F5 so that a progress dialog shown during the copy is counted. The
            // count must reach at least one by the end.
            quandoAbrir<QProgressDialog>([&progresso](QProgressDialog *) { ++progresso; }, 3000);
            // This expects a warning with any text. The text itself is checked next through
            // lastText.
            rec.expect(MsgKind::Aviso);
            digita(c->edtArquivo, arquivo);
            QTest::keyClick(c->edtArquivo, Qt::Key_F5);
            CHECK_MESSAGES(rec);
            const QString t = rec.lastText();
            QVERIFY2(t.startsWith(kMsgCopiaConcluida), qPrintable(t));
            qint64 linhas = 0;
            // Sums every table's count from the snapshot to get the total the message must report.
            for (qint64 n : original)
                linhas += n;
            QVERIFY2(t.contains(QStringLiteral("\r%1 tabelas, %2 registros.").arg(original.size()).arg(linhas)), qPrintable(t));
            QVERIFY(progresso >= 1);
        });
        QVERIFY(aberta);
        QVERIFY(QFile::exists(arquivo));
        // After success, only the final name exists; no ".parcial" file is left beside it.
        QVERIFY(!QFile::exists(arquivo + QStringLiteral(".parcial")));
        // the copy is a database again, row for row
        const ResultadoRestauracao r = restauraCopia(arquivo, {env.dir + QStringLiteral("/da janela.fdb")}, false);
        QVERIFY2(r.ok, qPrintable(r.erro));
        QCOMPARE(r.linhas, original);
    }

    // The fractionation reader (the collection label's bag number) and the transfusion
    // reader (the bag of a line) find the bag by its scanned or typed identification as by
    // its bare number; another facility's identification, a wrong check character or an
    // identification with the setting off find nothing.
    void readersTakeTheScannedIdentification_data()
    {
        QTest::addColumn<QString>("leitor");   // "fracionamento" or "transfusao"
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("lido");
        QTest::addColumn<bool>("achada");
        const QString on = QStringLiteral("CodigoEstabelecimento=G1234\nISBT128=1\n");
        // In the table, "on" marks the setting text built above. In lido, '@' and '#' are
        // placeholders for the right and a wrong check character, which the test computes rather
        // than writes.
        const struct {
            const char *tag, *ini, *lido;
            bool achada;
        } casos[] = {
            {"bare number, setting off", "", "100901", true},
            {"bare number, setting on", "on", "100901", true},
            {"scanned, setting on", "on", "=G12342610090100", true},
            {"typed with check character", "on", "G123426100901@", true},
            {"typed with a wrong check", "on", "G123426100901#", false},
            {"another facility's bag", "on", "=G99992610090100", false},
            {"scanned, setting off", "CodigoEstabelecimento=G1234\n", "=G12342610090100", false},
        };
        // Every case runs once per reader, tagged "reader: case", which gives fourteen rows.
        for (const QString leitor : {QStringLiteral("fracionamento"), QStringLiteral("transfusao")})
            for (const auto &c : casos)
                QTest::addRow("%s: %s", qPrintable(leitor), c.tag)
                    << leitor << (qstrcmp(c.ini, "on") == 0 ? on : QString::fromLatin1(c.ini))
                    << QString::fromLatin1(c.lido) << c.achada;
    }
    void readersTakeTheScannedIdentification()
    {
        QFETCH(QString, leitor);
        QFETCH(QString, ini);
        QFETCH(QString, lido);
        QFETCH(bool, achada);
        // the check character of this bag's identification, and one that is not
        const QChar certo = isbt128::caractereVerificador(QStringLiteral("G123426100901"));
        // errado is 'A' unless certo is 'A', in which case it is 'B', so it always differs from
        // certo. If certo were 'A', "G123426100901#" would become "G123426100901B".
        const QChar errado = certo == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        lido.replace(QLatin1Char('@'), certo).replace(QLatin1Char('#'), errado);
        TestEnv env;
        env.writeIni(iniIsbt(env, ini));
        env.startDM();
        // The bag number must be 100901 to match the identifications in the data table. The
        // "another facility" case keeps this number but uses G9999.
        const BolsaPronta b = bolsaPronta(100901);
        MessageRecorder rec;
        if (leitor == QLatin1String("fracionamento")) {
            TfrmMenuPrincipal menu(false);
            auto *w = qobject_cast<TfrmFracionamento *>(abreDoMenu(menu, QStringLiteral("Fracionamento - Rotina 1"), {18}));
            QVERIFY(w);
            // A found bag already has a stock row with a fraction sequence, so the reader asks
            // about reprinting. A bag that is not found produces a warning with any text instead.
            if (achada)
                rec.expect(MsgKind::Confirma, QStringLiteral("Atenção! Fracionamento já lançado para Bolsa nº [100901].\r"
                                                             "Deseja Re-Imprimir Etiquetas?"), false);
            else
                rec.expect(MsgKind::Aviso);
            w->NBolsa->setFocus();
            // Selecting all first makes the typed text replace the field's contents.
            w->NBolsa->selectAll();
            digita(w->NBolsa, lido);
            QTest::keyClick(w->NBolsa, Qt::Key_Return);
            CHECK_MESSAGES(rec);
            w->close();
            return;
        }

        // the unit released, out of storage and of the patient's group, on a pending record
        exec(QStringLiteral("update ESTOQUE set SITUACAO = 'Liberada', LIBERACAO = 1, LIBERACAO2 = 1, "
                            "ID_UND_TRANSF = :u, SAIDA_ESTOQUE = :saida, VALIDADE = :v where CODESTOQUE = :e"),
             {{QStringLiteral("u"), DM->IdUnidadeTransfusional},
              {QStringLiteral("saida"), QDateTime::currentDateTime().addSecs(-3600)},
              {QStringLiteral("v"), QDateTime(QDate::currentDate().addDays(20), QTime(23, 59))},
              {QStringLiteral("e"), b.produto}});
        // The donation becomes O positive, the same group as the patient created next, so only the
        // bag identification decides whether it is found.
        exec(QStringLiteral("update DOACOES set GRUPOSANGUINEO = :g, FATORRH = :rh where CONTROLE = :c"),
             {{QStringLiteral("g"), int(kGrupoO)}, {QStringLiteral("rh"), int(kRhPositivo)},
              {QStringLiteral("c"), b.doacao}});
        const int paciente = auxtr::pessoa(QStringLiteral("JOSE LEITOR"), kGrupoO, kRhPositivo);
        const int ficha = auxtr::transfusao(paciente);
        DM->CodUsuarioLogado = 1;
        auto *w = new TfrmTransfusoes;   // frees itself when closed
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w)); // leaving a field needs the focus of an active window
        w->edtMatricula->setFocus();
        // Typing the patient code and pressing F2 loads the patient's pending record.
        // codTransfusao must then equal the record just created.
        QTest::keyClicks(w->edtMatricula, QString::number(paciente));
        QTest::keyClick(w->edtMatricula, Qt::Key_F2);
        QCOMPARE(w->codTransfusao(), ficha);
        // Moves to the third page, where the include and cancel product buttons are.
        w->pages->setCurrentIndex(2);
        QTest::mouseClick(w->btnIncluirProd, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w->edtBolsaProduto);
        // Entering the product code and Return must move focus to the bag field. This is checked
        // so the identification is typed where it is tested.
        QTest::keyClicks(w->edtBolsaProduto, QString::number(b.produto));
        QTest::keyClick(w->edtBolsaProduto, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->edtBolsaColeta);
        // Only a refused read expects the "product not found" warning. A found bag must raise no
        // message at all.
        if (!achada)
            rec.expect(MsgKind::Aviso, kMsgProdutoNaoEncontrado);
        w->edtBolsaColeta->selectAll();
        digita(w->edtBolsaColeta, lido);
        QTest::keyClick(w->edtBolsaColeta, Qt::Key_Return); // leaving it checks the bag
        CHECK_MESSAGES(rec);
        // a bag found shows its product, ready to be issued on the line
        QCOMPARE(w->lblProduto->text().isEmpty(), !achada);
        // Cancelling leaves the line unissued. The second CHECK_MESSAGES catches any message
        // raised by cancelling or closing.
        QTest::mouseClick(w->btnCancelarProd, Qt::LeftButton);   // the line is not issued
        w->close();
        CHECK_MESSAGES(rec);
    }

    // Release routine 2 reads the release label's bag number: scanned as an identification
    // it releases the unit as the bare number does; another bag's identification is refused.
    void releaseRoutine2TakesTheScannedLabel_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("externa");
        QTest::addColumn<bool>("liberada");
        const QString on = QStringLiteral("CodigoEstabelecimento=G1234\nISBT128=1\n");
        // The identification carries bag 100903. The "another bag's" row carries 100904, and the
        // last row sends the scanned form with the setting off.
        QTest::newRow("scanned identification") << on << "=G12342610090300" << true;
        QTest::newRow("bare number, setting on") << on << "100903" << true;
        QTest::newRow("another bag's identification") << on << "=G12342610090400" << false;
        QTest::newRow("identification, setting off") << QString() << "=G12342610090300" << false;
    }
    void releaseRoutine2TakesTheScannedLabel()
    {
        QFETCH(QString, ini);
        QFETCH(QString, externa);
        QFETCH(bool, liberada);
        TestEnv env;
        env.writeIni(iniIsbt(env, ini));
        env.startDM();
        const BolsaPronta b = bolsaPronta(100903);
        // The stock row gets LIBERACAO = 1 and the donation SOROLIB = 1 before the window opens,
        // so the cases vary only in the external label read.
        exec(QStringLiteral("update ESTOQUE set LIBERACAO = 1 where CODESTOQUE = :e"), {{QStringLiteral("e"), b.produto}});
        exec(QStringLiteral("update DOACOES set SOROLIB = 1 where CONTROLE = :c"), {{QStringLiteral("c"), b.doacao}});
        TfrmMenuPrincipal menu(false);
        auto *w = qobject_cast<TfrmLiberacao2 *>(abreDoMenu(menu, QStringLiteral("Liberação - Rotina 2"), {0}));
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w)); // leaving a field needs the focus of an active window
        MessageRecorder rec;
        if (liberada)
            rec.expect(MsgKind::Aviso, QStringLiteral("Bolsa Liberada!"));
        else
            rec.expect(MsgKind::Alerta, kMsgEtiquetasNaoCoincidem);
        // Focuses the field, replaces its text and presses Return. It is used in order for the
        // external label, the product code and the collection bag number.
        auto campo = [](QLineEdit *e, const QString &t) {
            e->setFocus();
            e->selectAll();
            digita(e, t);
            QTest::keyClick(e, Qt::Key_Return);
        };
        campo(w->BolsaExterna, externa);
        campo(w->BolsaProduto, QString::number(b.produto));
        campo(w->BolsaColeta, QString::number(b.nBolsa));
        // Polls until the recorder reports no problems, since the message can arrive after more
        // events are processed. Then it runs the usual check.
        QTRY_VERIFY2(rec.problems().isEmpty(), qPrintable(rec.problems()));
        CHECK_MESSAGES(rec);
        db::Query q(DM->Transacao2, QStringLiteral("select SITUACAO from ESTOQUE where CODESTOQUE = :e"));
        q.bind(QStringLiteral("e"), b.produto).open();
        // A refused read must leave the unit in its initial 'Pendente' state.
        QCOMPARE(q.value(0).toString(), liberada ? QStringLiteral("Liberada") : QStringLiteral("Pendente"));
        q.close();
        // and the trail names the window that released it
        db::Query a(DM->Transacao2, QStringLiteral("select count(*) from AUDITORIA where CODESTOQUE = :e and "
                                                   "VALOR_NOVO = 'Liberada' and JANELA = 'TfrmLiberacao2'"));
        a.bind(QStringLiteral("e"), b.produto).open();
        QCOMPARE(a.value(0).toInt(), liberada ? 1 : 0);
        a.close();
        w->close();
    }

    void releaseLabelCarriesTheIdentificationWhenTurnedOn_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("isbt");
        QTest::newRow("off") << "CodigoEstabelecimento=G1234\n" << false;
        QTest::newRow("on") << "CodigoEstabelecimento=G1234\nISBT128=1\n" << true;
        // A case the data table treats as not valid. With ISBT turned on, the label must still
        // print as if it were off.
        QTest::newRow("on without a valid facility") << "CodigoEstabelecimento=O12\nISBT128=1\n" << false;
    }
    void releaseLabelCarriesTheIdentificationWhenTurnedOn()
    {
        QFETCH(QString, ini);
        QFETCH(bool, isbt);
        TestEnv env;
        env.writeIni(iniIsbt(env, ini));
        env.startDM();
        const BolsaPronta b = bolsaPronta(100902);
        {
            // The block destroys the label object before the printed PDFs are read.
            TEtiqLiberacao etiqueta(DM->Transacao1);
            QVERIFY(etiqueta.abre(b.nBolsa, b.produto));
            MessageRecorder rec;
            QVERIFY(etiqueta.imprime(ReportRunner::Device::Printer, false));
            CHECK_MESSAGES(rec);
        }
        const QStringList pdfs = impressos(env.printDir);
        QCOMPARE(pdfs.size(), 1);
        // The -layout option keeps printed columns on one line. That lets the regular expression
        // find the spaced identification followed, after whitespace, by its check character.
        const QString texto = rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfs.first(), QStringLiteral("-")});
        const QChar verificador = isbt128::caractereVerificador(QStringLiteral("G123426100902"));
        // The product's barcode is always expected. The bag appears either as the unspaced
        // identification barcode, "=" then G1234 26 100902 00, or as the bare number.
        QStringList esperados {QStringLiteral("CODE-128:%1").arg(b.produto)};
        if (isbt) {
            esperados << QStringLiteral("CODE-128:=G12342610090200");
            QVERIFY2(texto.contains(QStringLiteral("G1234 26 100902 00")), qPrintable(texto));
            QVERIFY2(QRegularExpression(QStringLiteral("G1234 26 100902 00\\s+%1\\b").arg(verificador)).match(texto).hasMatch(),
                     qPrintable(texto));
            QVERIFY2(texto.contains(QStringLiteral("ISBT 128")), qPrintable(texto));
        } else {
            esperados << QStringLiteral("CODE-128:%1").arg(b.nBolsa);
            QVERIFY2(!texto.contains(QStringLiteral("ISBT")), qPrintable(texto));
        }
        // esperados is sorted before the comparison, so the list returned by codigosPdf is
        // expected in sorted order too.
        esperados.sort();
        QCOMPARE(codigosPdf(pdfs.first()), esperados);
        // what the label carries reads back as the bag
        if (isbt)
            QCOMPARE(numeroBolsaLido(QStringLiteral("=G12342610090200")), b.nBolsa);
        // The page image beside the PDF is named after it, with "-1.png" replacing ".pdf". It is
        // copied to the temporary folder under the data tag, with spaces turned into underscores.
        const QString png = pdfs.first().left(pdfs.first().size() - 4) + QStringLiteral("-1.png");
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(QDir::tempPath() + QStringLiteral("/cruorix-etiq-isbt-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
        QFile::copy(png, QDir::tempPath() + QStringLiteral("/cruorix-etiq-isbt-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    }

    // The collection label and the second sample's label, which the fractionation reader
    // scans: with the setting on, the identification's barcode in place of the bare number's
    // (the number itself stays printed), its text and check character beside it; off, or for
    // a bag the identification cannot hold, the labels as they always were.
    void collectionLabelsCarryTheIdentificationWhenTurnedOn_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("nBolsa");
        QTest::addColumn<bool>("isbt");
        const QString on = QStringLiteral("CodigoEstabelecimento=G1234\nISBT128=1\n");
        QTest::newRow("off") << "CodigoEstabelecimento=G1234\n" << 100905 << false;
        QTest::newRow("on") << on << 100905 << true;
        // A seven-digit bag number does not fit the identification's six-digit sequence, so these
        // labels must match the "off" case.
        QTest::newRow("on, a bag of seven digits") << on << 1000905 << false;
    }
    void collectionLabelsCarryTheIdentificationWhenTurnedOn()
    {
        QFETCH(QString, ini);
        QFETCH(int, nBolsa);
        QFETCH(bool, isbt);
        TestEnv env;
        env.writeIni(iniIsbt(env, ini));
        env.startDM();
        const BolsaPronta b = bolsaPronta(nBolsa);
        // Gives the donation a second-sample collection date before the labels are opened.
        exec(QStringLiteral("update DOACOES set DATACOL_2AMOSTRA = '2026-03-20' where CONTROLE = :c"),
             {{QStringLiteral("c"), b.doacao}});
        {
            TEtiqColeta etiquetas;
            QVERIFY(etiquetas.abre(b.doacao, 0));
            MessageRecorder rec;
            QVERIFY(etiquetas.imprime(QStringLiteral("EtiqColeta_ImunoLab")));
            QVERIFY(etiquetas.imprime(QStringLiteral("EtiqColeta2")));
            CHECK_MESSAGES(rec);
        }
        const QString bolsa = QString::number(nBolsa);
        // The identification data without flags. For bag 100905 it is "G123426100905".
        const QString dados = QStringLiteral("G123426") + bolsa;
        // Each template must produce exactly one PDF, found by its template name.
        for (const QString &modelo : {QStringLiteral("EtiqColeta_ImunoLab"), QStringLiteral("EtiqColeta2")}) {
            const QStringList pdfs = impressos(env.printDir, modelo);
            QCOMPARE(pdfs.size(), 1);
            const QString texto = textoPdf(pdfs.first());
            // the sample tubes keep their identifiers; the bag is read by its number or its identification
            QStringList esperados {QStringLiteral("CODE-128:LAB") + bolsa,
                                   QStringLiteral("CODE-128:") + dados + QStringLiteral("09"),
                                   QStringLiteral("CODE-128:") + (isbt ? QLatin1Char('=') + dados + QStringLiteral("00") : bolsa)};
            esperados.sort();
            QCOMPARE(codigosPdf(pdfs.first()), esperados);
            // The bag number stays printed as text in every case.
            QVERIFY2(texto.contains(bolsa), qPrintable(texto));
            if (isbt) {
                const QChar verificador = isbt128::caractereVerificador(dados);
                // bolsa fills %1 and the check character fills %2, so the spaced identification
                // must be followed by its check character.
                QVERIFY2(QRegularExpression(QStringLiteral("G1234 26 %1 00\\s+%2\\b").arg(bolsa, QString(verificador)))
                             .match(texto).hasMatch(),
                         qPrintable(texto));
                QVERIFY2(texto.contains(QStringLiteral("ISBT 128")), qPrintable(texto));
                // The scanned form printed on the label must read back as the same bag number.
                QCOMPARE(numeroBolsaLido(QLatin1Char('=') + dados + QStringLiteral("00")), nBolsa);
            } else {
                QVERIFY2(!texto.contains(QStringLiteral("ISBT")), qPrintable(texto));
            }
        }
    }
};

QTEST_MAIN(TestUtilitarios)
#include "tst_utilitarios.moc"
