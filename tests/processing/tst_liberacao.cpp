// Release of components: the conditional writes of both readings (two workstations
// never release one unit twice; a unit changed meanwhile is refused), and the windows
// opened from their menu commands by a user without other rights, driven by keys:
// routine 1 (checks in order, automatic discards, first release, the label with its
// texts and both numbers as barcodes read back) and routine 2 (the label cross-check,
// "Liberada").
#include "AuxLaboratorio.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/GuardedWrite.h"
#include "core/TextoErro.h"
#include "processing/Liberacao.h"
#include "processing/LiberacaoBanco.h"
#include "reportengine/ReportPreview.h"
#include "support/Impressos.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>

using namespace lab;

namespace {

using aux::impressos;
using aux::codigosPdf;
using aux::textoPdf;

// A donation passed by every sector, serology conferred, typed O+ with a negative screening.
struct Apta {
    // The default date is the one the routine 1 label must print as 02/05/2024;
    // autoExclusaoEDataAntiga moves it to 18/02/2020, which changes the solution text on the
    // label.
    QDate data = QDate(2024, 5, 2);
    QString status = QStringLiteral("L");
    QString sSorologia = QStringLiteral("L");
    // SOROLIB 1 is the conferred serology; rotina1PeloMenu sets it to 0 to get the refusal
    // "Conferência de Sorologia não realizada!".
    int soroLib = 1;
    // AUTOEXCLUSAO "S" makes routine 1 ask to discard the red cells, and a confirmed discard is
    // stored with reason 154.
    QString autoExclusao = QStringLiteral("N");
    QString anticorpo1 = QStringLiteral("Negativo");
};

// Creates a person and a donation for it and returns the donation's control number. Typing and
// fractionation are always "L", while serology, status, screening and date come from the Apta.
int doacao(const Apta &a = {})
{
    Bolsa b;
    b.data = a.data;
    b.sTipagem = b.sFracionamento = QStringLiteral("L");
    b.sSorologia = a.sSorologia;
    b.status = a.status;
    // Group 4 with fatorRh 1 is what the routine 1 label is expected to print as "O+".
    b.grupo = 4;
    b.fatorRh = 1;
    b.dFraco = QStringLiteral("Negativo");
    b.anticorpo1 = a.anticorpo1;
    const int c = bolsa(pessoa(QStringLiteral("JOSÉ DA SILVA")), b);
    // SOROLIB, AUTOEXCLUSAO and SEGUNDAAMOSTRA are set by a separate update on the row just
    // created; SEGUNDAAMOSTRA is always 'N'.
    exec(QStringLiteral("update DOACOES set SOROLIB = :s, AUTOEXCLUSAO = :a, SEGUNDAAMOSTRA = 'N' where CONTROLE = :c"),
         {{"s", a.soroLib}, {"a", a.autoExclusao}, {"c", c}});
    return c;
}

// Inserts one stock unit of the donation and returns its code. A peso of 0 is what routine 1
// refuses as routine 2 of fractionation not done. A liberacao of 1 stands for the routine 1 mark
// that routine 2 requires. LIBERACAO2 always starts at 0.
int componente(int controle, int produto, const QString &situacao = QStringLiteral("Pendente"), int peso = 290,
               int liberacao = 0)
{
    // The key is taken from the generator before the insert so it can be returned to the caller.
    const int cod = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
    exec(QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, SEQFRACIONA, PESO, VOLUME, "
                        "VALIDADE, LIBERACAO, LIBERACAO2) values (:e, :c, :p, :s, 1, :peso, 270, '2024-06-05 23:59:00', "
                        ":l, 0)"),
         {{"e", cod}, {"c", controle}, {"p", produto}, {"s", situacao}, {"peso", peso}, {"l", liberacao}});
    return cod;
}

// Records one serology answer for an exam of the donation, sample 1 unless given; its key comes
// from the generator inside the insert itself.
void resultado(int controle, int exame, const QString &r, int amostra = 1)
{
    exec(QStringLiteral("insert into SOROLOGIARESPOSTA (CODSOROLOGIARESPOSTA, CODDOACAO, CODSOROLOGIA, AMOSTRA, "
                        "RESULTADO) values (gen_id(CODSOROLOGIARESPOSTA, 1), :c, :e, :a, :r)"),
         {{"c", controle}, {"e", exame}, {"a", amostra}, {"r", r}});
}

