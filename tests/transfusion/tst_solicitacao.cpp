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
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace auxtr;

namespace {

using aux::digita;

void escolhe(QComboBox *combo, const QString &text)
{
    combo->setFocus(Qt::TabFocusReason);
    QTest::qWait(qApp->keyboardInputInterval() + 50);
    digita(combo, text);
}

} // namespace

class TestSolicitacao : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
        rec = std::make_unique<MessageRecorder>();
        registraJanelas();
    }
    void cleanup()
    {
        const QString problemas = rec->problems();
        rec.reset();
        env.reset();
        DM = nullptr;
        DMRel = nullptr;
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas));
    }

    void incluiValidaEdita()
    {
        const int pac = pessoa(QStringLiteral("LUCIA SOLICITA"), kGrupoO, kRhPositivo);
        const int outro = pessoa(QStringLiteral("OUTRO"), kGrupoO, kRhPositivo);
        hospital();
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
        QTimer::singleShot(50, [&] {
            auto *w = qobject_cast<TfrmSolicitacao_Transf *>(windowSlot(QStringLiteral("TfrmSolicitacao_Transf")));
            QPointer<TfrmSolicitacao_Transf> guarda(w);
            [&] {
                QVERIFY(w);
                QCOMPARE(w->windowTitle(), QStringLiteral("Solicitção de Transfusão/Reserva"));
                QCOMPARE(w->codPaciente(), pac);
                // the patient's own, newest first
                QCOMPARE(w->grdSolicitacoes->rowCount(), 2);
                QCOMPARE(w->grdSolicitacoes->item(0, 0)->text(), QStringLiteral("09/03/2024"));
                QCOMPARE(w->grdSolicitacoes->item(1, 3)->text(), QStringLiteral("2 CH"));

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
                QTest::mouseClick(w->btnSalvar, Qt::LeftButton);
                CHECK_MESSAGES(*rec);
                QCOMPARE(w->estado(), TfrmSolicitacao_Transf::Estado::Consulta);
                QCOMPARE(QApplication::focusWidget(), w->btnIncluir);
                QCOMPARE(valor(QStringLiteral("select count(*) from Solicitacao_Transf where CodPaciente = :x and "
                                              "Produtos = '3 CH, 2 PFC' and Tipo = 'Reserva' and CodMedico = 2"), pac).toInt(), 1);
                QCOMPARE(valor(QStringLiteral("select DataSolicitada from Solicitacao_Transf where Produtos = '3 CH, 2 PFC'")).toDate(),
                         servidor);
                QCOMPARE(w->grdSolicitacoes->rowCount(), 3);
                QCOMPARE(w->grdSolicitacoes->item(0, 3)->text(), QStringLiteral("3 CH, 2 PFC"));

                // an edit of the kind, then the oldest deleted
                escolhe(w->cboTipo, QStringLiteral("Transf"));
                QCOMPARE(w->estado(), TfrmSolicitacao_Transf::Estado::Edicao);
                QTest::mouseClick(w->btnSalvar, Qt::LeftButton);
                QCOMPARE(valor(QStringLiteral("select Tipo from Solicitacao_Transf where Produtos = '3 CH, 2 PFC'")).toString(),
                         QStringLiteral("Transfusao"));
                w->grdSolicitacoes->setCurrentCell(2, 0);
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
        openWindow(QStringLiteral("TfrmSolicitacao_Transf"), nullptr, OpenMode::Modal, QString::number(pac));
        QVERIFY(percorreu);
    }
};

QTEST_MAIN(TestSolicitacao)
#include "tst_solicitacao.moc"
