// The donation administration window and the financial report, driven as an administrator
// does: opened from the menu by a user with only that right, donations found, steps undone
// and refused, a second workstation acting meanwhile, the next bag number; the financial
// report over a period.
#include "AuxAdm.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/Acesso.h"
#include "core/Janelas.h"
#include "core/MenuPrincipal.h"
#include "core/TextoErro.h"
#include "reports/ADMDoacoes.h"
#include "reports/Rel_Financeiro.h"

#include "reportengine/ReportPreview.h"
#include "support/Impressos.h"

#include <QAction>
#include <QProcess>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace auxadm;

namespace {

using aux::textoPdf;

const QString kSenha = QStringLiteral("4dm1n");
const QString kSucesso = QStringLiteral("Operação realizada com sucesso!");

// the rows of a grid, as many as scrolling to its end shows
int linhas(QTableView *g)
{
    while (g->model()->canFetchMore({}))
        g->model()->fetchMore({});
    return g->model()->rowCount();
}

QString celula(QTableView *g, int row, int col)
{
    linhas(g);
    return g->model()->index(row, col).data().toString();
}

void aperta(QPushButton *b)
{
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
}

// the row of the grid showing a donation
void escolheDoacao(TfrmADMDoacoes &w, int controle)
{
    for (int r = 0; r < linhas(w.DBGrid1); ++r)
        if (celula(w.DBGrid1, r, 0).toInt() == controle) {
            w.DBGrid1->setFocus();
            w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(r, 0));
            return;
        }
    QFAIL("donation not listed");
}
} // namespace