// Reads every column of the unit through the main transaction into a hash keyed by column name, so
// each check can pick whichever field it needs.
QVariantHash estoque(int cod)
{
    db::Query q(DM->Transacao1, QStringLiteral("select * from ESTOQUE where CODESTOQUE = :x"));
    q.bind(QStringLiteral("x"), cod).open();
    QVariantHash h;
    for (int i = 0; i < q.fieldCount(); ++i)
        h.insert(q.field(i).name, q.value(i));
    return h;
}

// A second connection to the same database file with its own transaction, standing for another
// workstation; what it writes reaches this workstation once it commits.
struct OutraEstacao {
    // tr is built from db before connect runs, because db is declared first and members are
    // constructed in declaration order.
    explicit OutraEstacao(const QString &path) : tr(db, QStringLiteral("estacao2"))
    {
        db.connect({path, QStringLiteral("SYSDBA"), QString()});
    }
    db::Database db;
    db::Transaction tr;
};

// The state a workstation reports having read: situation "Pendente" with neither mark set. As
// escritasCondicionais shows, a write stating it is refused once the row no longer matches.
const MarcasLidas kPendente {QStringLiteral("Pendente"), 0, 0};

// The label's preview: printed (to a PDF in the test's print folder) and closed.
void imprimePrevia(int *previas)
{
    // Registers a handler for the next preview window. The counter lets the caller wait with
    // QTRY_COMPARE until the label has really opened, and closing the preview lets the routine go
    // on.
    quandoAbrir<ReportPreview>([previas](ReportPreview *p) {
        ++*previas;
        p->printReport();
        p->close();
    });
}

} // namespace

// Each test starts from a fresh environment and main menu. Messages the windows would show go to
// the recorder, which must be told what to expect before each action and checked after it.
class TestLiberacao : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;
    std::unique_ptr<TfrmMenuPrincipal> menu;

    // Selecting all before typing makes the digits replace what the field holds, since the windows
    // reset fields to "0". Return then runs the field's own handling.
    void digitaCampo(QLineEdit *e, int n)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QString::number(n));
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Routine 1 reads product and bag by keys; Enter on the bag leaves it and runs the check.
    void le1(TfrmLiberacao &w, int produto, int nb)
    {
        digitaCampo(w.BolsaProduto, produto);
        // Return on the product field must move focus to the bag field, or the bag read below
        // would go astray.
        QVERIFY(w.BolsaColeta->hasFocus());
        digitaCampo(w.BolsaColeta, nb);
        // Lets events queued by the check run before the caller looks at messages or fields.
        QTest::qWait(50);
    }
    // Routine 2 reads the external label, then the product, then the bag, each confirmed with
    // Return.
    void le2(TfrmLiberacao2 &w, int externa, int produto, int nb)
    {
        digitaCampo(w.BolsaExterna, externa);
        digitaCampo(w.BolsaProduto, produto);
        digitaCampo(w.BolsaColeta, nb);
        QTest::qWait(50);
    }

