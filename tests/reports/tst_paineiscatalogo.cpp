// The laboratory, transfer and transfusion panels of the report window, driven as their users
// do: each opened from its menu command with only its right; the reagent lots read, typed and
// saved with "Salvar" and printed on the sheet; the NAT export from the serology map; the
// requests/transfusions panel enabling its filters by the report chosen.
#include "AuxAdm.h"
#include "CatalogoFixture.h"
#include "NatFixture.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/Acesso.h"
#include "core/MenuPrincipal.h"
#include "reportcatalog/ExtrasPainel.h"
#include "reportcatalog/Relatorios.h"
#include "reportengine/ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace auxadm;

namespace {
// Password shared by every test user: entra both stores it with the user and types it into the
// login dialog, so the two always match.
const QString kSenha = QStringLiteral("l4b0r");

// Presses Space on a focused button, which clicks it the way a keyboard user would; a disabled
// button ignores the key, so the click only happens when the screen allows it.
void aperta(QAbstractButton *b)
{
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
}

// Runs pdftotext with -raw and "-" as output, reading the text from stdout; if the tool is missing
// or exceeds the 30 s wait, whatever was read (possibly empty) is returned, and the contains
// checks then fail instead of crashing.
QString textoPdf(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An unreadable file yields an empty array, which split turns into one empty line, so a line-count
// check fails clearly.
QByteArray leArquivo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Each slot gets a fresh environment from init; menu and rec live for one test and are torn down
// in cleanup.
class TestPaineisCatalogo : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Expectations are added with expect during a test; cleanup reads problems() to fail the test
    // on any unexpected or missing message.
    std::unique_ptr<MessageRecorder> rec;
    std::unique_ptr<TfrmMenuPrincipal> menu;

    // Creates a user holding only the given rights tags, shows the main menu and logs in through
    // the access dialog; false if the menu never shows or the login fails.
    bool entra(const QString &nome, const QString &tags)
    {
        usuario(nome, kSenha, tags);
        registraJanelas();
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->show();
        if (!QTest::qWaitForWindowExposed(menu.get()))
            return false;
        // Registered before mostraLogin is called so the handler is in place when the access
        // dialog opens; it types the name and password, each followed by Return.
        quandoAbrir<TfrmAcesso>([nome](TfrmAcesso *a) {
            a->edtUsuario->setFocus();
            QTest::keyClicks(a->edtUsuario, nome);
            QTest::keyClick(a->edtUsuario, Qt::Key_Return);
            QTest::keyClicks(a->edtSenha, kSenha);
            QTest::keyClick(a->edtSenha, Qt::Key_Return);
        });
        return menu->mostraLogin();
    }

    // Opens a menu command's report window and runs corpo on it while it is up.
    bool abre(const QString &comando, const std::function<void(TfrmRelatorios *)> &corpo)
    {
        // A missing or disabled command (user without that right) returns false without triggering
        // anything.
        QAction *a = menu->comando(comando);
        if (!a || !a->isEnabled())
            return false;
        // Becomes true only if a report window actually opened, so a trigger that opens none makes
        // abre return false.
        bool aberta = false;
        quandoAbrir<TfrmRelatorios>([&](TfrmRelatorios *w) {
            aberta = true;
            corpo(w);
            // Closing the window ends it, letting the triggered command finish and abre return.
            w->close();
        });
        a->trigger();
        return aberta;
    }

private slots:
    // The catalog and NAT fixture rows are inserted anew for every test; the recorder is created
    // after them, so it records only the test's own messages.
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
        for (const QString &s : catalogofixture::sql() + natfixture::sql())
            exec(s);
        rec = std::make_unique<MessageRecorder>();
    }
    // escolheArquivoNat is cleared because natExportFromTheMap's lambda captures that test's
    // locals by reference. The QVERIFY comes last so a failure cannot skip the teardown.
    void cleanup()
    {
        escolheArquivoNat = {};
        const QString problemas = rec->problems();
        menu.reset();
        rec.reset();
        env.reset();
        // The global pointers would otherwise point into the environment just destroyed.
        DM = nullptr;
        DMRel = nullptr;
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas));
    }

    // Each command opens the window modally with its one panel, for a user with that right only.
    void openedFromTheMenu_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("positive") << "Bolsas Sorologia Positiva" << "panSorolPositiva" << "Bolsas com Sorologia Positiva";
        QTest::newRow("released") << "Bolsas Sorol. Liberada" << "panSorolLib" << "Bolsas com Sorologia Liberada";
        QTest::newRow("immuno") << "Mapa Imunohematologia" << "panMapaImuno" << "Mapa ImunoHematologia";
        QTest::newRow("serology") << "Mapa Sorológico" << "panMapaSorologico" << "Mapa Sorologico";
        QTest::newRow("transfers") << "Transf./Devoluções Estoque" << "panTransferencia"
                                   << "Relatório de Transferências/Devoluções de Estoque";
        QTest::newRow("transfusions") << "Rel. Solicitações/Transfusões" << "panRelTransfusoes"
                                      << "Relatório de Solicitações/Transfusões";
    }
    void openedFromTheMenu()
    {
        QFETCH(QString, comando);
        QFETCH(QString, tag);
        QFETCH(QString, titulo);
        // the reports of this part: 37 positive serology, 32 immuno map, 41 transfers, 43 transfusions
        QVERIFY(entra(QStringLiteral("LAB"), QStringLiteral("0 |37 |32 |41 |43")));
        // A command outside those rights stays disabled, showing the rights really limit the menu.
        QVERIFY(!menu->comando(QStringLiteral("Doações por Período"))->isEnabled());
        QString painel, tituloVisto;
        bool modal = false;
        QSize tamanho;
        // Values are copied out and compared after abre returns, because a QVERIFY failing inside
        // the lambda only leaves the lambda.
        QVERIFY(abre(comando, [&](TfrmRelatorios *w) {
            modal = w->isModal();
            painel = w->painel->objectName();
            tituloVisto = w->painel->title();
            tamanho = w->size();
            // When the variable is set, a screenshot is saved as e.g. panMapaImuno.png in that
            // folder.
            if (const QString olhar = qEnvironmentVariable("CRUORIX_RENDER_DIR"); !olhar.isEmpty())
                w->grab().save(olhar + QLatin1Char('/') + tag + QStringLiteral(".png")); // to look at it
            QVERIFY(w->btnVisualizar->isVisible());
            QCOMPARE(w->windowTitle(), QStringLiteral("Relatórios"));
        }));
        QVERIFY(modal);
        QCOMPARE(painel, tag);
        QCOMPARE(tituloVisto, titulo);
        if (tag == QLatin1String("panMapaImuno"))
            QCOMPARE(tamanho, QSize(582, 360));
    }

    // The lots come from the saved row, are typed over and saved with "Salvar"; the sheet
    // printed from the window carries what is on the screen.
    void reagentLots()
    {
        // Presets lot A on row 1 so the panel can be seen loading it.
        exec(QStringLiteral("update REAGENTES set LOTEA = 'LA-1', VALIDADEA = '01/2027' where ID = 1"));
        QVERIFY(entra(QStringLiteral("IMUNO"), QStringLiteral("32")));
        QString loteA, textoPdfFolha;
        QVERIFY(abre(QStringLiteral("Mapa Imunohematologia"), [&](TfrmRelatorios *w) {
            auto *lA = w->findChild<QLineEdit *>(QStringLiteral("edtLoteA"));
            auto *lB = w->findChild<QLineEdit *>(QStringLiteral("edtLoteB"));
            auto *vB = w->findChild<QLineEdit *>(QStringLiteral("edtValidadeB"));
            QVERIFY(lA && lB && vB);
            loteA = lA->text();
            lB->setFocus();
            aux::digita(lB, QStringLiteral("LB-22"));
            vB->setFocus();
            // Cursor to the start without selecting, so the six digits fill the field from its
            // beginning; they come back as 03/2028 in the check below.
            vB->home(false);
            QTest::keyClicks(vB, QStringLiteral("032028"));
            // Salvar writes the lots to REAGENTES; the table is read after the window closes.
            aperta(w->findChild<QPushButton *>(QStringLiteral("btnSalvar")));
            // printed as typed, with the period chosen
            auto *d1 = w->findChild<QDateEdit *>(QStringLiteral("dtPeriodo1"));
            auto *d2 = w->findChild<QDateEdit *>(QStringLiteral("dtPeriodo2"));
            // Both ends on the same day: a one-day period.
            d1->setDate(QDate(2026, 12, 10));
            d2->setDate(QDate(2026, 12, 10));
            // A non-modal preview lets lastPreview be taken, exported to PDF and closed inside the
            // handler.
            DMRel->Relatorio.setPreviewModal(false);
            aperta(w->btnVisualizar);
            ReportPreview *pv = DMRel->Relatorio.lastPreview();
            QVERIFY(pv);
            const QString pdf = env->dir + QStringLiteral("/folha.pdf");
            QVERIFY(pv->exportTo(pdf));
            textoPdfFolha = textoPdf(pdf);
            pv->close();
        }));
        // What the screen showed on opening equals the preset row.
        QCOMPARE(loteA, QStringLiteral("LA-1"));
        QCOMPARE(valor(QStringLiteral("select LOTEB from REAGENTES where ID = 1")).toString(), QStringLiteral("LB-22"));
        QCOMPARE(valor(QStringLiteral("select VALIDADEB from REAGENTES where ID = 1")).toString(), QStringLiteral("03/2028"));
        // Lot A was not typed, so saving keeps its loaded value.
        QCOMPARE(valor(QStringLiteral("select LOTEA from REAGENTES where ID = 1")).toString(), QStringLiteral("LA-1"));
        // The sheet must carry both the loaded and the typed lots plus two values from the fixture
        // data.
        for (const QString &t : {QStringLiteral("LA-1"), QStringLiteral("LB-22"), QStringLiteral("03/2028"),
                                 QStringLiteral("FRESENIUS KABI"), QStringLiteral("8003")})
            QVERIFY2(textoPdfFolha.contains(t), qPrintable(t + QStringLiteral(" missing in:\n") + textoPdfFolha));
    }

    // "Exp. GSM NAT" writes the file of the panel's date, the logged-in user in its header.
    void natExportFromTheMap()
    {
        QVERIFY(entra(QStringLiteral("SOROLOGIA"), QStringLiteral("0")));
        const QString alvo = env->dir + QStringLiteral("/nat.txt");
        QString proposto;
        // Replaces the file dialog: keeps the proposed name and answers with a path in the test
        // folder.
        escolheArquivoNat = [&](QWidget *, const QString &p) {
            proposto = p;
            return alvo;
        };
        // Expected in this order: success for the first date, no data for the second.
        rec->expect(MsgKind::Aviso, QStringLiteral("Arquivo gerado com sucesso!"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Não há dados para gerar arquivo de exp. gsm nat"));
        QVERIFY(abre(QStringLiteral("Mapa Sorológico"), [&](TfrmRelatorios *w) {
            auto *data = w->findChild<QDateEdit *>(QStringLiteral("dtData"));
            auto *btn = w->findChild<QPushButton *>(QStringLiteral("btnExpGsmNat"));
            QVERIFY(data && btn);
            data->setDate(QDate(2026, 12, 11));
            aperta(btn);
            // The checks below still find the first date's content after this press.
            data->setDate(QDate(2026, 11, 11)); // nothing that day
            aperta(btn);
        }));
        QVERIFY(proposto.startsWith(QStringLiteral("Exp_GSM_NAT_")));
        // Four lines each ending in '\n' split into five pieces, the last one empty.
        const QList<QByteArray> linhas = leArquivo(alvo).split('\n');
        QCOMPARE(linhas.size(), 5); // header, columns, one sample, trailer
        QVERIFY(linhas.at(0).contains(";OPERADOR;SOROLOGIA;"));
        // Compared as raw bytes, so the file's character encoding is checked as well.
        QVERIFY(linhas.at(2).startsWith("7005;DETECT\xC1VEL;;;;"));
    }

    // Requests take a type and no insurance; transfusions an insurance and no type; the check
    // of a patient's units turns to finished transfusions and asks for the patient.
    void transfusionFiltersEnabling()
    {
        // A user holding only the transfusions report right.
        QVERIFY(entra(QStringLiteral("AGENCIA"), QStringLiteral("43")));
        // The warning raised by the last press, with no patient chosen.
        rec->expect(MsgKind::Aviso, QStringLiteral("Selecione um Paciente!"));
        QVERIFY(abre(QStringLiteral("Rel. Solicitações/Transfusões"), [&](TfrmRelatorios *w) {
            auto *convenio = w->findChild<QComboBox *>(QStringLiteral("cboConvenio"));
            auto *tipo0 = w->findChild<QRadioButton *>(QStringLiteral("rgTipo0"));
            auto *solic = w->findChild<QRadioButton *>(QStringLiteral("rgRelatorio0"));
            auto *transf = w->findChild<QRadioButton *>(QStringLiteral("rgRelatorio1"));
            auto *pendente = w->findChild<QRadioButton *>(QStringLiteral("rgSituacao0"));
            auto *concluida = w->findChild<QRadioButton *>(QStringLiteral("rgSituacao1"));
            auto *conferencia = w->findChild<QRadioButton *>(QStringLiteral("rgModelo4"));
            auto *geral = w->findChild<QRadioButton *>(QStringLiteral("rgModelo0"));
            QVERIFY(convenio && tipo0 && solic && transf && pendente && concluida && conferencia && geral);
            // as it opens: transfusions, general, pending
            QVERIFY(transf->isChecked() && geral->isChecked() && pendente->isChecked());
            // Opening in transfusions mode: insurance on, type off.
            QVERIFY(convenio->isEnabled());
            QVERIFY(!tipo0->isEnabled());
            aperta(solic);
            QVERIFY(!convenio->isEnabled());
            QVERIFY(tipo0->isEnabled());
            // The check model forces transfusions and finished, so insurance is enabled again.
            aperta(conferencia);
            QVERIFY(transf->isChecked());
            QVERIFY(concluida->isChecked());
            QVERIFY(convenio->isEnabled());
            // Without a patient this produces the expected warning instead of a preview.
            aperta(w->btnVisualizar); // no patient chosen
        }));
    }
};

// Generates main() to run the slots; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestPaineisCatalogo)
#include "tst_paineiscatalogo.moc"
