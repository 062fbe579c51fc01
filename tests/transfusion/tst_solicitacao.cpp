// The requests of a patient, opened as the person window opens it (by the window registry with
// the patient's number): a new request dated by the server, the checks in order, an edit kept
// when new or delete is pressed, newest first, delete.
#include "AuxTransfusao.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/Janelas.h"
#include "transfusion/SolicitacaoTransf.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTest>
#include <QTimer>

using namespace auxtr;

namespace {

using aux::digita;

// Picks an entry by typing its start. The wait is longer than the application's keyboard input
// interval, so the typed text begins a new keyboard search instead of being joined to keys typed
// before. The result is not checked here: a wrong pick shows up in the checks that follow.
void escolhe(QComboBox *combo, const QString &text)
{
    combo->setFocus(Qt::TabFocusReason);
    QTest::qWait(qApp->keyboardInputInterval() + 50);
    digita(combo, text);
}

} // namespace

// Each test gets a fresh environment and message recorder from init(). Any message that was not
// expected, or any expected message that was never shown, is reported by cleanup().
class TestSolicitacao : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Expected messages are queued with expect(), together with the answer to give, before the
    // click that shows them. CHECK_MESSAGES then checks them, and whatever problems() still holds
    // at cleanup fails the test.
    std::unique_ptr<MessageRecorder> rec;

