// The road of one donation through the windows, as the staff walks it, step by step.
// Each step drives the real window by keys and asserts the rows the next step relies on.
// Later sectors add their steps after the ones here.
#include "AuxRecepcao.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "laboratory/LibSorologia.h"
#include "laboratory/Sorologia.h"
#include "reception/Doacoes.h"
#include "reception/Paciente.h"
#include "screening/AutoExclusao.h"
#include "screening/DadosTriagem.h"
#include "screening/QResultado.h"
#include "screening/Questionario.h"
#include "screening/Triagem.h"
#include "screening/TriagemHema.h"
#include "collection/Coleta.h"
#include "laboratory/LibSorologia.h"
#include "laboratory/RecepcaoAmostras.h"
#include "laboratory/Sorologia.h"
#include "laboratory/RegrasLaboratorio.h"
#include "laboratory/Tipagem.h"
#include "core/Senha.h"
#include "core/Usuarios.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QDir>
#include <QFrame>
#include <QInputDialog>
#include "processing/Fracionamento.h"
#include "processing/Fracionamento2.h"
#include "processing/Liberacao.h"
#include "processing/FracionamentoEsp.h"
#include "reportengine/ReportPreview.h"
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include "reports/ADMDoacoes.h"
#include "reports/Rel_Financeiro.h"
#include "core/Acesso.h"
#include <QDateEdit>
#include "transfusion/RegrasTransfusao.h"
#include "utilities/Auditoria.h"
#include "transfusion/Transfusoes.h"
#include "transfusion/AtendeAmbulatorio.h"
#include "transfusion/ExportaTransfusao.h"
#include <QTemporaryDir>
#include <QGroupBox>
#include <QFile>
#include "reportcatalog/Relatorios.h"
#include <QTableWidget>
#include <QTabWidget>
#include <QProcess>
#include <QTest>
#include "stock/Estoque.h"
#include "stock/ManutencaoEstoque.h"
#include <QTimer>
#include <functional>

using namespace aux;

// Drives one blood donation through the application's windows by simulated keys and clicks, from
// donor registration through screening, collection, laboratory, fractionation, release, stock,
// transfusion, export and reports, and checks the database rows after each window. Qt Test runs
// the private slots in declaration order, so each step reads what the earlier ones wrote, reached
// through codDoador, codDoacao and codHemacias. Each step first checks that its key is set, so
// when an earlier step breaks, the later ones fail at their first check. Message boxes are queued
// on the shared recorder before the key that raises them and are verified with CHECK_MESSAGES.
class TestRoad : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Shared by every step. Before pressing the key that raises a message box, a step calls expect
    // with its kind, its text and, for confirmations, the answer to give. CHECK_MESSAGES then
    // checks the recorder, and the release step also polls problems() for an empty list.
    std::unique_ptr<MessageRecorder> rec;
    // A member rather than a local, because recepcaoAbreDoacao opens the donation from this same
    // window and compares its HoraEntradaAtendimento with the stored entry time. cleanupTestCase
    // destroys it before the environment.
    std::unique_ptr<TfrmPaciente> recepcao;
    // what the road carries from step to step
    int codDoador = 0;
    // Set by recepcaoAbreDoacao to the newest donation of the donor. Every later step fails at its
    // first check while it is still zero.
    int codDoacao = 0;
    // Set only by estoqueGuardaERetiraAsHemacias; transfusaoUsaABolsa refuses to run while it is
    // zero.
    int codHemacias = 0;   // the red cells released and taken out of storage, for the transfusion

