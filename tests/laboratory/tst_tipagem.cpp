// Immunohematology: the window opened from its menu command by a user with only its
// right and driven by keys; the list and filters, the typing form with its checks, the
// status the solubility test decides and the donation's completion, a save that needs
// the bag still awaiting and writes only what changed, the solubility letter, the
// import from the window, and the donors by blood type.
#include "AuxLaboratorio.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/GuardedWrite.h"
#include "core/WindowBase.h"
#include "laboratory/ConsultaTipagem.h"
#include "laboratory/ImportaTipagem.h"
#include "laboratory/Permissao.h"
#include "laboratory/RegrasLaboratorio.h"
#include "laboratory/Tipagem.h"
#include "reception/Paciente.h"
#include "reportengine/ReportPreview.h"
#include "support/Impressos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace lab;

namespace {

using aux::rodar;

// Picks an item of a drop-down list by typing its text, as the keyboard search does.
void escolhe(QComboBox *combo, const QString &texto)
{
    // The combo must hold focus, because the typed keys go to the focused widget and its keyboard
    // search picks the item.
    combo->setFocus();
    // Waiting past the application's keyboard input interval starts a fresh search, so the typed
    // text is not joined to an earlier search on the same combo.
    QTest::qWait(qApp->keyboardInputInterval() + 50); // a new keyboard search
    digita(combo, texto);
}

// Returns the row of the window's dataset whose NBOLSA equals nb, or -1 when no row matches. abre
// uses this row as the grid row, so it relies on the grid showing the dataset rows in the same
// order.
int linhaDaBolsa(const TfrmTipagem &w, int nb)
{
    // The window is passed as const, but fetching and reading rows need a non-const dataset.
    db::Dataset &d = const_cast<db::Dataset &>(w.qrTipagem);
    // The whole result is fetched before the loop, so rowCount covers every row the query
    // returned.
    d.fetchAll();
    const int c = d.fieldIndex(QStringLiteral("NBOLSA"));
    for (int r = 0; r < d.rowCount(); ++r)
        if (d.valueAt(r, c).toInt() == nb)
            return r;
    return -1;
}

// Returns the bag numbers of the list in the order the dataset holds them. Tests compare this with
// literal lists such as {200010, 200020}, so both membership and order are checked.
QList<int> bolsasDaLista(const TfrmTipagem &w)
{
    db::Dataset &d = const_cast<db::Dataset &>(w.qrTipagem);
    d.fetchAll();
    QList<int> out;
    const int c = d.fieldIndex(QStringLiteral("NBOLSA"));
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.valueAt(r, c).toInt();
    return out;
}

// Selects the bag in the list and opens it with Enter.
void abre(TfrmTipagem &w, int controle)
{
    // The grid is searched by bag number, not by the donation's control value that the tests keep.
    const int r = linhaDaBolsa(w, nBolsa(controle));
    QVERIFY2(r >= 0, "bag not in the list");
    // The grid takes focus first so that the Enter key below reaches it and opens the current row.
    w.grdTipagem->setFocus();
    // Column 0 is enough, because only the row matters when the entry is opened.
    w.grdTipagem->setCurrentIndex(w.grdTipagem->model()->index(r, 0));
    QTest::keyClick(w.grdTipagem, Qt::Key_Return);
}

} // namespace

// Each test slot gets a fresh environment, message recorder and main menu from init, and cleanup
// destroys them, so no database state or window carries over between tests.
class TestTipagem : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Records the dialogs the code under test raises. A test queues the expected messages, with
    // the answer to give to each question, and CHECK_MESSAGES then compares them with what was
    // actually shown.
    std::unique_ptr<MessageRecorder> rec;
    // The main menu is built in init. Tests that go through menu commands log in against it with
    // entra.
    std::unique_ptr<TfrmMenuPrincipal> menu;

    // Opens the typing window directly rather than through the menu. When the window does not
    // become active the test only warns and goes on, and later key checks then show the failure.
    std::unique_ptr<TfrmTipagem> janela()
    {
        auto w = std::make_unique<TfrmTipagem>();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("window not active");
        return w;
    }

    // Fills the typing by keys: group, Rh, solubility test and its type.
    void preenche(TfrmTipagem &w, const QString &grupo, const QString &rh, const QString &teste, const QString &tipo)
    {
        escolhe(w.cboGrupo, grupo);
        escolhe(w.cboFatorRH, rh);
        escolhe(w.cboTesteSolubilidade, teste);
        if (!tipo.isEmpty())
            escolhe(w.cboTipoSolubilidade, tipo);
    }

