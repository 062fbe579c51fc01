// Fractionation windows opened from their menu commands by users with only these rights
// and driven by keys: routine 1 (bag checks, the splits, the stock rows and their expiry,
// the automatic discard, the claim of the donation, completion, labels decoded) and
// routine 2 (weight to volume, refusals, visual inspection). Two workstations split one
// bag at the same moment: one set of components.
#include "AuxLaboratorio.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/GuardedWrite.h"
#include "processing/Fracionamento.h"
#include "processing/Fracionamento2.h"
#include "processing/FracionamentoBanco.h"
#include "support/Impressos.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

using namespace lab;

namespace {

using aux::impressos;
using aux::codigosPdf;
using aux::textoPdf;

// Confirmation text that routine 1 shows before each save; `rec->expect` must match it exactly.
// Routine 2 asks the same question without the leading "Atenção! ", so its test spells that text
// out.
const QString kSalvar = QStringLiteral("Atenção! Deseja relamente Salvar");

// A collected bag received by fractionation, with the columns this sector reads.
struct Extra {
    // Written to CODMOTIVODOACAO. The test that sets 2 reads the bag as autologous, and the test
    // that sets 5 treats it as apheresis.
    int motivo = 1;
    // When false, RECEPCAO_FRACIONAMENTO is written as null, which the window reports as "not
    // received by the sector". When true, it holds 09:30 on the system date.
    bool recebida = true;
    QString autoExclusao = QStringLiteral("N");
    QString segundaAmostra = QStringLiteral("N");
    QString tipoBolsa = QStringLiteral("Dupla");
    // Left invalid, DATA_COLETA is stored empty. The apheresis test sets it because platelet
    // expiry is counted from this date, not from the bag date.
    QDateTime dataColeta;
};

// Creates the donor and the bag through `bolsa`, then overwrites the fractionation columns on that
// donation in one update, and returns its control number. BOLSASEGUIMENTO is always 'SEG-77'; the
// menu test reads it back in edtSegBolsa.
int bolsaFrac(const Bolsa &b, const Extra &x = {})
{
    const int c = bolsa(pessoa(QStringLiteral("MARIA DAS DORES")), b);
    exec(QStringLiteral("update DOACOES set CODMOTIVODOACAO = :m, RECEPCAO_FRACIONAMENTO = :r, AUTOEXCLUSAO = :a, "
                        "SEGUNDAAMOSTRA = :s, TIPOBOLSA = :t, DATA_COLETA = :dc, BOLSASEGUIMENTO = 'SEG-77' "
                        "where CONTROLE = :c"),
         {{"m", x.motivo},
          {"r", x.recebida ? QVariant(QDateTime(DM->DataSistema, QTime(9, 30))) : QVariant()},
          {"a", x.autoExclusao}, {"s", x.segundaAmostra}, {"t", x.tipoBolsa}, {"dc", x.dataColeta}, {"c", c}});
    return c;
}

// One ESTOQUE row. The fields are filled by position in the same order as the columns selected in
// `estoque`, so a new column must go in at the same place in both. dtBaixa and motivo stay
// QVariant so a null can be told apart from zero.
struct Linha {
    int cod, produto;
    QString situacao;
    QDateTime validade;
    QVariant dtBaixa, motivo;
    int cacapa;
    QString extrator;
    int seq;
};

// Reads every stock row of a donation through DM->Transacao1, so rows another transaction has not
// committed are not seen. The order by CODESTOQUE is what makes list comparisons such as {2, 4, 3}
// depend on the order the rows were created.
QList<Linha> estoque(int controle)
{
    db::Query q(DM->Transacao1, QStringLiteral("select CODESTOQUE, CODPRODUTO, SITUACAO, VALIDADE, DTBAIXA, "
                                               "MOTIVODESCARTE, CACAPA, EXTRATOR, SEQFRACIONA from ESTOQUE "
                                               "where CODDOACAO = :x order by CODESTOQUE"));
    q.bind(QStringLiteral("x"), controle).open();
    QList<Linha> out;
    for (; !q.eof(); q.next())
        out << Linha {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toDateTime(),
                      q.value(4), q.value(5), q.value(6).toInt(), q.value(7).toString(), q.value(8).toInt()};
    return out;
}

// Product codes only, in the row order of `estoque`, so one comparison checks both which
// components exist and their order.
QList<int> produtos(const QList<Linha> &l)
{
    QList<int> out;
    for (const Linha &x : l)
        out << x.produto;
    return out;
}

// Expiry as the window writes it: the day `dias` after `d`, at 23:59. For example, 1 March 2021
// plus 34 gives 4 April 2021 23:59.
QDateTime ate(const QDate &d, int dias) { return QDateTime(d.addDays(dias), QTime(23, 59)); }

// The other workstation: its own attachment and transaction on the same database.
struct OutraEstacao {
    // `db` is declared before `tr`, so it is built first and can be handed to the transaction
    // named "estacao2". The connection is opened only after both members exist.
    explicit OutraEstacao(const QString &path) : tr(db, QStringLiteral("estacao2"))
    {
        db.connect({path, QStringLiteral("SYSDBA"), QString()});
    }
    db::Database db;
    db::Transaction tr;
};

} // namespace