private slots:
    // Runs once before the first step. The environment must exist before startDM, which makes the
    // global DM that every window and query below uses valid.
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        // Every Operador and OP_ column checked later compares with this 3, and the administration
        // step puts it back after logging in as another user.
        DM->CodUsuarioLogado = 3;
    }
    void cleanupTestCase()
    {
        // The reception window goes first, then the recorder, then the environment, so no window
        // outlives the database module it reads; DM is then set to null.
        recepcao.reset();
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // Reception: a new donor registered by keys.
    void recepcaoRegistraDoador()
    {
        // Kept in the member because the next step goes on using this window.
        recepcao = std::make_unique<TfrmPaciente>();
        TfrmPaciente &w = *recepcao;
        w.show();
        // F2 searches by the typed RG. The empty result is the precondition for registering, and
        // F5 then has to switch to the data page.
        QTest::keyClicks(w.edtLocRG, QStringLiteral("BA7654321"));
        QTest::keyClick(w.edtLocRG, Qt::Key_F2);
        QCOMPARE(w.qrPacienteDoador.rowCount(), 0); // not registered yet
        QTest::keyClick(w.edtLocRG, Qt::Key_F5);
        QCOMPARE(w.pages->currentWidget(), w.panDados);
        // Typed in lower case, but the saved row is looked up and compared in upper case, so
        // saving must upper-case the RG and the name.
        QTest::keyClicks(w.edtRG, QStringLiteral("ba7654321"));
        QTest::keyClicks(w.edtNome, QStringLiteral("carlos estrada"));
        // The same text picks both birthplace and municipality; the municipality is then checked
        // as code 3 in the saved row.
        escolhe(w.cboNaturalidade, QStringLiteral("Feira"));
        escolhe(w.cboNacionalidade, QStringLiteral("Brasileira"));
        // naMascara is given only the digits for the masked date, with no separators.
        naMascara(w.edtDataNasc, QStringLiteral("02071985"));
        escolhe(w.cboSexo, QStringLiteral("Masculino"));
        escolhe(w.cboCorDaPele, QStringLiteral("Branca"));
        escolhe(w.cboEstadoCivil, QStringLiteral("Solteiro"));
        escolhe(w.cboProfissao, QStringLiteral("Motorista"));
        QTest::keyClicks(w.edtEndereco, QStringLiteral("av sete, 100"));
        QTest::keyClicks(w.edtBairro, QStringLiteral("centro"));
        escolhe(w.cboMunicipio, QStringLiteral("Feira"));
        // Marks the person as a donor, which the saved row shows as Doador 'S' and Paciente 'N'.
        QTest::mouseClick(w.chkDoador, Qt::LeftButton);
        // F11 saves. Nothing is queued on the recorder, so CHECK_MESSAGES is what catches any
        // message the save raised.
        QTest::keyClick(w.edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);

        // A value above zero proves the row exists and gives the donor key that every later step
        // starts from.
        codDoador = conta(QStringLiteral("select Controle from PacienteDoador where RG = 'BA7654321'"));
        QVERIFY(codDoador > 0);
        db::Query q(DM->Transacao1, QStringLiteral(
            "select Nome, Doador, Paciente, Sexo, Municipio, Status, Operador from PacienteDoador where Controle = :c"));
        q.bind("c", codDoador).open();
        QCOMPARE(q.value("NOME").toString(), QStringLiteral("CARLOS ESTRADA"));
        QCOMPARE(q.value("DOADOR").toString(), QStringLiteral("S"));
        QCOMPARE(q.value("PACIENTE").toString(), QStringLiteral("N"));
        QCOMPARE(q.value("SEXO").toString(), QStringLiteral("Masculino")); // the collection compares this text
        QCOMPARE(q.value("MUNICIPIO").toInt(), 3);
        // A newly registered person is stored with status 'AG', the same waiting code that the
        // donation steps use.
        QCOMPARE(q.value("STATUS").toString(), QStringLiteral("AG"));
        QCOMPARE(q.value("OPERADOR").toInt(), 3);
    }

    // Reception: the donor's first donation, every step awaiting.
    void recepcaoAbreDoacao()
    {
        // Runs only after the donor was registered, and reuses the reception window from that
        // step.
        QVERIFY(codDoador > 0);
        TfrmPaciente &w = *recepcao;
        // Armed before F2 so that it drives the donation dialog the key opens. It checks the
        // dialog is not blocked, picks the reason, marks first donation and saves with F11.
        quandoAbrir<TfrmDoacoes>([](TfrmDoacoes *d) {
            QVERIFY(!d->bloqueada());
            escolhe(d->cboMotivo, QStringLiteral("Espontânea"));
            marca(d->chkPrimeiraVez);
            QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        });
        // Answered no, so printing the registration form is declined, and the step goes on without
        // a report.
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja imprimir ficha cadastral?"), false);
        QTest::keyClick(w.edtNome, Qt::Key_F2);
        CHECK_MESSAGES(*rec);

        // max picks the donor's newest donation; for a donor registered in the step before, that
        // is the one just opened.
        codDoacao = conta(QStringLiteral("select max(Controle) from Doacoes where CodDoador = :x"), codDoador);
        QVERIFY(codDoacao > 0);
        db::Query q(DM->Transacao1, QStringLiteral("select * from Doacoes where Controle = :c"));
        q.bind("c", codDoacao).open();
        QCOMPARE(q.value("DATADOACAO").toDate(), DM->DataSistema);
        // The reason chosen as "Espontânea" is stored as code 1.
        QCOMPARE(q.value("CODMOTIVODOACAO").toInt(), 1);
        QCOMPARE(q.value("PRIMEIRAVEZ").toString(), QStringLiteral("S"));
        QCOMPARE(q.value("OP_INCLUSAO").toInt(), 3);
        // Every stage of the donation starts waiting as 'AG', and so does the overall STATUS; the
        // later steps turn them to 'L' one by one.
        for (const char *f : {"STRIAGEM", "SCOLETA", "STIPAGEM", "SFRACIONAMENTO", "SSOROLOGIA", "STATUS"})
            QCOMPARE(q.value(QString::fromLatin1(f)).toString(), QStringLiteral("AG"));
        // in the queue of the haematological screening and off the chairs
        QCOMPARE(q.value("TRIAGEM_HEMATOLOGICA").toString(), QStringLiteral("N"));
        QCOMPARE(q.value("COLCADEIRA").toInt(), 0);
        // No bag number exists before collection, so it may be either null or zero.
        QVERIFY(q.value("NBOLSA").isNull() || q.value("NBOLSA").toInt() == 0);
        // the reception of this donor is stamped
        db::Query t(DM->Transacao1, QStringLiteral("select RecepHrEnt, RecepHrSai from PacienteDoador where Controle = :c"));
        t.bind("c", codDoador).open();
        // The stored entry time must equal the one the reception window kept, and the exit time is
        // filled once the donation is opened.
        QCOMPARE(t.value(0).toTime(), w.HoraEntradaAtendimento);
        QVERIFY(!t.value(1).isNull());
    }

    // Haematological screening: the measures typed and confirmed.
    void triagemHematologicaRegistraMedidas()
    {
        // The donation reaches this queue with TRIAGEM_HEMATOLOGICA 'N', as recepcaoAbreDoacao
        // checked.
        QVERIFY(codDoacao > 0);
        TfrmTriagemHema w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // locate moves the window's query to this donation's row, so Return on the grid opens it
        // rather than the first row in the queue.
        QVERIFY(w.qrTriagemHematologica.locate(QStringLiteral("CONTROLE"), codDoacao));
        QTest::keyClick(w.grdTriagem, Qt::Key_Return);
        QCOMPARE(w.lblDoador->text(), QStringLiteral("CARLOS ESTRADA"));
        QTest::keyClicks(w.edtHT, QStringLiteral("44"));
        // Typed with a decimal comma; the saved row holds 78.5, and the questionnaire later shows
        // it back as "78,5".
        QTest::keyClicks(w.edtPeso, QStringLiteral("78,5"));
        QTest::keyClicks(w.edtAltura, QStringLiteral("1,80"));
        QTest::keyClicks(w.edtPressao, QStringLiteral("12x8"));
        QTest::keyClicks(w.edtPulso, QStringLiteral("70"));
        QTest::keyClicks(w.edtTemperatura, QStringLiteral("36,5"));
        // Answered yes. The text uses a bare carriage return as its line break and must match
        // exactly.
        rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Os dados lançados estão corretos, favor revisar antes "
                                                      "de salvar.\rDeseja realmente registrar?"),
                    true);
        QTest::keyClick(w.btnSalvar, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        // After saving, the window returns to its list.
        QVERIFY(w.emLista());

        db::Query q(DM->Transacao1, QStringLiteral("select * from Doacoes where Controle = :c"));
        q.bind("c", codDoacao).open();
        QCOMPARE(q.value("TRIAGEM_HEMATOLOGICA").toString(), QStringLiteral("S"));
        QCOMPARE(q.value("ID_USUARIO_HEMA").toInt(), 3);
        QCOMPARE(q.value("PESO").toDouble(), 78.5);
        QCOMPARE(q.value("HT").toDouble(), 44.0);
        QCOMPARE(q.value("STRIAGEM").toString(), QStringLiteral("AG")); // on to the clinical screening
    }

    // Clinical screening: the questionnaire answered and the donor approved with 450 ml.
    void triagemClinicaAprovaODoador()
    {
        // Runs after the haematological measures; STriagem is still 'AG' at this point.
        QVERIFY(codDoacao > 0);
        TfrmTriagem t;
        t.show();
        QVERIFY(QTest::qWaitForWindowActive(&t));
        QVERIFY(t.dados->qrTriagem.locate(QStringLiteral("CONTROLE"), codDoacao));
        // Set inside the handler so the test can prove that the questionnaire opened at all,
        // instead of relying on the database checks alone.
        bool questionario = false;
        // The handlers are nested: the result dialog's handler is armed only while the
        // questionnaire is open, just before its save button, so it catches the result dialog that
        // this save opens.
        quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
            questionario = true;
            // The questionnaire carries the name and the weight typed in the haematological step.
            QCOMPARE(q->edtDoador->text(), QStringLiteral("CARLOS ESTRADA"));
            QCOMPARE(q->edtPeso->text(), QStringLiteral("78,5"));
            // Index 4 is the fifth question, stored as NPergunta 5; the choice "N" is saved as the
            // text "Não".
            escolhe(q->respostas.at(4).lista, QStringLiteral("N")); // "Já doou sangue anteriormente?"
            quandoAbrir<TfrmQResultado>([this](TfrmQResultado *r) {
                r->rbAprovado->setFocus();
                // Space on the focused radio button approves. The confirmation is queued before
                // Return on the volume field, the key that saves the result.
                QTest::keyClick(r->rbAprovado, Qt::Key_Space);
                rec->expect(MsgKind::Confirma, QStringLiteral("Deseja realmente salvar informações?"), true);
                QTest::keyClick(r->edtVolume, Qt::Key_Return);
            });
            QTest::keyClick(q->btnSalvar, Qt::Key_Space);
        });
        // F3 on the grid opens the questionnaire for the donation located above.
        t.grdTriagem->setFocus();
        QTest::keyClick(t.grdTriagem, Qt::Key_F3);
        QVERIFY(questionario);
        CHECK_MESSAGES(*rec);

        db::Query q(DM->Transacao1, QStringLiteral("select * from Doacoes where Controle = :c"));
        q.bind("c", codDoacao).open();
        // Screening is released as 'L' while the overall STATUS stays 'AG' until the laboratory.
        QCOMPARE(q.value("STRIAGEM").toString(), QStringLiteral("L"));
        QCOMPARE(q.value("STATUS").toString(), QStringLiteral("AG"));
        QCOMPARE(q.value("VOLUMEINDICADO").toDouble(), 450.0);
        QCOMPARE(q.value("OP_TRIAGEM").toInt(), 3);
        QVERIFY(!q.value("TRIHRENT").isNull());
        QVERIFY(!q.value("TRIHRSAI").isNull());
        QVERIFY(q.value("AUTOEXCLUSAO").isNull()); // the vote is still to come
        // 37 answer rows are written for the donation, although the test chose only one answer.
        QCOMPARE(conta(QStringLiteral("select count(*) from QuestionarioResposta where CodDoacao = :x"), codDoacao), 37);
        QCOMPARE(valor(QStringLiteral("select Resposta from QuestionarioResposta where CodDoacao = :x and NPergunta = 5"),
                       codDoacao)
                     .toString(),
                 QStringLiteral("Não"));
        // the approved donor must vote before anyone else is screened
        QVERIFY(conta(QStringLiteral("select count(*) from Doacoes where DataDoacao > '07/31/2007' and "
                                     "STriagem = 'L' and AutoExclusao is null")) == 1);
    }

    // The donor votes at the voting station: his blood may be used.
    void votoDeAutoExclusao()
    {
        // The voting window has no search of its own, so Return picks the waiting donor, the only
        // approved donation without a vote, as the step before asserted.
        QVERIFY(codDoacao > 0);
        TfrmAutoExclusao w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Return goes to the focused widget if there is one, otherwise to the window itself.
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Return);
        QCOMPARE(w.lblDoador->text(), QStringLiteral("CARLOS ESTRADA"));
        // A main-keyboard 5 is not an answer; only the keypad 1 sent with KeypadModifier ends the
        // vote, which the row stores as AutoExclusao 'N'.
        QTest::keyClick(w.edtResposta, Qt::Key_5); // not an answer
        QTest::keyClick(w.edtResposta, Qt::Key_1, Qt::KeypadModifier);
        // emVoto false shows that the window left the voting screen after the keypad answer.
        QVERIFY(!w.emVoto());
        CHECK_MESSAGES(*rec);
        QCOMPARE(valor(QStringLiteral("select AutoExclusao from Doacoes where Controle = :x"), codDoacao).toString(),
                 QStringLiteral("N"));
    }

    // Collection: the donor seated on a chair, the mixer chosen and the labels printed, the
    // bleeding started and stopped, and the collection record saved "L".
    void coletaSalvaRegistro()
    {
        // Runs only when the screening and vote steps have left the donation released.
        QVERIFY(codDoacao > 0);
        // screened, approved and voted by the steps before
        QCOMPARE(valor(QStringLiteral("select STriagem from Doacoes where Controle = :x"), codDoacao).toString(),
                 QStringLiteral("L"));
        // the collection user of the room, and the installation's facility code for the labels
        const int coletor = int(DM->GetGenID(QStringLiteral("CODUSUARIO")));
        db::Query u(DM->Transacao1, QStringLiteral(
            "insert into Usuarios (CodUsuario, Usuario, Senha, Setor, Permissao, Administrador, Coleta) "
            "values (:c, 'COLETORA', :s, 'Coleta', :p, 0, 'S')"));
        u.bind("c", coletor).bind("s", hashSenha(QStringLiteral("sangue1")));
        // Permissao is stored through EmbaralhaTexto. commitRetaining makes the user visible to
        // the window's own queries while keeping the transaction open.
        u.bind("p", DM->EmbaralhaTexto(QStringLiteral("16"))).exec();
        DM->Transacao1.commitRetaining();
        // Set on the shared configuration before the window opens, so the labels printed below
        // carry it.
        DM->config.codigoEstabelecimento = QStringLiteral("77001");

        TfrmColeta w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Exactly one donation waits for collection: the one screened and voted earlier.
        QCOMPARE(w.qrColetaGrade.rowCount(), 1);
        // Enter on the donor, "Yes", and the collection user's password
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja realmente prosseguir?\rDoador: CARLOS ESTRADA"), true);
        // Armed before Return. The confirmation answered yes leads on to the collection user
        // dialog, where the password created above is typed.
        quandoAbrir<TfrmUsuario_Coleta>([](TfrmUsuario_Coleta *d) {
            d->edtSenha->setFocus();
            QTest::keyClicks(d->edtSenha, QStringLiteral("sangue1"));
            QTest::keyClick(d->edtSenha, Qt::Key_Return);
        });
        w.grdColeta->setFocus();
        QTest::keyClick(w.grdColeta, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The donor now sits on the first chair; on-screen index 0 is saved as ColCadeira 1.
        QCOMPARE(w.cadeiras()[0].controle, codDoacao);
        const int bolsa = conta(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao);
        // The bag number is assigned when the donor is seated and is at least 100000.
        QVERIFY(bolsa >= 100000);
        // the mixer, then Enter on the print button prints the bag labels
        escolhe(w.cadeira[0].cboHemomix, QStringLiteral("Hemomix 01"));
        // Return on the mixer combo commits the choice, stored as Id_Hemomix 1, before the print
        // button prints the labels.
        QTest::keyClick(w.cadeira[0].cboHemomix, Qt::Key_Return);
        QTest::keyClick(w.cadeira[0].btnImprimir, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QCOMPARE(conta(QStringLiteral("select Id_Hemomix from Doacoes where Controle = :x"), codDoacao), 1);
        // Exactly one file matching the collection label name lands in the environment's print
        // folder.
        QCOMPARE(QDir(env->printDir).entryList({QStringLiteral("EtiqColeta_ImunoLab*.pdf")}).size(), 1);
        // start and stop
        QTest::keyClick(w.cadeira[0].btnStart, Qt::Key_Return);
        QTest::keyClick(w.cadeira[0].btnStop, Qt::Key_Return);
        QVERIFY(!valor(QStringLiteral("select ColTermino from Doacoes where Controle = :x"), codDoacao).isNull());
        // the record: Enter on the chair; the flow time typed (the stop was instant), the bag's data
        QTest::keyClick(w.cadeira[0].panel, Qt::Key_Return);
        QCOMPARE(w.pages->currentWidget(), w.panDados);
        w.edtTempoFluxo->setFocus(Qt::MouseFocusReason);
        // Ctrl+A and then typing replace whatever flow time the window filled in after the instant
        // stop.
        QTest::keyClick(w.edtTempoFluxo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.edtTempoFluxo, QStringLiteral("8"));
        w.edtVolume->setFocus(Qt::TabFocusReason);
        // selectAll makes 455 replace the volume already shown instead of being appended to it.
        w.edtVolume->selectAll();
        QTest::keyClicks(w.edtVolume, QStringLiteral("455"));
        // Month and year of manufacture given as digits for the masked field.
        naMascara(w.edtFabricacao, QStringLiteral("022025"));
        w.edtLote->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(w.edtLote, QStringLiteral("LT778"));
        escolhe(w.cboTipoBolsa, QStringLiteral("Dupla"));
        w.edtSegmento->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(w.edtSegmento, QStringLiteral("8812345"));
        // Return after the segment moves focus on to the inverted segment field.
        QTest::keyClick(w.edtSegmento, Qt::Key_Return);
        // The same digits read backwards: 8812345 becomes 5432188.
        QTest::keyClicks(w.edtSegmentoInvertido, QStringLiteral("5432188"));
        rec->expect(MsgKind::Confirma, QStringLiteral("Doação Liberada. Confirma Lançamento?"), true);
        // F11 saves the record after the release confirmation, answered yes, has been queued.
        QTest::keyClick(w.edtSegmentoInvertido, Qt::Key_F11);
        CHECK_MESSAGES(*rec);

        db::Query q(DM->Transacao1, QStringLiteral("select * from Doacoes where Controle = :c"));
        q.bind("c", codDoacao).open();
        QCOMPARE(q.value("SCOLETA").toString(), QStringLiteral("L"));
        QCOMPARE(q.value("STATUS").toString(), QStringLiteral("AG")); // the laboratory decides the rest
        QCOMPARE(q.value("NBOLSA").toInt(), bolsa);
        QCOMPARE(q.value("COLCADEIRA").toInt(), 1);
        QCOMPARE(q.value("OP_COLETA").toInt(), coletor);
        QCOMPARE(q.value("ID_HEMOMIX").toInt(), 1);
        QCOMPARE(q.value("TEMPOFLUXO").toInt(), 8);
        QCOMPARE(q.value("COLVOLUME").toDouble(), 455.0);
        QCOMPARE(q.value("TIPOBOLSA").toString(), QStringLiteral("Dupla"));
        QCOMPARE(q.value("BOLSASEGUIMENTO").toString(), QStringLiteral("8812345"));
        QCOMPARE(q.value("DATALIBERADO").toDate(), DM->DataSistema.addDays(60)); // he may donate again in 60 days
        QVERIFY(!q.value("COLINICIO").isNull() && !q.value("COLTERMINO").isNull() && !q.value("COLHRSAI").isNull());
        // off the chair and out of the waiting list: on to the laboratory
        QVERIFY(!w.cadeiras()[0].ocupada());
        QCOMPARE(w.qrColetaGrade.rowCount(), 0);
    }

    // The laboratory: the three sectors receive the bag's samples, immunohematology types it "L".
    void laboratorioRecebeETipa()
    {
        // Runs only on a bag that collection has released.
        QVERIFY(codDoacao > 0);
        // screened, collected and bagged by the steps before
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        QCOMPARE(valor(QStringLiteral("select SColeta from Doacoes where Controle = :x"), codDoacao).toString(),
                 QStringLiteral("L"));

        // each sector reads the bag number; fractionation also weighs the bag
        for (int setor = 1; setor <= 3; ++setor) {
            TfrmRecepcaoAmostras w(setor);
            w.show();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            if (setor == 2)
                quandoAbrir<QInputDialog>([](QInputDialog *d) {
                    auto *e = d->findChild<QLineEdit *>();
                    QTest::keyClicks(e, QStringLiteral("515"));
                    QTest::keyClick(e, Qt::Key_Return);
                });
            QTest::keyClicks(w.NBolsa, QString::number(nBolsa));
            QTest::keyClick(w.NBolsa, Qt::Key_Return);
            // Receiving is enabled only once the bag was read. The label shows the sector's name
            // from setorRecepcao, and it goes back to "-" after receiving.
            QVERIFY(w.btnRecepcionar->isEnabled());
            QCOMPARE(w.lblSetor->text(), setorRecepcao(setor)->nome);
            QTest::keyClick(w.btnRecepcionar, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w.lblSetor->text(), QStringLiteral("-"));
        }
        db::Query q(DM->Transacao1, QStringLiteral("select * from Doacoes where Controle = :c"));
        q.bind("c", codDoacao).open();
        // Each sector stamps its own receiving time and its own operator.
        for (const char *f : {"RECEPCAO_IMUNO", "RECEPCAO_FRACIONAMENTO", "RECEPCAO_SOROLOGIA"})
            QVERIFY2(!q.value(QString::fromLatin1(f)).isNull(), f);
        for (const char *f : {"OP_RECEPCAO_IMUNO", "OP_RECEPCAO_FRACIONAMENTO", "OP_RECEPCAO_SOROLOGIA"})
            QCOMPARE(q.value(QString::fromLatin1(f)).toInt(), 3);
        QCOMPARE(q.value("COLPESO").toInt(), 515);
        // Closed here and reopened after typing, so the same query reads the updated row again.
        q.close();

        // immunohematology: the bag is in the queue; O positive, solubility negative
        TfrmTipagem t;
        t.show();
        t.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t));
        // locate finds the row by bag number. The grid's current index is then set to that row as
        // well, since Return opens the grid's current index.
        QVERIFY(t.qrTipagem.locate(QStringLiteral("NBOLSA"), nBolsa));
        t.grdTipagem->setFocus();
        t.grdTipagem->setCurrentIndex(t.grdTipagem->model()->index(t.qrTipagem.currentRow(), 0));
        QTest::keyClick(t.grdTipagem, Qt::Key_Return);
        QVERIFY(t.emDados());
        escolhe(t.cboGrupo, QStringLiteral("O"));
        escolhe(t.cboFatorRH, QStringLiteral("P"));
        // The three choices are echoed in words in the confirmation, and the stored codes are
        // compared after saving.
        escolhe(t.cboTesteSolubilidade, QStringLiteral("N"));
        rec->expect(MsgKind::Confirma, QStringLiteral("Grupo Sanguineo: O\rFator RH: Positivo\r"
                                                      "Teste de Solubilidade: Negativo\rConfirma Lançamento?"),
                    true);
        // F11 saves, and the window then leaves its data page.
        QTest::keyClick(t.cboTesteSolubilidade, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QVERIFY(!t.emDados());
        q.open();
        QCOMPARE(q.value("STIPAGEM").toString(), QStringLiteral("L"));
        QCOMPARE(q.value("GRUPOSANGUINEO").toInt(), 4);
        QCOMPARE(q.value("FATORRH").toInt(), 1);
        QCOMPARE(q.value("TESTESOLUBILIDADE").toString(), QStringLiteral("Negativo"));
        QCOMPARE(q.value("OP_TIPAGEM").toInt(), 3);
        QCOMPARE(q.value("DATAIMUNO").toDate(), DM->DataSistema);
        // fractionation and serology still to come
        QCOMPARE(q.value("STATUS").toString(), QStringLiteral("AG"));
    }

    // Fractionation: the typed bag split into red cells and plasma by keys, the stock rows
    // "Pendente" with their expiry from the donation date and one label each; then each
    // component weighed in routine 2 and its volume stored.
    void fracionamentoDivideEPesa()
    {
        // Works on the typed bag; its donation date drives the expiry checks below.
        QVERIFY(codDoacao > 0);
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        const QDate dataDoacao =
            valor(QStringLiteral("select DataDoacao from Doacoes where Controle = :x"), codDoacao).toDate();
        QCOMPARE(valor(QStringLiteral("select CodMotivoDoacao from Doacoes where Controle = :x"), codDoacao).toInt(), 1);
        // Counts the PDFs already printed, so the split can be shown to add exactly one.
        const int impressosAntes = QDir(env->printDir).entryList({QStringLiteral("*.pdf")}, QDir::Files).size();
        {
            // Scoped so that the window is destroyed before the print folder is counted again.
            TfrmFracionamento w;
            w.show();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            // Focus starts on the bag field. Return loads the donor and moves focus to edtCacapa.
            QCOMPARE(QApplication::focusWidget(), w.NBolsa);
            w.NBolsa->selectAll();
            QTest::keyClicks(w.NBolsa, QString::number(nBolsa));
            QTest::keyClick(w.NBolsa, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w.edtDoador->text(), QStringLiteral("CARLOS ESTRADA"));
            QCOMPARE(QApplication::focusWidget(), w.edtCacapa);
            w.edtCacapa->selectAll();
            // The 2 typed here is stored as Cacapa on every stock row the split creates.
            QTest::keyClicks(w.edtCacapa, QStringLiteral("2"));
            w.listaExtrador->setFocus();
            // Home makes the first extractor in the list current, and it is then selected; the
            // rows then read Extrator "Automático".
            QTest::keyClick(w.listaExtrador, Qt::Key_Home);
            w.listaExtrador->currentItem()->setSelected(true);
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja relamente Salvar"), true);
            // F6 saves the split, and the bag field then resets to "0", ready for the next bag.
            QTest::keyClick(w.listaExtrador, Qt::Key_F6);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w.NBolsa->text(), QStringLiteral("0"));
        }
        // Exactly one new PDF file for the whole split.
        QCOMPARE(QDir(env->printDir).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), impressosAntes + 1);
        db::Query d(DM->Transacao1, QStringLiteral("select SFracionamento, Op_Fracionamento, DataFrac, Status "
                                                   "from Doacoes where Controle = :c"));
        d.bind("c", codDoacao).open();
        QCOMPARE(d.value(0).toString(), QStringLiteral("L"));
        QCOMPARE(d.value(1).toInt(), 3);
        QCOMPARE(d.value(2).toDate(), DM->DataSistema);
        QCOMPARE(d.value(3).toString(), QStringLiteral("AG")); // serology still to come
        d.close();

        // Ordered by CodEstoque so that codigos, produtos and the weights list below line up by
        // index.
        db::Query e(DM->Transacao1, QStringLiteral("select CodEstoque, CodProduto, Situacao, Validade, Cacapa, Extrator "
                                                   "from Estoque where CodDoacao = :c order by CodEstoque"));
        e.bind("c", codDoacao).open();
        QList<int> codigos;
        QList<int> produtos;
        for (; !e.eof(); e.next()) {
            codigos << e.value(0).toInt();
            produtos << e.value(1).toInt();
            QCOMPARE(e.value(2).toString(), QStringLiteral("Pendente"));
            // Expiry is the donation date plus 34 days for product 2 and plus 364 days for the
            // other, at 23:59. A donation on day 0 gives product 2 day 34 at 23:59 and product 4
            // day 364.
            QCOMPARE(e.value(3).toDateTime(),
                     QDateTime(dataDoacao.addDays(e.value(1).toInt() == 2 ? 34 : 364), QTime(23, 59)));
            QCOMPARE(e.value(4).toInt(), 2);
            QCOMPARE(e.value(5).toString(), QStringLiteral("Automático"));
        }
        e.close();
        // Exactly two rows: product 2 first, then product 4, in CodEstoque order.
        QCOMPARE(produtos, (QList<int> {2, 4}));

        // routine 2: each component weighed by its label's code
        const QList<QPair<QString, int>> pesos = {{QStringLiteral("300"), 251}, {QStringLiteral("250"), 216}};
        {
            TfrmFracionamento2 w;
            w.show();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            for (int i = 0; i < codigos.size(); ++i) {
                // After each save, focus comes back to CodProduto for the next component.
                QCOMPARE(QApplication::focusWidget(), w.CodProduto);
                w.CodProduto->selectAll();
                QTest::keyClicks(w.CodProduto, QString::number(codigos[i]));
                QTest::keyClick(w.CodProduto, Qt::Key_Return);
                // Reading the stock code shows the collection bag the component came from.
                QCOMPARE(w.edtNBolsa->text(), QString::number(nBolsa));
                QTest::keyClicks(w.PESO, pesos[i].first);
                QTest::keyClick(w.PESO, Qt::Key_Return);
                CHECK_MESSAGES(*rec);
                // The volume is filled in by the window from the weight; it is never typed.
                QCOMPARE(w.VOLUME->text(), QString::number(pesos[i].second));
                digita(w.AVALIACAO_VISUAL, QStringLiteral("Aspecto normal"));
                rec->expect(MsgKind::Confirma, QStringLiteral("Deseja relamente Salvar"), true);
                // F11 saves the component once its confirmation is queued.
                QTest::keyClick(w.AVALIACAO_VISUAL, Qt::Key_F11);
                CHECK_MESSAGES(*rec);
            }
        }
        for (int i = 0; i < codigos.size(); ++i) {
            db::Query q(DM->Transacao1, QStringLiteral("select Peso, Volume, Avaliacao_Visual, Situacao from Estoque "
                                                       "where CodEstoque = :c"));
            q.bind("c", codigos[i]).open();
            QCOMPARE(q.value(0).toInt(), pesos[i].first.toInt());
            QCOMPARE(q.value(1).toInt(), pesos[i].second);
            QCOMPARE(q.value(2).toString(), QStringLiteral("Aspecto normal"));
            // Weighing stores weight, volume and assessment but leaves the rows 'Pendente';
            // release changes that later.
            QCOMPARE(q.value(3).toString(), QStringLiteral("Pendente"));
        }
    }

    // Serology: the first sample's lines created, typed and released; the conference
    // confers the bag.
    void sorologiaLiberadaEConferida()
    {
        // Runs on a bag that has been typed; fractionation is made 'L' below if it is still
        // waiting.
        QVERIFY(codDoacao > 0);
        // collected and typed by the steps before; fractionation is marked done here when no
        // fractionation step ran before this one
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        QCOMPARE(valor(QStringLiteral("select STipagem from Doacoes where Controle = :x"), codDoacao).toString(),
                 QStringLiteral("L"));
        {
            // Guarded by SFracionamento = 'AG'. After the fractionation step the value is already
            // 'L' and nothing changes; run alone, this step still gets the value it needs.
            db::Query q(DM->Transacao1, QStringLiteral(
                "update Doacoes set SFracionamento = 'L' where Controle = :c and SFracionamento = 'AG'"));
            q.bind("c", codDoacao).exec();
            // the cut-offs of the day's run
            db::Query co(DM->Transacao1, QStringLiteral(
                "insert into CutOff (CodCutOff, Data, CodSorologia, VlrCO) select gen_id(CODCUTOFF, 1), :d, CodSorologia, "
                "0.5 from Sorologia where Situacao = 'A' and Origem = 'OVRA'"));
            // One cut-off of 0.5 per active OVRA serology, dated today; every reading typed below,
            // from 0.09 to 0.2, lies under it.
            co.bind("d", DM->DataSistema).exec();
            // Committed so the serology window reads the new cut-offs.
            DM->Transacao1.commitRetaining();
        }
        // Shows the window and waits up to 200 × 10 ms, two seconds, for it to become active. It
        // does not fail on timeout; the key checks that follow do.
        auto ativa = [](QWidget *w) {
            w->show();
            w->activateWindow();
            for (int i = 0; i < 200 && QApplication::activeWindow() != w; ++i)
                QTest::qWait(10);
        };
        // Hides the two-argument digita helper in this scope. It sends each character as a
        // Key_unknown event to whatever widget holds focus, so the text reaches the grid's cell
        // editor as focus moves.
        auto digita = [](const QString &texto) {
            for (const QChar ch : texto)
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, ch, Qt::NoModifier);
        };
        // Presses a key on the focused widget, wherever the previous key left focus.
        auto tecla = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };

        {
            TfrmSorologia w;
            ativa(&w);
            // the bag typed and opened with Enter
            w.NBolsa->setFocus();
            w.NBolsa->selectAll();
            QTest::keyClicks(w.NBolsa, QString::number(nBolsa));
            tecla(Qt::Key_Return);
            QVERIFY(w.emDados());
            // Once the bag opens, the window shows the donor's initials.
            QCOMPARE(w.lblIniciais->text(), QStringLiteral("CE"));
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente lançar exames OVRA manualmente?"), true);
            // Space on the OVRA button, with its confirmation answered yes, creates the exam lines
            // by hand.
            w.btnExamesOVRA->setFocus();
            tecla(Qt::Key_Space);
            CHECK_MESSAGES(*rec);
            // in-house exams by code: HTLV, syphilis, Chagas, HBsAg, HCV, anti-HBc, HIV; then the NAT lines
            QCOMPARE(w.grdDados->model()->rowCount(), 10);
            w.grdDados->setFocus();
            // Starts at column 1 of the first row, and every row gets the same sequence of a
            // reading and two Return presses.
            w.grdDados->setCurrentIndex(w.grdDados->model()->index(0, 1));
            // One reading per in-house exam, in the order above. The empty entry types nothing for
            // the second exam and only presses the Returns.
            for (const char *v : {"0,1", "", "0,12", "0,09", "0,2", "0,11", "0,13"}) {
                digita(QString::fromLatin1(v));
                tecla(Qt::Key_Return);
                tecla(Qt::Key_Return);
            }
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Sorologia Liberada. Confirma?"), true);
            // F11, after its confirmation is queued, releases the serology and leaves the data
            // page.
            tecla(Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            QVERIFY(!w.emDados());
        }
        db::Query q(DM->Transacao1, QStringLiteral("select SSorologia, Status, Op_Sorologia, DataSorologia from Doacoes "
                                                   "where Controle = :c"));
        q.bind("c", codDoacao).open();
        QCOMPARE(q.value(0).toString(), QStringLiteral("L"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("L")); // collection and the three laboratory steps passed
        QCOMPARE(q.value(2).toInt(), 3);
        QCOMPARE(q.value(3).toDate(), DM->DataSistema);
        q.close();
        // All ten first-sample lines must end non-reactive, in one of the three wordings the
        // result column uses.
        QCOMPARE(conta(QStringLiteral("select count(*) from SorologiaResposta where CodDoacao = :x and Amostra = 1 "
                                      "and Resultado in ('Não Reagente', 'Não Reativo', 'NÃO DETECTÁVEL')"),
                       codDoacao),
                 10);

        {
            TfrmLibSorologia w;
            ativa(&w);
            w.BolsaInicial->setFocus();
            w.BolsaInicial->selectAll();
            QTest::keyClicks(w.BolsaInicial, QString::number(nBolsa));
            tecla(Qt::Key_Return); // to the final field, which takes the initial bag
            QCOMPARE(w.BolsaFinal->text(), QString::number(nBolsa));
            tecla(Qt::Key_Return); // the filter
            // One bag in the filtered range, since the initial and the final bag are the same.
            QCOMPARE(w.lblTotal->text(), QStringLiteral("1"));
            rec->expect(MsgKind::Confirma, QStringLiteral("Confirma Liberação?"), true);
            tecla(Qt::Key_F11);
            CHECK_MESSAGES(*rec);
        }
        // SoroLib 1 and today's DataSoroLib mark the bag's serology as conferred.
        QCOMPARE(conta(QStringLiteral("select SoroLib from Doacoes where Controle = :x"), codDoacao), 1);
        QCOMPARE(valor(QStringLiteral("select DataSoroLib from Doacoes where Controle = :x"), codDoacao).toDate(),
                 DM->DataSistema);
    }

    // Release: the red cells split and weighed before, with the serology conferred, pass
    // routine 1 (first mark and the release label, previewed and printed) and the cross-check
    // of routine 2 with the label's bag number; the unit becomes "Liberada".
    void liberacaoDasHemacias()
    {
        QVERIFY(codDoacao > 0);
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        // The first pending product 2 row: the red cells split and weighed before.
        const int ch = valor(QStringLiteral("select first 1 CodEstoque from Estoque where CodDoacao = :x and CodProduto = 2 "
                                            "and Situacao = 'Pendente' order by CodEstoque"), codDoacao).toInt();
        QVERIFY(ch > 0);
        // The overall STATUS 'L' comes from the serology step, after every sector passed.
        QCOMPARE(valor(QStringLiteral("select Status from Doacoes where Controle = :x"), codDoacao).toString(),
                 QStringLiteral("L"));
        // Replaces the line edit's text with the number and presses Return, as a reader would.
        auto le = [](QLineEdit *e, int n) {
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QString::number(n));
            QTest::keyClick(e, Qt::Key_Return);
        };
        {
            TfrmLiberacao w;
            w.show();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            int previas = 0;
            // Counts and prints each preview that routine 1 opens, then closes it so the window
            // can carry on.
            quandoAbrir<ReportPreview>([&previas](ReportPreview *p) {
                ++previas;
                p->printReport();
                p->close();
            });
            le(w.BolsaProduto, ch);
            le(w.BolsaColeta, nBolsa);
            // QTRY_COMPARE polls until the preview has opened once, because it may come only after
            // the key events return.
            QTRY_COMPARE(previas, 1);
            CHECK_MESSAGES(*rec);
            // The product field back at "0" shows that routine 1 finished and reset.
            QCOMPARE(w.BolsaProduto->text(), QStringLiteral("0"));
            w.close();
        }
        // Routine 1 sets Liberacao to 1.
        QCOMPARE(valor(QStringLiteral("select Liberacao from Estoque where CodEstoque = :x"), ch).toInt(), 1);
        {
            TfrmLiberacao2 w;
            w.show();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            // Routine 2 ends with a notice, not a confirmation. The external bag number comes
            // first, then the product, then the collection bag.
            rec->expect(MsgKind::Aviso, QStringLiteral("Bolsa Liberada!"));
            le(w.BolsaExterna, nBolsa);
            le(w.BolsaProduto, ch);
            le(w.BolsaColeta, nBolsa);
            // Waits until no recorder problem is pending and the external field has been reset to
            // "0", the sign that routine 2 finished.
            QTRY_VERIFY(rec->problems().isEmpty() && w.BolsaExterna->text() == QLatin1String("0"));
            CHECK_MESSAGES(*rec);
            w.close();
        }
        // One concatenation checks both values at once: Situacao 'Liberada' followed by Liberacao2
        // 1 reads "Liberada1".
        QCOMPARE(valor(QStringLiteral("select Situacao || Liberacao2 from Estoque where CodEstoque = :x"), ch).toString(),
                 QStringLiteral("Liberada1"));
        QCOMPARE(valor(QStringLiteral("select DataLib from Estoque where CodEstoque = :x"), ch).toDate(), DM->DataSistema);
    }

    // Special fractionation: a pediatric bag of 50 ml taken from the released red cells by
    // keys; the split is born released, the source keeps what remains; both labels printed.
    void fracionamentoEspecialPediatrico()
    {
        QVERIFY(codDoacao > 0);
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        // The same product 2 row, which must now be 'Liberada'.
        const int ch = valor(QStringLiteral("select first 1 CodEstoque from Estoque where CodDoacao = :x and CodProduto = 2 "
                                            "and Situacao = 'Liberada' order by CodEstoque"), codDoacao).toInt();
        QVERIFY(ch > 0);
        // Kept to check what the source keeps: with the 251 recorded when weighing, it keeps 201
        // after giving up 50.
        const int volume = valor(QStringLiteral("select Volume from Estoque where CodEstoque = :x"), ch).toInt();
        QVERIFY(volume > 50);
        const int impressosAntes = QDir(env->printDir).entryList({QStringLiteral("*.pdf")}, QDir::Files).size();
        {
            TfrmFracionamentoEsp w;
            w.show();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QCOMPARE(QApplication::focusWidget(), w.CodProduto);
            // Shift+Tab leaves the product field for the option group. Two Down presses move the
            // choice to op3, and Tab goes back to the product field.
            QTest::keyClick(w.CodProduto, Qt::Key_Backtab, Qt::ShiftModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QVERIFY(w.op3->isChecked());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), w.CodProduto);
            w.CodProduto->selectAll();
            QTest::keyClicks(w.CodProduto, QString::number(ch));
            QTest::keyClick(w.CodProduto, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            // Reading the stock code shows the collection bag and moves focus to the volume to
            // take.
            QCOMPARE(w.edtNBolsa->text(), QString::number(nBolsa));
            QCOMPARE(QApplication::focusWidget(), w.edtVolume2);
            w.edtVolume2->selectAll();
            QTest::keyClicks(w.edtVolume2, QStringLiteral("50"));
            // Two previews are expected, one for each label printed.
            int previas = 0;
            // Arms a handler for one preview. After the first preview it arms itself again through
            // a zero-delay timer, so the second preview is caught too, and it stops at two.
            std::function<void()> imprime = [&] {
                quandoAbrir<ReportPreview>([&](ReportPreview *p) {
                    ++previas;
                    p->printReport();
                    p->close();
                    if (previas < 2)
                        QTimer::singleShot(0, imprime);
                });
            };
            imprime();
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Frac. Pediátrico, Deseja relamente Salvar"), true);
            // Both messages are queued in order: the confirmation answered yes, then the notice
            // that the split was done.
            rec->expect(MsgKind::Aviso, QStringLiteral("Atenção! Processo de fracionamento realizado.\rCaso não "
                                                       "imprima o relatório, não faça o fracionamento novamente!"));
            QTest::keyClick(w.edtVolume2, Qt::Key_F11);
            // Waits until both previews were printed; the handler is armed again only when the
            // event loop runs the timer.
            QTRY_COMPARE(previas, 2);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w.CodProduto->text(), QStringLiteral("0"));
            w.close();
        }
        QCOMPARE(QDir(env->printDir).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), impressosAntes + 2);
        QCOMPARE(valor(QStringLiteral("select Situacao from Estoque where CodEstoque = :x"), ch).toString(),
                 QStringLiteral("Liberada"));
        // The source loses exactly the 50 taken for the pediatric bag.
        QCOMPARE(valor(QStringLiteral("select Volume from Estoque where CodEstoque = :x"), ch).toInt(), volume - 50);
        // Rows with SeqFraciona above 1 are splits of this donation; exactly one must exist, as
        // the eof after a single next proves.
        db::Query n(DM->Transacao1, QStringLiteral("select CodProduto, Situacao, Volume, SeqFraciona, Liberacao, Liberacao2, "
                                                   "Op_FracEsp, Sistema from Estoque where CodDoacao = :c and SeqFraciona > 1"));
        n.bind("c", codDoacao).open();
        QVERIFY(!n.eof());
        QCOMPARE(n.value(0).toInt(), 2);
        QCOMPARE(n.value(1).toString(), QStringLiteral("Liberada"));
        QCOMPARE(n.value(2).toInt(), 50);
        QCOMPARE(n.value(3).toInt(), 2);
        // The new unit is released from the start: its two release flags add up to 2 without
        // passing either routine.
        QCOMPARE(n.value(4).toInt() + n.value(5).toInt(), 2);
        QCOMPARE(n.value(6).toInt(), DM->CodUsuarioLogado);
        QCOMPARE(n.value(7).toString(), QStringLiteral("A"));
        n.next();
        QVERIFY(n.eof());
    }

    // Administration: the bag is found by its number with every step it went through; the
    // steps it cannot lose now are refused and nothing is written; the financial report of
    // the day counts its screening, collection and typing.
    void administracaoConsultaADoacao()
    {
        QVERIFY(codDoacao > 0);
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        QVERIFY(nBolsa > 0);
        // an administrator with the maintenance and financial rights
        const int usuarioAntes = DM->CodUsuarioLogado;
        const bool logonAberto = DM->qrLogon.isOpen();
        {
            // gen_id draws the new user's code inside the database. The stored hash is what
            // autenticaUsuario checks against the password given below.
            db::Query u(DM->Transacao1, QStringLiteral(
                "insert into Usuarios (CodUsuario, Usuario, Senha, Setor, Permissao, Administrador, Coleta) "
                "values (gen_id(CodUsuario, 1), 'ADMINISTRA', :s, 'Adm', :p, 0, 'N')"));
            u.bind(QStringLiteral("s"), hashSenha(QStringLiteral("adm1n")));
            u.bind(QStringLiteral("p"), DM->EmbaralhaTexto(QStringLiteral("13 |56"))).exec();
            DM->Transacao1.commitRetaining();
        }
        // The login changes the session for the windows opened next; the saved state is restored
        // at the end of the step.
        QVERIFY(autenticaUsuario(*DM, QStringLiteral("ADMINISTRA"), QStringLiteral("adm1n")).ok);

        {
            TfrmADMDoacoes w;
            w.show();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            w.edtBolsa->setFocus();
            QTest::keyClicks(w.edtBolsa, QString::number(nBolsa));
            w.btnFiltrar->setFocus();
            QTest::keyClick(w.btnFiltrar, Qt::Key_Space);
            // The filter by bag number finds exactly this donation, shown with the group O+ from
            // typing.
            QCOMPARE(w.qrADMDoacoes.rowCount(), 1);
            QCOMPARE(w.qrADMDoacoes.value(QStringLiteral("CONTROLE")).toInt(), codDoacao);
            QCOMPARE(w.qrADMDoacoes.value(QStringLiteral("GS")).toString(), QStringLiteral("O+"));
            w.DBGrid1->setFocus();
            w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, 0));
            // Each message is queued before its button. Deletion is refused because screening
            // passed, undoing collection because later steps ran, and undoing typing is asked and
            // answered no.
            rec->expect(MsgKind::Aviso, QStringLiteral("Doação já passou pela Triagem!"));
            QTest::keyClick(w.btnExcluir, Qt::Key_Space);
            rec->expect(MsgKind::Aviso, QStringLiteral(
                "Doação não passou pela Coleta ou já foi lançada sua Tipagem/Fracionamento/Sorologia!"));
            QTest::keyClick(w.btnDesfazColeta, Qt::Key_Space);
            rec->expect(MsgKind::Confirma, QStringLiteral("Deseja realmente desfazer Tipagem?"), false);
            QTest::keyClick(w.btnDesfazTipagem, Qt::Key_Space);
            CHECK_MESSAGES(*rec);
            w.close();
        }
        // The refusals wrote nothing: typing, collection and screening are all still 'L'.
        QCOMPARE(valor(QStringLiteral("select STipagem || SColeta || STriagem from Doacoes where Controle = :x"),
                       codDoacao).toString(), QStringLiteral("LLL"));

        {
            TfrmRel_Financeiro f;
            f.show();
            f.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f));
            QTest::keyClick(f.btnVisualizar, Qt::Key_Space);
            // Maps procedure code to quantity for the day's financial report.
            QMap<QString, int> q;
            // fetchAll loads every row, so rowCount covers the whole result.
            f.qrRelFinanceiro.fetchAll();
            for (int r = 0; r < f.qrRelFinanceiro.rowCount(); ++r)
                q.insert(f.qrRelFinanceiro.valueAt(r, f.qrRelFinanceiro.fieldIndex(QStringLiteral("CODIGO"))).toString(),
                         f.qrRelFinanceiro.valueAt(r, f.qrRelFinanceiro.fieldIndex(QStringLiteral("QUANTIDADE"))).toInt());
            QCOMPARE(q.value(QStringLiteral("02.12.02.003-5")), 1); // clinical screening
            QCOMPARE(q.value(QStringLiteral("02.12.02.001-9")), 1); // collection
            QCOMPARE(q.value(QStringLiteral("02.12.01.002-8")), 1); // donor immunohematology
            f.close();
        }

        // the road goes on as the user it had
        DM->CodUsuarioLogado = usuarioAntes;
        // The logon query is closed only if it was closed before the login.
        if (!logonAberto)
            DM->qrLogon.close();
    }

    // Stock: the released red cells go into a refrigerator of this unit and come out again,
    // by keys in the maintenance window; the stock card's detail shows where the bag is.
    void estoqueGuardaERetiraAsHemacias()
    {
        QVERIFY(codDoacao > 0);
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        // Only the row released by both routines, with Liberacao2 1, is stored.
        const int ch = valor(QStringLiteral("select first 1 CodEstoque from Estoque where CodDoacao = :x and CodProduto = 2 "
                                            "and Situacao = 'Liberada' and Liberacao2 = 1 order by CodEstoque"),
                             codDoacao).toInt();
        QVERIFY(ch > 0);
        // Kept for the transfusion step, which issues this same unit.
        codHemacias = ch;
        {
            // A refrigerator tied to this installation's transfusion unit, so the maintenance
            // window can list it.
            db::Query q(DM->Transacao1, QStringLiteral("insert into Equipamento_Estoque (Id_Equipamento, Equipamento, "
                                                       "Id_Und_Transf, Bolsa_Tipo) values (gen_id(Id_Equipamento, 1), "
                                                       "'Geladeira de Hemácias', :u, 'L')"));
            q.bind(QStringLiteral("u"), DM->IdUnidadeTransfusional).exec();
            DM->Transacao1.commitRetaining();
        }
        // Opens the stock window, lists with F2, opens the red cells summary row at its O+ column
        // and returns the location column of the bag's detail row. "?" means the window was not
        // active or the bag was not found, which fails both later comparisons; an empty text means
        // the bag was found with no location.
        auto localizacao = [&]() {
            TfrmEstoque f;
            f.show();
            f.activateWindow();
            if (!QTest::qWaitForWindowActive(&f))
                return QStringLiteral("?");
            QTest::keyClick(f.ListaSituacao, Qt::Key_F2);
            const QAbstractItemModel *m = f.grdResumo->model();
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 0).data().toString().startsWith(QLatin1String("Concentrado de Hem"))) {
                    f.grdResumo->setFocus();
                    f.grdResumo->setCurrentIndex(m->index(r, 7));   // O+
                    QTest::keyClick(f.grdResumo, Qt::Key_Return);
                }
            const QAbstractItemModel *d = f.grdDetalhe->model();
            for (int r = 0; r < d->rowCount(); ++r)
                if (d->index(r, 0).data().toInt() == nBolsa)
                    return d->index(r, 4).data().toString();
            return QStringLiteral("?");
        };

        TfrmManutencao_Estoque w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Reads the product code and then the collection bag, as the release routines do. Return
        // on the bag field must hand focus to btnExecutar before Space runs the operation.
        auto executa = [&] {
            w.BolsaProduto->setFocus();
            w.BolsaProduto->selectAll();
            QTest::keyClicks(w.BolsaProduto, QString::number(ch));
            QTest::keyClick(w.BolsaProduto, Qt::Key_Return);
            w.BolsaColeta->selectAll();
            QTest::keyClicks(w.BolsaColeta, QString::number(nBolsa));
            QTest::keyClick(w.BolsaColeta, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), w.btnExecutar);   // Enter moved on to the search-and-execute button
            QTest::keyClick(w.btnExecutar, Qt::Key_Space);
        };
        // The first run uses the window's initial operation, which stores an entry into the chosen
        // refrigerator.
        escolhe(w.listaEquipamento, QStringLiteral("Geladeira de Hem"));
        rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Confirma operação de manutenção de estoque?"), true);
        executa();
        CHECK_MESSAGES(*rec);
        // The entry links the row to the refrigerator and stamps Entrada_Estoque.
        QVERIFY(valor(QStringLiteral("select Id_Equipamento_Estoque from Estoque where CodEstoque = :x"), ch).toInt() > 0);
        QVERIFY(!valor(QStringLiteral("select Entrada_Estoque from Estoque where CodEstoque = :x"), ch).isNull());
        QCOMPARE(localizacao(), QStringLiteral("Geladeira de Hemácias"));

        // The stock window opened by localizacao took activation, so the maintenance window is
        // activated again before typing.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.rbSaida->setFocus();
        QTest::keyClick(w.rbSaida, Qt::Key_Space);
        rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Confirma operação de manutenção de estoque?"), true);
        executa();
        CHECK_MESSAGES(*rec);
        // The exit clears the refrigerator link, stamps Saida_Estoque and leaves the unit
        // 'Liberada' for the transfusion.
        QVERIFY(valor(QStringLiteral("select Id_Equipamento_Estoque from Estoque where CodEstoque = :x"), ch).isNull());
        QVERIFY(!valor(QStringLiteral("select Saida_Estoque from Estoque where CodEstoque = :x"), ch).isNull());
        QCOMPARE(valor(QStringLiteral("select Situacao from Estoque where CodEstoque = :x"), ch).toString(),
                 QStringLiteral("Liberada"));
        w.close();
        // After the exit, the bag's detail row is still found, with no location.
        QCOMPARE(localizacao(), QString());
    }


    // Transfusion: the red cells the road fractionated, weighed, released by both routines and
    // took out of storage, issued to an A+ patient's new record by keys, used, and the record
    // finished.
    void transfusaoUsaABolsa()
    {
        QVERIFY(codDoacao > 0);
        QVERIFY(codHemacias > 0);
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        // Binds every hash entry as a named parameter, runs the statement and commits so the
        // windows see the rows.
        auto exec = [](const QString &sql, const QVariantHash &p) {
            db::Query q(DM->Transacao1, sql);
            for (auto i = p.cbegin(); i != p.cend(); ++i)
                q.setParam(i.key(), i.value());
            q.exec();
            DM->Transacao1.commitRetaining();
        };
        const int codEstoque = codHemacias;
        // as the steps before left it: released by both routines, out of storage, in this unit
        QCOMPARE(valor(QStringLiteral("select CodDoacao from Estoque where CodEstoque = :x"), codEstoque).toInt(), codDoacao);
        // Situacao 'Liberada' followed by Liberacao 1 and Liberacao2 1, the state that both
        // release routines left.
        QCOMPARE(valor(QStringLiteral("select Situacao || Liberacao || Liberacao2 from Estoque where CodEstoque = :x"),
                       codEstoque).toString(), QStringLiteral("Liberada11"));
        QVERIFY(!valor(QStringLiteral("select Saida_Estoque from Estoque where CodEstoque = :x"), codEstoque).isNull());
        QCOMPARE(valor(QStringLiteral("select Id_Und_Transf from Estoque where CodEstoque = :x"), codEstoque).toInt(),
                 DM->IdUnidadeTransfusional);
        // The generator key also keeps the RG unique: generator value 15 gives the RG "7715".
        const int pac = int(DM->GetGenID(QStringLiteral("PACIENTEDOADOR")));
        exec(QStringLiteral("insert into PacienteDoador (Controle, RG, Nome, DataNasc, Sexo, Municipio, Paciente, Doador, "
                            "GrupoSanguineo, FatorRh, CodConvenio) values (:c, :rg, 'HELENA PACIENTE DA ESTRADA', '1950-02-02', "
                            "'Feminino', 2, 'S', 'N', 1, 1, 1)"),
             {{"c", pac}, {"rg", QStringLiteral("77%1").arg(pac)}});
        const int tec = int(DM->GetGenID(QStringLiteral("CODUSUARIO")));
        // A technician with no password and an empty permission, present only to be picked as
        // "TEC" in the responsible fields.
        exec(QStringLiteral("insert into Usuarios (CodUsuario, Usuario, Setor, Permissao, Administrador, Coleta) "
                            "values (:c, 'TECNICO DA AGENCIA', 'Transfusional', '', 0, 'N')"), {{"c", tec}});

        TfrmTransfusoes w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.edtMatricula->setFocus();
        QTest::keyClicks(w.edtMatricula, QString::number(pac));
        // F2 finds the patient by the typed registration, and codPessoa must equal the inserted
        // key.
        QTest::keyClick(w.edtMatricula, Qt::Key_F2);
        QCOMPARE(w.codPessoa(), pac);
        QTest::keyClick(w.btnNovo, Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), w.edtCID);
        // A new record puts focus on the CID field first.
        QTest::keyClicks(w.edtCID, QStringLiteral("D62"));
        escolhe(w.cboHospital, QStringLiteral("Hospital Geral"));
        escolhe(w.cboMedico, QStringLiteral("Dra. Ana"));
        w.edtDataTransf->setFocus(Qt::TabFocusReason);
        // The cursor goes to the start so the date digits fill the mask from its first position.
        w.edtDataTransf->setCursorPosition(0);
        QTest::keyClicks(w.edtDataTransf, DM->DataSistema.toString(QStringLiteral("ddMMyyyy")));
        // F11 saves the record, and codTransfusao then gives its key.
        QTest::keyClick(w.edtDataTransf, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        const int t = w.codTransfusao();
        QVERIFY(t > 0);

        // Page 2 holds the product lines. The unit is read by stock code and then by collection
        // bag, as in release.
        w.pages->setCurrentIndex(2);
        QTest::keyClick(w.btnIncluirProd, Qt::Key_Space);
        QTest::keyClicks(w.edtBolsaProduto, QString::number(codEstoque));
        QTest::keyClick(w.edtBolsaProduto, Qt::Key_Return);
        w.edtBolsaColeta->selectAll();
        QTest::keyClicks(w.edtBolsaColeta, QString::number(nBolsa));
        QTest::keyClick(w.edtBolsaColeta, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        // The line is saved as used, with the technician in all three responsible fields. The
        // stock row then reads 'Utilizado' and carries this transfusion's key.
        escolhe(w.cboSituacaoLinha, QStringLiteral("Utilizado"));
        escolhe(w.cboRespPC, QStringLiteral("TEC"));
        escolhe(w.cboRespTransf, QStringLiteral("TEC"));
        escolhe(w.cboRespLib, QStringLiteral("TEC"));
        QTest::keyClick(w.btnSalvarProd, Qt::Key_Space);
        CHECK_MESSAGES(*rec);
        QCOMPARE(w.grdProdutos->rowCount(), 1);
        QCOMPARE(w.grdProdutos->item(0, 0)->text(), QString::number(codEstoque));
        QCOMPARE(w.grdProdutos->item(0, 1)->text(), QString::number(nBolsa));
        QCOMPARE(w.grdProdutos->item(0, 6)->text(), QStringLiteral("Utilizado"));
        QCOMPARE(valor(QStringLiteral("select Situacao from Estoque where CodEstoque = :x"), codEstoque).toString(),
                 QStringLiteral("Utilizado"));
        QCOMPARE(valor(QStringLiteral("select CodTransfusao from Estoque where CodEstoque = :x"), codEstoque).toInt(), t);

        // Back on page 1 to finish the record, confirmed yes; its Situacao becomes 'Concluida'.
        w.pages->setCurrentIndex(1);
        rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja Encerrar a Transfusão?"), true);
        QTest::keyClick(w.btnFinalizar, Qt::Key_Space);
        CHECK_MESSAGES(*rec);
        QCOMPARE(valor(QStringLiteral("select Situacao from Transfusoes where Controle = :x"), t).toString(),
                 QStringLiteral("Concluida"));
        w.close();
    }
    // The finished record goes out as the export file, from the window's own command.
    void transfusaoExportaOArquivo()
    {
        // The record is found again through the patient created in the step before, as that
        // patient's newest transfusion.
        const int t = valor(QStringLiteral("select max(t.Controle) from Transfusoes t join PacienteDoador p on "
                                           "p.Controle = t.CodPaciente where p.Nome = :x"),
                            QStringLiteral("HELENA PACIENTE DA ESTRADA")).toInt();
        QVERIFY(t > 0);
        QTemporaryDir pasta;
        QString proposto;
        // Stands in for the file chooser: it records the proposed name and returns a path inside
        // the temporary folder. It captures locals by reference, so it is cleared right after the
        // export.
        TfrmTransfusoes::escolheArquivo = [&](QWidget *, const QString &p) {
            proposto = p;
            return pasta.filePath(p);
        };
        auto *janela = new TfrmTransfusoes;
        TfrmTransfusoes &w = *janela;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.edtMatricula->setFocus();
        QTest::keyClicks(w.edtMatricula, valor(QStringLiteral("select CodPaciente from Transfusoes where Controle = :x"), t).toString());
        QTest::keyClick(w.edtMatricula, Qt::Key_F2);
        QCOMPARE(w.codTransfusao(), t);
        // Return on the transfusions grid opens the record, which enables export.
        QTest::keyClick(w.grdTransfusoes, Qt::Key_Return);
        QVERIFY(w.btnExportar->isEnabled());
        QTest::keyClick(w.btnExportar, Qt::Key_Space);
        CHECK_MESSAGES(*rec);
        TfrmTransfusoes::escolheArquivo = nullptr;
        // The proposed name starts with a fixed prefix, the transfusion key and an underscore.
        QVERIFY(proposto.startsWith(QStringLiteral("Exp_Cruorix_%1_").arg(t)));
        QFile f(pasta.filePath(proposto));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Read as Latin-1. The checks look for the patient's name attribute and exactly one red
        // cells sample element.
        const QString xml = QString::fromLatin1(f.readAll());
        QVERIFY(xml.contains(QStringLiteral("nome=\"HELENA PACIENTE DA ESTRADA\"")));
        QCOMPARE(xml.count(QStringLiteral("<amostra identificacao=\"CH\" material=\"Concentrado de Hemácias\">")), 1);
        w.close();
    }

    // Ambulatory care: the donor's bag shows the patient who received its red cells.
    void ambulatorioMostraOReceptor()
    {
        QVERIFY(codDoacao > 0);
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        auto *janela = new TfrmAtendeAmbulatorio;
        TfrmAtendeAmbulatorio &w = *janela;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.edtBolsa->setFocus();
        QTest::keyClicks(w.edtBolsa, QString::number(nBolsa));
        // F2 searches by bag number and must land on the road's donor and donation.
        QTest::keyClick(w.edtBolsa, Qt::Key_F2);
        CHECK_MESSAGES(*rec);
        QCOMPARE(w.codDoador(), codDoador);
        QCOMPARE(w.codDoacao(), codDoacao);
        QStringList receptores;
        // Column 8 of the fractionation grid holds the receiving patient of each component; the
        // whole list goes into the failure message.
        for (int r = 0; r < w.grdFracionamento->model()->rowCount(); ++r)
            receptores << w.grdFracionamento->model()->index(r, 8).data().toString();
        QVERIFY2(receptores.contains(QStringLiteral("HELENA PACIENTE DA ESTRADA")), qPrintable(receptores.join(u',')));
        // F3 makes the search group visible again.
        QTest::keyClick(&w, Qt::Key_F3);
        QVERIFY(w.grpLocalizar->isVisible());
        w.close();
    }

    // Reports: the bag of the road in the collected bags of its day and, released today, in
    // the release list; each previewed from the report window by keys and printed.
    void relatoriosDaEstrada()
    {
        QVERIFY(codDoacao > 0);
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        const QDate coleta = valor(QStringLiteral("select DataDoacao from Doacoes where Controle = :x"), codDoacao).toDate();
        // Opens the report window for a page tag, applies the filters, previews with Space and
        // prints, then finds the new PDF by comparing the print folder before and after. It
        // returns an empty string unless exactly one preview and one new file appeared, so the
        // caller's contains check fails. pdftotext -layout writes the text to standard output
        // within at most 30 seconds.
        const auto imprime = [&](const QString &tag, const std::function<void(TfrmRelatorios &)> &filtros) {
            const QStringList antes = QDir(env->printDir).entryList({QStringLiteral("*.pdf")}, QDir::Files);
            TfrmRelatorios w(tag);
            w.show();
            w.activateWindow();
            if (!QTest::qWaitForWindowActive(&w))
                return QString();
            filtros(w);
            int previas = 0;
            quandoAbrir<ReportPreview>([&previas](ReportPreview *p) {
                ++previas;
                p->printReport();
                p->close();
            });
            w.btnVisualizar->setFocus();
            QTest::keyClick(w.btnVisualizar, Qt::Key_Space);
            w.close();
            QStringList novos = QDir(env->printDir).entryList({QStringLiteral("*.pdf")}, QDir::Files);
            for (const QString &a : antes)
                novos.removeAll(a);
            if (previas != 1 || novos.size() != 1)
                return QString();
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), env->printDir + QLatin1Char('/') + novos.first(),
                                                  QStringLiteral("-")});
            p.waitForFinished(30000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const QString coletadas = imprime(QStringLiteral("panBolsasColetadas"), [&](TfrmRelatorios &w) {
            // The collected bags report is filtered on the donation date read above.
            w.findChild<QDateEdit *>(QStringLiteral("dtData"))->setDate(coleta);
        });
        QVERIFY2(coletadas.contains(QString::number(nBolsa)), qPrintable(coletadas));
        QVERIFY(coletadas.contains(QStringLiteral("Data Col.: ") + coleta.toString(QStringLiteral("dd/MM/yyyy"))));
        // No filter is needed for the release list, because the bag was released today.
        const QString liberadas = imprime(QStringLiteral("panLiberacoes"), [](TfrmRelatorios &) {});
        QVERIFY2(liberadas.contains(QString::number(nBolsa)), qPrintable(liberadas));
        // Either situation is accepted: the unit was released and later used in the transfusion.
        QVERIFY(liberadas.contains(QStringLiteral("Liberada")) || liberadas.contains(QStringLiteral("Utilizado")));
        CHECK_MESSAGES(*rec);
    }

    // Administration: the bag's audit trail names each step's window, from collection to
    // the transfusion, as the database recorded it.
    void auditoriaMostraATrilhaDaBolsa()
    {
        QVERIFY(codDoacao > 0);
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        TfrmAuditoria w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.edtBolsa->setFocus();
        QTest::keyClicks(w.edtBolsa, QString::number(nBolsa));
        QTest::keyClick(w.edtBolsa, Qt::Key_F2);
        CHECK_MESSAGES(*rec);
        QStringList linhas;
        // Columns 3, 4, 5 and 7 are joined with '|'; going by the expected rows, they hold what
        // changed, the old value, the new value and the window.
        for (int r = 0; r < w.grdTrilha->rowCount(); ++r) {
            QStringList c;
            for (int i : {3, 4, 5, 7})
                c << w.grdTrilha->item(r, i)->text();
            linhas << c.join(QLatin1Char('|'));
        }
        // Each expected row must appear somewhere in the trail, and the failure message lists the
        // whole trail.
        for (const QString &esperada : {QStringLiteral("Coleta|AG - Aguardando|L - Liberado|Coleta de Sangue"),
                                        QStringLiteral("Imunohematologia|AG - Aguardando|L - Liberado|Imunohematologia"),
                                        QStringLiteral("Situação do Produto|Pendente|Liberada|Liberação - Rotina 2"),
                                        QStringLiteral("Situação do Produto|Liberada|Utilizado|Lancamento Transfusional")})
            QVERIFY2(linhas.contains(esperada), qPrintable(esperada + QStringLiteral("\n") + linhas.join(QLatin1Char('\n'))));
        w.close();
    }

    // Reports: the check of the patient's units lists the bag the road transfused.
    void relatorioConfereATransfusao()
    {
        QVERIFY(codDoacao > 0);
        const int nBolsa = valor(QStringLiteral("select NBolsa from Doacoes where Controle = :x"), codDoacao).toInt();
        TfrmRelatorios w(QStringLiteral("panRelTransfusoes"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The patient is chosen by the start of the name; model 4 gives the conference, and the
        // completed-situation option must already be checked.
        escolhe(w.findChild<QComboBox *>(QStringLiteral("cboPaciente")), QStringLiteral("HELENA PACIENTE"));
        auto *conferencia = w.findChild<QRadioButton *>(QStringLiteral("rgModelo4"));
        QVERIFY(conferencia);
        conferencia->setFocus();
        QTest::keyClick(conferencia, Qt::Key_Space);
        QVERIFY(w.findChild<QRadioButton *>(QStringLiteral("rgSituacao1"))->isChecked()); // "Concluída"
        // A non-modal preview lets the Space on Visualizar return while the preview stays open,
        // reachable through lastPreview.
        DMRel->Relatorio.setPreviewModal(false);
        w.btnVisualizar->setFocus();
        QTest::keyClick(w.btnVisualizar, Qt::Key_Space);
        CHECK_MESSAGES(*rec);
        ReportPreview *pv = DMRel->Relatorio.lastPreview();
        QVERIFY(pv);
        const QString pdf = env->dir + QStringLiteral("/conferencia.pdf");
        // Exported to a PDF in the environment folder and read back with pdftotext -raw;
        // simplified collapses line breaks and runs of spaces so phrases split across lines still
        // match.
        QVERIFY(pv->exportTo(pdf));
        pv->close();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        const QString texto = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        for (const QString &t : {QStringLiteral("Receptor: HELENA PACIENTE DA ESTRADA"), QString::number(nBolsa),
                                 QStringLiteral("Concentrado de Hemácias"), QStringLiteral("Total de bolsas: 1")})
            QVERIFY2(texto.contains(t), qPrintable(t + QStringLiteral(" missing in:\n") + texto));
        w.close();
    }
};

// QTEST_MAIN creates the application and runs the slots in declaration order; the moc include is
// needed because the QObject class is declared in this .cpp file.
QTEST_MAIN(TestRoad)
#include "tst_road.moc"
