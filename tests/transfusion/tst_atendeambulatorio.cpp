// Ambulatory care driven by keys: opened from its menu command by a user with only that
// right; the donor found by bag (that donation shown), RG, name or number; products with
// their receivers and serology; saving notes writes the notes and the release date and
// never a status read earlier; the release only by an administrator (the right read now),
// and only with an observation typed; the incident stored on the donation; the printout.
#include "AuxTransfusao.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "collection/Intercorrencia.h"
#include "core/Acesso.h"
#include "core/MenuPrincipal.h"
#include "reportengine/ReportPreview.h"
#include "reports/DataRel.h"
#include "core/TextoErro.h"
#include "transfusion/AtendeAmbulatorio.h"
#include "support/Impressos.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace auxtr;

namespace {

using aux::rodar;

const QString kSenha = QStringLiteral("amb123");

QString celula(QTableView *g, int row, int col)
{
    return g->model()->index(row, col).data().toString();
}

QVariant doacao(int cod, const char *col)
{
    return valor(QStringLiteral("select %1 from Doacoes where Controle = :x").arg(QLatin1String(col)), cod);
}

struct Cenario {
    int doador = 0;
    int antiga = 0;     // released, fractionated: products issued, returned and discarded
    int nBolsaAntiga = 0;
    int retida = 0;     // held ("IP"), the newest
    int nBolsaRetida = 0;
    int estoqueUsado = 0, estoqueDevolvido = 0, estoqueDescartado = 0;
};

// A donor with two donations; the first one's red cells went to a patient, its plasma was
// issued and returned, its platelets discarded; the second is held, with serology.
Cenario cenario()
{
    Cenario c;
    c.doador = pessoa(QStringLiteral("ROBERTO AMBULATORIO"), kGrupoO, kRhPositivo, QStringLiteral("N"));
    Unidade u;
    u.codDoador = c.doador;
    const Bolsa ch = bolsa(u);
    c.antiga = ch.codDoacao;
    c.nBolsaAntiga = ch.nBolsa;
    c.estoqueUsado = ch.codEstoque;
    exec(QStringLiteral("insert into Estoque (CodEstoque, CodDoacao, CodProduto, Situacao, SeqFraciona, Validade, Volume) "
                        "values (:e, :d, 4, 'Liberada', 1, '2030-01-01 00:00', 200)"),
         {{"e", ++g_proximo}, {"d", c.antiga}});
    c.estoqueDevolvido = g_proximo;
    exec(QStringLiteral("insert into Estoque (CodEstoque, CodDoacao, CodProduto, Situacao, SeqFraciona, Validade, Volume, "
                        "MotivoDescarte) values (:e, :d, 3, 'Descartado', 1, '2030-01-01 00:00', 50, 102)"),
         {{"e", ++g_proximo}, {"d", c.antiga}});
    c.estoqueDescartado = g_proximo;
    const int receptor = pessoa(QStringLiteral("PACIENTE RECEPTORA"), kGrupoO, kRhPositivo);
    const int t = transfusao(receptor);
    const int outro = transfusao(pessoa(QStringLiteral("PACIENTE DEVOLVEU"), kGrupoO, kRhPositivo));
    exec(QStringLiteral("insert into Trans_Produto (CodTransProd, CodTransfusao, CodEstoque, Situacao, Pool) "
                        "values (gen_id(CodTransProd, 1), :t, :e, 'Utilizado', 0)"),
         {{"t", t}, {"e", c.estoqueUsado}});
    exec(QStringLiteral("update Estoque set Situacao = 'Utilizado', CodTransfusao = :t where CodEstoque = :e"),
         {{"t", t}, {"e", c.estoqueUsado}});
    exec(QStringLiteral("insert into Trans_Produto (CodTransProd, CodTransfusao, CodEstoque, Situacao, Pool) "
                        "values (gen_id(CodTransProd, 1), :t, :e, 'Devolvido', 0)"),
         {{"t", outro}, {"e", c.estoqueDevolvido}});

    c.retida = ++g_proximo;
    c.nBolsaRetida = 600000 + c.retida;
    exec(QStringLiteral("insert into Doacoes (Controle, DataDoacao, CodDoador, CodMotivoDoacao, CodPaciente, NBolsa, "
                        "GrupoSanguineo, FatorRh, Status, Observacoes, AntiCorpo1) "
                        "values (:c, :d, :doador, 1, 0, :nb, 4, 1, 'IP', 'RETIDA PARA REVISAO', 'Negativo')"),
         {{"c", c.retida}, {"d", QDate::currentDate().addDays(-1)}, {"doador", c.doador}, {"nb", c.nBolsaRetida}});
    int cod = 70000;
    for (const auto &[amostra, exame, resultado] :
         QList<std::tuple<int, int, const char *>>{{1, 1, "Não Reagente"}, {1, 2, "Reagente"}, {2, 2, "Reagente"}})
        exec(QStringLiteral("insert into SorologiaResposta (CodSorologiaResposta, CodDoacao, CodSorologia, Amostra, VlrDO, "
                            "VlrCO, Resultado) values (:c, :d, :s, :a, 0.125, 0.300, :r)"),
             {{"c", ++cod}, {"d", c.retida}, {"s", exame}, {"a", amostra}, {"r", QString::fromUtf8(resultado)}});
    return c;
}

void digitaNoCampo(QWidget *e, const QString &text)
{
    e->setFocus(Qt::TabFocusReason);
    if (auto *l = qobject_cast<QLineEdit *>(e))
        l->selectAll();
    aux::digita(e, text);
}

} // namespace