// Every test gets a fresh environment, data module and menu from `init`, so no data carries from
// one test to the next.
class TestFracionamento : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Collects the message boxes. A test queues the expected kind, text and answer, and
    // CHECK_MESSAGES then checks that exactly those appeared; an empty queue means no box may
    // appear.
    std::unique_ptr<MessageRecorder> rec;
    std::unique_ptr<TfrmMenuPrincipal> menu;

    // Opens routine 1 directly, without the menu. It waits for activation because QTest key clicks
    // go to the active window; if activation fails it only warns, and the later checks fail
    // instead.
    std::unique_ptr<TfrmFracionamento> rotina1()
    {
        auto w = std::make_unique<TfrmFracionamento>();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("window not active");
        return w;
    }

    // Reads the bag by keys.
    void le(TfrmFracionamento &w, int nb)
    {
        // Focus and selectAll make the typed number replace what is there, such as the "0" left
        // after a save. Return starts the lookup of the bag.
        w.NBolsa->setFocus();
        w.NBolsa->selectAll();
        QTest::keyClicks(w.NBolsa, QString::number(nb));
        QTest::keyClick(w.NBolsa, Qt::Key_Return);
    }

    // Bucket and extractor by keys.
    void cacapaExtrator(TfrmFracionamento &w, int cacapa, int extrator)
    {
        // The spin box text is selected so the typed digits become its whole value. For example,
        // typing "2" reads back as value 2.
        w.edtCacapa->setFocus();
        w.edtCacapa->selectAll();
        QTest::keyClicks(w.edtCacapa, QString::number(cacapa));
        w.listaExtrador->setFocus();
        // Home then `extrator` presses of Down pick the row by its index counted from the first,
        // so 0 means the top entry. The current item is then marked selected explicitly.
        QTest::keyClick(w.listaExtrador, Qt::Key_Home);
        for (int i = 0; i < extrator; ++i)
            QTest::keyClick(w.listaExtrador, Qt::Key_Down);
        w.listaExtrador->currentItem()->setSelected(true);
    }

