// The self-exclusion vote: the start and vote views, the six answer keys, the donation
// the vote goes to, two voting stations at once, and the end of the program when the
// window closes.
#include "AuxTriagem.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/TextoErro.h"
#include "core/Janelas.h"
#include "core/MenuPrincipal.h"
#include "screening/AutoExclusao.h"
#include "screening/RegrasTriagem.h"
#include "screening/TriagemBanco.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace aux;

namespace {
const QString kOutraEstacao = QStringLiteral(
    "Este registro foi alterado por outra estação de trabalho antes desta.\rNada foi gravado: "
    "atualize a tela e repita a operação.");

// An approved donation waiting for its vote.
int aprovada(const QString &nome, const QDate &data = QDate(), const QTime &hora = QTime(8, 0))
{
    DoacaoTriagem d;
    d.striagem = QStringLiteral("L");
    d.data = data;
    d.hora = hora;
    return doacaoAguardando(nome, d);
}

QVariant voto(int controle) { return coluna(controle, QStringLiteral("AUTOEXCLUSAO")); }

// Where a key typed in the window goes.
QWidget *foco(QWidget *w) { return w->focusWidget() ? w->focusWidget() : w; }
} // namespace

class TestAutoExclusao : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;

    std::unique_ptr<TfrmAutoExclusao> janela()
    {
        auto w = std::make_unique<TfrmAutoExclusao>();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("vote window not active");
        return w;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
    }
    void cleanup()
    {
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    void vistas()
    {
        const int cod = aprovada(QStringLiteral("SILVIA VOTANTE"));
        auto w = janela();
        QCOMPARE(w->windowTitle(), QStringLiteral("Voto de Auto Exclusão"));
        QVERIFY(!w->emVoto());
        QCOMPARE(w->lblPressione->text(), QStringLiteral("Pressione o Botão"));
        QCOMPARE(w->lblAzul->text(), QStringLiteral("Azul"));
        QCOMPARE(w->lblIniciar->text(), QStringLiteral("para iniciar o voto de Auto-Exclusão"));
        if (const QString pasta = qEnvironmentVariable("CRUORIX_KEEP_PRINTS"); !pasta.isEmpty()) {
            QDir().mkpath(pasta);
            w->grab().save(pasta + QStringLiteral("/TfrmAutoExclusao-inicio.png"));
        }
        // the vote keys mean nothing on the start view
        QTest::keyClick(w.get(), Qt::Key_9);
        QVERIFY(voto(cod).isNull());

        QTest::keyClick(foco(w.get()), Qt::Key_Return);
        QVERIFY(w->emVoto());
        QCOMPARE(w->doacaoEmVoto(), cod);
        QCOMPARE(w->lblDoador->text(), QStringLiteral("SILVIA VOTANTE"));
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->edtResposta));
        const QStringList linhas = w->memPergunta->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(linhas, QStringList({"VOTO DE AUTO-EXCLUSÃO", "NOS ÚLTIMOS 12 MESES, VOCÊ:", "* ESTEVE PRESO",
                                      "* USOU DROGAS INJETÁVEIS", "* FEZ SEXO COM VÁRIOS PARCEIRO(A)S",
                                      "DIANTE DISTO, RESPONDA:",
                                      "OUTRA PESSOAS PODE RECEBER SEU SANGUE COM SEGURANÇA?"}));
        QVERIFY(w->memPergunta->isReadOnly());
        QCOMPARE(w->lblSim->text(), QStringLiteral("Sim"));
        QCOMPARE(w->lblNao->text(), QStringLiteral("Não"));
        QVERIFY(w->lblSim->x() < w->lblNao->x()); // "Sim" on the left, "Não" on the right
        if (const QString pasta = qEnvironmentVariable("CRUORIX_KEEP_PRINTS"); !pasta.isEmpty()) {
            QDir().mkpath(pasta);
            w->grab().save(pasta + QStringLiteral("/TfrmAutoExclusao-voto.png"));
        }
        // Enter in the vote view does nothing
        QTest::keyClick(w->edtResposta, Qt::Key_Return);
        QVERIFY(w->emVoto());
        QVERIFY(voto(cod).isNull());
        CHECK_MESSAGES(*rec);
    }

    // Only 1, 4, 7 ("N") and 3, 6, 9 ("S") record a vote; the keypad counts the same.
    void teclas_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<bool>("teclado");  // keypad
        QTest::addColumn<QString>("voto");  // empty: nothing recorded
        QTest::newRow("9") << int(Qt::Key_9) << false << "S";
        QTest::newRow("7") << int(Qt::Key_7) << false << "N";
        QTest::newRow("3 keypad") << int(Qt::Key_3) << true << "S";
        QTest::newRow("6") << int(Qt::Key_6) << false << "S";
        QTest::newRow("1 keypad") << int(Qt::Key_1) << true << "N";
        QTest::newRow("4") << int(Qt::Key_4) << false << "N";
        QTest::newRow("5") << int(Qt::Key_5) << false << "";
        QTest::newRow("5 keypad") << int(Qt::Key_5) << true << "";
        QTest::newRow("0") << int(Qt::Key_0) << false << "";
        QTest::newRow("2") << int(Qt::Key_2) << false << "";
        QTest::newRow("8") << int(Qt::Key_8) << false << "";
        QTest::newRow("S") << int(Qt::Key_S) << false << "";
        QTest::newRow("N") << int(Qt::Key_N) << false << "";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << "";
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << false << "";
    }
    void teclas()
    {
        QFETCH(int, tecla);
        QFETCH(bool, teclado);
        QFETCH(QString, voto);
        const int cod = aprovada(QStringLiteral("TIAGO TECLA"));
        auto w = janela();
        QTest::keyClick(foco(w.get()), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(w->emVoto());
        QTest::keyClick(w->edtResposta, Qt::Key(tecla), teclado ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(::voto(cod).toString(), voto);
        QCOMPARE(::voto(cod).isNull(), voto.isEmpty());
        QCOMPARE(w->edtResposta->text(), QString()); // nothing typed shows
        // a vote brings the start view back for the next donor; a stray key keeps the question
        QCOMPARE(w->emVoto(), voto.isEmpty());
        if (!voto.isEmpty()) {
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->panInicio));
            // no one else waiting: Enter does nothing
            QTest::keyClick(foco(w.get()), Qt::Key_Return);
            QVERIFY(!w->emVoto());
        }
        CHECK_MESSAGES(*rec);
    }

    // The vote goes to the oldest donation waiting; donations up to 31/07/2007 never wait.
    void doacaoMaisAntiga()
    {
        aprovada(QStringLiteral("ANTES DO VOTO"), QDate(2007, 7, 31));
        const int nova = aprovada(QStringLiteral("URSULA NOVA"), DM->DataSistema, QTime(10, 0));
        const int velha = aprovada(QStringLiteral("VALTER VELHO"), DM->DataSistema, QTime(9, 0));
        const int ontem = aprovada(QStringLiteral("WAGNER ONTEM"), DM->DataSistema.addDays(-1), QTime(15, 0));
        DoacaoTriagem rejeitada;
        rejeitada.striagem = QStringLiteral("ID");
        const int rej = doacaoAguardando(QStringLiteral("XAVIER REJEITADO"), rejeitada);
        auto w = janela();
        QStringList ordem;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(foco(w.get()), Qt::Key_Return);
            ordem << w->lblDoador->text();
            QTest::keyClick(w->edtResposta, Qt::Key_7);
        }
        QCOMPARE(ordem, QStringList({"WAGNER ONTEM", "VALTER VELHO", "URSULA NOVA"}));
        for (int c : {nova, velha, ontem})
            QCOMPARE(voto(c).toString(), QStringLiteral("N"));
        QVERIFY(voto(rej).isNull());
        QTest::keyClick(foco(w.get()), Qt::Key_Return);
        QVERIFY(!w->emVoto());
        CHECK_MESSAGES(*rec);
    }

    // Two voting stations at once: each vote lands on its own donation, none is voted twice.
    void duasEstacoes_data()
    {
        QTest::addColumn<bool>("outraComitou"); // the other station committed before this one votes
        QTest::newRow("other station still writing") << false;
        QTest::newRow("other station committed") << true;
    }
    void duasEstacoes()
    {
        QFETCH(bool, outraComitou);
        const int x = aprovada(QStringLiteral("YARA PRIMEIRA"), DM->DataSistema, QTime(8, 0));
        const int y = aprovada(QStringLiteral("ZECA SEGUNDO"), DM->DataSistema, QTime(8, 5));
        db::Database outra;
        outra.connect({env->dbPath, QStringLiteral("SYSDBA"), QString()});
        db::Transaction trB(outra, QStringLiteral("voto2"));

        // both stations show the same donor
        auto w = janela();
        QTest::keyClick(foco(w.get()), Qt::Key_Return);
        QCOMPARE(w->doacaoEmVoto(), x);
        const auto pendenteB = LocalizaVotoPendente(trB);
        QVERIFY(pendenteB);
        QCOMPARE(pendenteB->controle, x);
        // station B records "N" first
        RegistraVoto(trB, x, QStringLiteral("N"));
        if (outraComitou)
            trB.commitRetaining();
        // this station's "S" is refused: back to the start, for the donor to begin again
        rec->expect(MsgKind::Alerta, kOutraEstacao);
        QTest::keyClick(w->edtResposta, Qt::Key_9);
        CHECK_MESSAGES(*rec);
        QVERIFY(!w->emVoto());
        if (!outraComitou)
            trB.commitRetaining();
        QCOMPARE(voto(x).toString(), QStringLiteral("N"));
        QVERIFY(voto(y).isNull());
        // the next Enter finds the other donation, and the vote lands there
        QTest::keyClick(foco(w.get()), Qt::Key_Return);
        QCOMPARE(w->doacaoEmVoto(), y);
        QCOMPARE(w->lblDoador->text(), QStringLiteral("ZECA SEGUNDO"));
        QTest::keyClick(w->edtResposta, Qt::Key_9);
        QCOMPARE(voto(x).toString(), QStringLiteral("N"));
        QCOMPARE(voto(y).toString(), QStringLiteral("S"));
        // a vote already cast is never written again
        try {
            RegistraVoto(trB, y, QStringLiteral("N"));
            QFAIL("a second vote on one donation was written");
        } catch (const db::DbError &e) {
            QVERIFY(e.isStaleRow());
        }
        trB.rollback();
        QCOMPARE(voto(y).toString(), QStringLiteral("S"));
        CHECK_MESSAGES(*rec);
    }

    // A failure other than another station keeps the question on the screen.
    void falhaMantemAPergunta()
    {
        const int cod = aprovada(QStringLiteral("BETO FALHA"));
        auto w = janela();
        QTest::keyClick(foco(w.get()), Qt::Key_Return);
        QVERIFY(w->emVoto());
        // the donation is gone meanwhile (a stale row: back to the start)
        db::Query apaga(DM->Transacao1, QStringLiteral("delete from Doacoes where Controle = :c"));
        apaga.bind("c", cod).exec();
        DM->Transacao1.commitRetaining();
        rec->expect(MsgKind::Alerta, kOutraEstacao);
        QTest::keyClick(w->edtResposta, Qt::Key_3);
        QVERIFY(!w->emVoto());
        // the database unreachable: the message of the window, and the question stays
        const int outro = aprovada(QStringLiteral("CELIA QUEDA"));
        QTest::keyClick(foco(w.get()), Qt::Key_Return);
        QCOMPARE(w->doacaoEmVoto(), outro);
        DM->Cruorix.disconnect();
        rec->expect(MsgKind::Alerta);
        QTest::keyClick(w->edtResposta, Qt::Key_3);
        CHECK_MESSAGES(*rec);
        QVERIFY(rec->lastText() == kMsgErroVoto
                || rec->lastText() == kMsgSemConexao);
        QVERIFY(w->emVoto());
    }

    // Opened from its menu command by a user with the screening rights; closing it ends the program.
    void fecharEncerraOPrograma()
    {
        registraJanelas();
        TfrmMenuPrincipal menu(false);
        menu.show();
        menu.aplicaPermissoes(QStringLiteral("55 |15 |51"));
        QSignalSpy fim(&menu, &TfrmMenuPrincipal::encerrarPrograma);
        const int cod = aprovada(QStringLiteral("DORA ULTIMA"));
        bool rodou = false;
        QTimer::singleShot(0, &menu, [&] {
            auto *w = qobject_cast<TfrmAutoExclusao *>(windowSlot(QStringLiteral("TfrmAutoExclusao")));
            if (!w || !QTest::qWaitForWindowActive(w))
                return;
            rodou = true;
            QVERIFY(w->isModal());
            QTest::keyClick(foco(w), Qt::Key_Return);
            QTest::keyClick(w->edtResposta, Qt::Key_1);
            QCOMPARE(fim.count(), 0); // voting does not end anything
            QTest::keyClick(foco(w), Qt::Key_F4, Qt::AltModifier);
        });
        menu.comando(QStringLiteral("Voto de Auto-Exclusão"))->trigger();
        QVERIFY(rodou);
        QTRY_COMPARE(fim.count(), 1);
        QTRY_VERIFY(!windowSlot(QStringLiteral("TfrmAutoExclusao")));
        QCOMPARE(voto(cod).toString(), QStringLiteral("N"));
        CHECK_MESSAGES(*rec);
    }
};

QTEST_MAIN(TestAutoExclusao)
#include "tst_autoexclusao.moc"
