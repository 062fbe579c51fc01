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

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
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

    // Serology: the first sample's lines created, typed and released; the conference
    // confers the bag.
    void sorologiaLiberadaEConferida()
    {
        QVERIFY(codDoacao > 0);
        // Screening, collection, typing and fractionation are not on this road yet: their
        // columns are set here as those steps leave them for serology.
        const int nBolsa = int(DM->GetGenID(QStringLiteral("NBOLSA")));
        {
            db::Query q(DM->Transacao1, QStringLiteral(
                "update Doacoes set STriagem = 'L', AutoExclusao = 'N', SColeta = 'L', NBolsa = :b, ColVolume = 450, "
                "STipagem = 'L', GrupoSanguineo = 4, FatorRH = 1, SFracionamento = 'L' where Controle = :c"));
            q.bind("b", nBolsa).bind("c", codDoacao).exec();
            // the cut-offs of the day's run
            db::Query co(DM->Transacao1, QStringLiteral(
                "insert into CutOff (CodCutOff, Data, CodSorologia, VlrCO) select gen_id(CODCUTOFF, 1), :d, CodSorologia, "
                "0.5 from Sorologia where Situacao = 'A' and Origem = 'OVRA'"));
            co.bind("d", DM->DataSistema).exec();
            DM->Transacao1.commitRetaining();
        }
        auto ativa = [](QWidget *w) {
            w->show();
            w->activateWindow();
            for (int i = 0; i < 200 && QApplication::activeWindow() != w; ++i)
                QTest::qWait(10);
        };
        auto digita = [](const QString &texto) {
            for (const QChar ch : texto)
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, ch, Qt::NoModifier);
        };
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
            QCOMPARE(w.lblIniciais->text(), QStringLiteral("CE"));
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente lançar exames OVRA manualmente?"), true);
            w.btnExamesOVRA->setFocus();
            tecla(Qt::Key_Space);
            CHECK_MESSAGES(*rec);
            // in-house exams by code: HTLV, syphilis, Chagas, HBsAg, HCV, anti-HBc, HIV; then the NAT lines
            QCOMPARE(w.grdDados->model()->rowCount(), 10);
            w.grdDados->setFocus();
            w.grdDados->setCurrentIndex(w.grdDados->model()->index(0, 1));
            for (const char *v : {"0,1", "", "0,12", "0,09", "0,2", "0,11", "0,13"}) {
                digita(QString::fromLatin1(v));
                tecla(Qt::Key_Return);
                tecla(Qt::Key_Return);
            }
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Sorologia Liberada. Confirma?"), true);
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
            QCOMPARE(w.lblTotal->text(), QStringLiteral("1"));
            rec->expect(MsgKind::Confirma, QStringLiteral("Confirma Liberação?"), true);
            tecla(Qt::Key_F11);
            CHECK_MESSAGES(*rec);
        }
        QCOMPARE(conta(QStringLiteral("select SoroLib from Doacoes where Controle = :x"), codDoacao), 1);
        QCOMPARE(valor(QStringLiteral("select DataSoroLib from Doacoes where Controle = :x"), codDoacao).toDate(),
                 DM->DataSistema);
    }
};

QTEST_MAIN(TestRoad)
#include "tst_road.moc"