class TestAtendeAmbulatorio : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;

    // finds by the way given and checks the donor and the donation shown
    void localiza(TfrmAtendeAmbulatorio *w, QWidget *campo, const QString &texto)
    {
        digitaNoCampo(campo, texto);
        QTest::keyClick(campo, Qt::Key_F2);
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
        rec = std::make_unique<MessageRecorder>();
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

    // A user with only the ambulatory right opens it from the menu and works it by keys:
    // the bag's donation with its serology, the older one's products and their receivers,
    // notes saved without touching a status changed meanwhile, the release refused to him.
    void doMenuPorTeclado()
    {
        registraJanelas();
        const Cenario c = cenario();
        const int usuario = aux::criaUsuario(QStringLiteral("ATENDENTE"), kSenha, QStringLiteral("29"),
                                             QStringLiteral("Transfusional"));
        TfrmMenuPrincipal menu(false);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        aux::quandoAbrir<TfrmAcesso>([](TfrmAcesso *a) {
            a->edtUsuario->setFocus();
            QTest::keyClicks(a->edtUsuario, QStringLiteral("atendente"));
            QTest::keyClick(a->edtUsuario, Qt::Key_Return);
            QTest::keyClicks(a->edtSenha, kSenha);
            QTest::keyClick(a->edtSenha, Qt::Key_Return);
        });
        QVERIFY(menu.mostraLogin());
        QCOMPARE(DM->CodUsuarioLogado, usuario);
        for (QAction *a : menu.comandos())
            QCOMPARE(a->isEnabled(), a->property("tag").toInt() == 29);
        QAction *cmd = menu.comando(QStringLiteral("Atendimento Ambulatorial"));
        QVERIFY(cmd && cmd->isEnabled());

        bool percorreu = false;
        aux::quandoAbrir<TfrmAtendeAmbulatorio>([&](TfrmAtendeAmbulatorio *w) {
            QPointer<TfrmAtendeAmbulatorio> guarda(w);
            w->activateWindow();
            QTest::qWaitForWindowActive(w, 3000);
            [&] {
                QCOMPARE(w->windowTitle(), QStringLiteral("Atendimento Ambulatorial"));
                QVERIFY(w->rbBolsa->isChecked());
                for (QPushButton *b : {w->btnLiberar, w->btnVoltar, w->btnSalvar, w->btnImprimir})
                    QVERIFY(!b->isEnabled());
                // a bag nobody gave
                rec->expect(MsgKind::Alerta, QStringLiteral("Não foi possível encontrar doador!"));
                localiza(w, w->edtBolsa, QStringLiteral("999999"));
                CHECK_MESSAGES(*rec);
                QVERIFY(w->grpLocalizar->isVisible());

                // the older bag: its donation, not the first one of the history by chance
                localiza(w, w->edtBolsa, QString::number(c.nBolsaAntiga));
                QCOMPARE(w->codDoador(), c.doador);
                QCOMPARE(w->codDoacao(), c.antiga);
                QVERIFY(!w->grpLocalizar->isVisible());
                QVERIFY(w->grpDoador->isVisible());
                QCOMPARE(w->lblNome->text(), QStringLiteral("ROBERTO AMBULATORIO"));
                QCOMPARE(QApplication::focusWidget(), w->memObservacoes);
                QVERIFY(w->btnSalvar->isEnabled() && w->btnLiberar->isEnabled() && w->btnVoltar->isEnabled());
                QVERIFY(!w->btnImprimir->isEnabled());
                QCOMPARE(w->grdHistorico->model()->rowCount(), 2);
                // products by kind: CH used by its receiver, CP discarded, PFC returned
                QCOMPARE(w->grdFracionamento->model()->rowCount(), 3);
                QStringList receptores, produtos;
                for (int r = 0; r < 3; ++r) {
                    produtos << celula(w->grdFracionamento, r, 2);
                    receptores << celula(w->grdFracionamento, r, 8);
                }
                QCOMPARE(produtos, (QStringList{QStringLiteral("CH - Concentrado de Hemácias"),
                                                QStringLiteral("CP - Concentrado de Plaquetas"),
                                                QStringLiteral("PFC - Plasma Fresco Congelado")}));
                QCOMPARE(receptores, (QStringList{QStringLiteral("PACIENTE RECEPTORA"), QString(), QString()}));
                QCOMPARE(w->grdSorologia->model()->rowCount(), 0);

                // down the history by keys: the held donation, its serology by sample and exam
                w->grdHistorico->setFocus();
                QTest::keyClick(w->grdHistorico, Qt::Key_Down);
                QCOMPARE(w->codDoacao(), c.retida);
                QVERIFY(w->btnImprimir->isEnabled());
                QCOMPARE(w->grdSorologia->model()->rowCount(), 3);
                // by sample, then exam name
                QCOMPARE(celula(w->grdSorologia, 0, 1), QStringLiteral("ANTI-HIV I/II (2º MÉTODO)"));
                QCOMPARE(celula(w->grdSorologia, 1, 1), QStringLiteral("ANTI-HTLV I/II"));
                QCOMPARE(celula(w->grdSorologia, 1, 4), QStringLiteral("Não Reagente"));
                QCOMPARE(celula(w->grdSorologia, 2, 0), QStringLiteral("2"));
                QCOMPARE(w->memObservacoes->toPlainText(), QStringLiteral("RETIDA PARA REVISAO"));
                QCOMPARE(w->lblGS->text(), QStringLiteral("O+"));

                // a note typed; meanwhile another workstation changes the status
                w->memObservacoes->setFocus();
                w->memObservacoes->moveCursor(QTextCursor::End);
                aux::digita(w->memObservacoes, QStringLiteral(" - DOADOR ORIENTADO"));
                w->edtDataLiberado->setFocus();
                w->edtDataLiberado->setCursorPosition(0);
                QTest::keyClicks(w->edtDataLiberado, QStringLiteral("31122026"));
                exec(QStringLiteral("update Doacoes set Status = 'ID' where Controle = :c"), {{"c", c.retida}});
                // not an administrator: the release is refused, nothing written
                rec->expect(MsgKind::Aviso, QStringLiteral("Senha sem permissão para Liberar Doação!"));
                QTest::mouseClick(w->btnLiberar, Qt::LeftButton);
                CHECK_MESSAGES(*rec);
                QCOMPARE(doacao(c.retida, "OBSERVACOES").toString(), QStringLiteral("RETIDA PARA REVISAO"));
                // saving: only the notes and the release date, the other status stays
                rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente Salvar Informações?"), true);
                rec->expect(MsgKind::Aviso, QStringLiteral("Operação Realizada com sucesso!"));
                QTest::mouseClick(w->btnSalvar, Qt::LeftButton);
                CHECK_MESSAGES(*rec);
                QCOMPARE(doacao(c.retida, "OBSERVACOES").toString(), QStringLiteral("RETIDA PARA REVISAO - DOADOR ORIENTADO"));
                QCOMPARE(doacao(c.retida, "DATALIBERADO").toDate(), QDate(2026, 12, 31));
                QCOMPARE(doacao(c.retida, "STATUS").toString(), QStringLiteral("ID"));
                // back to the search
                QVERIFY(w->grpLocalizar->isVisible());
                QCOMPARE(QApplication::focusWidget(), w->edtBolsa);
                QVERIFY(!w->btnSalvar->isEnabled());

                // by RG: the first row of the history
                localiza(w, w->edtRG, QString::number(c.doador));
                QVERIFY(w->rbRG->isChecked());
                QCOMPARE(w->codDoacao(), c.antiga);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
                QVERIFY(w->grpLocalizar->isVisible());
                // by name, typed as its start
                localiza(w, w->cboNome, QStringLiteral("roberto amb"));
                QVERIFY(w->rbNome->isChecked());
                QCOMPARE(w->codDoador(), c.doador);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
                percorreu = true;
            }();
            if (guarda)
                guarda->close();
            if (guarda && guarda->isVisible())
                guarda->deleteLater();
        });
        cmd->trigger();
        QVERIFY(percorreu);
    }

    // Who is found: a donor without donations is not; a patient is not; by number.
    void localizacao()
    {
        const Cenario c = cenario();
        const int semDoacao = pessoa(QStringLiteral("ROBERTA SEM DOACAO"), kGrupoA, kRhPositivo, QStringLiteral("N"));
        const int paciente = pessoa(QStringLiteral("PACIENTE SO"), kGrupoA, kRhPositivo);
        exec(QStringLiteral("update PacienteDoador set Doador = 'N' where Controle = :c"), {{"c", paciente}});
        exec(QStringLiteral("insert into Doacoes (Controle, DataDoacao, CodDoador, CodMotivoDoacao, CodPaciente, Status) "
                            "values (:c, current_date, :p, 1, 0, 'AG')"),
             {{"c", ++g_proximo}, {"p", paciente}});
        auto *w = new TfrmAtendeAmbulatorio;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        for (int cod : {semDoacao, paciente}) {
            rec->expect(MsgKind::Alerta, QStringLiteral("Não foi possível encontrar doador!"));
            localiza(w, w->edtMatricula, QString::number(cod));
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->codDoador(), 0);
        }
        // a name that only a donor without donations has
        rec->expect(MsgKind::Alerta, QStringLiteral("Não foi possível encontrar doador!"));
        localiza(w, w->cboNome, QStringLiteral("ROBERTA"));
        CHECK_MESSAGES(*rec);
        localiza(w, w->edtMatricula, QString::number(c.doador));
        QVERIFY(w->rbMatricula->isChecked());
        QCOMPARE(w->codDoacao(), c.antiga);
        QCOMPARE(w->lblMatricula->text(), QString::number(c.doador));
        w->close();
    }

    // The release: the administrator's right as the users table holds it now, an observation
    // and an edit pending; the status moved only from the value read.
    void liberacaoSoDoAdministrador()
    {
        const Cenario c = cenario();
        const int admin = aux::criaUsuario(QStringLiteral("CHEFE"), kSenha, QStringLiteral("29"), QStringLiteral("Transfusional"));
        exec(QStringLiteral("update Usuarios set Administrador = 1 where CodUsuario = :u"), {{"u", admin}});
        DM->CodUsuarioLogado = admin;
        auto *w = new TfrmAtendeAmbulatorio;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        localiza(w, w->edtBolsa, QString::number(c.nBolsaRetida));
        QCOMPARE(w->codDoacao(), c.retida);
        // nothing typed: nothing happens
        QTest::mouseClick(w->btnLiberar, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        QCOMPARE(doacao(c.retida, "STATUS").toString(), QStringLiteral("IP"));
        // an edit, but the observation emptied: nothing either
        w->memObservacoes->setFocus();
        w->memObservacoes->selectAll();
        QTest::keyClick(w->memObservacoes, Qt::Key_Delete);
        aux::digita(w->memObservacoes, QStringLiteral("   "));
        QTest::mouseClick(w->btnLiberar, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        QCOMPARE(doacao(c.retida, "STATUS").toString(), QStringLiteral("IP"));

        // the status moved elsewhere after it was read: refused, nothing written
        w->memObservacoes->selectAll();
        aux::digita(w->memObservacoes, QStringLiteral("LIBERADA APOS REVISAO"));
        exec(QStringLiteral("update Doacoes set Status = 'ID' where Controle = :c"), {{"c", c.retida}});
        rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente Liberar Doacao?"), true);
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QTest::mouseClick(w->btnLiberar, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        QCOMPARE(doacao(c.retida, "STATUS").toString(), QStringLiteral("ID"));
        QCOMPARE(doacao(c.retida, "OBSERVACOES").toString(), QStringLiteral("RETIDA PARA REVISAO"));

        // read again: released with the observation
        QTest::keyClick(w, Qt::Key_F3);
        localiza(w, w->edtBolsa, QString::number(c.nBolsaRetida));
        w->memObservacoes->setFocus();
        w->memObservacoes->selectAll();
        aux::digita(w->memObservacoes, QStringLiteral("LIBERADA APOS REVISAO"));
        // the right withdrawn since the login counts no more
        exec(QStringLiteral("update Usuarios set Administrador = 0 where CodUsuario = :u"), {{"u", admin}});
        rec->expect(MsgKind::Aviso, QStringLiteral("Senha sem permissão para Liberar Doação!"));
        QTest::mouseClick(w->btnLiberar, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        exec(QStringLiteral("update Usuarios set Administrador = 1 where CodUsuario = :u"), {{"u", admin}});
        rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente Liberar Doacao?"), true);
        rec->expect(MsgKind::Aviso, QStringLiteral("Operação Realizada com sucesso!"));
        QTest::mouseClick(w->btnLiberar, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        QCOMPARE(doacao(c.retida, "STATUS").toString(), QStringLiteral("L"));
        QCOMPARE(doacao(c.retida, "OBSERVACOES").toString(), QStringLiteral("LIBERADA APOS REVISAO"));
        QVERIFY(w->grpLocalizar->isVisible());
        w->close();
    }

    // A bad release date is refused with a message and nothing is written.
    void dataInvalidaNaoGrava()
    {
        const Cenario c = cenario();
        auto *w = new TfrmAtendeAmbulatorio;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        localiza(w, w->edtBolsa, QString::number(c.nBolsaRetida));
        w->edtDataLiberado->setFocus();
        w->edtDataLiberado->setCursorPosition(0);
        QTest::keyClicks(w->edtDataLiberado, QStringLiteral("31022026"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Data Liberado inválida!"));
        QTest::mouseClick(w->btnSalvar, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        QVERIFY(doacao(c.retida, "DATALIBERADO").isNull());
        QCOMPARE(QApplication::focusWidget(), w->edtDataLiberado);
        w->discardEdits();
        w->close();
    }

    // The incident started from here: preset "concluded", locked; its reasons, text and
    // release date reach the donation's own columns.
    void intercorrenciaGravadaNaDoacao()
    {
        const Cenario c = cenario();
        auto *w = new TfrmAtendeAmbulatorio;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        localiza(w, w->edtBolsa, QString::number(c.nBolsaRetida));
        w->pgcAtendimento->setCurrentIndex(2);
        bool abriu = false;
        aux::quandoAbrir<TfrmIntercorrencia>([&](TfrmIntercorrencia *i) {
            QPointer<TfrmIntercorrencia> guarda(i);
            [&] {
                QVERIFY(QTest::qWaitForWindowActive(i));
                QVERIFY(i->rbConcluida->isChecked());
                QVERIFY(!i->rbConcluida->isEnabled() && !i->rbNaoConcluida->isEnabled());
                QCOMPARE(i->edtBolsa->text(), QString::number(c.nBolsaRetida));
                i->cboMotivo1->setFocus(Qt::TabFocusReason);
                QTest::qWait(qApp->keyboardInputInterval() + 50);
                aux::digita(i->cboMotivo1, QStringLiteral("Hem"));
                QCOMPARE(i->cboMotivo1->currentText(), QStringLiteral("Hematoma no local da punção - I"));
                i->memHistorico->setFocus(Qt::TabFocusReason);
                QTest::keyClicks(i->memHistorico, QStringLiteral("Compressa fria."));
                abriu = true;
                QTest::keyClick(i, Qt::Key_F11);
            }();
            if (guarda && guarda->isVisible()) {
                guarda->discardEdits();
                guarda->close();
            }
        });
        QTest::mouseClick(w->btnIntercorrencia, Qt::LeftButton);
        QVERIFY(abriu);
        CHECK_MESSAGES(*rec);
        QCOMPARE(doacao(c.retida, "REJEICAOCOLETA").toInt(), 41);
        QVERIFY(doacao(c.retida, "REJEICAOCOLETA2").isNull());
        QCOMPARE(doacao(c.retida, "REJEICAOCOLETA_OBS").toString(), QStringLiteral("Compressa fria."));
        QCOMPARE(doacao(c.retida, "STATUS").toString(), QStringLiteral("IP"));
        // shown at once, as the donation now holds it
        QCOMPARE(w->cboIntercorrencia1->currentText(), QStringLiteral("Hematoma no local da punção"));
        QCOMPARE(w->memIntercorrencia->toPlainText(), QStringLiteral("Compressa fria."));
        QCOMPARE(w->pgcAtendimento->currentIndex(), 2);
        w->close();
    }

    // The printout: donor, donation, receivers, serology and history; the bag number read
    // back from its barcode. The image is left for a look.
    void impressao()
    {
        const Cenario c = cenario();
        auto *w = new TfrmAtendeAmbulatorio;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        localiza(w, w->edtBolsa, QString::number(c.nBolsaAntiga));
        QVERIFY(!w->btnImprimir->isEnabled());
        // a click on the history row enables printing
        const QRect r = w->grdHistorico->visualRect(w->grdHistorico->model()->index(0, 1));
        QTest::mouseClick(w->grdHistorico->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(w->btnImprimir->isEnabled());
        DMRel->Relatorio.setPreviewModal(false);
        QTest::keyClick(w->grdHistorico, Qt::Key_F8);
        QPointer<ReportPreview> pv = DMRel->Relatorio.lastPreview();
        QVERIFY(pv);
        const QString pdf = env->printDir + QStringLiteral("/ambulatorio.pdf");
        QVERIFY(pv->exportTo(pdf));
        pv->close();
        const QString texto = rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        for (const QString &s : {QStringLiteral("ATENDIMENTO AMBULATORIAL"), QStringLiteral("ROBERTO AMBULATORIO"),
                                 QStringLiteral("PACIENTE RECEPTORA"), QStringLiteral("Histórico de Doações"),
                                 QString::number(c.nBolsaRetida), QStringLiteral("CH - Concentrado de Hemácias")})
            QVERIFY2(texto.contains(s), qPrintable(s + QStringLiteral(" not in:\n") + texto));
        QVERIFY(!texto.contains(QStringLiteral("PACIENTE DEVOLVEU")));
        const QString prefixo = env->dir + QStringLiteral("/ambulatorio");
        rodar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                           QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                           QStringLiteral("-singlefile"), pdf, prefixo});
        const QString codigos = rodar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), prefixo + QStringLiteral(".png")});
        QCOMPARE(codigos.trimmed(), QStringLiteral("CODE-128:%1").arg(c.nBolsaAntiga));
        if (!qEnvironmentVariableIsEmpty("CRUORIX_KEEP_PRINTS"))
            QFile::copy(prefixo + QStringLiteral(".png"), qEnvironmentVariable("CRUORIX_KEEP_PRINTS"));
        // the history stays on the donation printed
        QCOMPARE(w->codDoacao(), c.antiga);
        w->close();
    }
};

QTEST_MAIN(TestAtendeAmbulatorio)
#include "tst_atendeambulatorio.moc"
