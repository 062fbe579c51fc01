// Donor history, donor cards and bleeding labels: the windows driven as a user
// does, with what lands in the database and on the printed PDFs.
#include "support/MessageRecorder.h"
#include "support/Helpers.h"
#include "support/TestEnv.h"

#include "core/Janelas.h"
#include "db/Database.h"
#include "core/Menu.h"
#include "db/Query.h"
#include "donorcards/Carteiras.h"
#include "donorcards/Etiqueta_Sangria.h"
#include "donorcards/Historico.h"
#include "reportengine/ReportPreview.h"
#include "reports/DataRel.h"
#include "support/Impressos.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

using aux::impressos;
using aux::textoPdf;
using aux::codigosPrimeiraPagina;

// ---------------------------------------------------------------- database rows

void exec(const QString &sql, const QVariantHash &params = {})
{
    // The statement runs on DM->Transacao1 with each entry of params bound by its name.
    // commitRetaining then commits the row while keeping the transaction open, so the windows'
    // queries and a second attachment such as OutroBalcao see it at once.
    db::Query q(DM->Transacao1, sql);
    for (auto i = params.cbegin(); i != params.cend(); ++i)
        q.setParam(i.key(), i.value());
    q.exec();
    DM->Transacao1.commitRetaining();
}

// Reads the first column of the first row, with the parameter :x bound to x. When no row matches
// it returns a null QVariant, so emitido on an unknown CONTROLE yields an empty string.
QVariant valor(const QString &sql, const QVariant &x)
{
    db::Query q(DM->Transacao1, sql);
    q.bind(QStringLiteral("x"), x).open();
    return q.eof() ? QVariant() : q.value(0);
}

// One counter feeds the CONTROLE of both people and donations, so keys never collide within a run.
// The first key handed out is 70001 because of the pre-increment. The counter is never reset
// between tests.
int g_proximo = 70000;

// Inserts a person with a fixed address, phone and birth date. The RG is "R" plus the new code
// (70001 gives "R70001"), which later checks rebuild with R%1. The birth date 1980-05-02 is what
// the windows show as 02/05/1980. The two flags are stored as "S" or "N".
int pessoa(const QString &nome, bool paciente = false, bool doador = true)
{
    const int cod = ++g_proximo;
    exec(QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME, RG, DATANASC, SEXO, ENDERECO, BAIRRO, CEP, "
                        "MUNICIPIO, DDD, TELEFONE1, PACIENTE, DOADOR) values (:c, :n, :rg, '1980-05-02', 'Feminino', "
                        "'RUA DAS FLORES, 12', 'CENTRO', '40.000-000', 2, '71', '3333-4444', :p, :d)"),
         {{"c", cod}, {"n", nome}, {"rg", QStringLiteral("R%1").arg(cod)},
          {"p", paciente ? "S" : "N"}, {"d", doador ? "S" : "N"}});
    return cod;
}

// A donation whose card is due unless a field says otherwise.
struct Doacao {
    QDate data = QDate(2026, 3, 10);
    // A value of 0 is stored as NULL by doacao. That gives a donation without a bag, as
    // historyLineWithoutBag needs.
    int nBolsa = 0;
    QString sTriagem = QStringLiteral("L"), sTipagem = QStringLiteral("L"), sSorologia = QStringLiteral("L");
    int soroLib = 1;
    // By the expectations below, gs 4 with rh 1 shows as "O-Positivo" and gs 3 with rh 2 as
    // "AB-Negativo". gs 2 prints as B, and gs 0 counts as not typed and keeps the donation off the
    // list.
    int gs = 4, rh = 1;
    QString dFraco = QStringLiteral("Negativo");
    // "N" means the card is still due and "S" means it was issued. Only bagFilter and fora[1] set
    // "S" directly.
    QString emitido = QStringLiteral("N");
    QString segunda = QStringLiteral("N"), terceira = QStringLiteral("N");
    // Matters only as valid or not: bagFilter sets it to tell a collected second sample from one
    // not collected.
    QDate dataCol2;
    // The solubility test result. When empty it is stored as NULL, like obs and obs2.
    QString ts;
    QString obs, obs2;
};

// Inserts one donation with CODMOTIVODOACAO 1 and the collection and fractionation stages fixed at
// 'L'. Empty optional fields go in as NULL rather than as empty strings or zero. It returns the
// new CONTROLE, which emitido and the claims use.
int doacao(int doador, const Doacao &d)
{
    const int cod = ++g_proximo;
    exec(QStringLiteral(
             "insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO, CODMOTIVODOACAO, NBOLSA, STRIAGEM, SCOLETA, "
             "STIPAGEM, SFRACIONAMENTO, SSOROLOGIA, SOROLIB, GRUPOSANGUINEO, FATORRH, DFRACO, EMITIDOCARTEIRA, "
             "SEGUNDAAMOSTRA, TERCEIRAAMOSTRA, DATACOL_2AMOSTRA, TESTESOLUBILIDADE, OBSERVACOES, OBSERVACOES2) "
             "values (:c, :doador, :data, 1, :nb, :tri, 'L', :tip, 'L', :sor, :lib, :gs, :rh, :df, :em, :seg, :ter, "
             ":dc2, :ts, :obs, :obs2)"),
         {{"c", cod}, {"doador", doador}, {"data", d.data}, {"nb", d.nBolsa > 0 ? QVariant(d.nBolsa) : QVariant()},
          {"tri", d.sTriagem}, {"tip", d.sTipagem}, {"sor", d.sSorologia}, {"lib", d.soroLib}, {"gs", d.gs},
          {"rh", d.rh}, {"df", d.dFraco}, {"em", d.emitido}, {"seg", d.segunda}, {"ter", d.terceira},
          {"dc2", d.dataCol2.isValid() ? QVariant(d.dataCol2) : QVariant()},
          {"ts", d.ts.isEmpty() ? QVariant() : QVariant(d.ts)},
          {"obs", d.obs.isEmpty() ? QVariant() : QVariant(d.obs)},
          {"obs2", d.obs2.isEmpty() ? QVariant() : QVariant(d.obs2)}});
    return cod;
}

