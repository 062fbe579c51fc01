// The serology window driven by keys as a serology user does: the list and its filter,
// the result lines of each sample, the decision and what it writes, the automatic discard,
// the picked results and the letters.
#include "AuxMatrix.h"
#include "AuxSorologia.h"
#include "support/MessageRecorder.h"
#include "support/Helpers.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/Janelas.h"
#include "core/MenuPrincipal.h"
#include "core/TextoErro.h"
#include "db/Database.h"
#include "laboratory/Sorologia.h"
#include "reportengine/ReportPreview.h"
#include "support/Impressos.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace soro;

namespace {

using aux::impressos;
using aux::textoPdf;

// the serology sector: sample reception, serology, cut-off table and conference
const QString kPermissoesSorologia = QStringLiteral("19 |30 |33 |46");

void tecla(QWidget *w, int key) { QTest::keyClick(w, Qt::Key(key)); }

QWidget *foco() { return QApplication::focusWidget(); }

// The window made active again (the test platform has no window manager to give the
// activation back when a modal window closes) and waited for.
void ativa(QWidget *w)
{
    w->activateWindow();
    for (int i = 0; i < 200 && QApplication::activeWindow() != w; ++i)
        QTest::qWait(10);
}

// Types into whatever has the focus, one key at a time (a grid cell opens its editor on the first).
void digita(const QString &texto)
{
    for (const QChar c : texto)
        QTest::sendKeyEvent(QTest::Click, foco(), Qt::Key_unknown, c, Qt::NoModifier);
}

void enter() { QTest::keyClick(foco(), Qt::Key_Return); }

// The rows of a list grid, all fetched (grids fetch as they scroll).
int linhasDaLista(QAbstractItemModel *m)
{
    while (m->canFetchMore({}))
        m->fetchMore({});
    return m->rowCount();
}

using aux::quandoAbrir;

// The preview of a letter: printed (to a PDF in the test's print folder) and closed.
void imprimePrevia(int *previas)
{
    quandoAbrir<ReportPreview>([previas](ReportPreview *p) {
        ++*previas;
        p->printReport();
        p->close();
    });
}

struct Ambiente {
    TestEnv env;
    std::unique_ptr<TfrmMenuPrincipal> menu;
    Ambiente()
    {
        env.startDM();
        registraJanelas();
        exec(QStringLiteral("update or insert into USUARIOS (CODUSUARIO, USUARIO, SENHA, SETOR, ADMINISTRADOR) "
                            "values (77, 'SOROLOGIA', 'x', 'Sorologia', 0) matching (USUARIO)"));
        DM->qrLogon.setParam(QStringLiteral("xUsuario"), QStringLiteral("SOROLOGIA"));
        DM->qrLogon.open();
        DM->CodUsuarioLogado = 77;
        menu = std::make_unique<TfrmMenuPrincipal>(false);
        menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        menu->aplicaPermissoes(kPermissoesSorologia); // as the login does
    }
    ~Ambiente()
    {
        delete windowSlot(QStringLiteral("TfrmSorologia")); // drops what a test left unsaved
        menu.reset();
    }
    // The serology window opened from its menu command.
    TfrmSorologia *abre()
    {
        QAction *a = menu->comando(QStringLiteral("Sorologia"));
        if (!a || !a->isEnabled())
            return nullptr;
        a->trigger();
        auto *w = qobject_cast<TfrmSorologia *>(windowSlot(QStringLiteral("TfrmSorologia")));
        if (w) {
            ativa(w); // its owner being active, it reads as active before its own activation
        }
        return w;
    }
};

// The bag typed in the filter field and opened with Enter.
void abreBolsa(TfrmSorologia *w, int nBolsa)
{
    w->NBolsa->setFocus();
    w->NBolsa->selectAll();
    QTest::keyClicks(w->NBolsa, QString::number(nBolsa));
    QTest::keyClick(w->NBolsa, Qt::Key_Return);
}

// Values typed in the D.O. column, line after line (Enter on D.O. goes to C.O., Enter on
// C.O. to the next line's D.O.); an empty text leaves a line as it is.
void digitaValores(TfrmSorologia *w, const QStringList &valores)
{
    w->grdDados->setFocus();
    w->grdDados->setCurrentIndex(w->grdDados->model()->index(0, 1));
    for (const QString &v : valores) {
        if (!v.isEmpty())
            digita(v);
        enter(); // to C.O.
        enter(); // to the next D.O.
    }
}

QStringList statusDaGrade(TfrmSorologia *w)
{
    QStringList out;
    QAbstractItemModel *m = w->grdDados->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, 0)).toString() + QLatin1Char('=') + m->data(m->index(r, 3)).toString();
    return out;
}

int linhaDoExame(TfrmSorologia *w, const QString &exame)
{
    QAbstractItemModel *m = w->grdDados->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->data(m->index(r, 0)).toString() == exame)
            return r;
    return -1;
}

// The lines of the in-house exams, created as the user does with "Exames OVRA".
void criaExamesOVRA(TfrmSorologia *w, MessageRecorder &rec)
{
    rec.expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente lançar exames OVRA manualmente?"), true);
    w->btnExamesOVRA->setFocus();
    QTest::keyClick(w->btnExamesOVRA, Qt::Key_Space);
}

const QString kPergunta = QStringLiteral(
    "Atenção! Sorologia com resultado(s) Reagente(s) / Inconclusivo(s) ou Fracamente reativo.\rConfirma?");
const QString kCabecalhoR = QStringLiteral("Atenção! Sorologia com Resultado(s) Reagente(s)");
const QString kCabecalhoI = QStringLiteral("Atenção! Sorologia com Resultado(s) Inconclusivo(s)");

