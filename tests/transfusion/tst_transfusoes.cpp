// The transfusion record window driven by keys: opened from its menu command by a user with
// the transfusion right only, the patient found, a record started and saved, bags issued line
// by line (a refused one with its message), the line situation reaching stock, finishing and
// reopening.
#include "AuxTransfusao.h"
#include "FichaExportacao.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/Acesso.h"
#include "core/Janelas.h"
#include "core/MenuPrincipal.h"
#include "core/Senha.h"
#include "transfusion/Transfusoes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>
#include <QRegularExpression>

using namespace auxtr;

namespace {

// Password of the user created by usuarioTransfusional(). It is typed into the login window in
// doMenuAoLancamentoPorTeclado().
const QString kSenha = QStringLiteral("tr4nsf");

using aux::digita;
using aux::quandoAbrir;

// Picks an item of a drop-down list by typing its start.
void escolhe(QComboBox *combo, const QString &text)
{
    combo->setFocus(Qt::TabFocusReason);
    QTest::qWait(qApp->keyboardInputInterval() + 50);
    digita(combo, text);
    // On failure this returns from the helper only, and the caller carries on. The message shows
    // the text the combo actually took.
    QVERIFY2(combo->currentText().startsWith(text), qPrintable(combo->currentText()));
}

void digitaNoCampo(QLineEdit *e, const QString &text)
{
    e->setFocus(Qt::TabFocusReason);
    e->selectAll();
    QTest::keyClicks(e, text);
}


// Creates the user with this file's password and the "42" right. The menu test expects exactly the
// commands tagged 42 to be enabled for this user. The returned code is kept in tecnico.
int usuarioTransfusional(const QString &nome)
{
    return aux::criaUsuario(nome, kSenha, QStringLiteral("42"), QStringLiteral("Transfusional"));
}

} // namespace

// Drives TfrmTransfusoes by keys and clicks and checks the rows it writes. Each test starts with a
// fresh environment, recorder, transfusion user and hospital.
class TestTransfusoes : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Messages are queued with expect(), with the answer to give, before the action that shows
    // them. CHECK_MESSAGES checks them, and problems() left at cleanup fail the test.
    std::unique_ptr<MessageRecorder> rec;
    // Code of the user created in init(). Lines saved by lancaBolsa() name this user as
    // responsible by picking "TEC".
    int tecnico = 0;

    // Issues a bag on a new line by keys; the messages expected are set by the caller.
    void lancaBolsa(TfrmTransfusoes *w, const Bolsa &b, const QString &situacao, bool salva = true)
    {
        // Opens a new line. The focus must start on the product field, and Return moves it to the
        // bag number.
        QTest::mouseClick(w->btnIncluirProd, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w->edtBolsaProduto);
        QTest::keyClicks(w->edtBolsaProduto, QString::number(b.codEstoque));
        QTest::keyClick(w->edtBolsaProduto, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->edtBolsaColeta);
        // Selects the proposed text first, so the typed bag number replaces it.
        w->edtBolsaColeta->selectAll();
        QTest::keyClicks(w->edtBolsaColeta, QString::number(b.nBolsa));
        QTest::keyClick(w->edtBolsaColeta, Qt::Key_Return); // leaving it runs the checks
        // Stops right after the bag is read. The caller can then check a question's outcome or
        // fill the line's fields itself.
        if (!salva)
            return;
        // The situation and the three responsibles are picked by typing the start of each entry.
        // "TEC" matches the technician created in init().
        escolhe(w->cboSituacaoLinha, situacao);
        escolhe(w->cboRespPC, QStringLiteral("TEC"));
        escolhe(w->cboRespTransf, QStringLiteral("TEC"));
        escolhe(w->cboRespLib, QStringLiteral("TEC"));
        QTest::mouseClick(w->btnSalvarProd, Qt::LeftButton);
    }

