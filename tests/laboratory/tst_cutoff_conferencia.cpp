// The cut-off table and the serology conference, opened from the menu by a serology user
// and driven by keys.
#include "AuxSorologia.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/Janelas.h"
#include "core/MenuPrincipal.h"
#include "core/TextoErro.h"
#include "db/Database.h"
#include "laboratory/LibSorologia.h"
#include "laboratory/TabCutOff.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace soro;

namespace {

// Key events below go to whichever widget has focus when each one is sent, so a focus change
// during typing redirects the rest.
QWidget *foco() { return QApplication::focusWidget(); }

void ativa(QWidget *w)
{
    // Waits up to 200 × 10 ms for activation and goes on silently if the window never becomes
    // active.
    w->activateWindow();
    for (int i = 0; i < 200 && QApplication::activeWindow() != w; ++i)
        QTest::qWait(10);
}

void digita(const QString &texto)
{
    // Each character is sent as text with Key_unknown, so editors that read the typed text (such
    // as the grid's cell editor) receive it without a key code.
    for (const QChar c : texto)
        QTest::sendKeyEvent(QTest::Click, foco(), Qt::Key_unknown, c, Qt::NoModifier);
}

void tecla(int key) { QTest::keyClick(foco(), Qt::Key(key)); }

int linhasDaLista(QAbstractItemModel *m)
{
    // A lazily fetched model may report only the rows loaded so far; fetching until nothing is
    // left makes the count the full list.
    while (m->canFetchMore({}))
        m->fetchMore({});
    return m->rowCount();
}

struct Ambiente {
    TestEnv env;
    std::unique_ptr<TfrmMenuPrincipal> menu;
    Ambiente()
    {
        // The logged user and the permission string together decide which menu commands are
        // enabled; comJanela fails on a disabled one.
        env.startDM();
        registraJanelas();
        DM->CodUsuarioLogado = 77;
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        menu->aplicaPermissoes(QStringLiteral("19 |30 |33 |46")); // the serology sector
    }
};

// Opens a window from its menu command (modal: the body runs inside its loop) and closes it.
template <typename W, typename F>
void comJanela(Ambiente &a, const QString &comando, const QString &classe, F corpo)
{
    // The menu command must exist and be enabled.
    QAction *acao = a.menu->comando(comando);
    QVERIFY2(acao && acao->isEnabled(), qPrintable(comando));
    bool rodou = false;
    // The window is modal, so trigger() does not return until it closes; the body is therefore
    // queued first and runs inside the window's own event loop. A failed check inside the lambda
    // leaves only the lambda, but QTest still records the failure.
    QTimer::singleShot(0, a.menu.get(), [&] {
        rodou = true;
        auto *w = qobject_cast<W *>(windowSlot(classe));
        QVERIFY2(w, "the menu command opened no window");
        QVERIFY(w->isModal() || w->windowModality() == Qt::ApplicationModal);
        ativa(w);
        corpo(w);
        // The body may already have closed the window (F11, F12); only a window still registered
        // under the class is closed here.
        if (QWidget *x = windowSlot(classe))
            x->close();
    });
    acao->trigger();
    // After trigger() returns, both waits prove that the body ran and that the window has gone
    // from its slot.
    QTRY_VERIFY(rodou);
    QTRY_VERIFY(!windowSlot(classe));
}

int linhaDoExame(QTableView *g, const QString &exame)
{
    // Matches the exam name in column 0; -1 when no row has that name.
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->data(g->model()->index(r, 0)).toString() == exame)
            return r;
    return -1;
}

double cutOffGravado(const QDate &data, int exame)
{
    return valor(QStringLiteral("select VLRCO from CUTOFF where DATA = :d and CODSOROLOGIA = :e"),
                 {{"d", data}, {"e", exame}})
        .toDouble();
}

int cutOffsDoDia(const QDate &data)
{
    return valor(QStringLiteral("select count(*) from CUTOFF where DATA = :d"), {{"d", data}}).toInt();
}

// Bags of a conference range: number, serology, conferred.
int bolsa(int nBolsa, const QString &sSorologia, int soroLib = 0)
{
    // Each bag gets the same donor and a fixed serology date, so the conference list always shows
    // that donor's initials and that date.
    const int doador = pessoa(QStringLiteral("MARCOS DE ASSIS"));
    Doacao d;
    d.nBolsa = nBolsa;
    d.sSorologia = sSorologia;
    d.soroLib = soroLib;
    const int c = doacao(doador, d);
    exec(QStringLiteral("update DOACOES set DATASOROLOGIA = '2026-03-12' where CONTROLE = :c"), {{"c", c}});
    return c;
}