// Returns "S" or "N" as stored. It returns an empty string for a NULL value or for a missing row.
QString emitido(int controle)
{
    return valor(QStringLiteral("select EMITIDOCARTEIRA from DOACOES where CONTROLE = :x"), controle).toString();
}

// The logged-in user, administrator or not.
void entra(bool administrador)
{
    // Two fixed users are used: code 901 is the administrator and 902 is the receptionist. The
    // upsert matches on USUARIO, so a test that calls entra(true) after the fixture's entra(false)
    // updates the existing row instead of adding a duplicate.
    const QString nome = administrador ? QStringLiteral("ADMIN") : QStringLiteral("RECEPCAO");
    exec(QStringLiteral("update or insert into USUARIOS (CODUSUARIO, USUARIO, SENHA, SETOR, ADMINISTRADOR) "
                        "values (:c, :u, 'x', 'Recepção', :a) matching (USUARIO)"),
         {{"c", administrador ? 901 : 902}, {"u", nome}, {"a", administrador ? 1 : 0}});
    // qrLogon is closed and reopened with the new name so it reloads the chosen user's row,
    // including the administrator flag that the history window's visibility checks depend on.
    DM->qrLogon.close();
    DM->qrLogon.setParam(QStringLiteral("xUsuario"), nome);
    DM->qrLogon.open();
}

// ---------------------------------------------------------------- printed files

// ---------------------------------------------------------------- windows

QStringList linhas(const TfrmCarteiras &w)
{
    // Returns the item texts in list order, which are the fixed-width lines the window built.
    QStringList out;
    for (int i = 0; i < w.clbCarteiras->count(); ++i)
        out << w.clbCarteiras->item(i)->text();
    return out;
}

// Returns the check state of each line, in the same order as linhas.
QList<bool> marcas(const TfrmCarteiras &w)
{
    QList<bool> out;
    for (int i = 0; i < w.clbCarteiras->count(); ++i)
        out << (w.clbCarteiras->item(i)->checkState() == Qt::Checked);
    return out;
}

// The list reloads only on the Atualizar click, so both dates are set first and the click comes
// last.
void periodo(TfrmCarteiras &w, const QDate &de, const QDate &ate)
{
    w.DataInicial->setDate(de);
    w.DataFinal->setDate(ate);
    QTest::mouseClick(w.btnAtualizar, Qt::LeftButton);
}

// The field is cleared first so that keyClicks replaces the number instead of appending to it. An
// empty bolsa clicks Filtrar with an empty field.
void filtra(TfrmCarteiras &w, const QString &bolsa)
{
    w.NumBolsa->clear();
    QTest::keyClicks(w.NumBolsa, bolsa);
    QTest::mouseClick(w.btnFiltrar, Qt::LeftButton);
}

// Untick a line as the user does: a click on its check box.
void desmarca(TfrmCarteiras &w, int linha)
{
    // Sets the check state on the item itself. Printing then skips this line, as
    // printTickedCardsAndMarkThem shows.
    QListWidgetItem *item = w.clbCarteiras->item(linha);
    item->setCheckState(Qt::Unchecked);
}

using aux::quandoAbrir;

// Records the boxes like MessageRecorder and lets a test act at the moment one shows.
class Gancho : public MessageRecorder {
public:
    // Called with the box's text before the recorded answer is given. A test can inspect the
    // database or the printed files at that exact moment, as twoDesksNeverPrintTheSameCard does at
    // the second question.
    std::function<void(const QString &)> antes;
    bool show(MsgKind kind, const QString &text) override
    {
        if (antes)
            antes(text);
        // Recording and the scripted answer stay with MessageRecorder, so expect() and
        // CHECK_MESSAGES work unchanged.
        return MessageRecorder::show(kind, text);
    }
};

// A second reception desk on its own attachment, marking a card as the window does.
class OutroBalcao {
public:
    // tr is built from db in the initializer list; db is declared first, so it is constructed
    // before tr. The connection is opened afterwards in the body. As a separate attachment, its
    // uncommitted updates lock rows against the window's transaction.
    explicit OutroBalcao(const QString &dbPath) : tr(db, QStringLiteral("Balcao2"))
    {
        db.connect({dbPath, QStringLiteral("SYSDBA"), QString()});
    }
    // "ok" when it marked the card, "nada" when the card was no longer due, "ocupada"
    // when another transaction holds it.
    QString reivindica(int controle)
    {
        // The update fires only while the card is due, that is when EMITIDOCARTEIRA is 'N', NULL
        // or ''. nullif turns '' into NULL and coalesce turns NULL into 'N'. The update is left
        // uncommitted, so this desk holds the row until tr commits or rolls back, as a desk that
        // is still printing would.
        db::Query q(tr, QStringLiteral("update DOACOES set EMITIDOCARTEIRA = 'S' where CONTROLE = :c "
                                       "and coalesce(nullif(EMITIDOCARTEIRA, ''), 'N') = 'N'"));
        q.bind(QStringLiteral("c"), controle);
        try {
            q.exec();
        } catch (const db::DbError &e) {
            // The rollback drops any claims this desk still held. Other database errors come back
            // as their text, so an unexpected failure shows up in the QCOMPARE output.
            tr.rollback();
            return e.isUpdateConflict() ? QStringLiteral("ocupada") : e.text();
        }
        // One affected row means this desk took the card. Zero means the condition failed because
        // the card is already issued.
        return q.rowsAffected() == 1 ? QStringLiteral("ok") : QStringLiteral("nada");
    }
    QString emitido(int controle)
    {
        // Reads through the desk's own transaction, so its own uncommitted claim reads as "S".
        db::Query q(tr, QStringLiteral("select EMITIDOCARTEIRA from DOACOES where CONTROLE = :c"));
        q.bind(QStringLiteral("c"), controle).open();
        return q.value(0).toString();
    }
    db::Database db;
    db::Transaction tr;
};

// Counts visible top-level widgets whose meta-object inherits the named class. A window that is
// hidden but still alive is not counted.
int abertas(const char *classe)
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits(classe) && w->isVisible())
            ++n;
    return n;
}

