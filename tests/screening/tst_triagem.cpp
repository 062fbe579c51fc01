// The screening windows as a screener with only the screening rights uses them: the
// haematological screening, the clinical list with its gate, search and commands, the
// questionnaire with its answer sheet, the result dialog, two screeners on one donation,
// and the printed questionnaire.
#include "AuxTriagem.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/Janelas.h"
#include "core/WindowBase.h"
#include "core/MenuPrincipal.h"
#include "donorcards/Historico.h"
#include "reception/Doacoes.h"
#include "reportengine/ReportPreview.h"
#include "screening/AutoExclusao.h"
#include "screening/DadosTriagem.h"
#include "screening/QResultado.h"
#include "screening/Questionario.h"
#include "screening/RegrasTriagem.h"
#include "screening/Triagem.h"
#include "screening/TriagemHema.h"
#include "support/Impressos.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

using namespace aux;

namespace {
// the rights of the screening sector: the two screenings and the vote
const QString kSetorTriagem = QStringLiteral("55 |15 |51");
// The exact message texts the recorder must see. "\r" separates their lines.
const QString kSalvarQuestionario = QStringLiteral("Deseja realmente salvar informações?");
const QString kConfirmaHema = QStringLiteral(
    "Atenção! Os dados lançados estão corretos, favor revisar antes de salvar.\rDeseja realmente registrar?");
// This alert is shown when another attachment changed the row after this window read it. It is
// expected in both the hema and the questionnaire saves.
const QString kOutraEstacao = QStringLiteral(
    "Este registro foi alterado por outra estação de trabalho antes desta.\rNada foi gravado: "
    "atualize a tela e repita a operação.");

// A key pressed where the keyboard focus of the window is.
void tecla(QWidget *w, int k, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    // Falls back to the window itself when no visible child holds the focus, so shortcuts like
    // Alt+F4 still reach the window.
    QWidget *alvo = w->focusWidget() && w->focusWidget()->isVisible() ? w->focusWidget() : w;
    QTest::keyClick(alvo, Qt::Key(k), mod);
}

// Another workstation: its own attachment to the same database.
struct OutraEstacao {
    // A second connection to the test database with its own transaction, so its writes come from a
    // separate attachment, the way a second workstation's would.
    db::Database banco;
    std::unique_ptr<db::Transaction> tr;
    explicit OutraEstacao(const TestEnv &env)
    {
        // Connects to the same file the data module uses, with an empty password.
        banco.connect({env.dbPath, QStringLiteral("SYSDBA"), QString()});
        tr = std::make_unique<db::Transaction>(banco, QStringLiteral("estacao2"));
    }
    void exec(const QString &sql, int controle)
    {
        // Binds :c to the donation's number and commits retaining, so the change is visible to the
        // window's connection at once and the transaction stays usable for another call.
        db::Query q(*tr, sql);
        q.bind("c", controle).exec();
        tr->commitRetaining();
    }
};

// Sets up one test's world: the data module with user 7 logged in, the window registry and a main
// menu with the given rights. The tests later expect 7 in ID_USUARIO_HEMA and OP_TRIAGEM.
class Ambiente {
public:
    explicit Ambiente(const QString &permissoes = kSetorTriagem)
    {
        env.startDM();
        DM->CodUsuarioLogado = 7;
        registraJanelas();
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->aplicaPermissoes(permissoes);
    }
    ~Ambiente()
    {
        // Deletes any window still registered under these class names before the menu goes, so
        // nothing from one test is left open in the next.
        for (const char *c : {"TfrmTriagem", "TfrmTriagemHema", "TfrmAutoExclusao", "TfrmHistorico"})
            delete windowSlot(QLatin1String(c));
        menu.reset();
    }
    // The screening list, opened from its menu command.
    TfrmTriagem *triagem()
    {
        // Goes through the menu command instead of building the window, so the rights check and
        // the single-instance reuse run too. It returns null when the command opened nothing, and
        // only warns if activation times out.
        menu->comando(QStringLiteral("Triagem"))->trigger();
        auto *w = qobject_cast<TfrmTriagem *>(windowSlot(QStringLiteral("TfrmTriagem")));
        if (w && !QTest::qWaitForWindowActive(w))
            qWarning("screening list not active");
        return w;
    }
    TestEnv env;
    std::unique_ptr<TfrmMenuPrincipal> menu;
};

// Runs 'corpo' on the modal window a menu command opens, then closes it if still open.
template <typename W>
bool comJanelaModal(TfrmMenuPrincipal &menu, const QString &comando, const QString &classe, std::function<void(W *)> corpo)
{
    // trigger() opens a modal window and returns only when it closes, so the body is queued with a
    // zero timer that runs inside that modal loop. rodou stays false if the window never appeared
    // or never became active.
    bool rodou = false;
    QTimer::singleShot(0, &menu, [&] {
        auto *w = qobject_cast<W *>(windowSlot(classe));
        if (w && QTest::qWaitForWindowActive(w)) {
            rodou = true;
            corpo(w);
        }
        // Closes the window whatever the body did, so a failed check inside it cannot leave
        // trigger() waiting.
        if (QWidget *x = windowSlot(classe))
            x->close();
    });
    menu.comando(comando)->trigger();
    return rodou;
}

// Closes a window when a check fails half-way, so that no modal loop waits forever.
template <typename W>
auto fechaNoFim(W *w)
{
    // The QPointer turns null if the window was deleted meanwhile. Because a window may refuse
    // close(), as the result dialog does with 0 ml, hide() is the fallback that ends its modal
    // loop.
    QPointer<W> p(w);
    return qScopeGuard([p] {
        if (p && p->isVisible())
            p->close();
        if (p && p->isVisible())
            p->hide();
    });
}

// A picture of a window, kept when CRUORIX_KEEP_PRINTS names a folder (to look at the layout).
void retrato(QWidget *w, const QString &nome)
{
    // Does nothing unless the variable is set, so normal runs write no files.
    const QString pasta = qEnvironmentVariable("CRUORIX_KEEP_PRINTS");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    w->grab().save(pasta + QLatin1Char('/') + nome + QStringLiteral(".png"));
}

// The list active again (after a modal window), so that its function keys reach it.
void ativa(QWidget *w)
{
    // Needed after a modal window closes, because keyboard events sent to an inactive list may not
    // reach its shortcuts.
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        qWarning("window not active");
}

// The answer of a question in the open questionnaire.
QString resposta(TfrmQuestionario *q, int n)
{
    // Questions are numbered from 1 and respostas is indexed from 0. An answer has either a combo
    // list or a text field, and its text is read from whichever is set.
    const auto &r = q->respostas.at(n - 1);
    return r.lista ? r.lista->currentText() : r.texto->text();
}

// Reads through a fresh transaction on DM->Cruorix and commits it. This returns what another
// transaction can see, and an empty string when that question has no row.
QString respostaGravada(int controle, int n)
{
    db::Transaction tr(DM->Cruorix, QStringLiteral("leitura"));
    db::Query q(tr, QStringLiteral("select Resposta from QuestionarioResposta where CodDoacao = :c and NPergunta = :n"));
    q.bind("c", controle).bind("n", n).open();
    const QString v = q.eof() ? QString() : q.value(0).toString();
    q.close();
    tr.commit();
    return v;
}

// In the result dialog: approve (keeping the proposed 450 ml) and confirm with Enter.
void aprova(TfrmQResultado *r)
{
    // Space on the focused radio button checks it. Enter in the volume field then confirms the
    // dialog with the proposed volume.
    r->rbAprovado->setFocus();
    QTest::keyClick(r->rbAprovado, Qt::Key_Space);
    QTest::keyClick(r->edtVolume, Qt::Key_Return);
}
} // namespace

class TestTriagem : public QObject {
    Q_OBJECT