private slots:
    void init()
    {
        // Order matters: the environment exists before the data module starts, and the windows are
        // registered before the menu is built.
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        registraJanelas();
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->show();
        // The logged-in operator. A split saved by the window records 7 in OP_FRACIONAMENTO, which
        // the two-workstation test checks against the other station's 9.
        DM->CodUsuarioLogado = 7;
    }
    void cleanup()
    {
        // Torn down in reverse order of creation. DM is nulled last so no later code follows a
        // pointer left from the finished test.
        menu.reset();
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // From the menu by a user with only the fractionation rights; F7 makes CH, PF and CP
    // "Pendente" with their expiry, claims the donation, prints one label per component
    // with the product number as a barcode. Serology still awaiting: STATUS stays.
    void rotina1PeloMenuComF7()
    {
        // Rights "18|28" must enable exactly the two fractionation items and nothing else. `entra`
        // returns the operator, whose number the split must record.
        const int usuario = entra(QStringLiteral("FRAC"), QStringLiteral("18|28"), menu.get());
        QCOMPARE(habilitados(*menu),
                 (QStringList {QStringLiteral("Fracionamento - Rotina 1"), QStringLiteral("Fracionamento - Rotina 2")}));
        Bolsa b;
        // 1 March 2021 is the base for the three expected expiries: product 2 at +34 days (4
        // April), product 4 at +364 (28 February 2022), product 3 at +5 (6 March).
        b.data = QDate(2021, 3, 1);
        b.sTipagem = QStringLiteral("L");
        const int c = bolsaFrac(b);
        const int nb = nBolsa(c);
        // Audit rows already written by the setup are counted, so only the ones the window adds
        // are compared afterwards.
        const int trilhaAntes = aux::trilhaAuditoria(c).size();
        pelaMenu<TfrmFracionamento>(*menu, QStringLiteral("Fracionamento - Rotina 1"), QStringLiteral("TfrmFracionamento"),
                                    [&](TfrmFracionamento *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Fracionamento - Rotina 1"));
            QCOMPARE(w->lstOpcoes->count(), 7);
            // Save and give-up stay disabled until a bag is read and split.
            QVERIFY(!w->btnSalvar->isEnabled() && !w->btnDesistir->isEnabled());
            le(*w, nb);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->edtDoador->text(), QStringLiteral("MARIA DAS DORES"));
            QCOMPARE(w->edtSegBolsa->text(), QStringLiteral("SEG-77"));
            // Once a bag is loaded, the filter is disabled; a save turns it back on.
            QVERIFY(!w->btnFiltrar->isEnabled());
            cacapaExtrator(*w, 3, 1);
            rec->expect(MsgKind::Confirma, kSalvar, true);
            QTest::keyClick(w, Qt::Key_F7);
            CHECK_MESSAGES(*rec);
            QVERIFY(w->btnFiltrar->isEnabled());
            QVERIFY(!w->btnSalvar->isEnabled());
            // A finished save clears the bag field to "0", ready for the next reading.
            QCOMPARE(w->NBolsa->text(), QStringLiteral("0"));
        });
        const QList<Linha> l = estoque(c);
        QCOMPARE(produtos(l), (QList<int> {2, 4, 3}));
        QCOMPARE(l[0].validade, QDateTime(QDate(2021, 4, 4), QTime(23, 59)));
        QCOMPARE(l[1].validade, QDateTime(QDate(2022, 2, 28), QTime(23, 59)));
        QCOMPARE(l[2].validade, QDateTime(QDate(2021, 3, 6), QTime(23, 59)));
        // Every component from one F7 shares the pending state, the bucket (3), the extractor at
        // list index 1 ("Manual") and split sequence 1, with no discharge date.
        for (const Linha &x : l) {
            QCOMPARE(x.situacao, QStringLiteral("Pendente"));
            QVERIFY(x.dtBaixa.isNull());
            QCOMPARE(x.cacapa, 3);
            QCOMPARE(x.extrator, QStringLiteral("Manual"));
            QCOMPARE(x.seq, 1);
        }
        // The entry date is the system date, while the entry hour and the transfer unit only have
        // to be filled.
        QCOMPARE(valor(QStringLiteral("select DATALANC from ESTOQUE where CODDOACAO = :x"), c).toDate(), DM->DataSistema);
        QVERIFY(!valor(QStringLiteral("select HORA_LANC from ESTOQUE where CODDOACAO = :x"), c).isNull());
        QVERIFY(!valor(QStringLiteral("select ID_UND_TRANSF from ESTOQUE where CODDOACAO = :x"), c).isNull());
        const QVariantHash d = linha(c);
        QCOMPARE(d.value("SFRACIONAMENTO").toString(), QStringLiteral("L"));
        QCOMPARE(d.value("OP_FRACIONAMENTO").toInt(), usuario);
        QCOMPARE(d.value("DATAFRAC").toDate(), DM->DataSistema);
        // Typing is "L" but serology is still awaiting, so the donation STATUS stays "AG" even
        // though SFRACIONAMENTO becomes "L".
        QCOMPARE(d.value("STATUS").toString(), QStringLiteral("AG"));
        // the claim and the units made, written before "Salvar", are the window's in the trail
        QStringList trilha {QStringLiteral("DOACOES|SFRACIONAMENTO|AG|L|TfrmFracionamento")};
        // One SITUACAO entry per component, in the CODESTOQUE order of `l`, after the one for the
        // donation claim.
        for (const Linha &x : l)
            trilha << QStringLiteral("ESTOQUE %1|SITUACAO||Pendente|TfrmFracionamento").arg(x.cod);
        QCOMPARE(aux::trilhaAuditoria(c).mid(trilhaAntes), trilha);

        // the labels: one per component, its product number and the bag read back
        const QStringList pdfs = impressos(env->printDir);
        QCOMPARE(pdfs.size(), 1);
        QVERIFY(QFileInfo(pdfs.first()).fileName().startsWith(QLatin1String("EtiqFraciona")));
        const QString texto = textoPdf(pdfs.first());
        // Three form feeds in the extracted text match the three components.
        QCOMPARE(texto.count(QLatin1Char('\f')), 3);
        for (const QString &s : {QStringLiteral("Concentrado de Hemácias"), QStringLiteral("Plasma Fresco Congelado"),
                                 QStringLiteral("Concentrado de Plaquetas"), QStringLiteral("04/04/2021 23:59"),
                                 QStringLiteral("28/02/2022 23:59"), QStringLiteral("06/03/2021 23:59")})
            QVERIFY2(texto.contains(s), qPrintable(s));
        QStringList codigos = codigosPdf(pdfs.first());
        codigos.sort();
        QStringList esperados;
        // Each label carries two barcodes, the component code and the bag number, so six are
        // expected. Both lists are sorted because the extraction order is not part of the check.
        for (const Linha &x : l)
            esperados << QStringLiteral("CODE-128:%1").arg(x.cod) << QStringLiteral("CODE-128:%1").arg(nb);
        esperados.sort();
        QCOMPARE(codigos, esperados);
        // Keeps the first page image next to the test data. Its path is the PDF path minus its
        // four-character extension plus "-1.png".
        QFile::copy(pdfs.first().left(pdfs.first().size() - 4) + QStringLiteral("-1.png"),
                    env->dir + QStringLiteral("/EtiqFraciona.png"));
    }

    // The bag and split checks, in order, and what each leaves behind.
    void verificacoes()
    {
        Bolsa b;
        // The four bags share one `Bolsa` value and differ only in their Extra: not received,
        // plain, motivo 2, and self-excluded.
        const int naoRecebida = bolsaFrac(b, Extra {1, false});
        const int comum = bolsaFrac(b);
        Extra aut;
        aut.motivo = 2;
        const int autologa = bolsaFrac(b, aut);
        Extra exc;
        exc.autoExclusao = QStringLiteral("S");
        const int excluida = bolsaFrac(b, exc);
        auto w = rotina1();

        rec->expect(MsgKind::Aviso, QStringLiteral("Num. de Bolsa invalido, ou bolsa não disponível para triagem!"));
        // 987654 belongs to no bag in this fresh database, so the window only warns.
        le(*w, 987654);
        CHECK_MESSAGES(*rec);
        rec->expect(MsgKind::Alerta,
                    QStringLiteral("Atenção! Bolsa não recepcionada pelo setor!\rNão será possível prosseguir."));
        le(*w, nBolsa(naoRecebida));
        CHECK_MESSAGES(*rec);
        // A refused bag resets the field and re-enables the filter, the same state as after a
        // save.
        QCOMPARE(w->NBolsa->text(), QStringLiteral("0"));
        QVERIFY(w->btnFiltrar->isEnabled());

        le(*w, nBolsa(comum));
        rec->expect(MsgKind::Alerta, QStringLiteral("Por favor, Selecione uma caçapa."));
        // F5 with no bucket alerts and puts focus on the bucket field, which the next check relies
        // on.
        QTest::keyClick(w.get(), Qt::Key_F5);
        CHECK_MESSAGES(*rec);
        QCOMPARE(QApplication::focusWidget(), w->edtCacapa);
        w->edtCacapa->selectAll();
        QTest::keyClicks(w->edtCacapa, QStringLiteral("2"));
        QCOMPARE(w->edtCacapa->value(), 2);
        rec->expect(MsgKind::Alerta, QStringLiteral("Por favor, Selecione um Extator."));
        QTest::keyClick(w.get(), Qt::Key_F6);
        CHECK_MESSAGES(*rec);
        cacapaExtrator(*w, 2, 0);
        // F8 only for apheresis, and F8 has no key
        QTest::keyClick(w.get(), Qt::Key_F8);
        CHECK_MESSAGES(*rec);
        rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Fracionamento apenas para tipo de doação por Aférese"));
        w->btnCpAferese->click();
        CHECK_MESSAGES(*rec);
        // The refused apheresis split must leave no stock rows behind.
        QVERIFY(estoque(comum).isEmpty());
        // F12 gives up: nothing stays
        QTest::keyClick(w.get(), Qt::Key_F12);
        // Called directly as well as by F12, so the window is back at the filter state before the
        // next bag.
        w->btnDesistirClick();
        QVERIFY(w->btnFiltrar->isEnabled());

        // autologous: "No" stops, "Yes" goes on
        le(*w, nBolsa(autologa));
        cacapaExtrator(*w, 1, 0);
        const QString pergunta =
            QStringLiteral("Atenção! Doação Autóloga. Recomendado fracionar Sangue Total!\rDeseja continuar mesmo assim?");
        // The autologous question comes first. Answering "No" ends the split before the save
        // question, so no rows exist.
        rec->expect(MsgKind::Confirma, pergunta, false);
        QTest::keyClick(w.get(), Qt::Key_F6);
        CHECK_MESSAGES(*rec);
        QVERIFY(estoque(autologa).isEmpty());
        rec->expect(MsgKind::Confirma, pergunta, true);
        rec->expect(MsgKind::Confirma, kSalvar, true);
        QTest::keyClick(w.get(), Qt::Key_F6);
        CHECK_MESSAGES(*rec);
        // Answering "Yes" and then saving gives the two products of a plain F6 split: 2 and 4.
        QCOMPARE(produtos(estoque(autologa)), (QList<int> {2, 4}));

        // self-excluded: F6 makes whole blood only
        le(*w, nBolsa(excluida));
        cacapaExtrator(*w, 4, 0);
        rec->expect(MsgKind::Aviso, QStringLiteral("Atenção! Bolsa com Auto-Exclusão. Será Fracionado Sangue Total!"));
        rec->expect(MsgKind::Confirma, kSalvar, true);
        QTest::keyClick(w.get(), Qt::Key_F6);
        CHECK_MESSAGES(*rec);
        const QList<Linha> st = estoque(excluida);
        QCOMPARE(produtos(st), QList<int> {1});
        // Whole blood here expires from the system date, not the bag date: system date + 34 at
        // 23:59.
        QCOMPARE(st.first().validade, ate(DM->DataSistema, 34));

        // a bag already fractionated only offers its labels again
        const int antes = impressos(env->printDir).size();
        rec->expect(MsgKind::Confirma,
                    QStringLiteral("Atenção! Fracionamento já lançado para Bolsa nº [%1].\rDeseja Re-Imprimir Etiquetas?")
                        .arg(nBolsa(excluida)),
                    true);
        le(*w, nBolsa(excluida));
        CHECK_MESSAGES(*rec);
        QCOMPARE(impressos(env->printDir).size(), antes + 1);
        // The reprint writes no new component; the single whole-blood row stays.
        QCOMPARE(estoque(excluida).size(), 1);
        QVERIFY(w->btnFiltrar->isEnabled());
    }

    // Apheresis: F8 with two units makes two platelet rows counted from the collection date.
    void afereseDuasUnidades()
    {
        Bolsa b;
        b.data = QDate(2024, 5, 10);
        Extra x;
        x.motivo = 5;
        // Collection is 11 May, a day after the bag date of 10 May. The expected 16 May is 11 + 5,
        // which proves the count starts from DATA_COLETA.
        x.dataColeta = QDateTime(QDate(2024, 5, 11), QTime(8, 15));
        const int c = bolsaFrac(b, x);
        auto w = rotina1();
        le(*w, nBolsa(c));
        cacapaExtrator(*w, 1, 0);
        // Two platelet units give two product-3 rows with the same expiry.
        w->Quant_Plaquetas->setValue(2);
        rec->expect(MsgKind::Confirma, kSalvar, true);
        w->btnCpAferese->click();
        CHECK_MESSAGES(*rec);
        const QList<Linha> l = estoque(c);
        QCOMPARE(produtos(l), (QList<int> {3, 3}));
        QCOMPARE(l[0].validade, QDateTime(QDate(2024, 5, 16), QTime(23, 59)));
        QCOMPARE(l[1].validade, l[0].validade);
        // The units spinner returns to 1 after the save.
        QCOMPARE(w->Quant_Plaquetas->value(), 1);
    }

    // A second sample asked after a non-negative HIV first sample: the components are
    // made already discarded, with the date and the HIV discard reason; otherwise pending.
    void descarteAutomatico()
    {
        Bolsa b;
        Extra x;
        x.segundaAmostra = QStringLiteral("S");
        // Two bags ask for a second sample and one does not. Only the one that also has "Reagente"
        // for serology 11, sample 1, is expected to be discarded on creation.
        const int hiv = bolsaFrac(b, x);
        const int negativo = bolsaFrac(b, x);
        const int semSegunda = bolsaFrac(b);
        // Writes a first-sample result straight into SOROLOGIARESPOSTA, with its key from the
        // generator.
        auto resultado = [](int c, const QString &r) {
            exec(QStringLiteral("insert into SOROLOGIARESPOSTA (CODSOROLOGIARESPOSTA, CODDOACAO, CODSOROLOGIA, AMOSTRA, "
                                "RESULTADO) values (gen_id(CODSOROLOGIARESPOSTA, 1), :c, 11, 1, :r)"),
                 {{"c", c}, {"r", r}});
        };
        resultado(hiv, QStringLiteral("Reagente"));
        resultado(negativo, QStringLiteral("Não Reagente"));
        resultado(semSegunda, QStringLiteral("Reagente"));
        auto w = rotina1();
        // Each bag goes through the same read, bucket and F6-with-save, so any difference in the
        // rows comes only from the serology and the second-sample flag.
        for (int c : {hiv, negativo, semSegunda}) {
            le(*w, nBolsa(c));
            cacapaExtrator(*w, 1, 0);
            rec->expect(MsgKind::Confirma, kSalvar, true);
            QTest::keyClick(w.get(), Qt::Key_F6);
            CHECK_MESSAGES(*rec);
        }
        for (const Linha &l : estoque(hiv)) {
            QCOMPARE(l.situacao, QStringLiteral("Descartado"));
            QCOMPARE(l.dtBaixa.toDate(), DM->DataSistema);
            QCOMPARE(l.motivo.toInt(), 157);
        }
        // The size is checked apart from the loop because an empty list would pass the loop with
        // no check at all.
        QCOMPARE(estoque(hiv).size(), 2);
        for (int c : {negativo, semSegunda})
            for (const Linha &l : estoque(c)) {
                QCOMPARE(l.situacao, QStringLiteral("Pendente"));
                // Both the second sample without a reactive result and the reactive result without
                // a second sample stay pending, with no discharge date or reason.
                QVERIFY(l.dtBaixa.isNull() && l.motivo.isNull());
            }
    }

    // Collection, typing and serology done: the donation's STATUS becomes "L" with the save.
    // A split answered "No" at the save stays open; F11 saves it later, F12 drops it.
    void conclusaoESalvarDepois()
    {
        Bolsa pronta;
        pronta.sTipagem = QStringLiteral("L");
        // Typing and serology both "L": the condition under which the save also sets STATUS to
        // "L".
        pronta.sSorologia = QStringLiteral("L");
        const int c = bolsaFrac(pronta);
        const int outra = bolsaFrac(Bolsa());
        auto w = rotina1();
        le(*w, nBolsa(c));
        cacapaExtrator(*w, 2, 0);
        // Answering "No" at the save leaves the split open. Save and give-up stay enabled, and the
        // filter is off.
        rec->expect(MsgKind::Confirma, kSalvar, false);
        QTest::keyClick(w.get(), Qt::Key_F5);
        CHECK_MESSAGES(*rec);
        QVERIFY(w->btnSalvar->isEnabled() && w->btnDesistir->isEnabled() && !w->btnFiltrar->isEnabled());
        QCOMPARE(impressos(env->printDir).size(), 0);   // labels only of stored components
        // Read through DM->Transacao1, so the still-uncommitted claim is not visible and the value
        // stays "AG".
        QCOMPARE(linha(c).value("SFRACIONAMENTO").toString(), QStringLiteral("AG"));   // not committed
        rec->expect(MsgKind::Confirma, kSalvar, true);
        // F11 asks the same question again; "Yes" commits the claim, the whole-blood row from F5
        // and the label.
        QTest::keyClick(w.get(), Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(linha(c).value("SFRACIONAMENTO").toString(), QStringLiteral("L"));
        QCOMPARE(linha(c).value("STATUS").toString(), QStringLiteral("L"));
        QCOMPARE(produtos(estoque(c)), QList<int> {1});
        QCOMPARE(impressos(env->printDir).size(), 1);

        le(*w, nBolsa(outra));
        cacapaExtrator(*w, 2, 0);
        rec->expect(MsgKind::Confirma, kSalvar, false);
        QTest::keyClick(w.get(), Qt::Key_F7);
        CHECK_MESSAGES(*rec);
        // F12 after a "No" drops the uncommitted rows and the claim, and returns the window to the
        // filter state.
        QTest::keyClick(w.get(), Qt::Key_F12);
        QVERIFY(estoque(outra).isEmpty());
        QCOMPARE(linha(outra).value("SFRACIONAMENTO").toString(), QStringLiteral("AG"));
        QVERIFY(w->btnFiltrar->isEnabled() && !w->btnSalvar->isEnabled());
    }

    // Two workstations split one bag at the same moment: the second is refused while the
    // first holds it and after it saved; one set of components.
    void duasEstacoesUmaBolsa()
    {
        const int c = bolsaFrac(Bolsa());
        auto w = rotina1();
        le(*w, nBolsa(c));
        cacapaExtrator(*w, 1, 0);
        // The window's F6 has run but waits uncommitted, so it holds the bag while the other
        // station tries.
        rec->expect(MsgKind::Confirma, kSalvar, false);   // the first waits at the question
        QTest::keyClick(w.get(), Qt::Key_F6);
        CHECK_MESSAGES(*rec);

        OutraEstacao b(env->dbPath);
        // The other station's request as if it had read the bag while it was "AG": operator 9, one
        // whole-blood product, bucket 1.
        PedidoFracionamento p;
        p.controle = c;
        p.sFracionamentoLido = QStringLiteral("AG");
        p.operador = 9;
        p.dataSistema = DM->DataSistema;
        p.horaServidor = QTime(10, 0);
        p.base = DM->DataSistema;
        p.produtos = {1};
        p.cacapa = 1;
        p.extrator = QStringLiteral("Manual");
        p.situacao = QStringLiteral("Pendente");
        try {
            // Expected to throw. `isConcurrentChange` must recognise the error, or the test prints
            // its text.
            FracionaDoacao(b.tr, p);
            QFAIL("the second workstation split a bag the first holds");
        } catch (const db::DbError &e) {
            QVERIFY2(isConcurrentChange(e), qPrintable(e.text()));
        }
        // Rolled back so the same transaction can try again after the window saves.
        b.tr.rollback();

        rec->expect(MsgKind::Confirma, kSalvar, true);
        QTest::keyClick(w.get(), Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        // after the first saved, the second still believes the bag awaits
        try {
            FracionaDoacao(b.tr, p);
            QFAIL("the second workstation split a bag already fractionated");
        } catch (const db::DbError &e) {
            QVERIFY2(isConcurrentChange(e), qPrintable(e.text()));
        }
        b.tr.rollback();
        // Only the window's products 2 and 4 and its operator 7 remain; nothing from the second
        // station.
        QCOMPARE(produtos(estoque(c)), (QList<int> {2, 4}));
        QCOMPARE(linha(c).value("OP_FRACIONAMENTO").toInt(), 7);
    }

    // The window is the second workstation: refused with the shared text while the other
    // holds the bag; after the other saved, the split makes nothing. One set of components.
    void janelaRecusadaPelaOutraEstacao()
    {
        const int c = bolsaFrac(Bolsa());
        OutraEstacao b(env->dbPath);
        PedidoFracionamento p;
        p.controle = c;
        p.sFracionamentoLido = QStringLiteral("AG");
        p.operador = 9;
        p.dataSistema = DM->DataSistema;
        p.horaServidor = QTime(10, 0);
        p.base = DM->DataSistema;
        p.produtos = {1};
        p.cacapa = 1;
        p.extrator = QStringLiteral("Manual");
        p.situacao = QStringLiteral("Pendente");
        auto w = rotina1();
        le(*w, nBolsa(c));
        cacapaExtrator(*w, 1, 0);
        // The other station's split runs first and stays uncommitted, so the window's F7 meets a
        // bag that is held.
        FracionaDoacao(b.tr, p);   // the other workstation holds it, not yet saved
        // kMsgOutraEstacao is the text shared with the routine that raised the conflict, so both
        // sides report it alike.
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QTest::keyClick(w.get(), Qt::Key_F7);
        CHECK_MESSAGES(*rec);
        // After the refusal the window is back at the filter state, with nothing to save.
        QVERIFY(w->btnFiltrar->isEnabled() && !w->btnSalvar->isEnabled());
        b.tr.commit();             // and saves

        // read while it was still awaiting, split after the other saved: its components
        // are there, so this split makes nothing
        const int d = bolsaFrac(Bolsa());
        // The window reads bag `d` while it is still "AG". The other station then splits and
        // commits it before the window's F6.
        le(*w, nBolsa(d));
        cacapaExtrator(*w, 1, 0);
        p.controle = d;
        FracionaDoacao(b.tr, p);
        b.tr.commit();
        QTest::keyClick(w.get(), Qt::Key_F6);
        // No message is queued, so the window must neither ask to save nor alert. Its F6 makes
        // nothing, and no label is printed.
        CHECK_MESSAGES(*rec);
        QVERIFY(!w->btnSalvar->isEnabled());
        // Each bag holds only the other station's single whole-blood row and its operator 9.
        for (int x : {c, d}) {
            QCOMPARE(produtos(estoque(x)), QList<int> {1});
            QCOMPARE(linha(x).value("OP_FRACIONAMENTO").toInt(), 9);
        }
        QCOMPARE(impressos(env->printDir).size(), 0);
    }

    // Routine 2 from the menu: the code, the weight by keys, Enter computes the volume;
    // F11 stores weight, volume and inspection only; the situation stays.
    void rotina2PesaPorTeclado()
    {
        // Right "28" alone enables only routine 2.
        entra(QStringLiteral("PESA"), QStringLiteral("28"), menu.get());
        QCOMPARE(habilitados(*menu), QStringList {QStringLiteral("Fracionamento - Rotina 2")});
        Extra x;
        x.tipoBolsa = QStringLiteral("Dupla");
        const int c = bolsaFrac(Bolsa(), x);
        const int cod = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
        // The row is inserted by hand as whole blood already "Descartado", to show that routine 2
        // accepts it and does not change the situation.
        exec(QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, SEQFRACIONA) "
                            "values (:e, :c, 1, 'Descartado', 1)"),
             {{"e", cod}, {"c", c}});
        pelaMenu<TfrmFracionamento2>(*menu, QStringLiteral("Fracionamento - Rotina 2"), QStringLiteral("TfrmFracionamento2"),
                                     [&](TfrmFracionamento2 *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Fracionamento - Rotina 2"));
            rec->expect(MsgKind::Aviso,
                        QStringLiteral("Num. de Bolsa invalido, ou bolsa não disponível para Fracionamento!"));
            w->CodProduto->selectAll();
            // 99999 is no stock code in this fresh database, so the window warns and stays on the
            // code field.
            QTest::keyClicks(w->CodProduto, QStringLiteral("99999"));
            QTest::keyClick(w->CodProduto, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            w->CodProduto->selectAll();
            QTest::keyClicks(w->CodProduto, QString::number(cod));
            QTest::keyClick(w->CodProduto, Qt::Key_Return);
            // A valid code fills product and bag type and moves focus to the weight.
            QCOMPARE(QApplication::focusWidget(), w->PESO);
            QCOMPARE(w->edtProduto->text(), QStringLiteral("Sangue Total"));
            QCOMPARE(w->edtTipoBolsa->text(), QStringLiteral("Dupla"));
            // below the indicated minimum (405 ml): warned, kept
            QTest::keyClicks(w->PESO, QStringLiteral("500"));
            rec->expect(MsgKind::Alerta, QStringLiteral("Atenção! Volume menor que o mínimo indicado!\rVol. Indicado:405"));
            QTest::keyClick(w->PESO, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->VOLUME->text(), QStringLiteral("346"));
            QVERIFY(w->btnSalvar->isEnabled() && !w->btnFiltrar->isEnabled());
            w->PESO->setFocus();
            w->PESO->selectAll();
            // Weight 586 gives volume 427, over 405, so there is no alert and focus moves on to
            // the visual inspection.
            QTest::keyClicks(w->PESO, QStringLiteral("586"));
            QTest::keyClick(w->PESO, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->VOLUME->text(), QStringLiteral("427"));
            QCOMPARE(QApplication::focusWidget(), w->AVALIACAO_VISUAL);
            digita(w->AVALIACAO_VISUAL, QStringLiteral("Sem hemólise, lipêmica não"));
            // Routine 2's save question lacks the "Atenção! " prefix of kSalvar.
            rec->expect(MsgKind::Confirma, QStringLiteral("Deseja relamente Salvar"), true);
            QTest::keyClick(w->AVALIACAO_VISUAL, Qt::Key_F11);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->CodProduto->text(), QStringLiteral("0"));
            QVERIFY(w->btnFiltrar->isEnabled() && !w->btnSalvar->isEnabled());
        });
        db::Query q(DM->Transacao1, QStringLiteral("select PESO, VOLUME, AVALIACAO_VISUAL, SITUACAO from ESTOQUE "
                                                   "where CODESTOQUE = :x"));
        q.bind(QStringLiteral("x"), cod).open();
        QCOMPARE(q.value(0).toInt(), 586);
        QCOMPARE(q.value(1).toInt(), 427);
        QCOMPARE(q.value(2).toString(), QStringLiteral("Sem hemólise, lipêmica não"));
        // Weight, volume and inspection are stored; SITUACAO stays "Descartado".
        QCOMPARE(q.value(3).toString(), QStringLiteral("Descartado"));
    }

    // A weight that is not a whole number, or gives no volume, is refused and nothing written.
    void rotina2Recusas()
    {
        const int c = bolsaFrac(Bolsa());
        const int cod = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
        // The row starts with weight 300 and volume 251, so any refused weight must leave both
        // untouched on screen and in the table.
        exec(QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, SEQFRACIONA, PESO, VOLUME) "
                            "values (:e, :c, 2, 'Pendente', 1, 300, 251)"),
             {{"e", cod}, {"c", c}});
        TfrmFracionamento2 w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.CodProduto->selectAll();
        QTest::keyClicks(w.CodProduto, QString::number(cod));
        QTest::keyClick(w.CodProduto, Qt::Key_Return);
        QCOMPARE(w.PESO->text(), QStringLiteral("300"));
        QCOMPARE(w.VOLUME->text(), QStringLiteral("251"));
        // Text and a fraction both fail the calculation, a negative asks for the weight, and 34 is
        // refused with the below-tare text built for that weight.
        const QList<QPair<QString, QString>> casos = {
            {QStringLiteral("abc"), QStringLiteral("Erro ao realizar Calculo!")},
            {QStringLiteral("12.5"), QStringLiteral("Erro ao realizar Calculo!")},
            {QStringLiteral("-3"), QStringLiteral("Digite o valor para o campo Peso!")},
            {QStringLiteral("34"), msgPesoAbaixoTara(34)},
        };
        for (const auto &caso : casos) {
            w.PESO->setFocus();
            w.PESO->selectAll();
            QTest::keyClicks(w.PESO, caso.first);
            rec->expect(MsgKind::Alerta, caso.second);
            QTest::keyClick(w.PESO, Qt::Key_Return);
            CHECK_MESSAGES(*rec);
            // Each refusal returns focus to the weight and keeps the previous volume of 251.
            QCOMPARE(QApplication::focusWidget(), w.PESO);
            QCOMPARE(w.VOLUME->text(), QStringLiteral("251"));
            // F11 refuses the same weight: nothing written
            if (w.btnSalvar->isEnabled()) {
                rec->expect(MsgKind::Alerta, caso.second);
                QTest::keyClick(w.PESO, Qt::Key_F11);
                CHECK_MESSAGES(*rec);
            }
        }
        // F11 with the weight emptied
        w.PESO->clear();
        w.AVALIACAO_VISUAL->setPlainText(QStringLiteral("x"));
        // An emptied weight at F11 gives a warning (Aviso), not the alert (Alerta) a negative
        // weight gets on Return.
        rec->expect(MsgKind::Aviso, QStringLiteral("Digite o valor para o campo Peso!"));
        QTest::keyClick(w.PESO, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QTest::keyClick(w.PESO, Qt::Key_F12);
        // F12 leaves edit mode, dropping the "x" typed into the inspection.
        QVERIFY(!w.emEdicao());
        QCOMPARE(valor(QStringLiteral("select PESO from ESTOQUE where CODESTOQUE = :x"), cod).toInt(), 300);
        QCOMPARE(valor(QStringLiteral("select VOLUME from ESTOQUE where CODESTOQUE = :x"), cod).toInt(), 251);
        // The inspection stays null because neither F11 nor F12 wrote anything.
        QVERIFY(valor(QStringLiteral("select AVALIACAO_VISUAL from ESTOQUE where CODESTOQUE = :x"), cod).isNull());
    }
};

QTEST_MAIN(TestFracionamento)
#include "tst_fracionamento.moc"
