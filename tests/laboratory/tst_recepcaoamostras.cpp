// Sample reception by sector: each sector's window opened from its menu command by a
// user holding only that command, driven by keys; the weight of fractionation; bags
// refused; a second reception refused, also when another workstation was first; the
// stamp stored is the one shown.
#include "AuxLaboratorio.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/GuardedWrite.h"
#include "laboratory/RecepcaoAmostras.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace lab;

namespace {
// The same notice covers every bad weight: letters, a negative number, empty text and a cancelled
// dialog.
const QString kPesoInvalido = QStringLiteral("Valor para peso invalido!\rPor favor faça a recepção da bolsa novamente.");

// Answers the weight dialog once it is up: types the text and presses Enter, or cancels it.
void respondePeso(const QString &texto, bool aceita = true)
{
    // The callback first makes sure it has the weight dialog by object name, title and label. Any
    // other dialog is rejected with a warning, so the test does not hang on it. Escape cancels the
    // dialog, which the window treats as an invalid weight.
    quandoAbrir<QInputDialog>([texto, aceita](QInputDialog *d) {
        if (d->objectName() != QLatin1String(TfrmRecepcaoAmostras::kNomeDialogoPeso)
            || d->windowTitle() != QStringLiteral("Digite o peso da bolsa em GR") || d->labelText() != QStringLiteral("Peso Bolsa")) {
            qWarning("unexpected dialog");
            d->reject();
            return;
        }
        if (!aceita) {
            QTest::keyClick(d, Qt::Key_Escape);
            return;
        }
        auto *e = d->findChild<QLineEdit *>();
        QTest::keyClicks(e, texto);
        QTest::keyClick(e, Qt::Key_Return);
    });
}

// Types a bag number and leaves the field with Enter, as the receptionist does.
void leBolsa(TfrmRecepcaoAmostras *w, int numero)
{
    // The idle field shows "0", so its text is selected first so that the typed digits replace it
    // instead of being added to it.
    w->NBolsa->setFocus();
    w->NBolsa->selectAll();
    QTest::keyClicks(w->NBolsa, QString::number(numero));
    QTest::keyClick(w->NBolsa, Qt::Key_Return);
}

// The idle state is every label showing "-", the button disabled and the field back at "0". Tests
// check it after a refusal and after a successful reception.
bool ocioso(const TfrmRecepcaoAmostras *w)
{
    return w->lblSetor->text() == QLatin1String("-") && w->lblDataHora->text() == QLatin1String("-")
        && w->lblPeso->text() == QLatin1String("-") && w->lblResponsavel->text() == QLatin1String("-")
        && !w->btnRecepcionar->isEnabled() && w->NBolsa->text() == QLatin1String("0");
}
} // namespace

