// The collection window and the incidents window, driven by keys as the collection room
// does: opened from the menu by a user with the collection right only, donors seated,
// mixers and labels, start and stop, the record with its checks and outcome, the
// incidents, the labels read back by a scanner, and a second workstation at the same time.
#include "AuxColeta.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "collection/Coleta.h"
#include "collection/EtiqColeta.h"
#include "collection/Intercorrencia.h"
#include "core/Acesso.h"
#include "core/GuardedWrite.h"
#include "core/Janelas.h"
#include "core/MenuPrincipal.h"
#include "core/Usuarios.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

using namespace auxcol;

namespace {

// Password of the collection user created in init and typed in every password window of these
// tests.
const QString kSenha = QStringLiteral("c0leta");

using aux::digita;

// Picks an item of a drop-down list by typing its start, as the keyboard search does.
void escolhe(QComboBox *combo, const QString &text)
{
    // Waiting past the keyboard input interval makes the combo box start a fresh search instead of
    // adding these keys to the ones typed before, e.g. "Tripla" typed soon after "Hemomix 01".
    combo->setFocus(Qt::TabFocusReason);
    QTest::qWait(qApp->keyboardInputInterval() + 50);
    digita(combo, text);
}

// Enters a field with Tab and types over what it shows.
void digitaNoCampo(QLineEdit *e, const QString &text)
{
    e->setFocus(Qt::TabFocusReason);
    // Everything is selected first so the keys replace the field's content instead of being
    // inserted beside it.
    e->selectAll();
    QTest::keyClicks(e, text);
}

// A masked field entered with Tab, typed over.
void naMascara(QLineEdit *e, const QString &text)
{
    // Same steps as digitaNoCampo, used for masked fields such as "Data Fabricação", where
    // "122023" typed over the mask is saved as "12/2023".
    e->setFocus(Qt::TabFocusReason);
    e->selectAll();
    QTest::keyClicks(e, text);
}

void escreveHistorico(TfrmIntercorrencia *i, const QString &text)
{
    // Nothing is selected, so the text goes in at the cursor of the history field.
    i->memHistorico->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(i->memHistorico, text);
}

// Acts on the incidents window once it is up; whatever happens, it is closed afterwards
// (a failed check must not leave the modal window waiting).
template <typename F>
void naIntercorrencia(F corpo)
{
    quandoAbrir<TfrmIntercorrencia>([corpo](TfrmIntercorrencia *i) {
        // The QPointer turns null if the window was deleted while the body ran, so the close below
        // is only tried on a window that still exists and is shown.
        QPointer<TfrmIntercorrencia> guarda(i);
        corpo(i);
        if (guarda && guarda->isVisible()) {
            guarda->discardEdits();
            guarda->close();
        }
    });
}

void tecla(int key, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    // after a modal window the window system gives the focus back a moment later
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    // The key goes to whatever has the focus at that moment, which is why the tests check the
    // focus before keys that must land on a given widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mod);
}

// The collection user confirms his password in the modal window that comes up next.
void confirmaColetor(bool intercorrencia = false, const QString &senha = kSenha)
{
    quandoAbrir<TfrmUsuario_Coleta>([intercorrencia, senha](TfrmUsuario_Coleta *u) {
        // With intercorrencia set, the incidents box is ticked with Space before the password; the
        // record then opens with no chair, as intercorrenciaSemDoacaoEDesfechos checks.
        if (intercorrencia) {
            u->chkIntercorrencia->setFocus();
            QTest::keyClick(u->chkIntercorrencia, Qt::Key_Space);
        }
        u->edtSenha->setFocus();
        QTest::keyClicks(u->edtSenha, senha);
        // Return in the password field confirms the window.
        QTest::keyClick(u->edtSenha, Qt::Key_Return);
    });
}

// The question's lines are joined by "\r", the separator the window's messages use.
QString perguntaSentar(const QString &nome) { return QStringLiteral("Deseja realmente prosseguir?\rDoador: ") + nome; }

int linhaDe(TfrmColeta &w, int controle)
{
    // Searches the grid's rows for the donation's CONTROLE; -1 means it is not in the waiting
    // list, which callers test with < 0.
    const int c = w.qrColetaGrade.fieldIndex(QStringLiteral("CONTROLE"));
    for (int r = 0; r < w.qrColetaGrade.rowCount(); ++r)
        if (w.qrColetaGrade.valueAt(r, c).toInt() == controle)
            return r;
    return -1;
}

// Moves the list to the donation with the arrow keys and presses Enter on it.
void enterNaLista(TfrmColeta &w, int controle)
{
    w.grdColeta->setFocus();
    // Ctrl+Home puts the current row on the first one, so the number of Down presses equals the
    // row found, e.g. row 2 takes two presses.
    QTest::keyClick(w.grdColeta, Qt::Key_Home, Qt::ControlModifier);
    const int linha = linhaDe(w, controle);
    QVERIFY2(linha >= 0, "the donation is not in the waiting list");
    for (int i = 0; i < linha; ++i)
        QTest::keyClick(w.grdColeta, Qt::Key_Down);
    // The current row is checked before Return so that Enter opens the donation asked for and no
    // other.
    QCOMPARE(w.grdColeta->currentIndex().row(), linha);
    QTest::keyClick(w.grdColeta, Qt::Key_Return);
}

} // namespace

class TestColeta : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;
    int coletor = 0;

    // Shows a collection window, activates it and waits for it; the QVERIFY sits in a lambda
    // because its failure path returns void while janela returns the window.
    std::unique_ptr<TfrmColeta> janela()
    {
        auto w = std::make_unique<TfrmColeta>();
        w->show();
        w->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(w.get())); }();
        return w;
    }

    // Seats the donation from the list by keys: Enter, "Yes", the collection user's password.
    void senta(TfrmColeta &w, int controle, const QString &nome)
    {
        // The answers are registered before Enter, because Enter opens the confirmation and then
        // the password window, both modal, which hold the test until answered.
        rec->expect(MsgKind::Confirma, perguntaSentar(nome), true);
        confirmaColetor();
        enterNaLista(w, controle);
        CHECK_MESSAGES(*rec);
        // The following keys must reach the collection window, so its activation is awaited after
        // the modal windows close.
        QVERIFY(QTest::qWaitForWindowActive(&w)); // back from the modal window
    }

    // Chooses the chair's mixer by keys and prints the labels with Enter on its button.
    void hemomixEImprime(TfrmColeta &w, int k, const QString &mixer)
    {
        // k counts chairs from 1; the first Return leaves the mixer list for the print button, the
        // second prints the labels.
        escolhe(w.cadeira[k - 1].cboHemomix, mixer);
        tecla(Qt::Key_Return); // on to the print button
        QCOMPARE(QApplication::focusWidget(), w.cadeira[k - 1].btnImprimir);
        tecla(Qt::Key_Return);
    }

    // The default segment and its inverted copy are the same digits reversed, a pair the save
    // accepts; the same digits in both fields are refused, as regrasDoRegistro shows.
    void preencheRegistro(TfrmColeta &w, const QString &segmento = QStringLiteral("12345"),
                          const QString &invertido = QStringLiteral("54321"))
    {
        digitaNoCampo(w.edtVolume, QStringLiteral("450"));
        tecla(Qt::Key_Return); // Enter moves on like Tab: to the mixer, "Tempo Fluxo" is skipped
        QCOMPARE(QApplication::focusWidget(), w.cboHemomix);
        w.edtFabricacao->setFocus(Qt::TabFocusReason);
        // "052024" typed into the masked field is saved as "05/2024".
        QTest::keyClicks(w.edtFabricacao, QStringLiteral("052024"));
        // The lot is typed in lower case and saved in upper case, "L2231".
        digitaNoCampo(w.edtLote, QStringLiteral("l2231"));
        escolhe(w.cboTipoBolsa, QStringLiteral("Tripla"));
        digitaNoCampo(w.edtSegmento, segmento);
        digitaNoCampo(w.edtSegmentoInvertido, invertido);
    }

