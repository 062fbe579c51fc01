// The road of one donation through the windows, as the staff walks it, step by step.
// Each step drives the real window by keys and asserts the rows the next step relies on.
// Later sectors add their steps after the ones here.
#include "AuxRecepcao.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "laboratory/RecepcaoAmostras.h"
#include "laboratory/RegrasLaboratorio.h"
#include "laboratory/Tipagem.h"
#include "reception/Doacoes.h"
#include "reception/Paciente.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

using namespace aux;

class TestRoad : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;
    std::unique_ptr<TfrmPaciente> recepcao;
    // what the road carries from step to step
    int codDoador = 0;
    int codDoacao = 0;

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        DM->CodUsuarioLogado = 3;
    }
    void cleanupTestCase()
    {
        recepcao.reset();
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // Reception: a new donor registered by keys.
    void recepcaoRegistraDoador()
    {
        recepcao = std::make_unique<TfrmPaciente>();
        TfrmPaciente &w = *recepcao;
        w.show();
        QTest::keyClicks(w.edtLocRG, QStringLiteral("BA7654321"));
        QTest::keyClick(w.edtLocRG, Qt::Key_F2);
        QCOMPARE(w.qrPacienteDoador.rowCount(), 0); // not registered yet
        QTest::keyClick(w.edtLocRG, Qt::Key_F5);
        QCOMPARE(w.pages->currentWidget(), w.panDados);
        QTest::keyClicks(w.edtRG, QStringLiteral("ba7654321"));
        QTest::keyClicks(w.edtNome, QStringLiteral("carlos estrada"));
        escolhe(w.cboNaturalidade, QStringLiteral("Feira"));
        escolhe(w.cboNacionalidade, QStringLiteral("Brasileira"));
        naMascara(w.edtDataNasc, QStringLiteral("02071985"));
        escolhe(w.cboSexo, QStringLiteral("Masculino"));
        escolhe(w.cboCorDaPele, QStringLiteral("Branca"));
        escolhe(w.cboEstadoCivil, QStringLiteral("Solteiro"));
        escolhe(w.cboProfissao, QStringLiteral("Motorista"));
        QTest::keyClicks(w.edtEndereco, QStringLiteral("av sete, 100"));
        QTest::keyClicks(w.edtBairro, QStringLiteral("centro"));
        escolhe(w.cboMunicipio, QStringLiteral("Feira"));
        QTest::mouseClick(w.chkDoador, Qt::LeftButton);
        QTest::keyClick(w.edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);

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
        QCOMPARE(q.value("STATUS").toString(), QStringLiteral("AG"));
        QCOMPARE(q.value("OPERADOR").toInt(), 3);
    }

    // Reception: the donor's first donation, every step awaiting.
    void recepcaoAbreDoacao()
    {
        QVERIFY(codDoador > 0);
        TfrmPaciente &w = *recepcao;
        quandoAbrir<TfrmDoacoes>([](TfrmDoacoes *d) {
            QVERIFY(!d->bloqueada());
            escolhe(d->cboMotivo, QStringLiteral("Espontânea"));
            marca(d->chkPrimeiraVez);
            QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        });
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja imprimir ficha cadastral?"), false);
        QTest::keyClick(w.edtNome, Qt::Key_F2);
        CHECK_MESSAGES(*rec);

        codDoacao = conta(QStringLiteral("select max(Controle) from Doacoes where CodDoador = :x"), codDoador);
        QVERIFY(codDoacao > 0);
        db::Query q(DM->Transacao1, QStringLiteral("select * from Doacoes where Controle = :c"));
        q.bind("c", codDoacao).open();
        QCOMPARE(q.value("DATADOACAO").toDate(), DM->DataSistema);
        QCOMPARE(q.value("CODMOTIVODOACAO").toInt(), 1);
        QCOMPARE(q.value("PRIMEIRAVEZ").toString(), QStringLiteral("S"));
        QCOMPARE(q.value("OP_INCLUSAO").toInt(), 3);
        for (const char *f : {"STRIAGEM", "SCOLETA", "STIPAGEM", "SFRACIONAMENTO", "SSOROLOGIA", "STATUS"})
            QCOMPARE(q.value(QString::fromLatin1(f)).toString(), QStringLiteral("AG"));
        // in the queue of the haematological screening and off the chairs
        QCOMPARE(q.value("TRIAGEM_HEMATOLOGICA").toString(), QStringLiteral("N"));
        QCOMPARE(q.value("COLCADEIRA").toInt(), 0);
        QVERIFY(q.value("NBOLSA").isNull() || q.value("NBOLSA").toInt() == 0);
        // the reception of this donor is stamped
        db::Query t(DM->Transacao1, QStringLiteral("select RecepHrEnt, RecepHrSai from PacienteDoador where Controle = :c"));
        t.bind("c", codDoador).open();
        QCOMPARE(t.value(0).toTime(), w.HoraEntradaAtendimento);
        QVERIFY(!t.value(1).isNull());
    }

    // The laboratory: the three sectors receive the bag's samples, immunohematology types it "L".
    void laboratorioRecebeETipa()
    {
        QVERIFY(codDoacao > 0);
        // Screening and collection are being built in their own windows by other sectors:
        // until they join the road, this step sets directly what they leave on the donation
        // (screening approved, self-exclusion vote cast, collection "L" with its bag number).
        const int nBolsa = int(DM->GetGenID(QStringLiteral("NBOLSA")));
        db::Query coleta(DM->Transacao1, QStringLiteral(
            "update Doacoes set STriagem = 'L', OP_Triagem = 3, VolumeIndicado = 450, AutoExclusao = 'N', "
            "Triagem_Hematologica = 'S', SColeta = 'L', NBolsa = :nb, ColInicio = '08:10:00', ColTermino = '08:19:00', "
            "ColVolume = 452, TipoBolsa = 'Tripla', OP_Coleta = 3 where Controle = :c"));
        coleta.bind("nb", nBolsa).bind("c", codDoacao).exec();
        DM->Transacao1.commitRetaining();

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
            QVERIFY(w.btnRecepcionar->isEnabled());
            QCOMPARE(w.lblSetor->text(), setorRecepcao(setor)->nome);
            QTest::keyClick(w.btnRecepcionar, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w.lblSetor->text(), QStringLiteral("-"));
        }
        db::Query q(DM->Transacao1, QStringLiteral("select * from Doacoes where Controle = :c"));
        q.bind("c", codDoacao).open();
        for (const char *f : {"RECEPCAO_IMUNO", "RECEPCAO_FRACIONAMENTO", "RECEPCAO_SOROLOGIA"})
            QVERIFY2(!q.value(QString::fromLatin1(f)).isNull(), f);
        for (const char *f : {"OP_RECEPCAO_IMUNO", "OP_RECEPCAO_FRACIONAMENTO", "OP_RECEPCAO_SOROLOGIA"})
            QCOMPARE(q.value(QString::fromLatin1(f)).toInt(), 3);
        QCOMPARE(q.value("COLPESO").toInt(), 515);
        q.close();

        // immunohematology: the bag is in the queue; O positive, solubility negative
        TfrmTipagem t;
        t.show();
        t.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t));
        QVERIFY(t.qrTipagem.locate(QStringLiteral("NBOLSA"), nBolsa));
        t.grdTipagem->setFocus();
        t.grdTipagem->setCurrentIndex(t.grdTipagem->model()->index(t.qrTipagem.currentRow(), 0));
        QTest::keyClick(t.grdTipagem, Qt::Key_Return);
        QVERIFY(t.emDados());
        escolhe(t.cboGrupo, QStringLiteral("O"));
        escolhe(t.cboFatorRH, QStringLiteral("P"));
        escolhe(t.cboTesteSolubilidade, QStringLiteral("N"));
        rec->expect(MsgKind::Confirma, QStringLiteral("Grupo Sanguineo: O\rFator RH: Positivo\r"
                                                      "Teste de Solubilidade: Negativo\rConfirma Lançamento?"),
                    true);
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
};

QTEST_MAIN(TestRoad)
#include "tst_road.moc"
