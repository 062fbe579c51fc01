// Special fractionation against the database and through its window: the source claimed
// by a conditional write (two workstations never split one bag twice, an expired bag is
// never split), and the window opened from its menu command by a user with only that
// right, driven by keys: cryoprecipitate with and without remaining plasma, washed red
// cells in open and closed system, pediatric splits; the release labels of the new rows
// printed, their texts and barcodes read back.
#include "AuxLaboratorio.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/GuardedWrite.h"
#include "core/TextoErro.h"
#include "processing/FracionamentoEsp.h"
#include "processing/FracionamentoEspBanco.h"
#include "processing/RegrasLiberacao.h"
#include "reportengine/ReportPreview.h"
#include "support/Impressos.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

using namespace lab;

namespace {

using aux::impressos;
using aux::codigosPdf;
using aux::textoPdf;

// Builds the two barcodes one label must carry, bag number and stock code, each as "CODE-128:<n>",
// sorted so they can be compared with codigosPdf output in any reading order; esperados(5, 17)
// gives ["CODE-128:17", "CODE-128:5"] because the sort is by text.
QStringList esperados(int nBolsa, int codEstoque)
{
    QStringList l {QStringLiteral("CODE-128:%1").arg(nBolsa), QStringLiteral("CODE-128:%1").arg(codEstoque)};
    l.sort();
    return l;
}

// A donation passed by every sector, typed O+.
int doacao(const QDate &data = QDate())
{
    // Without an argument the donation date stays a null QDate.
    Bolsa b;
    b.data = data;
    // One chained assignment sets the typing, fractionation, serology and general status to "L"
    // together.
    b.sTipagem = b.sFracionamento = b.sSorologia = b.status = QStringLiteral("L");
    b.grupo = 4;
    b.fatorRh = 1;
    b.dFraco = QStringLiteral("Negativo");
    b.anticorpo1 = QStringLiteral("Negativo");
    // The control code returned here is the CODDOACAO that componente and novas use, and the donor
    // name is the one the window later shows in edtDoador.
    const int c = bolsa(pessoa(QStringLiteral("MARIA DAS DORES")), b);
    // These donation flags are not fields of Bolsa, so they are set by a direct update on the new
    // row.
    exec(QStringLiteral("update DOACOES set SOROLIB = 1, AUTOEXCLUSAO = 'N', SEGUNDAAMOSTRA = 'N' where CONTROLE = :c"),
         {{"c", c}});
    return c;
}

// A component released by both routines (operators 11 and 12), valid until 'validade'.
int componente(int controle, int produto, double volume, double peso, const QDateTime &validade,
               const QString &situacao = QStringLiteral("Liberada"))
{
    // The code comes from the CODESTOQUE generator, the same one the program's writes use, so
    // inserted sources and rows written by a split never collide.
    const int cod = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
    // Sources start with SEQFRACIONA 1, so the tests expect splits to get 2 and then 3. The fixed
    // release date and operators 11 and 12 are what the crio test later expects to see copied onto
    // the new rows.
    exec(QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, SEQFRACIONA, PESO, VOLUME, "
                        "VALIDADE, SISTEMA, LIBERACAO, LIBERACAO2, DATALIB, OP_LIBERACAO, OP_LIBERACAO2) values "
                        "(:e, :c, :p, :s, 1, :peso, :v, :val, 'F', 1, 1, '2024-05-03', 11, 12)"),
         {{"e", cod}, {"c", controle}, {"p", produto}, {"s", situacao}, {"peso", peso}, {"v", volume},
          {"val", validade}});
    return cod;
}

// Returns the whole stock row as a hash keyed by field name, which the tests read with upper-case
// column names.
QVariantHash estoque(int cod)
{
    db::Query q(DM->Transacao1, QStringLiteral("select * from ESTOQUE where CODESTOQUE = :x"));
    q.bind(QStringLiteral("x"), cod).open();
    QVariantHash h;
    for (int i = 0; i < q.fieldCount(); ++i)
        h.insert(q.field(i).name, q.value(i));
    return h;
}

// The stock rows of a donation other than the given ones, by code.
QList<QVariantHash> novas(int controle, const QList<int> &exceto)
{
    // Rows are ordered by code so that index order in the result follows code order, which the
    // tests use to tell the first row written from later ones.
    db::Query q(DM->Transacao1, QStringLiteral("select CODESTOQUE from ESTOQUE where CODDOACAO = :x order by CODESTOQUE"));
    q.bind(QStringLiteral("x"), controle).open();
    // Codes are collected first and each row is then fetched on its own through estoque.
    QList<int> cods;
    for (; !q.eof(); q.next())
        if (!exceto.contains(q.value(0).toInt()))
            cods << q.value(0).toInt();
    QList<QVariantHash> out;
    for (int c : cods)
        out << estoque(c);
    return out;
}

// A second connection and its own transaction on the same database file, standing for another
// workstation. db is declared before tr, so it already exists when tr is built on it; the
// connection itself is opened in the constructor body.
struct OutraEstacao {
    explicit OutraEstacao(const QString &path) : tr(db, QStringLiteral("estacao2"))
    {
        // Connects as SYSDBA with an empty password to the path the test environment reports.
        db.connect({path, QStringLiteral("SYSDBA"), QString()});
    }
    db::Database db;
    db::Transaction tr;
};