private slots:
    void init()
    {
        // A fresh environment per test, whose INI carries facility code 77001, so no donation,
        // chair or printed file passes from one test to the next.
        env = std::make_unique<TestEnv>();
        env->writeIni(iniComEstabelecimento(env->defaultIni()));
        env->startDM();
        rec = std::make_unique<MessageRecorder>();
        // User 1 is set as logged in before the collection user is created.
        DM->CodUsuarioLogado = 1;
        coletor = usuarioColeta(QStringLiteral("COLETOR"), kSenha);
    }
    void cleanup()
    {
        // the recorder goes first (a failed check must not leave it behind for the next test)
        const QString problemas = rec->problems();
        rec.reset();
        env.reset();
        // DM and DMRel are cleared once the environment is gone, so no later test finds the old
        // globals still set.
        DM = nullptr;
        DMRel = nullptr;
        // The check comes after every teardown step, so a recorder problem fails the test without
        // leaving state behind.
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas));
    }

    // A user with the collection right only: the menu opens the window, which is walked by keys
    // from the waiting list to the saved record, labels printed and read back by a scanner.
    void doMenuAoRegistroPorTeclado()
    {
        registraJanelas();
        const int p = doador(QStringLiteral("JOAO DA COSTA NETO"));
        const int d = doacao(p);
        TfrmMenuPrincipal menu(false);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // The login is answered by keys: Return after the user name moves on to the password, and
        // Return there confirms it.
        quandoAbrir<TfrmAcesso>([](TfrmAcesso *a) {
            a->edtUsuario->setFocus();
            QTest::keyClicks(a->edtUsuario, QStringLiteral("coletor"));
            QTest::keyClick(a->edtUsuario, Qt::Key_Return);
            QTest::keyClicks(a->edtSenha, kSenha);
            QTest::keyClick(a->edtSenha, Qt::Key_Return);
        });
        QVERIFY(menu.mostraLogin());
        for (QAction *a : menu.comandos()) {
            const int tag = a->property("tag").toInt();
            // Every menu command is enabled only when its tag is 16, the right given to the
            // collection user in usuarioColeta.
            QCOMPARE(a->isEnabled(), tag == 16); // the collection only
        }
        QAction *coleta = menu.comando(QStringLiteral("Coleta de Sangue"));
        QVERIFY(coleta && coleta->isEnabled());
        coleta->trigger();
        // The open window is found by its class name; after Alt+F4 the same lookup must come back
        // empty.
        auto *w = qobject_cast<TfrmColeta *>(windowSlot(QStringLiteral("TfrmColeta")));
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("Coleta"));
        QVERIFY(w->windowModality() == Qt::NonModal); // shown without blocking
        QCOMPARE(w->pages->currentWidget(), w->panLista);
        QVERIFY(!w->btnSalvar->isEnabled());
        QVERIFY(!w->btnDesistir->isEnabled());
        // Only the donation made above is waiting; column 2 holds the donor's name and column 3 is
        // headed "Tipo Doação".
        QCOMPARE(w->grdColeta->model()->rowCount(), 1);
        QCOMPARE(w->grdColeta->model()->index(0, 2).data().toString(), QStringLiteral("JOAO DA COSTA NETO"));
        QCOMPARE(w->grdColeta->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Tipo Doação"));
        // With nobody seated, every chair's print, start and stop buttons are hidden and its mixer
        // list is disabled.
        for (const auto &c : w->cadeira) {
            QVERIFY(c.btnImprimir->isHidden() && c.btnStart->isHidden() && c.btnStop->isHidden());
            QVERIFY(!c.cboHemomix->isEnabled());
        }

        // seated on chair 1, with a bag number
        const qint64 bolsa = ultimaBolsa() + 1;
        // Seating takes the next bag from the generator, read just before as current value plus
        // one, and writes chair 1, the operator, the entry time and the collection date.
        senta(*w, d, QStringLiteral("JOAO DA COSTA NETO"));
        QCOMPARE(coluna(d, "COLCADEIRA").toInt(), 1);
        QCOMPARE(coluna(d, "NBOLSA").toLongLong(), bolsa);
        QCOMPARE(coluna(d, "OP_COLETA").toInt(), coletor);
        QVERIFY(!coluna(d, "COLHRENT").isNull());
        QVERIFY(!coluna(d, "DATA_COLETA").isNull());
        // A seated donation leaves the waiting list.
        QCOMPARE(w->grdColeta->model()->rowCount(), 0); // off the list
        const TfrmColeta::PainelCadeira &c1 = w->cadeira[0];
        QCOMPARE(c1.lblDoador->text(), QStringLiteral("JOAO DA COSTA NETO"));
        QCOMPARE(c1.lblNBolsa->text(), QString::number(bolsa));
        QVERIFY(c1.btnImprimir->isVisible());
        QVERIFY(c1.cboHemomix->isEnabled());
        // After seating, the focus is on the chair's mixer list, ready for the next key.
        QCOMPARE(QApplication::focusWidget(), c1.cboHemomix);

        // no mixer chosen
        c1.btnImprimir->setFocus();
        // Printing with no mixer chosen warns and sends the focus back to the mixer list.
        rec->expect(MsgKind::Aviso, QStringLiteral("Selecione o Hemomix!"));
        tecla(Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), c1.cboHemomix);

        // mixer and labels
        hemomixEImprime(*w, 1, QStringLiteral("Hemomix 02"));
        CHECK_MESSAGES(*rec);
        // Choosing "Hemomix 02" stores mixer id 2.
        QCOMPARE(coluna(d, "ID_HEMOMIX").toInt(), 2);
        const QStringList pdfs = impressos(env->printDir);
        QCOMPARE(pdfs.size(), 1);
        QVERIFY(QFileInfo(pdfs.first()).fileName().startsWith(QLatin1String("EtiqColeta_ImunoLab")));
        const QString texto = textoPdf(pdfs.first());
        QVERIFY2(texto.contains(QStringLiteral("BOLSA DE COLETA")), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("JCN")));           // initials, never the name
        QVERIFY(!texto.contains(QStringLiteral("JOAO DA COSTA")));
        QVERIFY(texto.contains(QStringLiteral("Hemomix 02")));
        QVERIFY(texto.contains(QStringLiteral("HMX-1904-0118")));
        QVERIFY(texto.contains(QStringLiteral("COLETOR")));
        // The label shows the system date plus 34 days.
        QVERIFY(texto.contains(DM->DataSistema.addDays(34).toString(QStringLiteral("dd/MM/yyyy"))));
        // Last two digits of the year, padded, e.g. 2026 gives "26" and 2005 gives "05".
        const QString yy = QString::number(DM->DataSistema.year() % 100).rightJustified(2, QLatin1Char('0'));
        QStringList codigos = codigosPrimeiraPagina(pdfs.first());
        codigos.sort();
        // Three barcodes: the bag, "LAB" with the bag, and 77001, year, bag and "09", e.g. bag
        // 1001 in 2026 gives "7700126100109". Both lists are sorted so the order on the page does
        // not matter.
        QStringList esperados = {QStringLiteral("CODE-128:%1").arg(bolsa), QStringLiteral("CODE-128:LAB%1").arg(bolsa),
                                 QStringLiteral("CODE-128:77001") + yy + QString::number(bolsa) + QStringLiteral("09")};
        esperados.sort();
        QCOMPARE(codigos, esperados);
        // Once printed, the print button hides and the mixer list is locked, still showing the
        // chosen one.
        QVERIFY(c1.btnImprimir->isHidden());
        QVERIFY(!c1.cboHemomix->isEnabled());
        QCOMPARE(c1.cboHemomix->currentText(), QStringLiteral("Hemomix 02"));

        // start and stop by Enter
        QCOMPARE(QApplication::focusWidget(), c1.btnStart);
        // Enter on Start stamps COLINICIO, hides Start and moves the focus to Stop.
        tecla(Qt::Key_Return);
        QVERIFY(!coluna(d, "COLINICIO").isNull());
        QVERIFY(c1.btnStart->isHidden());
        QCOMPARE(QApplication::focusWidget(), c1.btnStop);
        QVERIFY(!c1.lblInicio->text().isEmpty());
        // the record does not open while the bleeding is timed
        c1.panel->setFocus();
        rec->expect(MsgKind::Alerta, kMsgFinalizeTempo);
        // Enter on the chair while the bleeding is timed gives the alert and leaves the list page
        // shown.
        tecla(Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QCOMPARE(w->pages->currentWidget(), w->panLista);
        c1.btnStop->setFocus();
        tecla(Qt::Key_Return);
        QVERIFY(!coluna(d, "COLTERMINO").isNull());
        // Start and stop in the same minute give a flow time of 0.
        QCOMPARE(coluna(d, "TEMPOFLUXO").toInt(), 0); // stopped at once
        QVERIFY(c1.btnStop->isHidden());

        // Enter on the chair opens the record
        QCOMPARE(QApplication::focusWidget(), c1.panel);
        // Enter on a stopped chair opens the record: Salvar and Desistir enabled, Atualizar
        // disabled, volume shown as "0,00", mixer and serial number carried over, focus on the
        // start time.
        tecla(Qt::Key_Return);
        QCOMPARE(w->pages->currentWidget(), w->panDados);
        QVERIFY(w->btnSalvar->isEnabled() && w->btnDesistir->isEnabled() && !w->btnAtualizar->isEnabled());
        QCOMPARE(w->edtNome->text(), QStringLiteral("JOAO DA COSTA NETO"));
        QCOMPARE(w->edtVolume->text(), QStringLiteral("0,00"));
        QCOMPARE(w->cboHemomix->currentText(), QStringLiteral("Hemomix 02"));
        QCOMPARE(w->edtNumeroSerie->text(), QStringLiteral("HMX-1904-0118"));
        QCOMPARE(QApplication::focusWidget(), w->edtInicioColeta);
        preencheRegistro(*w);
        // Screenshots are saved into the environment's folder to be looked at after the run.
        w->grab().save(env->dir + QStringLiteral("/coleta-registro.png"));
        // the flow time of an instant stop is refused; typed in, it sets the end
        rec->expect(MsgKind::Aviso, QStringLiteral("O campo Tempo de Fluxo não está corretamente preenchido!"));
        // F11 saves; a flow time of 0 is refused and the focus goes to the flow field.
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->edtTempoFluxo);
        // Ctrl+A then "9" replaces the 0; leaving with Tab sets the end to start plus 9 minutes,
        // e.g. 10:03 gives 10:12.
        QTest::keyClick(w->edtTempoFluxo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->edtTempoFluxo, QStringLiteral("9"));
        tecla(Qt::Key_Tab);
        const QTime inicio = coluna(d, "COLINICIO").toTime();
        QCOMPARE(w->edtTerminoColeta->text(), inicio.addSecs(9 * 60).toString(QStringLiteral("HH:mm")));
        // the conference field was cleared by the refused save? no: only the outcome clears it
        QCOMPARE(w->edtSegmentoInvertido->text(), QStringLiteral("54321"));
        // With every check passed, F11 asks the outcome question and "Yes" writes the record.
        rec->expect(MsgKind::Confirma, QStringLiteral("Doação Liberada. Confirma Lançamento?"), true);
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);

        db::Query q(DM->Transacao1, QStringLiteral("select * from Doacoes where Controle = :c"));
        q.bind("c", d).open();
        // A released donation gets SCOLETA "L" while STATUS stays "AG"; for a man DATALIBERADO is
        // 60 days ahead.
        QCOMPARE(q.value("SCOLETA").toString(), QStringLiteral("L"));
        QCOMPARE(q.value("STATUS").toString(), QStringLiteral("AG"));
        QCOMPARE(q.value("DATALIBERADO").toDate(), DM->DataSistema.addDays(60)); // a man
        QCOMPARE(q.value("COLVOLUME").toDouble(), 450.0);
        QCOMPARE(q.value("TEMPOFLUXO").toInt(), 9);
        QCOMPARE(q.value("TIPOBOLSA").toString(), QStringLiteral("Tripla"));
        QCOMPARE(q.value("BOLSAFABRICACAO").toString(), QStringLiteral("05/2024"));
        QCOMPARE(q.value("BOLSALOTEFAB").toString(), QStringLiteral("L2231"));
        QCOMPARE(q.value("BOLSASEGUIMENTO").toString(), QStringLiteral("12345"));
        QCOMPARE(q.value("COLTERMINO").toTime().toString(QStringLiteral("HH:mm")),
                 inicio.addSecs(9 * 60).toString(QStringLiteral("HH:mm")));
        // The save also stamps the leaving time COLHRSAI.
        QVERIFY(!q.value("COLHRSAI").isNull());
        QCOMPARE(q.value("COLCADEIRA").toInt(), 1);
        // After the save the list page returns, the chair is free, the inverted segment field is
        // emptied and Atualizar is enabled again.
        QCOMPARE(w->pages->currentWidget(), w->panLista);
        QVERIFY(!w->cadeiras()[0].ocupada());
        QVERIFY(!c1.cboHemomix->isEnabled());
        QVERIFY(w->edtSegmentoInvertido->text().isEmpty());
        QVERIFY(w->btnAtualizar->isEnabled() && !w->btnSalvar->isEnabled());
        w->grab().save(env->dir + QStringLiteral("/coleta-lista.png"));
        // Alt+F4 closes it and frees the slot
        w->activateWindow();
        QTest::keyClick(w, Qt::Key_F4, Qt::AltModifier);
        // QTRY waits for the window's closing to free its slot.
        QTRY_VERIFY(!windowSlot(QStringLiteral("TfrmColeta")));
    }

    void listaFiltrosEBusca()
    {
        // Four donations: a normal one, a campaign one, one with no vote and one still at
        // screening; only the first shows under the default filter.
        const int normal = doacao(doador(QStringLiteral("ANA NORMAL"), QStringLiteral("Feminino")));
        const int campanha = doacao(doador(QStringLiteral("BIA CAMPANHA"), QStringLiteral("Feminino")),
                                    Doacao {1, QStringLiteral("S")});
        // Doacao's fields go motivo, campanha, data, voto, sTriagem, so {} keeps today's date and
        // an empty voto, which doacao stores as NULL.
        const int semVoto = doacao(doador(QStringLiteral("CAIO SEM VOTO")), Doacao {1, QStringLiteral("N"), {}, {}});
        const int triagem = doacao(doador(QStringLiteral("DANI EM TRIAGEM")),
                                   Doacao {1, QStringLiteral("N"), {}, QStringLiteral("S"), QStringLiteral("AG")});
        auto w = janela();
        QCOMPARE(w->qrColetaGrade.rowCount(), 1);
        QVERIFY(linhaDe(*w, normal) >= 0);
        // Space on the campaign radio button switches the list to campaign donations, which then
        // shows only that one.
        w->rbCampanha->setFocus();
        QTest::keyClick(w->rbCampanha, Qt::Key_Space);
        QCOMPARE(w->qrColetaGrade.rowCount(), 1);
        QVERIFY(linhaDe(*w, campanha) >= 0);
        w->rbNormal->click();
        QVERIFY(linhaDe(*w, normal) >= 0);

        // search by number
        w->edtCodDoacao->setFocus();
        // Return on an empty number field warns.
        rec->expect(MsgKind::Aviso, QStringLiteral("Digite o numero da Doação!"));
        QTest::keyClick(w->edtCodDoacao, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        const QString invalido = QStringLiteral("Num. de Doação não é valido!\rDoação ja Coletada ou Doador não "
                                                "respondeu questionário de auto-exclusão!");
        // The donation with no vote and the one still at screening ("AG") are both refused by
        // number with the same message.
        for (int n : {semVoto, triagem}) {
            w->edtCodDoacao->clear();
            QTest::keyClicks(w->edtCodDoacao, QString::number(n));
            rec->expect(MsgKind::Aviso, invalido);
            QTest::keyClick(w->edtCodDoacao, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
        }
        // a campaign donation is found by its number whatever the filter; found, it is seated
        w->edtCodDoacao->clear();
        // Typed by number, the campaign donation is found under the normal filter; "No" to the
        // question seats nobody, then "Yes" with the password seats it on chair 1.
        QTest::keyClicks(w->edtCodDoacao, QString::number(campanha));
        rec->expect(MsgKind::Confirma, perguntaSentar(QStringLiteral("BIA CAMPANHA")), false);
        QTest::keyClick(w->edtCodDoacao, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(campanha, "COLCADEIRA").toInt(), 0); // "No" seats nobody
        rec->expect(MsgKind::Confirma, perguntaSentar(QStringLiteral("BIA CAMPANHA")), true);
        confirmaColetor();
        QTest::keyClick(w->edtCodDoacao, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(campanha, "COLCADEIRA").toInt(), 1);
        // F2 brings the normal list back
        tecla(Qt::Key_F2);
        // F2 brings the normal filter back: the seated campaign donation is gone and only the
        // normal one remains.
        QVERIFY(linhaDe(*w, normal) >= 0);
        QCOMPARE(w->qrColetaGrade.rowCount(), 1);
    }

    void cadeirasCheiasRecusamOQuinto()
    {
        QList<int> d;
        // Donors "DOADOR A" to "DOADOR E", made from 'A' plus the index.
        for (int i = 0; i < 5; ++i)
            d << doacao(doador(QStringLiteral("DOADOR %1").arg(QChar(u'A' + i))));
        auto w = janela();
        // The four chairs fill in order, the i-th donor on chair i+1.
        for (int i = 0; i < 4; ++i) {
            senta(*w, d[i], QStringLiteral("DOADOR %1").arg(QChar(u'A' + i)));
            QCOMPARE(coluna(d[i], "COLCADEIRA").toInt(), i + 1);
            QCOMPARE(w->cadeira[i].lblDoador->text(), QStringLiteral("DOADOR %1").arg(QChar(u'A' + i)));
        }
        // A fifth seating is refused with the full-chairs alert and takes no bag: the generator is
        // unchanged and the donation keeps chair 0 and no bag number.
        const qint64 antes = ultimaBolsa();
        rec->expect(MsgKind::Alerta, kMsgCadeirasCheias);
        enterNaLista(*w, d[4]);
        CHECK_MESSAGES(*rec);
        QCOMPARE(ultimaBolsa(), antes);
        QCOMPARE(coluna(d[4], "COLCADEIRA").toInt(), 0);
        QVERIFY(coluna(d[4], "NBOLSA").isNull());
    }

    void hemomixOcupadoERegistroSoComTempo()
    {
        // Three donors seated on chairs 1 to 3; chair 1 prints with "Hemomix 01".
        const int a = doacao(doador(QStringLiteral("ALFA")));
        const int b = doacao(doador(QStringLiteral("BETA")));
        const int c = doacao(doador(QStringLiteral("GAMA")));
        auto w = janela();
        senta(*w, a, QStringLiteral("ALFA"));
        senta(*w, b, QStringLiteral("BETA"));
        senta(*w, c, QStringLiteral("GAMA"));
        hemomixEImprime(*w, 1, QStringLiteral("Hemomix 01"));
        QCOMPARE(coluna(a, "ID_HEMOMIX").toInt(), 1);
        // chair 3 asks for the mixer of chair 1
        rec->expect(MsgKind::Alerta, kMsgHemomixUtilizado);
        // Chair 3 asking for the mixer in use on chair 1 gets an alert: nothing is stored, its
        // print button and mixer list stay, and no second label file is written.
        hemomixEImprime(*w, 3, QStringLiteral("Hemomix 01"));
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(c, "ID_HEMOMIX").toInt(), 0);
        QVERIFY(w->cadeira[2].btnImprimir->isVisible());
        QVERIFY(w->cadeira[2].cboHemomix->isEnabled());
        QCOMPARE(impressos(env->printDir).size(), 1); // no labels for the refused one

        // chair 2 waits for its mixer: no record; chair 1 ready (not started): no record
        for (int k : {2, 1}) {
            // Chair 2 has no mixer yet and chair 1 is printed but not started; for both, a
            // double-click gives the same timing alert and opens no record.
            w->cadeira[k - 1].panel->setFocus();
            rec->expect(MsgKind::Alerta, kMsgFinalizeTempo);
            QTest::mouseDClick(w->cadeira[k - 1].panel, Qt::LeftButton);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->pages->currentWidget(), w->panLista);
        }
        // chair 1 started and stopped: the double-click opens it; "F12 - Desistir" keeps the donor seated
        w->cadeira[0].btnStart->click();
        // After start and stop a double-click opens the record; F2 does nothing while a record is
        // open.
        w->cadeira[0].btnStop->click();
        QTest::mouseDClick(w->cadeira[0].panel, Qt::LeftButton);
        QCOMPARE(w->pages->currentWidget(), w->panDados);
        tecla(Qt::Key_F2); // disabled while a record is open
        QCOMPARE(w->pages->currentWidget(), w->panDados);
        // F12 leaves the record with the donor still on chair 1 and nothing saved.
        tecla(Qt::Key_F12);
        QCOMPARE(w->pages->currentWidget(), w->panLista);
        QCOMPARE(w->cadeiras()[0].controle, a);
        QCOMPARE(coluna(a, "SCOLETA").toString(), QStringLiteral("AG"));

        // reopening the window restores each chair's button from the database
        w.reset();
        // A new window rebuilds each chair from the database: chair 1, timed and done, shows no
        // buttons and keeps "Hemomix 01"; chairs 2 and 3 wait to print; chair 4 is empty.
        auto w2 = janela();
        QVERIFY(w2->cadeira[0].btnImprimir->isHidden() && w2->cadeira[0].btnStart->isHidden()
                && w2->cadeira[0].btnStop->isHidden());
        QCOMPARE(w2->cadeira[0].cboHemomix->currentText(), QStringLiteral("Hemomix 01"));
        QVERIFY(w2->cadeira[1].btnImprimir->isVisible() && w2->cadeira[1].cboHemomix->isEnabled());
        QVERIFY(w2->cadeira[2].btnImprimir->isVisible());
        QVERIFY(w2->cadeira[3].btnImprimir->isHidden() && !w2->cadeira[3].cboHemomix->isEnabled());
        // Chair 2 is printed and started, then the window is reopened: its Stop button and running
        // time come back.
        hemomixEImprime(*w2, 2, QStringLiteral("Hemomix 03"));
        w2->cadeira[1].btnStart->click();
        w2.reset();
        auto w3 = janela();
        QVERIFY(w3->cadeira[1].btnStop->isVisible());
        QVERIFY(!w3->cadeira[1].lblTempo->text().isEmpty()); // the running time is shown
        w3->grab().save(env->dir + QStringLiteral("/coleta-cadeiras.png"));
    }

    // Flow time, volume, the hidden segment fields and their conference.
    void regrasDoRegistro()
    {
        const int d = doacao(doador(QStringLiteral("ERICA SOUZA"), QStringLiteral("Feminino")));
        // Motivo 5 makes this an apheresis donation, walked through in two passes below.
        const int f = doacao(doador(QStringLiteral("FABIO AFERESE")), Doacao {5});
        auto w = janela();
        senta(*w, d, QStringLiteral("ERICA SOUZA"));
        hemomixEImprime(*w, 1, QStringLiteral("Hemomix 01"));
        w->cadeira[0].btnStart->click();
        w->cadeira[0].btnStop->click();
        QTest::mouseDClick(w->cadeira[0].panel, Qt::LeftButton);
        QCOMPARE(w->pages->currentWidget(), w->panDados);

        // start typed over: 08:00; flow times
        w->edtInicioColeta->setFocus(Qt::TabFocusReason);
        // The start time is typed over as 08:00.
        QTest::keyClicks(w->edtInicioColeta, QStringLiteral("0800"));
        // Types the flow minutes over the field and moves the focus to the lot, which runs the
        // check made on leaving "Tempo Fluxo".
        auto fluxo = [&](const QString &min) {
            w->edtTempoFluxo->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(w->edtTempoFluxo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(w->edtTempoFluxo, min);
            w->edtLote->setFocus(Qt::MouseFocusReason); // leaves "Tempo Fluxo"
        };
        // 12 minutes pass silently with end 08:12; 13 warns but is kept, end 08:13; 60 is refused,
        // the focus goes back and the end stays 08:13; 11 then gives 08:11.
        fluxo(QStringLiteral("12"));
        CHECK_MESSAGES(*rec);
        QCOMPARE(w->edtTerminoColeta->text(), QStringLiteral("08:12"));
        rec->expect(MsgKind::Aviso, kMsgFluxoMaior12);
        fluxo(QStringLiteral("13"));
        CHECK_MESSAGES(*rec);
        QCOMPARE(w->edtTerminoColeta->text(), QStringLiteral("08:13"));
        rec->expect(MsgKind::Aviso, kMsgFluxoInvalido);
        fluxo(QStringLiteral("60"));
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->edtTempoFluxo);
        QCOMPARE(w->edtTerminoColeta->text(), QStringLiteral("08:13"));
        fluxo(QStringLiteral("11"));
        QCOMPARE(w->edtTerminoColeta->text(), QStringLiteral("08:11"));

        // volume: 319 and 481 warn, 320 and 480 do not
        for (const char *v : {"319", "320", "480", "481"}) {
            // Against the indicated 450 the silent range runs from 320 to 480: 319 and 481 raise
            // the alert, yet each value is kept and shown with ",00", so 481 is what gets saved.
            const bool avisa = qstrcmp(v, "319") == 0 || qstrcmp(v, "481") == 0;
            if (avisa)
                rec->expect(MsgKind::Alerta, QStringLiteral("Volume de Coleta, fora do volume indicado!\rVol. Indicado: 450"));
            digitaNoCampo(w->edtVolume, QString::fromLatin1(v));
            tecla(Qt::Key_Tab);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->edtVolume->text(), QString::fromLatin1(v) + QStringLiteral(",00"));
        }

        // the segment shows while typed into, "*" once the focus left
        digitaNoCampo(w->edtSegmento, QStringLiteral("12345"));
        // The segment shows its digits while typed and one "*" per digit once the focus leaves;
        // the inverted field does the same.
        QCOMPARE(w->edtSegmento->displayText(), QStringLiteral("12345"));
        tecla(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->edtSegmentoInvertido);
        QCOMPARE(w->edtSegmento->displayText(), QStringLiteral("*****"));
        QTest::keyClicks(w->edtSegmentoInvertido, QStringLiteral("12345"));
        QCOMPARE(w->edtSegmentoInvertido->displayText(), QStringLiteral("12345"));
        w->edtFabricacao->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->edtSegmentoInvertido->displayText(), QStringLiteral("*****"));
        // "132024" has month 13, which the save refuses first.
        QTest::keyClicks(w->edtFabricacao, QStringLiteral("132024"));
        digitaNoCampo(w->edtLote, QStringLiteral("A1"));
        escolhe(w->cboTipoBolsa, QStringLiteral("Dupla"));
        // checks in order: the month 13 first, then the conference
        rec->expect(MsgKind::Aviso, QStringLiteral("O campo Data Fabricação não está corretamente preenchido!"));
        // The save checks the manufacturing date before the segment conference, and each refusal
        // puts the focus on the field at fault.
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->edtFabricacao);
        naMascara(w->edtFabricacao, QStringLiteral("122023"));
        // The same digits in segment and inverted segment ("12345" twice) are refused: the
        // conference wants them reversed.
        rec->expect(MsgKind::Aviso, QStringLiteral("Segmento Bolsa e Segmento Bolsa Inverso não conferem !"));
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->edtSegmento);
        QCOMPARE(coluna(d, "SCOLETA").toString(), QStringLiteral("AG")); // nothing written
        digitaNoCampo(w->edtSegmentoInvertido, QStringLiteral("54321"));
        // "No" saves nothing, keeps the record and clears the conference field
        rec->expect(MsgKind::Confirma, QStringLiteral("Doação Liberada. Confirma Lançamento?"), false);
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(w->pages->currentWidget(), w->panDados);
        QVERIFY(w->edtSegmentoInvertido->text().isEmpty());
        QCOMPARE(coluna(d, "SCOLETA").toString(), QStringLiteral("AG"));
        // The inverted segment is typed again because "No" emptied it.
        digitaNoCampo(w->edtSegmentoInvertido, QStringLiteral("54321"));
        rec->expect(MsgKind::Confirma, QStringLiteral("Doação Liberada. Confirma Lançamento?"), true);
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(d, "SCOLETA").toString(), QStringLiteral("L"));
        // For a woman DATALIBERADO is 90 days ahead; the saved times, flow and volume are the ones
        // typed above.
        QCOMPARE(coluna(d, "DATALIBERADO").toDate(), DM->DataSistema.addDays(90)); // a woman
        QCOMPARE(coluna(d, "COLINICIO").toTime(), QTime(8, 0));
        QCOMPARE(coluna(d, "COLTERMINO").toTime(), QTime(8, 11));
        QCOMPARE(coluna(d, "TEMPOFLUXO").toInt(), 11);
        QCOMPARE(coluna(d, "COLVOLUME").toDouble(), 481.0);
        QCOMPARE(coluna(d, "BOLSAFABRICACAO").toString(), QStringLiteral("12/2023"));

        // apheresis: first pass prints labels and keeps the donor in the list
        const qint64 antes = ultimaBolsa();
        // First pass of the apheresis: after "Yes" and the password a bag is taken and its labels
        // printed, but no chair; the collector is stored as sample operator and the donation stays
        // in the list.
        rec->expect(MsgKind::Confirma, QStringLiteral("Doação tipo Aférese, Etapa 1/2: Imprimindo etiquetas !\rDeseja "
                                                      "realmente prosseguir?\rDoador: FABIO AFERESE"), true);
        confirmaColetor();
        enterNaLista(*w, f);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(f, "NBOLSA").toLongLong(), antes + 1);
        QCOMPARE(coluna(f, "COLCADEIRA").toInt(), 0);
        QCOMPARE(coluna(f, "AFERESE_OP_COLETA_AMOSTRA").toInt(), coletor);
        QVERIFY(linhaDe(*w, f) >= 0);
        // The last printed file must contain the new bag number.
        QCOMPARE(textoPdf(impressos(env->printDir).last()).count(QString::number(antes + 1)) > 0, true);
        // second pass: seated without a new bag
        rec->expect(MsgKind::Alerta, QStringLiteral("Doação tipo Aférese, Etapa 2/2. Lançando a doação."));
        // Second pass: an alert, then the usual seating on chair 1 with the same bag, the
        // generator not moving.
        senta(*w, f, QStringLiteral("FABIO AFERESE"));
        QCOMPARE(coluna(f, "COLCADEIRA").toInt(), 1);
        QCOMPARE(coluna(f, "NBOLSA").toLongLong(), antes + 1);
        QCOMPARE(ultimaBolsa(), antes + 1);
        hemomixEImprime(*w, 1, QStringLiteral("Hemomix 04"));
        w->cadeira[0].btnStart->click();
        w->cadeira[0].btnStop->click();
        QTest::mouseDClick(w->cadeira[0].panel, Qt::LeftButton);
        w->edtInicioColeta->setFocus(Qt::TabFocusReason);
        // Start 08:10 and a flow of 75 minutes ask a question; "No" keeps the focus in the flow
        // field, "Yes" sets the end to 08:10 + 75 = 09:25.
        QTest::keyClicks(w->edtInicioColeta, QStringLiteral("0810"));
        // an apheresis flow asks; "No" goes back to the field, "Yes" sets the end
        w->edtTempoFluxo->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w->edtTempoFluxo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->edtTempoFluxo, QStringLiteral("75"));
        rec->expect(MsgKind::Confirma, PerguntaFluxoAferese(75), false);
        w->edtVolume->setFocus(Qt::MouseFocusReason);
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->edtTempoFluxo);
        rec->expect(MsgKind::Confirma, PerguntaFluxoAferese(75), true);
        w->edtVolume->setFocus(Qt::MouseFocusReason);
        CHECK_MESSAGES(*rec);
        QCOMPARE(w->edtTerminoColeta->text(), QStringLiteral("09:25"));
        // saved without segment numbers; the donor's 4th apheresis in the month waits 30 days
        const QDate hoje = DM->DataServidor();
        // Three more apheresis donations of the same donor, dated the first of this month and
        // marked "L" by the update below, make this one the fourth in the month.
        for (int i = 0; i < 3; ++i)
            doacao(coluna(f, "CODDOADOR").toInt(), Doacao {5, QStringLiteral("N"), QDate(hoje.year(), hoje.month(), 1),
                                                          QStringLiteral("S"), QStringLiteral("L")});
        exec(QStringLiteral("update Doacoes set SColeta = 'L' where CodDoador = :p and Controle <> :f"),
             {{"p", coluna(f, "CODDOADOR")}, {"f", f}});
        // Volume 250 may warn against the indicated 450; allowAny accepts any message until it is
        // turned off, and clear drops what was recorded before the expected question.
        rec->allowAny(); // the volume warning of an apheresis bag
        digitaNoCampo(w->edtVolume, QStringLiteral("250"));
        w->edtFabricacao->setFocus(Qt::TabFocusReason);
        rec->allowAny(false);
        QTest::keyClicks(w->edtFabricacao, QStringLiteral("012024"));
        digitaNoCampo(w->edtLote, QStringLiteral("A9"));
        escolhe(w->cboTipoBolsa, QStringLiteral("Dupla"));
        rec->clear();
        rec->expect(MsgKind::Confirma, QStringLiteral("Doação Liberada. Confirma Lançamento?"), true);
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(f, "SCOLETA").toString(), QStringLiteral("L"));
        QCOMPARE(coluna(f, "COLTERMINO").toTime(), QTime(9, 25));
        QCOMPARE(coluna(f, "DATALIBERADO").toDate(), DM->DataSistema.addDays(30));
        // The apheresis record is saved with no segment number.
        QVERIFY(coluna(f, "BOLSASEGUIMENTO").isNull());
    }

    // The incident window: order of the reasons, the release date, its checks, one incident
    // per donation committed at once; the outcomes it gives to the record.
    void intercorrenciaSemDoacaoEDesfechos()
    {
        const int p = doador(QStringLiteral("HELIO MARTINS"));
        const int d = doacao(p);
        auto w = janela();
        // the donor felt ill before the bleeding started: the record opens with no chair and no bag
        rec->expect(MsgKind::Confirma, perguntaSentar(QStringLiteral("HELIO MARTINS")), true);
        // Ticking the incidents box in the password window opens the record at once, sets DM's
        // IntercorrenciaSemDoacao, and leaves chair 0, no bag and an empty release date.
        confirmaColetor(true);
        enterNaLista(*w, d);
        CHECK_MESSAGES(*rec);
        QVERIFY(DM->IntercorrenciaSemDoacao);
        QCOMPARE(w->pages->currentWidget(), w->panDados);
        QCOMPARE(coluna(d, "COLCADEIRA").toInt(), 0);
        QVERIFY(coluna(d, "NBOLSA").isNull());
        QVERIFY(w->edtDataLiberacao->text().isEmpty());
        // no incident yet: a release without a bag is refused
        rec->expect(MsgKind::Alerta, kMsgSemBolsa);
        // Releasing with no bag is refused and the donation stays "AG".
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(d, "SCOLETA").toString(), QStringLiteral("AG"));

        // Release date used in the incident window, 15 days after the system date.
        const QDate liberacao = DM->DataSistema.addDays(15);
        naIntercorrencia([&](TfrmIntercorrencia *i) {
            QVERIFY(QTest::qWaitForWindowActive(i));
            QCOMPARE(i->windowTitle(), QStringLiteral("Intercorrências"));
            QVERIFY(i->windowModality() == Qt::ApplicationModal);
            // The incident window opens application-modal, dated with the server date, with no bag
            // and the release date disabled.
            QCOMPARE(i->edtData->text(), DM->DataServidor().toString(QStringLiteral("dd/MM/yyyy")));
            QVERIFY(i->edtBolsa->text().isEmpty());
            QVERIFY(!i->edtDataLiberacao->isEnabled());
            // The checks run in order: first whether the bag will be used, then a main reason.
            rec->expect(MsgKind::Aviso, QStringLiteral("Indique se a bolsa será ou não utilizada!"));
            QTest::keyClick(i, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            i->rbNaoConcluida->setFocus();
            QTest::keyClick(i->rbNaoConcluida, Qt::Key_Space);
            rec->expect(MsgKind::Aviso, QStringLiteral("Selecione uma intercorrência!"));
            QTest::keyClick(i, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            QCOMPARE(QApplication::focusWidget(), i->cboMotivo1);
            // the further reasons wait for the main one, and the third for the second
            rec->expect(MsgKind::Aviso, kMsgIntercorrenciaPrincipal);
            // Tab out of an empty main reason warns and keeps the focus there.
            QTest::keyClick(i->cboMotivo1, Qt::Key_Tab);
            CHECK_MESSAGES(*rec);
            QCOMPARE(QApplication::focusWidget(), i->cboMotivo1);
            // Typing "Hem" picks the entry starting with it, "Hematoma no local da punção - I".
            escolhe(i->cboMotivo1, QStringLiteral("Hem"));
            QCOMPARE(i->cboMotivo1->currentText(), QStringLiteral("Hematoma no local da punção - I"));
            rec->expect(MsgKind::Aviso, kMsgDemaisIntercorrencias);
            // Going to the third reason before the second warns and moves the focus to the second.
            i->cboMotivo3->setFocus(Qt::MouseFocusReason);
            CHECK_MESSAGES(*rec);
            QCOMPARE(QApplication::focusWidget(), i->cboMotivo2);
            // a provisional reason asks for the release date
            escolhe(i->cboMotivo2, QStringLiteral("Pun"));
            // An entry ending "- P" enables the release date; an entry ending "- D" chosen after
            // it leaves the date enabled.
            QCOMPARE(i->cboMotivo2->currentText(), QStringLiteral("Punção arterial acidental - P"));
            QVERIFY(i->edtDataLiberacao->isEnabled());
            // a definitive one after it does not take the date away
            escolhe(i->cboMotivo3, QStringLiteral("Conv"));
            QCOMPARE(i->cboMotivo3->currentText(), QStringLiteral("Convulsão durante a doação - D"));
            QVERIFY(i->edtDataLiberacao->isEnabled());
            escreveHistorico(i, QStringLiteral("Desmaio leve."));
            i->grab().save(env->dir + QStringLiteral("/intercorrencia.png"));
            // With that reason the date is required; it is typed as ddMMyyyy, then F11 saves.
            rec->expect(MsgKind::Aviso, QStringLiteral("Preencha o campo data de Liberação!"));
            QTest::keyClick(i, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            QCOMPARE(QApplication::focusWidget(), i->edtDataLiberacao);
            QTest::keyClicks(i->edtDataLiberacao, liberacao.toString(QStringLiteral("ddMMyyyy")));
            QTest::keyClick(i, Qt::Key_F11);
        });
        // Return on the button opens the window that the naIntercorrencia body above handles.
        QTest::keyClick(w->btnIntercorrencia, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        // committed at once: another workstation sees it
        {
            // A separate SYSDBA connection with its own transaction reads the row the window
            // wrote.
            db::Database outra;
            outra.connect({env->dbPath, QStringLiteral("SYSDBA"), QString()});
            db::Transaction tr(outra, QStringLiteral("outra"));
            db::Query q(tr, QStringLiteral("select Doacao_Concluida, Id_Intercorrencia1, Id_Intercorrencia2, "
                                           "Id_Intercorrencia3, Data_Liberacao, Bolsa, Descricao from Intercorrencias "
                                           "where Id_Doacao = :d"));
            q.bind("d", d).open();
            QVERIFY(!q.eof());
            QCOMPARE(q.value(0).toString(), QStringLiteral("N"));
            // The three entries chosen are stored by id as 41, 49 and 44, with bag 0 since none
            // was taken.
            QCOMPARE(q.value(1).toInt(), 41);
            QCOMPARE(q.value(2).toInt(), 49);
            QCOMPARE(q.value(3).toInt(), 44);
            QCOMPARE(q.value(4).toDate(), liberacao);
            QCOMPARE(q.value(5).toInt(), 0);
            QCOMPARE(q.value(6).toString(), QStringLiteral("Desmaio leve."));
        }
        // the record shows the incident
        QCOMPARE(w->edtMotivo1->text(), QStringLiteral("Hematoma no local da punção - I"));
        // The record page now shows the incident's reasons, release date and history.
        QCOMPARE(w->edtMotivo2->text(), QStringLiteral("Punção arterial acidental - P"));
        QCOMPARE(w->edtDataLiberacao->text(), liberacao.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(w->memIntercorrencia->toPlainText(), QStringLiteral("Desmaio leve."));

        // a second opening edits the same incident
        naIntercorrencia([&](TfrmIntercorrencia *i) {
            // Opening again loads the same row with its outcome and date; Delete on the third
            // reason empties it (index -1) and F11 saves.
            QCOMPARE(i->cboMotivo2->currentText(), QStringLiteral("Punção arterial acidental - P"));
            QVERIFY(i->rbNaoConcluida->isChecked());
            QVERIFY(i->edtDataLiberacao->isEnabled());
            QCOMPARE(i->edtDataLiberacao->text(), liberacao.toString(QStringLiteral("dd/MM/yyyy")));
            // Delete empties the third reason
            i->cboMotivo3->setFocus(Qt::TabFocusReason);
            QTest::keyClick(i->cboMotivo3, Qt::Key_Delete);
            QCOMPARE(i->cboMotivo3->currentIndex(), -1);
            QTest::keyClick(i, Qt::Key_F11);
        });
        w->btnIntercorrencia->click();
        CHECK_MESSAGES(*rec);
        // Still a single row for the donation, its third reason now NULL.
        QCOMPARE(valor(QStringLiteral("select count(*) from Intercorrencias where Id_Doacao = :x"), d).toInt(), 1);
        QVERIFY(valor(QStringLiteral("select Id_Intercorrencia3 from Intercorrencias where Id_Doacao = :x"), d).isNull());
        QVERIFY(w->edtMotivo3->text().isEmpty());

        // not concluded with a provisional reason: "IP" with the incident's date, no bag needed
        rec->expect(MsgKind::Confirma, MensagemInaptaProvisoria(liberacao) + QStringLiteral(" Confirma Lançamento?"), true);
        // Not concluded with a provisional reason gives "IP" in SCOLETA and STATUS, the incident's
        // release date, reasons 41 and 49 copied, the history as observation and no bag; the
        // donation leaves the list.
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(d, "SCOLETA").toString(), QStringLiteral("IP"));
        QCOMPARE(coluna(d, "STATUS").toString(), QStringLiteral("IP"));
        QCOMPARE(coluna(d, "DATALIBERADO").toDate(), liberacao);
        QCOMPARE(coluna(d, "REJEICAOCOLETA").toInt(), 41);
        QCOMPARE(coluna(d, "REJEICAOCOLETA2").toInt(), 49);
        QVERIFY(coluna(d, "REJEICAOCOLETA3").isNull());
        QCOMPARE(coluna(d, "REJEICAOCOLETA_OBS").toString(), QStringLiteral("Desmaio leve."));
        QVERIFY(coluna(d, "NBOLSA").isNull());
        QCOMPARE(w->pages->currentWidget(), w->panLista);
        QVERIFY(linhaDe(*w, d) < 0);
    }

    // Closing the window with a record open asks first; the ambulatory care's incidents are
    // concluded ones.
    void fecharComRegistroAbertoEAmbulatorio()
    {
        const int p = doador(QStringLiteral("MARCOS"));
        const int d = doacao(p);
        auto w = janela();
        // Seated with the incidents box ticked, so a record is open.
        rec->expect(MsgKind::Confirma, perguntaSentar(QStringLiteral("MARCOS")), true);
        confirmaColetor(true);
        enterNaLista(*w, d);
        CHECK_MESSAGES(*rec);
        QVERIFY(w->registroAberto());
        // Closing with the record open asks first; "No" cancels the close and the window stays,
        // "Yes" closes it with nothing saved.
        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
        QVERIFY(!w->close());
        CHECK_MESSAGES(*rec);
        QVERIFY(w->isVisible());
        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, true);
        QVERIFY(w->close());
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(d, "SCOLETA").toString(), QStringLiteral("AG"));

        // Opened from the ambulatory care, the outcome is fixed at concluded and both choices are
        // disabled.
        TfrmIntercorrencia i(p, d, 0, TfrmIntercorrencia::Origem::Ambulatorio);
        i.show();
        QVERIFY(i.aberto());
        QVERIFY(i.rbConcluida->isChecked());
        QVERIFY(!i.rbConcluida->isEnabled() && !i.rbNaoConcluida->isEnabled());
        escolhe(i.cboMotivo1, QStringLiteral("Hem"));
        // a history longer than the column holds is refused with a message, nothing written
        i.memHistorico->setFocus();
        // 2001 characters are refused with a warning and no row; one Backspace leaves 2000, which
        // saves with Doacao_Concluida "S".
        i.memHistorico->insertPlainText(QString(2001, QLatin1Char('x')));
        rec->expect(MsgKind::Aviso, QStringLiteral("O Histórico deve ter no máximo 2000 caracteres!"));
        i.btnSalvar->click();
        CHECK_MESSAGES(*rec);
        QCOMPARE(valor(QStringLiteral("select count(*) from Intercorrencias where Id_Doacao = :x"), d).toInt(), 0);
        QTest::keyClick(i.memHistorico, Qt::Key_Backspace);
        i.btnSalvar->click();
        CHECK_MESSAGES(*rec);
        QCOMPARE(valor(QStringLiteral("select Doacao_Concluida from Intercorrencias where Id_Doacao = :x"), d).toString(),
                 QStringLiteral("S"));
        // "F12 - Desistir" on a later opening changes nothing and adds no row
        TfrmIntercorrencia j(p, d, 0);
        // Opened again, the saved reason loads; Desistir adds no row.
        QVERIFY(j.aberto());
        QCOMPARE(j.cboMotivo1->currentText(), QStringLiteral("Hematoma no local da punção - I"));
        j.btnDesistir->click();
        QCOMPARE(valor(QStringLiteral("select count(*) from Intercorrencias where Id_Doacao = :x"), d).toInt(), 1);
    }

    // Each record starts with its own "Data Liberação"; a provisional outcome needs one.
    void dataLiberacaoDeCadaRegistro()
    {
        const int p1 = doador(QStringLiteral("IVO PRIMEIRO"));
        const int p2 = doador(QStringLiteral("JAIR SEGUNDO"));
        const int d1 = doacao(p1);
        const int d2 = doacao(p2);
        // Donation d1 gets an incident with release date 2031-01-02; d2's incident has reason 50
        // and no date.
        exec(QStringLiteral("insert into Intercorrencias (Id_Intercorrencia, Data, Id_Doador, Id_Doacao, Bolsa, "
                            "Doacao_Concluida, Id_Intercorrencia1, Data_Liberacao) "
                            "values (gen_id(Id_Intercorrencia, 1), current_date, :p, :d, 0, 'N', 43, '2031-01-02')"),
             {{"p", p1}, {"d", d1}});
        // an incident of old, provisional and without a date
        exec(QStringLiteral("insert into Intercorrencias (Id_Intercorrencia, Data, Id_Doador, Id_Doacao, Bolsa, "
                            "Doacao_Concluida, Id_Intercorrencia1) "
                            "values (gen_id(Id_Intercorrencia, 1), current_date, :p, :d, 0, 'N', 50)"),
             {{"p", p2}, {"d", d2}});
        auto w = janela();
        rec->expect(MsgKind::Confirma, perguntaSentar(QStringLiteral("IVO PRIMEIRO")), true);
        confirmaColetor(true);
        enterNaLista(*w, d1);
        CHECK_MESSAGES(*rec);
        // d1's record shows its date; after F12, d2's record starts empty instead of keeping d1's
        // date.
        QCOMPARE(w->edtDataLiberacao->text(), QStringLiteral("02/01/2031"));
        tecla(Qt::Key_F12);
        rec->expect(MsgKind::Confirma, perguntaSentar(QStringLiteral("JAIR SEGUNDO")), true);
        confirmaColetor(true);
        enterNaLista(*w, d2);
        CHECK_MESSAGES(*rec);
        QVERIFY(w->edtDataLiberacao->text().isEmpty());
        QVERIFY(!w->dataLiberacao().isValid());
        // A provisional outcome without a date is refused with an alert and nothing is written.
        rec->expect(MsgKind::Alerta, kMsgProvisoriaSemData);
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(d2, "SCOLETA").toString(), QStringLiteral("AG"));
        QVERIFY(coluna(d2, "DATALIBERADO").isNull());
        // the incident window asks for the date before it saves
        naIntercorrencia([&](TfrmIntercorrencia *i) {
            QVERIFY(i->edtDataLiberacao->isEnabled());
            rec->expect(MsgKind::Aviso, QStringLiteral("Preencha o campo data de Liberação!"));
            QTest::keyClick(i, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            // "03022031" in ddMMyyyy is 3 February 2031, which becomes the release date of the
            // "IP" outcome.
            QTest::keyClicks(i->edtDataLiberacao, QStringLiteral("03022031"));
            QTest::keyClick(i, Qt::Key_F11);
        });
        w->btnIntercorrencia->click();
        rec->expect(MsgKind::Confirma, MensagemInaptaProvisoria(QDate(2031, 2, 3)) + kConfirmaLancamento, true);
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(d2, "SCOLETA").toString(), QStringLiteral("IP"));
        QCOMPARE(coluna(d2, "DATALIBERADO").toDate(), QDate(2031, 2, 3));
    }

    // Outcomes on a collected bag: an incident after the collection releases it; a definitive
    // reason makes it unfit.
    void desfechosComBolsa_data()
    {
        // Rows give the incident's concluded flag, its first and second reason ids, the expected
        // SCOLETA and the question's start; 41, 43 and 44 are the entries ending "- I", "- P" and
        // "- D".
        QTest::addColumn<QString>("concluida");
        QTest::addColumn<int>("motivo1");
        QTest::addColumn<int>("motivo2");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mensagem");
        const QString s = QStringLiteral("S"), n = QStringLiteral("N"), l = QStringLiteral("L");
        // Concluded with a definitive reason releases the bag as "L"; not concluded with a
        // provisional then definitive reason gives "ID"; not concluded with only 41 still releases
        // it.
        QTest::newRow("concluded, D") << s << 44 << 0 << l << kMsgIntercorrenciaAposColeta;
        QTest::newRow("not concluded, P then D") << n << 43 << 44 << QStringLiteral("ID") << kMsgInaptaDefinitiva;
        QTest::newRow("not concluded, I") << n << 41 << 0 << l << kMsgComIntercorrencia;
    }
    void desfechosComBolsa()
    {
        QFETCH(QString, concluida);
        QFETCH(int, motivo1);
        QFETCH(int, motivo2);
        QFETCH(QString, status);
        QFETCH(QString, mensagem);
        const int p = doador(QStringLiteral("KLEBER BOLSA"));
        const int d = doacao(p);
        auto w = janela();
        senta(*w, d, QStringLiteral("KLEBER BOLSA"));
        hemomixEImprime(*w, 1, QStringLiteral("Hemomix 05"));
        // The times are written straight to the row so the chair needs no start and stop; the
        // incident row then gets the bag just taken.
        exec(QStringLiteral("update Doacoes set ColInicio = '08:00', ColTermino = '08:09', TempoFluxo = 9 "
                            "where Controle = :d"), {{"d", d}});
        exec(QStringLiteral("insert into Intercorrencias (Id_Intercorrencia, Data, Id_Doador, Id_Doacao, Bolsa, "
                            "Doacao_Concluida, Id_Intercorrencia1, Id_Intercorrencia2, Data_Liberacao) "
                            "values (gen_id(Id_Intercorrencia, 1), current_date, :p, :d, :b, :c, :m1, :m2, '2031-01-02')"),
             {{"p", p}, {"d", d}, {"b", coluna(d, "NBOLSA")}, {"c", concluida}, {"m1", motivo1},
              {"m2", motivo2 > 0 ? QVariant(motivo2) : QVariant()}});
        // F2 reloads the list before the chair's record is opened.
        tecla(Qt::Key_F2);
        QTest::mouseDClick(w->cadeira[0].panel, Qt::LeftButton);
        QCOMPARE(w->pages->currentWidget(), w->panDados);
        preencheRegistro(*w);
        rec->expect(MsgKind::Confirma, mensagem + kConfirmaLancamento, true);
        tecla(Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(d, "SCOLETA").toString(), status);
        // On release STATUS stays "AG" and DATALIBERADO is 60 days ahead for this man; otherwise
        // STATUS copies SCOLETA and no release date is set.
        QCOMPARE(coluna(d, "STATUS").toString(), status == QLatin1String("L") ? QStringLiteral("AG") : status);
        QCOMPARE(coluna(d, "REJEICAOCOLETA").toInt(), motivo1);
        if (status == QLatin1String("L"))
            QCOMPARE(coluna(d, "DATALIBERADO").toDate(), DM->DataSistema.addDays(60));
        else
            QVERIFY(coluna(d, "DATALIBERADO").isNull());
    }

    // Labels from the command bar, the printer test, the second sample.
    void etiquetasEAmostra()
    {
        const int p = doador(QStringLiteral("LUCIA DOS SANTOS"), QStringLiteral("Feminino"));
        const int d = doacao(p);
        // A donation already collected on 2025-03-10 with bag 123456 and mixer 3, written
        // directly.
        exec(QStringLiteral("update Doacoes set NBolsa = 123456, SColeta = 'L', Op_Coleta = :u, Id_Hemomix = 3, "
                            "DataDoacao = '2025-03-10', SegundaAmostra = 'N' where Controle = :d"),
             {{"u", coletor}, {"d", d}});
        auto w = janela();
        w->edtNDoacao->setFocus();
        // "999" and an empty field are both refused as bag numbers and print nothing.
        QTest::keyClicks(w->edtNDoacao, QStringLiteral("999"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Nº de Bolsa Invalido!"));
        w->btnEtiqBolsa->click();
        CHECK_MESSAGES(*rec);
        w->edtNDoacao->clear();
        rec->expect(MsgKind::Aviso, QStringLiteral("Nº de Bolsa Invalido!"));
        w->btnEtiqBolsa->click(); // an empty number is no bag
        CHECK_MESSAGES(*rec);
        QVERIFY(impressos(env->printDir).isEmpty());
        QTest::keyClicks(w->edtNDoacao, QStringLiteral("123456"));
        w->btnEtiqBolsa->click();
        CHECK_MESSAGES(*rec);
        QStringList pdfs = impressos(env->printDir);
        QCOMPARE(pdfs.size(), 1);
        QString png;
        QStringList codigos = codigosPrimeiraPagina(pdfs.first(), &png);
        codigos.sort();
        // The third code is 77001, the donation's year "25", the bag and "09": here the year comes
        // from the donation date, not from today.
        QCOMPARE(codigos, (QStringList {QStringLiteral("CODE-128:123456"), QStringLiteral("CODE-128:7700125123456") + "09",
                                        QStringLiteral("CODE-128:LAB123456")}));
        QFile::copy(png, env->dir + QStringLiteral("/EtiqColeta_ImunoLab.png"));
        const QString t = textoPdf(pdfs.first());
        // Initials "LS", the donation date, and 10/03/2025 plus 34 days, 13/04/2025, as the
        // expiry.
        QVERIFY2(t.contains(QStringLiteral("LS")) && t.contains(QStringLiteral("10/03/2025"))
                     && t.contains(QStringLiteral("13/04/2025")) && t.contains(QStringLiteral("Hemomix 03")),
                 qPrintable(t));

        // the printer test
        w->btnTesteImp->click();
        pdfs = impressos(env->printDir);
        QCOMPARE(pdfs.size(), 2);
        const QString teste = *std::find_if(pdfs.cbegin(), pdfs.cend(), [](const QString &f) {
            return QFileInfo(f).fileName().startsWith(QLatin1String("CodigodeBarra2"));
        });
        QCOMPARE(codigosPrimeiraPagina(teste, &png), QStringList {QStringLiteral("CODE-128:1234567890")});
        QFile::copy(png, env->dir + QStringLiteral("/CodigodeBarra2.png"));
        QVERIFY(textoPdf(teste).contains(QStringLiteral("TESTE DE IMPRESSÃO")));

        // a second sample only when serology asked for it
        rec->expect(MsgKind::Aviso, QStringLiteral("Atenção! Bolsa sem solicitação de 2ª Amostra."));
        // With SegundaAmostra "N" the second sample is refused and no date is written; after
        // setting "S" it stamps the server date and prints an "EtiqColeta2" file with the bag and
        // LAB codes.
        w->btnSegundaAmostra->click();
        CHECK_MESSAGES(*rec);
        QVERIFY(coluna(d, "DATACOL_2AMOSTRA").isNull());
        exec(QStringLiteral("update Doacoes set SegundaAmostra = 'S' where Controle = :d"), {{"d", d}});
        w->btnSegundaAmostra->click();
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(d, "DATACOL_2AMOSTRA").toDate(), DM->DataServidor());
        pdfs = impressos(env->printDir);
        QCOMPARE(pdfs.size(), 3);
        const QString segunda = *std::find_if(pdfs.cbegin(), pdfs.cend(), [](const QString &f) {
            return QFileInfo(f).fileName().startsWith(QLatin1String("EtiqColeta2"));
        });
        QVERIFY(textoPdf(segunda).contains(QStringLiteral("2ª AMOSTRA")));
        QVERIFY(textoPdf(segunda).contains(DM->DataServidor().toString(QStringLiteral("dd/MM/yyyy"))));
        codigos = codigosPrimeiraPagina(segunda, &png);
        QVERIFY(codigos.contains(QStringLiteral("CODE-128:123456")));
        QVERIFY(codigos.contains(QStringLiteral("CODE-128:LAB123456")));
        QFile::copy(png, env->dir + QStringLiteral("/EtiqColeta2.png"));

        // an installation without its facility code prints no label
        DM->config.codigoEstabelecimento.clear();
        // With the facility code cleared the bag label is refused with an alert and the file count
        // stays at 3.
        rec->expect(MsgKind::Alerta, kMsgCodigosEtiqueta);
        w->btnEtiqBolsa->click();
        CHECK_MESSAGES(*rec);
        QCOMPARE(impressos(env->printDir).size(), 3);
    }

    // Another workstation seats a donor after this window loaded its chairs.
    void outraEstacaoSentaAoMesmoTempo()
    {
        const int x = doacao(doador(QStringLiteral("XAVIER")));
        const int y = doacao(doador(QStringLiteral("YARA")));
        const int z = doacao(doador(QStringLiteral("ZECA")));
        auto w = janela();
        QVERIFY(!w->cadeiras()[0].ocupada());
        db::Database outra;
        // A second connection stands for another workstation, seating through SentaDoador
        // directly.
        outra.connect({env->dbPath, QStringLiteral("SYSDBA"), QString()});
        db::Transaction tr(outra, QStringLiteral("estacao2"));
        // committed on the other workstation: this window, still showing chair 1 free, seats on chair 2
        QCOMPARE(SentaDoador(tr, y, coletor, QDateTime::currentDateTime(), QTime(9, 0)).cadeira, 1);
        // The other workstation's seating of YARA on chair 1 is committed after this window loaded
        // its chairs; seating XAVIER here takes chair 2 and the window then shows both.
        tr.commit();
        senta(*w, x, QStringLiteral("XAVIER"));
        QCOMPARE(coluna(x, "COLCADEIRA").toInt(), 2);
        QCOMPARE(w->cadeira[0].lblDoador->text(), QStringLiteral("YARA"));
        QCOMPARE(w->cadeira[1].lblDoador->text(), QStringLiteral("XAVIER"));
        // not yet committed there: this window's claim on the same chair is refused and says so
        const qint64 antes = ultimaBolsa();
        // The other workstation takes chair 3 for ZECA without committing; WALTER's seating here
        // goes for the same chair, gets the other-workstation alert and takes no bag.
        QCOMPARE(SentaDoador(tr, z, coletor, QDateTime::currentDateTime(), QTime(9, 1)).cadeira, 3);
        const int w4 = doacao(doador(QStringLiteral("WALTER")));
        tecla(Qt::Key_F2);
        rec->expect(MsgKind::Confirma, perguntaSentar(QStringLiteral("WALTER")), true);
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        confirmaColetor();
        enterNaLista(*w, w4);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(w4, "COLCADEIRA").toInt(), 0);
        QVERIFY(coluna(w4, "NBOLSA").isNull());
        tr.commit();
        // After that commit the generator has moved once since antes, for ZECA's bag only.
        QCOMPARE(ultimaBolsa(), antes + 1); // only the other workstation's bag
        senta(*w, w4, QStringLiteral("WALTER"));
        // WALTER then gets chair 4, and four different chairs are in use.
        QCOMPARE(coluna(w4, "COLCADEIRA").toInt(), 4);
        QCOMPARE(valor(QStringLiteral("select count(distinct ColCadeira) from Doacoes where SColeta = 'AG' "
                                      "and ColCadeira > 0")).toInt(), 4);
    }
};

QTEST_MAIN(TestColeta)
#include "tst_coleta.moc"