// In-house lines of a first sample: HTLV, syphilis, Chagas, HBsAg, HCV, anti-HBc, HIV, NAT x3
// (in the order of the grid: by exam code).
void linhasPadrao(int c, const QString &hiv = QStringLiteral("Não Reagente"), double doHiv = 0.1,
                  const QString &hcv = QStringLiteral("Não Reagente"), double doHcv = 0.1)
{
    linha(c, 1, 1, 0.1, 1.0, QStringLiteral("Não Reagente"));
    linha(c, 3, 1, 0.0, 1.0, QStringLiteral("Não Reativo"));
    linha(c, 6, 1, 0.1, 1.0, QStringLiteral("Não Reagente"));
    linha(c, 8, 1, 0.1, 1.0, QStringLiteral("Não Reagente"));
    linha(c, 9, 1, doHcv, 1.0, hcv);
    linha(c, 10, 1, 0.1, 1.0, QStringLiteral("Não Reagente"));
    linha(c, 11, 1, doHiv, 1.0, hiv);
    for (int e : {12, 13, 14})
        linha(c, e, 1, 0.0, 0.0, QStringLiteral("NÃO DETECTÁVEL"));
}

} // namespace

class TestSorologiaJanela : public QObject {
    Q_OBJECT
private slots:
    // The sector user's menu offers the serology commands and nothing of other sectors.
    void menuDoSetor()
    {
        Ambiente a;
        for (const char *c : {"Sorologia", "Tabela de CUT-OFF", "Conferência de Sorologia", "Recepção de Amostras Sorol."})
            QVERIFY2(a.menu->comando(QString::fromUtf8(c))->isEnabled(), c);
        for (const char *c : {"Coleta de Sangue", "Imunohematologia", "Recepção Paciente/Doador", "Usuário"})
            QVERIFY2(!a.menu->comando(QString::fromUtf8(c))->isEnabled(), c);
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Sorologia"));
        QVERIFY(!w->isModal());
        // opened again: the same window
        a.menu->comando(QStringLiteral("Sorologia"))->trigger();
        QCOMPARE(windowSlot(QStringLiteral("TfrmSorologia")), static_cast<QWidget *>(w));
        CHECK_MESSAGES(rec);
    }