class TestADMDoacoes : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;
    std::unique_ptr<TfrmMenuPrincipal> menu;

    bool entra(const QString &nome)
    {
        registraJanelas();
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->show();
        if (!QTest::qWaitForWindowExposed(menu.get()))
            return false;
        quandoAbrir<TfrmAcesso>([nome](TfrmAcesso *a) {
            a->edtUsuario->setFocus();
            QTest::keyClicks(a->edtUsuario, nome);
            QTest::keyClick(a->edtUsuario, Qt::Key_Return);
            QTest::keyClicks(a->edtSenha, kSenha);
            QTest::keyClick(a->edtSenha, Qt::Key_Return);
        });
        return menu->mostraLogin();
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
        menu.reset();
        rec.reset();
        env.reset();
        DM = nullptr;
        DMRel = nullptr;
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas));
    }

    // A user with the maintenance right only: the menu opens the window modally; donations are
    // found by bag, number and period, steps undone and refused, and the next bag number set.
    void administracaoPeloMenu()
    {
        usuario(QStringLiteral("ADM"), kSenha, QStringLiteral("13"));
        const int p = doador(QStringLiteral("BEATRIZ MOURA"));
        const int coletada = doacao(p, {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"NBOLSA", 810002}, {"COLVOLUME", 450},
                                        {"COLCADEIRA", 0}, {"DATADOACAO", DM->DataSistema.addDays(-3)}});
        const int tipada = doacao(p, {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"STIPAGEM", "L"}, {"NBOLSA", 810001},
                                      {"GRUPOSANGUINEO", 1}, {"FATORRH", 1}});
        const int nova = doacao(p);   // registered only: bag 0, first in bag order
        QVERIFY(entra(QStringLiteral("adm")));
        for (QAction *a : menu->comandos())
            QCOMPARE(a->isEnabled(), a->property("tag").toInt() == 13);

        bool modal = false, vazia = false;
        QString titulo;
        quandoAbrir<TfrmADMDoacoes>([&](TfrmADMDoacoes *w) {
            modal = w->isModal();
            titulo = w->windowTitle();
            vazia = linhas(w->DBGrid1) == 0 && !w->rbDoacao->isChecked() && !w->rbBolsa->isChecked()
                    && !w->rbPeriodo->isChecked();
            w->close();
        });
        menu->comando(QStringLiteral("Manutenção Doações"))->trigger();
        QVERIFY(modal);
        QVERIFY(vazia);
        QCOMPARE(titulo, QStringLiteral("Administração - Doações"));

        auto *w = qobject_cast<TfrmADMDoacoes *>(openWindow(QStringLiteral("TfrmADMDoacoes"), menu.get()));
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(w->dtInicial->date(), DM->DataSistema);
        QCOMPARE(w->DBGrid1->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Fraciona."));

        // nothing chosen: every donation, by bag number
        aperta(w->btnFiltrar);
        QCOMPARE(linhas(w->DBGrid1), 3);
        QCOMPARE(celula(w->DBGrid1, 0, 0).toInt(), nova);
        QCOMPARE(celula(w->DBGrid1, 1, 1), QStringLiteral("810001"));
        QCOMPARE(celula(w->DBGrid1, 1, 3), QStringLiteral("BEATRIZ MOURA"));
        QCOMPARE(celula(w->DBGrid1, 1, 8), QStringLiteral("A+"));
        QCOMPARE(celula(w->DBGrid1, 2, 0).toInt(), coletada);

        // by bag: entering the field chooses it; none typed is refused
        w->edtBolsa->setFocus();
        QVERIFY(w->rbBolsa->isChecked() && !w->rbPeriodo->isChecked());
        rec->expect(MsgKind::Aviso, QStringLiteral("Digite o Nº da Bolsa!"));
        aperta(w->btnFiltrar);
        QCOMPARE(linhas(w->DBGrid1), 3);
        w->edtBolsa->setFocus();
        QTest::keyClicks(w->edtBolsa, QStringLiteral("810002"));
        aperta(w->btnFiltrar);
        QCOMPARE(linhas(w->DBGrid1), 1);
        QCOMPARE(celula(w->DBGrid1, 0, 0).toInt(), coletada);

        // a step not done is refused with its rule's text, nothing asked
        escolheDoacao(*w, coletada);
        rec->expect(MsgKind::Aviso, QStringLiteral("Doação não passou pela Tipagem ou esta Fracionada!"));
        aperta(w->btnDesfazTipagem);
        CHECK_MESSAGES(*rec);

        // collection undone: the bag number goes, the same search no longer finds it
        escolheDoacao(*w, coletada);
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja realmente desfazer Coleta?"), true);
        rec->expect(MsgKind::Aviso, kSucesso);
        aperta(w->btnDesfazColeta);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(coletada, QStringLiteral("SCOLETA")).toString(), QStringLiteral("AG"));
        QCOMPARE(coluna(coletada, QStringLiteral("NBOLSA")).toInt(), 0);
        QCOMPARE(coluna(coletada, QStringLiteral("STRIAGEM")).toString(), QStringLiteral("L"));
        QCOMPARE(linhas(w->DBGrid1), 0);

        // "No" leaves the donation alone
        w->edtDoacao->setFocus();
        QVERIFY(w->rbDoacao->isChecked());
        QTest::keyClicks(w->edtDoacao, QString::number(tipada));
        aperta(w->btnFiltrar);
        QCOMPARE(linhas(w->DBGrid1), 1);
        escolheDoacao(*w, tipada);
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja realmente desfazer Tipagem?"), false);
        aperta(w->btnDesfazTipagem);
        QCOMPARE(coluna(tipada, QStringLiteral("STIPAGEM")).toString(), QStringLiteral("L"));

        // another workstation undoes the typing first: refused with the shared text, nothing written
        exec(QStringLiteral("update Doacoes set STipagem = 'AG', GrupoSanguineo = 0, FatorRH = 0, Status = 'AG' "
                            "where Controle = :c"), {{"c", tipada}}, DM->Transacao2);
        escolheDoacao(*w, tipada);
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja realmente desfazer Tipagem?"), true);
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        aperta(w->btnDesfazTipagem);   // the grid still shows the status it read: allowed, asked
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(tipada, QStringLiteral("STIPAGEM")).toString(), QStringLiteral("AG"));
        QCOMPARE(celula(w->DBGrid1, 0, 7), QStringLiteral("AG")); // the list shows it as it is now

        // period: the donation of three days ago is outside today's period
        w->dtInicial->setFocus();
        QVERIFY(w->rbPeriodo->isChecked());
        aperta(w->btnLimpar);
        QCOMPARE(linhas(w->DBGrid1), 2);

        // the next bag number: a number below the highest bag, then text, then a good one
        const QString menor = kMsgBolsaMenorQueColetada + QStringLiteral("810001.");
        w->edtProximaBolsa->setFocus();
        QTest::keyClicks(w->edtProximaBolsa, QStringLiteral("1000"));
        rec->expect(MsgKind::Aviso, menor);
        aperta(w->btnProximaBolsa);
        w->edtProximaBolsa->setText(QStringLiteral("12x"));
        rec->expect(MsgKind::Aviso, kMsgBolsaInvalidaNumero);
        aperta(w->btnProximaBolsa);
        CHECK_MESSAGES(*rec);
        const qint64 gerador = geradorBolsa();
        w->edtProximaBolsa->clear();
        QTest::keyClicks(w->edtProximaBolsa, QStringLiteral("900000"));
        rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente alterar nº da Última Bolsa?"), false);
        aperta(w->btnProximaBolsa);
        QCOMPARE(geradorBolsa(), gerador);
        rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente alterar nº da Última Bolsa?"), true);
        rec->expect(MsgKind::Aviso, kSucesso);
        aperta(w->btnProximaBolsa);
        CHECK_MESSAGES(*rec);
        QCOMPARE(DM->GetGenID(QStringLiteral("NBOLSA")), qint64(900000));
        w->close();
    }

    // The concurrent change the grid cannot see: its rule passes on what it shows, the write
    // finds the donation moved and writes nothing.
    void outraEstacaoDepoisDaLista()
    {
        usuario(QStringLiteral("ADM"), kSenha, QStringLiteral("13"));
        const int d = doacao(doador(QStringLiteral("HELENA DIAS")),
                             {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"NBOLSA", 820001}, {"COLVOLUME", 450}});
        QVERIFY(entra(QStringLiteral("adm")));
        auto *w = qobject_cast<TfrmADMDoacoes *>(openWindow(QStringLiteral("TfrmADMDoacoes"), menu.get()));
        QVERIFY(w);
        aperta(w->btnFiltrar);
        escolheDoacao(*w, d);
        exec(QStringLiteral("update Doacoes set SSorologia = 'L' where Controle = :c"), {{"c", d}}, DM->Transacao2);
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja realmente desfazer Coleta?"), true);
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        aperta(w->btnDesfazColeta);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(d, QStringLiteral("SCOLETA")).toString(), QStringLiteral("L"));
        QCOMPARE(coluna(d, QStringLiteral("NBOLSA")).toInt(), 820001);
        // the list now shows it as it is
        QCOMPARE(celula(w->DBGrid1, 0, 10), QStringLiteral("L"));

        // a unit of the donation already transfused: serology and fractionation stay, nothing asked
        exec(QStringLiteral("update Doacoes set SFracionamento = 'L' where Controle = :c"), {{"c", d}});
        unidade(d, QStringLiteral("Utilizado"), 1, 1);
        aperta(w->btnFiltrar);
        escolheDoacao(*w, d);
        rec->expect(MsgKind::Aviso, kMsgComponenteForaEstoque);
        aperta(w->btnDesfazSorologia);
        rec->expect(MsgKind::Aviso, kMsgComponenteForaEstoque);
        aperta(w->btnDesfazFraciona);
        CHECK_MESSAGES(*rec);
        QCOMPARE(conta(QStringLiteral("select count(*) from Estoque where CodDoacao = :x"), d), 1);
        w->close();
    }

    // A user without the maintenance right: the menu keeps it closed, and a window reached
    // another way refuses every command. The financial report opens for its own right.
    void semPermissaoERelatorioFinanceiro()
    {
        usuario(QStringLiteral("FIN"), kSenha, QStringLiteral("56"));
        const int p = doador(QStringLiteral("IVONE REIS"));
        const QDate hoje = DM->DataSistema;
        doacao(p, {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"NBOLSA", 830001}});
        doacao(p, {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"NBOLSA", 830002}});
        doacao(p, {{"STRIAGEM", "IP"}, {"DATADOACAO", hoje.addDays(-40)}});
        const int fora = doacao(p, {{"STRIAGEM", "L"}});
        QVERIFY(entra(QStringLiteral("fin")));
        QVERIFY(!menu->comando(QStringLiteral("Manutenção Doações"))->isEnabled());
        QVERIFY(menu->comando(QStringLiteral("Relatório Financeiro"))->isEnabled());

        TfrmADMDoacoes adm(menu.get());
        adm.show();
        aperta(adm.btnFiltrar);
        escolheDoacao(adm, fora);
        rec->expect(MsgKind::Aviso, QStringLiteral("Você não tem permissão para acessar: Manutenção Doações"));
        aperta(adm.btnDesfazTriagem);
        rec->expect(MsgKind::Aviso, QStringLiteral("Você não tem permissão para acessar: Manutenção Doações"));
        aperta(adm.btnProximaBolsa);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(fora, QStringLiteral("STRIAGEM")).toString(), QStringLiteral("L"));
        adm.close();

        bool modal = false;
        quandoAbrir<TfrmRel_Financeiro>([&](TfrmRel_Financeiro *f) {
            modal = f->isModal();
            f->close();
        });
        menu->comando(QStringLiteral("Relatório Financeiro"))->trigger();
        QVERIFY(modal);

        auto *f = qobject_cast<TfrmRel_Financeiro *>(openWindow(QStringLiteral("TfrmRel_Financeiro"), menu.get()));
        QVERIFY(f);
        QCOMPARE(f->dtInicial->date(), hoje);
        QCOMPARE(linhas(f->DBGrid1), 0);   // nothing until asked
        aperta(f->btnVisualizar);
        QMap<QString, int> q;
        for (int r = 0; r < linhas(f->DBGrid1); ++r)
            q.insert(celula(f->DBGrid1, r, 1), celula(f->DBGrid1, r, 2).toInt());
        const QMap<QString, int> esperado {{QStringLiteral("Triagem clínica de doador de sangue"), 3},
                                           {QStringLiteral("Coleta de sangue para transfusão"), 2}};
        QCOMPARE(q, esperado);
        QCOMPARE(celula(f->DBGrid1, 0, 0), QStringLiteral("02.12.02.003-5"));
        QCOMPARE(celula(f->DBGrid1, 0, 3), QStringLiteral("SUS"));

        // a changed date empties the list until asked again
        f->dtInicial->setDate(hoje.addDays(-60));
        QCOMPARE(linhas(f->DBGrid1), 0);
        aperta(f->btnVisualizar);
        QCOMPARE(celula(f->DBGrid1, 0, 2).toInt(), 4);

        // printed, the totals read back from the PDF
        DMRel->Relatorio.setPreviewModal(false);
        QVERIFY(f->btnImprimir->isEnabled());
        aperta(f->btnImprimir);
        ReportPreview *pv = DMRel->Relatorio.lastPreview();
        QVERIFY(pv);
        const QString pdf = env->printDir + QStringLiteral("/financeiro.pdf");
        QVERIFY(pv->exportTo(pdf));
        const QString texto = textoPdf(pdf);
        const QString fmt = QStringLiteral("dd/MM/yyyy");
        QVERIFY2(texto.contains(QStringLiteral("Período: %1 à %2").arg(hoje.addDays(-60).toString(fmt), hoje.toString(fmt))),
                 qPrintable(texto));
        auto linhaCom = [&](const QString &s) {
            for (const QString &l : texto.split(u'\n'))
                if (l.contains(s))
                    return l.simplified();
            return QString();
        };
        QCOMPARE(linhaCom(QStringLiteral("Triagem clínica")),
                 QStringLiteral("02.12.02.003-5 Triagem clínica de doador de sangue 4 SUS"));
        QCOMPARE(linhaCom(QStringLiteral("Coleta de sangue")),
                 QStringLiteral("02.12.02.001-9 Coleta de sangue para transfusão 2 SUS"));
        QCOMPARE(linhaCom(QStringLiteral("Total de procedimentos")),
                 QStringLiteral("Total de procedimentos no período: 6"));
        pv->close();
        f->dtFinal->setDate(hoje.addDays(-1));
        QVERIFY(!f->btnImprimir->isEnabled());
        f->close();
    }
};

QTEST_MAIN(TestADMDoacoes)
#include "tst_admdoacoes.moc"