private slots:
    // The technician and the hospital are created before any window opens, so their lists can
    // offer them.
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
        rec = std::make_unique<MessageRecorder>();
        tecnico = usuarioTransfusional(QStringLiteral("TECNICA TRANSFUSIONAL"));
        hospital();
    }
    // Problems are read before the recorder is destroyed. The check comes last, because a failing
    // QVERIFY2 returns at once and would otherwise skip clearing the environment and the global DM
    // and DMRel.
    void cleanup()
    {
        const QString problemas = rec->problems();
        rec.reset();
        env.reset();
        DM = nullptr;
        DMRel = nullptr;
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas));
    }

    void doMenuAoLancamentoPorTeclado()
    {
        // The menu command opens the window through the registry, so the registry must be filled
        // first.
        registraJanelas();
        const int pac = pessoa(QStringLiteral("MARIA DAS DORES"), kGrupoA, kRhPositivo);
        // An O+ bag fits the A+ patient. A B+ bag is the one refused below.
        Unidade compat;
        compat.grupo = kGrupoO;
        compat.rh = kRhPositivo;
        const Bolsa boa = bolsa(compat);
        Unidade incompat;
        incompat.grupo = kGrupoB;
        incompat.rh = kRhPositivo;
        const Bolsa ruim = bolsa(incompat);

        TfrmMenuPrincipal menu(false);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // Answers the login window when it opens. The name is typed in lower case while the user
        // was created in upper case, and the login is still expected to succeed.
        quandoAbrir<TfrmAcesso>([](TfrmAcesso *a) {
            a->edtUsuario->setFocus();
            QTest::keyClicks(a->edtUsuario, QStringLiteral("tecnica transfusional"));
            QTest::keyClick(a->edtUsuario, Qt::Key_Return);
            QTest::keyClicks(a->edtSenha, kSenha);
            QTest::keyClick(a->edtSenha, Qt::Key_Return);
        });
        QVERIFY(menu.mostraLogin());
        // After login, each command is enabled exactly when its "tag" property equals the user's
        // right, 42.
        for (QAction *a : menu.comandos())
            QCOMPARE(a->isEnabled(), a->property("tag").toInt() == 42);
        QAction *cmd = menu.comando(QStringLiteral("Lancamento Transfusional"));
        QVERIFY(cmd && cmd->isEnabled());

        bool percorreu = false;
        quandoAbrir<TfrmTransfusoes>([&](TfrmTransfusoes *w) {
            QPointer<TfrmTransfusoes> guarda(w);
            // a loaded machine may still be activating the window: the window's own focus
            // widget is what the keys go to
            w->activateWindow();
            QTest::qWaitForWindowActive(w, 3000);
            // Called at once, so a failing check returns from this lambda only and the closing
            // code below still runs.
            [&] {
                QCOMPARE(w->windowTitle(), QStringLiteral("Transfusões"));
                // The record tab stays disabled until a patient is found.
                QVERIFY(!w->pages->isTabEnabled(1));
                // find by number, F2
                w->edtMatricula->setFocus();
                QTest::keyClicks(w->edtMatricula, QString::number(pac));
                // F2 in the number field finds the patient. This disables find, shows new, and
                // lists no records yet.
                QTest::keyClick(w->edtMatricula, Qt::Key_F2);
                QCOMPARE(w->codPessoa(), pac);
                QVERIFY(!w->btnLocalizar->isEnabled());
                QVERIFY(w->btnNovo->isVisible());
                QCOMPARE(w->grdTransfusoes->rowCount(), 0);

                // a new record: screenings start "Negativo"
                QTest::mouseClick(w->btnNovo, Qt::LeftButton);
                QCOMPARE(w->pages->currentIndex(), 1);
                QCOMPARE(w->focusWidget(), w->edtCID);
                QCOMPARE(w->cboAnticorpo1->currentText(), QStringLiteral("Negativo"));
                QCOMPARE(w->lblSituacao->text(), QStringLiteral("Pendente"));
                QTest::keyClicks(w->edtCID, QStringLiteral("D64"));
                // saved without a physician: refused in order
                escolhe(w->cboConvenio, QStringLiteral("Part"));
                escolhe(w->cboHospital, QStringLiteral("Hospital Geral"));
                // The physician is the first empty field found when F11 saves. The refusal moves
                // the focus to it.
                rec->expect(MsgKind::Aviso, QStringLiteral("O Campo Médico Deve ser preenchido!"));
                QTest::keyClick(w->focusWidget(), Qt::Key_F11);
                QCOMPARE(w->focusWidget(), w->cboMedico);
                escolhe(w->cboMedico, QStringLiteral("Dra. Ana"));
                // The CRM label is filled from the chosen physician.
                QCOMPARE(w->lblCRM->text(), QStringLiteral("CRM-BA 14231"));
                // going to the products before saving is refused
                rec->expect(MsgKind::Aviso, QStringLiteral("Antes de lançar ou alterar produtos, salve a ficha principal de transfusão!"));
                w->pages->setCurrentIndex(2);
                QCOMPARE(w->pages->currentIndex(), 1);
                w->edtDataTransf->setFocus(Qt::TabFocusReason);
                w->edtDataTransf->setCursorPosition(0);
                // Today's date is typed as digits from position 0 into the date mask.
                QTest::keyClicks(w->edtDataTransf, QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
                QTest::keyClick(w->focusWidget(), Qt::Key_F11);
                CHECK_MESSAGES(*rec);
                // After the save the window holds the new record's code. The row is stored as
                // "Pendente" with the typed CID.
                QVERIFY(w->codTransfusao() > 0);
                const int t = w->codTransfusao();
                QCOMPARE(valor(QStringLiteral("select Situacao from Transfusoes where Controle = :x"), t).toString(),
                         QStringLiteral("Pendente"));
                QCOMPARE(valor(QStringLiteral("select CID from Transfusoes where Controle = :x"), t).toString(), QStringLiteral("D64"));

                // products: none yet, the entry panel shows
                w->pages->setCurrentIndex(2);
                QVERIFY(w->panEntrada->isVisible());

                // a B+ bag for an A+ patient is asked on leaving "Bolsa Coleta"; "Não" takes nothing
                rec->expect(MsgKind::Confirma, kMsgIncompativelABORh.arg(QString::number(ruim.nBolsa), QStringLiteral("B+"),
                                                                         QStringLiteral("MARIA DAS DORES"), QStringLiteral("A+")),
                            false);
                lancaBolsa(w, ruim, QString(), false);
                CHECK_MESSAGES(*rec);
                QVERIFY(rec->shown().last().padraoNao);
                QCOMPARE(w->edtBolsaProduto->text(), QStringLiteral("0"));
                QCOMPARE(w->focusWidget(), w->edtBolsaProduto);
                QVERIFY(w->lblProduto->text().isEmpty());
                // The line is cancelled, and the refused bag stays free in stock.
                QTest::mouseClick(w->btnCancelarProd, Qt::LeftButton);
                QCOMPARE(estoque(ruim.codEstoque, "SITUACAO").toString(), QStringLiteral("Liberada"));

                // the O+ bag issued as used: the stock row follows
                lancaBolsa(w, boa, QStringLiteral("Utilizado"));
                CHECK_MESSAGES(*rec);
                QCOMPARE(w->grdProdutos->rowCount(), 1);
                QCOMPARE(w->grdProdutos->item(0, 6)->text(), QStringLiteral("Utilizado"));
                QCOMPARE(estoque(boa.codEstoque, "SITUACAO").toString(), QStringLiteral("Utilizado"));
                QCOMPARE(estoque(boa.codEstoque, "CODTRANSFUSAO").toInt(), t);
                QCOMPARE(valor(QStringLiteral("select CodResponsavel1 from Trans_Produto where CodTransfusao = :x"), t).toInt(), tecnico);

                // finishing, then reopening
                w->pages->setCurrentIndex(1);
                // Every line is used, so finishing is allowed. Once confirmed, the window goes
                // back to the list on tab 0 with the record "Concluida".
                QVERIFY(w->btnFinalizar->isEnabled());
                rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja Encerrar a Transfusão?"), true);
                QTest::mouseClick(w->btnFinalizar, Qt::LeftButton);
                CHECK_MESSAGES(*rec);
                QCOMPARE(w->pages->currentIndex(), 0);
                QCOMPARE(w->grdTransfusoes->item(0, 3)->text(), QStringLiteral("Concluida"));
                // A finished record can only be reopened. Its fields, such as the CID, are
                // read-only.
                w->pages->setCurrentIndex(1);
                QVERIFY(!w->btnFinalizar->isEnabled());
                QVERIFY(w->btnDesfazer->isEnabled());
                QVERIFY(!w->edtCID->isEnabled()); // read-only once finished
                // Reopening, once confirmed, sets the record back to "Pendente". The bag stays
                // "Utilizado".
                rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente desfazer a finalização?"), true);
                QTest::mouseClick(w->btnDesfazer, Qt::LeftButton);
                CHECK_MESSAGES(*rec);
                QCOMPARE(valor(QStringLiteral("select Situacao from Transfusoes where Controle = :x"), t).toString(),
                         QStringLiteral("Pendente"));
                // stock untouched by finishing and reopening
                QCOMPARE(estoque(boa.codEstoque, "SITUACAO").toString(), QStringLiteral("Utilizado"));
                percorreu = true;
            }();
            // Closes the window if the checks have not already destroyed it.
            if (guarda)
                guarda->close();
            // If close was blocked, the window is still visible and is deleted later. This ends
            // its modal loop so the run does not hang.
            if (guarda && guarda->isVisible())
                guarda->deleteLater(); // a failed check left an edit pending: never hang the run
        });
        // Opens the window through the menu command. The handler installed above runs once the
        // window opens.
        cmd->trigger();
        QVERIFY(percorreu);
    }

    // Finding by RG: an unknown one is refused; a patient with an autologous bag waiting in
    // stock is told its number; the clear button starts over.
    void localizaPorRGEAvisaAutologa()
    {
        // An autologous bag donated by the patient is kept in stock. Finding that patient must
        // name the bag.
        const int pac = pessoa(QStringLiteral("CARLOS AUTOLOGO"), kGrupoB, kRhPositivo);
        Unidade u;
        u.motivo = kDoacaoAutologa;
        u.codDoador = pac;
        const Bolsa b = bolsa(u);
        auto *w = new TfrmTransfusoes;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->edtRG->setFocus();
        // Giving focus to the RG field selects finding by RG.
        QVERIFY(w->rbRG->isChecked()); // entering the field chooses its way
        // RG "1" belongs to nobody, so the search is refused and no patient is held.
        QTest::keyClicks(w->edtRG, QStringLiteral("1"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Paciente não encontrado!"));
        QTest::keyClick(w->edtRG, Qt::Key_F2);
        CHECK_MESSAGES(*rec);
        QCOMPARE(w->codPessoa(), 0);
        w->edtRG->selectAll();
        QTest::keyClicks(w->edtRG, QString::number(pac));
        // The alert gives the autologous bag's number. The patient is then held.
        rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Paciente com bolsa Autóloga disponível:\r%1 - ").arg(b.nBolsa));
        QTest::keyClick(w->edtRG, Qt::Key_F2);
        CHECK_MESSAGES(*rec);
        QCOMPARE(w->codPessoa(), pac);
        // Clear drops the patient, enables find, hides new, and puts the focus back on the number
        // field.
        QTest::mouseClick(w->btnLimpar, Qt::LeftButton);
        QCOMPARE(w->codPessoa(), 0);
        QVERIFY(w->btnLocalizar->isEnabled());
        QVERIFY(!w->btnNovo->isVisible());
        QCOMPARE(QApplication::focusWidget(), w->edtMatricula);
        w->close();
    }

    // A record with a reservation cannot be finished; a returned line gives the bag back.
    void reservaImpedeFinalizarEDevolucaoVoltaAoEstoque()
    {
        registraJanelas();
        // No login takes place in this test, so the logged-in user code is set directly.
        DM->CodUsuarioLogado = 1;
        const int pac = pessoa(QStringLiteral("JOSE RESERVA"), kGrupoO, kRhPositivo);
        const int t = transfusao(pac);
        const Bolsa b = bolsa();
        auto *w = new TfrmTransfusoes;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->edtMatricula->setFocus();
        QTest::keyClicks(w->edtMatricula, QString::number(pac));
        QTest::keyClick(w->edtMatricula, Qt::Key_F2);
        // The patient's one pending record, created above, is the one selected by the search.
        QCOMPARE(w->codTransfusao(), t);
        w->pages->setCurrentIndex(2);
        // The line reserves the bag, and the stock row takes "RInterna".
        lancaBolsa(w, b, QStringLiteral("RInterna"));
        CHECK_MESSAGES(*rec);
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("RInterna"));

        w->pages->setCurrentIndex(1);
        // Both messages are queued in the order shown: the confirmation, answered "Sim", then the
        // refusal because a line is still pending.
        rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja Encerrar a Transfusão?"), true);
        rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Não é possível finalizar Transfusão, com itens Pendentes."));
        QTest::mouseClick(w->btnFinalizar, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        // After the refusal the window shows the products tab, and the record stays "Pendente".
        QCOMPARE(w->pages->currentIndex(), 2);
        QCOMPARE(valor(QStringLiteral("select Situacao from Transfusoes where Controle = :x"), t).toString(), QStringLiteral("Pendente"));

        // the line returned: the bag is back in stock, the line stays
        w->grdProdutos->setFocus();
        // Clicking the first row's cell opens that line in the entry panel, where its situation
        // can be changed.
        QTest::mouseClick(w->grdProdutos->viewport(), Qt::LeftButton, {}, w->grdProdutos->visualItemRect(w->grdProdutos->item(0, 0)).center());
        QVERIFY(w->panEntrada->isVisible());
        QVERIFY(w->cboSituacaoLinha->isEnabled());
        // Changing the situation of a saved line puts the line into editing.
        escolhe(w->cboSituacaoLinha, QStringLiteral("Devolvido"));
        QCOMPARE(w->estadoLinha(), TfrmTransfusoes::Estado::Edicao);
        QTest::mouseClick(w->btnSalvarProd, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        // Saving "Devolvido" frees the stock row and clears its record code. The line itself is
        // kept with the new situation.
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Liberada"));
        QVERIFY(estoque(b.codEstoque, "CODTRANSFUSAO").isNull());
        QCOMPARE(valor(QStringLiteral("select Situacao from Trans_Produto where CodTransfusao = :x"), t).toString(), QStringLiteral("Devolvido"));
        w->close();
    }

    // A bag whose ABO/Rh disagrees with the patient's is issued only on "Sim" (the question's
    // default being "Não"): on the new line when the bag is read, and again when a returned
    // line takes its bag back; "Não" leaves the line and the stock as they were.
    void incompativelEmitidoSoComSim()
    {
        const int pac = pessoa(QStringLiteral("ANA INCOMPATIVEL"), kGrupoA, kRhNegativo);
        const int t = transfusao(pac);
        Unidade u;
        u.grupo = kGrupoB;
        u.rh = kRhNegativo;
        const Bolsa b = bolsa(u);
        // Built from the bag number, the bag's group, the patient's name and the patient's group,
        // in that order, exactly as the window formats it.
        const QString pergunta = kMsgIncompativelABORh.arg(QString::number(b.nBolsa), QStringLiteral("B-"),
                                                           QStringLiteral("ANA INCOMPATIVEL"), QStringLiteral("A-"));
        auto *w = new TfrmTransfusoes;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->edtMatricula->setFocus();
        QTest::keyClicks(w->edtMatricula, QString::number(pac));
        QTest::keyClick(w->edtMatricula, Qt::Key_F2);
        QCOMPARE(w->codTransfusao(), t);
        w->pages->setCurrentIndex(2);

        // "Sim" when the bag is read: asked once, the line saved and the bag claimed
        rec->expect(MsgKind::Confirma, pergunta, true);
        lancaBolsa(w, b, QStringLiteral("Reservado"));
        CHECK_MESSAGES(*rec);
        QVERIFY(rec->shown().last().padraoNao);
        QCOMPARE(w->grdProdutos->rowCount(), 1);
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Reservado"));
        QCOMPARE(estoque(b.codEstoque, "CODTRANSFUSAO").toInt(), t);

        // Opens the first line by clicking its cell, sets its situation and saves.
        auto editaLinha = [&](const QString &situacao) {
            w->grdProdutos->setFocus();
            QTest::mouseClick(w->grdProdutos->viewport(), Qt::LeftButton, {},
                              w->grdProdutos->visualItemRect(w->grdProdutos->item(0, 0)).center());
            escolhe(w->cboSituacaoLinha, situacao);
            QTest::mouseClick(w->btnSalvarProd, Qt::LeftButton);
        };
        // returned: no question, the bag back in stock
        editaLinha(QStringLiteral("Devolvido"));
        CHECK_MESSAGES(*rec);
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Liberada"));

        // taken back as used: asked again; "Não" writes nothing and keeps the edit
        const QString linha = QStringLiteral("select Situacao from Trans_Produto where CodTransfusao = :x");
        // Taking the returned bag back asks again. "Não" writes neither the line nor the stock and
        // leaves the line in editing.
        rec->expect(MsgKind::Confirma, pergunta, false);
        editaLinha(QStringLiteral("Utilizado"));
        CHECK_MESSAGES(*rec);
        QVERIFY(rec->shown().last().padraoNao);
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Liberada"));
        QVERIFY(estoque(b.codEstoque, "CODTRANSFUSAO").isNull());
        QCOMPARE(valor(linha, t).toString(), QStringLiteral("Devolvido"));
        QCOMPARE(w->estadoLinha(), TfrmTransfusoes::Estado::Edicao);

        // "Sim": used, the stock row follows
        rec->expect(MsgKind::Confirma, pergunta, true);
        QTest::mouseClick(w->btnSalvarProd, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        QCOMPARE(valor(linha, t).toString(), QStringLiteral("Utilizado"));
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Utilizado"));
        QCOMPARE(estoque(b.codEstoque, "CODTRANSFUSAO").toInt(), t);
        w->close();
    }

    // Bad input on the record and on a line: its message and nothing written, the record and
    // the stock as they were; an empty insurance expiry is allowed and saved empty.
    void entradaInvalidaNaoGrava_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");   // empty: saved
        QTest::newRow("validade que nao existe") << "validade" << "31022026" << kMsgValidadeConvenioInvalida;
        QTest::newRow("validade pela metade") << "validade" << "1205" << kMsgValidadeConvenioInvalida;
        QTest::newRow("validade vazia") << "validade" << "" << QString();
        // One character over the limit is refused, while exactly the limit is saved.
        QTest::newRow("observacoes acima do limite") << "obs" << QString(kTamanhoMaximoTexto + 1, QLatin1Char('x'))
                                                     << kMsgObsGrande;
        QTest::newRow("observacoes no limite") << "obs" << QString(kTamanhoMaximoTexto, QLatin1Char('x')) << QString();
        QTest::newRow("data PC que nao existe") << "datapc" << "30022026" << kMsgDataPCInvalida;
        QTest::newRow("data PC pela metade") << "datapc" << "0103" << kMsgDataPCInvalida;
        QTest::newRow("data PC vazia") << "datapc" << "" << QString();
    }
    // Each row sets one field of the record or of a new line, then saves and checks what was
    // stored.
    void entradaInvalidaNaoGrava()
    {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        const int pac = pessoa(QStringLiteral("PACIENTE DIGITACAO"), kGrupoO, kRhPositivo);
        const int t = transfusao(pac);
        // Known values before the edit, so a refused save must read back "2026-12-31|antes".
        exec(QStringLiteral("update Transfusoes set Validade = '2026-12-31', Obs = 'antes' where Controle = :t"), {{"t", t}});
        const Bolsa b = bolsa();
        // Joins the validity and the notes with "|", using "-" for a null. A cleared validity with
        // the notes untouched reads "-|antes".
        const QString ficha = QStringLiteral("select coalesce(cast(Validade as varchar(20)), '-') || '|' || coalesce(Obs, '-') "
                                             "from Transfusoes where Controle = :x");
        auto *w = new TfrmTransfusoes;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->edtMatricula->setFocus();
        QTest::keyClicks(w->edtMatricula, QString::number(pac));
        QTest::keyClick(w->edtMatricula, Qt::Key_F2);
        QCOMPARE(w->codTransfusao(), t);
        if (!mensagem.isEmpty())
            rec->expect(MsgKind::Aviso, mensagem);
        if (campo == QLatin1String("datapc")) {
            w->pages->setCurrentIndex(2);
            // Stops after the bag is read. The situation, the responsibles and the typed PC date
            // are filled here before saving.
            lancaBolsa(w, b, QStringLiteral("Utilizado"), false);
            escolhe(w->cboSituacaoLinha, QStringLiteral("Utilizado"));
            escolhe(w->cboRespPC, QStringLiteral("TEC"));
            escolhe(w->cboRespTransf, QStringLiteral("TEC"));
            escolhe(w->cboRespLib, QStringLiteral("TEC"));
            w->edtDataPC->setFocus(Qt::TabFocusReason);
            w->edtDataPC->setCursorPosition(0);
            QTest::keyClicks(w->edtDataPC, texto);
            QTest::mouseClick(w->btnSalvarProd, Qt::LeftButton);
            CHECK_MESSAGES(*rec);
            const int linhas = valor(QStringLiteral("select count(*) from Trans_Produto where CodTransfusao = :x"), t).toInt();
            if (mensagem.isEmpty()) {
                QCOMPARE(linhas, 1);
                // An empty PC date saves the line with DataPC null, and the bag is marked used.
                QVERIFY(valor(QStringLiteral("select DataPC from Trans_Produto where CodTransfusao = :x"), t).isNull());
                QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Utilizado"));
            } else {
                QCOMPARE(linhas, 0);
                QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Liberada"));
                QCOMPARE(QApplication::focusWidget(), w->edtDataPC);
                QTest::mouseClick(w->btnCancelarProd, Qt::LeftButton);
            }
        } else {
            w->pages->setCurrentIndex(1);
            if (campo == QLatin1String("validade")) {
                // The validity is cleared first, so an empty row leaves it empty and other rows
                // type their digits from position 0.
                w->edtValidadeConv->setFocus(Qt::TabFocusReason);
                w->edtValidadeConv->selectAll();
                QTest::keyClick(w->edtValidadeConv, Qt::Key_Delete);
                w->edtValidadeConv->setCursorPosition(0);
                QTest::keyClicks(w->edtValidadeConv, texto);
            } else {
                w->memObs->setFocus();
                w->memObs->selectAll();
                w->memObs->insertPlainText(texto); // pasted over the notes
            }
            // Typing into the record puts it into editing before F11 saves.
            QCOMPARE(w->estadoFicha(), TfrmTransfusoes::Estado::Edicao);
            QTest::keyClick(w->focusWidget(), Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            if (mensagem.isEmpty()) {
                QCOMPARE(w->estadoFicha(), TfrmTransfusoes::Estado::Consulta);
                // The only validity row that saves is the empty one, giving "-|antes". The notes
                // rows keep the validity and store the pasted text.
                QCOMPARE(valor(ficha, t).toString(), campo == QLatin1String("validade")
                                                         ? QStringLiteral("-|antes")
                                                         : QStringLiteral("2026-12-31|") + texto);
            } else {
                // A refusal keeps the edit open, with the focus on the field at fault and the
                // stored row unchanged.
                QCOMPARE(w->estadoFicha(), TfrmTransfusoes::Estado::Edicao);
                QCOMPARE(QApplication::focusWidget(), campo == QLatin1String("validade")
                                                          ? static_cast<QWidget *>(w->edtValidadeConv)
                                                          : static_cast<QWidget *>(w->memObs));
                QCOMPARE(valor(ficha, t).toString(), QStringLiteral("2026-12-31|antes"));
                QTest::keyClick(w->focusWidget(), Qt::Key_F12);
            }
        }
        w->close();
    }

    // "Exportar p/ Smart": only for a finished record; the name proposed from the server's
    // clock; the file as the export writes it; a record reopened meanwhile at another
    // workstation refused; a write failure told with the file's name.
    void exportaFichaFinalizada()
    {
        // Record 57, found through number 7001 below, is the one exported.
        criaFicha57();
        QTemporaryDir pasta;
        QStringList propostos;
        QString destino;
        // Replaces the save dialog. It records each proposed name and returns the path the test
        // has set in destino.
        TfrmTransfusoes::escolheArquivo = [&](QWidget *, const QString &proposto) {
            propostos << proposto;
            return destino;
        };
        auto *w = new TfrmTransfusoes;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->edtMatricula->setFocus();
        QTest::keyClicks(w->edtMatricula, QStringLiteral("7001"));
        QTest::keyClick(w->edtMatricula, Qt::Key_F2);
        QCOMPARE(w->codTransfusao(), 57);
        // After the search the focus is on the record list. Return opens the selected record on
        // tab 1.
        QCOMPARE(QApplication::focusWidget(), w->grdTransfusoes);
        QTest::keyClick(w->grdTransfusoes, Qt::Key_Return);
        QCOMPARE(w->pages->currentIndex(), 1);
        QVERIFY(w->btnExportar->isVisible());
        QVERIFY(w->btnExportar->isEnabled());

        destino = pasta.filePath(QStringLiteral("saida.XML"));
        const QDate hoje = DM->DataServidor();
        w->btnExportar->setFocus();
        // Space on the focused button presses it.
        QTest::keyClick(w->btnExportar, Qt::Key_Space);
        CHECK_MESSAGES(*rec);
        QCOMPARE(propostos.size(), 1);
        // The proposed name carries the record code, 8 digits that must equal the server date as
        // ddMMyyyy (12 March 2025 gives "12032025"), then 6 more digits.
        const QRegularExpression nome(QStringLiteral("^Exp_Cruorix_57_(\\d{8})(\\d{6})\\.XML$"));
        const auto m = nome.match(propostos.first());
        QVERIFY2(m.hasMatch(), qPrintable(propostos.first()));
        QCOMPARE(m.captured(1), hoje.toString(QStringLiteral("ddMMyyyy")));
        // The expected file is read from the sources. Its generation date is replaced by the
        // server's date before the byte-for-byte comparison.
        QFile fixture(TestEnv::sourceDir() + QStringLiteral("/tests/transfusion/exportacao_tres_linhas.xml"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QByteArray esperado = fixture.readAll();
        esperado.replace("data_geracao=\"10/05/2021\"",
                         "data_geracao=\"" + hoje.toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + '"');
        QFile gravado(destino);
        QVERIFY(gravado.open(QIODevice::ReadOnly));
        QCOMPARE(gravado.readAll(), esperado);

        // a folder that cannot hold the file
        destino = pasta.filePath(QStringLiteral("saida.XML/dentro.XML"));
        // Any alert text is accepted here. Its start is checked next, and it must name the file.
        rec->expect(MsgKind::Alerta);
        QTest::keyClick(w->btnExportar, Qt::Key_Space);
        CHECK_MESSAGES(*rec);
        QVERIFY2(rec->lastText().startsWith(QStringLiteral("Erro: não foi possível gravar o arquivo dentro.XML")),
                 qPrintable(rec->lastText()));

        // reopened at another workstation: refused before the dialog
        exec(QStringLiteral("update Transfusoes set Situacao = 'Pendente' where Controle = 57"));
        rec->expect(MsgKind::Alerta, QStringLiteral("Só é possível gerar arquivo para transfusão finalizada!"));
        QTest::keyClick(w->btnExportar, Qt::Key_Space);
        CHECK_MESSAGES(*rec);
        // Still two proposals, so the refused export never reached the dialog.
        QCOMPARE(propostos.size(), 2);
        w->close();
        // Restores the hook, so later code uses the real dialog.
        TfrmTransfusoes::escolheArquivo = nullptr;

        // a pending record: the command is disabled
        auto *w2 = new TfrmTransfusoes;
        w2->show();
        QVERIFY(QTest::qWaitForWindowActive(w2));
        w2->edtMatricula->setFocus();
        QTest::keyClicks(w2->edtMatricula, QStringLiteral("7001"));
        QTest::keyClick(w2->edtMatricula, Qt::Key_F2);
        QTest::keyClick(w2->grdTransfusoes, Qt::Key_Return);
        QCOMPARE(w2->pages->currentIndex(), 1);
        // Record 57, now pending after the update, is opened in a new window, where the export
        // command is disabled.
        QVERIFY(!w2->btnExportar->isEnabled());
        w2->close();
    }
};

// QTEST_MAIN builds the QApplication that the windows, the menu and the keyboard events need.
QTEST_MAIN(TestTransfusoes)
#include "tst_transfusoes.moc"