void faixa(TfrmLibSorologia *w, const QString &inicial, const QString &final)
{
    // Selecting all before typing makes the new number replace the field's text instead of being
    // appended to it.
    w->BolsaInicial->setFocus();
    w->BolsaInicial->selectAll();
    QTest::keyClicks(w->BolsaInicial, inicial);
    w->BolsaFinal->setFocus();
    w->BolsaFinal->selectAll();
    QTest::keyClicks(w->BolsaFinal, final);
}

} // namespace

class TestCutOffConferencia : public QObject {
    Q_OBJECT
private slots:
    // The rows of a date are created once, one per exam in use, typed by keys and kept by
    // "F11 - Salvar"; another date shows its own rows.
    void tabelaDeCutOff()
    {
        Ambiente a;
        MessageRecorder rec;
        const QDate hoje = DM->DataSistema;
        // A cut-off dated the day before, for exam 9: the only row that day shows once the date is
        // moved back.
        cutOff(hoje.addDays(-1), 9, 0.45);
        comJanela<TfrmTabCutOff>(a, QStringLiteral("Tabela de CUT-OFF"), QStringLiteral("TfrmTabCutOff"),
                                 [&](TfrmTabCutOff *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Tabela de CUT-OFF"));
            QCOMPARE(w->DataExame->date(), hoje);
            QCOMPARE(foco(), static_cast<QWidget *>(w->DataExame));
            QCOMPARE(w->grdCutOff->model()->rowCount(), 0);
            QCOMPARE(w->grdCutOff->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Vlr. C.O."));
            // the button that creates them, reached with Enter (Tab walks the date's parts)
            QTest::keyClick(foco(), Qt::Key_Return);
            QCOMPARE(foco(), static_cast<QWidget *>(w->btnGerar));
            QTest::keyClick(foco(), Qt::Key_Space);
            CHECK_MESSAGES(rec);
            // Generating writes and commits one row per exam in use, 18 here, listed by exam name.
            QCOMPARE(cutOffsDoDia(hoje), 18); // every exam in use, committed
            QCOMPARE(w->grdCutOff->model()->rowCount(), 18);
            QCOMPARE(w->grdCutOff->model()->data(w->grdCutOff->model()->index(0, 0)).toString(),
                     QStringLiteral("ANTI-HBc")); // by exam name
            QCOMPARE(w->grdCutOff->model()->data(w->grdCutOff->model()->index(0, 1)).toString(), QStringLiteral("0,000"));

            // values typed: Enter goes down the list
            const int hcv = linhaDoExame(w->grdCutOff, QStringLiteral("ANTI-HCV"));
            w->grdCutOff->setFocus();
            w->grdCutOff->setCurrentIndex(w->grdCutOff->model()->index(hcv, 1));
            // Only three decimals are taken, so 0,3259 is stored as 0,325, not rounded up to
            // 0,326.
            digita(QStringLiteral("0,3259")); // a fourth decimal is not taken
            tecla(Qt::Key_Return);
            QCOMPARE(w->grdCutOff->currentIndex().row(), hcv + 1);
            // The minus sign and the letter are refused and the point is taken as the decimal
            // mark, giving 1,500.
            digita(QStringLiteral("-x1.5")); // no sign, no letter
            tecla(Qt::Key_Return);
            QCOMPARE(w->grdCutOff->model()->data(w->grdCutOff->model()->index(hcv, 1)).toString(), QStringLiteral("0,325"));
            QCOMPARE(w->grdCutOff->model()->data(w->grdCutOff->model()->index(hcv + 1, 1)).toString(),
                     QStringLiteral("1,500"));
            QCOMPARE(cutOffGravado(hoje, 9), 0.0); // not before the save
            w->grab().save(a.env.dir + QStringLiteral("/cutoff.png")); // kept with CRUORIX_TEST_KEEP=1
            tecla(Qt::Key_F11);
            CHECK_MESSAGES(rec);
            QCOMPARE(cutOffGravado(hoje, 9), 0.325);
            QCOMPARE(foco(), static_cast<QWidget *>(w->DataExame));

            // the button again: the date keeps its rows
            QTest::mouseClick(w->btnGerar, Qt::LeftButton);
            QCOMPARE(cutOffsDoDia(hoje), 18);
            QCOMPARE(cutOffGravado(hoje, 9), 0.325);

            // the day before shows its own
            w->DataExame->setFocus();
            // Down on the focused date field steps it back one day and reloads the grid for that
            // date.
            tecla(Qt::Key_Down);
            QCOMPARE(w->DataExame->date(), hoje.addDays(-1));
            QCOMPARE(w->grdCutOff->model()->rowCount(), 1);
            QCOMPARE(w->grdCutOff->model()->data(w->grdCutOff->model()->index(0, 1)).toString(), QStringLiteral("0,450"));
        });
        CHECK_MESSAGES(rec);
    }

    // "F12 - Desistir" drops what was typed and closes; closing otherwise asks first.
    void cutOffDesistir()
    {
        Ambiente a;
        MessageRecorder rec;
        const QDate hoje = DM->DataSistema;
        // Two cut-offs that sum to 0.5, so a change to either one shows in the sum checked after
        // each window.
        cutOff(hoje, 1, 0.2);
        cutOff(hoje, 6, 0.3);
        comJanela<TfrmTabCutOff>(a, QStringLiteral("Tabela de CUT-OFF"), QStringLiteral("TfrmTabCutOff"),
                                 [&](TfrmTabCutOff *w) {
            w->grdCutOff->setFocus();
            w->grdCutOff->setCurrentIndex(w->grdCutOff->model()->index(0, 1));
            digita(QStringLiteral("9"));
            tecla(Qt::Key_Return); // posted, not committed
            tecla(Qt::Key_F12);
        });
        CHECK_MESSAGES(rec);
        // Committing the shared transaction after F12 proves the posted edit was rolled back, not
        // left pending for some later commit.
        DM->Transacao1.commitRetaining(); // a later commit of another window carries nothing of it
        QCOMPARE(cutOffGravado(hoje, 1) + cutOffGravado(hoje, 6), 0.5);

        comJanela<TfrmTabCutOff>(a, QStringLiteral("Tabela de CUT-OFF"), QStringLiteral("TfrmTabCutOff"),
                                 [&](TfrmTabCutOff *w) {
            w->grdCutOff->setFocus();
            w->grdCutOff->setCurrentIndex(w->grdCutOff->model()->index(1, 1));
            digita(QStringLiteral("8"));
            // Moving to another row posts the typed 8, so the window has a change to discard.
            tecla(Qt::Key_Up);
            // Declining the question keeps the window open; the next expectation answers yes when
            // comJanela closes it, and that discards the change.
            rec.expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
            QVERIFY(!w->close());
            rec.expect(MsgKind::Confirma, kMsgDescartarAlteracoes, true);
        });
        CHECK_MESSAGES(rec);
        DM->Transacao1.commitRetaining();
        QCOMPARE(cutOffGravado(hoje, 1) + cutOffGravado(hoje, 6), 0.5);
    }

    // The field checks, each with its message and field.
    void conferenciaVerificaCampos()
    {
        Ambiente a;
        MessageRecorder rec;
        comJanela<TfrmLibSorologia>(a, QStringLiteral("Conferência de Sorologia"), QStringLiteral("TfrmLibSorologia"),
                                    [&](TfrmLibSorologia *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Conferência de Sorologia"));
            QCOMPARE(w->lblTotal->text(), QStringLiteral("0"));
            QVERIFY(!w->btnLiberar->isEnabled());
            QCOMPARE(foco(), static_cast<QWidget *>(w->BolsaInicial));
            QAbstractItemModel *m = w->DBGrid1->model();
            QStringList titulos;
            for (int c = 0; c < m->columnCount(); ++c)
                titulos << m->headerData(c, Qt::Horizontal).toString();
            QCOMPARE(titulos, (QStringList {"Nº Bolsa", "Doação", "Iniciais", "Situação", "1º Amostra", "2º Amostra"}));

            // The double space is part of the message text as the window shows it.
            const QString zero = QStringLiteral("Nº da Bolsa deve ser  maior que 0!");
            rec.expect(MsgKind::Aviso, zero);
            tecla(Qt::Key_F2);
            CHECK_MESSAGES(rec);
            QCOMPARE(foco(), static_cast<QWidget *>(w->BolsaInicial));
            // the initial bag typed; Enter moves on, and the final field takes it while 0
            QTest::keyClicks(w->BolsaInicial, QStringLiteral("250"));
            tecla(Qt::Key_Return);
            QCOMPARE(foco(), static_cast<QWidget *>(w->BolsaFinal));
            QCOMPARE(w->BolsaFinal->text(), QStringLiteral("250"));
            w->BolsaFinal->selectAll();
            QTest::keyClicks(w->BolsaFinal, QStringLiteral("0"));
            rec.expect(MsgKind::Aviso, zero);
            tecla(Qt::Key_Return); // Enter in the final field runs the filter
            CHECK_MESSAGES(rec);
            QCOMPARE(foco(), static_cast<QWidget *>(w->BolsaFinal));
            w->BolsaFinal->selectAll();
            // A final bag of 249 is below the initial 250, so the filter refuses and focus returns
            // to the initial field.
            QTest::keyClicks(w->BolsaFinal, QStringLiteral("249"));
            rec.expect(MsgKind::Aviso, QStringLiteral("Nº Bolsa Inicial não deve ser  maior que o Nº da Bolsa Final!"));
            tecla(Qt::Key_Return);
            CHECK_MESSAGES(rec);
            QCOMPARE(foco(), static_cast<QWidget *>(w->BolsaInicial));
            // letters are not taken
            QTest::keyClicks(w->BolsaInicial, QStringLiteral("x"));
            QCOMPARE(w->BolsaInicial->text().contains(QLatin1Char('x')), false);
            // A valid range with no bags in it gives the no-data message and leaves release
            // disabled.
            faixa(w, QStringLiteral("424240"), QStringLiteral("424249"));
            rec.expect(MsgKind::Aviso, QStringLiteral("Não há dados Bolsas para Liberar!"));
            tecla(Qt::Key_F2);
            CHECK_MESSAGES(rec);
            QCOMPARE(w->lblTotal->text(), QStringLiteral("0"));
            QVERIFY(!w->btnLiberar->isEnabled());
            tecla(Qt::Key_F11);
        });
        CHECK_MESSAGES(rec);
    }

    // Ranges with a bag awaiting or a bag conferred before are refused whole.
    void conferenciaRecusaFaixas_data()
    {
        QTest::addColumn<QString>("sSorologia");
        QTest::addColumn<int>("soroLib");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("a bag awaiting") << "AG" << 0 << "Bolsa Nº[101003] não está liberada\rSua Situação é [AG]";
        QTest::newRow("a bag conferred before") << "L" << 1 << "Bolsa Nº[101003] já Liberada";
    }
    void conferenciaRecusaFaixas()
    {
        QFETCH(QString, sSorologia);
        QFETCH(int, soroLib);
        QFETCH(QString, mensagem);
        Ambiente a;
        MessageRecorder rec;
        QList<int> controles;
        // Bags 101000 to 101005, odd numbers "ID" and even "L", except 101003, which takes the
        // row's status and conferred flag.
        for (int b = 101000; b <= 101005; ++b)
            controles << (b == 101003 ? bolsa(b, sSorologia, soroLib) : bolsa(b, b % 2 ? QStringLiteral("ID") : QStringLiteral("L")));
        comJanela<TfrmLibSorologia>(a, QStringLiteral("Conferência de Sorologia"), QStringLiteral("TfrmLibSorologia"),
                                    [&](TfrmLibSorologia *w) {
            // a good range first: F11 enabled
            faixa(w, QStringLiteral("101000"), QStringLiteral("101002"));
            tecla(Qt::Key_F2);
            QVERIFY(w->btnLiberar->isEnabled());
            QCOMPARE(w->lblTotal->text(), QStringLiteral("3"));
            // then the range with the stop: refused, nothing left to release
            faixa(w, QStringLiteral("101000"), QStringLiteral("101005"));
            // Editing either bag field disables release until the new range is checked with F2.
            QVERIFY(!w->btnLiberar->isEnabled()); // a range edited must be checked again
            rec.expect(MsgKind::Aviso, mensagem);
            tecla(Qt::Key_F2);
            CHECK_MESSAGES(rec);
            QVERIFY(!w->btnLiberar->isEnabled());
            QCOMPARE(w->DBGrid1->model()->rowCount(), 0);
            QCOMPARE(foco(), static_cast<QWidget *>(w->BolsaInicial));
            tecla(Qt::Key_F11);
        });
        CHECK_MESSAGES(rec);
        // After the refusal no bag is conferred: each SOROLIB stays 0, except 101003, which keeps
        // the row's own value.
        for (int i = 0; i < controles.size(); ++i)
            QCOMPARE(campo(controles[i], QStringLiteral("SOROLIB")), QString::number(i == 3 ? soroLib : 0));
    }

    // A one-bag range decided "ID" passes and is conferred; "No" writes nothing.
    void conferenciaLibera()
    {
        Ambiente a;
        MessageRecorder rec;
        const int c1 = bolsa(101100, QStringLiteral("ID"));
        const int c2 = bolsa(101101, QStringLiteral("L"));
        comJanela<TfrmLibSorologia>(a, QStringLiteral("Conferência de Sorologia"), QStringLiteral("TfrmLibSorologia"),
                                    [&](TfrmLibSorologia *w) {
            faixa(w, QStringLiteral("101100"), QStringLiteral("101100"));
            // Enter in the final field runs the same filter as F2.
            tecla(Qt::Key_Return);
            QCOMPARE(w->lblTotal->text(), QStringLiteral("1"));
            QAbstractItemModel *m = w->DBGrid1->model();
            QCOMPARE(linhasDaLista(m), 1);
            QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("101100"));
            QCOMPARE(m->data(m->index(0, 2)).toString(), QStringLiteral("MA"));
            QCOMPARE(m->data(m->index(0, 3)).toString(), QStringLiteral("ID"));
            QCOMPARE(m->data(m->index(0, 4)).toString(), QStringLiteral("12/03/2026"));
            w->grab().save(a.env.dir + QStringLiteral("/conferencia.png"));
            // Declining the confirmation writes nothing and keeps the list, so F11 can be pressed
            // again.
            rec.expect(MsgKind::Confirma, QStringLiteral("Confirma Liberação?"), false);
            tecla(Qt::Key_F11);
            CHECK_MESSAGES(rec);
            QCOMPARE(campo(c1, QStringLiteral("SOROLIB")), QStringLiteral("0"));
            // A confirmed release clears both fields and the total, disables release and returns
            // focus to the initial field.
            rec.expect(MsgKind::Confirma, QStringLiteral("Confirma Liberação?"), true);
            tecla(Qt::Key_F11);
            CHECK_MESSAGES(rec);
            QCOMPARE(w->BolsaInicial->text(), QStringLiteral("0"));
            QCOMPARE(w->BolsaFinal->text(), QStringLiteral("0"));
            QCOMPARE(w->lblTotal->text(), QStringLiteral("0"));
            QVERIFY(!w->btnLiberar->isEnabled());
            QCOMPARE(foco(), static_cast<QWidget *>(w->BolsaInicial));
        });
        CHECK_MESSAGES(rec);
        QCOMPARE(campo(c1, QStringLiteral("SOROLIB")), QStringLiteral("1"));
        // The release is stamped with the system date, and the "L" bag next to the range stays
        // untouched.
        QCOMPARE(valor(QStringLiteral("select DATASOROLIB from DOACOES where CONTROLE = :c"), {{"c", c1}}).toDate(),
                 DM->DataSistema);
        QCOMPARE(campo(c2, QStringLiteral("SOROLIB")), QStringLiteral("0")); // outside the range
    }