// While alive, every preview that opens is printed (to a PDF in the test's print folder)
// and closed, and counted.
struct Impressora {
    // Counts every preview printed. Printing happens on the timer, not in the save call, so the
    // tests wait on this count with QTRY_COMPARE.
    int previas = 0;
    // Guards against the handler running again while a print or close from the previous tick is
    // still in progress, which would count one preview twice.
    bool ocupada = false;
    QTimer timer;
    Impressora()
    {
        // Every 20 ms all top-level widgets are scanned; only visible ReportPreview windows are
        // printed and closed.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (ocupada)
                return;
            ocupada = true;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<ReportPreview *>(w); p && p->isVisible()) {
                    ++previas;
                    p->printReport();
                    p->close();
                }
            ocupada = false;
        });
        timer.start();
    }
};

} // namespace

// Each test slot runs between init and cleanup, so every test gets a new environment, message
// recorder, data module and main menu.
class TestFracionamentoEsp : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Records the messages the window raises; each test declares what it expects with expect and
    // checks with CHECK_MESSAGES.
    std::unique_ptr<MessageRecorder> rec;
    // The main menu through which pelaMenu opens the window, as a user would.
    std::unique_ptr<TfrmMenuPrincipal> menu;
    QDateTime validade;   // of the sources: a month ahead of the server's clock

    // Fails with the field's name unless the field gets focus, so every call also checks that the
    // window moved focus where expected. It replaces the text, presses Return to commit it, then
    // waits 30 ms for the handlers to run.
    void digitaCampo(QLineEdit *e, int n)
    {
        QTRY_VERIFY2(e->hasFocus(), qPrintable(e->objectName() + QStringLiteral(" without focus")));
        e->selectAll();
        QTest::keyClicks(e, QString::number(n));
        QTest::keyClick(e, Qt::Key_Return);
        QTest::qWait(30);
    }
    // Sends the key to the focused widget, or to the window when none has focus, so shortcuts such
    // as F11 and F12 arrive by the same path as typed keys.
    void tecla(TfrmFracionamentoEsp &w, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget *alvo = w.focusWidget() ? w.focusWidget() : &w;
        QTest::keyClick(alvo, Qt::Key(key), m);
        QTest::qWait(30);
    }
    // The option chosen by keys: from the product field back to the options, arrows down.
    void escolheOpcao(TfrmFracionamentoEsp &w, int descidas)
    {
        // Shift+Backtab moves from the product field back into the option group, each Down arrow
        // moves the choice one option further (1 picks op2, 2 picks op3), and Tab returns to the
        // product field.
        QVERIFY(w.CodProduto->hasFocus());
        tecla(w, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(w.op1->hasFocus() || w.op2->hasFocus() || w.op3->hasFocus());
        for (int i = 0; i < descidas; ++i)
            tecla(w, Qt::Key_Down);
        tecla(w, Qt::Key_Tab);
        QVERIFY(w.CodProduto->hasFocus());
    }

private slots:
    // validade is set to 23:59 on a whole minute, so the stored VALIDADE of sources and copied
    // rows can be compared with it exactly.
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        registraJanelas();
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->show();
        validade = DM->DataHoraServidor().addDays(30);
        validade.setTime(QTime(23, 59));
    }
    // Teardown runs in the reverse order of init, and DM is cleared so that no later test can see
    // a pointer from this environment.
    void cleanup()
    {
        menu.reset();
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // Two workstations read one bag: while the first holds its write the second is refused,
    // and once the first commits the second's read is stale; one split only. A bag that
    // expired after it was read is never claimed.
    void duasEstacoesNumaBolsa()
    {
        // The logged-in user; this side's guarded writes pass operator 7 explicitly.
        DM->CodUsuarioLogado = 7;
        const int c = doacao();
        const int ch = componente(c, 2, 200, 250, validade);
        const int pf = componente(c, 4, 200, 236, validade);
        // The second workstation opens after the sources exist, so both sides read the same rows.
        OutraEstacao b(env->dbPath);
        FonteEsp fa, fb;
        // Both stations read the same CH before either writes, so each holds the same view of it.
        QVERIFY(LeFonteEsp(DM->Transacao1, ch, fa));
        QVERIFY(LeFonteEsp(b.tr, ch, fb));
        const QDateTime agora = DM->DataHoraServidor();
        EntradaEsp e;
        e.volumePediatrico = 50;
        // Identical input at the same instant gives both plans ok: planning alone claims nothing,
        // and only the write decides.
        const PlanoEsp pa = planejaFracEsp(OpcaoEsp::Pediatrico, fa, e, agora);
        const PlanoEsp pb = planejaFracEsp(OpcaoEsp::Pediatrico, fb, e, agora);
        QVERIFY(pa.ok && pb.ok);

        // Station B writes as operator 8 and keeps its transaction open, so its claim is pending
        // while A tries.
        const QList<int> deB = GravaFracionamentoEsp(b.tr, fb, pb, 8, DM->DataSistema);   // not committed yet
        QCOMPARE(deB.size(), 2);
        // Only the shared other-station alert is expected, so the refused write is reported with
        // that text rather than the failure text handed to guardedWrite.
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QVERIFY(!guardedWrite(DM->Transacao1, kMsgFracNaoRealizado,
                              [&] { GravaFracionamentoEsp(DM->Transacao1, fa, pa, 7, DM->DataSistema); }, WriteKind::Save,
                              true));
        CHECK_MESSAGES(*rec);
        // Once B commits, A is refused again: its read still shows the volume B has already
        // changed.
        b.tr.commit();
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QVERIFY(!guardedWrite(DM->Transacao1, kMsgFracNaoRealizado,
                              [&] { GravaFracionamentoEsp(DM->Transacao1, fa, pa, 7, DM->DataSistema); }, WriteKind::Save,
                              true));
        CHECK_MESSAGES(*rec);
        // 200 ml minus B's 50 ml pediatric split leaves 150 ml.
        QCOMPARE(estoque(ch).value("VOLUME").toDouble(), 150.0);
        // B's write returned two codes but added only one new row to the donation.
        QList<QVariantHash> n = novas(c, {ch, pf});
        QCOMPARE(n.size(), 1);
        // The surviving row carries B's operator, so it was B's split that stood.
        QCOMPARE(n.first().value("OP_FRACESP").toInt(), 8);

        // cryoprecipitate: the second workstation's stale read of the plasma is refused
        QVERIFY(LeFonteEsp(DM->Transacao1, pf, fa));
        QVERIFY(LeFonteEsp(b.tr, pf, fb));
        EntradaEsp pesagem;
        pesagem.peso = 60;
        // The computed volume is passed in explicitly, as the window would pass the one it shows.
        pesagem.calculado = volumeFracEsp(60, 4, 150);
        // B plans and writes without guardedWrite and commits at once, so A's earlier read of the
        // plasma is stale.
        GravaFracionamentoEsp(b.tr, fb, planejaFracEsp(OpcaoEsp::Crio, fb, pesagem, agora), 8, DM->DataSistema);
        b.tr.commit();
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QVERIFY(!guardedWrite(DM->Transacao1, kMsgFracNaoRealizado, [&] {
            GravaFracionamentoEsp(DM->Transacao1, fa, planejaFracEsp(OpcaoEsp::Crio, fa, pesagem, agora), 7,
                                  DM->DataSistema);
        }, WriteKind::Save, true));
        CHECK_MESSAGES(*rec);
        QCOMPARE(novas(c, {ch, pf}).size(), 3);   // the split of CH, one cryo and its plasma

        // read while valid, expired before the write: the database refuses the claim
        const int pf2 = componente(c, 4, 200, 236, validade);
        QVERIFY(LeFonteEsp(DM->Transacao1, pf2, fa));
        // The plan is built while the source is valid, so plan.ok holds; only the write can see
        // the later expiry.
        const PlanoEsp plano = planejaFracEsp(OpcaoEsp::Crio, fa, pesagem, agora);
        QVERIFY(plano.ok);
        // The validity is moved to a minute before the planning time, after both the read and the
        // plan.
        exec(QStringLiteral("update ESTOQUE set VALIDADE = :v where CODESTOQUE = :c"),
             {{"v", agora.addSecs(-60)}, {"c", pf2}});
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QVERIFY(!guardedWrite(DM->Transacao1, kMsgFracNaoRealizado,
                              [&] { GravaFracionamentoEsp(DM->Transacao1, fa, plano, 7, DM->DataSistema); },
                              WriteKind::Save, true));
        CHECK_MESSAGES(*rec);
        // The refused claim leaves the plasma released and adds no rows.
        QCOMPARE(estoque(pf2).value("SITUACAO").toString(), QStringLiteral("Liberada"));
        QCOMPARE(novas(c, {ch, pf, pf2}).size(), 3);
    }

    // Cryoprecipitate from the menu by a user holding only that command: the refusals,
    // then a plasma with remaining plasma (closed system) and one taken whole; the rows,
    // the source, and the labels with their barcodes.
    void crioPeloMenu()
    {
        // Logs in a user holding only the FRACESP right and returns that user's code, which the
        // rows must record as operator.
        const int usuario = entra(QStringLiteral("FRACESP"), QStringLiteral("34"), menu.get());
        // Only the special fractionation command is enabled in the menu.
        QCOMPARE(habilitados(*menu), QStringList {QStringLiteral("Fracionamento - Especial")});
        // The donation is dated two days before the system date.
        const int c = doacao(DM->DataSistema.addDays(-2));
        const int nb = nBolsa(c);
        const int pf = componente(c, 4, 200, 236, validade);
        // A 30 ml plasma, so a 30 ml cryo takes it whole.
        const int pfInteiro = componente(c, 4, 30, 60, validade);
        const int ch = componente(c, 2, 270, 320, validade);
        // Same as pf but with situation "Pendente", which the window must refuse as not released.
        const int pendente = componente(c, 4, 200, 236, validade, QStringLiteral("Pendente"));
        // Expired an hour before the server's clock.
        const int vencido = componente(c, 4, 200, 236, DM->DataHoraServidor().addSecs(-3600));
        Impressora impressora;
        int &previas = impressora.previas;
        // Opens the window through the menu caption, checks its class name, and runs the lambda
        // with it.
        pelaMenu<TfrmFracionamentoEsp>(*menu, QStringLiteral("Fracionamento - Especial"),
                                       QStringLiteral("TfrmFracionamentoEsp"), [&](TfrmFracionamentoEsp *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Fracionamento Rotina Especial"));
            QVERIFY(w->op1->isChecked());
            QVERIFY(w->S1->isChecked());
            QVERIFY(!w->btnSalvar->isEnabled());
            QVERIFY(w->CodProduto->hasFocus());
            // Four refusals in turn: an unknown code, a CH, a pending plasma and an expired one.
            // After each the field returns to "0", keeps focus, and the data panel stays hidden.
            const QList<std::pair<int, QString>> recusas = {
                {999999, kMsgBolsaInvalidaEsp},
                {ch, QStringLiteral("Produto informado não é Plasma Fresco!")},
                {pendente, QStringLiteral("Produto não Liberado!")},
                {vencido, kMsgFonteVencida}};
            for (const auto &[cod, msg] : recusas) {
                rec->expect(MsgKind::Alerta, msg);
                digitaCampo(w->CodProduto, cod);
                CHECK_MESSAGES(*rec);
                QCOMPARE(w->CodProduto->text(), QStringLiteral("0"));
                QVERIFY(w->CodProduto->hasFocus());
                QVERIFY(!w->btnSalvar->isEnabled());
                QVERIFY(w->pnlDados->isHidden());
            }

            // a plasma of 200 ml: 60 g give 30 ml of cryo, 170 ml remain
            digitaCampo(w->CodProduto, pf);
            // Accepting a plasma enables save and give-up and shows the crio panel; the pediatric
            // panel stays hidden.
            QVERIFY(w->btnSalvar->isEnabled() && w->btnDesistir->isEnabled());
            QVERIFY(w->pnlDados->isVisible());
            QVERIFY(w->pnlDados2->isHidden());
            QCOMPARE(w->VOLUME->text(), QStringLiteral("200"));
            QCOMPARE(w->edtDoador->text(), QStringLiteral("MARIA DAS DORES"));
            QCOMPARE(w->edtNBolsa->text(), QString::number(nb));
            QVERIFY(!w->op2->isEnabled());   // the process is fixed once a bag is accepted
            // After the weight is committed the volume is shown as 30, which QTRY waits for.
            digitaCampo(w->edtPeso, 60);
            QTRY_COMPARE(w->edtVolume->text(), QStringLiteral("30"));
            // Focus moves on to the system choice. The default S1 gives SISTEMA 'A' and S2 gives
            // 'F', as the row checks after the window show.
            QVERIFY(w->S1->hasFocus());
            tecla(*w, Qt::Key_Right);
            QVERIFY(w->S2->isChecked());
            // F11 asks for confirmation, answered yes by the recorder, and then reports success.
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Frac. Crio, Deseja relamente Salvar"), true);
            rec->expect(MsgKind::Aviso, kMsgFracRealizado);
            tecla(*w, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            // Two previews: the cryo label and the remaining-plasma label.
            QTRY_COMPARE(previas, 2);
            // After a save the window resets: save disabled, S1 checked, panel hidden, fields at
            // 0, options enabled again.
            QVERIFY(!w->btnSalvar->isEnabled());
            QVERIFY(w->S1->isChecked());
            QVERIFY(w->pnlDados->isHidden());
            QCOMPARE(w->CodProduto->text(), QStringLiteral("0"));
            QCOMPARE(w->edtPeso->text(), QStringLiteral("0"));
            QVERIFY(w->op2->isEnabled());

            // the same plasma again
            rec->expect(MsgKind::Alerta, QStringLiteral("Produto já Fracionada Especial!"));
            // The plasma just split is refused as already split.
            digitaCampo(w->CodProduto, pf);
            CHECK_MESSAGES(*rec);

            // a weight giving more than the plasma is refused and kept on screen; the whole plasma
            // makes no remaining row
            digitaCampo(w->CodProduto, pfInteiro);
            // 61 g give 31 ml, one more than the 30 ml plasma, so the save is refused after
            // confirmation.
            digitaCampo(w->edtPeso, 61);
            QTRY_COMPARE(w->edtVolume->text(), QStringLiteral("31"));
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Frac. Crio, Deseja relamente Salvar"), true);
            rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Vol. do CRIO não pode ser maior que o Vol. do PF!"));
            tecla(*w, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            // The refused entry stays on screen with focus in the weight, ready to be corrected.
            QVERIFY(w->edtPeso->hasFocus());
            QVERIFY(w->btnSalvar->isEnabled());
            // The corrected weight is typed without Return.
            w->edtPeso->selectAll();
            QTest::keyClicks(w->edtPeso, QStringLiteral("60"));
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Frac. Crio, Deseja relamente Salvar"), true);
            rec->expect(MsgKind::Aviso, kMsgFracRealizado);
            tecla(*w, Qt::Key_F11);   // with the focus in the weight: computed all the same
            CHECK_MESSAGES(*rec);
            // Only one more preview: a plasma taken whole leaves no remaining row to label.
            QTRY_COMPARE(previas, 3);
        });

        // The source becomes Fracionada on the system date but keeps its 200 ml.
        QVariantHash e = estoque(pf);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Fracionada"));
        QCOMPARE(e.value("DTBAIXA").toDate(), DM->DataSistema);
        QCOMPARE(e.value("VOLUME").toDouble(), 200.0);
        // Three new rows in code order: the cryo and remaining plasma of pf, then the cryo of
        // pfInteiro.
        QList<QVariantHash> n = novas(c, {pf, pfInteiro, ch, pendente, vencido});
        QCOMPARE(n.size(), 3);
        const QVariantHash &crio = n.at(0);
        const QVariantHash &resto = n.at(1);
        QCOMPARE(crio.value("CODPRODUTO").toInt(), 6);
        QCOMPARE(crio.value("SITUACAO").toString(), QStringLiteral("Liberada"));
        QCOMPARE(crio.value("SISTEMA").toString(), QStringLiteral("F"));
        QCOMPARE(crio.value("SEQFRACIONA").toInt(), 2);
        QCOMPARE(crio.value("PESO").toDouble(), 60.0);
        QCOMPARE(crio.value("VOLUME").toDouble(), 30.0);
        QCOMPARE(crio.value("VALIDADE").toDateTime(), validade);   // the plasma's, not a year from the donation
        QCOMPARE(crio.value("DATALANC").toDate(), DM->DataSistema);
        QCOMPARE(resto.value("CODPRODUTO").toInt(), 5);
        QCOMPARE(resto.value("SITUACAO").toString(), QStringLiteral("Descartado"));
        // Checked against the fixed value this split records.
        QCOMPARE(resto.value("MOTIVODESCARTE").toInt(), 153);
        QCOMPARE(resto.value("OP_DESCARTE").toInt(), usuario);
        QCOMPARE(resto.value("DTBAIXA").toDate(), DM->DataSistema);
        QCOMPARE(resto.value("VOLUME").toDouble(), 170.0);
        // 236 g of the plasma minus the 60 g of cryo leaves 176 g, just as 200 ml minus 30 ml
        // leaves 170 ml.
        QCOMPARE(resto.value("PESO").toDouble(), 176.0);
        QCOMPARE(resto.value("SISTEMA").toString(), QStringLiteral("F"));
        // Both new rows of pf inherit the source's release date and operators and record the
        // logged-in user as the splitting operator.
        for (const QVariantHash &r : {crio, resto}) {
            QCOMPARE(r.value("LIBERACAO").toInt(), 1);
            QCOMPARE(r.value("LIBERACAO2").toInt(), 1);
            QCOMPARE(r.value("DATALIB").toDate(), QDate(2024, 5, 3));
            QCOMPARE(r.value("OP_LIBERACAO").toInt(), 11);
            QCOMPARE(r.value("OP_LIBERACAO2").toInt(), 12);
            QCOMPARE(r.value("OP_FRACESP").toInt(), usuario);
        }
        const QVariantHash &inteiro = n.at(2);
        // S1 was left checked for the whole plasma, so its cryo has SISTEMA 'A'.
        QCOMPARE(inteiro.value("CODPRODUTO").toInt(), 6);
        QCOMPARE(inteiro.value("VOLUME").toDouble(), 30.0);
        QCOMPARE(inteiro.value("SISTEMA").toString(), QStringLiteral("A"));
        QCOMPARE(estoque(pfInteiro).value("SITUACAO").toString(), QStringLiteral("Fracionada"));
        // None of the refused bags was split.
        for (int x : {ch, pendente, vencido})
            QVERIFY(estoque(x).value("SITUACAO").toString() != QLatin1String("Fracionada"));

        // three labels: cryo, remaining plasma, the second cryo; each with bag and product barcodes
        const QStringList pdfs = impressos(env->printDir);
        // One PDF per preview, in print order.
        QCOMPARE(pdfs.size(), 3);
        const int cods[] = {crio.value("CODESTOQUE").toInt(), resto.value("CODESTOQUE").toInt(),
                            inteiro.value("CODESTOQUE").toInt()};
        // The product text each label must show, in the same order as cods.
        const char *produtos[] = {"Crioprecipitado", "Plasma Isento de Crioprecipitado", "Crioprecipitado"};
        QStringList lidos;
        for (int i = 0; i < 3; ++i) {
            const QString texto = textoPdf(pdfs.at(i));
            QVERIFY2(texto.simplified().contains(QString::fromUtf8(produtos[i])), qPrintable(texto));
            // the remaining plasma is born discarded: its label never says it is fit for use
            QCOMPARE(texto.contains(QStringLiteral("Liberado para uso")), i != 1);
            // The discarded footer appears on the remaining plasma's label only.
            QCOMPARE(texto.simplified().contains(kRodapeDescartado), i == 1);
            // Each label shows the donation's group and Rh, O+.
            QVERIFY2(texto.contains(QStringLiteral("O+")), qPrintable(texto));
            lidos << codigosPdf(pdfs.at(i));
        }
        // The bag number appears on all three labels, so the barcodes are compared as one sorted
        // list rather than as a set.
        QStringList todos = esperados(nb, cods[0]) + esperados(nb, cods[1]) + esperados(nb, cods[2]);
        todos.sort();
        lidos.sort();
        QCOMPARE(lidos, todos);
        for (int i : {0, 1}) {
            // The page image beside each of the first two PDFs, with "-1.png" in place of ".pdf",
            // is copied to the temp folder, replacing any earlier copy.
            const QString png = QDir::tempPath() + QStringLiteral("/cruorix-etiqcrio-%1.png").arg(i);
            QFile::remove(png);
            QFile::copy(pdfs.at(i).left(pdfs.at(i).size() - 4) + QStringLiteral("-1.png"), png);
        }
    }

    // The window's bag split meanwhile at another workstation: the save is refused with the
    // shared text, nothing is written or printed, and the window starts over.
    void outraEstacaoFracionouAntes()
    {
        // The same single-right user as the crio test; its code must differ from the other
        // station's operator 99.
        const int usuario = entra(QStringLiteral("FRACESP"), QStringLiteral("34"), menu.get());
        const int c = doacao();
        const int pf = componente(c, 4, 200, 236, validade);
        Impressora impressora;
        pelaMenu<TfrmFracionamentoEsp>(*menu, QStringLiteral("Fracionamento - Especial"),
                                       QStringLiteral("TfrmFracionamentoEsp"), [&](TfrmFracionamentoEsp *w) {
            // The window accepts the plasma and computes 30 ml from 60 g before the other station
            // acts.
            digitaCampo(w->CodProduto, pf);
            digitaCampo(w->edtPeso, 60);
            QTRY_COMPARE(w->edtVolume->text(), QStringLiteral("30"));
            {
                // Scoped, so the other station's connection is gone before the window saves.
                OutraEstacao b(env->dbPath);
                FonteEsp f;
                QVERIFY(LeFonteEsp(b.tr, pf, f));
                EntradaEsp e;
                // The other station splits with 80 g as operator 99 and commits.
                e.peso = 80;
                e.calculado = volumeFracEsp(80, 4, 150);
                GravaFracionamentoEsp(b.tr, f, planejaFracEsp(OpcaoEsp::Crio, f, e, DM->DataHoraServidor()), 99,
                                      DM->DataSistema);
                b.tr.commit();
            }
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Frac. Crio, Deseja relamente Salvar"), true);
            // The save is refused with the shared other-station text, and no success notice
            // follows.
            rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
            tecla(*w, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            // After the refusal the window starts over with save disabled and the product field at
            // 0.
            QVERIFY(!w->btnSalvar->isEnabled());
            QCOMPARE(w->CodProduto->text(), QStringLiteral("0"));
        });
        // A refused save prints nothing.
        QCOMPARE(impressora.previas, 0);
        const QList<QVariantHash> n = novas(c, {pf});
        // Only the other station's two rows exist, both with its operator.
        QCOMPARE(n.size(), 2);
        for (const QVariantHash &r : n)
            QCOMPARE(r.value("OP_FRACESP").toInt(), 99);
        // The other station's first row holds the volume its 80 g gave.
        QCOMPARE(n.first().value("VOLUME").toDouble(), 51.0);
        QVERIFY(usuario != 99);
    }

    // Washed red cells in open system (24 hours from the server's clock) and closed system
    // (the source's validity); the source ends split with nothing left. F12 gives up.
    void lavadasPeloMenu()
    {
        const int usuario = entra(QStringLiteral("FRACESP"), QStringLiteral("34"), menu.get());
        const int c = doacao();
        // Two CH bags, one for the open system and one for the closed.
        const int aberto = componente(c, 2, 270, 320, validade);
        const int fechado = componente(c, 2, 270, 320, validade);
        const int pf = componente(c, 4, 200, 236, validade);
        QDateTime antes, depois;
        Impressora impressora;
        int &previas = impressora.previas;
        pelaMenu<TfrmFracionamentoEsp>(*menu, QStringLiteral("Fracionamento - Especial"),
                                       QStringLiteral("TfrmFracionamentoEsp"), [&](TfrmFracionamentoEsp *w) {
            // One step down selects op2, the washed option.
            escolheOpcao(*w, 1);
            QVERIFY(w->op2->isChecked());
            // A plasma is refused under the washed option.
            rec->expect(MsgKind::Alerta, QStringLiteral("Produto informado não é Conc. Hemacias!"));
            digitaCampo(w->CodProduto, pf);
            CHECK_MESSAGES(*rec);

            // F12 gives up: nothing written
            digitaCampo(w->CodProduto, aberto);
            // An accepted CH moves focus to the weight; F12 then gives up while keeping the chosen
            // option.
            QVERIFY(w->edtPeso->hasFocus());
            tecla(*w, Qt::Key_F12);
            QVERIFY(!w->btnSalvar->isEnabled());
            QVERIFY(w->pnlDados->isHidden());
            QVERIFY(w->CodProduto->hasFocus());
            QVERIFY(w->op2->isChecked());

            // a weight below the minimum: warned, and the save refused
            digitaCampo(w->CodProduto, aberto);
            // The minimum warning fires as soon as 35 g, giving 5 ml, is committed, and again at
            // save, before the confirmation; the save is then refused with the weight and volume
            // problem text.
            rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Volume menor que o mínimo indicado!\rVol. Indicado:220"));
            digitaCampo(w->edtPeso, 35);
            QTRY_COMPARE(w->edtVolume->text(), QStringLiteral("5"));
            CHECK_MESSAGES(*rec);
            rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Volume menor que o mínimo indicado!\rVol. Indicado:220"));
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Frac. CH Lavadas, Deseja relamente Salvar"), true);
            rec->expect(MsgKind::Alerta, kMsgProblemaPesoVolume);
            tecla(*w, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            // The refused save leaves focus in the weight for a new value.
            QVERIFY(w->edtPeso->hasFocus());

            // open system: 230 g give 214 ml
            digitaCampo(w->edtPeso, 230);
            // 230 g give 214 ml, above the 220 minimum shown in the warning.
            QTRY_COMPARE(w->edtVolume->text(), QStringLiteral("214"));
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Frac. CH Lavadas, Deseja relamente Salvar"), true);
            rec->expect(MsgKind::Aviso, kMsgFracRealizado);
            // The server time is read on both sides of the save to bound the 24-hour validity.
            antes = DM->DataHoraServidor();
            tecla(*w, Qt::Key_F11);
            depois = DM->DataHoraServidor();
            CHECK_MESSAGES(*rec);
            QTRY_COMPARE(previas, 1);

            // closed system
            digitaCampo(w->CodProduto, fechado);
            digitaCampo(w->edtPeso, 230);
            // Right moves to S2, the closed system, which keeps the source's validity.
            tecla(*w, Qt::Key_Right);
            QVERIFY(w->S2->isChecked());
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Frac. CH Lavadas, Deseja relamente Salvar"), true);
            rec->expect(MsgKind::Aviso, kMsgFracRealizado);
            tecla(*w, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            QTRY_COMPARE(previas, 2);

            // The washed option's "already split" text reads "Fracionado", unlike the crio
            // window's "Fracionada".
            rec->expect(MsgKind::Alerta, QStringLiteral("Produto já Fracionado Especial!"));
            digitaCampo(w->CodProduto, aberto);
            CHECK_MESSAGES(*rec);
        });
        const QList<QVariantHash> n = novas(c, {aberto, fechado, pf});
        QCOMPARE(n.size(), 2);
        // Both washed rows are released, carry the typed weight and volume, and start the sequence
        // at 2.
        for (int i = 0; i < 2; ++i) {
            const QVariantHash &r = n.at(i);
            QCOMPARE(r.value("CODPRODUTO").toInt(), 7);
            QCOMPARE(r.value("SITUACAO").toString(), QStringLiteral("Liberada"));
            QCOMPARE(r.value("PESO").toDouble(), 230.0);
            QCOMPARE(r.value("VOLUME").toDouble(), 214.0);
            QCOMPARE(r.value("SEQFRACIONA").toInt(), 2);
            QCOMPARE(r.value("OP_FRACESP").toInt(), usuario);
            QCOMPARE(r.value("LIBERACAO2").toInt(), 1);
        }
        const QDateTime v = n.at(0).value("VALIDADE").toDateTime();
        // The open system's validity must fall within one second of 24 hours after the bracketing
        // server times.
        QVERIFY2(v >= antes.addSecs(24 * 3600).addSecs(-1) && v <= depois.addSecs(24 * 3600).addSecs(1),
                 qPrintable(v.toString(Qt::ISODate) + QLatin1Char(' ') + antes.toString(Qt::ISODate)));
        QCOMPARE(n.at(0).value("SISTEMA").toString(), QStringLiteral("A"));
        QCOMPARE(n.at(1).value("VALIDADE").toDateTime(), validade);
        QCOMPARE(n.at(1).value("SISTEMA").toString(), QStringLiteral("F"));
        // Each washed source ends split with weight and volume zeroed on the system date.
        for (int x : {aberto, fechado}) {
            const QVariantHash e = estoque(x);
            QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Fracionada"));
            QCOMPARE(e.value("PESO").toDouble(), 0.0);
            QCOMPARE(e.value("VOLUME").toDouble(), 0.0);
            QCOMPARE(e.value("DTBAIXA").toDate(), DM->DataSistema);
        }
        const QStringList pdfs = impressos(env->printDir);
        QCOMPARE(pdfs.size(), 2);
        QVERIFY(textoPdf(pdfs.first()).contains(QStringLiteral("Conc. Hemácias Lavadas")));
        // The first label carries the bag number and the open-system row's code.
        QCOMPARE(codigosPdf(pdfs.first()), esperados(nBolsa(c), n.at(0).value("CODESTOQUE").toInt()));
    }

    // Pediatric splits: the whole remaining volume refused, one ml less accepted; the source
    // keeps "Liberada" with what remains; a second split gets the next sequence; platelets
    // in open system expire four hours after the server's clock, on its date.
    void pediatricoPeloMenu()
    {
        const int usuario = entra(QStringLiteral("FRACESP"), QStringLiteral("34"), menu.get());
        const int c = doacao();
        const int nb = nBolsa(c);
        const int ch = componente(c, 2, 200, 250, validade);
        // Platelets of 60 ml; the 450 ml component st is refused under the pediatric option.
        const int cp = componente(c, 3, 60, 90, validade);
        const int st = componente(c, 1, 450, 500, validade);
        QDateTime antes, depois;
        Impressora impressora;
        int &previas = impressora.previas;
        pelaMenu<TfrmFracionamentoEsp>(*menu, QStringLiteral("Fracionamento - Especial"),
                                       QStringLiteral("TfrmFracionamentoEsp"), [&](TfrmFracionamentoEsp *w) {
            escolheOpcao(*w, 2);
            QVERIFY(w->op3->isChecked());
            rec->expect(MsgKind::Alerta, QStringLiteral("Produto informado não é CH ou PF !"));
            digitaCampo(w->CodProduto, st);
            CHECK_MESSAGES(*rec);

            digitaCampo(w->CodProduto, ch);
            // The pediatric option shows the volume panel instead of the weight panel and focuses
            // the volume.
            QVERIFY(w->pnlDados2->isVisible());
            QVERIFY(w->pnlDados->isHidden());
            QVERIFY(w->edtVolume2->hasFocus());
            const QString pergunta = QStringLiteral("Atenção! Frac. Pediátrico, Deseja relamente Salvar");
            // A volume equal to all 200 ml is refused like an empty volume, so a split must leave
            // something in the source.
            const QList<std::pair<int, QString>> recusas = {
                {200, QStringLiteral("Atenção! Vol. lançado maior que o Vol. disponível!")}, {0, kMsgDigiteVolume}};
            for (const auto &[vol, msg] : recusas) {
                // digitaCampo needs the field focused, so focus is set explicitly before each
                // attempt.
                w->edtVolume2->setFocus();
                digitaCampo(w->edtVolume2, vol);
                rec->expect(MsgKind::Confirma, pergunta, true);
                rec->expect(MsgKind::Alerta, msg);
                tecla(*w, Qt::Key_F11);
                CHECK_MESSAGES(*rec);
                QVERIFY(w->edtVolume2->hasFocus());
                // Each refusal leaves the source's volume untouched.
                QCOMPARE(estoque(ch).value("VOLUME").toDouble(), 200.0);
            }
            // 199 ml is accepted and leaves 1 ml in the source.
            digitaCampo(w->edtVolume2, 199);
            rec->expect(MsgKind::Confirma, pergunta, true);
            rec->expect(MsgKind::Aviso, kMsgFracRealizado);
            tecla(*w, Qt::Key_F11);
            // A pediatric save prints two labels: the relabelled source, then the new split.
            QTRY_COMPARE(previas, 2);   // the source, then the split
            CHECK_MESSAGES(*rec);
            QVERIFY(w->op3->isChecked());

            // what remains (1 ml) cannot be split again
            digitaCampo(w->CodProduto, ch);
            // The remaining 1 ml equals all that is left, so it is refused as the 200 ml were.
            digitaCampo(w->edtVolume2, 1);
            rec->expect(MsgKind::Confirma, pergunta, true);
            rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Vol. lançado maior que o Vol. disponível!"));
            tecla(*w, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            // F12 gives up so the next bag can be typed.
            tecla(*w, Qt::Key_F12);

            // platelets, open system
            digitaCampo(w->CodProduto, cp);
            // 20 of the platelets' 60 ml.
            digitaCampo(w->edtVolume2, 20);
            rec->expect(MsgKind::Confirma, pergunta, true);
            rec->expect(MsgKind::Aviso, kMsgFracRealizado);
            antes = DM->DataHoraServidor();
            tecla(*w, Qt::Key_F11);
            depois = DM->DataHoraServidor();
            CHECK_MESSAGES(*rec);
            // Another source-and-split pair of labels.
            QTRY_COMPARE(previas, 4);
            // and again: the next sequence of the platelets
            digitaCampo(w->CodProduto, cp);
            digitaCampo(w->edtVolume2, 20);
            rec->expect(MsgKind::Confirma, pergunta, true);
            rec->expect(MsgKind::Aviso, kMsgFracRealizado);
            tecla(*w, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            // The second platelet split prints its own pair of labels.
            QTRY_COMPARE(previas, 6);
        });
        // The CH stays released with 1 ml, and its SISTEMA is now 'A' because S1 was checked,
        // although it was inserted as 'F'.
        QVariantHash e = estoque(ch);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Liberada"));
        QCOMPARE(e.value("VOLUME").toDouble(), 1.0);
        QCOMPARE(e.value("SISTEMA").toString(), QStringLiteral("A"));
        // The CH split, then the two platelet splits in code order.
        const QList<QVariantHash> n = novas(c, {ch, cp, st});
        QCOMPARE(n.size(), 3);
        QCOMPARE(n.at(0).value("CODPRODUTO").toInt(), 2);
        QCOMPARE(n.at(0).value("VOLUME").toDouble(), 199.0);
        QCOMPARE(n.at(0).value("PESO").toDouble(), 0.0);
        QCOMPARE(n.at(0).value("SEQFRACIONA").toInt(), 2);
        QCOMPARE(n.at(0).value("SITUACAO").toString(), QStringLiteral("Liberada"));
        // The CH split keeps the validity the source holds after the split.
        QCOMPARE(n.at(0).value("VALIDADE").toDateTime(), e.value("VALIDADE").toDateTime());
        QCOMPARE(n.at(0).value("OP_FRACESP").toInt(), usuario);
        QCOMPARE(n.at(1).value("CODPRODUTO").toInt(), 3);
        QCOMPARE(n.at(1).value("SEQFRACIONA").toInt(), 2);
        QCOMPARE(n.at(2).value("SEQFRACIONA").toInt(), 3);
        // The first platelet split must expire within one second of four hours after the
        // bracketing server times.
        const QDateTime v = n.at(1).value("VALIDADE").toDateTime();
        QVERIFY2(v >= antes.addSecs(4 * 3600 - 1) && v <= depois.addSecs(4 * 3600 + 1),
                 qPrintable(v.toString(Qt::ISODate) + QLatin1Char(' ') + antes.toString(Qt::ISODate)));
        // 60 ml less two splits of 20 ml leaves 20 ml.
        QCOMPARE(estoque(cp).value("VOLUME").toDouble(), 20.0);
        // The platelets' own validity is cut to no later than their split's.
        QVERIFY(estoque(cp).value("VALIDADE").toDateTime() <= v.addSecs(1));

        // labels: source (1 ml) then the split (199 ml)
        const QStringList pdfs = impressos(env->printDir);
        // Three saves, two labels each.
        QCOMPARE(pdfs.size(), 6);
        // The first label is the source's, carrying its own stock code with the bag number.
        QCOMPARE(codigosPdf(pdfs.at(0)), esperados(nb, ch));
        QCOMPARE(codigosPdf(pdfs.at(1)), esperados(nb, n.at(0).value("CODESTOQUE").toInt()));
        QVERIFY2(textoPdf(pdfs.at(1)).contains(QStringLiteral("199 ml")), qPrintable(textoPdf(pdfs.at(1))));
    }
};

// Creates the application and runs each private slot between init and cleanup.
QTEST_MAIN(TestFracionamentoEsp)
#include "tst_fracionamentoesp.moc"