// Each test builds one of these first. It starts the data module, installs a report module in the
// DMRel global, registers the two windows so openWindow can create them by name, and logs in the
// receptionist.
struct Ambiente {
    TestEnv env;
    // Owned here: created in the constructor and deleted in the destructor.
    TDMRel *rel = nullptr;
    Ambiente()
    {
        env.startDM();
        rel = new TDMRel;
        DMRel = rel;
        registerWindow(QStringLiteral("TfrmCarteiras"), &TfrmCarteiras::cria);
        registerWindow(QStringLiteral("TfrmHistorico"), &TfrmHistorico::cria);
        entra(false);
    }
    // Leftover card and history windows are deleted before the report module goes. DMRel is
    // cleared before the delete so the global never points at a freed object. env is destroyed
    // last, after this body.
    ~Ambiente()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("TfrmCarteiras") || w->inherits("TfrmHistorico"))
                delete w;
        DMRel = nullptr;
        delete rel;
    }
};

} // namespace

class TestDonorCards : public QObject {
    Q_OBJECT
private slots:
    // The period list: only cards not yet issued of fully released donations in the
    // period, ordered by bag, each a checked fixed-width line.
    void periodList()
    {
        // Two donations are due. Seven more each break exactly one listing condition, and only the
        // two due ones may appear.
        Ambiente a;
        const int maria = pessoa(QStringLiteral("MARIA APARECIDA DOS SANTOS CONCEIÇÃO DE OLIVEIRA"));
        const int joao = pessoa(QStringLiteral("JOÃO PEREIRA"));
        Doacao ok;
        ok.nBolsa = 5502;
        doacao(maria, ok);
        Doacao ok2;
        ok2.nBolsa = 5501;
        ok2.gs = 3;
        ok2.rh = 2;
        ok2.data = QDate(2026, 3, 1);
        doacao(joao, ok2);
        // each of these misses one condition
        QList<Doacao> fora;
        // Bags 6001 to 6007 keep the seven rejected donations distinct. Their other fields keep
        // the listable defaults until one is changed below.
        for (int i = 0; i < 7; ++i) {
            Doacao d;
            d.nBolsa = 6001 + i;
            fora << d;
        }
        // The day before the period starts on 1 March.
        fora[0].data = QDate(2026, 2, 28);
        fora[1].emitido = QStringLiteral("S");
        fora[2].sTriagem = QStringLiteral("IP");
        fora[3].sTipagem = QStringLiteral("AG");
        fora[4].sSorologia = QStringLiteral("AG");
        fora[5].soroLib = 0;
        fora[6].gs = 0; // not typed
        for (const Doacao &d : fora)
            doacao(joao, d);

        MessageRecorder rec;
        TfrmCarteiras w;
        // A new window starts with both dates on the system date.
        QCOMPARE(w.DataInicial->date(), DM->DataSistema);
        QCOMPARE(w.DataFinal->date(), DM->DataSistema);
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        CHECK_MESSAGES(rec);
        const QStringList l = linhas(w);
        // Only two of the nine donations pass. Each line holds the date, the bag right-aligned in
        // 8 characters, the name cut or padded to 36, the RG right-aligned, the group padded to
        // 12, and the issued flag. The long name loses " DE OLIVEIRA" at 36 characters.
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[0], QStringLiteral("01/03/2026 |     5501 | JOÃO PEREIRA                         |      R%1 | AB-Negativo  | N")
                           .arg(joao));
        QCOMPARE(l[1], QStringLiteral("10/03/2026 |     5502 | MARIA APARECIDA DOS SANTOS CONCEIÇÃO |      R%1 | O-Positivo   | N")
                           .arg(maria));
        // Every listed line starts ticked.
        QCOMPARE(marcas(w), (QList<bool> {true, true}));
        // Either the requested font or the resolved font must be fixed-pitch; otherwise the padded
        // columns would not line up.
        QCOMPARE(w.clbCarteiras->font().fixedPitch() || QFontInfo(w.clbCarteiras->font()).fixedPitch(), true);