    std::unique_ptr<MessageRecorder> rec;

private slots:
    // Each test gets a new recorder, so the expectations and message texts of one test never carry
    // into another.
    void init() { rec = std::make_unique<MessageRecorder>(); }
    void cleanup()
    {
        rec.reset();
        // DM is cleared because each Ambiente starts its own data module.
        DM = nullptr;
    }

    // A screener holds the three screening commands and nothing else; each opens its window.
    void menuDoSetor()
    {
        Ambiente a;
        // Only the three screening commands are enabled under the sector's rights. Reception and
        // the rejection table stay disabled.
        QCOMPARE(a.menu->comando(QStringLiteral("Triagem Hematologica"))->isEnabled(), true);
        QCOMPARE(a.menu->comando(QStringLiteral("Triagem"))->isEnabled(), true);
        QCOMPARE(a.menu->comando(QStringLiteral("Voto de Auto-Exclusão"))->isEnabled(), true);
        QCOMPARE(a.menu->comando(QStringLiteral("Recepção Paciente/Doador"))->isEnabled(), false);
        QCOMPARE(a.menu->comando(QStringLiteral("Tabela de Rejeição"))->isEnabled(), false);

        // The hematological window opens modal and starts in its list.
        QVERIFY(comJanelaModal<TfrmTriagemHema>(*a.menu, QStringLiteral("Triagem Hematologica"),
                                                QStringLiteral("TfrmTriagemHema"), [](TfrmTriagemHema *w) {
            auto guarda = fechaNoFim(w);
            QCOMPARE(w->windowTitle(), QStringLiteral("Triagem Hematológica"));
            QVERIFY(w->isModal());
            QVERIFY(w->emLista());
            retrato(w, QStringLiteral("TfrmTriagemHema"));
            // Alt+F4 leaves
            tecla(w, Qt::Key_F4, Qt::AltModifier);
            QVERIFY(!w->isVisible());
        }));
        // The slot empties only once the closed window is gone, which can take a pass of the event
        // loop, so the check polls.
        QTRY_VERIFY(!windowSlot(QStringLiteral("TfrmTriagemHema")));

        TfrmTriagem *t = a.triagem();
        QVERIFY(t);
        QCOMPARE(t->windowTitle(), QStringLiteral("Triagem"));
        // Unlike the hematological window, the clinical list is modeless and starts on normal
        // donations.
        QVERIFY(!t->isModal());
        QVERIFY(t->rbNormal->isChecked());
        // the same window comes forward on a second command
        a.menu->comando(QStringLiteral("Triagem"))->trigger();
        // A second trigger brings the same instance forward instead of opening another.
        QCOMPARE(windowSlot(QStringLiteral("TfrmTriagem")), t);
        tecla(t, Qt::Key_F4, Qt::AltModifier);
        QTRY_VERIFY(!windowSlot(QStringLiteral("TfrmTriagem")));

        // without the right the command does nothing
        a.menu->aplicaPermissoes(QStringLiteral("55 |51"));
        a.menu->comando(QStringLiteral("Triagem"))->trigger();
        QVERIFY(!windowSlot(QStringLiteral("TfrmTriagem")));
        CHECK_MESSAGES(*rec);
    }