private slots:
    // The environment comes first, then the recorder, the data module and the window registry; the
    // menu is shown last so its commands can be triggered.
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        registraJanelas();
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->show();
    }
    void cleanup()
    {
        // Torn down in reverse order of init. DM is cleared last so no test starts with the
        // previous environment's data module.
        menu.reset();
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // The writes state what was read: a second workstation that read the same unit is
    // refused, a unit of a donation not passed is never marked, routine 2 only from
    // "Pendente" with the first mark.
    void escritasCondicionais()
    {
        // User 7 is this workstation and 8 the other one, so OP_LIBERACAO shows whose write
        // stayed.
        DM->CodUsuarioLogado = 7;
        const int c = doacao();
        const int ch = componente(c, 2);
        OutraEstacao b(env->dbPath);
        // The other workstation marks the unit first and commits, so this workstation's read of
        // kPendente is out of date.
        MarcaLiberacao1(b.tr, ch, kPendente, 8);
        b.tr.commit();
        // this workstation read it before: refused, the other's mark kept
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        // Refused with the other-workstation alert because the unit no longer matches the state
        // read.
        QVERIFY(!guardedWrite(DM->Transacao1, QStringLiteral("x"), [&] { MarcaLiberacao1(DM->Transacao1, ch, kPendente, 7); }));
        CHECK_MESSAGES(*rec);
        QCOMPARE(estoque(ch).value("OP_LIBERACAO").toInt(), 8);
        // read again (marked, still "Pendente"): passes again, as a reprint
        QVERIFY(guardedWrite(DM->Transacao1, QStringLiteral("x"), [&] {
            // Stating the first mark as read matches the row, so the mark is written again, now by
            // user 7.
            MarcaLiberacao1(DM->Transacao1, ch, MarcasLidas {QStringLiteral("Pendente"), 1, 0}, 7);
        }));
        QCOMPARE(estoque(ch).value("OP_LIBERACAO").toInt(), 7);

        // routine 2 at two workstations: one "Liberada"
        OutraEstacao d(env->dbPath);
        // The other workstation releases first with its own date, which must survive this
        // workstation's refused attempt.
        MarcaLiberacao2(d.tr, ch, 8, QDate(2024, 5, 3));
        d.tr.commit();
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QVERIFY(!guardedWrite(DM->Transacao1, QStringLiteral("x"), [&] { MarcaLiberacao2(DM->Transacao1, ch, 7, DM->DataSistema); }));
        CHECK_MESSAGES(*rec);
        QVariantHash e = estoque(ch);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Liberada"));
        QCOMPARE(e.value("OP_LIBERACAO2").toInt(), 8);
        QCOMPARE(e.value("DATALIB").toDate(), QDate(2024, 5, 3));

        // a discard on a unit released meanwhile is refused
        const int pf = componente(c, 4);
        // LIBERACAO is set outside the window so the row differs from kPendente. The discard with
        // reason 150 is therefore refused and the unit stays Pendente.
        exec(QStringLiteral("update ESTOQUE set LIBERACAO = 1 where CODESTOQUE = :c"), {{"c", pf}});
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QVERIFY(!guardedWrite(DM->Transacao1, QStringLiteral("x"), [&] {
            DescartaNaLiberacao(DM->Transacao1, pf, kPendente, 150, 7, DM->DataSistema);
        }));
        CHECK_MESSAGES(*rec);
        QCOMPARE(estoque(pf).value("SITUACAO").toString(), QStringLiteral("Pendente"));

        // a donation whose STATUS is not "L": neither reading marks its unit
        Apta a;
        a.status = QStringLiteral("AG");
        const int c2 = doacao(a);
        // ch2 carries the first mark, so only the status can block routine 2; ch3 has none, so
        // only the status can block routine 1. Each refusal shows one alert, hence two
        // expectations.
        const int ch2 = componente(c2, 2, QStringLiteral("Pendente"), 290, 1);
        const int ch3 = componente(c2, 2);
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QVERIFY(!guardedWrite(DM->Transacao1, QStringLiteral("x"), [&] { MarcaLiberacao1(DM->Transacao1, ch3, kPendente, 7); }));
        QVERIFY(!guardedWrite(DM->Transacao1, QStringLiteral("x"), [&] { MarcaLiberacao2(DM->Transacao1, ch2, 7, DM->DataSistema); }));
        CHECK_MESSAGES(*rec);
        QCOMPARE(estoque(ch3).value("LIBERACAO").toInt(), 0);
        QCOMPARE(estoque(ch2).value("SITUACAO").toString(), QStringLiteral("Pendente"));
    }

    // Routine 1 from the menu by a user with no other rights: the refusals in order, the
    // discard of a plasma with a positive screening while its red cells pass, and the
    // label of the released unit with its texts and barcodes.
    void rotina1PeloMenu()
    {
        // The returned user id is compared later with the operator columns the window writes.
        const int usuario = entra(QStringLiteral("LIB"), QStringLiteral("0"), menu.get());
        const int c = doacao();
        const int nb = nBolsa(c);
        resultado(c, 11, QStringLiteral("Não Reagente"));
        resultado(c, 6, QStringLiteral("Não Reagente"));
        // A positive antibody screening: the plasma of this donation must be discarded while its
        // red cells are still released.
        exec(QStringLiteral("update DOACOES set ANTICORPO1 = 'Positivo Quente' where CONTROLE = :c"), {{"c", c}});
        const int ch = componente(c, 2);
        const int pf = componente(c, 4);
        // Weight 0 with the other defaults, refused as routine 2 of fractionation not done.
        const int semPeso = componente(c, 3, QStringLiteral("Pendente"), 0);
        // A unit already "Utilizado", outside "Pendente" and "Liberada".
        const int usado = componente(c, 2, QStringLiteral("Utilizado"));

        Apta naoConf;
        naoConf.soroLib = 0;
        // No serology conference, so its unit is refused for the missing conference.
        const int c2 = doacao(naoConf);
        resultado(c2, 11, QStringLiteral("Não Reagente"));
        const int ch2 = componente(c2, 2);
        Apta inapta;
        inapta.sSorologia = QStringLiteral("ID");
        inapta.status = QStringLiteral("ID");
        // Serology and status "ID" with one Reagente answer; the refusal lists the exam and its
        // result.
        const int c3 = doacao(inapta);
        resultado(c3, 11, QStringLiteral("Reagente"));
        resultado(c3, 6, QStringLiteral("Não Reagente"));
        const int ch3 = componente(c3, 2);

        pelaMenu<TfrmLiberacao>(*menu, QStringLiteral("Liberação (Etiqueta)"), QStringLiteral("TfrmLiberacao"),
                                [&](TfrmLiberacao *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Liberação de Bolsas -  Rotina 1"));
            // The reads below go in this order, each expecting one message; a wrong or extra
            // message fails CHECK_MESSAGES.
            rec->expect(MsgKind::Alerta, kMsgBolsaNaoEncontrada);
            // A bag number off by 1000 matches no unit, and focus goes back to the product field
            // for the next read.
            le1(*w, ch, nb + 1000);
            CHECK_MESSAGES(*rec);
            QVERIFY(w->BolsaProduto->hasFocus());

            rec->expect(MsgKind::Alerta, QStringLiteral("Bolsa Inapta na Sorologia:\rAmostra: 1 Exame: ANTI-HIV I/II "
                                                        "Resultado: Reagente\r"));
            le1(*w, ch3, nBolsa(c3));
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->BolsaProduto->text(), QStringLiteral("0"));

            rec->expect(MsgKind::Alerta, QStringLiteral("Conferência de Sorologia não realizada!"));
            le1(*w, ch2, nBolsa(c2));
            CHECK_MESSAGES(*rec);

            rec->expect(MsgKind::Alerta, QStringLiteral("Rotina 2 do Fracionamento não realizada!"));
            le1(*w, semPeso, nb);
            CHECK_MESSAGES(*rec);

            // The confirmation is answered yes, so the plasma is discarded and no label is
            // printed.
            rec->expect(MsgKind::Confirma, QStringLiteral("Atenção! Produto será Descartado.\rPesquisa de Anticorpo "
                                                          "Irregular com resultado Positivo. Confirma?"), true);
            le1(*w, pf, nb);
            CHECK_MESSAGES(*rec);

            rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Produto não pode ser liberado, Situação direfente de "
                                                        "Pendente ou Liberada\rConsulte o Histórico em Atendimento "
                                                        "Ambulatórial."));
            le1(*w, usado, nb);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->BolsaProduto->text(), QString::number(usado));   // the numbers stay
            QCOMPARE(w->g.SITUACAO->text(), QStringLiteral("Utilizado"));

            // The preview handler must be in place before the read that opens it.
            int previas = 0;
            imprimePrevia(&previas);
            le1(*w, ch, nb);   // red cells pass a positive screening
            // Waits until the preview has really opened; after printing the product field is
            // cleared and focus returns to it for the next bag.
            QTRY_COMPARE(previas, 1);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->BolsaProduto->text(), QStringLiteral("0"));
            QCOMPARE(w->focusWidget(), w->BolsaProduto);
        });
        // Checked after the window closed: the plasma is discarded with reason 150, by the logged
        // user, on the system date.
        QVariantHash e = estoque(pf);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Descartado"));
        QCOMPARE(e.value("MOTIVODESCARTE").toInt(), 150);
        QCOMPARE(e.value("OP_DESCARTE").toInt(), usuario);
        QCOMPARE(e.value("DTBAIXA").toDate(), DM->DataSistema);
        e = estoque(ch);
        QCOMPARE(e.value("LIBERACAO").toInt(), 1);
        QCOMPARE(e.value("OP_LIBERACAO").toInt(), usuario);
        // Routine 1 only sets the first mark; the unit stays "Pendente" until routine 2.
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Pendente"));
        // Every refused unit keeps LIBERACAO 0.
        for (int x : {ch2, ch3, semPeso, usado})
            QCOMPARE(estoque(x).value("LIBERACAO").toInt(), 0);

        const QStringList pdfs = impressos(env->printDir);
        // Exactly one file, since the discard and the refusals printed nothing.
        QCOMPARE(pdfs.size(), 1);
        QVERIFY(QFileInfo(pdfs.first()).fileName().startsWith(QLatin1String("EtiqLiberacao")));
        const QString texto = textoPdf(pdfs.first());
        // The texts expected for a 2024 donation with two Não Reagente answers, its group and its
        // date.
        for (const QString &s : {QStringLiteral("Vol. Sol. CPD:63ml - SAG-M:100ml"), QStringLiteral("Exames não reagentes para:"),
                                 QStringLiteral("ANTI-HIV I/II - DOENÇA DE CHAGAS"), QStringLiteral("O+"),
                                 QStringLiteral("02/05/2024")})
            QVERIFY2(texto.contains(s), qPrintable(s + QStringLiteral("\n") + texto));
        // Both numbers must be on the label as CODE-128: the unit code and the bag number. The
        // comparison holds only if codigosPdf lists them in this sorted order.
        QStringList esperados {QStringLiteral("CODE-128:%1").arg(ch), QStringLiteral("CODE-128:%1").arg(nb)};
        esperados.sort();
        QCOMPARE(codigosPdf(pdfs.first()), esperados);
        // Copies the file named like the PDF, with "-1.png" in place of ".pdf", to the temp
        // folder; whether the copy worked is not checked.
        QFile::copy(pdfs.first().left(pdfs.first().size() - 4) + QStringLiteral("-1.png"),
                    QDir::tempPath() + QStringLiteral("/cruorix-etiqliberacao.png"));
    }

    // A donation of 18/02/2020 with a self-exclusion: the red cells are discarded on
    // confirmation; declined, nothing changes. The solution text of an older donation.
    void autoExclusaoEDataAntiga()
    {
        entra(QStringLiteral("LIB"), QStringLiteral("0"), menu.get());
        Apta a;
        a.data = QDate(2020, 2, 18);
        a.autoExclusao = QStringLiteral("S");
        // A self-excluded donation dated 18/02/2020.
        const int c = doacao(a);
        const int ch = componente(c, 2);
        Apta velha;
        velha.data = QDate(2020, 2, 18);
        const int cv = doacao(velha);
        // A Reagente answer on the older donation still gives a label, printed under the
        // reactive-exams heading.
        resultado(cv, 11, QStringLiteral("Reagente"));   // released by the conference all the same
        const int chv = componente(cv, 2);
        const QString msg = QStringLiteral("Atenção! Produto será Descartado.\rBolsa com Auto-Exclusão. Confirma?");
        pelaMenu<TfrmLiberacao>(*menu, QStringLiteral("Liberação (Etiqueta)"), QStringLiteral("TfrmLiberacao"),
                                [&](TfrmLiberacao *w) {
            // Declined first, so the unit must stay Pendente; confirmed next, so it is discarded
            // with reason 154.
            rec->expect(MsgKind::Confirma, msg, false);
            le1(*w, ch, nBolsa(c));
            CHECK_MESSAGES(*rec);
            QCOMPARE(estoque(ch).value("SITUACAO").toString(), QStringLiteral("Pendente"));
            rec->expect(MsgKind::Confirma, msg, true);
            le1(*w, ch, nBolsa(c));
            CHECK_MESSAGES(*rec);
            int previas = 0;
            imprimePrevia(&previas);
            le1(*w, chv, nBolsa(cv));
            QTRY_COMPARE(previas, 1);
            CHECK_MESSAGES(*rec);
        });
        QCOMPARE(estoque(ch).value("SITUACAO").toString(), QStringLiteral("Descartado"));
        QCOMPARE(estoque(ch).value("MOTIVODESCARTE").toInt(), 154);
        const QStringList pdfs = impressos(env->printDir);
        QCOMPARE(pdfs.size(), 1);
        const QString texto = textoPdf(pdfs.first());
        // The older date prints the CPDA1 solution text instead of the CPD and SAG-M text of a
        // 2024 donation.
        QVERIFY2(texto.contains(QStringLiteral("Vol. Sol. CPDA1: 63 ml")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("Atenção! Exames reagentes para:")), qPrintable(texto));
    }

    // Routine 2: a release label of another bag is refused and clears the three fields;
    // a unit without routine 1 is refused; one with it becomes "Liberada"; read again it
    // is "already released". A unit of a donation not passed is never released.
    void rotina2PeloMenu()
    {
        // User LIB2, whose id must end up in OP_LIBERACAO2.
        const int usuario = entra(QStringLiteral("LIB2"), QStringLiteral("0"), menu.get());
        const int c = doacao();
        const int nb = nBolsa(c);
        // A passed donation's unit with the routine 1 mark: the one unit routine 2 can release.
        const int ch = componente(c, 2, QStringLiteral("Pendente"), 290, 1);
        // The same donation, but with no routine 1 mark.
        const int semRotina1 = componente(c, 4);
        Apta naoL;
        // Status "IP": its unit has the routine 1 mark but must still be refused.
        naoL.status = QStringLiteral("IP");
        const int c2 = doacao(naoL);
        const int ch2 = componente(c2, 2, QStringLiteral("Pendente"), 290, 1);
        pelaMenu<TfrmLiberacao2>(*menu, QStringLiteral("Liberação - Rotina 2"), QStringLiteral("TfrmLiberacao2"),
                                 [&](TfrmLiberacao2 *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Liberação de Bolsas -  Rotina 2"));
            rec->expect(MsgKind::Alerta, kMsgEtiquetasNaoCoincidem);
            // External label nb + 1 does not match bag nb, so all three fields go back to "0" and
            // focus returns to the external label.
            le2(*w, nb + 1, ch, nb);
            CHECK_MESSAGES(*rec);
            for (QLineEdit *e : {w->BolsaExterna, w->BolsaProduto, w->BolsaColeta})
                QCOMPARE(e->text(), QStringLiteral("0"));
            QVERIFY(w->BolsaExterna->hasFocus());

            rec->expect(MsgKind::Alerta, QStringLiteral("Bolsa sem liberação da Rotina 1!"));
            le2(*w, nb, semRotina1, nb);
            CHECK_MESSAGES(*rec);

            rec->expect(MsgKind::Alerta, QStringLiteral("Bolsa não liberada!\rFavor Consultar Histórico da Doação"));
            le2(*w, nBolsa(c2), ch2, nBolsa(c2));
            CHECK_MESSAGES(*rec);

            // A notice, not an alert; focus returns to the external label for the next bag.
            rec->expect(MsgKind::Aviso, QStringLiteral("Bolsa Liberada!"));
            le2(*w, nb, ch, nb);
            CHECK_MESSAGES(*rec);
            QVERIFY(w->BolsaExterna->hasFocus());

            // The same reading a second time is refused as already released.
            rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Produto já Liberado."));
            le2(*w, nb, ch, nb);
            CHECK_MESSAGES(*rec);
        });
        // Only ch became Liberada, with the second mark, the user and the system date.
        const QVariantHash e = estoque(ch);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Liberada"));
        QCOMPARE(e.value("LIBERACAO2").toInt(), 1);
        QCOMPARE(e.value("OP_LIBERACAO2").toInt(), usuario);
        QCOMPARE(e.value("DATALIB").toDate(), DM->DataSistema);
        QCOMPARE(estoque(semRotina1).value("SITUACAO").toString(), QStringLiteral("Pendente"));
        QCOMPARE(estoque(ch2).value("SITUACAO").toString(), QStringLiteral("Pendente"));
    }
};

QTEST_MAIN(TestLiberacao)
#include "tst_liberacao.moc"