        // an empty period says so and leaves the list as it was
        rec.expect(MsgKind::Aviso, QStringLiteral("Não há carteiras para emitir!"));
        // January 2025 holds no donation, so the warning is expected and the March lines must stay
        // in place.
        periodo(w, QDate(2025, 1, 1), QDate(2025, 1, 31));
        CHECK_MESSAGES(rec);
        QCOMPARE(linhas(w), l);
    }

    // Each stop of the bag filter shows its message and leaves the list as it was;
    // a bag that passes is listed whether its card was issued or not.
    void bagFilter_data()
    {
        // Each row feeds the fields that decide the filter's verdict. An empty mensagem means the
        // bag passes.
        QTest::addColumn<QString>("sorologia");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<bool>("segundaColetada");
        QTest::addColumn<QString>("terceira");
        QTest::addColumn<QString>("ts");
        QTest::addColumn<QString>("tipagem");
        QTest::addColumn<int>("soroLib");
        QTest::addColumn<QString>("mensagem");
        // Short names for the stage codes, so the rows below fit on a line.
        const QString L = QStringLiteral("L"), S = QStringLiteral("S"), N = QStringLiteral("N"), AG = QStringLiteral("AG");
        // Rows that expect the same message differ only in a field the checks weigh in order. For
        // example, a positive solubility test is refused while typing is awaited and accepted once
        // typing is "L".
        QTest::newRow("definitively unfit") << QStringLiteral("ID") << N << false << N << QString() << L << 1 << "Laudo.";
        QTest::newRow("third sample") << AG << S << true << S << QString() << L << 1 << "3o Amostra.";
        QTest::newRow("second sample not collected") << AG << S << false << N << QString() << L << 1 << "2o Amostra.";
        QTest::newRow("second sample collected, not released") << AG << S << true << N << QString() << L << 0
                                                               << "Aguardando Liberação.";
        QTest::newRow("solubility positive, typing awaited") << L << N << false << N << "Positivo" << AG << 1 << "Laudo TS";
        QTest::newRow("not released by the conference") << L << N << false << N << QString() << L << 0
                                                        << "Aguardando Liberação.";
        QTest::newRow("serology pending, nothing asked") << AG << N << false << N << QString() << L << 1
                                                         << "Não há carteiras para nº de bolsa informado!";
        QTest::newRow("solubility positive, typing done") << L << N << false << N << "Positivo" << L << 1 << QString();
        QTest::newRow("released") << L << N << false << N << QString() << L << 1 << QString();
    }
    void bagFilter()
    {
        QFETCH(QString, sorologia);
        QFETCH(QString, segunda);
        QFETCH(bool, segundaColetada);
        QFETCH(QString, terceira);
        QFETCH(QString, ts);
        QFETCH(QString, tipagem);
        QFETCH(int, soroLib);
        QFETCH(QString, mensagem);
        // Bag 100 is the only line of the period list, because bag 7777 is marked issued and the
        // list skips issued cards. That one line is what a refused filter must leave in place.
        Ambiente a;
        const int doador = pessoa(QStringLiteral("ANA LIMA"));
        Doacao antes;
        antes.nBolsa = 100;
        doacao(doador, antes);
        Doacao d;
        d.nBolsa = 7777;
        d.sSorologia = sorologia;
        d.segunda = segunda;
        d.dataCol2 = segundaColetada ? QDate(2026, 3, 12) : QDate();
        d.terceira = terceira;
        d.ts = ts;
        d.sTipagem = tipagem;
        d.soroLib = soroLib;
        // A passing bag still shows even though it is issued, and its line ends with "| S".
        d.emitido = QStringLiteral("S"); // the filter shows issued cards too
        doacao(doador, d);

        MessageRecorder rec;
        TfrmCarteiras w;
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        // Snapshot taken before filtering; a refused filter must leave this exact list.
        const QStringList antesLista = linhas(w);
        QCOMPARE(antesLista.size(), 1);
        // A passing row expects no box at all, so CHECK_MESSAGES would fail on any warning.
        if (!mensagem.isEmpty())
            rec.expect(MsgKind::Aviso, mensagem);
        filtra(w, QStringLiteral("7777"));
        CHECK_MESSAGES(rec);
        if (mensagem.isEmpty()) {
            QCOMPARE(linhas(w).size(), 1);
            // The bag is right-aligned in 8 characters and followed by the name column.
            QVERIFY(linhas(w).first().contains(QStringLiteral("    7777 | ANA LIMA")));
            QVERIFY(linhas(w).first().endsWith(QStringLiteral("| S")));
            QCOMPARE(marcas(w), QList<bool> {true});
        } else {
            QCOMPARE(linhas(w), antesLista);
        }
    }

    void bagFilterNeedsANumberAndAKnownBag()
    {
        // The window is empty here, so both print buttons must refuse.
        Ambiente a;
        MessageRecorder rec;
        TfrmCarteiras w;
        rec.expect(MsgKind::Aviso, QStringLiteral("Digite o Nº da Bolsa!"));
        filtra(w, QString());
        CHECK_MESSAGES(rec);
        rec.expect(MsgKind::Aviso, QStringLiteral("Digite o Nº da Bolsa!"));
        // "0" counts as no number, the same as an empty field.
        filtra(w, QStringLiteral("0"));
        CHECK_MESSAGES(rec);
        // After the warning, focus returns to the bag field. The second operand allows runs where
        // the window never becomes active, since focusWidget is then not this field.
        QCOMPARE(QApplication::focusWidget() == w.NumBolsa || !w.isActiveWindow(), true);
        QTest::keyClicks(w.NumBolsa, QStringLiteral("abc"));
        // The field accepts digits only, so typed letters leave "0" as it was.
        QCOMPARE(w.NumBolsa->text(), QStringLiteral("0")); // letters are not taken
        rec.expect(MsgKind::Aviso, QStringLiteral("Não há carteiras para nº de bolsa informado!"));
        // A well-formed number with no donation gives the "no cards" warning.
        filtra(w, QStringLiteral("424242"));
        CHECK_MESSAGES(rec);
        // printing needs lines
        rec.expect(MsgKind::Aviso, QStringLiteral("Não há carteiras para Imprimir!"));
        QTest::mouseClick(w.btnImpCarteira, Qt::LeftButton);
        rec.expect(MsgKind::Aviso, QStringLiteral("Não há carteiras para Imprimir!"));
        // Both buttons warn when the list is empty.
        QTest::mouseClick(w.btnImpCarta, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        // No file was written by either refused print.
        QVERIFY(impressos(a.env).isEmpty());
    }

    // The ticked cards print one per donation with group, Rh and weak D; once the
    // user confirms, exactly those are marked issued and the list is cleared.
    void printTickedCardsAndMarkThem()
    {
        // Three due donations: Ana's is AB negative with weak D positive, Carla's is B positive,
        // and Bruno's line is unticked before printing.
        Ambiente a;
        const int ana = pessoa(QStringLiteral("ANA BEATRIZ SOUZA"));
        const int bruno = pessoa(QStringLiteral("BRUNO COSTA"));
        const int carla = pessoa(QStringLiteral("CARLA DIAS"));
        Doacao d1;
        d1.nBolsa = 8001;
        d1.gs = 3;
        d1.rh = 2;
        d1.dFraco = QStringLiteral("Positivo");
        Doacao d2;
        d2.nBolsa = 8002;
        d2.gs = 1;
        Doacao d3;
        d3.nBolsa = 8003;
        d3.gs = 2;
        const int c1 = doacao(ana, d1), c2 = doacao(bruno, d2), c3 = doacao(carla, d3);

        MessageRecorder rec;
        TfrmCarteiras w;
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(linhas(w).size(), 3);
        desmarca(w, 1); // BRUNO
        // Yes to printing, yes to "printed correctly", and then the success notice. That is the
        // path that commits the marks.
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir carteiras selecionadas?"), true);
        rec.expect(MsgKind::Confirma, QStringLiteral("As carteiras foram Impressas Corretamente?"), true);
        rec.expect(MsgKind::Aviso, QStringLiteral("Baixa realizada com sucesso!"));
        QTest::mouseClick(w.btnImpCarteira, Qt::LeftButton);
        CHECK_MESSAGES(rec);

        const QStringList pdfs = impressos(a.env);
        // One PDF per ticked donation. Their order is not assumed, so each text is found by the
        // name it contains.
        QCOMPARE(pdfs.size(), 2);
        const QString t1 = textoPdf(pdfs[0]), t2 = textoPdf(pdfs[1]);
        const QString ambos = t1 + t2;
        QVERIFY(!ambos.contains(QStringLiteral("BRUNO")));
        const QString &tAna = t1.contains(QStringLiteral("ANA BEATRIZ")) ? t1 : t2;
        const QString &tCarla = t1.contains(QStringLiteral("CARLA DIAS")) ? t1 : t2;
        QVERIFY2(tAna.contains(QStringLiteral("ANA BEATRIZ SOUZA")), qPrintable(tAna));
        QVERIFY(tCarla.contains(QStringLiteral("CARLA DIAS")));
        QVERIFY(tAna.contains(QStringLiteral("CARTEIRA DE DOADOR DE SANGUE")));
        // Word boundaries keep the check from matching "AB" inside another word.
        QVERIFY(tAna.contains(QRegularExpression(QStringLiteral("\\bAB\\b"))));
        QVERIFY(tAna.contains(QStringLiteral("NEGATIVO")));
        // The capitalised "NEGATIVO" is Ana's Rh. The mixed-case "Positivo" is her weak D, and
        // Carla's weak D is the default "Negativo".
        QVERIFY(tAna.contains(QStringLiteral("Positivo")));   // weak D
        QVERIFY(tCarla.contains(QStringLiteral("Negativo")));
        QVERIFY(tAna.contains(QString::number(ana)));
        // A lone "B", bounded by whitespace or the text's ends, so the "B" of other words does not
        // match.
        QVERIFY(tCarla.contains(QRegularExpression(QStringLiteral("(^|\\s)B(\\s|$)"))));
        QVERIFY(tCarla.contains(QStringLiteral("POSITIVO")));
        QVERIFY(tCarla.contains(QStringLiteral("10/03/2026")));
        // the donor's number reads back from the card's barcode
        QCOMPARE(codigosPrimeiraPagina(pdfs[0], nullptr, a.env.dir),
                 QStringList {QStringLiteral("CODE-128:%1").arg(t1.contains(QStringLiteral("ANA")) ? ana : carla)});

        // Only the ticked donations are marked; Bruno's stays due.
        QCOMPARE(emitido(c1), QStringLiteral("S"));
        QCOMPARE(emitido(c2), QStringLiteral("N"));
        QCOMPARE(emitido(c3), QStringLiteral("S"));
        // After a successful run the list is emptied rather than reloaded.
        QCOMPARE(w.clbCarteiras->count(), 0);

        // the period list shows the unticked one only
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        CHECK_MESSAGES(rec);
        QCOMPARE(linhas(w).size(), 1);
        QVERIFY(linhas(w).first().contains(QStringLiteral("BRUNO COSTA")));
    }

    // "No" to either question marks nothing; "No" to the first prints nothing.
    void noMarksNothing()
    {
        // Two due donations of one donor make two lines and two cards.
        Ambiente a;
        const int ana = pessoa(QStringLiteral("ANA BEATRIZ SOUZA"));
        Doacao d1;
        d1.nBolsa = 8101;
        Doacao d2;
        d2.nBolsa = 8102;
        const int c1 = doacao(ana, d1), c2 = doacao(ana, d2);
        MessageRecorder rec;
        TfrmCarteiras w;
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        const QStringList lista = linhas(w);

        // No to the first question stops the run before anything prints.
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir carteiras selecionadas?"), false);
        QTest::mouseClick(w.btnImpCarteira, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QVERIFY(impressos(a.env).isEmpty());

        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir carteiras selecionadas?"), true);
        // The cards print at this point, but No to the second question must leave both unmarked
        // and the list untouched.
        rec.expect(MsgKind::Confirma, QStringLiteral("As carteiras foram Impressas Corretamente?"), false);
        QTest::mouseClick(w.btnImpCarteira, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QCOMPARE(impressos(a.env).size(), 2);
        QCOMPARE(emitido(c1), QStringLiteral("N"));
        QCOMPARE(emitido(c2), QStringLiteral("N"));
        QCOMPARE(linhas(w), lista);
        // nothing is marked by a later commit of the same transaction either
        DM->Transacao1.commitRetaining();
        QCOMPARE(emitido(c1), QStringLiteral("N"));
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        CHECK_MESSAGES(rec);
        QCOMPARE(linhas(w), lista);
    }

    // A card marked by another workstation meanwhile stops the run before anything
    // prints: no mark of it stays.
    void markingIsAllOrNothing()
    {
        // Two lines are listed. Then a different transaction marks the second card and commits, so
        // the window's list is stale for bag 8202.
        Ambiente a;
        const int ana = pessoa(QStringLiteral("ANA BEATRIZ SOUZA"));
        Doacao d1;
        d1.nBolsa = 8201;
        Doacao d2;
        d2.nBolsa = 8202;
        const int c1 = doacao(ana, d1), c2 = doacao(ana, d2);
        MessageRecorder rec;
        TfrmCarteiras w;
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(linhas(w).size(), 2);
        {
            // The mark is written through DM->Transacao2 and committed, like another workstation
            // that already issued the card.
            db::Query q(DM->Transacao2, QStringLiteral("update DOACOES set EMITIDOCARTEIRA = 'S' where CONTROLE = :c"));
            q.bind(QStringLiteral("c"), c2).exec();
            DM->Transacao2.commitRetaining();
        }
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir carteiras selecionadas?"), true);
        // Any alert text is accepted here; lastText is checked below for the run error and the bag
        // at fault.
        rec.expect(MsgKind::Alerta);
        QTest::mouseClick(w.btnImpCarteira, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QVERIFY(rec.lastText().startsWith(QStringLiteral("Erro durante processamento de Baixa!")));
        QVERIFY(rec.lastText().contains(QStringLiteral("8202")));
        // The claim comes before printing and failed, so no PDF was written.
        QVERIFY(impressos(a.env).isEmpty()); // the claim comes first: nothing printed
        // A commit after the failure must find c1 still "N", so the claim made on it earlier in
        // the run was undone.
        DM->Transacao1.commitRetaining();
        QCOMPARE(emitido(c1), QStringLiteral("N"));
        // The list keeps both lines so the user can retry.
        QCOMPARE(linhas(w).size(), 2); // the list stays for another try
    }

    // Two desks print cards at once: each claims its cards before printing them, so a
    // card held or issued by the other desk is never printed; the claim is committed only
    // once the user says the cards came out right.
    void twoDesksNeverPrintTheSameCard()
    {
        // Two due cards of one donor. OutroBalcao plays the second desk on its own attachment, and
        // Gancho lets the test act at the moment a box shows.
        Ambiente a;
        const int ana = pessoa(QStringLiteral("ANA BEATRIZ SOUZA"));
        Doacao d1;
        d1.nBolsa = 8301;
        Doacao d2;
        d2.nBolsa = 8302;
        const int c1 = doacao(ana, d1), c2 = doacao(ana, d2);
        OutroBalcao outro(a.env.dbPath);
        Gancho rec;
        TfrmCarteiras w;
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(linhas(w).size(), 2);

        // the other desk is printing the second card: nothing is printed here
        QCOMPARE(outro.reivindica(c2), QStringLiteral("ok"));
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir carteiras selecionadas?"), true);
        rec.expect(MsgKind::Alerta);
        QTest::mouseClick(w.btnImpCarteira, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QVERIFY(rec.lastText().startsWith(QStringLiteral("Erro durante processamento de Baixa!")));
        QVERIFY(rec.lastText().contains(QStringLiteral("8302")));
        QVERIFY(impressos(a.env).isEmpty());
        // The other desk reads c1 as still due, so this window's claim on c1 was released along
        // with the failure.
        QCOMPARE(outro.emitido(c1), QStringLiteral("N")); // the first card's claim was released
        // the other desk issues it; this desk's list is now stale for that card
        outro.tr.commit();
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir carteiras selecionadas?"), true);
        rec.expect(MsgKind::Alerta);
        QTest::mouseClick(w.btnImpCarteira, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QVERIFY(rec.lastText().contains(QStringLiteral("8302")));
        QVERIFY(impressos(a.env).isEmpty());

        // listed again, only the first card is due; while it prints here the other desk cannot take it
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(linhas(w).size(), 1);
        QString noMeio;
        int impressosNoMeio = -1;
        rec.antes = [&](const QString &texto) {
            if (texto == QStringLiteral("As carteiras foram Impressas Corretamente?")) {
                // The one card was printed before the question.
                impressosNoMeio = int(impressos(a.env).size());
                // Returns "ocupada" because this window's uncommitted update locks c1.
                noMeio = outro.reivindica(c1);
            }
        };
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir carteiras selecionadas?"), true);
        rec.expect(MsgKind::Confirma, QStringLiteral("As carteiras foram Impressas Corretamente?"), true);
        rec.expect(MsgKind::Aviso, QStringLiteral("Baixa realizada com sucesso!"));
        QTest::mouseClick(w.btnImpCarteira, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        rec.antes = nullptr;
        QCOMPARE(impressosNoMeio, 1);
        QCOMPARE(noMeio, QStringLiteral("ocupada"));
        // After the yes the mark is committed, so the other desk's conditional update finds c1 no
        // longer due.
        QCOMPARE(outro.reivindica(c1), QStringLiteral("nada")); // issued here, committed
        QCOMPARE(outro.emitido(c1), QStringLiteral("S"));
        QCOMPARE(emitido(c2), QStringLiteral("S"));
        // The two earlier failed runs wrote nothing, so only this run's card exists.
        QCOMPARE(impressos(a.env).size(), 1);
        QVERIFY(textoPdf(impressos(a.env).first()).contains(QStringLiteral("ANA BEATRIZ SOUZA")));
    }

    // A card that does not print releases every claim of the run.
    void failedPrintReleasesTheClaim()
    {
        // Both cards are listed, and then the print folder is made impossible to create, so
        // printing fails after the claims.
        Ambiente a;
        const int ana = pessoa(QStringLiteral("ANA BEATRIZ SOUZA"));
        Doacao d1;
        d1.nBolsa = 8401;
        Doacao d2;
        d2.nBolsa = 8402;
        const int c1 = doacao(ana, d1), c2 = doacao(ana, d2);
        MessageRecorder rec;
        TfrmCarteiras w;
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        // the print folder cannot be made (a file stands where its parent should be)
        QFile arquivo(a.env.dir + QStringLiteral("/arquivo"));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.close();
        DM->config.pastaImpressao = a.env.dir + QStringLiteral("/arquivo/impressao");
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir carteiras selecionadas?"), true);
        rec.expect(MsgKind::Alerta); // the printer's own message
        QTest::mouseClick(w.btnImpCarteira, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        // Committing now must find nothing marked, so the failed run's claims were rolled back
        // rather than left pending.
        DM->Transacao1.commitRetaining(); // nothing of the run is left to commit
        QCOMPARE(emitido(c1), QStringLiteral("N"));
        QCOMPARE(emitido(c2), QStringLiteral("N"));
        OutroBalcao outro(a.env.dbPath);
        // A fresh desk can take c1, so no lock on it survived. The rollback leaves the card due
        // again.
        QCOMPARE(outro.reivindica(c1), QStringLiteral("ok")); // not held either
        outro.tr.rollback();
        // The list keeps both lines for another try.
        QCOMPARE(linhas(w).size(), 2);
    }

    // Letters of the ticked lines, each in the preview with the donor's address.
    void letters()
    {
        // Two lines are listed and Bruno's is unticked, so one letter is expected.
        Ambiente a;
        const int ana = pessoa(QStringLiteral("ANA BEATRIZ SOUZA"));
        const int bruno = pessoa(QStringLiteral("BRUNO COSTA"));
        Doacao d1;
        d1.nBolsa = 8301;
        Doacao d2;
        d2.nBolsa = 8302;
        const int c1 = doacao(ana, d1);
        doacao(bruno, d2);
        MessageRecorder rec;
        TfrmCarteiras w;
        periodo(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        desmarca(w, 1);
        int previas = 0;
        // The hook runs when a ReportPreview opens. It counts the preview, prints it to a file and
        // closes it, so the modal preview does not block the test.
        std::function<void(ReportPreview *)> imprimeEFecha = [&previas](ReportPreview *p) {
            ++previas;
            p->printReport();
            p->close();
        };
        quandoAbrir<ReportPreview>(imprimeEFecha);
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir Carta?"), true);
        QTest::mouseClick(w.btnImpCarta, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        // One preview holds the letters of all ticked lines; here only Ana's line is ticked.
        QCOMPARE(previas, 1);
        const QStringList pdfs = impressos(a.env);
        QCOMPARE(pdfs.size(), 1);
        const QString t = textoPdf(pdfs.first());
        QVERIFY2(t.contains(QStringLiteral("ANA BEATRIZ SOUZA")), qPrintable(t));
        // The address comes from the row that pessoa inserted.
        QVERIFY(t.contains(QStringLiteral("RUA DAS FLORES, 12")));
        QVERIFY(t.contains(QStringLiteral("Salvador - BA")));
        QVERIFY(t.contains(QStringLiteral("8301")));
        QVERIFY(!t.contains(QStringLiteral("BRUNO")));
        // Letters leave the issued flag alone.
        QCOMPARE(emitido(c1), QStringLiteral("N")); // letters mark nothing

        // No prints nothing, so the file count stays at one.
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir Carta?"), false);
        QTest::mouseClick(w.btnImpCarta, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QCOMPARE(impressos(a.env).size(), 1);
    }

    // The history lists the donor's donations; observations only for administrators.
    void history_data()
    {
        // The same history is checked as the receptionist and as the administrator.
        QTest::addColumn<bool>("administrador");
        QTest::newRow("receptionist") << false;
        QTest::newRow("administrator") << true;
    }
    void history()
    {
        QFETCH(bool, administrador);
        Ambiente a;
        // The fixture logged in the receptionist. This call switches to the administrator when the
        // row asks for it.
        entra(administrador);
        const int ana = pessoa(QStringLiteral("ANA BEATRIZ SOUZA"));
        Doacao d;
        d.nBolsa = 8401;
        d.obs = QStringLiteral("Doadora relatou tontura leve");
        d.obs2 = QStringLiteral("Segunda observação");
        doacao(ana, d);
        MessageRecorder rec;
        // opened as the person window opens it: modal, the donor's code as the option
        bool visto = false;
        // Checked while the modal window runs. The scope guard closes the window if a QCOMPARE
        // returns early from the lambda, so the modal loop cannot hang. The guard is dismissed
        // after Sair, which has already closed it.
        std::function<void(TfrmHistorico *)> confere = [&](TfrmHistorico *w) {
            auto fecha = qScopeGuard([w] { w->close(); }); // also when a check fails
            visto = true;
            QCOMPARE(w->windowTitle(), QStringLiteral("Historico do Doador"));
            QCOMPARE(w->grdHistorico->model()->rowCount(), 1);
            QCOMPARE(w->edtDoador->text(), QStringLiteral("ANA BEATRIZ SOUZA"));
            QCOMPARE(w->edtRG->text(), QStringLiteral("R%1").arg(ana));
            QCOMPARE(w->edtDataNasc->text(), QStringLiteral("02/05/1980"));
            const auto *m = w->grdHistorico->model();
            QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Data Doação"));
            QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("10/03/2026"));
            QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("8401"));
            // Column 8 shows the group and Rh in short form; gs 4 with rh 1 shows as "O+".
            QCOMPARE(m->data(m->index(0, 8)).toString(), QStringLiteral("O+"));
            // The observations group and the card button are both shown only to administrators.
            QCOMPARE(w->grpObservacoes->isVisible(), administrador);
            QCOMPARE(w->btnEtiqueta->isVisible(), administrador);
            if (administrador)
                QCOMPARE(w->memObservacoes->toPlainText(), QStringLiteral("Doadora relatou tontura leve"));
            QTest::mouseClick(w->btnSair, Qt::LeftButton);
            fecha.dismiss();
        };
        quandoAbrir<TfrmHistorico>(confere);
        // The donor's code goes in as the option string. The result is null because closing the
        // modal window freed it.
        QVERIFY(!openWindow(QStringLiteral("TfrmHistorico"), nullptr, OpenMode::Modal, QString::number(ana)));
        QVERIFY(visto);
        CHECK_MESSAGES(rec);
        // The window registry no longer holds the history window.
        QVERIFY(!windowSlot(QStringLiteral("TfrmHistorico"))); // closing freed it
    }

    // "Emitir Carteira" opens the card window on the line's bag, modal; an open card
    // window is filtered and brought forward instead of a second one.
    void historyIssuesCard()
    {
        // The history is opened directly and shown modeless. The administrator is logged in
        // because btnEtiqueta is visible only to administrators.
        Ambiente a;
        entra(true);
        const int ana = pessoa(QStringLiteral("ANA BEATRIZ SOUZA"));
        Doacao d;
        d.nBolsa = 8501;
        doacao(ana, d);
        MessageRecorder rec;
        TfrmHistorico hist;
        hist.abreHistorico(ana);
        hist.show();

        QStringList vistas;
        int janelas = 0;
        // Records what the card window showed while it was open, then closes it. The guard closes
        // it even if a check fails.
        std::function<void(TfrmCarteiras *)> olhaEFecha = [&](TfrmCarteiras *c) {
            auto fecha = qScopeGuard([c] { c->close(); });
            vistas = linhas(*c);
            // Only one card window is open.
            janelas = abertas("TfrmCarteiras");
            QCOMPARE(c->NumBolsa->text(), QStringLiteral("8501"));
            QCOMPARE(c->windowModality(), Qt::ApplicationModal);
        };
        quandoAbrir<TfrmCarteiras>(olhaEFecha);
        QTest::mouseClick(hist.btnEtiqueta, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QCOMPARE(janelas, 1);
        QCOMPARE(vistas.size(), 1);
        QVERIFY(vistas.first().contains(QStringLiteral("    8501 | ANA BEATRIZ SOUZA")));
        // Closing freed the window that the history opened.
        QVERIFY(!windowSlot(QStringLiteral("TfrmCarteiras")));

        // already open from the menu (modeless): the same window, filtered
        QPointer<QWidget> menu = openWindow(QStringLiteral("TfrmCarteiras"), nullptr, OpenMode::Show);
        QVERIFY(menu);
        QCOMPARE(qobject_cast<TfrmCarteiras *>(menu.data())->clbCarteiras->count(), 0);
        bool mesma = false, modal = false;
        std::function<void(TfrmCarteiras *)> confere = [&](TfrmCarteiras *c) {
            // The history must reuse this window instead of creating a second one.
            mesma = c == menu.data();
            // It becomes application-modal so it sits above the modal history.
            modal = c->windowModality() == Qt::ApplicationModal; // over the modal history
            vistas = linhas(*c);
            janelas = abertas("TfrmCarteiras");
            c->close();
        };
        vistas.clear();
        quandoAbrir<TfrmCarteiras>(confere);
        hist.mnuEmitirCarteira->trigger();
        CHECK_MESSAGES(rec);
        QVERIFY(mesma);
        QVERIFY(modal);
        QCOMPARE(janelas, 1);
        QCOMPARE(vistas.size(), 1);
        QVERIFY(vistas.first().contains(QStringLiteral("8501")));
        // QTRY_VERIFY keeps processing events until the QPointer clears, in case the window is
        // destroyed after close() returns.
        QTRY_VERIFY(menu.isNull()); // it was the menu's window, and closing freed it
    }

    // A donation without a bag: the card window asks for the bag.
    void historyLineWithoutBag()
    {
        // With the default nBolsa 0 the bag is stored as NULL. Screening "IP" is the donation's
        // only other change from the defaults.
        Ambiente a;
        entra(true);
        const int ana = pessoa(QStringLiteral("ANA BEATRIZ SOUZA"));
        Doacao d;
        d.sTriagem = QStringLiteral("IP");
        doacao(ana, d);
        MessageRecorder rec;
        TfrmHistorico hist;
        hist.abreHistorico(ana);
        hist.show();
        // Closes the card window once it shows, so the test goes on after the warning.
        std::function<void(TfrmCarteiras *)> fecha = [](TfrmCarteiras *c) { c->close(); };
        quandoAbrir<TfrmCarteiras>(fecha);
        // The card window opens with no bag to filter on and asks for one.
        rec.expect(MsgKind::Aviso, QStringLiteral("Digite o Nº da Bolsa!"));
        QTest::mouseClick(hist.btnEtiqueta, Qt::LeftButton);
        CHECK_MESSAGES(rec);
    }

    // Bleeding labels: a patient found by his number enables "Etiqueta"; the label
    // carries his name and his number as a Code 128 barcode.
    void bleedingLabel()
    {
        // Two people: a patient who is not a donor, and a donor who is not a patient. Only the
        // patient may enable the label button.
        Ambiente a;
        const int paciente = pessoa(QStringLiteral("PEDRO HENRIQUE ALVES"), true, false);
        const int doador = pessoa(QStringLiteral("DOADOR SEM SER PACIENTE"), false, true);
        MessageRecorder rec;
        TfrmEtiqueta_Sangria w;
        w.show();
        // Waits until the window is on screen before keys are typed into it.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Etiquetas de Sangria"));
        QVERIFY(!w.btnEtiqueta->isEnabled());

        // a person who is not a patient keeps "Etiqueta" disabled
        w.edtMatricula->setFocus();
        // The donor's number is well formed but belongs to no patient. No box shows, and the name
        // field stays empty.
        QTest::keyClicks(w.edtMatricula, QString::number(doador));
        QTest::keyClick(w.edtMatricula, Qt::Key_Return);
        CHECK_MESSAGES(rec);
        QVERIFY(!w.btnEtiqueta->isEnabled());
        QVERIFY(w.edtPaciente->text().isEmpty());

        // not a number
        w.edtMatricula->clear();
        // Return on a number containing a letter gives the warning and keeps the button disabled.
        QTest::keyClicks(w.edtMatricula, QStringLiteral("12A"));
        rec.expect(MsgKind::Aviso, QStringLiteral("Matricula inválida: digite somente o número da matrícula do paciente."));
        QTest::keyClick(w.edtMatricula, Qt::Key_Return);
        CHECK_MESSAGES(rec);
        QVERIFY(!w.btnEtiqueta->isEnabled());

        // the patient
        w.edtMatricula->clear();
        // The patient's number fills the name, RG and birth date and enables the button.
        QTest::keyClicks(w.edtMatricula, QString::number(paciente));
        QTest::keyClick(w.edtMatricula, Qt::Key_Return);
        QVERIFY(w.btnEtiqueta->isEnabled());
        QCOMPARE(w.edtPaciente->text(), QStringLiteral("PEDRO HENRIQUE ALVES"));
        QCOMPARE(w.edtRG->text(), QStringLiteral("R%1").arg(paciente));
        QCOMPARE(w.edtDataNasc->text(), QStringLiteral("02/05/1980"));

        // No prints nothing.
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir etiquetas?"), false);
        QTest::mouseClick(w.btnEtiqueta, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QVERIFY(impressos(a.env).isEmpty());

        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir etiquetas?"), true);
        QTest::mouseClick(w.btnEtiqueta, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        const QStringList pdfs = impressos(a.env);
        QCOMPARE(pdfs.size(), 1);
        const QString t = textoPdf(pdfs.first());
        QVERIFY2(t.contains(QStringLiteral("PEDRO HENRIQUE ALVES")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("SANGRIA TERAPÊUTICA")));
        // The label's barcode decodes to the patient's number.
        QCOMPARE(codigosPrimeiraPagina(pdfs.first(), nullptr, a.env.dir), QStringList {QStringLiteral("CODE-128:%1").arg(paciente)});

        // any change of the number drops the patient
        QTest::keyClick(w.edtMatricula, Qt::Key_Backspace);
        QVERIFY(!w.btnEtiqueta->isEnabled());
        QVERIFY(w.edtPaciente->text().isEmpty());
    }
};

// Creates the QApplication and runs each private slot, including each data row. The moc include
// below is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestDonorCards)
#include "tst_donorcards.moc"