    // Measures recorded by keys and confirmed; the donation moves to the clinical list of its kind.
    void triagemHematologica()
    {
        Ambiente a;
        // Two donations still waiting for the hematological step: a normal one at 07:30 and a
        // campaign one at 07:40.
        DoacaoTriagem d;
        d.hema = QStringLiteral("N");
        d.hora = QTime(7, 30);
        const int normal = doacaoAguardando(QStringLiteral("ANA HEMA"), d);
        d.hora = QTime(7, 40);
        d.campanha = QStringLiteral("S");
        const int campanha = doacaoAguardando(QStringLiteral("BRUNO CAMPANHA"), d);
        DoacaoTriagem feita; // already done: not listed
        doacaoAguardando(QStringLiteral("CARLA FEITA"), feita);

        QVERIFY(comJanelaModal<TfrmTriagemHema>(*a.menu, QStringLiteral("Triagem Hematologica"),
                                                QStringLiteral("TfrmTriagemHema"), [&](TfrmTriagemHema *w) {
            auto guarda = fechaNoFim(w);
            // fetchAll comes first, so rowCount covers every row of the query.
            w->qrTriagemHematologica.fetchAll();
            QCOMPARE(w->qrTriagemHematologica.rowCount(), 2);
            const auto *m = w->grdTriagem->model();
            QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Data"));
            QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Hora"));
            QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Doador"));
            QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Tipo Doação"));
            // The 07:30 donation is expected in row 0, ahead of the 07:40 one.
            QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("07:30"));
            QCOMPARE(m->data(m->index(0, 2)).toString(), QStringLiteral("ANA HEMA"));
            QCOMPARE(m->data(m->index(0, 3)).toString(), QStringLiteral("Espontânea"));
            QVERIFY(w->btnAtualizar->isVisible());

            // Enter on the grid opens the donation with HT/HB focused
            w->grdTriagem->setFocus();
            QTest::keyClick(w->grdTriagem, Qt::Key_Return);
            QVERIFY(!w->emLista());
            QCOMPARE(w->lblDoador->text(), QStringLiteral("ANA HEMA"));
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->edtHT));
            QCOMPARE(w->btnDesistir->text(), QStringLiteral("F12 -Desistir"));
            retrato(w, QStringLiteral("TfrmTriagemHema-dados"));
            // The measures are typed with a comma or a point as the decimal sign. The saved
            // columns below show that both are read.
            QTest::keyClicks(w->edtHT, QStringLiteral("42,5"));
            QTest::keyClick(w->edtHT, Qt::Key_Return); // on to Observações
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->edtObservacoes));
            QTest::keyClicks(w->edtObservacoes, QStringLiteral("sem queixas"));
            QTest::keyClicks(w->edtPeso, QStringLiteral("72.5"));
            QTest::keyClicks(w->edtAltura, QStringLiteral("1,68"));
            QTest::keyClicks(w->edtPressao, QStringLiteral("12x8"));
            QTest::keyClicks(w->edtPulso, QStringLiteral("72"));
            QTest::keyClicks(w->edtTemperatura, QStringLiteral("36,4"));
            // letters cannot even be typed into a measure
            QTest::keyClicks(w->edtTemperatura, QStringLiteral("ab"));
            // Letters typed into a measure don't enter, so the text stays as it was.
            QCOMPARE(w->edtTemperatura->text(), QStringLiteral("36,4"));
            // F11 and F12 are not this window's keys
            tecla(w, Qt::Key_F11);
            tecla(w, Qt::Key_F12);
            QVERIFY(!w->emLista());
            // Nothing has been written before the save is confirmed.
            QCOMPARE(coluna(normal, QStringLiteral("TRIAGEM_HEMATOLOGICA")).toString(), QStringLiteral("N"));

            // "No": nothing happens
            rec->expect(MsgKind::Confirma, kConfirmaHema, false);
            QTest::keyClick(w->btnSalvar, Qt::Key_Space);
            QVERIFY(!w->emLista());
            QCOMPARE(coluna(normal, QStringLiteral("TRIAGEM_HEMATOLOGICA")).toString(), QStringLiteral("N"));
            // Tab from the last field reaches the save button; Enter runs it
            w->edtObservacoes->setFocus();
            QTest::keyClick(w->edtObservacoes, Qt::Key_Tab);
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->btnSalvar));
            rec->expect(MsgKind::Confirma, kConfirmaHema, true);
            QTest::keyClick(w->btnSalvar, Qt::Key_Return);
            // After a confirmed save the window goes back to its list with the grid focused, and
            // only the campaign donation remains.
            QVERIFY(w->emLista());
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->grdTriagem));
            QCOMPARE(w->qrTriagemHematologica.rowCount(), 1); // the saved one left the list
            CHECK_MESSAGES(*rec);
        }));
        // The row is committed with the flag S, the logged-in user 7 and each measure parsed.
        // STRIAGEM is AG, the state the clinical list shows.
        QCOMPARE(coluna(normal, QStringLiteral("TRIAGEM_HEMATOLOGICA")).toString(), QStringLiteral("S"));
        QCOMPARE(coluna(normal, QStringLiteral("ID_USUARIO_HEMA")).toInt(), 7);
        QCOMPARE(coluna(normal, QStringLiteral("PESO")).toDouble(), 72.5);
        QCOMPARE(coluna(normal, QStringLiteral("ALTURA")).toDouble(), 1.68);
        QCOMPARE(coluna(normal, QStringLiteral("TEMPERATURA")).toDouble(), 36.4);
        QCOMPARE(coluna(normal, QStringLiteral("HT")).toDouble(), 42.5);
        QCOMPARE(coluna(normal, QStringLiteral("PRESSAO")).toString(), QStringLiteral("12x8"));
        QCOMPARE(coluna(normal, QStringLiteral("PULSO")).toString(), QStringLiteral("72"));
        QCOMPARE(coluna(normal, QStringLiteral("OBSERVACOES")).toString(), QStringLiteral("sem queixas"));
        QCOMPARE(coluna(normal, QStringLiteral("STRIAGEM")).toString(), QStringLiteral("AG"));
        QCOMPARE(coluna(campanha, QStringLiteral("TRIAGEM_HEMATOLOGICA")).toString(), QStringLiteral("N"));

        // the clinical list of normal donations has it; the campaign list does not
        TfrmTriagem *t = a.triagem();
        // locate searches the loaded query by CONTROLE. Clicking rbCampanha reloads the list with
        // campaign donations only.
        QVERIFY(t->dados->qrTriagem.locate(QStringLiteral("CONTROLE"), normal));
        QTest::mouseClick(t->rbCampanha, Qt::LeftButton);
        QVERIFY(!t->dados->qrTriagem.locate(QStringLiteral("CONTROLE"), normal));
        CHECK_MESSAGES(*rec);
    }

    // A measure that is not a number, a give-up, and another station first: nothing written.
    void triagemHematologicaRecusas()
    {
        Ambiente a;
        DoacaoTriagem d;
        d.hema = QStringLiteral("N");
        d.peso = 60.0;
        const int cod = doacaoAguardando(QStringLiteral("DIEGO RECUSA"), d);
        QVERIFY(comJanelaModal<TfrmTriagemHema>(*a.menu, QStringLiteral("Triagem Hematologica"),
                                                QStringLiteral("TfrmTriagemHema"), [&](TfrmTriagemHema *w) {
            auto guarda = fechaNoFim(w);
            QTest::keyClick(w->grdTriagem, Qt::Key_Return);
            // A stored weight of 60 is shown without decimals.
            QCOMPARE(w->edtPeso->text(), QStringLiteral("60"));
            w->edtPeso->clear();
            // A lone comma is refused before any confirmation: the warning names the field, the
            // focus returns to Peso and the window stays on the donation.
            QTest::keyClicks(w->edtPeso, QStringLiteral(","));
            rec->expect(MsgKind::Aviso, QStringLiteral("',' não é um valor válido para o campo Peso!"));
            QTest::keyClick(w->btnSalvar, Qt::Key_Space);
            CHECK_MESSAGES(*rec);
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->edtPeso));
            QVERIFY(!w->emLista());

            // giving up drops what was typed
            QTest::keyClicks(w->edtPeso, QStringLiteral("5"));
            // Giving up returns to the list without writing, and the donation is still listed.
            QTest::keyClick(w->btnDesistir, Qt::Key_Space);
            QVERIFY(w->emLista());
            QCOMPARE(w->qrTriagemHematologica.rowCount(), 1);

            // another station records this donor while this one types
            QTest::keyClick(w->grdTriagem, Qt::Key_Return);
            w->edtPeso->clear();
            QTest::keyClicks(w->edtPeso, QStringLiteral("99"));
            // The other station marks the hema step done with weight 80 after this window loaded
            // the row. On save the confirmation is answered Yes and the alert follows.
            OutraEstacao outra(a.env);
            outra.exec(QStringLiteral("update Doacoes set Triagem_Hematologica = 'S', Peso = 80 where Controle = :c"), cod);
            rec->expect(MsgKind::Confirma, kConfirmaHema, true);
            rec->expect(MsgKind::Alerta, kOutraEstacao);
            QTest::keyClick(w->btnSalvar, Qt::Key_Space);
            CHECK_MESSAGES(*rec);
            // After the refusal the window returns to its list. The donation, now done elsewhere,
            // no longer appears.
            QVERIFY(w->emLista());
            QCOMPARE(w->qrTriagemHematologica.rowCount(), 0);
        }));
        // The other station's weight stands. ID_USUARIO_HEMA stays null, since neither write set
        // it.
        QCOMPARE(coluna(cod, QStringLiteral("PESO")).toDouble(), 80.0);
        QVERIFY(coluna(cod, QStringLiteral("ID_USUARIO_HEMA")).isNull());
    }

    // One approved donation after 31/07/2007 without its vote stops every questionnaire.
    void portaoAutoExclusao_data()
    {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("striagem");
        QTest::addColumn<QString>("voto");
        QTest::addColumn<bool>("bloqueia");
        // A null date leaves the helper's default date, which the row name calls today.
        QTest::newRow("approved after, no vote") << QDate(2007, 8, 1) << "L" << "" << true;
        QTest::newRow("approved today, no vote") << QDate() << "L" << "" << true;
        // The cut-off is strict: a donation on 31/07/2007 itself does not block.
        QTest::newRow("approved on 31/07/2007") << QDate(2007, 7, 31) << "L" << "" << false;
        QTest::newRow("approved before") << QDate(2006, 1, 10) << "L" << "" << false;
        QTest::newRow("approved and voted") << QDate() << "L" << "N" << false;
        // Only approved donations count: a rejected one without a vote does not block.
        QTest::newRow("rejected, no vote") << QDate() << "IP" << "" << false;
    }
    void portaoAutoExclusao()
    {
        QFETCH(QDate, data);
        QFETCH(QString, striagem);
        QFETCH(QString, voto);
        QFETCH(bool, bloqueia);
        Ambiente a;
        DoacaoTriagem anterior;
        anterior.data = data;
        anterior.striagem = striagem;
        if (!voto.isEmpty())
            anterior.autoExclusao = voto;
        // The earlier donation belongs to another person, so the gate does not depend on the donor
        // being screened.
        doacaoAguardando(QStringLiteral("ANTERIOR"), anterior);
        const int cod = doacaoAguardando(QStringLiteral("PROXIMO DOADOR"));
        TfrmTriagem *t = a.triagem();
        // Only the new donation is waiting. The earlier one, approved or rejected, is not listed.
        QCOMPARE(t->dados->qrTriagem.rowCount(), 1);
        bool abriu = false;
        // When blocked, F3 only shows the alert. Otherwise the questionnaire opens and the test
        // gives up at once.
        if (bloqueia) {
            rec->expect(MsgKind::Alerta, kMsgAutoExclusaoPendente);
        } else {
            quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
                auto guarda = fechaNoFim(q);
                abriu = true;
                QTest::keyClick(q->btnDesistir, Qt::Key_Space);
            });
        }
        t->grdTriagem->setFocus();
        // F3 on the grid asks for the questionnaire of the selected donation.
        QTest::keyClick(t->grdTriagem, Qt::Key_F3);
        QCOMPARE(abriu, !bloqueia);
        // Neither path writes answers: the alert comes before the sheet is made, and giving up
        // drops the sheet.
        QCOMPARE(respostasGravadas(cod), 0);
        CHECK_MESSAGES(*rec);
    }

    void localizarPorNumero()
    {
        Ambiente a;
        // Three donations: one pending normal, one pending campaign, and one already screened with
        // its vote. Only the first shows in the normal list.
        const int pendente = doacaoAguardando(QStringLiteral("ELISA PENDENTE"));
        DoacaoTriagem c;
        c.campanha = QStringLiteral("S");
        const int campanha = doacaoAguardando(QStringLiteral("FABIO CAMPANHA"), c);
        DoacaoTriagem l;
        l.striagem = QStringLiteral("L");
        l.autoExclusao = QStringLiteral("N");
        const int triada = doacaoAguardando(QStringLiteral("GUTO TRIADO"), l);
        TfrmTriagem *t = a.triagem();
        QCOMPARE(t->dados->qrTriagem.rowCount(), 1);

        t->edtLocDoacao->setFocus();
        rec->expect(MsgKind::Aviso, QStringLiteral("Digite o numero da Doação!"));
        // Enter with an empty number is refused with a warning.
        QTest::keyClick(t->edtLocDoacao, Qt::Key_Return);
        CHECK_MESSAGES(*rec);

        // The number of a screened donation is refused. Afterwards the commands that need a row
        // stay disabled.
        QTest::keyClicks(t->edtLocDoacao, QString::number(triada));
        rec->expect(MsgKind::Aviso, QStringLiteral("Num. de Doação não valido ou Doação ja triada!"));
        QTest::keyClick(t->edtLocDoacao, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QVERIFY(!t->btnQuestionario->isEnabled());
        QVERIFY(!t->btnExcluir->isEnabled());

        // a campaign donation is found by its number whatever the filter
        t->edtLocDoacao->clear();
        QTest::keyClicks(t->edtLocDoacao, QString::number(campanha));
        QTest::keyClick(t->edtLocDoacao, Qt::Key_Return);
        // The found donation replaces the list as its only row, the grid takes the focus and the
        // questionnaire command is enabled.
        QCOMPARE(t->dados->qrTriagem.rowCount(), 1);
        QCOMPARE(t->dados->qrTriagem.value(QStringLiteral("CONTROLE")).toInt(), campanha);
        QCOMPARE(t->focusWidget(), static_cast<QWidget *>(t->grdTriagem));
        QVERIFY(t->btnQuestionario->isEnabled());
        retrato(t, QStringLiteral("TfrmTriagem"));

        // F2 goes back to the list of the checked kind
        tecla(t, Qt::Key_F2);
        QCOMPARE(t->dados->qrTriagem.rowCount(), 1);
        QCOMPARE(t->dados->qrTriagem.value(QStringLiteral("CONTROLE")).toInt(), pendente);
        CHECK_MESSAGES(*rec);
    }

    // The answer sheet: made with "Não" when the questionnaire starts, dropped on giving up,
    // made again next time; the panels by kind of question; the donor, exam and history.
    void folhaDeRespostas()
    {
        Ambiente a;
        // A donor with two earlier approved and voted donations, 200 and 100 days back, and a
        // current donation with weight 64.
        Pessoa p;
        p.nome = QStringLiteral("HELENA QUESTIONARIO");
        p.nascimento = QDate(1985, 4, 2);
        const int doador = criaPessoa(p);
        DoacaoTriagem antiga;
        antiga.data = DM->DataSistema.addDays(-200);
        antiga.striagem = QStringLiteral("L");
        antiga.autoExclusao = QStringLiteral("N");
        criaDoacaoTriagem(doador, antiga);
        antiga.data = DM->DataSistema.addDays(-100);
        const int anterior = criaDoacaoTriagem(doador, antiga);
        DoacaoTriagem d;
        d.peso = 64.0;
        const int cod = criaDoacaoTriagem(doador, d);
        TfrmTriagem *t = a.triagem();
        QVERIFY(t->btnQuestionario->isEnabled());

        // The loop runs twice to check that the sheet is made again after a give-up instead of
        // being reused or lost.
        for (int vez = 1; vez <= 2; ++vez) {
            bool viu = false;
            quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
                auto guarda = fechaNoFim(q);
                viu = true;
                QCOMPARE(q->windowTitle(), QStringLiteral("Questionario de Doação"));
                QVERIFY(q->isModal());
                // All 37 questions start answered "Não".
                QCOMPARE(q->respostas.size(), 37);
                for (int n = 1; n <= 37; ++n)
                    QCOMPARE(resposta(q, n), QStringLiteral("Não"));
                // type "C": the list; others: text
                QVERIFY(q->respostas.at(0).lista && !q->respostas.at(0).texto);
                QVERIFY(q->respostas.at(5).texto && !q->respostas.at(5).lista);
                // A list answer holds exactly Sim and Não, in that order.
                QCOMPARE(q->respostas.at(0).lista->count(), 2);
                QCOMPARE(q->respostas.at(0).lista->itemText(0), QStringLiteral("Sim"));
                QCOMPARE(q->respostas.at(0).lista->itemText(1), QStringLiteral("Não"));
                // sixteen answers in view at a time
                QCOMPARE(q->scrRespostas->viewport()->height() / q->respostas.first().painel->height(), 16);
                // written, not committed
                QCOMPARE(respostasGravadas(cod), 0);
                QCOMPARE(q->edtDoador->text(), QStringLiteral("HELENA QUESTIONARIO"));
                QCOMPARE(q->edtNascimento->text(), QStringLiteral("02/04/1985"));
                // The weight of 64 shows without decimals.
                QCOMPARE(q->edtPeso->text(), QStringLiteral("64"));
                retrato(q, QStringLiteral("TfrmQuestionario"));
                // the earlier donations, the latest selected
                const auto *m = q->grdHistorico->model();
                // The history holds only the two earlier donations, not the current one.
                QCOMPARE(m->rowCount(), 2);
                const QStringList titulos = {"Data Doação", "Motivo Doação", "Nº Bolsa", "G.S.", "Triagem",
                                             "Rejeição Triagem", "Coleta", "Coleta Intercorrência", "Sorologia",
                                             "Status", "Data Lib."};
                for (int c = 0; c < titulos.size(); ++c)
                    QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), titulos.at(c));
                // Row 1 is the donation of 100 days back, so the history runs oldest first. Its
                // current row also moves qrHistoricoTriagem.
                QCOMPARE(q->grdHistorico->currentIndex().row(), 1);
                QCOMPARE(t->dados->qrHistoricoTriagem.value(QStringLiteral("NDOACAO")).toInt(), anterior);
                // an answer changed by keys, then given up
                escolhe(q->respostas.at(0).lista, QStringLiteral("S"));
                QCOMPARE(resposta(q, 1), QStringLiteral("Sim"));
                QTest::keyClick(q->btnDesistir, Qt::Key_Space);
            });
            // Enter on the grid opens the questionnaire, as F3 does.
            QTest::keyClick(t->grdTriagem, Qt::Key_Return);
            QVERIFY(viu);
            QCOMPARE(respostasGravadas(cod), 0);
            // After the give-up the donation is still waiting, and the list's dataset is back in
            // Browse with no edit pending.
            QCOMPARE(t->dados->qrTriagem.rowCount(), 1); // still waiting
            QCOMPARE(t->dados->qrTriagem.state(), db::Dataset::Browse);
        }
        // Neither give-up recorded TRIHRENT. The resultado test shows it set after a save.
        QVERIFY(coluna(cod, QStringLiteral("TRIHRENT")).isNull());
        CHECK_MESSAGES(*rec);
    }

    // Saving: the result asked in the dialog, the answers and the result committed, and the
    // questionnaire printed.
    void resultado_data()
    {
        QTest::addColumn<QString>("opcao");   // "A" approve, "P"/"D" reject with a reason of that type
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("striagem");
        QTest::addColumn<QString>("status");
        // For example, 1 means the day after DataSistema, which is the date the dialog proposes.
        QTest::addColumn<int>("liberadoEm");  // days after DataSistema; -1: empty
        QTest::addColumn<double>("volume");
        QTest::addColumn<QStringList>("trilha");   // the audit rows of the save, naming the window
        // Each audit row names the table, the column, the old and new value, and then the window.
        const QString q = QStringLiteral("|TfrmQuestionario");
        // An approval writes only STRIAGEM to the audit, and the release date stays null.
        QTest::newRow("approved") << "A" << "" << "L" << "AG" << -1 << 450.0
                                  << QStringList {"DOACOES|STRIAGEM|AG|L" + q};
        // A rejection also audits STATUS. Only type P keeps the proposed release date.
        QTest::newRow("rejected P") << "P" << "Hipertensão arterial" << "IP" << "IP" << 1 << 0.0
                                    << QStringList {"DOACOES|STRIAGEM|AG|IP" + q, "DOACOES|STATUS|AG|IP" + q};
        QTest::newRow("rejected D") << "D" << "Doença de Chagas" << "ID" << "ID" << -1 << 0.0
                                    << QStringList {"DOACOES|STRIAGEM|AG|ID" + q, "DOACOES|STATUS|AG|ID" + q};
    }
    void resultado()
    {
        QFETCH(QString, opcao);
        QFETCH(QString, motivo);
        QFETCH(QString, striagem);
        QFETCH(QString, status);
        QFETCH(int, liberadoEm);
        QFETCH(double, volume);
        QFETCH(QStringList, trilha);
        Ambiente a;
        DoacaoTriagem d;
        d.peso = 70.0;
        const int cod = doacaoAguardando(QStringLiteral("IGOR RESULTADO"), d);
        // Counting the audit rows first means only those of this save are compared.
        const int trilhaAntes = trilhaAuditoria(cod).size();
        TfrmTriagem *t = a.triagem();
        bool viu = false;
        quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
            auto guarda = fechaNoFim(q);
            viu = true;
            // Two answers and the weight change before saving. The printed text and the stored
            // columns later show these values.
            escolhe(q->respostas.at(3).lista, QStringLiteral("S")); // question 4 "Sim"
            q->respostas.at(5).texto->setFocus();
            q->respostas.at(5).texto->selectAll(); // over the "Não" it starts with
            QTest::keyClicks(q->respostas.at(5).texto, QStringLiteral("HEMOCENTRO 2023"));
            // a correction of the exam
            q->edtPeso->clear();
            QTest::keyClicks(q->edtPeso, QStringLiteral("71,5"));
            quandoAbrir<TfrmQResultado>([&](TfrmQResultado *r) {
                auto guarda = fechaNoFim(r);
                QCOMPARE(r->windowTitle(), QStringLiteral("Resultado"));
                retrato(r, QStringLiteral("TfrmQResultado"));
                // The dialog opens with no option chosen and the reason and date disabled. The
                // date proposes tomorrow, the volume proposes 450, and collection reasons are left
                // out of the list.
                QVERIFY(!r->rbAprovado->isChecked() && !r->rbReprovado->isChecked());
                QVERIFY(!r->cboMotivo->isEnabled());
                QVERIFY(!r->dtpLiberacao->isEnabled());
                QCOMPARE(r->dtpLiberacao->date(), DM->DataSistema.addDays(1));
                QCOMPARE(r->edtVolume->text(), QStringLiteral("450"));
                QCOMPARE(r->cboMotivo->findText(QStringLiteral("Punção venosa sem sucesso")), -1); // collection reasons are out
                // An approval only needs the confirmation. Returning early is enough, because the
                // dialog closes on Enter.
                if (opcao == QLatin1String("A")) {
                    rec->expect(MsgKind::Confirma, kSalvarQuestionario, true);
                    aprova(r);
                    return;
                }
                r->rbReprovado->setFocus();
                QTest::keyClick(r->rbReprovado, Qt::Key_Space);
                // Choosing reject sets the volume to 0 and enables the reason.
                QCOMPARE(r->edtVolume->text(), QStringLiteral("0"));
                QVERIFY(r->cboMotivo->isEnabled());
                // no reason yet: refused, the reason focused
                rec->expect(MsgKind::Aviso, kMsgCamposObrigatorios);
                // Enter without a reason is refused: the dialog stays open with the reason
                // focused.
                QTest::keyClick(r->edtVolume, Qt::Key_Return);
                QVERIFY(r->isVisible());
                QCOMPARE(r->focusWidget(), static_cast<QWidget *>(r->cboMotivo));
                escolhe(r->cboMotivo, motivo);
                QCOMPARE(r->cboMotivo->currentText(), motivo);
                // The release date is enabled only for a reason of type P.
                QCOMPARE(r->dtpLiberacao->isEnabled(), opcao == QLatin1String("P"));
                rec->expect(MsgKind::Confirma, kSalvarQuestionario, true);
                QTest::keyClick(r->cboMotivo, Qt::Key_Return);
            });
            // Saving the questionnaire opens the result dialog. That dialog's modal loop runs
            // inside the questionnaire's, which F3 opened in turn.
            QTest::keyClick(q->btnSalvar, Qt::Key_Space);
        });
        QTest::keyClick(t->grdTriagem, Qt::Key_F3);
        QVERIFY(viu);
        CHECK_MESSAGES(*rec);
        // The checks below must wait until every modal window has gone.
        QTRY_VERIFY(!QApplication::activeModalWidget());

        QCOMPARE(coluna(cod, QStringLiteral("STRIAGEM")).toString(), striagem);
        QCOMPARE(coluna(cod, QStringLiteral("STATUS")).toString(), status);
        QCOMPARE(coluna(cod, QStringLiteral("VOLUMEINDICADO")).toDouble(), volume);
        const QVariant lib = coluna(cod, QStringLiteral("DATALIBERADO"));
        if (liberadoEm < 0)
            QVERIFY(lib.isNull());
        else
            QCOMPARE(lib.toDate(), DM->DataSistema.addDays(liberadoEm));
        // The reason column is null only for an approval.
        QCOMPARE(coluna(cod, QStringLiteral("REJEICAOTRIAGEM")).isNull(), opcao == QLatin1String("A"));
        QCOMPARE(coluna(cod, QStringLiteral("OP_TRIAGEM")).toInt(), 7);
        QVERIFY(!coluna(cod, QStringLiteral("TRIHRENT")).isNull());
        QVERIFY(!coluna(cod, QStringLiteral("TRIHRSAI")).isNull());
        QCOMPARE(coluna(cod, QStringLiteral("PESO")).toDouble(), 71.5);
        QVERIFY(coluna(cod, QStringLiteral("AUTOEXCLUSAO")).isNull()); // the vote is not the screener's
        // All 37 answers are committed, and untouched questions keep "Não".
        QCOMPARE(respostasGravadas(cod), 37);
        QCOMPARE(respostaGravada(cod, 1), QStringLiteral("Não"));
        QCOMPARE(respostaGravada(cod, 4), QStringLiteral("Sim"));
        QCOMPARE(respostaGravada(cod, 6), QStringLiteral("HEMOCENTRO 2023"));
        // mid skips the rows that existed before, so the save must add exactly these rows, in this
        // order.
        QCOMPARE(trilhaAuditoria(cod).mid(trilhaAntes), trilha);
        // the donation left the list
        QCOMPARE(t->dados->qrTriagem.rowCount(), 0);

        // the answered questionnaire went to the printer
        const QStringList pdfs = impressos(a.env);
        QCOMPARE(pdfs.size(), 1);
        QVERIFY(QFileInfo(pdfs.first()).fileName().startsWith(QStringLiteral("Questionario_")));
        const QString texto = textoPdf(pdfs.first());
        QVERIFY2(texto.contains(QStringLiteral("IGOR RESULTADO")), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("Ingeriu bebida alcoólica nas últimas 12 horas?")));
        QVERIFY(texto.contains(QStringLiteral("HEMOCENTRO 2023")));
        QVERIFY(texto.contains(QStringLiteral("71,5")));
        // The printed result shows the volume for an approval and the reason's text for a
        // rejection.
        if (opcao == QLatin1String("A")) {
            QVERIFY(texto.contains(QStringLiteral("Apto")));
            QVERIFY(texto.contains(QStringLiteral("450 ml")));
        } else {
            QVERIFY(texto.contains(motivo));
        }
    }

    // Approving without a volume keeps the dialog open; choosing nothing saves nothing.
    void resultadoRecusado()
    {
        Ambiente a;
        const int cod = doacaoAguardando(QStringLiteral("JULIA VOLUME"));
        TfrmTriagem *t = a.triagem();
        bool viu = false;
        quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
            auto guarda = fechaNoFim(q);
            viu = true;
            // neither option: the dialog closes, nothing is saved, the questionnaire stays
            quandoAbrir<TfrmQResultado>([](TfrmQResultado *r) {
                // Enter with no option closes the dialog without saving, as the "nothing chosen"
                // rule allows. The questionnaire stays open.
                auto guarda = fechaNoFim(r); QTest::keyClick(r->edtVolume, Qt::Key_Return); });
            QTest::keyClick(q->btnSalvar, Qt::Key_Space);
            QVERIFY(q->isVisible());
            QCOMPARE(coluna(cod, QStringLiteral("STRIAGEM")).toString(), QStringLiteral("AG"));

            quandoAbrir<TfrmQResultado>([&](TfrmQResultado *r) {
                auto guarda = fechaNoFim(r);
                r->rbAprovado->setFocus();
                QTest::keyClick(r->rbAprovado, Qt::Key_Space);
                // the volume cleared
                r->edtVolume->setFocus();
                r->edtVolume->selectAll();
                // An emptied volume is refused with the volume field focused.
                QTest::keyClick(r->edtVolume, Qt::Key_Backspace);
                rec->expect(MsgKind::Aviso, kMsgVolumeIndicado);
                QTest::keyClick(r->edtVolume, Qt::Key_Return);
                QVERIFY(r->isVisible());
                QCOMPARE(r->focusWidget(), static_cast<QWidget *>(r->edtVolume));
                // 0 ml, and the close box: still refused
                QTest::keyClicks(r->edtVolume, QStringLiteral("0"));
                rec->expect(MsgKind::Aviso, kMsgVolumeIndicado);
                r->close();
                QVERIFY(r->isVisible());
                r->edtVolume->selectAll();
                QTest::keyClicks(r->edtVolume, QStringLiteral("350"));
                // The select-all makes the typed volume replace the 0.
                QCOMPARE(r->edtVolume->text(), QStringLiteral("350"));
                // "No" to saving: the questionnaire stays open, nothing written
                rec->expect(MsgKind::Confirma, kSalvarQuestionario, false);
                // No to the save closes the dialog but writes nothing, and the questionnaire stays
                // open.
                QTest::mouseClick(r->btnOK, Qt::LeftButton);
                QVERIFY(!r->isVisible());
            });
            QTest::keyClick(q->btnSalvar, Qt::Key_Space);
            QVERIFY(q->isVisible());
            QCOMPARE(coluna(cod, QStringLiteral("STRIAGEM")).toString(), QStringLiteral("AG"));
            QCOMPARE(respostasGravadas(cod), 0);
            // the questionnaire binds no function key
            tecla(q, Qt::Key_F11);
            tecla(q, Qt::Key_F12);
            QVERIFY(q->isVisible());
            // A direct click leaves, since no function key does.
            q->btnDesistir->click();
        });
        QTest::keyClick(t->grdTriagem, Qt::Key_F3);
        QVERIFY(viu);
        CHECK_MESSAGES(*rec);
        QCOMPARE(coluna(cod, QStringLiteral("STRIAGEM")).toString(), QStringLiteral("AG"));
        // Nothing from the refused attempts reached the row, the answers or the printer.
        QVERIFY(coluna(cod, QStringLiteral("VOLUMEINDICADO")).isNull());
        QCOMPARE(respostasGravadas(cod), 0);
        QVERIFY(impressos(a.env).isEmpty());
    }

    // A reason that neither holds the donor back nor excludes him: the donation stays in the
    // list with its reason, and the next questionnaire shows the answers saved.
    void respostasSalvasReabertas()
    {
        Ambiente a;
        // A rejection reason of type N for the TRI sector. It is committed retaining, so the
        // dialog's reason list can see it.
        db::Query motivo(DM->Transacao1, QStringLiteral(
            "insert into TabelaRejeicao (Controle, Descricao, Codigo, Setor, Tipo) values (900, 'Reavaliar', '900', 'TRI', 'N')"));
        motivo.exec();
        DM->Transacao1.commitRetaining();
        const int cod = doacaoAguardando(QStringLiteral("KLEBER REAVALIAR"));
        TfrmTriagem *t = a.triagem();
        quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
            auto guarda = fechaNoFim(q);
            escolhe(q->respostas.at(1).lista, QStringLiteral("S"));
            quandoAbrir<TfrmQResultado>([](TfrmQResultado *r) {
                auto guarda = fechaNoFim(r);
                r->rbReprovado->setFocus();
                QTest::keyClick(r->rbReprovado, Qt::Key_Space);
                escolhe(r->cboMotivo, QStringLiteral("Reavaliar"));
                // A type N reason keeps the release date disabled, as type D does.
                QVERIFY(!r->dtpLiberacao->isEnabled());
                QTest::mouseClick(r->btnOK, Qt::LeftButton);
            });
            rec->expect(MsgKind::Confirma, kSalvarQuestionario, true);
            QTest::keyClick(q->btnSalvar, Qt::Key_Space);
        });
        QTest::keyClick(t->grdTriagem, Qt::Key_F3);
        // A type N reason stores the reason but leaves STRIAGEM at AG. The donation stays listed
        // with its saved answers.
        QCOMPARE(coluna(cod, QStringLiteral("STRIAGEM")).toString(), QStringLiteral("AG"));
        QCOMPARE(coluna(cod, QStringLiteral("REJEICAOTRIAGEM")).toInt(), 900);
        QCOMPARE(respostaGravada(cod, 2), QStringLiteral("Sim"));
        QCOMPARE(t->dados->qrTriagem.rowCount(), 1);
        bool viu = false;
        quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
            auto guarda = fechaNoFim(q);
            viu = true;
            // The reopened sheet loads the saved answers instead of making a fresh one full of
            // "Não".
            QCOMPARE(resposta(q, 2), QStringLiteral("Sim"));
            QCOMPARE(resposta(q, 1), QStringLiteral("Não"));
            // an answer changed: leaving asks first, and "No" stays
            escolhe(q->respostas.at(1).lista, QStringLiteral("N"));
            // Once an answer changes, both Sair and the close box ask before discarding. Answering
            // No keeps the window open.
            rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
            QTest::keyClick(q->btnSair, Qt::Key_Space);
            QVERIFY(q->isVisible());
            rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, true);
            q->close(); // the window's close box
            QVERIFY(!q->isVisible());
        });
        // The questionnaire has just closed, so the list must be active again before F3.
        ativa(t);
        QTest::keyClick(t->grdTriagem, Qt::Key_F3);
        QVERIFY(viu);
        // Leaving without saving did not overwrite the saved answer.
        QCOMPARE(respostaGravada(cod, 2), QStringLiteral("Sim")); // leaving keeps what was saved
        CHECK_MESSAGES(*rec);
    }

    // Two screeners on one donation: the second save is refused whole.
    void doisTriadores()
    {
        Ambiente a;
        const int cod = doacaoAguardando(QStringLiteral("LUIZA DUPLA"));
        TfrmTriagem *t = a.triagem();
        quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
            auto guarda = fechaNoFim(q);
            escolhe(q->respostas.at(0).lista, QStringLiteral("S"));
            // the other screener approves it first, with a vote already cast
            OutraEstacao outra(a.env);
            outra.exec(QStringLiteral("update Doacoes set STriagem = 'L', VolumeIndicado = 300, AutoExclusao = 'S' "
                                      "where Controle = :c"),
                       cod);
            quandoAbrir<TfrmQResultado>([](TfrmQResultado *r) {
                auto guarda = fechaNoFim(r);
                r->rbReprovado->setFocus();
                QTest::keyClick(r->rbReprovado, Qt::Key_Space);
                escolhe(r->cboMotivo, QStringLiteral("Doença de Chagas"));
                QTest::keyClick(r->cboMotivo, Qt::Key_Return);
            });
            rec->expect(MsgKind::Confirma, kSalvarQuestionario, true);
            // The save is confirmed, then refused with the alert.
            rec->expect(MsgKind::Alerta, kOutraEstacao);
            QTest::keyClick(q->btnSalvar, Qt::Key_Space);
        });
        QTest::keyClick(t->grdTriagem, Qt::Key_F3);
        CHECK_MESSAGES(*rec);
        // The other station's values all stand, and none of the refused save's reason, status,
        // answers or print remain.
        QCOMPARE(coluna(cod, QStringLiteral("STRIAGEM")).toString(), QStringLiteral("L"));
        QCOMPARE(coluna(cod, QStringLiteral("STATUS")).toString(), QStringLiteral("AG"));
        QCOMPARE(coluna(cod, QStringLiteral("VOLUMEINDICADO")).toDouble(), 300.0);
        QCOMPARE(coluna(cod, QStringLiteral("AUTOEXCLUSAO")).toString(), QStringLiteral("S"));
        QVERIFY(coluna(cod, QStringLiteral("REJEICAOTRIAGEM")).isNull());
        QCOMPARE(respostasGravadas(cod), 0);       // nothing of the refused save was committed
        QVERIFY(impressos(a.env).isEmpty());
        // The list no longer holds the donation the other station approved.
        QCOMPARE(t->dados->qrTriagem.rowCount(), 0);
    }

    // A printer that fails after the save never reports the saved screening as failed.
    void impressoraFalhaDepoisDeGravar()
    {
        Ambiente a;
        // Without its report template the questionnaire print fails after the save.
        QVERIFY(QFile::remove(a.env.reportDir + QStringLiteral("/Questionario.rtm")));
        const int cod = doacaoAguardando(QStringLiteral("MARCOS IMPRESSORA"));
        TfrmTriagem *t = a.triagem();
        quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
            auto guarda = fechaNoFim(q);
            quandoAbrir<TfrmQResultado>([](TfrmQResultado *r) {
                auto guarda = fechaNoFim(r); aprova(r); });
            rec->expect(MsgKind::Confirma, kSalvarQuestionario, true);
            rec->expect(MsgKind::Alerta); // the report runner names the missing template
            QTest::keyClick(q->btnSalvar, Qt::Key_Space);
        });
        QTest::keyClick(t->grdTriagem, Qt::Key_F3);
        CHECK_MESSAGES(*rec);
        // The alert names the template, not a save error. The screening and its 37 answers are
        // committed.
        QVERIFY2(rec->lastText().contains(QStringLiteral("Questionario.rtm")), qPrintable(rec->lastText()));
        QVERIFY(!rec->texts().contains(kMsgErroGravarTriagem));
        QCOMPARE(coluna(cod, QStringLiteral("STRIAGEM")).toString(), QStringLiteral("L"));
        QCOMPARE(respostasGravadas(cod), 37);
    }

    // F4, F5, F6 and the printing buttons of the list.
    void comandosDaLista()
    {
        Ambiente a;
        // Two pending donations. The one at 09:00 is the second, so F5 on the first row deletes
        // NINA EXCLUIR.
        const int primeiro = doacaoAguardando(QStringLiteral("NINA EXCLUIR"));
        DoacaoTriagem d;
        d.hora = QTime(9, 0);
        const int segundo = doacaoAguardando(QStringLiteral("OTAVIO COMANDOS"), d);
        TfrmTriagem *t = a.triagem();
        t->dados->qrTriagem.fetchAll();
        QCOMPARE(t->dados->qrTriagem.rowCount(), 2);

        // F5: "No" keeps it, "Yes" deletes it
        t->grdTriagem->setFocus();
        // F5 asks with the donor's name. No keeps the row; Yes deletes it from the database and
        // from the list.
        rec->expect(MsgKind::Confirma,
                    QStringLiteral("Deseja realmente excluir o registro de doação?\rDoador: NINA EXCLUIR"), false);
        tecla(t, Qt::Key_F5);
        QCOMPARE(coluna(primeiro, QStringLiteral("CONTROLE")).toInt(), primeiro);
        rec->expect(MsgKind::Confirma,
                    QStringLiteral("Deseja realmente excluir o registro de doação?\rDoador: NINA EXCLUIR"), true);
        tecla(t, Qt::Key_F5);
        CHECK_MESSAGES(*rec);
        // coluna returns null for a donation that no longer exists.
        QVERIFY(coluna(primeiro, QStringLiteral("CONTROLE")).isNull());
        QCOMPARE(t->dados->qrTriagem.rowCount(), 1);

        // F6: the donor's history
        bool historico = false;
        // After the delete, OTAVIO is the selected row, and F6 opens his history.
        quandoAbrir<TfrmHistorico>([&](TfrmHistorico *h) {
            auto guarda = fechaNoFim(h);
            historico = true;
            QCOMPARE(h->edtDoador->text(), QStringLiteral("OTAVIO COMANDOS"));
            h->close();
        });
        tecla(t, Qt::Key_F6);
        QVERIFY(historico);

        // F4: the donation window on this donation; back on the same row
        bool editou = false;
        // F4 opens the donation window in Edit on the selected donation. F12 there leaves, and the
        // list keeps the same row selected.
        quandoAbrir<TfrmDoacoes>([&](TfrmDoacoes *w) {
            auto guarda = fechaNoFim(w);
            editou = true;
            QCOMPARE(w->qrDoacoes.state(), db::Dataset::Edit);
            QCOMPARE(w->qrDoacoes.value(QStringLiteral("CONTROLE")).toInt(), segundo);
            QTest::keyClick(w->cboMotivo, Qt::Key_F12);
        });
        t->grdTriagem->setFocus();
        ativa(t);
        tecla(t, Qt::Key_F4);
        QVERIFY(editou);
        QCOMPARE(t->dados->qrTriagem.value(QStringLiteral("CONTROLE")).toInt(), segundo);

        // the printing buttons with a wrong number
        rec->expect(MsgKind::Aviso, QStringLiteral("Nº de Doacao invalido!"));
        ativa(t);
        tecla(t, Qt::Key_F8);
        QTest::keyClicks(t->edtNDoacao, QString::number(segundo)); // no answers yet: no questionnaire
        rec->expect(MsgKind::Aviso, QStringLiteral("Nº de Doacao invalido!"));
        tecla(t, Qt::Key_F8);
        t->edtNDoacao->clear();
        rec->expect(MsgKind::Aviso, QStringLiteral("Nº de Doacao invalido!"));
        QTest::keyClick(t->btnDadosCad, Qt::Key_Space);
        QTest::keyClicks(t->edtNDoacao, QStringLiteral("999999"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Nº de Doacao invalido!"));
        QTest::keyClick(t->btnDadosCad, Qt::Key_Space);
        CHECK_MESSAGES(*rec);

        // the registration card of the typed number and of the selected row, in the preview
        int previas = 0;
        // One handler is shared by both previews. It counts each preview, prints it and closes it,
        // so each button adds one PDF.
        std::function<void(ReportPreview *)> imprimeEFecha = [&](ReportPreview *p) {
            ++previas;
            p->printReport();
            p->close();
        };
        t->edtNDoacao->clear();
        QTest::keyClicks(t->edtNDoacao, QString::number(segundo));
        quandoAbrir<ReportPreview>(imprimeEFecha);
        // btnDadosCad uses the typed number, while btnFichaCadastral uses the selected row. Both
        // name the same donor here.
        QTest::keyClick(t->btnDadosCad, Qt::Key_Space);
        quandoAbrir<ReportPreview>(imprimeEFecha);
        QTest::keyClick(t->btnFichaCadastral, Qt::Key_Space);
        QCOMPARE(previas, 2);
        const QStringList fichas = impressos(a.env);
        QCOMPARE(fichas.size(), 2);
        for (const QString &f : fichas)
            QVERIFY(textoPdf(f).contains(QStringLiteral("OTAVIO COMANDOS")));
        CHECK_MESSAGES(*rec);
    }

    // "Questionario" (F8) prints a saved questionnaire again, in the preview, after asking.
    void reimpressaoDoQuestionario()
    {
        Ambiente a;
        Pessoa p;
        p.nome = QStringLiteral("PAULA REIMPRESSAO");
        const int doador = criaPessoa(p);
        // An earlier approved donation 120 days back. Its date must appear under "Doações
        // Anteriores" in the reprint.
        DoacaoTriagem antiga;
        antiga.data = DM->DataSistema.addDays(-120);
        antiga.striagem = QStringLiteral("L");
        antiga.autoExclusao = QStringLiteral("N");
        criaDoacaoTriagem(doador, antiga);
        const int cod = criaDoacaoTriagem(doador, DoacaoTriagem{});
        TfrmTriagem *t = a.triagem();
        quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
            auto guarda = fechaNoFim(q);
            quandoAbrir<TfrmQResultado>([](TfrmQResultado *r) {
                auto guarda = fechaNoFim(r); aprova(r); });
            rec->expect(MsgKind::Confirma, kSalvarQuestionario, true);
            QTest::keyClick(q->btnSalvar, Qt::Key_Space);
        });
        QTest::keyClick(t->grdTriagem, Qt::Key_F3);
        // The save itself printed once.
        QCOMPARE(impressos(a.env).size(), 1);

        QTest::keyClicks(t->edtNDoacao, QString::number(cod));
        const QString pergunta = QStringLiteral("Deseja realmente Imprimir o Questionario?\rDoador: PAULA REIMPRESSAO");
        // F8 with the saved number asks first. No opens no preview and prints nothing more.
        rec->expect(MsgKind::Confirma, pergunta, false);
        ativa(t);
        tecla(t, Qt::Key_F8);
        QCOMPARE(impressos(a.env).size(), 1);
        ReportPreview *vista = nullptr;
        // Yes opens the preview. It is exported as a picture and then printed, which adds a second
        // PDF.
        quandoAbrir<ReportPreview>(std::function<void(ReportPreview *)>([&](ReportPreview *p) {
            vista = p;
            QVERIFY(p->pageCount() >= 1);
            // the page as a picture, for a look at the layout
            p->exportTo(a.env.dir + QStringLiteral("/questionario.png"));
            p->printReport();
            p->close();
        }));
        rec->expect(MsgKind::Confirma, pergunta, true);
        ativa(t);
        tecla(t, Qt::Key_F8);
        QVERIFY(vista);
        CHECK_MESSAGES(*rec);
        const QStringList pdfs = impressos(a.env);
        QCOMPARE(pdfs.size(), 2);
        const QString texto = textoPdf(pdfs.last());
        QVERIFY2(texto.contains(QStringLiteral("PAULA REIMPRESSAO")), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("Doações Anteriores")));
        // The earlier donation's date appears in the dd/MM/yyyy form.
        QVERIFY(texto.contains(DM->DataSistema.addDays(-120).toString(QStringLiteral("dd/MM/yyyy"))));
        QVERIFY(texto.contains(QStringLiteral("Assinatura do doador")));
        // The PDF and the pictures are copied out only when the variable names a folder.
        const QString copia = qEnvironmentVariable("CRUORIX_KEEP_PRINTS");
        if (!copia.isEmpty()) {
            QDir().mkpath(copia);
            QFile::copy(pdfs.last(), copia + QStringLiteral("/Questionario.pdf"));
            for (const QString &png : QDir(a.env.dir).entryList({QStringLiteral("questionario*.png")}))
                QFile::copy(a.env.dir + QLatin1Char('/') + png, copia + QLatin1Char('/') + png);
        }
    }

    // "Cad. Motivo Rejeição" opens the rejection table only for users who may open it, and
    // the reasons are read again when it closes.
    void cadastroDeMotivo()
    {
        Ambiente a;
        doacaoAguardando(QStringLiteral("RAFAEL MOTIVO"));
        TfrmTriagem *t = a.triagem();
        quandoAbrir<TfrmQuestionario>([&](TfrmQuestionario *q) {
            auto guarda = fechaNoFim(q);
            quandoAbrir<TfrmQResultado>([](TfrmQResultado *r) {
                auto guarda = fechaNoFim(r);
                // Without the table's right the button is disabled. Closing the dialog returns to
                // the questionnaire.
                QVERIFY(!r->btnCadMotivo->isEnabled()); // a screener without the table's right
                r->close();
            });
            QTest::keyClick(q->btnSalvar, Qt::Key_Space);
            // now with the right of "Tabela de Rejeição"
            a.menu->aplicaPermissoes(kSetorTriagem + QStringLiteral(" |4"));
            quandoAbrir<TfrmQResultado>([&](TfrmQResultado *r) {
                auto guarda = fechaNoFim(r);
                QVERIFY(r->btnCadMotivo->isEnabled());
                const int antes = r->cboMotivo->count();
                bool abriu = false;
                // The click runs the table's modal loop, so a timer checks that the table is open
                // and modal, adds a reason from another station and closes it.
                QTimer::singleShot(50, [&] {
                    QWidget *tab = windowSlot(QStringLiteral("TfrmTabRejeicao"));
                    abriu = tab && tab->isVisible() && tab->isModal();
                    // a reason added meanwhile
                    OutraEstacao outra(a.env);
                    outra.exec(QStringLiteral("insert into TabelaRejeicao (Controle, Descricao, Codigo, Setor, Tipo) "
                                              "values (:c, 'Anemia leve', '901', 'TRI', 'P')"),
                               901);
                    if (tab)
                        tab->close();
                });
                QTest::mouseClick(r->btnCadMotivo, Qt::LeftButton);
                QVERIFY(abriu);
                // The dialog reads its reasons again when the table closes, so the new one appears
                // and the count rises by one.
                QCOMPARE(r->cboMotivo->count(), antes + 1);
                QVERIFY(r->cboMotivo->findText(QStringLiteral("Anemia leve")) >= 0);
                r->close();
            });
            // The second dialog is closed without a choice, and giving up leaves the questionnaire
            // with nothing saved.
            QTest::keyClick(q->btnSalvar, Qt::Key_Space);
            q->btnDesistir->click();
        });
        QTest::keyClick(t->grdTriagem, Qt::Key_F3);
        CHECK_MESSAGES(*rec);
    }
};

// QTEST_MAIN creates the QApplication that these widget tests need.
QTEST_MAIN(TestTriagem)
#include "tst_triagem.moc"