    // The list: collected bags awaiting serology, by bag; the filter finds a bag whatever
    // its serology; a bag not found empties the grid silently.
    void listaEFiltro()
    {
        Ambiente a;
        const int ana = pessoa(QStringLiteral("ANA MARIA DE SOUZA"));
        Doacao d;
        d.nBolsa = 100203;
        doacao(ana, d);
        d.nBolsa = 100201;
        d.segunda = QStringLiteral("S");
        doacao(ana, d);
        Doacao naoColetada;
        naoColetada.nBolsa = 100202;
        naoColetada.sColeta = QStringLiteral("AG");
        doacao(ana, naoColetada);
        Doacao decidida;
        decidida.nBolsa = 100204;
        decidida.sSorologia = QStringLiteral("L");
        doacao(ana, decidida);

        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        QAbstractItemModel *m = w->grdSorologia->model();
        QCOMPARE(linhasDaLista(m), 2);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nº Bolsa"));
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Iniciais Doador"));
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("2º Amostra"));
        QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("100201"));
        QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("10/03/2026"));
        QCOMPARE(m->data(m->index(0, 2)).toString(), QStringLiteral("AMS"));
        QCOMPARE(m->data(m->index(0, 3)).toString(), QStringLiteral("S"));
        QCOMPARE(m->data(m->index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(m->data(m->index(1, 0)).toString(), QStringLiteral("100203"));
        QVERIFY(!w->rbNomeDoador->isEnabled());
        QVERIFY(!w->edtNomeDoador->isEnabled());
        w->grab().save(a.env.dir + QStringLiteral("/sorologia-lista.png"));
        QVERIFY(w->A1->isChecked());

        // F4 finds a decided bag
        w->NBolsa->setFocus();
        QTest::keyClicks(w->NBolsa, QStringLiteral("100204"));
        tecla(w->NBolsa, Qt::Key_F4);
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("100204"));
        QCOMPARE(foco(), static_cast<QWidget *>(w->grdSorologia));
        // a bag not collected is not found, and nothing is said
        w->NBolsa->setFocus();
        w->NBolsa->selectAll();
        QTest::keyClicks(w->NBolsa, QStringLiteral("100202"));
        tecla(w->NBolsa, Qt::Key_F4);
        QCOMPARE(m->rowCount(), 0);
        // letters are not taken
        QTest::keyClicks(w->NBolsa, QStringLiteral("ab"));
        QCOMPARE(w->NBolsa->text(), QStringLiteral("100202"));
        // Enter on an empty list opens nothing
        tecla(w->grdSorologia, Qt::Key_Return);
        QVERIFY(!w->emDados());
        // F2: the awaiting list again
        tecla(w->NBolsa, Qt::Key_F2);
        QCOMPARE(linhasDaLista(m), 2);
        // Enter in the grid opens the selected bag
        w->grdSorologia->setFocus();
        tecla(w->grdSorologia, Qt::Key_Down);
        tecla(w->grdSorologia, Qt::Key_Return);
        QVERIFY(w->emDados());
        QCOMPARE(w->lblNBolsa->text(), QStringLiteral("100203"));
        QCOMPARE(w->lblIniciais->text(), QStringLiteral("AMS"));
        QCOMPARE(w->lblAmostra->text(), QStringLiteral("1"));
        QVERIFY(!w->btnAtualizar->isEnabled());
        QVERIFY(!w->btnFiltrar->isEnabled());
        QVERIFY(w->btnSalvar->isEnabled());
        QVERIFY(w->btnDesistir->isEnabled());
        QVERIFY(w->grpRecusado->isHidden());
        QCOMPARE(w->grdDados->model()->rowCount(), 0); // no lines yet
        // F2 and F4 do nothing there
        tecla(w->grdDados, Qt::Key_F2);
        QVERIFY(w->emDados());
        tecla(w->grdDados, Qt::Key_F12);
        QVERIFY(!w->emDados());
        CHECK_MESSAGES(rec);
    }

    // The whole first-sample road by keys: lines created, values typed, interpretation
    // shown, the save refused while a result is missing, then released.
    void liberaPorTeclado()
    {
        Ambiente a;
        const int ana = pessoa(QStringLiteral("ANA LIMA"));
        Doacao d;
        d.nBolsa = 100301;
        const int c = doacao(ana, d);
        for (int e : {1, 6, 8, 9, 10, 11})
            cutOff(d.data, e, 1.0);

        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, 100301);
        QVERIFY(w->emDados());
        // no line at all: nothing to decide
        rec.expect(MsgKind::Alerta, QStringLiteral("Lançamento de dados incompleto!"));
        tecla(w->grdDados, Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QCOMPARE(campo(c, QStringLiteral("SSOROLOGIA")), QStringLiteral("AG"));

        criaExamesOVRA(w, rec);
        CHECK_MESSAGES(rec);
        QCOMPARE(w->grdDados->model()->rowCount(), 10);
        QCOMPARE(linhas(c, 1).size(), 10); // committed
        QCOMPARE(statusDaGrade(w).at(1), QStringLiteral("SÍFILIS (VDRL)=Não Reativo"));
        QCOMPARE(statusDaGrade(w).at(0), QStringLiteral("ANTI-HTLV I/II="));
        QCOMPARE(w->grdDados->model()->data(w->grdDados->model()->index(0, 2)).toString(), QStringLiteral("1,0000"));

        // values of the grey-zone exams, typed by keys; the result follows the typing
        digitaValores(w, {QStringLiteral("0,1"), QString(), QStringLiteral("0.2"), QStringLiteral("0,3"),
                          QStringLiteral("0,95")});
        QCOMPARE(statusDaGrade(w).at(0), QStringLiteral("ANTI-HTLV I/II=Não Reagente"));
        QCOMPARE(statusDaGrade(w).at(2), QStringLiteral("DOENÇA DE CHAGAS=Não Reagente"));
        QCOMPARE(statusDaGrade(w).at(4), QStringLiteral("ANTI-HCV=Inconclusivo"));
        // still missing anti-HBc and HIV
        rec.expect(MsgKind::Alerta, QStringLiteral("Lançamento de dados incompleto!"));
        tecla(w->grdDados, Qt::Key_F11);
        CHECK_MESSAGES(rec);
        // HCV corrected, the last two typed
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(4, 1));
        w->grdDados->setFocus();
        digita(QStringLiteral("0,4"));
        enter();
        enter();
        digita(QStringLiteral("0,5"));
        enter();
        enter();
        digita(QStringLiteral("0,6"));
        QCOMPARE(statusDaGrade(w).at(6), QStringLiteral("ANTI-HIV I/II=Não Reagente")); // shown while typing
        w->grab().save(a.env.dir + QStringLiteral("/sorologia-linhas.png")); // kept with CRUORIX_TEST_KEEP=1
        rec.expect(MsgKind::Confirma, QStringLiteral("Atenção! Sorologia Liberada. Confirma?"), true);
        tecla(foco(), Qt::Key_F11);
        CHECK_MESSAGES(rec);

        QCOMPARE(campo(c, QStringLiteral("SSOROLOGIA")), QStringLiteral("L"));
        QCOMPARE(campo(c, QStringLiteral("STATUS")), QStringLiteral("L"));
        QCOMPARE(campo(c, QStringLiteral("OP_SOROLOGIA")), QStringLiteral("77"));
        QCOMPARE(valor(QStringLiteral("select DATASOROLOGIA from DOACOES where CONTROLE = :c"), {{"c", c}}).toDate(),
                 DM->DataSistema);
        QCOMPARE(linhas(c, 1), (QStringList {"1:Não Reagente", "3:Não Reativo", "6:Não Reagente", "8:Não Reagente",
                                             "9:Não Reagente", "10:Não Reagente", "11:Não Reagente",
                                             "12:NÃO DETECTÁVEL", "13:NÃO DETECTÁVEL", "14:NÃO DETECTÁVEL"}));
        QCOMPARE(valor(QStringLiteral("select VLRDO from SOROLOGIARESPOSTA where CODDOACAO = :c and CODSOROLOGIA = 9"),
                       {{"c", c}})
                     .toDouble(),
                 0.4);
        // back in the list, the bag field at 0 and focused
        QVERIFY(!w->emDados());
        QCOMPARE(w->NBolsa->text(), QStringLiteral("0"));
        QCOMPARE(foco(), static_cast<QWidget *>(w->NBolsa));
        QCOMPARE(w->grdSorologia->model()->rowCount(), 0);
    }

    // Typing that is not a number never reaches a line.
    void valorInvalidoNaoEntra()
    {
        Ambiente a;
        Doacao d;
        d.nBolsa = 100351;
        const int c = doacao(pessoa(QStringLiteral("RUI")), d);
        linha(c, 1, 1, 0.1, 1.0, QStringLiteral("Não Reagente"));
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, 100351);
        w->grdDados->setFocus();
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(0, 1));
        digita(QStringLiteral("x1,2,3a5"));
        QCOMPARE(w->qrResultado.value(QStringLiteral("VLRDO")).toDouble(), 1.235);
        QCOMPARE(statusDaGrade(w).at(0), QStringLiteral("ANTI-HTLV I/II=Reagente"));
        // Escape drops the line's edit
        QTest::keyClick(foco(), Qt::Key_Escape);
        QVERIFY(!w->qrResultado.isEditing());
        QCOMPARE(statusDaGrade(w).at(0), QStringLiteral("ANTI-HTLV I/II=Não Reagente"));
        QCOMPARE(w->grdDados->model()->data(w->grdDados->model()->index(0, 1)).toString(), QStringLiteral("0,1000"));
        CHECK_MESSAGES(rec);
    }

    // A reactive first sample asks for the decision; the second-sample request on a
    // non-negative HIV or HCV result discards the donation's units with its reason.
    void segundaAmostraComDescarte_data()
    {
        QTest::addColumn<int>("exame");
        QTest::addColumn<int>("motivo");
        QTest::addColumn<QString>("pergunta");
        QTest::newRow("HIV") << 11 << 157
                             << QStringLiteral("Atenção! Produtos desta bolsa serão descartados automaticamente, motivo "
                                               "Sorologia Positiva - HIV,  deseja continuar?");
        QTest::newRow("HCV") << 9 << 156
                             << QStringLiteral("Atenção! Produtos desta bolsa serão descartados automaticamente, motivo "
                                               "Sorologia Positiva - HCV,  deseja continuar?");
    }
    void segundaAmostraComDescarte()
    {
        QFETCH(int, exame);
        QFETCH(int, motivo);
        QFETCH(QString, pergunta);
        Ambiente a;
        Doacao d;
        d.nBolsa = 100400 + exame;
        const int c = doacao(pessoa(QStringLiteral("BRUNO COSTA")), d);
        linhasPadrao(c);
        const int hemacias = estoque(c, QStringLiteral("Liberada"), 2);
        const int plasma = estoque(c, QStringLiteral("Pendente"), 4);

        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, d.nBolsa);
        // the exam typed reactive
        const int r = exame == 11 ? 6 : 4;
        w->grdDados->setFocus();
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(r, 1));
        digita(QStringLiteral("3,5"));
        rec.expect(MsgKind::Confirma, kPergunta, true);
        tecla(foco(), Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QVERIFY(w->grpRecusado->isVisible());
        QVERIFY(!w->grdDados->isEnabled());
        QVERIFY(w->opcSegunda->isChecked());
        w->grab().save(a.env.dir + QStringLiteral("/sorologia-decisao.png"));
        QCOMPARE(foco(), static_cast<QWidget *>(w->opcSegunda));
        QCOMPARE(campo(c, QStringLiteral("SEGUNDAAMOSTRA")), QStringLiteral("N")); // nothing written yet

        // "No" to the discard ends the save: nothing written
        rec.expect(MsgKind::Confirma, kCabecalhoR + QStringLiteral("\rConfirma solicitação de 2a Amostra?"), true);
        rec.expect(MsgKind::Confirma, pergunta, false);
        tecla(foco(), Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QCOMPARE(campo(c, QStringLiteral("SEGUNDAAMOSTRA")), QStringLiteral("N"));
        QCOMPARE(valor(QStringLiteral("select SITUACAO from ESTOQUE where CODESTOQUE = :e"), {{"e", hemacias}}).toString(),
                 QStringLiteral("Liberada"));
        QVERIFY(w->emDados());

        rec.expect(MsgKind::Confirma, kCabecalhoR + QStringLiteral("\rConfirma solicitação de 2a Amostra?"), true);
        rec.expect(MsgKind::Confirma, pergunta, true);
        tecla(foco(), Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QVERIFY(!w->emDados());
        QCOMPARE(campo(c, QStringLiteral("SEGUNDAAMOSTRA")), QStringLiteral("S"));
        QCOMPARE(campo(c, QStringLiteral("SSOROLOGIA")), QStringLiteral("AG"));
        QCOMPARE(campo(c, QStringLiteral("OP_SOROLOGIA")), QStringLiteral("77"));
        for (int e : {hemacias, plasma}) {
            QCOMPARE(valor(QStringLiteral("select SITUACAO from ESTOQUE where CODESTOQUE = :e"), {{"e", e}}).toString(),
                     QStringLiteral("Descartado"));
            QCOMPARE(valor(QStringLiteral("select MOTIVODESCARTE from ESTOQUE where CODESTOQUE = :e"), {{"e", e}}).toInt(),
                     motivo);
            QCOMPARE(valor(QStringLiteral("select DTBAIXA from ESTOQUE where CODESTOQUE = :e"), {{"e", e}}).toDate(),
                     DM->DataSistema);
        }
        QCOMPARE(valor(QStringLiteral("select RESULTADO from SOROLOGIARESPOSTA where CODDOACAO = :c "
                                      "and CODSOROLOGIA = :e"),
                       {{"c", c}, {"e", exame}})
                     .toString(),
                 QStringLiteral("Reagente"));

        // the second sample: only the reactive exam is asked again
        w->A2->setChecked(true);
        abreBolsa(w, d.nBolsa);
        QCOMPARE(w->lblAmostra->text(), QStringLiteral("2"));
        QCOMPARE(w->grdDados->model()->rowCount(), 0);
        criaExamesOVRA(w, rec);
        CHECK_MESSAGES(rec);
        QCOMPARE(linhas(c, 2), QStringList {QStringLiteral("%1:").arg(exame)});
        // a second time: not added twice
        criaExamesOVRA(w, rec);
        CHECK_MESSAGES(rec);
        QCOMPARE(linhas(c, 2).size(), 1);
        tecla(foco(), Qt::Key_F12);
    }

    // A second-sample request without any altered HIV or HCV line asks nothing more and
    // discards nothing; third-sample lines need their request.
    void pedidosSemDescarte()
    {
        Ambiente a;
        Doacao d;
        d.nBolsa = 100450;
        const int c = doacao(pessoa(QStringLiteral("CARLA DIAS")), d);
        linhasPadrao(c);
        exec(QStringLiteral("update SOROLOGIARESPOSTA set VLRDO = 2, RESULTADO = 'Reagente' where CODDOACAO = :c "
                            "and CODSOROLOGIA = 6"),
             {{"c", c}});
        const int unidade = estoque(c, QStringLiteral("Liberada"));
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, d.nBolsa);
        rec.expect(MsgKind::Confirma, kPergunta, true);
        tecla(w->grdDados, Qt::Key_F11);
        // the third sample from the first sample's lines is refused
        w->opcTerceira->setFocus();
        QTest::keyClick(w->opcTerceira, Qt::Key_Space);
        rec.expect(MsgKind::Aviso, QStringLiteral("É necessário selecionar esta opção apartir da ficha de 2a amostra."));
        tecla(foco(), Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QCOMPARE(campo(c, QStringLiteral("TERCEIRAAMOSTRA")), QStringLiteral("N"));
        QTest::keyClick(foco(), Qt::Key_Up); // back to the second sample
        QVERIFY(w->opcSegunda->isChecked());
        rec.expect(MsgKind::Confirma, kCabecalhoR + QStringLiteral("\rConfirma solicitação de 2a Amostra?"), true);
        tecla(foco(), Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QCOMPARE(campo(c, QStringLiteral("SEGUNDAAMOSTRA")), QStringLiteral("S"));
        QCOMPARE(valor(QStringLiteral("select SITUACAO from ESTOQUE where CODESTOQUE = :e"), {{"e", unidade}}).toString(),
                 QStringLiteral("Liberada"));

        // third-sample lines before their request
        w->A3->setChecked(true);
        abreBolsa(w, d.nBolsa);
        rec.expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente lançar exames OVRA manualmente?"), true);
        rec.expect(MsgKind::Aviso, QStringLiteral("Não registro da solicitação de 3ª amostra lançado"));
        QTest::mouseClick(w->btnExamesOVRA, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QVERIFY(linhas(c, 3).isEmpty());
        tecla(foco(), Qt::Key_F12);
        // second sample: its line typed reactive again, the third sample asked from it
        w->A2->setChecked(true);
        abreBolsa(w, d.nBolsa);
        criaExamesOVRA(w, rec);
        w->grdDados->setFocus();
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(0, 1));
        digita(QStringLiteral("2"));
        rec.expect(MsgKind::Confirma, kPergunta, true);
        tecla(foco(), Qt::Key_F11);
        w->opcTerceira->setChecked(true);
        rec.expect(MsgKind::Confirma, kCabecalhoR + QStringLiteral("\rConfirma solicitação de 3a Amostra?"), true);
        tecla(w->opcTerceira, Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QCOMPARE(campo(c, QStringLiteral("TERCEIRAAMOSTRA")), QStringLiteral("S"));
        QCOMPARE(valor(QStringLiteral("select DATASOROLOGIA2 from DOACOES where CONTROLE = :c"), {{"c", c}}).toDate(),
                 DM->DataSistema);
        QCOMPARE(linhas(c, 2), QStringList {QStringLiteral("6:Reagente")});
        // sample 2 asked without its request
        Doacao sem;
        sem.nBolsa = 100451;
        doacao(pessoa(QStringLiteral("DORA")), sem);
        w->A2->setChecked(true);
        abreBolsa(w, sem.nBolsa);
        rec.expect(MsgKind::Confirma, QStringLiteral("Atenção! Deseja realmente lançar exames OVRA manualmente?"), true);
        rec.expect(MsgKind::Aviso, QStringLiteral("Não registro da solicitação de 2ª amostra lançado"));
        QTest::mouseClick(w->btnExamesOVRA, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        tecla(foco(), Qt::Key_F12);
    }

    // The definitive result: unfit, and STATUS with it while awaiting; an autologous
    // donation whose only reactive exam allows autologous use is released.
    void definitivo_data()
    {
        QTest::addColumn<int>("motivo");
        QTest::addColumn<int>("exame");
        QTest::addColumn<QString>("valorDO");
        QTest::addColumn<QString>("cabecalho");
        QTest::addColumn<QString>("sSorologia");
        QTest::addColumn<QString>("status");
        QTest::newRow("reactive") << 1 << 8 << "5" << kCabecalhoR << "ID" << "ID";
        QTest::newRow("weakly reactive syphilis: inconclusive") << 1 << 3 << "1,16" << kCabecalhoI << "ID" << "ID";
        QTest::newRow("autologous, syphilis allows it") << 2 << 3 << "3" << kCabecalhoR << "L" << "L";
        QTest::newRow("autologous, HBsAg forbids it") << 2 << 8 << "5" << kCabecalhoR << "ID" << "ID";
    }
    void definitivo()
    {
        QFETCH(int, motivo);
        QFETCH(int, exame);
        QFETCH(QString, valorDO);
        QFETCH(QString, cabecalho);
        QFETCH(QString, sSorologia);
        QFETCH(QString, status);
        Ambiente a;
        Doacao d;
        d.nBolsa = 100500 + motivo * 10 + exame;
        d.motivo = motivo;
        const int c = doacao(pessoa(QStringLiteral("EVA")), d);
        linhasPadrao(c);
        const int unidade = estoque(c, QStringLiteral("Liberada"));
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, d.nBolsa);
        const int r = exame == 3 ? 1 : 3;
        w->grdDados->setFocus();
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(r, 1));
        digita(valorDO);
        rec.expect(MsgKind::Confirma, kPergunta, true);
        tecla(foco(), Qt::Key_F11);
        w->opcDefinitivo->setFocus();
        QTest::keyClick(w->opcDefinitivo, Qt::Key_Space);
        rec.expect(MsgKind::Confirma, cabecalho + QStringLiteral("\rConfirma lanc. do Resultado Definitivo?"), true);
        if (motivo == 2)
            rec.expect(MsgKind::Confirma,
                       QStringLiteral("Atenção! Doação Autóloga, com Sorologia Positiva ou Inconclusiva.\rDeseja continuar?"),
                       true);
        tecla(foco(), Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QCOMPARE(campo(c, QStringLiteral("SSOROLOGIA")), sSorologia);
        QCOMPARE(campo(c, QStringLiteral("STATUS")), status);
        QCOMPARE(valor(QStringLiteral("select DATASOROLOGIA from DOACOES where CONTROLE = :c"), {{"c", c}}).toDate(),
                 DM->DataSistema);
        // a definitive result discards nothing here
        QCOMPARE(valor(QStringLiteral("select SITUACAO from ESTOQUE where CODESTOQUE = :e"), {{"e", unidade}}).toString(),
                 QStringLiteral("Liberada"));
        QVERIFY(!w->emDados());
    }

    // "No" to the first question writes nothing and keeps the lines editable.
    void naoNaPerguntaNaoDecide()
    {
        Ambiente a;
        Doacao d;
        d.nBolsa = 100560;
        const int c = doacao(pessoa(QStringLiteral("FABIO")), d);
        linhasPadrao(c, QStringLiteral("Reagente"), 3.0);
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, d.nBolsa);
        rec.expect(MsgKind::Confirma, kPergunta, false);
        tecla(w->grdDados, Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QVERIFY(w->grpRecusado->isHidden());
        QVERIFY(w->grdDados->isEnabled());
        QCOMPARE(campo(c, QStringLiteral("SSOROLOGIA")), QStringLiteral("AG"));
        tecla(w->grdDados, Qt::Key_F12);
        QVERIFY(!w->emDados());
        QVERIFY(w->grpRecusado->isHidden());
    }

    // Giving up drops what was typed; closing with typed lines asks first.
    void desistirEFecharDescartam()
    {
        Ambiente a;
        Doacao d;
        d.nBolsa = 100570;
        const int c = doacao(pessoa(QStringLiteral("GIL")), d);
        linhasPadrao(c);
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, d.nBolsa);
        w->grdDados->setFocus();
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(0, 1));
        digita(QStringLiteral("7"));
        enter();
        enter(); // the line is posted (not committed)
        tecla(foco(), Qt::Key_F12);
        QCOMPARE(valor(QStringLiteral("select VLRDO from SOROLOGIARESPOSTA where CODDOACAO = :c and CODSOROLOGIA = 1"),
                       {{"c", c}})
                     .toDouble(),
                 0.1);
        abreBolsa(w, d.nBolsa);
        QCOMPARE(w->grdDados->model()->data(w->grdDados->model()->index(0, 1)).toString(), QStringLiteral("0,1000"));
        w->grdDados->setFocus();
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(0, 1));
        digita(QStringLiteral("7"));
        enter();
        enter();
        QPointer<QWidget> vivo(w);
        rec.expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
        w->close();
        QVERIFY(vivo && w->isVisible());
        rec.expect(MsgKind::Confirma, kMsgDescartarAlteracoes, true);
        w->close();
        QTRY_VERIFY(!vivo);
        CHECK_MESSAGES(rec);
        // a later commit of the serology transaction does not carry the dropped value
        DM->Transacao4.commitRetaining();
        QCOMPARE(valor(QStringLiteral("select VLRDO from SOROLOGIARESPOSTA where CODDOACAO = :c and CODSOROLOGIA = 1"),
                       {{"c", c}})
                     .toDouble(),
                 0.1);
    }

    // A list exam's result is picked by Enter on its name (or a double-click); other keys
    // only move in the list. An imported line cannot be picked by hand.
    void resultadoDeLista()
    {
        Ambiente a;
        Doacao d;
        d.nBolsa = 100580;
        const int c = doacao(pessoa(QStringLiteral("HELIO")), d);
        linha(c, 1, 1, 0.1, 1.0, QStringLiteral("Não Reagente"));
        linha(c, 26, 1, 0.0, 0.0, QString());
        linha(c, 29, 1, 0.0, 0.0, QString());
        exec(QStringLiteral("update SOROLOGIARESPOSTA set IMUNOLAB_ROTINA = '2026-03-11' where CODDOACAO = :c "
                            "and CODSOROLOGIA = 29"),
             {{"c", c}});
        linha(c, 8, 1, 0.1, 1.0, QStringLiteral("Não Reagente"));
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, d.nBolsa);
        const int hbs = linhaDoExame(w, QStringLiteral("HEMOGLOBINA S"));
        QVERIFY(hbs >= 0);
        QCOMPARE(statusDaGrade(w).at(hbs), QStringLiteral("HEMOGLOBINA S="));

        bool listou = false;
        quandoAbrir<TfrmResultadosPossiveis>([&listou](TfrmResultadosPossiveis *p) {
            listou = true;
            QCOMPARE(p->windowTitle(), QStringLiteral("Resultados Possíveis:"));
            QCOMPARE(p->size(), QSize(306, 250));
            QAbstractItemModel *m = p->grdResultados->model();
            QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
            QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
            QCOMPARE(m->rowCount(), 5);
            // letters and arrows move, they do not pick
            QTest::keyClick(p->grdResultados, Qt::Key_A);
            QTest::keyClick(p->grdResultados, Qt::Key_Down);
            QVERIFY(p->isVisible());
            QTest::keyClick(p->grdResultados, Qt::Key_Down);
            QTest::keyClick(p->grdResultados, Qt::Key_Down);
            QCOMPARE(m->data(p->grdResultados->currentIndex().siblingAtColumn(1)).toString(), QStringLiteral("AS"));
            QTest::keyClick(p->grdResultados, Qt::Key_Return);
        });
        w->grdDados->setFocus();
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(hbs, 0));
        enter();
        QTRY_VERIFY(listou);
        ativa(w);
        QCOMPARE(statusDaGrade(w).at(hbs), QStringLiteral("HEMOGLOBINA S=AS"));
        QCOMPARE(w->qrResultado.value(QStringLiteral("ID_RESULTADO")).toInt(), 16);

        // Escape leaves the line as it was
        bool fechou = false;
        quandoAbrir<TfrmResultadosPossiveis>([&fechou](TfrmResultadosPossiveis *p) {
            fechou = true;
            QTest::keyClick(p->grdResultados, Qt::Key_Escape);
        });
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(hbs, 0));
        enter();
        QTRY_VERIFY(fechou);
        ativa(w);
        QCOMPARE(statusDaGrade(w).at(hbs), QStringLiteral("HEMOGLOBINA S=AS"));

        // an imported line
        const int hbc = linhaDoExame(w, QStringLiteral("ANTI-HBc (QUIMIOLUM.)"));
        rec.expect(MsgKind::Aviso, QStringLiteral("Importação automática, não será possível lançar resultado manualmente."));
        const QPoint naCelula = w->grdDados->visualRect(w->grdDados->model()->index(hbc, 0)).center();
        QTest::mouseClick(w->grdDados->viewport(), Qt::LeftButton, {}, naCelula);
        QTest::mouseDClick(w->grdDados->viewport(), Qt::LeftButton, {}, naCelula);
        CHECK_MESSAGES(rec);
        // an exam without a list
        rec.expect(MsgKind::Aviso, QStringLiteral("Não há resultados para apresentar."));
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(0, 0));
        w->grdDados->setFocus();
        enter();
        CHECK_MESSAGES(rec);
        // the anti-HBc line still waits for its result
        rec.expect(MsgKind::Alerta, QStringLiteral("Lançamento de dados incompleto!"));
        tecla(w->grdDados, Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QCOMPARE(valor(QStringLiteral("select RESULTADO from SOROLOGIARESPOSTA where CODDOACAO = :c "
                                      "and CODSOROLOGIA = 26"),
                       {{"c", c}})
                     .toString(),
                 QString()); // posted, not committed
        tecla(w->grdDados, Qt::Key_F12);
    }

    // A bag decided meanwhile by another workstation is not decided again.
    void outraEstacaoDecidiuAntes()
    {
        Ambiente a;
        Doacao d;
        d.nBolsa = 100590;
        const int c = doacao(pessoa(QStringLiteral("IVO")), d);
        linhasPadrao(c);
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, d.nBolsa);
        {
            db::Database outra;
            outra.connect({a.env.dbPath, QStringLiteral("SYSDBA"), QString()});
            db::Transaction tr(outra, QStringLiteral("Outra"));
            db::Query q(tr, QStringLiteral("update DOACOES set SSOROLOGIA = 'ID', OP_SOROLOGIA = 5 where CONTROLE = :c"));
            q.bind(QStringLiteral("c"), c).exec();
            tr.commit();
        }
        rec.expect(MsgKind::Confirma, QStringLiteral("Atenção! Sorologia Liberada. Confirma?"), true);
        rec.expect(MsgKind::Alerta, kMsgOutraEstacao);
        tecla(w->grdDados, Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QCOMPARE(campo(c, QStringLiteral("SSOROLOGIA")), QStringLiteral("ID"));
        QCOMPARE(campo(c, QStringLiteral("OP_SOROLOGIA")), QStringLiteral("5"));
        QVERIFY(w->emDados());
        tecla(w->grdDados, Qt::Key_F12);
    }

    // A decided bag is only viewed: no save, its letters; the general report waits for
    // the conference, then prints every result with its values.
    void laudos()
    {
        Ambiente a;
        const int doador = pessoa(QStringLiteral("JULIA MARIA DOS SANTOS"));
        Doacao d;
        d.nBolsa = 100600;
        d.sSorologia = QStringLiteral("ID");
        d.status = QStringLiteral("ID");
        d.ts = QStringLiteral("Negativo");
        const int c = doacao(doador, d);
        linhasPadrao(c, QStringLiteral("Reagente"), 3.25);
        linha(c, 20, 1, 12.5, 1.0, QStringLiteral("Reagente"));

        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, d.nBolsa);
        QVERIFY(w->emDados());
        QVERIFY(!w->btnSalvar->isEnabled());
        QVERIFY(w->btnDesistir->isEnabled());
        QVERIFY(w->grpRecusado->isVisible());
        QVERIFY(!w->opcao->isEnabled());
        QVERIFY(!w->btnExamesOVRA->isEnabled());
        tecla(w->btnImprimirLaudos, Qt::Key_F11);
        QCOMPARE(campo(c, QStringLiteral("SSOROLOGIA")), QStringLiteral("ID"));
        // a value cannot be typed
        w->grdDados->setFocus();
        w->grdDados->setCurrentIndex(w->grdDados->model()->index(0, 1));
        digita(QStringLiteral("9"));
        QVERIFY(!w->qrResultado.isEditing());

        rec.expect(MsgKind::Aviso, QStringLiteral("Aguadando Liberação de Sorologia!"));
        w->btnImprimirLaudos->setFocus();
        QTest::keyClick(w->btnImprimirLaudos, Qt::Key_Return);
        CHECK_MESSAGES(rec);
        QVERIFY(impressos(a.env).isEmpty());

        // the conference done elsewhere meanwhile
        exec(QStringLiteral("update DOACOES set SOROLIB = 1, DATASOROLIB = '2026-03-20' where CONTROLE = :c"), {{"c", c}});
        int previas = 0;
        imprimePrevia(&previas);
        QTest::keyClick(w->btnImprimirLaudos, Qt::Key_Return);
        CHECK_MESSAGES(rec);
        QCOMPARE(previas, 1);
        QStringList pdfs = impressos(a.env, QStringLiteral("Laudo_Geral"));
        QCOMPARE(pdfs.size(), 1);
        const QString t = textoPdf(pdfs.last());
        QVERIFY2(t.contains(QStringLiteral("JULIA MARIA DOS SANTOS")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("100600")));
        QVERIFY(t.contains(QStringLiteral("Laudo de Exames Sorológicos")));
        // HIV from its second code (the analyser's), the others from the in-house lines
        QVERIFY(QRegularExpression(QStringLiteral("HIV I/II\\s+Reagente\\s+12,5000\\s+1,0000")).match(t).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("Sífilis\\s+Não Reativo\\s+0,0000\\s+1,0000")).match(t).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("HBsAg\\s+Não Reagente\\s+0,1000\\s+1,0000")).match(t).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("NAT HIV\\s+NÃO DETECTÁVEL")).match(t).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("Hemoglobina S\\s+Negativo")).match(t).hasMatch()); // the solubility test
        QVERIFY(!t.contains(QStringLiteral("3,2500"))); // replaced by the second code

        // the negative letter: refused for a donation with a reactive result
        rec.expect(MsgKind::Aviso, QStringLiteral("Há resultado(s) não negativo(s) nesta doação!\rUtilize Imprimir Laudos."));
        QTest::mouseClick(w->btnLaudoNegativo, Qt::LeftButton);
        CHECK_MESSAGES(rec);

        // the call-back letter
        imprimePrevia(&previas);
        w->btnCartaComparec->setFocus();
        QTest::keyClick(w->btnCartaComparec, Qt::Key_Space);
        QCOMPARE(previas, 2);
        QCOMPARE(impressos(a.env).size(), 2);
        pdfs = impressos(a.env, QStringLiteral("CartaComparece"));
        QCOMPARE(pdfs.size(), 1);
        const QString carta = textoPdf(pdfs.last());
        QVERIFY2(carta.contains(QStringLiteral("JULIA MARIA DOS SANTOS")), qPrintable(carta));
        QVERIFY(carta.contains(QStringLiteral("RUA DAS FLORES, 12")));
        QVERIFY(carta.contains(QStringLiteral("comparecimento")));
        QVERIFY(carta.contains(QStringLiteral("100600")));
        QVERIFY(!carta.contains(QStringLiteral("Reagente")));
        tecla(w->grdDados, Qt::Key_F12);
        CHECK_MESSAGES(rec);
    }

    // The negative letter of a released donation with only negative results.
    void laudoNegativo()
    {
        Ambiente a;
        const int doador = pessoa(QStringLiteral("KATIA REIS"));
        Doacao d;
        d.nBolsa = 100610;
        d.sSorologia = QStringLiteral("L");
        d.soroLib = 1;
        const int c = doacao(doador, d);
        linhasPadrao(c);
        exec(QStringLiteral("update SOROLOGIARESPOSTA set VLRDO = 0.1234, VLRCO = 0.3 where CODDOACAO = :c "
                            "and CODSOROLOGIA = 9"),
             {{"c", c}});
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        abreBolsa(w, d.nBolsa);
        int previas = 0;
        imprimePrevia(&previas);
        QTest::mouseClick(w->btnLaudoNegativo, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QCOMPARE(previas, 1);
        const QStringList pdfs = impressos(a.env);
        QCOMPARE(pdfs.size(), 1);
        const QString t = textoPdf(pdfs.last());
        QVERIFY2(t.contains(QStringLiteral("KATIA REIS")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("NÃO REAGENTE")));
        QVERIFY(QRegularExpression(QStringLiteral("Anti-HCV\\s+0,1234\\s+0,3000")).match(t).hasMatch());
        QVERIFY(t.contains(QStringLiteral("100610")));
        tecla(w->grdDados, Qt::Key_F12);
    }
    // "Importar Matrix" pressed from the keyboard on the list: the good file of the folder
    // imported and moved, the bad one told by name and left, no success told; the list
    // refreshed.
    void importarMatrix()
    {
        Ambiente a;
        QTemporaryDir pasta;
        DM->config.caminhoImportarMatrix = pasta.path() + QLatin1Char('/');
        Doacao d1, d2;
        d1.nBolsa = 100801;
        d2.nBolsa = 100802;
        const int c1 = doacao(pessoa(QStringLiteral("JOANA")), d1);
        const int c2 = doacao(pessoa(QStringLiteral("JONAS")), d2);
        matrix::grava(pasta.filePath(QStringLiteral("a.ENV")), matrix::amostra(100801) + matrix::exame("O_HCV", "0.3", "1.2"));
        matrix::grava(pasta.filePath(QStringLiteral("b.ENV")), matrix::amostra(100802) + matrix::valor("O_HCV", "DO", "?"));
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        QVERIFY(w);
        QVERIFY(w->btnImportar->isEnabled());
        rec.expect(MsgKind::Alerta, QStringLiteral("Erro: Valor inválido na linha 2: '?' - Bolsa:[100802]  - Arquivo:[b.ENV]"));
        w->btnImportar->setFocus();
        tecla(w->btnImportar, Qt::Key_Space);
        CHECK_MESSAGES(rec);
        QVERIFY(QFile::exists(pasta.filePath(QStringLiteral("Importados/a.ENV"))));
        QVERIFY(QFile::exists(pasta.filePath(QStringLiteral("b.ENV"))));
        QCOMPARE(linhas(c1, 1), QStringList {QStringLiteral("9:Reagente")});
        QVERIFY(linhas(c2, 1).isEmpty());
        QVERIFY(!w->emDados());

        // the folder now holds only files already imported: success told
        QVERIFY(QFile::remove(pasta.filePath(QStringLiteral("b.ENV"))));
        rec.expect(MsgKind::Aviso, QStringLiteral("Importação concluida!"));
        tecla(w->btnImportar, Qt::Key_Space);
        CHECK_MESSAGES(rec);
    }
    // "Importar ImunoLab": with "3ª Amostra" chosen no file is asked; with the first sample
    // the chosen run is imported.
    void importarImunoLab()
    {
        Ambiente a;
        exec(QStringLiteral("update SOROLOGIA set ID_IMUNOLAB = 'HCV' where CODSOROLOGIA = 9"));
        Doacao d;
        d.nBolsa = 100811;
        const int c = doacao(pessoa(QStringLiteral("LIA")), d);
        const QString caminho = a.env.dir + QStringLiteral("/soro.xml");
        {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<?xml version=\"1.0\"?>\n<ResultadoAnalisador versao=\"1\" Area=\"SORO\" Rotina=\"12/03/2026\">"
                    "<Amostra ID=\"LAB100811\"><Exame ID=\"HCV\" Leitura=\"0.05\" Corte=\"0.3\" "
                    "Interpretacao=\"NR\"/></Amostra></ResultadoAnalisador>\n");
        }
        int pedidos = 0;
        TfrmSorologia::escolheArquivo = [&](QWidget *, const QString &) {
            ++pedidos;
            return caminho;
        };
        MessageRecorder rec;
        TfrmSorologia *w = a.abre();
        QVERIFY(w);
        QVERIFY(w->SpeedButton5->isEnabled());
        w->A3->setChecked(true);
        rec.expect(MsgKind::Aviso, QStringLiteral("Selecione 1ª Amostra ou 2ª Amostra"));
        w->SpeedButton5->setFocus();
        tecla(w->SpeedButton5, Qt::Key_Space);
        CHECK_MESSAGES(rec);
        QCOMPARE(pedidos, 0);
        QVERIFY(linhas(c, 1).isEmpty());

        w->A1->setChecked(true);
        rec.expect(MsgKind::Aviso, QStringLiteral("Importação concluida!"));
        tecla(w->SpeedButton5, Qt::Key_Space);
        CHECK_MESSAGES(rec);
        QCOMPARE(pedidos, 1);
        QCOMPARE(linhas(c, 1), QStringList {QStringLiteral("9:Não Reagente")});
        TfrmSorologia::escolheArquivo = nullptr;
    }
};

QTEST_MAIN(TestSorologiaJanela)
#include "tst_sorologia_janela.moc"