class TestRecepcaoAmostras : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;
    std::unique_ptr<TfrmMenuPrincipal> menu;

    // Waits for the window to become active so that the simulated keys reach it. A timeout only
    // warns, and the assertions that follow catch a window that never got focus.
    std::unique_ptr<TfrmRecepcaoAmostras> janela(int setor)
    {
        auto w = std::make_unique<TfrmRecepcaoAmostras>(setor);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("window not active");
        return w;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        // Registers the windows before the menu is built, so that its commands can open them.
        registraJanelas();
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->show();
    }
    void cleanup()
    {
        // The menu goes first, before the recorder and the environment that were in place when it
        // was created.
        menu.reset();
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    void recebeEmCadaSetor_data()
    {
        QTest::addColumn<int>("setor");
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("peso");
        // Only fractionation has a weight. The empty weight in the other rows also means no dialog
        // is answered and COLPESO must stay null.
        QTest::newRow("immunohematology") << 1 << "Recepção de Amostras Imuno." << "44" << "Imunohematologia" << "";
        QTest::newRow("fractionation") << 2 << "Recepção de Amostras Frac." << "45" << "Fracionamento" << "480";
        QTest::newRow("serology") << 3 << "Recepção de Amostras Sorol." << "46" << "Sorologia" << "";
    }
    // From the menu, by keys, as a user with only this sector's command.
    void recebeEmCadaSetor()
    {
        QFETCH(int, setor);
        QFETCH(QString, comando);
        QFETCH(QString, tag);
        QFETCH(QString, nome);
        QFETCH(QString, peso);
        // Logs in a user named SETOR<n> who holds only this sector's tag. The menu must then
        // enable exactly this one command.
        const int usuario = entra(QStringLiteral("SETOR%1").arg(setor), tag, menu.get());
        QCOMPARE(habilitados(*menu), QStringList {comando});
        Bolsa b;
        // No immunohematology reception yet, so whichever sector is tested can receive the bag.
        b.recebidaImuno = false;
        const int controle = bolsa(pessoa(QStringLiteral("ANA LUCIA DOS SANTOS")), b);
        const int numero = nBolsa(controle);
        // The sector's descriptor gives the date and operator columns that this reception must
        // fill.
        const SetorRecepcao &s = *setorRecepcao(setor);
        QDateTime mostrado;
        pelaMenu<TfrmRecepcaoAmostras>(*menu, comando, QStringLiteral("TfrmRecepcaoAmostras"), [&](TfrmRecepcaoAmostras *w) {
            QCOMPARE(w->setor(), setor);
            QCOMPARE(w->windowModality(), Qt::ApplicationModal);
            QCOMPARE(w->windowTitle(), QStringLiteral("Recepção de Amostras"));
            QCOMPARE(w->lblTitulo->text(), nome);
            QVERIFY(ocioso(w));
            QCOMPARE(QApplication::focusWidget(), w->NBolsa);
            // The weight is asked before the bag is looked up, so the answer must be arranged
            // before the number is entered.
            if (!peso.isEmpty())
                respondePeso(peso);
            leBolsa(w, numero);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->lblSetor->text(), nome);
            QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                        .match(w->lblDataHora->text())
                        .hasMatch());
            // Without a weight the label shows "0" and not "-".
            QCOMPARE(w->lblPeso->text(), peso.isEmpty() ? QStringLiteral("0") : peso);
            QCOMPARE(w->lblResponsavel->text(), QStringLiteral("SETOR%1").arg(setor));
            auto *grade = qobject_cast<QStandardItemModel *>(w->DBGrid1->model());
            QCOMPARE(grade->rowCount(), 1);
            // The grid shows one row: the system date, the bag number and the donor's initials.
            QCOMPARE(grade->item(0, 0)->text(), DM->DataSistema.toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(grade->item(0, 1)->text(), QString::number(numero));
            QCOMPARE(grade->item(0, 2)->text(), IniciaisdoNome(QStringLiteral("ANA LUCIA DOS SANTOS")));
            QCOMPARE(grade->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Iniciais Doador"));
            QVERIFY(w->btnRecepcionar->isEnabled());
            // the window's focus: the window manager activates it again after the weight dialog
            QCOMPARE(w->focusWidget(), w->btnRecepcionar);
            // The time shown on screen is kept so it can be compared with the stamp stored when
            // the button is pressed.
            mostrado = QDateTime::fromString(w->lblDataHora->text(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            QTest::keyClick(w->btnRecepcionar, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            QVERIFY(ocioso(w));
            QCOMPARE(w->focusWidget(), w->NBolsa);
        });
        const QVariantHash l = linha(controle);
        QCOMPARE(l.value(s.colunaData).toDateTime(), mostrado);
        QCOMPARE(l.value(s.colunaOperador).toInt(), usuario);
        if (peso.isEmpty())
            QVERIFY(l.value("COLPESO").isNull());
        else
            QCOMPARE(l.value("COLPESO").toDouble(), peso.toDouble());
        // the other sectors are untouched
        for (int outro = 1; outro <= 3; ++outro)
            if (outro != setor) {
                QVERIFY(l.value(setorRecepcao(outro)->colunaData).isNull());
                QVERIFY(l.value(setorRecepcao(outro)->colunaOperador).isNull());
            }
    }

    // One reception per sector; the other sectors still receive the bag.
    void segundaRecepcaoRecusada()
    {
        // No login happens here, so an operator code is set directly for the receptions to record.
        DM->CodUsuarioLogado = 5;
        Bolsa b;
        b.recebidaImuno = false;
        const int controle = bolsa(pessoa(QStringLiteral("BRUNO COSTA")), b);
        {
            // Each window lives in its own block, so it is destroyed before the next one opens.
            // Space presses the button just as Return does.
            auto w = janela(1);
            leBolsa(w.get(), nBolsa(controle));
            QTest::keyClick(w->btnRecepcionar, Qt::Key_Space);
            CHECK_MESSAGES(*rec);
        }
        const QDateTime primeira = linha(controle).value("RECEPCAO_IMUNO").toDateTime();
        QVERIFY(primeira.isValid());
        {
            auto w = janela(1);
            // The second try in the same sector is refused at lookup, leaving the window idle and
            // the first stamp in place.
            rec->expect(MsgKind::Aviso, QStringLiteral("Bolsa já recepcionada!"));
            leBolsa(w.get(), nBolsa(controle));
            CHECK_MESSAGES(*rec);
            QVERIFY(ocioso(w.get()));
            QCOMPARE(QApplication::focusWidget(), w->NBolsa);
        }
        QCOMPARE(linha(controle).value("RECEPCAO_IMUNO").toDateTime(), primeira);
        {
            // Serology still accepts the bag that immunohematology has already received.
            auto w = janela(3);
            leBolsa(w.get(), nBolsa(controle));
            CHECK_MESSAGES(*rec);
            QVERIFY(w->btnRecepcionar->isEnabled());
            QTest::keyClick(w->btnRecepcionar, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
        }
        QVERIFY(!linha(controle).value("RECEPCAO_SOROLOGIA").isNull());
    }

    // The bag accepted on screen, another workstation receives it first: refused, and
    // the other's reception stays.
    void outraEstacaoRecebeuPrimeiro()
    {
        DM->CodUsuarioLogado = 5;
        const int controle = bolsa(pessoa(QStringLiteral("CARLA")));
        auto w = janela(2);
        respondePeso(QStringLiteral("500"));
        leBolsa(w.get(), nBolsa(controle));
        QVERIFY(w->btnRecepcionar->isEnabled());
        const QDateTime outra(DM->DataSistema, QTime(7, 30, 0));
        // The other workstation writes its reception after this window accepted the bag. Only a
        // check made when the button is pressed can catch it.
        exec(QStringLiteral("update DOACOES set RECEPCAO_FRACIONAMENTO = :t, OP_RECEPCAO_FRACIONAMENTO = 77, "
                            "COLPESO = 470 where CONTROLE = :c"),
             {{"t", outra}, {"c", controle}}, &DM->Transacao3);
        rec->expect(MsgKind::Aviso, QStringLiteral("Bolsa já recepcionada!"));
        QTest::keyClick(w->btnRecepcionar, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QVERIFY(ocioso(w.get()));
        const QVariantHash l = linha(controle);
        // The other station's time, operator 77 and weight 470 all stay, and the 500 typed here is
        // not written.
        QCOMPARE(l.value("RECEPCAO_FRACIONAMENTO").toDateTime(), outra);
        QCOMPARE(l.value("OP_RECEPCAO_FRACIONAMENTO").toInt(), 77);
        QCOMPARE(l.value("COLPESO").toDouble(), 470.0);
    }

    // Another workstation is writing the row: nothing written, the screen stays for another try.
    void conflitoMantemATela()
    {
        DM->CodUsuarioLogado = 5;
        Bolsa b;
        b.recebidaImuno = false;
        const int controle = bolsa(pessoa(QStringLiteral("DAVI")), b);
        auto w = janela(1);
        leBolsa(w.get(), nBolsa(controle));
        const QString mostrado = w->lblDataHora->text();
        // An uncommitted update through Transacao3 holds the row while the button is pressed.
        db::Query outra(DM->Transacao3, QStringLiteral("update DOACOES set GS_OBSERVACOES = 'x' where CONTROLE = :c"));
        outra.bind("c", controle).exec();
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QTest::keyClick(w->btnRecepcionar, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        // After the conflict the window keeps the shown time and the enabled button, so the same
        // reception can be tried again.
        QCOMPARE(w->lblDataHora->text(), mostrado);
        QVERIFY(w->btnRecepcionar->isEnabled());
        DM->Transacao3.rollback();
        // Nothing was written during the conflict. After the rollback, a mouse click retries and
        // stores the time first shown.
        QVERIFY(linha(controle).value("RECEPCAO_IMUNO").isNull());
        QTest::mouseClick(w->btnRecepcionar, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        QCOMPARE(linha(controle).value("RECEPCAO_IMUNO").toDateTime(),
                 QDateTime::fromString(mostrado, QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    }

    // The stamp is the time shown when the bag was accepted, not when the button was pressed.
    void carimboEhOMostrado()
    {
        Bolsa b;
        b.recebidaImuno = false;
        const int controle = bolsa(pessoa(QStringLiteral("EVA")), b);
        auto w = janela(1);
        leBolsa(w.get(), nBolsa(controle));
        const QDateTime mostrado = QDateTime::fromString(w->lblDataHora->text(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        // Waiting 1.3 seconds makes the press time differ from the shown time. For example, with
        // 10:00:00 shown, the server reads at least 10:00:01.3 afterwards, so a stamp of 10:00:00
        // is more than a second older.
        QTest::qWait(1300);
        QTest::keyClick(w->btnRecepcionar, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        const QDateTime gravado = linha(controle).value("RECEPCAO_IMUNO").toDateTime();
        QCOMPARE(gravado, mostrado);
        QVERIFY(gravado < DM->DataHoraServidor().addSecs(-1));
    }

    void bolsaInvalida_data()
    {
        QTest::addColumn<QString>("coleta"); // empty: no such bag
        // An empty row uses the number 987654, for which no bag is created. "AG" and "ID" are
        // collection statuses the reception refuses with the same notice.
        QTest::newRow("no such bag") << "";
        QTest::newRow("collection awaiting") << "AG";
        QTest::newRow("collection unfit") << "ID";
    }
    void bolsaInvalida()
    {
        QFETCH(QString, coleta);
        int numero = 987654;
        int controle = 0;
        if (!coleta.isEmpty()) {
            Bolsa b;
            b.sColeta = coleta;
            b.recebidaImuno = false;
            controle = bolsa(pessoa(QStringLiteral("FABIO")), b);
            numero = nBolsa(controle);
        }
        auto w = janela(1);
        rec->expect(MsgKind::Aviso, QStringLiteral("Número de Bolsa invalido!"));
        leBolsa(w.get(), numero);
        CHECK_MESSAGES(*rec);
        QVERIFY(ocioso(w.get()));
        QCOMPARE(QApplication::focusWidget(), w->NBolsa);
        if (controle)
            QVERIFY(linha(controle).value("RECEPCAO_IMUNO").isNull());
        // 0 and an empty field do nothing
        w->NBolsa->setText(QStringLiteral("0"));
        QTest::keyClick(w->NBolsa, Qt::Key_Tab);
        CHECK_MESSAGES(*rec);
        // Alt+F4 leaves
        w->NBolsa->setFocus();
        // Alt+F4 closes the window.
        QTest::keyClick(w->NBolsa, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(!w->isVisible());
    }

    void pesoInvalido_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("letters") << "abc" << true;
        QTest::newRow("negative") << "-5" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("cancelled") << "" << false;
    }
    // The weight is asked first; a bad one stops before any lookup (the bag here does not exist).
    void pesoInvalido()
    {
        QFETCH(QString, texto);
        QFETCH(bool, aceita);
        auto w = janela(2);
        respondePeso(texto, aceita);
        rec->expect(MsgKind::Aviso, kPesoInvalido);
        leBolsa(w.get(), 987654);
        CHECK_MESSAGES(*rec);
        QVERIFY(!w->qrAmostras.isOpen());
        QVERIFY(!w->btnRecepcionar->isEnabled());
        QCOMPARE(w->focusWidget(), w->NBolsa); // the window's focus, given back when it is active again
    }

    // A weight of zero is accepted and stored as 0, not as null, unlike empty text, which is
    // refused.
    void pesoZeroAceito()
    {
        const int controle = bolsa(pessoa(QStringLiteral("GIL")));
        auto w = janela(2);
        respondePeso(QStringLiteral("0"));
        leBolsa(w.get(), nBolsa(controle));
        QCOMPARE(w->lblPeso->text(), QStringLiteral("0"));
        QTest::keyClick(w->btnRecepcionar, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QCOMPARE(linha(controle).value("COLPESO").toDouble(), 0.0);
        QVERIFY(!linha(controle).value("COLPESO").isNull());
    }

    // Immunohematology and serology ask no weight and leave ColPeso alone.
    void semPesoNosOutrosSetores()
    {
        Bolsa b;
        b.recebidaImuno = false;
        const int controle = bolsa(pessoa(QStringLiteral("HELENA")), b);
        // A weight is stored first so the test can show that receptions without a weight leave it
        // as it was.
        exec(QStringLiteral("update DOACOES set COLPESO = 455 where CONTROLE = :c"), {{"c", controle}});
        int dialogos = 0;
        QTimer vigia;
        // Every 10 ms, any visible input dialog is counted and rejected, so an unexpected weight
        // prompt cannot block the test and still makes the count nonzero.
        connect(&vigia, &QTimer::timeout, this, [&dialogos] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QInputDialog *>(t); d && d->isVisible()) {
                    ++dialogos;
                    d->reject();
                }
        });
        vigia.start(10);
        for (int setor : {1, 3}) {
            auto w = janela(setor);
            leBolsa(w.get(), nBolsa(controle));
            QTest::keyClick(w->btnRecepcionar, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
        }
        QCOMPARE(dialogos, 0);
        const QVariantHash l = linha(controle);
        QVERIFY(!l.value("RECEPCAO_IMUNO").isNull() && !l.value("RECEPCAO_SOROLOGIA").isNull());
        QCOMPARE(l.value("COLPESO").toDouble(), 455.0);
    }
};

QTEST_MAIN(TestRecepcaoAmostras)
#include "tst_recepcaoamostras.moc"
