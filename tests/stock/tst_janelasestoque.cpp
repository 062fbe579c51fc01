// The stock windows opened from their menu commands by users holding only that command,
// driven by keys: the stock card with its totals, chart and detail; the expiry write-off
// of the ticked units and its printout (texts and barcodes read back); storage entry,
// transfer and exit; transfers to agencies; discard; an autoclaving batch.
#include "AuxEstoque.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/TextoErro.h"
#include "reportengine/ReportPreview.h"
#include "stock/Autoclave.h"
#include "stock/BxEstoque.h"
#include "stock/Descarte.h"
#include "stock/Estoque.h"
#include "stock/EstoqueBanco.h"
#include "stock/GraficoEstoque.h"
#include "stock/ManutencaoEstoque.h"
#include "stock/Transferencia.h"
#include "support/Impressos.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

using namespace est;
using namespace estoque;

namespace {

using aux::rodar;
using aux::impressos;
using aux::codigosPdf;

// Returns the first column whose horizontal header text equals the title, or -1. Callers pass the
// result straight to index(), so a missing title gives an invalid index whose data reads as an
// empty string, and the comparison fails instead of crashing.
int coluna(const QAbstractItemModel *m, const QString &titulo)
{
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == titulo)
            return c;
    return -1;
}

// Returns the first row whose column-0 text starts with the given prefix, or -1. A prefix is used
// so the check holds however the full product name ends; fichaDeEstoque checks for -1 before using
// the row.
int linhaDoProduto(const QAbstractItemModel *m, const QString &inicio)
{
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString().startsWith(inicio))
            return r;
    return -1;
}
} // namespace

// Each test slot gets a fresh environment, message recorder and main menu from init. It logs a
// user in with entra, builds its rows with the AuxEstoque helpers, then drives one stock window
// opened from its menu command, and reads the database back once the window is done.
class TestJanelasEstoque : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Messages the code under test is expected to show are queued with expect, Confirma ones
    // carrying the answer to give. CHECK_MESSAGES then checks that exactly those appeared, so an
    // extra or missing message fails the test.
    std::unique_ptr<MessageRecorder> rec;
    // The main menu is owned here and rebuilt for every slot, so command rights from one test's
    // login never carry into the next.
    std::unique_ptr<TfrmMenuPrincipal> menu;

    // Only the command's own right: the other stock commands stay closed to the user.
    void soEste(const QString &comando)
    {
        // Of the five stock commands, only the one named must be enabled for the user just logged
        // in. A failing QCOMPARE here returns from soEste only, but the failure is still recorded
        // for the slot.
        for (const QString &c : {QStringLiteral("Ficha de Estoque"), QStringLiteral("Manutenção Estoque"),
                                 QStringLiteral("Transferência de Estoque"), QStringLiteral("Descarte de Bolsa"),
                                 QStringLiteral("Autoclavação")})
            QCOMPARE(menu->comando(c)->isEnabled(), c == comando);
    }