    // A bag of the range changed by another workstation after the check: nothing of the
    // range is written.
    void conferenciaMudadaNoMeioTempo()
    {
        Ambiente a;
        MessageRecorder rec;
        QList<int> c;
        for (int b = 101200; b <= 101203; ++b)
            c << bolsa(b, QStringLiteral("L"));
        comJanela<TfrmLibSorologia>(a, QStringLiteral("Conferência de Sorologia"), QStringLiteral("TfrmLibSorologia"),
                                    [&](TfrmLibSorologia *w) {
            faixa(w, QStringLiteral("101200"), QStringLiteral("101203"));
            tecla(Qt::Key_F2);
            QCOMPARE(w->lblTotal->text(), QStringLiteral("4"));
            {
                // A second connection marks the third bag as conferred and commits after F2 has
                // checked the range; the block closes that connection before F11 is pressed.
                db::Database outra;
                outra.connect({a.env.dbPath, QStringLiteral("SYSDBA"), QString()});
                db::Transaction tr(outra, QStringLiteral("Outra"));
                db::Query q(tr, QStringLiteral("update DOACOES set SOROLIB = 1 where CONTROLE = :c"));
                q.bind(QStringLiteral("c"), c[2]).exec();
                tr.commit();
            }
            rec.expect(MsgKind::Confirma, QStringLiteral("Confirma Liberação?"), true);
            // The confirmed release finds the change made by the other workstation and alerts
            // instead of writing.
            rec.expect(MsgKind::Alerta, kMsgOutraEstacao);
            tecla(Qt::Key_F11);
            CHECK_MESSAGES(rec);
            QVERIFY(!w->btnLiberar->isEnabled());
        });
        CHECK_MESSAGES(rec);
        // The three other bags stay unconferred, so the whole release was undone, not only the
        // changed bag.
        QCOMPARE(campo(c[0], QStringLiteral("SOROLIB")), QStringLiteral("0"));
        QCOMPARE(campo(c[1], QStringLiteral("SOROLIB")), QStringLiteral("0"));
        QCOMPARE(campo(c[3], QStringLiteral("SOROLIB")), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestCutOffConferencia)
#include "tst_cutoff_conferencia.moc"