private slots:
    // The window registry is filled so that openWindow() and windowSlot() can find the request
    // window by its class name.
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
        rec = std::make_unique<MessageRecorder>();
        registraJanelas();
    }
    // The problems are read before the recorder is destroyed, and the check comes last. A failing
    // QVERIFY2 returns at once, so placing it at the end lets the environment and the global DM
    // and DMRel pointers always be cleared first.
    void cleanup()
    {
        const QString problemas = rec->problems();
        rec.reset();
        env.reset();
        DM = nullptr;
        DMRel = nullptr;
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas));
    }

    // Drives the window as the registry opens it. The checks run from a timer inside the modal
    // loop that openWindow() starts.
    void incluiValidaEdita()
    {
        // There are two patients, so the grid can be shown to hold only the opened patient's
        // requests.
        const int pac = pessoa(QStringLiteral("LUCIA SOLICITA"), kGrupoO, kRhPositivo);
        const int outro = pessoa(QStringLiteral("OUTRO"), kGrupoO, kRhPositivo);
        hospital();
        // This patient gets two requests, dated 2024-01-05 and 2024-03-09. The other patient's
        // request dated 2024-02-01 must not appear in the grid.
        exec(QStringLiteral("insert into Solicitacao_Transf (CodSolicitacao, CodPaciente, Tipo, CodHospital, CodMedico, "
                            "DataSolicitada, Produtos) values (gen_id(CodSolicitacao, 1), :p, 'Transfusao', 1, 2, '2024-01-05', '2 CH')"),
             {{"p", pac}});
        exec(QStringLiteral("insert into Solicitacao_Transf (CodSolicitacao, CodPaciente, Tipo, CodHospital, CodMedico, "
                            "DataSolicitada, Produtos) values (gen_id(CodSolicitacao, 1), :p, 'Reserva', 1, 2, '2024-03-09', '1 PFC')"),
             {{"p", pac}});
        exec(QStringLiteral("insert into Solicitacao_Transf (CodSolicitacao, CodPaciente, Tipo, CodHospital, CodMedico, "
                            "DataSolicitada, Produtos) values (gen_id(CodSolicitacao, 1), :p, 'Reserva', 1, 2, '2024-02-01', 'OUTRO')"),
             {{"p", outro}});
        // a server date unlike the workstation's would show; the server's is the one taken
        const QDate servidor = DM->DataServidor();

        bool percorreu = false;
        // The 50 ms timer fires after openWindow() has entered its modal loop. Until then the
        // window does not exist to be looked up.
        QTimer::singleShot(50, [&] {
            auto *w = qobject_cast<TfrmSolicitacao_Transf *>(windowSlot(QStringLiteral("TfrmSolicitacao_Transf")));
            // Guards the pointer, so the close after the checks runs only if the window is still
            // alive.
            QPointer<TfrmSolicitacao_Transf> guarda(w);
            // The lambda is called at once so that a failing QVERIFY or QCOMPARE returns from it
            // and not from the timer. The close below then still runs and the modal loop ends.
            [&] {
                QVERIFY(w);
                QCOMPARE(w->windowTitle(), QStringLiteral("Solicitção de Transfusão/Reserva"));
                QCOMPARE(w->codPaciente(), pac);
                // the patient's own, newest first
                QCOMPARE(w->grdSolicitacoes->rowCount(), 2);
                // Newest first: row 0 is 09/03/2024. Row 1, column 3 holds the products of the
                // January request.
                QCOMPARE(w->grdSolicitacoes->item(0, 0)->text(), QStringLiteral("09/03/2024"));
                QCOMPARE(w->grdSolicitacoes->item(1, 3)->text(), QStringLiteral("2 CH"));

                // Pressing new enters insertion, puts the focus on the date, proposes the server's
                // date and the kind "Reserva".
                QTest::mouseClick(w->btnIncluir, Qt::LeftButton);
                QCOMPARE(w->estado(), TfrmSolicitacao_Transf::Estado::Insercao);
                QCOMPARE(QApplication::focusWidget(), w->edtData);
                QCOMPARE(w->edtData->text(), servidor.toString(QStringLiteral("dd/MM/yyyy")));
                QCOMPARE(w->cboTipo->currentText(), QStringLiteral("Reserva"));
                // new again keeps the edit: the focus goes to save
                QTest::mouseClick(w->btnIncluir, Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), w->btnSalvar);
                QTest::mouseClick(w->btnExcluir, Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), w->btnSalvar);
                QCOMPARE(w->estado(), TfrmSolicitacao_Transf::Estado::Insercao);

                // The hospital is the first field found empty. The refusal puts the focus on that
                // field and the request stays in insertion.
                rec->expect(MsgKind::Aviso, QStringLiteral("O Campo Hospital deve ser preenchido!"));
                QTest::mouseClick(w->btnSalvar, Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), w->cboHospital);
                escolhe(w->cboHospital, QStringLiteral("Hospital Geral"));
                escolhe(w->cboMedico, QStringLiteral("Dr. Carlos"));
                // every field but the products filled: refused
                rec->expect(MsgKind::Aviso, QStringLiteral("O Campo Quant./Produtos deve ser preenchido!"));
                QTest::mouseClick(w->btnSalvar, Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), w->memProdutos);
                QTest::keyClicks(w->memProdutos, QStringLiteral("3 CH, 2 PFC"));
                // With the products typed, the save succeeds. The window returns to browsing with
                // the focus on new.
                QTest::mouseClick(w->btnSalvar, Qt::LeftButton);
                CHECK_MESSAGES(*rec);
                QCOMPARE(w->estado(), TfrmSolicitacao_Transf::Estado::Consulta);
                QCOMPARE(QApplication::focusWidget(), w->btnIncluir);
                // The saved row must carry the typed products, the proposed kind, and the
                // physician picked by typing "Dr. Carlos".
                QCOMPARE(valor(QStringLiteral("select count(*) from Solicitacao_Transf where CodPaciente = :x and "
                                              "Produtos = '3 CH, 2 PFC' and Tipo = 'Reserva' and CodMedico = 2"), pac).toInt(), 1);
                QCOMPARE(valor(QStringLiteral("select DataSolicitada from Solicitacao_Transf where Produtos = '3 CH, 2 PFC'")).toDate(),
                         servidor);
                // The new request is dated the server's day, which is later than the 2024 rows, so
                // it is listed first.
                QCOMPARE(w->grdSolicitacoes->rowCount(), 3);
                QCOMPARE(w->grdSolicitacoes->item(0, 3)->text(), QStringLiteral("3 CH, 2 PFC"));

                // an edit of the kind, then the oldest deleted
                escolhe(w->cboTipo, QStringLiteral("Transf"));
                QCOMPARE(w->estado(), TfrmSolicitacao_Transf::Estado::Edicao);
                QTest::mouseClick(w->btnSalvar, Qt::LeftButton);
                QCOMPARE(valor(QStringLiteral("select Tipo from Solicitacao_Transf where Produtos = '3 CH, 2 PFC'")).toString(),
                         QStringLiteral("Transfusao"));
                // With three rows ordered newest first, row 2 is the 2024-01-05 request, whose
                // products are "2 CH".
                w->grdSolicitacoes->setCurrentCell(2, 0);
                // The deletion is confirmed with "Sim". The following queries check that only that
                // row is gone.
                rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente excluir Solicitação?"), true);
                QTest::mouseClick(w->btnExcluir, Qt::LeftButton);
                CHECK_MESSAGES(*rec);
                QCOMPARE(valor(QStringLiteral("select count(*) from Solicitacao_Transf where CodPaciente = :x"), pac).toInt(), 2);
                QCOMPARE(valor(QStringLiteral("select count(*) from Solicitacao_Transf where Produtos = '2 CH'")).toInt(), 0);
                percorreu = true;
            }();
            if (guarda)
                guarda->close();
        });
        // Opens the window modally with the patient number as a string. The call returns once the
        // timer's code has closed the window.
        openWindow(QStringLiteral("TfrmSolicitacao_Transf"), nullptr, OpenMode::Modal, QString::number(pac));
        QVERIFY(percorreu);
    }

    // Bad input on a new request: its message, the focus on the field, nothing written and the
    // request still being entered. A text of exactly the limit is saved whole.
    void entradaInvalidaNaoGrava_data()
    {
        QTest::addColumn<QString>("data");      // typed over the date, digits only; "-": left as proposed
        QTest::addColumn<int>("tamanho");       // of the products text
        QTest::addColumn<QString>("mensagem");  // empty: saved
        QTest::newRow("data apagada") << QString() << 10 << kMsgDataSolicitadaVazia;
        QTest::newRow("dia que nao existe") << QStringLiteral("31022025") << 10 << kMsgDataSolicitadaInvalida;
        QTest::newRow("mes 13") << QStringLiteral("01132025") << 10 << kMsgDataSolicitadaInvalida;
        QTest::newRow("data pela metade") << QStringLiteral("1205") << 10 << kMsgDataSolicitadaInvalida;
        QTest::newRow("produtos acima do limite") << QStringLiteral("-") << kTamanhoMaximoTexto + 1 << kMsgProdutosGrande;
        QTest::newRow("produtos no limite") << QStringLiteral("-") << kTamanhoMaximoTexto << QString();
    }
    // Builds the window directly for the patient. WA_DeleteOnClose frees it on close.
    void entradaInvalidaNaoGrava()
    {
        QFETCH(QString, data);
        QFETCH(int, tamanho);
        QFETCH(QString, mensagem);
        const int pac = pessoa(QStringLiteral("PACIENTE DIGITA"), kGrupoO, kRhPositivo);
        hospital();
        auto *w = new TfrmSolicitacao_Transf(pac);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(w->btnIncluir, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w->edtData);
        // A "-" row keeps the proposed date. Any other row clears the field and types its digits
        // from position 0, so the input mask receives them in order.
        if (data != QLatin1String("-")) {
            w->edtData->selectAll();
            QTest::keyClick(w->edtData, Qt::Key_Delete);
            w->edtData->setCursorPosition(0);
            QTest::keyClicks(w->edtData, data);
        }
        escolhe(w->cboHospital, QStringLiteral("Hospital Geral"));
        escolhe(w->cboMedico, QStringLiteral("Dr. Carlos"));
        // a pasted text
        const QString produtos = QStringLiteral("2 CH ").repeated(tamanho / 5 + 1).left(tamanho);
        w->memProdutos->setFocus();
        // Inserted in one call, as a paste would be, instead of key by key.
        w->memProdutos->insertPlainText(produtos);
        // An empty message means the save must succeed, so nothing is expected.
        if (!mensagem.isEmpty())
            rec->expect(MsgKind::Aviso, mensagem);
        QTest::mouseClick(w->btnSalvar, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        const int gravadas = valor(QStringLiteral("select count(*) from Solicitacao_Transf where CodPaciente = :x"), pac).toInt();
        if (mensagem.isEmpty()) {
            QCOMPARE(gravadas, 1);
            QCOMPARE(valor(QStringLiteral("select Produtos from Solicitacao_Transf where CodPaciente = :x"), pac).toString(),
                     produtos);
        } else {
            QCOMPARE(gravadas, 0);
            QCOMPARE(w->estado(), TfrmSolicitacao_Transf::Estado::Insercao);
            // A text that is too long puts the focus on the products. Each date refusal puts it on
            // the date.
            QCOMPARE(QApplication::focusWidget(), mensagem == kMsgProdutosGrande ? static_cast<QWidget *>(w->memProdutos)
                                                                                  : static_cast<QWidget *>(w->edtData));
        }
        // Drops the request still being entered in the refused rows before the window is closed.
        w->discardEdits();
        w->close();
    }

    // The date's calendar, by keyboard: Alt+Down opens it on the date shown, titled
    // "Selecione a Data"; a day further and Enter type it into the field, and it is saved.
    void calendarioDaData()
    {
        const int pac = pessoa(QStringLiteral("PACIENTE CALENDARIO"), kGrupoO, kRhPositivo);
        hospital();
        auto *w = new TfrmSolicitacao_Transf(pac);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(w->btnIncluir, Qt::LeftButton);
        w->edtData->selectAll();
        QTest::keyClick(w->edtData, Qt::Key_Delete);
        w->edtData->setCursorPosition(0);
        // Types 10/03/2025 over the proposed date.
        QTest::keyClicks(w->edtData, QStringLiteral("10032025"));
        QCOMPARE(w->btnCalendario->toolTip(), QStringLiteral("Selecione a Data"));
        // Alt+Down in the date field opens the calendar popup.
        QTest::keyClick(w->edtData, Qt::Key_Down, Qt::AltModifier);
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("tituloCalendario"))->text(), QStringLiteral("Selecione a Data"));
        auto *cal = popup->findChild<QCalendarWidget *>();
        QVERIFY(cal);
        // The calendar opens on the date shown in the field.
        QCOMPARE(cal->selectedDate(), QDate(2025, 3, 10));
        // Keys go to the calendar's focus proxy when it has one, since that widget is the one that
        // handles day navigation.
        QWidget *dias = cal->focusProxy() ? cal->focusProxy() : cal;
        // Right moves the selection from the 10th to the 11th. Return then accepts it.
        QTest::keyClick(dias, Qt::Key_Right);
        QTest::keyClick(dias, Qt::Key_Return);
        // Waits until the popup is gone before reading the field.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(w->edtData->text(), QStringLiteral("11/03/2025"));
        QCOMPARE(QApplication::focusWidget(), w->edtData);
        escolhe(w->cboHospital, QStringLiteral("Hospital Geral"));
        escolhe(w->cboMedico, QStringLiteral("Dr. Carlos"));
        w->memProdutos->setFocus();
        QTest::keyClicks(w->memProdutos, QStringLiteral("1 CH"));
        QTest::mouseClick(w->btnSalvar, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        // The date picked in the calendar, 2025-03-11, is the date stored.
        QCOMPARE(valor(QStringLiteral("select DataSolicitada from Solicitacao_Transf where CodPaciente = :x"), pac).toDate(),
                 QDate(2025, 3, 11));
        w->close();
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets and popups need.
QTEST_MAIN(TestSolicitacao)
#include "tst_solicitacao.moc"