private slots:
    void init()
    {
        // The environment comes before startDM, and the recorder is created before any window can
        // raise a message.
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        registraJanelas();
        // The menu exists in every test, even those that open their window directly.
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->show();
        // The file-choice hook is a static member. Clearing it means a lambda left by an earlier
        // test, which captured that test's locals by reference, is never called.
        TfrmTipagem::escolheArquivo = nullptr;
    }
    void cleanup()
    {
        // The hook is cleared again before the objects it may reference go away.
        TfrmTipagem::escolheArquivo = nullptr;
        // Teardown runs in reverse order of init: menu, then recorder, then environment. DM is
        // nulled last so that no later code reaches a data module that no longer exists.
        menu.reset();
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // From the menu by a user with only this command: the bags awaiting typing, in bag order.
    void abertaPeloMenu()
    {
        // After login, the menu offers only the Immunohematology command.
        entra(QStringLiteral("IMUNO"), QStringLiteral("17"), menu.get());
        QCOMPARE(habilitados(*menu), QStringList {QStringLiteral("Imunohematologia")});
        const int doador = pessoa(QStringLiteral("ANA LUCIA"));
        // The bags are created out of order (200020 before 200010), so the list order at 155 comes
        // from the bag number and not from the order of insertion.
        Bolsa b;
        b.nBolsa = 200020;
        const int segunda = bolsa(doador, b);
        b.nBolsa = 200010;
        const int primeira = bolsa(doador, b);
        Bolsa naoColetada;
        // A bag whose collection is still awaiting ("AG") is left out of the list, and so is a bag
        // already typed ("L"). Neither appears at 155.
        naoColetada.sColeta = QStringLiteral("AG");
        naoColetada.nBolsa = 200005;
        bolsa(doador, naoColetada);
        Bolsa tipada;
        tipada.sTipagem = QStringLiteral("L");
        tipada.nBolsa = 200001;
        bolsa(doador, tipada);
        pelaMenu<TfrmTipagem>(*menu, QStringLiteral("Imunohematologia"), QStringLiteral("TfrmTipagem"), [&](TfrmTipagem *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Imunohematologia"));
            QCOMPARE(w->windowModality(), Qt::NonModal);
            QCOMPARE(bolsasDaLista(*w), (QList<int> {200010, 200020}));
            // By default the period runs from 30 days before the system date to the system date.
            QCOMPARE(w->DataInicial->date(), DM->DataSistema.addDays(-30));
            QCOMPARE(w->DataFinal->date(), DM->DataSistema);
            QVERIFY(w->F1->isChecked());
            const QStringList titulos = {"Data", "Termino", "Doador", "Nº Bolsa "};
            for (int i = 0; i < titulos.size(); ++i)
                QCOMPARE(w->grdTipagem->model()->headerData(i, Qt::Horizontal).toString(), titulos[i]);
            // The "Termino" column shows the time as hours and minutes.
            QCOMPARE(w->grdTipagem->model()->index(0, 1).data().toString(), QStringLiteral("08:21"));
            // In the list the refresh, filter and import buttons are enabled, while save and
            // give-up are disabled. Opening a bag swaps these states at 172–173.
            QVERIFY(w->btnAtualizar->isEnabled() && w->btnFiltrar->isEnabled() && w->SpeedButton5->isEnabled());
            QVERIFY(!w->btnSalvar->isEnabled() && !w->btnDesistir->isEnabled());
            // F11 does nothing in the list; Enter opens, F12 goes back
            QTest::keyClick(w->grdTipagem, Qt::Key_F11);
            QVERIFY(!w->emDados());
            abre(*w, primeira);
            QVERIFY(w->emDados());
            QCOMPARE(w->edtNBolsa->text(), QStringLiteral("200010"));
            QCOMPARE(w->edtNome->text(), QStringLiteral("ANA LUCIA"));
            QVERIFY(w->btnSalvar->isEnabled() && w->btnDesistir->isEnabled());
            QVERIFY(!w->btnAtualizar->isEnabled() && !w->btnFiltrar->isEnabled());
            // Opening a bag puts the focus on the first typing field.
            QCOMPARE(QApplication::focusWidget(), w->cboGrupo);
            QTest::keyClick(w->cboGrupo, Qt::Key_F12);
            QVERIFY(!w->emDados());
            // another bag comes into the queue: F2 brings it
            Bolsa nova;
            nova.nBolsa = 200015;
            bolsa(doador, nova);
            // F2 reloads the list from the grid, and the new bag 200015 takes its place by bag
            // number between the other two.
            QTest::keyClick(w->grdTipagem, Qt::Key_F2);
            QCOMPARE(bolsasDaLista(*w), (QList<int> {200010, 200015, 200020}));
        });
        CHECK_MESSAGES(*rec);
        // The variable only exists so that the first bag can be created.
        Q_UNUSED(segunda);
    }

    void naoRecepcionadaNaoAbre()
    {
        Bolsa b;
        // The bag has not been received by the immunohematology sector, so opening it must be
        // refused.
        b.recebidaImuno = false;
        const int controle = bolsa(pessoa(QStringLiteral("BRUNO")), b);
        auto w = janela();
        // The alert must come before the call that raises it. The "\r" in the text separates the
        // two lines of the dialog.
        rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Bolsa não recepcionada pelo setor!\rNão será possível prosseguir"));
        abre(*w, controle);
        CHECK_MESSAGES(*rec);
        QVERIFY(!w->emDados());
        // Besides staying in the list, the window starts no edit on the dataset.
        QVERIFY(!w->qrTipagem.isEditing());
    }

    void salvaPelaSolubilidade_data()
    {
        // sTipagem is the expected STIPAGEM column and status the expected STATUS column. Taken
        // together the rows show that STATUS becomes "L" only when the typing is "L" and
        // fractionation and serology are both "L". Otherwise STATUS keeps its earlier value,
        // except that an SS result turns "AG" into "ID".
        QTest::addColumn<QString>("teste");
        QTest::addColumn<QString>("tipo");         // typed into "Tipo"
        QTest::addColumn<bool>("outrosLiberados"); // fractionation and serology already "L"
        QTest::addColumn<QString>("statusAntes");
        QTest::addColumn<QString>("sTipagem");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("linha");
        // Example: with a negative test and the other sectors still awaiting, STIPAGEM becomes "L"
        // while STATUS stays "AG". The next row, with the others released, turns STATUS to "L".
        QTest::newRow("negative, others awaiting") << "N" << "" << false << "AG" << "L" << "AG"
                                                   << "Teste de Solubilidade: Negativo";
        QTest::newRow("negative completes the donation") << "N" << "" << true << "AG" << "L" << "L"
                                                         << "Teste de Solubilidade: Negativo";
        // A positive test with no type leaves the typing at "AG", because it waits for the donor
        // to return. This is the only row where the letter is offered.
        QTest::newRow("positive without type awaits")
            << "P" << "" << true << "AG" << "AG" << "AG" << "Atenção! Teste de Solubilidade: Positivo. Aguardando Retorno";
        QTest::newRow("AA completes") << "P" << "AA" << true << "AG" << "L" << "L"
                                      << "Atenção! Teste de Solubilidade: Positivo. Tipo: AA";
        QTest::newRow("AS, others awaiting") << "P" << "AS" << false << "AG" << "L" << "AG"
                                             << "Atenção! Teste de Solubilidade: Positivo. Tipo: AS";
        // Typing "S" picks the item whose text starts with S, which the confirmation shows as
        // "Tipo: SS".
        QTest::newRow("SS unfit") << "P" << "S" << false << "AG" << "ID" << "ID"
                                  << "Atenção! Teste de Solubilidade: Positivo. Tipo: SS";
        // The status was "IP" before, so an SS result leaves it as "IP", although the typing still
        // becomes "ID".
        QTest::newRow("SS keeps another status") << "P" << "S" << true << "IP" << "ID" << "IP"
                                                 << "Atenção! Teste de Solubilidade: Positivo. Tipo: SS";
    }
    void salvaPelaSolubilidade()
    {
        QFETCH(QString, teste);
        QFETCH(QString, tipo);
        QFETCH(bool, outrosLiberados);
        QFETCH(QString, statusAntes);
        QFETCH(QString, sTipagem);
        QFETCH(QString, status);
        QFETCH(QString, linha);
        // The logged user's code is what the save stores as OP_TIPAGEM, checked at 255.
        DM->CodUsuarioLogado = 31;
        Bolsa b;
        b.status = statusAntes;
        if (outrosLiberados)
            b.sFracionamento = b.sSorologia = QStringLiteral("L");
        const int controle = bolsa(pessoa(QStringLiteral("CARLA")), b);
        auto w = janela();
        abre(*w, controle);
        QVERIFY(w->qrTipagem.isEditing());
        preenche(*w, QStringLiteral("AB"), QStringLiteral("N"), teste, tipo);
        // The confirmation lists the group, the Rh as text and the solubility line taken from the
        // data row. Answering yes lets the save go ahead.
        rec->expect(MsgKind::Confirma, perguntaConfirmaTipagem(QStringLiteral("AB"), QStringLiteral("Negativo"), linha), true);
        // Only a typing that still awaits asks about printing the letter. Answering no keeps a
        // report preview from opening.
        if (sTipagem == QLatin1String("AG"))
            rec->expect(MsgKind::Confirma, QStringLiteral("Deseja imprimir Laudo?"), false);
        // F11 saves from whichever form field holds the focus.
        QTest::keyClick(w->cboTesteSolubilidade, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        const QVariantHash l = lab::linha(controle);
        QCOMPARE(l["STIPAGEM"].toString(), sTipagem);
        QCOMPARE(l["STATUS"].toString(), status);
        // Choosing "AB" stores group 3, and Rh "N" stores 2.
        QCOMPARE(l["GRUPOSANGUINEO"].toInt(), 3);
        QCOMPARE(l["FATORRH"].toInt(), 2);
        QCOMPARE(l["TESTESOLUBILIDADE"].toString(), teste == QLatin1String("N") ? QStringLiteral("Negativo") : QStringLiteral("Positivo"));
        QCOMPARE(l["OP_TIPAGEM"].toInt(), 31);
        // This bag had no immunohematology date, so the save stamps it with the system date.
        // aguardandoRetornoELaudo shows that an existing date is kept.
        QCOMPARE(l["DATAIMUNO"].toDate(), DM->DataSistema);
        // back in the list, which holds only what still awaits typing
        QVERIFY(!w->emDados());
        QVERIFY(!w->qrTipagem.isEditing());
        // A saved bag leaves the list unless its typing is still "AG".
        QCOMPARE(bolsasDaLista(*w).contains(nBolsa(controle)), sTipagem == QLatin1String("AG"));
    }

    // The checks in their order, each focusing its field; "No" to the question writes nothing.
    void validacoesEConfirmacao()
    {
        const int controle = bolsa(pessoa(QStringLiteral("DAVI")));
        auto w = janela();
        abre(*w, controle);
        rec->expect(MsgKind::Aviso, QStringLiteral("Selecione o Grupo Sanguineo!"));
        // Each F11 below stops at the first empty required field, in this order: group, Rh, then
        // solubility test.
        QTest::keyClick(w->cboGrupo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->cboGrupo);
        escolhe(w->cboGrupo, QStringLiteral("O"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Selecione o Fator RH!"));
        QTest::keyClick(w->cboGrupo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->cboFatorRH);
        escolhe(w->cboFatorRH, QStringLiteral("P"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Selecione uma opção em Teste de Solubilidade!"));
        QTest::keyClick(w->cboFatorRH, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->cboTesteSolubilidade);
        escolhe(w->cboTesteSolubilidade, QStringLiteral("N"));
        // Rh "P" shows as "Positivo" in the question. Answering no leaves the form open and in
        // edit.
        rec->expect(MsgKind::Confirma,
                    QStringLiteral("Grupo Sanguineo: O\rFator RH: Positivo\rTeste de Solubilidade: Negativo\rConfirma Lançamento?"),
                    false);
        QTest::keyClick(w->cboTesteSolubilidade, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QVERIFY(w->emDados());
        QVERIFY(w->qrTipagem.isEditing());
        // Nothing was written, because the question was declined before any write.
        QVERIFY(lab::linha(controle)["GRUPOSANGUINEO"].isNull());
        // giving up drops the edit
        QTest::keyClick(w->cboTesteSolubilidade, Qt::Key_F12);
        QVERIFY(!w->emDados());
        QVERIFY(!w->qrTipagem.isEditing());
        QCOMPARE(lab::linha(controle)["STIPAGEM"].toString(), QStringLiteral("AG"));
        QVERIFY(lab::linha(controle)["TESTESOLUBILIDADE"].isNull());
    }

    // Every field by keys: Enter walks the form, the phenotype takes only "+" and "-",
    // Delete clears a choice, and the save writes each field.
    void todosOsCampos()
    {
        const int controle = bolsa(pessoa(QStringLiteral("EVA")));
        auto w = janela();
        abre(*w, controle);
        escolhe(w->cboGrupo, QStringLiteral("A"));
        // Enter moves the focus through the form in field order.
        QTest::keyClick(w->cboGrupo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->cboFatorRH);
        // The focus is already on the Rh combo after the Enter above, so the text goes straight to
        // it.
        digita(w->cboFatorRH, QStringLiteral("N"));
        QTest::keyClick(w->cboFatorRH, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->cboDireta);
        escolhe(w->cboDireta, QStringLiteral("A"));
        escolhe(w->cboReversa, QStringLiteral("A"));
        // The typed prefix selects the item "Positivo Frio", which is also the text stored at 344.
        escolhe(w->cboAnticorpo1, QStringLiteral("Positivo F"));
        escolhe(w->cboAnticorpo2, QStringLiteral("N"));
        escolhe(w->cboDFraco, QStringLiteral("I"));
        escolhe(w->cboTesteSolubilidade, QStringLiteral("P"));
        escolhe(w->cboTipoSolubilidade, QStringLiteral("AS"));
        // The phenotype fields take only "+" and "-". The "x" is dropped and the "-" stays.
        QTest::keyClicks(w->edtK, QStringLiteral("x-"));    // a letter is not taken
        QTest::keyClicks(w->edtE1, QStringLiteral("+"));
        QTest::keyClicks(w->edtC1, QStringLiteral("-"));
        // The field holds one character, so only the first "+" is kept.
        QTest::keyClicks(w->edtE2, QStringLiteral("+-"));   // one character
        QTest::keyClicks(w->edtC2, QStringLiteral("+"));
        // Emptying the field after typing leaves it blank, and the column is then written as null
        // (353).
        QTest::keyClick(w->edtC2, Qt::Key_Backspace);
        QCOMPARE(w->edtK->text(), QStringLiteral("-"));
        w->memObservacoes->setFocus();
        QTest::keyClicks(w->memObservacoes, QStringLiteral("hemolise leve"));
        escolhe(w->cboAntigenoC, QStringLiteral("P"));
        escolhe(w->cboAntigenoE, QStringLiteral("N"));
        escolhe(w->cboHemolisinas, QStringLiteral("Rea"));
        // a choice made by mistake is cleared with Delete
        escolhe(w->cboAnticorpo2, QStringLiteral("N"));
        QTest::keyClick(w->cboAnticorpo2, Qt::Key_Delete);
        QCOMPARE(w->cboAnticorpo2->currentIndex(), -1);
        rec->expect(MsgKind::Confirma, {}, true);
        QTest::keyClick(w->cboHemolisinas, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        const QVariantHash l = lab::linha(controle);
        // "A" is stored as group 1. With a positive test of type AS the typing is complete, so
        // STIPAGEM becomes "L" at 358.
        QCOMPARE(l["GRUPOSANGUINEO"].toInt(), 1);
        QCOMPARE(l["FATORRH"].toInt(), 2);
        QCOMPARE(l["GS_DIRETA"].toInt(), 1);
        QCOMPARE(l["GS_REVERSA"].toInt(), 1);
        QCOMPARE(l["ANTICORPO1"].toString(), QStringLiteral("Positivo Frio"));
        QVERIFY(l["ANTICORPO2"].isNull());
        QCOMPARE(l["DFRACO"].toString(), QStringLiteral("Inconclusivo"));
        QCOMPARE(l["TESTESOLUBILIDADE"].toString(), QStringLiteral("Positivo"));
        QCOMPARE(l["TIPOSOLUBILIDADE"].toString(), QStringLiteral("AS"));
        QCOMPARE(l["FT_K"].toString(), QStringLiteral("-"));
        QCOMPARE(l["FT_E1"].toString(), QStringLiteral("+"));
        QCOMPARE(l["FT_C1"].toString(), QStringLiteral("-"));
        QCOMPARE(l["FT_E2"].toString(), QStringLiteral("+"));
        QVERIFY(l["FT_C2"].isNull());
        QCOMPARE(l["GS_OBSERVACOES"].toString(), QStringLiteral("hemolise leve"));
        QCOMPARE(l["IMUNO_ANTIGINO_C"].toString(), QStringLiteral("Positivo"));
        QCOMPARE(l["IMUNO_ANTIGINO_E"].toString(), QStringLiteral("Negativo"));
        QCOMPARE(l["IMUNO_HML"].toString(), QStringLiteral("Reação inconsistente"));
        QCOMPARE(l["STIPAGEM"].toString(), QStringLiteral("L"));
    }

    // With a negative test there is no type to choose.
    void tipoBloqueadoComTesteNegativo()
    {
        const int controle = bolsa(pessoa(QStringLiteral("FABIO")));
        auto w = janela();
        abre(*w, controle);
        escolhe(w->cboTesteSolubilidade, QStringLiteral("N"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Não é possível selecionar Opção!"));
        // With a negative test the type cannot be chosen. Enter is refused with a warning, and the
        // focus stays on the test.
        QTest::keyClick(w->cboTesteSolubilidade, Qt::Key_Return); // Enter moves on to "Tipo"
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->cboTesteSolubilidade);
        escolhe(w->cboTesteSolubilidade, QStringLiteral("P"));
        // After switching to a positive test, Tab reaches the type field and raises no message.
        QTest::keyClick(w->cboTesteSolubilidade, Qt::Key_Tab);
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->cboTipoSolubilidade);
    }

    // The bag filter finds a typed bag, which opens read-only; the period filter lists the queue.
    void filtrosETipadaSomenteLeitura()
    {
        Bolsa tipada;
        tipada.sTipagem = QStringLiteral("L");
        // Group 4 shows as "O" when the typed bag is opened (405).
        tipada.grupo = 4;
        tipada.fatorRh = 1;
        tipada.testeSolubilidade = QStringLiteral("Negativo");
        const int t = bolsa(pessoa(QStringLiteral("GIL")), tipada);
        Bolsa antiga;
        // A bag 40 days old is still listed at 392, because the default filter (F1, as checked in
        // abertaPeloMenu) does not limit by date.
        antiga.data = DM->DataSistema.addDays(-40);
        const int velha = bolsa(pessoa(QStringLiteral("HELENA")), antiga);
        const int nova = bolsa(pessoa(QStringLiteral("IGOR")));
        auto w = janela();
        QCOMPARE(bolsasDaLista(*w), (QList<int> {nBolsa(velha), nBolsa(nova)}));
        // The bag filter finds a bag that is already typed even though the queue excludes it, and
        // it then moves the focus to the grid.
        QTest::keyClicks(w->NBolsa, QString::number(nBolsa(t)));
        QTest::keyClick(w->NBolsa, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QCOMPARE(bolsasDaLista(*w), (QList<int> {nBolsa(t)}));
        QCOMPARE(QApplication::focusWidget(), w->grdTipagem);
        QTest::keyClick(w->grdTipagem, Qt::Key_Return);
        QVERIFY(w->emDados());
        QVERIFY(!w->qrTipagem.isEditing());
        QVERIFY(!w->btnSalvar->isEnabled());
        QVERIFY(w->btnDesistir->isEnabled());
        // A typed bag opens with its fields disabled and no edit started. Only giving up is
        // available.
        QVERIFY(!w->cboGrupo->isEnabled() && !w->cboTesteSolubilidade->isEnabled() && !w->edtK->isEnabled()
                && !w->memObservacoes->isEnabled());
        QCOMPARE(w->cboGrupo->currentText(), QStringLiteral("O"));
        QCOMPARE(w->cboTesteSolubilidade->currentText(), QStringLiteral("Negativo"));
        // F11 on a read-only entry saves nothing and raises no message.
        QTest::keyClick(w.get(), Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QTest::keyClick(w.get(), Qt::Key_F12);
        QVERIFY(!w->emDados());
        // a bag that does not exist
        w->NBolsa->clear();
        // A bag number that does not exist brings up a warning and does not change the entry.
        QTest::keyClicks(w->NBolsa, QStringLiteral("999999"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Num. de Bolsa invalido, ou Bolsa não disponível para Imunohematologia!"));
        QTest::keyClick(w->NBolsa, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        // the period: the last 30 days by default, changed by keys
        w->F2->setChecked(true);
        QTest::mouseClick(w->btnFiltrar, Qt::LeftButton);
        QCOMPARE(bolsasDaLista(*w), (QList<int> {nBolsa(nova)}));
        // The first day of the month that contains the date 45 days ago. Example: if that date is
        // the 17th, adding 1 − 17 = −16 days gives the 1st. The result is at least 45 days back,
        // so the 40-day-old bag is inside the period.
        const QDate inicio = DM->DataSistema.addDays(-45).addDays(1 - DM->DataSistema.addDays(-45).day());
        // Entering by Tab selects the day section, so the eight digits typed next fill day, month
        // and year in turn.
        w->DataInicial->setFocus(Qt::TabFocusReason); // the day is selected
        QTest::keyClicks(w->DataInicial, inicio.toString(QStringLiteral("ddMMyyyy")));
        QCOMPARE(w->DataInicial->date(), inicio);
        // Editing the date does not switch the filter back to F1.
        QVERIFY(w->F2->isChecked());
        QTest::mouseClick(w->btnFiltrar, Qt::LeftButton);
        QCOMPARE(bolsasDaLista(*w), (QList<int> {nBolsa(velha), nBolsa(nova)}));
    }

    // Another workstation finished the typing after this one opened the bag: nothing is
    // overwritten, the user is told, the entry stays open.
    void outraEstacaoTipouAntes()
    {
        const int controle = bolsa(pessoa(QStringLiteral("JULIA")));
        auto w = janela();
        abre(*w, controle);
        // The update runs in DM->Transacao3, a separate transaction, and plays the other
        // workstation finishing the typing after this window opened the bag.
        exec(QStringLiteral("update DOACOES set STIPAGEM = 'L', GRUPOSANGUINEO = 2, FATORRH = 1, "
                            "TESTESOLUBILIDADE = 'Negativo', OP_TIPAGEM = 77 where CONTROLE = :c"),
             {{"c", controle}}, &DM->Transacao3);
        preenche(*w, QStringLiteral("AB"), QStringLiteral("N"), QStringLiteral("N"), QString());
        rec->expect(MsgKind::Confirma, {}, true);
        // After the confirmation the save finds the bag already typed and shows the alert instead
        // of writing.
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QTest::keyClick(w->cboTesteSolubilidade, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        // The entry stays open with the user's values, and the values from the other workstation
        // remain in the table.
        QVERIFY(w->emDados());
        const QVariantHash l = lab::linha(controle);
        QCOMPARE(l["GRUPOSANGUINEO"].toInt(), 2);
        QCOMPARE(l["OP_TIPAGEM"].toInt(), 77);
        QCOMPARE(l["STATUS"].toString(), QStringLiteral("AG"));
    }

    // Columns another workstation wrote meanwhile survive a save that did not change them.
    void gravaSoOQueMudou()
    {
        const int controle = bolsa(pessoa(QStringLiteral("KAIO")));
        auto w = janela();
        abre(*w, controle);
        // These columns are written outside the form after the bag was opened, and the form leaves
        // them untouched.
        exec(QStringLiteral("update DOACOES set ANTICORPO2 = 'Positivo Frio', GS_OBSERVACOES = 'VER PAI' "
                            "where CONTROLE = :c"),
             {{"c", controle}}, &DM->Transacao3);
        // "O" is stored as group 4.
        preenche(*w, QStringLiteral("O"), QStringLiteral("P"), QStringLiteral("N"), QString());
        rec->expect(MsgKind::Confirma, {}, true);
        QTest::keyClick(w->cboTesteSolubilidade, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        const QVariantHash l = lab::linha(controle);
        QCOMPARE(l["GRUPOSANGUINEO"].toInt(), 4);
        QCOMPARE(l["STIPAGEM"].toString(), QStringLiteral("L"));
        // The save did not change these columns, so the other workstation's values survive rather
        // than being replaced by the empty values the form loaded.
        QCOMPARE(l["ANTICORPO2"].toString(), QStringLiteral("Positivo Frio"));
        QCOMPARE(l["GS_OBSERVACOES"].toString(), QStringLiteral("VER PAI"));
    }

    // A positive test awaits the donor's return: the letter, then the second save keeps the first date.
    void aguardandoRetornoELaudo()
    {
        Bolsa b;
        // The earlier date must survive both saves below (508 and 519).
        b.dataImuno = DM->DataSistema.addDays(-5); // dated by an earlier import
        const int controle = bolsa(pessoa(QStringLiteral("LUIZA MARIA DE SOUZA")), b);
        // HT is stored with a decimal point and appears in the letter as "41,5".
        exec(QStringLiteral("update DOACOES set HT = 41.5 where CONTROLE = :c"), {{"c", controle}});
        auto w = janela();
        abre(*w, controle);
        preenche(*w, QStringLiteral("AB"), QStringLiteral("N"), QStringLiteral("P"), QString());
        escolhe(w->cboDFraco, QStringLiteral("N"));
        int previas = 0;
        const QString imagem = env->dir + QStringLiteral("/laudo.png");
        // The preview hook counts previews, exports the page to an image, prints, and closes. The
        // checks that follow read both outputs.
        quandoAbrir<ReportPreview>([&previas, imagem](ReportPreview *p) {
            ++previas;
            p->exportTo(imagem);
            p->printReport();
            p->close();
        });
        rec->expect(MsgKind::Confirma, {}, true);
        // A positive test with no type still awaits, so the letter is offered, and the answer is
        // yes.
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja imprimir Laudo?"), true);
        QTest::keyClick(w->cboDFraco, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(previas, 1);
        QVERIFY(QFile::exists(imagem));
        // Exactly one PDF with this prefix must be found in the environment's print folder.
        const QStringList pdfs = QDir(env->printDir).entryList({QStringLiteral("LaudoSolubilidade*.pdf")});
        QCOMPARE(pdfs.size(), 1);
        // pdftotext with "-layout" keeps the column spacing, and "-" sends the text to standard
        // output, which the regular expression at 506 depends on.
        const QString texto = rodar(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-layout"), env->printDir + QLatin1Char('/') + pdfs.first(), QStringLiteral("-")});
        for (const QString &t : {QStringLiteral("LAUDO - TESTE DE SOLUBILIDADE DA HEMOGLOBINA S"),
                                 QStringLiteral("LUIZA MARIA DE SOUZA"), QStringLiteral("RUA DAS FLORES, 12"),
                                 QStringLiteral("44.000-000"), QString::number(nBolsa(controle)), QStringLiteral("Positivo"),
                                 QStringLiteral("41,5"), DM->DataSistema.toString(QStringLiteral("dd/MM/yyyy"))})
            QVERIFY2(texto.contains(t), qPrintable(t + QStringLiteral(" not in:\n") + texto));
        // The group is followed by whitespace and "-", which is how the letter prints a negative
        // Rh.
        QVERIFY(QRegularExpression(QStringLiteral("AB\\s+-")).match(texto).hasMatch());
        QCOMPARE(lab::linha(controle)["STIPAGEM"].toString(), QStringLiteral("AG"));
        QCOMPARE(lab::linha(controle)["DATAIMUNO"].toDate(), DM->DataSistema.addDays(-5));
        // the donor came back: type AA finishes the typing, the date stays
        w->activateWindow(); // as the window manager does once the preview is gone
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        abre(*w, controle);
        // The positive test saved earlier is loaded back into the form.
        QCOMPARE(w->cboTesteSolubilidade->currentText(), QStringLiteral("Positivo"));
        escolhe(w->cboTipoSolubilidade, QStringLiteral("AA"));
        rec->expect(MsgKind::Confirma, {}, true);
        QTest::keyClick(w->cboTipoSolubilidade, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(lab::linha(controle)["STIPAGEM"].toString(), QStringLiteral("L"));
        // The final save completes the typing and still keeps the date from the import.
        QCOMPARE(lab::linha(controle)["DATAIMUNO"].toDate(), DM->DataSistema.addDays(-5));
    }

    // An empty typing starts from the donor's last collected donation, except the screenings.
    void propostaDaDoacaoAnterior()
    {
        const int doador = pessoa(QStringLiteral("MARCOS"));
        Bolsa anterior;
        anterior.data = DM->DataSistema.addDays(-120);
        anterior.sTipagem = QStringLiteral("L");
        anterior.grupo = 2;
        anterior.fatorRh = 1;
        anterior.dFraco = QStringLiteral("Negativo");
        anterior.testeSolubilidade = QStringLiteral("Negativo");
        anterior.anticorpo1 = QStringLiteral("Positivo");
        bolsa(doador, anterior);
        Bolsa naoColetada;
        // A donation that was not collected ("ID") is skipped, even though it is more recent than
        // the one typed 120 days ago.
        naoColetada.sColeta = QStringLiteral("ID");
        naoColetada.grupo = 1;
        naoColetada.fatorRh = 2;
        naoColetada.data = DM->DataSistema.addDays(-60);
        bolsa(doador, naoColetada);
        const int atual = bolsa(doador);
        auto w = janela();
        abre(*w, atual);
        // Group 2 from the earlier donation is proposed as "B".
        QCOMPARE(w->cboGrupo->currentText(), QStringLiteral("B"));
        QCOMPARE(w->cboFatorRH->currentText(), QStringLiteral("Positivo"));
        QCOMPARE(w->cboDFraco->currentText(), QStringLiteral("Negativo"));
        QCOMPARE(w->cboTesteSolubilidade->currentText(), QStringLiteral("Negativo"));
        // The antibody screening is not proposed, although the earlier donation had "Positivo".
        QCOMPARE(w->cboAnticorpo1->currentIndex(), -1);
        QVERIFY(lab::linha(atual)["GRUPOSANGUINEO"].isNull()); // only proposed
        // closing with the proposals unsaved asks first
        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
        w->close();
        CHECK_MESSAGES(*rec);
        QVERIFY(w->isVisible());
        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, true);
        w->close();
        CHECK_MESSAGES(*rec);
        QVERIFY(!w->isVisible());
        QVERIFY(lab::linha(atual)["GRUPOSANGUINEO"].isNull());
    }

    // "Importar ImunoLab" from the window: the chosen file goes in, the list shows it.
    void importaPelaJanela()
    {
        const int controle = bolsa(pessoa(QStringLiteral("NINA")));
        const QString arquivo = env->dir + QStringLiteral("/rotina.xml");
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The sample ID joins "LAB" and the bag number, and the result "O NEG" is expected to
        // become group 4 with Rh "Negativo" (587, 591–592).
        f.write("<ResultadoAnalisador versao=\"1\" Area=\"TIPA\" Rotina=\"12/03/2026\"><Amostra ID=\"LAB"
                + QByteArray::number(nBolsa(controle))
                + "\"><Exame ID=\"Tipagem\" Resultado=\"O NEG\"/></Amostra></ResultadoAnalisador>");
        f.close();
        DM->CodUsuarioLogado = 12;
        auto w = janela();
        QString pastaPedida;
        // The hook stands in for the file dialog and receives the suggested folder. An empty
        // return means cancel, so nothing is imported and no message appears.
        TfrmTipagem::escolheArquivo = [&](QWidget *, const QString &pasta) {
            pastaPedida = pasta;
            return QString();
        };
        QTest::mouseClick(w->SpeedButton5, Qt::LeftButton); // cancelled: nothing
        CHECK_MESSAGES(*rec);
        // The suggested folder is the root path followed by "Importar".
        QCOMPARE(pastaPedida, QDir::rootPath() + QStringLiteral("Importar"));
        TfrmTipagem::escolheArquivo = [&](QWidget *, const QString &) { return arquivo; };
        // The summary names the file and reports the bags updated out of those read.
        rec->expect(MsgKind::Aviso, QStringLiteral("Importação concluida!\rArquivo: rotina.xml\rBolsas atualizadas: 1 de 1"));
        QTest::mouseClick(w->SpeedButton5, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        QCOMPARE(lab::linha(controle)["GRUPOSANGUINEO"].toInt(), 4);
        // The import stamps the logged user's code as the typist.
        QCOMPARE(lab::linha(controle)["OP_TIPAGEM"].toInt(), 12);
        // still awaiting: the typist finishes it, with the imported values shown
        abre(*w, controle);
        QCOMPARE(w->cboGrupo->currentText(), QStringLiteral("O"));
        QCOMPARE(w->cboFatorRH->currentText(), QStringLiteral("Negativo"));
    }

    // Donors by type, from the menu, one row per donor; a row opens the person window on his code.
    void consultaPorTipo()
    {
        entra(QStringLiteral("CAPTACAO"), QStringLiteral("50 |14"), menu.get());
        // This login enables exactly two menu commands.
        QCOMPARE(habilitados(*menu),
                 (QStringList {QStringLiteral("Recepção Paciente/Doador"), QStringLiteral("Consulta Doadores por Imunohematologia")}));
        Bolsa o;
        o.sTipagem = QStringLiteral("L");
        o.grupo = 4;
        o.fatorRh = 1;
        const int bia = pessoa(QStringLiteral("BIA SOUZA"));
        bolsa(bia, o);
        // Two donations from one donor give one row in the result.
        bolsa(bia, o); // two donations, one row
        const int ana = pessoa(QStringLiteral("ANA COSTA"));
        bolsa(ana, o);
        // A person created as a non-donor is left out, and so is CAIO, who has another group. That
        // leaves two rows.
        bolsa(pessoa(QStringLiteral("PACIENTE SO"), false), o); // not a donor
        Bolsa a;
        a.grupo = 1;
        a.fatorRh = 1;
        bolsa(pessoa(QStringLiteral("CAIO")), a);
        bool abriu = false;
        pelaMenu<TfrmConsultaTipagem>(*menu, QStringLiteral("Consulta Doadores por Imunohematologia"),
                                      QStringLiteral("TfrmConsultaTipagem"), [&](TfrmConsultaTipagem *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Consulta de Pacientes por ImunoHematologia"));
            rec->expect(MsgKind::Aviso, QStringLiteral("Selecione o Grupo Sanguineo!"));
            // With no group chosen, presenting is refused.
            QTest::keyClick(w->btnApresentar, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            escolhe(w->cboGrupo, QStringLiteral("AB"));
            escolhe(w->cboFatorRH, QStringLiteral("N"));
            // With a combination no donor has, the window warns and shows no rows.
            rec->expect(MsgKind::Aviso, QStringLiteral("Não ha dados para apresentar!"));
            w->btnApresentar->setFocus();
            QTest::keyClick(w->btnApresentar, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            escolhe(w->cboGrupo, QStringLiteral("O"));
            escolhe(w->cboFatorRH, QStringLiteral("P"));
            QTest::keyClick(w->cboFatorRH, Qt::Key_Return); // Enter moves on to "Apresentar"
            QCOMPARE(QApplication::focusWidget(), w->btnApresentar);
            QTest::keyClick(w->btnApresentar, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            w->qrConsulta.fetchAll();
            QCOMPARE(w->qrConsulta.rowCount(), 2);
            auto *m = w->grdDoadores->model();
            const QStringList titulos = {"Matricula", "Doador", "DDD", "Celular", "Tel. 1", "Tel. 2", "Rec.", "Data Liberado"};
            for (int i = 0; i < titulos.size(); ++i)
                QCOMPARE(m->headerData(i, Qt::Horizontal).toString(), titulos[i]);
            // The rows come out by donor name, so ANA COSTA comes before BIA SOUZA.
            QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("ANA COSTA"));
            QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("BIA SOUZA"));
            QCOMPARE(m->index(0, 0).data().toInt(), ana);
            QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("99999-0000"));
            QCOMPARE(m->index(0, 6).data().toString(), QStringLiteral("Sim"));
            // A search that finds rows moves the focus to the grid.
            QCOMPARE(QApplication::focusWidget(), w->grdDoadores);
            // Down moves to BIA SOUZA's row, whose code the person window must receive.
            QTest::keyClick(w->grdDoadores, Qt::Key_Down);
            // The hook runs when the person window opens. It expects a modal window already set to
            // search by code with the donor's code filled in, but the search itself is started
            // only by F2.
            quandoAbrir<TfrmPaciente>([&abriu, bia](TfrmPaciente *p) {
                abriu = true;
                QCOMPARE(p->windowModality(), Qt::ApplicationModal);
                QVERIFY(p->rbMatricula->isChecked());
                QCOMPARE(p->edtLocMatricula->text(), QString::number(bia));
                // the user starts the search
                QTest::keyClick(p->edtLocMatricula, Qt::Key_F2);
                QCOMPARE(p->qrPacienteDoador.rowCount(), 1);
                p->close();
            });
            QTest::keyClick(w->grdDoadores, Qt::Key_Return);
            // The person window opens after the key press has been handled, so the check polls
            // until the hook has run.
            QTRY_VERIFY(abriu);
        });
        CHECK_MESSAGES(*rec);
    }

    // Without the person window's right the row does not open it.
    void consultaSemDireitoAPessoa()
    {
        // This user holds the query command but not the person window's right.
        entra(QStringLiteral("SOCONSULTA"), QStringLiteral("50"), menu.get());
        Bolsa o;
        o.grupo = 4;
        o.fatorRh = 2;
        bolsa(pessoa(QStringLiteral("OTAVIO")), o);
        auto w = std::make_unique<TfrmConsultaTipagem>();
        w->show();
        escolhe(w->cboGrupo, QStringLiteral("O"));
        escolhe(w->cboFatorRH, QStringLiteral("N"));
        QTest::mouseClick(w->btnApresentar, Qt::LeftButton);
        // The message joins the no-permission text and the name of the refused command.
        rec->expect(MsgKind::Aviso, kMsgSemPermissao + QStringLiteral("Recepção Paciente/Doador"));
        QTest::keyClick(w->grdDoadores, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        // No person window was registered as open.
        QVERIFY(!windowSlot(QStringLiteral("TfrmPaciente")));
    }
};

QTEST_MAIN(TestTipagem)
#include "tst_tipagem.moc"