private slots:
    // Order matters: the database environment and data module come first, then the window
    // registry, and only then the menu that opens those windows.
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        registraJanelas();
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->show();
    }
    // Teardown runs in reverse: the menu and its windows go first, while the data module still
    // exists. DM is cleared at the end so the next init starts without the previous module.
    void cleanup()
    {
        menu.reset();
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // F2 sums the released units per product and type, with the totals under the grid and
    // the same counts in the chart; Enter on a cell lists its bags; the apheresis box and
    // the unit narrow both; a situation with no units leaves the totals as they were.
    void fichaDeEstoque()
    {
        // The login comes before any data is made. soEste then shows that this user reaches only
        // the stock card.
        entra(QStringLiteral("ESTOQUE"), QStringLiteral("20"), menu.get());
        soEste(QStringLiteral("Ficha de Estoque"));
        // Units built here: c1 stored in the refrigerator; c1 and c2 are O+ and c3 is AB- with
        // donation reason 5 (counted as apheresis), all at unit 1. c4 is A+ at unit 2, and c2 has
        // a second unit of product 4.
        const int geladeira = equipamento(QStringLiteral("Geladeira 1"), QStringLiteral("L"));
        const int c1 = doacaoApta(4, 1), c2 = doacaoApta(4, 1), c3 = doacaoApta(3, 2, 5), c4 = doacaoApta(1, 1);
        Unidade guardada;
        guardada.equipamento = geladeira;
        guardada.entrada = QDateTime(DM->DataSistema, QTime(8, 0));
        unidade(c1, guardada);
        unidade(c2);
        unidade(c3);
        Unidade outra;
        outra.unidade = 2;
        unidade(c4, outra);
        Unidade pf;
        pf.produto = 4;
        unidade(c2, pf);

        // The card is opened through its menu command, and the lambda runs with the open window.
        pelaMenu<TfrmEstoque>(*menu, QStringLiteral("Ficha de Estoque"), QStringLiteral("TfrmEstoque"),
                              [&](TfrmEstoque *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Estoque"));
            QCOMPARE(w->ListaSituacao->currentText(), QStringLiteral("Liberada"));
            // F2 from the situation list sums the "Liberada" units. There are two product rows:
            // product 2, and the product 4 unit of c2.
            QTest::keyClick(w->ListaSituacao, Qt::Key_F2);
            const QAbstractItemModel *m = w->grdResumo->model();
            QCOMPARE(m->rowCount(), 2);
            const int ch = linhaDoProduto(m, QStringLiteral("Concentrado de Hem"));
            QVERIFY(ch >= 0);
            // Red cell row counts: O+ 2 (c1, c2), AB- 1 (c3), A+ 1 (c4 at unit 2, since no unit is
            // chosen yet), so Total 4.
            QCOMPARE(m->index(ch, coluna(m, QStringLiteral("O+"))).data().toString(), QStringLiteral("2"));
            QCOMPARE(m->index(ch, coluna(m, QStringLiteral("AB-"))).data().toString(), QStringLiteral("1"));
            QCOMPARE(m->index(ch, coluna(m, QStringLiteral("Total"))).data().toString(), QStringLiteral("4"));
            QStringList totais;
            for (QLabel *l : w->lblTotais)
                totais << l->text();
            // The labels sum over both products in the order A+ … AB-, O+, …, total: A+ 1, AB- 1,
            // O+ 3 (two red cell units plus the product 4 one), total 5.
            QCOMPARE(totais, (QStringList {"1", "0", "0", "0", "0", "1", "3", "0", "5"}));
            QCOMPARE(w->grafico->dados().size(), 2);
            // The chart gets the same rows, so its index 6 (O+) also sums to 3.
            QCOMPARE(estoque::totais(w->grafico->dados())[6], 3);

            // Enter on the O+ cell of the red cells: its two bags, by bag number
            w->grdResumo->setFocus();
            // The cell is chosen directly, and Return is what opens the detail, as the key a user
            // presses.
            w->grdResumo->setCurrentIndex(m->index(ch, coluna(m, QStringLiteral("O+"))));
            QTest::keyClick(w->grdResumo, Qt::Key_Return);
            QCOMPARE(w->lblEstoque->text(), QStringLiteral("Liberada"));
            QVERIFY(w->lblProduto->text().startsWith(QLatin1String("Concentrado de Hem")));
            QCOMPARE(w->lblTipagem->text(), QStringLiteral("O+"));
            QAbstractItemModel *d = w->grdDetalhe->model();
            // The detail may fill after the key event returns, so its row count is polled instead
            // of read once.
            QTRY_COMPARE(d->rowCount(), 2);
            // The first row is c1's bag, which is the one stored, so its location column shows the
            // equipment name; c2's bag follows.
            QCOMPARE(d->index(0, 0).data().toInt(), nBolsa(c1));
            QCOMPARE(d->index(0, coluna(d, QStringLiteral("Localização"))).data().toString(), QStringLiteral("Geladeira 1"));
            QCOMPARE(d->index(1, 0).data().toInt(), nBolsa(c2));
            // A picture of the window is saved for people to look at; nothing checks it.
            w->grab().save(QDir::tempPath() + QStringLiteral("/cruorix-ficha-estoque.png"));
            // the product column matches no type: no bags
            w->grdResumo->setCurrentIndex(m->index(ch, 0));
            QTest::keyClick(w->grdResumo, Qt::Key_Return);
            QCOMPARE(d->rowCount(), 0);

            // apheresis only: the summary and the detail
            w->chkMotivoDoacao->setFocus();
            // Space ticks the apheresis box and F2 reruns from it. Only c3 has reason 5, so one
            // product row remains with a total of 1, and its AB- cell lists c3's bag.
            QTest::keyClick(w->chkMotivoDoacao, Qt::Key_Space);
            QTest::keyClick(w->chkMotivoDoacao, Qt::Key_F2);
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(w->lblTotais[8]->text(), QStringLiteral("1"));
            w->grdResumo->setFocus();
            w->grdResumo->setCurrentIndex(m->index(0, coluna(m, QStringLiteral("AB-"))));
            QTest::keyClick(w->grdResumo, Qt::Key_Return);
            QCOMPARE(d->rowCount(), 1);
            QCOMPARE(d->index(0, 0).data().toInt(), nBolsa(c3));
            // Unticked again, so the unit filter below is tested over all donation reasons.
            QTest::keyClick(w->chkMotivoDoacao, Qt::Key_Space);

            // the second unit only
            escolhe(w->ListaUnd_Transf, QStringLiteral("AT-HG"));
            QCOMPARE(w->ListaUnd_Transf->currentData().toInt(), 2);
            QTest::keyClick(w->ListaUnd_Transf, Qt::Key_F2);
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(w->lblTotais[0]->text(), QStringLiteral("1"));
            QCOMPARE(w->lblTotais[8]->text(), QStringLiteral("1"));

            // nothing "RInterna": no rows, the totals stay
            w->ListaSituacao->setFocus();
            // The situation is typed over the editable list. No unit has it, so the grid empties,
            // but the labels keep the previous run's values.
            w->ListaSituacao->lineEdit()->selectAll();
            QTest::keyClicks(w->ListaSituacao->lineEdit(), QStringLiteral("RInterna"));
            QTest::keyClick(w->ListaSituacao, Qt::Key_F2);
            QCOMPARE(m->rowCount(), 0);
            QCOMPARE(w->lblTotais[8]->text(), QStringLiteral("1"));
            // The card showed no message during the whole run.
            CHECK_MESSAGES(*rec);
        });
    }

    // F6 from the card: the expired units listed (a released one too), one unticked; F8
    // prints all of them with their product numbers as barcodes; F10 writes off the ticked
    // ones only, by their numbers, and closes.
    void baixaDeEstoque()
    {
        // The stock user is logged in before the units are made. This test does not check rights,
        // fichaDeEstoque does.
        entra(QStringLiteral("ESTOQUE"), QStringLiteral("20"), menu.get());
        // c1 is O+ and c2 is A-. lib has been expired two days and is "Liberada", pend is expired
        // and "Pendente", and valida expires today, so the list has two units.
        const int c1 = doacaoApta(), c2 = doacaoApta(1, 2);
        Unidade v;
        v.diasValidade = -2;
        const int lib = unidade(c1, v);
        v.situacao = QStringLiteral("Pendente");
        const int pend = unidade(c2, v);
        Unidade hoje;
        hoje.diasValidade = 0;
        const int valida = unidade(c2, hoje);

        bool rodou = false;
        pelaMenu<TfrmEstoque>(*menu, QStringLiteral("Ficha de Estoque"), QStringLiteral("TfrmEstoque"),
                              [&](TfrmEstoque *w) {
            // Registered before F6, the handler runs with the write-off window once it opens, and
            // drives it there.
            quandoAbrir<TfrmBxEstoque>([&](TfrmBxEstoque *b) {
                QCOMPARE(b->windowTitle(), QStringLiteral("Baixa de Estoque"));
                QCOMPARE(b->lstBaixa->count(), 2);
                // Each item reads bag number | … | type | expiry date | situation. Item 0 is c1's
                // unit, expired two days ago.
                QVERIFY(b->lstBaixa->item(0)->text().startsWith(QString::number(nBolsa(c1)) + QStringLiteral(" | ")));
                QVERIFY(b->lstBaixa->item(0)->text().endsWith(QLatin1String(" | O+  | ")
                                                              + DM->DataSistema.addDays(-2).toString("dd/MM/yyyy")
                                                              + QLatin1String(" | Liberada")));
                // Listed units start ticked; the second one is then unticked by Space on the
                // current row.
                QCOMPARE(b->lstBaixa->item(1)->checkState(), Qt::Checked);
                // the second one unticked by keys
                b->lstBaixa->setFocus();
                b->lstBaixa->setCurrentRow(1);
                QTest::keyClick(b->lstBaixa, Qt::Key_Space);
                QCOMPARE(b->lstBaixa->item(1)->checkState(), Qt::Unchecked);
                // The preview handler prints and closes the preview. The counter proves F8 opened
                // exactly one.
                int previas = 0;
                quandoAbrir<ReportPreview>([&previas](ReportPreview *p) {
                    ++previas;
                    p->printReport();
                    p->close();
                });
                // F8 prints every listed unit, the unticked one included: both bag numbers and
                // both barcodes appear in the PDF.
                QTest::keyClick(b->lstBaixa, Qt::Key_F8);
                QTRY_COMPARE(previas, 1);
                // The confirmation is answered yes, then the success notice is expected.
                rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente Baixar Estoque?"), true);
                rec->expect(MsgKind::Aviso, QStringLiteral("Baixa realizada com sucesso!"));
                // F10 writes off only the ticked unit: lib becomes "Descartado" with today's
                // write-off date, while pend keeps "Pendente".
                QTest::keyClick(b->lstBaixa, Qt::Key_F10);
                // Set last, so the check after the card proves the handler reached the end.
                rodou = true;
            });
            QTest::keyClick(w->ListaSituacao, Qt::Key_F6);
            // After F10 the write-off window has closed and is no longer held in its slot.
            QVERIFY(!windowSlot(QStringLiteral("TfrmBxEstoque")));
        });
        QVERIFY(rodou);
        CHECK_MESSAGES(*rec);
        QCOMPARE(linhaEstoque(lib).value("SITUACAO").toString(), QStringLiteral("Descartado"));
        QCOMPARE(linhaEstoque(lib).value("DTBAIXA").toDate(), DM->DataSistema);
        QCOMPARE(linhaEstoque(pend).value("SITUACAO").toString(), QStringLiteral("Pendente"));
        QCOMPARE(linhaEstoque(valida).value("SITUACAO").toString(), QStringLiteral("Liberada"));

        // The print went to a PDF in the environment's print folder, and exactly one file was
        // made.
        const QStringList pdfs = impressos(env->printDir);
        QCOMPARE(pdfs.size(), 1);
        QVERIFY(QFileInfo(pdfs.first()).fileName().startsWith(QLatin1String("BxEstoque")));
        // pdftotext -layout extracts the text to stdout. "A-" can only come from c2's unit, so it
        // shows the unticked unit was printed.
        const QString texto = rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfs.first(), QStringLiteral("-")});
        for (const QString &s : {QStringLiteral("Baixa de Estoque"), QString::number(nBolsa(c1)), QString::number(nBolsa(c2)),
                                 QStringLiteral("A-"), QStringLiteral("Pendente"), QStringLiteral("Liberada"),
                                 QStringLiteral("Total de bolsas vencidas:")})
            QVERIFY2(texto.contains(s), qPrintable(s + QStringLiteral("\n") + texto));
        // The barcodes hold the stock codes (lib, pend), not the bag numbers. The list is sorted
        // before comparing, so codigosPdf is expected to return its codes in sorted order.
        QStringList esperados {QStringLiteral("CODE-128:%1").arg(lib), QStringLiteral("CODE-128:%1").arg(pend)};
        esperados.sort();
        QCOMPARE(codigosPdf(pdfs.first()), esperados);
        // The first page's image beside the PDF (name without ".pdf", plus "-1.png") is copied to
        // the temp folder for viewing; nothing checks it.
        QFile::copy(pdfs.first().left(pdfs.first().size() - 4) + QStringLiteral("-1.png"),
                    QDir::tempPath() + QStringLiteral("/cruorix-bxestoque.png"));

        // nothing left to write off: printing says so
        pelaMenu<TfrmEstoque>(*menu, QStringLiteral("Ficha de Estoque"), QStringLiteral("TfrmEstoque"),
                              [&](TfrmEstoque *w) {
            // pend is marked discarded before F6, so no expired unit is left in a write-off
            // situation: lib is already discarded, and valida is not expired.
            exec(QStringLiteral("update ESTOQUE set SITUACAO = 'Descartado' where CODESTOQUE = :c"), {{"c", pend}});
            quandoAbrir<TfrmBxEstoque>([&](TfrmBxEstoque *b) {
                QCOMPARE(b->lstBaixa->count(), 0);
                // With an empty list, F8 only shows the notice. The window is closed here because
                // nothing else closes it.
                rec->expect(MsgKind::Aviso, QStringLiteral("Não há dados para apresentar relatorio!"));
                QTest::keyClick(b->lstBaixa, Qt::Key_F8);
                b->close();
            });
            QTest::keyClick(w->ListaSituacao, Qt::Key_F6);
        });
        CHECK_MESSAGES(*rec);
    }

    // Entry (equipment required, the type checked, a stored unit refused), transfer and
    // exit; a unit of another transfusion unit is shown but not maintained.
    void manutencaoDeEstoque()
    {
        // This login's right is the storage maintenance command only.
        entra(QStringLiteral("ESTOQUE"), QStringLiteral("53"), menu.get());
        soEste(QStringLiteral("Manutenção Estoque"));
        // Two "L" refrigerators at unit 1, a "P" quarantine equipment whose type does not fit a
        // released bag, and a freezer at unit 2 that must not be offered.
        const int g1 = equipamento(QStringLiteral("Geladeira A"), QStringLiteral("L"));
        const int g2 = equipamento(QStringLiteral("Geladeira B"), QStringLiteral("L"));
        equipamento(QStringLiteral("Quarentena"), QStringLiteral("P"));
        equipamento(QStringLiteral("Freezer da Agência"), QStringLiteral("L"), 2);
        // One donation, two units: u at unit 1 and ua at unit 2. Both are found by the same bag
        // number nb.
        const int c = doacaoApta();
        const int u = unidade(c);
        Unidade alheia;
        alheia.unidade = 2;
        const int ua = unidade(c, alheia);
        const int nb = nBolsa(c);

        pelaMenu<TfrmManutencao_Estoque>(*menu, QStringLiteral("Manutenção Estoque"),
                                         QStringLiteral("TfrmManutencao_Estoque"), [&](TfrmManutencao_Estoque *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Manutenção de Estoque"));
            // this unit's equipment only, by name
            QVERIFY(w->listaEquipamento->findText(QStringLiteral("Geladeira A")) > 0);
            QVERIFY(w->listaEquipamento->findText(QStringLiteral("Quarentena")) > 0);
            QCOMPARE(w->listaEquipamento->findText(QStringLiteral("Freezer da Agência")), -1);
            QVERIFY(w->listaEquipamento->findText(QStringLiteral("Geladeira A"))
                    < w->listaEquipamento->findText(QStringLiteral("Quarentena")));
            // Types the stock code and bag number, and Return moves focus along the fields to the
            // Execute button, which Space presses; each step's focus is checked.
            auto executa = [&](int produto, int coleta) {
                numero(w->BolsaProduto, produto);
                QTest::keyClick(w->BolsaProduto, Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), w->BolsaColeta);
                numero(w->BolsaColeta, coleta);
                QTest::keyClick(w->BolsaColeta, Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), w->btnExecutar);
                QTest::keyClick(w->btnExecutar, Qt::Key_Space);
            };
            rec->expect(MsgKind::Alerta, kMsgBolsaNaoEncontrada);
            // A wrong bag number with a right stock code is not found, and focus returns to the
            // product field.
            executa(u, nb + 1);
            CHECK_MESSAGES(*rec);
            QCOMPARE(QApplication::focusWidget(), w->BolsaProduto);

            rec->expect(MsgKind::Aviso, QStringLiteral("Selecione o Equipamento de armazenamento!"));
            // The bag is found (its situation is shown), but no equipment is chosen yet, so focus
            // goes to the equipment list.
            executa(u, nb);
            CHECK_MESSAGES(*rec);
            QCOMPARE(QApplication::focusWidget(), w->listaEquipamento);
            QCOMPARE(w->SITUACAO->text(), QStringLiteral("Liberada"));

            // "P" equipment does not accept a "Liberada" bag, so it is refused before any
            // question.
            escolhe(w->listaEquipamento, QStringLiteral("Quarentena"));
            rec->expect(MsgKind::Aviso, QStringLiteral("Situação da Bolsa não esta adequada ao tipo de armazenamento do "
                                                       "equipamento escolhido!"));
            executa(u, nb);
            CHECK_MESSAGES(*rec);

            escolhe(w->listaEquipamento, QStringLiteral("Geladeira A"));
            // Answering No writes nothing: the entry time stays null. The same input with Yes then
            // stores the unit.
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Confirma operação de manutenção de estoque?"), false);
            executa(u, nb);
            CHECK_MESSAGES(*rec);
            QVERIFY(linhaEstoque(u).value("ENTRADA_ESTOQUE").isNull());
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Confirma operação de manutenção de estoque?"), true);
            executa(u, nb);
            CHECK_MESSAGES(*rec);
            // After a write the form resets to product 0, with focus on it for the next bag.
            QCOMPARE(w->BolsaProduto->text(), QStringLiteral("0"));
            QCOMPARE(QApplication::focusWidget(), w->BolsaProduto);
            QVariantHash e = linhaEstoque(u);
            QCOMPARE(e.value("ID_EQUIPAMENTO_ESTOQUE").toInt(), g1);
            const QDateTime entrou = e.value("ENTRADA_ESTOQUE").toDateTime();
            // The entry is stamped with the wall clock, not DataSistema, so only closeness to now
            // is checked.
            QVERIFY(qAbs(entrou.secsTo(QDateTime::currentDateTime())) < 120);

            // A unit already entered cannot be entered again; transfer or exit is needed.
            rec->expect(MsgKind::Aviso, QStringLiteral("Bolsa/Produto, já possui registro de Entrada em Estoque!"));
            executa(u, nb);
            CHECK_MESSAGES(*rec);

            // transfer: the operation clears the bag shown
            w->rbTransferencia->setFocus();
            QTest::keyClick(w->rbTransferencia, Qt::Key_Space);
            QVERIFY(w->rbTransferencia->isChecked());
            // Changing the operation clears the bag shown, so a new search is needed.
            QCOMPARE(w->NBOLSA->text(), QString());
            escolhe(w->listaEquipamento, QStringLiteral("Geladeira B"));
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Confirma operação de manutenção de estoque?"), true);
            executa(u, nb);
            CHECK_MESSAGES(*rec);
            e = linhaEstoque(u);
            QCOMPARE(e.value("ID_EQUIPAMENTO_ESTOQUE").toInt(), g2);
            // A transfer changes the equipment, leaves the exit empty and writes a new entry time,
            // at or after the first.
            QVERIFY(e.value("SAIDA_ESTOQUE").isNull());
            // the transfer restamps the entry
            const QDateTime transferiu = e.value("ENTRADA_ESTOQUE").toDateTime();
            QVERIFY(transferiu >= entrou);

            w->rbSaida->setFocus();
            QTest::keyClick(w->rbSaida, Qt::Key_Space);
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Confirma operação de manutenção de estoque?"), true);
            executa(u, nb);
            CHECK_MESSAGES(*rec);
            e = linhaEstoque(u);
            // Exit clears the equipment and stamps the exit time.
            QVERIFY(e.value("ID_EQUIPAMENTO_ESTOQUE").isNull());
            QVERIFY(e.value("SAIDA_ESTOQUE").toDateTime().isValid());
            QCOMPARE(e.value("ENTRADA_ESTOQUE").toDateTime(), transferiu);   // the exit keeps the entry

            // another unit's bag: shown, not maintained
            rec->expect(MsgKind::Aviso, kMsgOutraUnidade);
            // A unit held by unit 2 is shown with its situation but not changed, and its exit
            // stays null.
            executa(ua, nb);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->SITUACAO->text(), QStringLiteral("Liberada"));
            QVERIFY(linhaEstoque(ua).value("SAIDA_ESTOQUE").isNull());
            // exit of a bag never stored
            exec(QStringLiteral("update ESTOQUE set ID_UND_TRANSF = 1 where CODESTOQUE = :c"), {{"c", ua}});
            rec->expect(MsgKind::Aviso, QStringLiteral("Bolsa/Produto, sem registro de Entrada em Estoque!"));
            executa(ua, nb);
            CHECK_MESSAGES(*rec);
        });
    }

    // The refusals by keys in their order, a reservation to an outside agency and a
    // transfer to a network unit with both questions; the log rows name the user.
    void transferenciaDeEstoque()
    {
        // entra returns the user's id, which every log row written from the window must carry.
        const int usuario = entra(QStringLiteral("ESTOQUE"), QStringLiteral("40"), menu.get());
        soEste(QStringLiteral("Transferência de Estoque"));
        const int at = 2;        // "Agência Hospital Geral", the network's unit 2
        const int clinica = 6;   // "Hospital São Lucas", outside the network
        // u1, u2 and u4 have left storage. u3 entered and never left, so it is refused. autologa
        // comes from donation reason 2, which the window refuses as autologous.
        const QDateTime saiu(DM->DataSistema, QTime(7, 0));
        Unidade fora;
        fora.saida = saiu;
        fora.entrada = saiu.addSecs(-3600);
        const int c = doacaoApta();
        const int nb = nBolsa(c);
        const int u1 = unidade(c, fora), u2 = unidade(c, fora), u4 = unidade(c, fora);
        Unidade guardada;
        guardada.entrada = saiu;
        const int u3 = unidade(c, guardada);
        const int ca = doacaoApta(4, 1, 2);
        const int autologa = unidade(ca, fora);

        pelaMenu<TfrmTransferencia>(*menu, QStringLiteral("Transferência de Estoque"), QStringLiteral("TfrmTransferencia"),
                                    [&](TfrmTransferencia *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Transferência de Estoque"));
            // Confirm stays disabled until a search finds an eligible unit.
            QVERIFY(!w->btnConfirmar->isEnabled());
            // numbers typed; leaving the bag number runs the search
            auto le = [&](int produto, int coleta) {
                numero(w->BolsaProduto, produto);
                QTest::keyClick(w->BolsaProduto, Qt::Key_Return);
                numero(w->BolsaColeta, coleta);
                QTest::keyClick(w->BolsaColeta, Qt::Key_Return);
                // A short wait lets the search set off by leaving the bag field finish before the
                // checks.
                QTest::qWait(50);
            };
            // A search without an agency is refused first, and focus goes to the agency list.
            rec->expect(MsgKind::Aviso, QStringLiteral("Selecione uma agência!"));
            le(u1, nb);
            CHECK_MESSAGES(*rec);
            QCOMPARE(QApplication::focusWidget(), w->cboAgencia);

            // Return is refused for a unit of the network: agencies typed "Agência H" belong to
            // it.
            escolhe(w->cboAgencia, QStringLiteral("Agência H"));
            escolhe(w->cboOperacao, QStringLiteral("Devolucao"));
            rec->expect(MsgKind::Aviso, QStringLiteral("Não é possível utilizar a opção Devolução para transferências "
                                                       "entre unidades transfusionais!"));
            QTest::keyClick(w->cboOperacao, Qt::Key_F2);
            CHECK_MESSAGES(*rec);

            escolhe(w->cboAgencia, QStringLiteral("Hospital S"));
            escolhe(w->cboOperacao, QStringLiteral("Reserva"));
            rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Doação tipo Autóloga, não é possível realizar "
                                                        "transferencia."));
            // After the autologous refusal the product field is reset to 0. Then u3's missing exit
            // is refused.
            le(autologa, nBolsa(ca));
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->BolsaProduto->text(), QStringLiteral("0"));
            rec->expect(MsgKind::Alerta, kMsgSemSaidaEstoque);
            le(u3, nb);
            CHECK_MESSAGES(*rec);

            // u1 passes every check: the filter locks, focus moves to Confirm, and the panel shows
            // the unit and its donor.
            le(u1, nb);
            CHECK_MESSAGES(*rec);
            QVERIFY(w->btnConfirmar->isEnabled());
            QVERIFY(!w->grpFiltro->isEnabled());
            QCOMPARE(QApplication::focusWidget(), w->btnConfirmar);
            QCOMPARE(w->painel.SITUACAO->text(), QStringLiteral("Liberada"));
            QCOMPARE(w->painel.NOME->text(), QStringLiteral("JOSÉ DA SILVA"));
            // The question names the operation and agency, with \r between parts. Yes writes the
            // reservation, unlocks the filter and disables Confirm.
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Operação de [Reserva]\rPara agência [Hospital São "
                                                          "Lucas]\rConfirma?"), true);
            QTest::keyClick(w->btnConfirmar, Qt::Key_Space);
            CHECK_MESSAGES(*rec);
            QVERIFY(w->grpFiltro->isEnabled());
            QVERIFY(!w->btnConfirmar->isEnabled());

            escolhe(w->cboAgencia, QStringLiteral("Agência H"));
            escolhe(w->cboOperacao, QStringLiteral("Transferencia"));
            le(u2, nb);
            // A transfer to a network unit asks an extra question first. No leaves everything as
            // it was, and Yes to both questions writes it.
            rec->expect(MsgKind::Confirma, kMsgConfirmaEntreUnidades, false);
            QTest::keyClick(w->btnConfirmar, Qt::Key_Space);
            CHECK_MESSAGES(*rec);
            QVERIFY(w->btnConfirmar->isEnabled());   // a No leaves the screen as it was
            rec->expect(MsgKind::Confirma, kMsgConfirmaEntreUnidades, true);
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Operação de [Transferencia]\rPara agência "
                                                          "[Agência Hospital Geral]\rConfirma?"), true);
            QTest::keyClick(w->btnConfirmar, Qt::Key_Space);
            CHECK_MESSAGES(*rec);

            // found here, then reserved by another workstation before "Confirmar": this one is told
            escolhe(w->cboAgencia, QStringLiteral("Hospital S"));
            escolhe(w->cboOperacao, QStringLiteral("Reserva"));
            le(u4, nb);
            QVERIFY(w->btnConfirmar->isEnabled());
            // Between this window's search and its Confirm, a second workstation commits a
            // reservation of u4 with operator 99.
            OutraEstacao b(env->dbPath);
            RegistraTransferencia(b.tr, {u4, {clinica, QStringLiteral("Hospital São Lucas"), 0}, kReserva,
                                         QStringLiteral("Liberada"), 1, QVariant(), 99, DM->DataSistema});
            b.tr.commit();
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Operação de [Reserva]\rPara agência [Hospital São "
                                                          "Lucas]\rConfirma?"), true);
            // The user confirms, but the write is refused with the shared message and the window
            // returns to its empty form.
            rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
            QTest::keyClick(w->btnConfirmar, Qt::Key_Space);
            CHECK_MESSAGES(*rec);
            QVERIFY(!w->btnConfirmar->isEnabled());
            QCOMPARE(w->BolsaProduto->text(), QStringLiteral("0"));
        });
        // u4 has one log row, and it is the other workstation's; the refused insert from this
        // window was rolled back with its update.
        QCOMPARE(conta(QStringLiteral("select count(*) from TRANSFERENCIAS where CODESTOQUE = :x and OP_TRANSFERENCIA = 99"),
                       u4), 1);
        QCOMPARE(conta(QStringLiteral("select count(*) from TRANSFERENCIAS where CODESTOQUE = :x"), u4), 1);
        // A reservation to an outside agency marks u1 transferred, with today as its write-off
        // date.
        QVariantHash e = linhaEstoque(u1);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Transferido"));
        QCOMPARE(e.value("DTBAIXA").toDate(), DM->DataSistema);
        // the unit's trail: made outside any window, transferred from this one
        QCOMPARE(aux::trilhaAuditoria(c).filter(QStringLiteral("ESTOQUE %1|").arg(u1)),
                 (QStringList {QStringLiteral("ESTOQUE %1|SITUACAO||Liberada|").arg(u1),
                               QStringLiteral("ESTOQUE %1|SITUACAO|Liberada|Transferido|TfrmTransferencia").arg(u1)}));
        // Sent to unit 2, u2 is held by it, and its exit time is cleared.
        e = linhaEstoque(u2);
        QCOMPARE(e.value("ID_UND_TRANSF").toInt(), 2);
        QVERIFY(e.value("SAIDA_ESTOQUE").isNull());
        // Log rows in CODTRANSF order: u1's reservation and u2's transfer by this user, then the
        // other workstation's u4.
        db::Query q(DM->Transacao1, QStringLiteral("select CODESTOQUE, CODAGENCIA, TIPOMOV, OP_TRANSFERENCIA from "
                                                   "TRANSFERENCIAS order by CODTRANSF"));
        q.open();
        QCOMPARE(q.row(), (QVariantList {u1, clinica, QStringLiteral("Reserva"), usuario}));
        q.next();
        QCOMPARE(q.row(), (QVariantList {u2, at, QStringLiteral("Transferencia"), usuario}));
        q.next();
        QCOMPARE(q.value(0).toInt(), u4);   // the other workstation's
        QVERIFY(!q.next());
        // The refused autologous unit was not changed.
        QCOMPARE(linhaEstoque(autologa).value("SITUACAO").toString(), QStringLiteral("Liberada"));
    }

    // Discard: the refusals, a reason required, the unit discarded with the user; the
    // donor by initials only. Autoclaving: the day's batch stamped with the time shown.
    void descarteEAutoclave()
    {
        // The discard user; its id must end up in OP_DESCARTE.
        const int usuario = entra(QStringLiteral("ESTOQUE"), QStringLiteral("35"), menu.get());
        soEste(QStringLiteral("Descarte de Bolsa"));
        // u and u2 have left storage, g is still stored, and usada is already used; each should
        // meet a different check.
        const QDateTime saiu(DM->DataSistema, QTime(7, 0));
        Unidade fora;
        fora.saida = saiu;
        fora.entrada = saiu.addSecs(-3600);
        const int c = doacaoApta(4, 1, 1, QStringLiteral("ANA MARIA PEREIRA"));
        const int nb = nBolsa(c);
        const int u = unidade(c, fora), u2 = unidade(c, fora);
        Unidade guardada;
        guardada.entrada = saiu;
        const int g = unidade(c, guardada);
        fora.situacao = QStringLiteral("Utilizado");
        const int usada = unidade(c, fora);

        pelaMenu<TfrmDescarte>(*menu, QStringLiteral("Descarte de Bolsa"), QStringLiteral("TfrmDescarte"),
                               [&](TfrmDescarte *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Descarte de Bolsa"));
            auto le = [&](int produto, int coleta) {
                numero(w->BolsaProduto, produto);
                QTest::keyClick(w->BolsaProduto, Qt::Key_Return);
                numero(w->BolsaColeta, coleta);
                QTest::keyClick(w->BolsaColeta, Qt::Key_Return);
                QTest::qWait(50);
            };
            // The used unit is refused, then the stored one. Confirm stays disabled, and F11 on a
            // disabled button shows nothing.
            rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Bolsa já Utilizada."));
            le(usada, nb);
            CHECK_MESSAGES(*rec);
            rec->expect(MsgKind::Alerta, kMsgSemSaidaEstoque);
            le(g, nb);
            CHECK_MESSAGES(*rec);
            QVERIFY(!w->btnDescartar->isEnabled());
            QTest::keyClick(w->BolsaProduto, Qt::Key_F11);   // disabled: nothing happens
            CHECK_MESSAGES(*rec);

            // A found unit hides the filter and moves focus to the reason list. The panel shows
            // the donor only by initials.
            le(u, nb);
            CHECK_MESSAGES(*rec);
            QVERIFY(!w->grpFiltro->isVisible());
            QCOMPARE(w->painel.NOME->text(), QStringLiteral("AMP"));
            QCOMPARE(QApplication::focusWidget(), w->cboMotivo);
            rec->expect(MsgKind::Aviso, QStringLiteral("Selecione um motivo de descarte."));
            // F11 without a reason is refused. Picking one and pressing F11 discards; that reason
            // is recorded as 102, checked after the window.
            QTest::keyClick(w->cboMotivo, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            escolhe(w->cboMotivo, QStringLiteral("Bolsa r"));
            QTest::keyClick(w->cboMotivo, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            // After the discard the filter returns and the button is disabled again.
            QVERIFY(w->grpFiltro->isVisible());
            QVERIFY(!w->btnDescartar->isEnabled());

            // The same unit searched again is refused as already discarded.
            rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Bolsa já Descartada."));
            le(u, nb);
            CHECK_MESSAGES(*rec);

            // F12 gives up: the filter again, nothing written
            le(u2, nb);
            // F12 brings back the filter with focus on the product field, and u2 stays "Liberada".
            QVERIFY(!w->grpFiltro->isVisible());
            QTest::keyClick(w->cboMotivo, Qt::Key_F12);
            QVERIFY(w->grpFiltro->isVisible());
            QCOMPARE(QApplication::focusWidget(), w->BolsaProduto);
            QCOMPARE(linhaEstoque(u2).value("SITUACAO").toString(), QStringLiteral("Liberada"));
            // found here, discarded by another workstation before F11: this one is told
            le(u2, nb);
            // The other workstation discards u2 with reason 101 and operator 99 before this
            // window's F11. This one is refused, and the other's values stay.
            OutraEstacao b(env->dbPath);
            DescartaBolsa(b.tr, u2, {QStringLiteral("Liberada"), 1}, 101, 99, DM->DataSistema);
            b.tr.commit();
            escolhe(w->cboMotivo, QStringLiteral("Bolsa r"));
            rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
            QTest::keyClick(w->cboMotivo, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            QVERIFY(w->grpFiltro->isVisible());
        });
        QCOMPARE(linhaEstoque(u2).value("MOTIVODESCARTE").toInt(), 101);
        QCOMPARE(linhaEstoque(u2).value("OP_DESCARTE").toInt(), 99);
        QVariantHash e = linhaEstoque(u);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Descartado"));
        QCOMPARE(e.value("MOTIVODESCARTE").toInt(), 102);
        QCOMPARE(e.value("OP_DESCARTE").toInt(), usuario);
        QCOMPARE(e.value("DTBAIXA").toDate(), DM->DataSistema);
        QCOMPARE(linhaEstoque(g).value("SITUACAO").toString(), QStringLiteral("Liberada"));

        // A second login with only the autoclaving right, whose name the window shows as the
        // person responsible.
        entra(QStringLiteral("AUTOCLAVE"), QStringLiteral("47"), menu.get());
        soEste(QStringLiteral("Autoclavação"));
        pelaMenu<TfrmAutoclave>(*menu, QStringLiteral("Autoclavação"), QStringLiteral("TfrmAutoclave"),
                                [&](TfrmAutoclave *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Autoclavação"));
            // The date starts at DataSistema; the sector shows "-" and the button stays disabled
            // until a batch is shown.
            QCOMPARE(w->dtDescarte->date(), DM->DataSistema);
            QCOMPARE(w->lblSetor->text(), QStringLiteral("-"));
            QVERIFY(!w->btnAutoclavar->isEnabled());
            // the day before: nothing
            w->dtDescarte->setDate(DM->DataSistema.addDays(-1));
            rec->expect(MsgKind::Aviso, QStringLiteral("Não há dados para apresentar!"));
            QTest::keyClick(w->btnMostrar, Qt::Key_Space);
            CHECK_MESSAGES(*rec);
            w->dtDescarte->setDate(DM->DataSistema);
            QTest::keyClick(w->btnMostrar, Qt::Key_Space);
            // Today's batch has 2 units: u from this window and u2 from the other workstation.
            // Column 2 shows initials, and Mostrar locks until the batch is processed.
            QCOMPARE(w->lblTotal->text(), QStringLiteral("2"));   // this one's discard and the other workstation's
            QCOMPARE(w->lblSetor->text(), QStringLiteral("Autoclavação"));
            QCOMPARE(w->lblResponsavel->text(), QStringLiteral("AUTOCLAVE"));
            QCOMPARE(w->grdBolsas->model()->index(0, 2).data().toString(), QStringLiteral("AMP"));
            QVERIFY(!w->btnMostrar->isEnabled());
            // The time shown is kept and more than a second passes before the press. The recorded
            // time must still match the text shown, so it is fixed when the batch is shown, not
            // when the button is pressed.
            const QString mostrado = w->lblDataHora->text();
            QTest::qWait(1100);   // pressed later: the time shown is the one recorded
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente processar Autoclavação?"), true);
            rec->expect(MsgKind::Aviso, QStringLiteral("Operação realizada com sucesso!"));
            QTest::keyClick(w->btnAutoclavar, Qt::Key_Space);
            CHECK_MESSAGES(*rec);
            // After processing, the time and total reset, and showing the same day again finds
            // nothing.
            QCOMPARE(w->lblDataHora->text(), QStringLiteral("-"));
            QCOMPARE(w->lblTotal->text(), QStringLiteral("0"));
            QCOMPARE(textoInstante(linhaEstoque(u).value("AUTOCLAVE").toDateTime()), mostrado);
            // the same day again: nothing left
            rec->expect(MsgKind::Aviso, QStringLiteral("Não há dados para apresentar!"));
            QTest::keyClick(w->btnMostrar, Qt::Key_Space);
            CHECK_MESSAGES(*rec);
        });
        // The AUTOCLAVE user's id was not kept, so only that an operator was recorded is checked.
        QVERIFY(linhaEstoque(u).value("OP_AUTOCLAVE").toInt() > 0);
    }
};

// QTEST_MAIN builds the application and runs each private slot between init and cleanup. The moc
// include is needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestJanelasEstoque)
#include "tst_janelasestoque.moc"
