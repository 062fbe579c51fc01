// The reference-table maintenance windows, driven from their menu commands with
// keys and clicks on a real database: the family behaviour once for every member,
// then what each member does differently.
#include "support/Helpers.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/DataModule.h"
#include "core/Janelas.h"
#include "core/Menu.h"
#include "core/MenuPrincipal.h"
#include "core/WindowBase.h"
#include "db/Query.h"
#include "reference/Cadastro.h"
#include "reference/Estado.h"
#include "reference/Exames.h"
#include "reference/Hospital.h"
#include "reference/Municipio.h"
#include "reference/TabRejeicao.h"
#include "reference/TipoConvenio.h"
#include "reception/Paciente.h"
#include "reportengine/ReportPreview.h"
#include "reports/DataRel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// ---------------------------------------------------------------- the members

struct Passo {
    // One field step of a member: the validation steps use all three members, while the other
    // fields of a complete row leave mensagem empty because the window never complains about them.
    QString widget;     // object name of the field
    QString valor;      // what the user types or picks there
    QString mensagem;   // the message while it is empty (validations only)
};

// One window of the reference-table family, with everything the shared tests need to drive it: the
// command that opens it, the class name it is registered under, the title it must show, the table
// and key it writes, and the fields that make a valid row.
struct Membro {
    QString menu;       // menu command
    // Class name used both to find the open window through windowSlot and as the data-row name in
    // familia_data.
    QString janela;
    QString titulo;
    // Table counted before and after each step and queried directly to check what was committed.
    QString tabela;
    // Key column; its value is read from the dataset after the save and used in every later query
    // and lookup of the new row.
    QString chave;
    // Column compared with the typed "Zeta Teste" and searched by prefix from edtLocalizar; for
    // each member it is the column behind the first validated field.
    QString colunaBusca;
    // Pointer to a dataset member of TDM, dereferenced as DM->*lista; when null, every shared-list
    // check is skipped.
    db::Dataset TDM::*lista;   // shared list of the table (nullptr: none)
    QList<Passo> validacoes;   // in the order the window checks them
    QList<Passo> demais;       // other fields of a complete row
    // Listed children first, because a town with hospitals and a state with towns cannot be
    // deleted; for example, Estado empties HOSPITAL, then MUNICIPIOS, then ESTADO.
    QStringList limpar;        // tables to empty, in this order, for an empty table
    QString primeiro = {};     // first field of the data view, when not the first validated one
    // Estado validates edtDescricao first but opens its new row on edtSigla, so it sets primeiro;
    // the others leave it empty and fall back to the first validation. first() needs a non-empty
    // list, and every member below has at least one validation.
    QString primeiroCampo() const { return primeiro.isEmpty() ? validacoes.first().widget : primeiro; }
};

// Message shared by every member whose first rule is the description check.
const QString kDescricao = QStringLiteral("O Campo descricao deve ser preenchido");

// Builds the plain kind of member: one description field checked with kDescricao, key CONTROLE,
// search column DESCRICAO, no other fields, and its own table as the only one to empty. For
// example, "Cor da Pele" gives tabela and limpar both CORDAPELE.
Membro simples(const char *menu, const char *janela, const char *titulo, const char *tabela, db::Dataset TDM::*lista)
{
    // fromUtf8 keeps accented names such as "Profissão" intact for the menu lookup and the title
    // comparison.
    return {QString::fromUtf8(menu), QString::fromUtf8(janela), QString::fromUtf8(titulo), QString::fromUtf8(tabela),
            QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"), lista,
            {{QStringLiteral("edtDescricao"), QStringLiteral("Zeta Teste"), kDescricao}}, {},
            {QString::fromUtf8(tabela)}};
}

const QList<Membro> &membros()
{
    // Built once on first use and shared by familia_data and the tests, so a row's index keeps
    // naming the same member. Validations must be listed in the window's own checking order,
    // because familia fills a field only after its message has appeared. The menu strings are
    // looked up exactly as written, trailing space included.
    static const QList<Membro> m = {
        simples("Cor da Pele", "TfrmCordaPele", "Cor da Pele", "CORDAPELE", &TDM::qrComboCordaPele),
        simples("Estado Civil", "TfrmEstadocivil", "Estado Civil", "ESTADOCIVIL", &TDM::qrComboEstadoCivil),
        simples("Nacionalidade", "TfrmNacionalidade", "Nacionalidade", "NACIONALIDADE", &TDM::qrComboNacionalidade),
        simples("Profissão", "TfrmProfissao", "Profissão", "PROFISSAO", &TDM::qrComboProfissao),
        simples("Campanha", "TfrmCampanha", "Campanha", "CAMPANHA", &TDM::qrComboCampanha),
        simples("Convênio", "TfrmConvenio", "Convênio", "CONVENIO", &TDM::qrComboConvenio),
        {QStringLiteral("Médico"), QStringLiteral("TfrmMedicos"), QStringLiteral("Medicos"), QStringLiteral("MEDICOS"),
         QStringLiteral("CONTROLE"), QStringLiteral("MEDICO"), &TDM::qrComboMedicos,
         {{QStringLiteral("edtMedico"), QStringLiteral("Zeta Teste"), kDescricao},
          {QStringLiteral("edtCRM"), QStringLiteral("CRM-BA 1"), QStringLiteral("O Campo CRM deve ser preenchido")}},
         {},
         {QStringLiteral("MEDICOS")}},
        {QStringLiteral("Municipio "), QStringLiteral("TfrmMunicipio"), QStringLiteral("Municipios"),
         QStringLiteral("MUNICIPIOS"), QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"), &TDM::qrComboMunicipio,
         {{QStringLiteral("edtDescricao"), QStringLiteral("Zeta Teste"), kDescricao},
          {QStringLiteral("cboEstado"), QStringLiteral("BA"), QStringLiteral("O Campo Sigla deve ser preenchido")}},
         {},
         {QStringLiteral("HOSPITAL"), QStringLiteral("MUNICIPIOS")}},
        {QStringLiteral("Exame"), QStringLiteral("TfrmExames"), QStringLiteral("Exames"), QStringLiteral("EXAMES"),
         QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"), &TDM::qrComboExames,
         {{QStringLiteral("edtDescricao"), QStringLiteral("Zeta Teste"), kDescricao}},
         {{QStringLiteral("edtMetodo"), QStringLiteral("ELISA"), {}},
          {QStringLiteral("memSigClinico"), QStringLiteral("Marcador de teste"), {}}},
         {QStringLiteral("EXAMES")}},
        {QStringLiteral("Tipo Convênio"), QStringLiteral("TfrmTipoConvenio"), QStringLiteral("Tipos de Convênios"),
         QStringLiteral("CONVENIO_TIPO"), QStringLiteral("ID_TIPO_CONVENIO"), QStringLiteral("TIPO_CONVENIO"),
         &TDM::qrCboTipoConvenio,
         {{QStringLiteral("edtTipoConvenio"), QStringLiteral("Zeta Teste"),
           QStringLiteral("O Campo Tipo de Convenio deve ser preenchido")}},
         {},
         {QStringLiteral("CONVENIO_TIPO")}},
        {QStringLiteral("Tabela de Rejeição"), QStringLiteral("TfrmTabRejeicao"),
         QStringLiteral("Tabela de Rejeições/Intercorrência"), QStringLiteral("TABELAREJEICAO"),
         QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"), nullptr,
         {{QStringLiteral("edtDescricao"), QStringLiteral("Zeta Teste"), kDescricao},
          {QStringLiteral("cboSetor"), QStringLiteral("COLETA"), QStringLiteral("O Campo Setor deve ser preenchido")},
          {QStringLiteral("cboTipo"), QStringLiteral("NENHUM"), QStringLiteral("O Campo Tipo deve ser preenchido")}},
         {{QStringLiteral("edtCodigo"), QStringLiteral("X-1"), {}}},
         {QStringLiteral("TABELAREJEICAO")}},
        {QStringLiteral("Hospital"), QStringLiteral("TfrmHospital"), QStringLiteral("Hospital"), QStringLiteral("HOSPITAL"),
         QStringLiteral("CONTROLE"), QStringLiteral("HOSPITAL"), &TDM::qrComboHospital,
         {{QStringLiteral("edtHospital"), QStringLiteral("Zeta Teste"), QStringLiteral("O Campo Hospital deve ser preenchido")},
          {QStringLiteral("edtCNPJ"), QStringLiteral("13452018000176"), QStringLiteral("CNPJ Invalido ou não preenchido!")},
          {QStringLiteral("edtCep"), QStringLiteral("45600010"), QStringLiteral("O Campo Cep deve ser preenchido")},
          {QStringLiteral("edtEndereco"), QStringLiteral("Rua A, 1"), QStringLiteral("O Campo Endereco deve ser preenchido")},
          {QStringLiteral("edtBairro"), QStringLiteral("Centro"), QStringLiteral("O Campo Bairro deve ser preenchido")},
          {QStringLiteral("cboCidade"), QStringLiteral("Salvador-BA"), QStringLiteral("O Campo Cidade deve ser preenchido")},
          {QStringLiteral("edtDDD"), QStringLiteral("71"), QStringLiteral("O Campo DDD deve ser preenchido")},
          {QStringLiteral("edtTelefone1"), QStringLiteral("3333-0000"),
           QStringLiteral("O Campo Telefone 1 deve ser preenchido")},
          {QStringLiteral("edtContato1"), QStringLiteral("Maria"),
           QStringLiteral("O 1º Campo de Contato deve ser preenchido")}},
         {{QStringLiteral("memObs"), QStringLiteral("Atende 24 horas"), {}}},
         {QStringLiteral("HOSPITAL")}},
        // no menu command: the towns window opens it modally
        {QString(), QStringLiteral("TfrmEstado"), QStringLiteral("Estado"), QStringLiteral("ESTADO"),
         QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"), &TDM::qrComboEstado,
         {{QStringLiteral("edtDescricao"), QStringLiteral("Zeta Teste"), kDescricao},
          {QStringLiteral("edtSigla"), QStringLiteral("ZT"), QStringLiteral("O Campo Sigla deve ser preenchido")}},
         {},
         {QStringLiteral("HOSPITAL"), QStringLiteral("MUNICIPIOS"), QStringLiteral("ESTADO")},
         QStringLiteral("edtSigla")},
    };
    // A reference to the static list, so callers can hold a Membro reference for the whole test.
    return m;
}

// Linear search by class name. An unknown name ends the run through qFatal instead of returning a
// dangling reference.
const Membro &membro(const QString &janela)
{
    for (const Membro &m : membros())
        if (m.janela == janela)
            return m;
    qFatal("no member %s", qPrintable(janela));
}

// ---------------------------------------------------------------- driving the windows

QVariant valorNoBanco(db::Transaction &tr, const QString &sql, const QVariantList &args = {})
{
    // Arguments are bound by position as p0, p1 and so on, so the SQL must name them :p0, :p1 in
    // the same order.
    db::Query q(tr, sql);
    for (int i = 0; i < args.size(); ++i)
        q.setParam(QStringLiteral("p%1").arg(i), args[i]);
    q.open();
    // No row gives a null QVariant, which the tests use to prove that a deleted row is gone.
    return q.eof() ? QVariant() : q.value(0);
}

// What another workstation sees: committed rows only.
QVariant comitado(const QString &sql, const QVariantList &args = {})
{
    return valorNoBanco(DM->Transacao2, sql, args);
}

int linhas(const QString &tabela, db::Transaction &tr)
{
    // The table name is pasted into the text rather than bound, since a parameter cannot stand for
    // an identifier.
    return valorNoBanco(tr, QStringLiteral("select count(*) from %1").arg(tabela)).toInt();
}

// Setup helper: runs a statement on Transacao1 and commits retaining, so the data is visible to
// Transacao2 and to windows opened later.
void executa(const QString &sql)
{
    db::Query q(DM->Transacao1, sql);
    q.exec();
    DM->Transacao1.commitRetaining();
}

qint64 gerador(const QString &nome)
{
    // gen_id with a step of 0 reads a generator's current value without advancing it, and
    // rdb$database supplies the single row. The tests then predict the next keys as g + 1 and g +
    // 2.
    return valorNoBanco(DM->Transacao2, QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(nome)).toLongLong();
}

void tecla(QWidget *w, Qt::Key k, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    // The key goes to the focused child when it is visible, otherwise to the window itself, so
    // shortcuts such as F5 or F11 travel the same path as a user's keypress.
    QWidget *alvo = w->focusWidget() && w->focusWidget()->isVisible() ? w->focusWidget() : w;
    QTest::keyClick(alvo, k, mod);
}

QWidget *campo(QWidget *w, const QString &nome)
{
    // Warns instead of failing, so the caller's QVERIFY or QCOMPARE reports the missing field at
    // the step that needed it.
    auto *c = w->findChild<QWidget *>(nome);
    if (!c)
        qWarning("no field %s", qPrintable(nome));
    return c;
}

// Types into a field (replacing what it shows) or picks an item of a drop-down by its text.
void preenche(QWidget *c, const QString &valor)
{
    // QVERIFY in a void helper only returns from the helper, so a null field skips the typing and
    // the failure is recorded at this line.
    QVERIFY(c);
    // Focus first: the window reacts to keys on the focused field, and typing into a field is what
    // starts an edit.
    c->setFocus();
    if (auto *le = qobject_cast<QLineEdit *>(c)) {
        // Selecting everything makes the typed text replace the old value; an empty value is
        // written as a Delete over the selection.
        le->selectAll();
        if (valor.isEmpty())
            QTest::keyClick(le, Qt::Key_Delete);
        else
            QTest::keyClicks(le, valor);
    } else if (auto *pt = qobject_cast<QPlainTextEdit *>(c)) {
        pt->selectAll();
        QTest::keyClicks(pt, valor);
    } else if (auto *cb = qobject_cast<QComboBox *>(c)) {
        // Picks the item the way a user would, from the first item with Down presses, so the
        // window's own key and change handling runs. For an item at index 3 that is Home followed
        // by three Downs; the QCOMPARE then proves the walk landed on the text.
        const int alvo = cb->findText(valor);
        QVERIFY2(alvo >= 0, qPrintable(valor));
        QTest::keyClick(cb, Qt::Key_Home);
        for (int i = 0; i < alvo; ++i)
            QTest::keyClick(cb, Qt::Key_Down);
        QCOMPARE(cb->currentText(), valor);
    }
}

// The button states of browsing (tag 1 enabled, tag 0 disabled) or of editing.
void confereBotoes(TfrmCadastro *w, bool editando)
{
    // Save and give up are enabled only while editing; new, search and delete only while browsing.
    // The exit buttons and the search view's new button are checked in both states.
    QCOMPARE(w->btnSalvar->isEnabled(), editando);
    QCOMPARE(w->btnDesistir->isEnabled(), editando);
    QCOMPARE(w->btnIncluir->isEnabled(), !editando);
    QCOMPARE(w->btnLocalizar->isEnabled(), !editando);
    QCOMPARE(w->btnExcluir->isEnabled(), !editando);
    QVERIFY(w->btnSair->isEnabled());
    QVERIFY(w->btnIncluirLoc->isEnabled());
    QVERIFY(w->btnSairLoc->isEnabled());
}

bool listaTem(db::Dataset &lista, const QString &chave, const QVariant &valor)
{
    // fetchAll first, so rowCount covers every row and not just those fetched so far.
    lista.fetchAll();
    const int c = lista.fieldIndex(chave);
    for (int r = 0; r < lista.rowCount(); ++r)
        if (lista.valueAt(r, c) == valor)
            return true;
    return false;
}

int linhaDaChave(db::Dataset &ds, const QString &chave, const QVariant &valor)
{
    // Same scan as listaTem, but returns the row index, or -1 when the key is absent, so it can be
    // compared with a grid's current row.
    ds.fetchAll();
    const int c = ds.fieldIndex(chave);
    for (int r = 0; r < ds.rowCount(); ++r)
        if (ds.valueAt(r, c) == valor)
            return r;
    return -1;
}

// Opens a window from its menu command and runs the body on it (inside the
// window's own loop when the command opens it modally); closes it afterwards.
template <typename W = TfrmCadastro, typename F>
void comJanela(TfrmMenuPrincipal &menu, const QString &comando, const QString &classe, F corpo)
{
    // An empty command means the window has no menu entry; it is then opened modally straight from
    // the registry.
    QAction *a = comando.isEmpty() ? nullptr : menu.comando(comando);
    QVERIFY2(a || comando.isEmpty(), qPrintable(comando));
    bool rodou = false;
    // Queued before the trigger, this runs at the next event-loop turn: inside the window's own
    // loop when it opens modally, or once the trigger has returned for a modeless window.
    QTimer::singleShot(0, &menu, [&] {
        rodou = true;
        // A window of another type casts to null and fails the test instead of being driven as W.
        auto *w = qobject_cast<W *>(windowSlot(classe));
        if (w && QTest::qWaitForWindowActive(w))
            corpo(w);
        else
            QFAIL("the menu command opened no window");
        // Closes whatever still holds the slot, even after a failed body, so the next test does
        // not find the window open.
        if (QWidget *x = windowSlot(classe))
            x->close();
    });
    if (a)
        a->trigger();
    else
        openWindow(classe, &menu, OpenMode::Modal);
    // rodou proves that the body ran at all; the QTRY waits let a modeless window reach its turn
    // and let a deferred close finish.
    QTRY_VERIFY(rodou);
    QTRY_VERIFY(!windowSlot(classe));
}

// One database session with the main menu and the report module. Each test builds its own, so the
// data and the shared lists start fresh.
class Ambiente {
public:
    Ambiente()
    {
        env.startDM();
        // Registration happens once, here only; reinicia reopens the database module and the
        // windows but leaves the registry alone.
        registraJanelas();
        inicia();
    }
    ~Ambiente() { termina(); }
    // Used after executa has changed the tables directly, so the module and its shared lists are
    // read again from the new data.
    void reinicia()
    {
        termina();
        env.startDM();
        inicia();
    }
    TestEnv env;
    // Owned here; the global DMRel only points at it.
    std::unique_ptr<TDMRel> rel;
    std::unique_ptr<TfrmMenuPrincipal> menu;

private:
    void inicia()
    {
        rel = std::make_unique<TDMRel>();
        // The global is set before the main menu is built, since windows opened from the menu use
        // it.
        DMRel = rel.get();
        menu = std::make_unique<TfrmMenuPrincipal>(false);
    }
    // Menu first, then the global cleared, then the report module destroyed, so nothing is left
    // pointing at a freed module.
    void termina()
    {
        menu.reset();
        DMRel = nullptr;
        rel.reset();
    }
};

} // namespace

class TestCadastros : public QObject {
    Q_OBJECT
private slots:
    void everyLibraryRegistersItsWindowsUnderTheirClassNames()
    {
        TestEnv env;
        env.startDM();
        registraJanelas();
        QSet<QString> doMenu;
        // Collects every window class the main menu can open directly.
        for (const MenuGroup &g : menuPrincipal())
            for (const MenuCommand &c : g.commands)
                if (!c.window.isEmpty())
                    doMenu << c.window;
        const QStringList construidas = {
            "TfrmUsuarios", "TfrmExames", "TfrmHospital", "TfrmMedicos", "TfrmTabRejeicao", "TfrmCampanha",
            "TfrmConvenio", "TfrmTipoConvenio", "TfrmCordaPele", "TfrmEstadocivil", "TfrmMunicipio",
            "TfrmNacionalidade", "TfrmProfissao", "TfrmEstado", "TfrmPaciente", "TfrmDoacoes", "TfrmHistorico",
            "TfrmCarteiras", "TfrmEtiqueta_Sangria"};
        for (const QString &n : construidas) {
            QVERIFY2(isWindowRegistered(n), qPrintable(n));
            // the name the menu opens it by (the others are opened from a window: the history and the
            // donations from the person window, the states from the towns window)
            const QStringList deJanelas = {"TfrmHistorico", "TfrmDoacoes", "TfrmEstado"};
            // The two sides must differ: a window is either opened by the menu or opened from
            // another window, never both and never neither. For TfrmEstado, not in the menu and in
            // deJanelas, that gives false != true.
            QVERIFY2(doMenu.contains(n) != deJanelas.contains(n), qPrintable(n));
        }
        QCOMPARE(windowClassName<TfrmEstado>(), QStringLiteral("TfrmEstado"));
        // The shared base class stays out of the registry, so it can never be opened on its own.
        QVERIFY(!isWindowRegistered(QStringLiteral("TfrmCadastro"))); // the family's base is no window of the menu
    }

    void familia_data();
    void familia();
    // Reuses the family rows, so the empty-table test runs once for each member.
    void tabelaVaziaComecaNosDados_data() { familia_data(); }
    void tabelaVaziaComecaNosDados();
    void exclusaoDeRegistroEmUsoRecusada_data();
    void exclusaoDeRegistroEmUsoRecusada();
    void municipioLembraOEstado();
    void municipioAbreEstadosModal();
    void rejeicaoCodigosChaveEImpressao();
    void tipoConvenioChaveNoInicio();
    void hospitalSemCidadeNuncaListadoEFiltro();
    void hospitalCnpjMascarasEFalhaAoGravar();
    void examesEnterNaoQuebraLinha();
    void listasSeguemNaJanelaDaPessoa();
    void listaQueNaoReabreNaoDesfazAGravacao();
    void janelasAbremNaTelaSobreOPrincipal();
    void sairComLinhaEmEdicaoPergunta();
};

void TestCadastros::familia_data()
{
    // The row is named after the window class and carries the index into membros().
    QTest::addColumn<int>("membro");
    for (int i = 0; i < membros().size(); ++i)
        QTest::newRow(qPrintable(membros()[i].janela)) << i;
}

// new -> validations -> save -> Localizar -> edit -> save -> delete, with keys and button states.
void TestCadastros::familia()
{
    QFETCH(int, membro);
    const Membro &m = membros()[membro];
    // A fresh environment per row, so one member's rows and reloaded lists cannot affect the next.
    Ambiente a;
    MessageRecorder rec;
    // Counted on the committed view, the baseline that every later count is compared with.
    const int antes = linhas(m.tabela, DM->Transacao2);

    comJanela(*a.menu, m.menu, m.janela, [&](TfrmCadastro *w) {
        db::Dataset &ds = w->dados();
        QCOMPARE(w->windowTitle(), m.titulo);
        // Each window opens in the search view with the cursor in the search field and the browse
        // buttons on.
        QVERIFY(w->emPesquisa());
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->edtLocalizar));
        confereBotoes(w, false);

        // F5 in the search view: a new row in the data view, first field focused
        tecla(w, Qt::Key_F5);
        QVERIFY(w->emDados());
        QCOMPARE(ds.state(), db::Dataset::Insert);
        QCOMPARE(w->focusWidget(), campo(w, m.primeiroCampo()));
        confereBotoes(w, true);

        // each rule in turn: its message, its field focused, nothing written
        for (const Passo &p : m.validacoes) {
            rec.expect(MsgKind::Aviso, p.mensagem);
            tecla(w, Qt::Key_F11);
            QCOMPARE(rec.lastText(), p.mensagem);
            QCOMPARE(w->focusWidget(), campo(w, p.widget));
            QCOMPARE(ds.state(), db::Dataset::Insert);
            QCOMPARE(linhas(m.tabela, DM->Transacao1), antes);
            preenche(campo(w, p.widget), p.valor);
        }
        // Fields without a rule are filled only now, once every message has been seen.
        for (const Passo &p : m.demais)
            preenche(campo(w, p.widget), p.valor);

        // commands of the browse state do nothing while editing
        tecla(w, Qt::Key_F6);
        tecla(w, Qt::Key_F7);
        tecla(w, Qt::Key_F5);
        QVERIFY(w->emDados());
        QCOMPARE(ds.state(), db::Dataset::Insert);
        QCOMPARE(ds.value(m.colunaBusca).toString(), QStringLiteral("Zeta Teste"));

        // With every rule met, the same key saves the row.
        tecla(w, Qt::Key_F11);
        QCOMPARE(ds.state(), db::Dataset::Browse);
        confereBotoes(w, false);
        // The key exists only after the save has assigned it; the rest of the test follows the row
        // by this value.
        const QVariant chave = ds.value(m.chave);
        QVERIFY(!chave.isNull());
        QCOMPARE(linhas(m.tabela, DM->Transacao2), antes + 1); // committed
        QCOMPARE(comitado(QStringLiteral("select %1 from %2 where %3 = :p0").arg(m.colunaBusca, m.tabela, m.chave),
                          {chave})
                     .toString(),
                 QStringLiteral("Zeta Teste"));
        // The save must also reload the shared list that other windows' drop-downs read.
        if (m.lista)
            QVERIFY2(listaTem(DM->*m.lista, m.chave, chave), "the shared list was not reloaded");
        // The second grid shows the shared list, so its current row must be the saved one. This
        // dereferences m.lista, so it relies on each window that has this grid also having a
        // shared list.
        if (w->grdLista) {
            const int r = w->grdLista->currentIndex().row();
            QCOMPARE(linhaDaChave(DM->*m.lista, m.chave, chave), r);
        }

        // save and give up do nothing while browsing
        tecla(w, Qt::Key_F11);
        tecla(w, Qt::Key_F12);
        QVERIFY(w->emDados());

        // F6: the search view; Localizar positions by prefix, ignoring case
        tecla(w, Qt::Key_F6);
        QVERIFY(w->emPesquisa());
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->edtLocalizar));
        // Moving to the first row and checking it is another row makes the search's repositioning
        // observable.
        ds.first();
        QVERIFY(ds.value(m.chave) != chave);
        // Lower-case "zeta t" must land on "Zeta Teste": the match is by prefix and ignores case,
        // and the grid follows the dataset.
        QTest::keyClicks(w->edtLocalizar, QStringLiteral("zeta t"));
        QCOMPARE(ds.value(m.chave), chave);
        QCOMPARE(w->grdLocalizar->currentIndex().row(), ds.currentRow());
        // Return in the search field moves to the grid; Return in the grid opens that row in the
        // data view with its first field focused.
        QTest::keyClick(w->edtLocalizar, Qt::Key_Return);
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->grdLocalizar));
        QTest::keyClick(w->grdLocalizar, Qt::Key_Return);
        QVERIFY(w->emDados());
        QCOMPARE(ds.state(), db::Dataset::Browse);
        QCOMPARE(w->focusWidget(), campo(w, m.primeiroCampo()));
        if (w->grdLista) {
            QCOMPARE(w->grdLista->currentIndex().row(), linhaDaChave(DM->*m.lista, m.chave, chave));
            // a click on another row of the second grid shows that row
            const int outra = w->grdLista->currentIndex().row() == 0 ? 1 : 0;
            const QRect r = w->grdLista->visualRect(w->grdLista->model()->index(outra, 0));
            QTest::mouseClick(w->grdLista->viewport(), Qt::LeftButton, {}, r.center());
            // The expected key is read from the shared list at the clicked index, so the grid's
            // rows follow the list's order.
            const QVariant outraChave = (DM->*m.lista).valueAt(outra, (DM->*m.lista).fieldIndex(m.chave));
            QCOMPARE(ds.value(m.chave), outraChave);
            // Assumes the first validated field is a line edit, which holds for every member.
            auto *primeiro = qobject_cast<QLineEdit *>(campo(w, m.validacoes.first().widget));
            QCOMPARE(primeiro->text(), ds.value(m.colunaBusca).toString());
            // Returns to the saved row, so the edit below changes the test's own row and not a
            // seed row.
            QVERIFY(ds.locate(m.chave, chave));
        }

        // edit: typing starts it, F11 saves it
        preenche(campo(w, m.validacoes.first().widget), QStringLiteral("Zeta Teste Editado"));
        QCOMPARE(ds.state(), db::Dataset::Edit);
        confereBotoes(w, true);
        tecla(w, Qt::Key_F11);
        QCOMPARE(ds.state(), db::Dataset::Browse);
        QCOMPARE(comitado(QStringLiteral("select %1 from %2 where %3 = :p0").arg(m.colunaBusca, m.tabela, m.chave),
                          {chave})
                     .toString(),
                 QStringLiteral("Zeta Teste Editado"));

        // delete: No keeps the row, Yes removes it
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), false);
        tecla(w, Qt::Key_F7);
        QCOMPARE(linhas(m.tabela, DM->Transacao2), antes + 1);
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), true);
        tecla(w, Qt::Key_F7);
        QCOMPARE(linhas(m.tabela, DM->Transacao2), antes);
        // The key is selected by itself, so a null result means the row no longer exists.
        QVERIFY(comitado(QStringLiteral("select %1 from %2 where %1 = :p0").arg(m.chave, m.tabela), {chave}).isNull());
        // After the delete the dataset rests on another row, and the shared list no longer holds
        // the key.
        QVERIFY(ds.value(m.chave) != chave);
        if (m.lista)
            QVERIFY(!listaTem(DM->*m.lista, m.chave, chave));
    });
    // Compares the messages actually shown with the expectations registered during the test.
    CHECK_MESSAGES(rec);
}

void TestCadastros::tabelaVaziaComecaNosDados()
{
    QFETCH(int, membro);
    const Membro &m = membros()[membro];
    Ambiente a;
    // Deletes in the member's order, children first, then restarts, so the window opens on a table
    // that was empty from the start.
    for (const QString &t : m.limpar)
        executa(QStringLiteral("delete from %1").arg(t));
    a.reinicia();
    MessageRecorder rec;
    comJanela(*a.menu, m.menu, m.janela, [&](TfrmCadastro *w) {
        // An empty table opens straight in the data view, with the browse buttons on.
        QVERIFY(w->emDados());
        confereBotoes(w, false);
        // double click and Enter on the empty search grid open nothing
        tecla(w, Qt::Key_F6);
        QVERIFY(w->emPesquisa());
        // Return on the empty search grid opens nothing.
        QTest::keyClick(w->grdLocalizar, Qt::Key_Return);
        QVERIFY(w->emPesquisa());
        tecla(w, Qt::Key_F5);
        QVERIFY(w->emDados());
        QCOMPARE(w->dados().state(), db::Dataset::Insert);
        // Fills every field, checked ones and others alike, so the first F11 saves at once.
        for (const Passo &p : m.validacoes + m.demais)
            preenche(campo(w, p.widget), p.valor);
        tecla(w, Qt::Key_F11);
        QCOMPARE(w->dados().state(), db::Dataset::Browse);
        QCOMPARE(linhas(m.tabela, DM->Transacao2), 1);
        // the last row deleted: back to the search view where that goes
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), true);
        tecla(w, Qt::Key_F7);
        QCOMPARE(linhas(m.tabela, DM->Transacao2), 0);
        // After the last row is deleted, only Hospital and Tipo Convênio stay in the data view;
        // every other member goes back to the search view.
        const bool ficaNosDados = m.janela == QLatin1String("TfrmHospital") || m.janela == QLatin1String("TfrmTipoConvenio");
        QCOMPARE(w->emDados(), ficaNosDados);
    });
    CHECK_MESSAGES(rec);
}

void TestCadastros::exclusaoDeRegistroEmUsoRecusada_data()
{
    // Each row names a seed record that is still referenced elsewhere, found by typing the
    // lower-case prefix in procura.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("procura");
    QTest::newRow("town with hospitals") << QStringLiteral("Municipio ") << QStringLiteral("TfrmMunicipio")
                                         << QStringLiteral("MUNICIPIOS") << QStringLiteral("valdorim");
    QTest::newRow("state with towns") << QString() << QStringLiteral("TfrmEstado")
                                      << QStringLiteral("ESTADO") << QStringLiteral("bahia");
}

// The database refuses: the user is told, nothing is committed, and the window keeps working.
void TestCadastros::exclusaoDeRegistroEmUsoRecusada()
{
    QFETCH(QString, menu);
    QFETCH(QString, janela);
    QFETCH(QString, tabela);
    QFETCH(QString, procura);
    Ambiente a;
    MessageRecorder rec;
    const int antes = linhas(tabela, DM->Transacao2);
    comJanela(*a.menu, menu, janela, [&](TfrmCadastro *w) {
        db::Dataset &ds = w->dados();
        // Typing the prefix positions the list; Return opens that row.
        QTest::keyClicks(w->edtLocalizar, procura);
        QTest::keyClick(w->grdLocalizar, Qt::Key_Return);
        QVERIFY(w->emDados());
        const QVariant chave = ds.value(QStringLiteral("CONTROLE"));
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), true);
        // After Yes, the refusal from the database must reach the user as this alert.
        rec.expect(MsgKind::Alerta, kMsgRegistroEmUso);
        tecla(w, Qt::Key_F7);
        // Both transactions keep the count, so nothing was deleted, not even uncommitted.
        QCOMPARE(linhas(tabela, DM->Transacao2), antes);
        QCOMPARE(linhas(tabela, DM->Transacao1), antes);
        QCOMPARE(ds.value(QStringLiteral("CONTROLE")), chave);
        QVERIFY(w->emDados());
        confereBotoes(w, false);
        // the same row can still be changed and saved
        preenche(campo(w, QStringLiteral("edtDescricao")), QStringLiteral("Nome Novo"));
        tecla(w, Qt::Key_F11);
        QCOMPARE(comitado(QStringLiteral("select DESCRICAO from %1 where CONTROLE = :p0").arg(tabela), {chave}).toString(),
                 QStringLiteral("Nome Novo"));
    });
    CHECK_MESSAGES(rec);
}

void TestCadastros::municipioLembraOEstado()
{
    Ambiente a;
    MessageRecorder rec;
    // Keys looked up by abbreviation, so the test does not depend on how the seed data numbered
    // the states.
    const QVariant bahia = comitado(QStringLiteral("select CONTROLE from ESTADO where SIGLA = 'BA'"));
    const QVariant sergipe = comitado(QStringLiteral("select CONTROLE from ESTADO where SIGLA = 'SE'"));
    comJanela<TfrmMunicipio>(*a.menu, QStringLiteral("Municipio "), QStringLiteral("TfrmMunicipio"), [&](TfrmMunicipio *w) {
        // none right after opening
        tecla(w, Qt::Key_F5);
        // A freshly opened window has no state to suggest: no item picked and CODESTADO null.
        QCOMPARE(w->cboEstado->currentIndex(), -1);
        QVERIFY(w->qrMunicipio.value(QStringLiteral("CODESTADO")).isNull());
        preenche(w->edtDescricao, QStringLiteral("Zeta Um"));
        preenche(w->cboEstado, QStringLiteral("SE"));
        tecla(w, Qt::Key_F11);
        // the next new town starts with the state of the last one saved
        tecla(w, Qt::Key_F5);
        QCOMPARE(w->cboEstado->currentText(), QStringLiteral("SE"));
        QCOMPARE(w->qrMunicipio.value(QStringLiteral("CODESTADO")), sergipe);
        preenche(w->edtDescricao, QStringLiteral("Zeta Dois"));
        tecla(w, Qt::Key_F11);
        QCOMPARE(comitado(QStringLiteral("select CODESTADO from MUNICIPIOS where DESCRICAO = 'Zeta Dois'")), sergipe);
        // an edited town saved with another state changes the default too
        preenche(w->cboEstado, QStringLiteral("BA"));
        tecla(w, Qt::Key_F11);
        tecla(w, Qt::Key_F5);
        QCOMPARE(w->qrMunicipio.value(QStringLiteral("CODESTADO")), bahia);
        // Gives up the new row, so the window closes with nothing being typed.
        tecla(w, Qt::Key_F12);
    });
    // reopening the window forgets it
    comJanela<TfrmMunicipio>(*a.menu, QStringLiteral("Municipio "), QStringLiteral("TfrmMunicipio"), [&](TfrmMunicipio *w) {
        tecla(w, Qt::Key_F5);
        QCOMPARE(w->cboEstado->currentIndex(), -1);
        QVERIFY(w->qrMunicipio.value(QStringLiteral("CODESTADO")).isNull());
        tecla(w, Qt::Key_F12);
    });
    CHECK_MESSAGES(rec);
}

void TestCadastros::municipioAbreEstadosModal()
{
    Ambiente a;
    MessageRecorder rec;
    comJanela<TfrmMunicipio>(*a.menu, QStringLiteral("Municipio "), QStringLiteral("TfrmMunicipio"), [&](TfrmMunicipio *w) {
        tecla(w, Qt::Key_F5);
        preenche(w->edtDescricao, QStringLiteral("Zeta Cidade"));
        // The new abbreviation is absent before the state window is used.
        QVERIFY(w->cboEstado->findText(QStringLiteral("ZE")) < 0);
        bool modal = false;
        // Queued before the click, this runs inside the state window's own loop, since the click
        // does not return while that window is up. With no such window it returns early, modal
        // stays false and the check after the click fails.
        QTimer::singleShot(0, w, [&] {
            auto *e = qobject_cast<TfrmEstado *>(windowSlot(QStringLiteral("TfrmEstado")));
            if (!e)
                return;
            modal = e->isVisible() && e->windowModality() == Qt::ApplicationModal;
            tecla(e, Qt::Key_F5);
            preenche(e->edtSigla, QStringLiteral("ZE"));
            preenche(e->edtDescricao, QStringLiteral("Zeta Estado"));
            tecla(e, Qt::Key_F11);
            // Closing ends the state window's loop, so the click returns to the town window.
            e->close();
        });
        QTest::mouseClick(w->btnEstados, Qt::LeftButton);
        QVERIFY(modal);
        // the town being typed is still there, and the new state can be picked at once
        QCOMPARE(w->qrMunicipio.state(), db::Dataset::Insert);
        QCOMPARE(w->edtDescricao->text(), QStringLiteral("Zeta Cidade"));
        preenche(w->cboEstado, QStringLiteral("ZE"));
        tecla(w, Qt::Key_F11);
        QCOMPARE(comitado(QStringLiteral("select E.SIGLA from MUNICIPIOS M join ESTADO E on E.CONTROLE = M.CODESTADO "
                                         "where M.DESCRICAO = 'Zeta Cidade'"))
                     .toString(),
                 QStringLiteral("ZE"));
    });
    CHECK_MESSAGES(rec);
}

void TestCadastros::rejeicaoCodigosChaveEImpressao()
{
    Ambiente a;
    MessageRecorder rec;
    comJanela<TfrmTabRejeicao>(*a.menu, QStringLiteral("Tabela de Rejeição"), QStringLiteral("TfrmTabRejeicao"),
                               [&](TfrmTabRejeicao *w) {
        db::Dataset &ds = w->qrTabRejeicao;
        // a cancelled new reason still consumes a key
        const qint64 g = gerador(QStringLiteral("TABELAREJEICAO"));
        tecla(w, Qt::Key_F5);
        // F5 draws a key at once, and cancelling does not return it: the generator stays at g + 1
        // and the next new row gets g + 2.
        QCOMPARE(ds.value(QStringLiteral("CONTROLE")).toLongLong(), g + 1);
        tecla(w, Qt::Key_F12);
        QVERIFY(w->emPesquisa());
        QCOMPARE(gerador(QStringLiteral("TABELAREJEICAO")), g + 1);
        tecla(w, Qt::Key_F5);
        QCOMPARE(ds.value(QStringLiteral("CONTROLE")).toLongLong(), g + 2);

        // the drop-downs store codes; a typed code gives way to the key
        preenche(w->edtDescricao, QStringLiteral("Zeta Motivo"));
        // The typed code is overwritten by the key on save, so "ABC" never reaches the table.
        preenche(w->edtCodigo, QStringLiteral("ABC"));
        preenche(w->cboSetor, QStringLiteral("FRACIONAMENTO"));
        preenche(w->cboTipo, QStringLiteral("PROVISORIO"));
        tecla(w, Qt::Key_F11);
        QCOMPARE(ds.state(), db::Dataset::Browse);
        const QString chave = QString::number(g + 2);
        // The drop-downs store short codes and the code is the key. With g = 41 the expected value
        // is "FRA/P/43".
        QCOMPARE(comitado(QStringLiteral("select SETOR || '/' || TIPO || '/' || CODIGO from TABELAREJEICAO "
                                         "where CONTROLE = :p0"), {g + 2})
                     .toString(),
                 QStringLiteral("FRA/P/") + chave);
        QCOMPARE(w->edtCodigo->text(), chave);
        // and so does a code changed later
        preenche(w->edtCodigo, QStringLiteral("XYZ"));
        tecla(w, Qt::Key_F11);
        QCOMPARE(comitado(QStringLiteral("select CODIGO from TABELAREJEICAO where CONTROLE = :p0"), {g + 2}).toString(),
                 chave);
        // a reason shows its stored codes as their texts
        QVERIFY(ds.locate(QStringLiteral("SETOR"), QStringLiteral("TRI")));
        QCOMPARE(w->cboSetor->currentText(), QStringLiteral("TRIAGEM"));

        // the second search field positions by code
        tecla(w, Qt::Key_F6);
        QVERIFY(w->emPesquisa());
        // The first row starting with "15" in sector and description order is where typing "15" in
        // the code field must land.
        const QString codigo = comitado(QStringLiteral("select first 1 CODIGO from TABELAREJEICAO "
                                                       "where CODIGO starting with '15' order by SETOR, DESCRICAO"))
                                   .toString();
        QVERIFY(!codigo.isEmpty());
        QTest::keyClicks(w->edtLocalizarCodigo, QStringLiteral("15"));
        QCOMPARE(ds.value(QStringLiteral("CODIGO")).toString(), codigo);
        QTest::keyClick(w->edtLocalizarCodigo, Qt::Key_Return);
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->grdLocalizar));

        // F8 prints the list of reasons
        const int atual = ds.currentRow();
        // A non-modal preview lets F8 return, so the report can be read here.
        DMRel->Relatorio.setPreviewModal(false);
        tecla(w, Qt::Key_F8);
        ReportPreview *p = DMRel->Relatorio.lastPreview();
        QVERIFY(p);
        QStringList textos;
        for (int i = 0; i < p->pageCount(); ++i)
            textos += p->report().pageTexts(i);
        const QString tudo = textos.join(QLatin1Char('\n'));
        QVERIFY(tudo.contains(QStringLiteral("Zeta Motivo")));
        QVERIFY(tudo.contains(QStringLiteral("FRACIONAMENTO")));
        QVERIFY(tudo.contains(QStringLiteral("PROVISORIO")));
        // Counts exact page texts equal to the key: the new reason's code must be printed once as
        // its own item.
        QCOMPARE(textos.count(chave), 1);
        QCOMPARE(ds.currentRow(), atual); // printing leaves the list where it was
        p->close();

        // a deletion reopens the list
        QVERIFY(ds.locate(QStringLiteral("CONTROLE"), g + 2));
        QTest::keyClick(w->grdLocalizar, Qt::Key_Return);
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), true);
        tecla(w, Qt::Key_F7);
        QVERIFY(comitado(QStringLiteral("select CONTROLE from TABELAREJEICAO where CONTROLE = :p0"), {g + 2}).isNull());
        // After the delete the list is read again and rests on its first row, which must exist.
        QCOMPARE(ds.currentRow(), 0);
        QCOMPARE(ds.rowCount() > 0, true);
    });
    CHECK_MESSAGES(rec);
}

void TestCadastros::tipoConvenioChaveNoInicio()
{
    Ambiente a;
    MessageRecorder rec;
    comJanela<TfrmTipoConvenio>(*a.menu, QStringLiteral("Tipo Convênio"), QStringLiteral("TfrmTipoConvenio"),
                                [&](TfrmTipoConvenio *w) {
        // The menu opens this member modally, so comJanela runs the body inside its loop.
        QCOMPARE(w->windowModality(), Qt::ApplicationModal); // the menu opens it modally
        const qint64 g = gerador(QStringLiteral("ID_TIPO_CONVENIO"));
        tecla(w, Qt::Key_F5);
        // The key is drawn at F5, shown before saving and cannot be edited.
        QCOMPARE(w->edtCodigo->text(), QString::number(g + 1)); // shown before saving
        QVERIFY(w->edtCodigo->isReadOnly());
        tecla(w, Qt::Key_F12);
        tecla(w, Qt::Key_F5);
        // The cancelled key is not reused: the next new row shows g + 2.
        QCOMPARE(w->edtCodigo->text(), QString::number(g + 2)); // the cancelled one is gone
        preenche(w->edtTipoConvenio, QStringLiteral("Zeta Tipo"));
        tecla(w, Qt::Key_F11);
        QCOMPARE(comitado(QStringLiteral("select TIPO_CONVENIO from CONVENIO_TIPO where ID_TIPO_CONVENIO = :p0"), {g + 2})
                     .toString(),
                 QStringLiteral("Zeta Tipo"));
        // This window has no second grid, so the grid checks in familia are skipped for it.
        QVERIFY(w->grdLista == nullptr);
    });
    CHECK_MESSAGES(rec);
}

void TestCadastros::hospitalSemCidadeNuncaListadoEFiltro()
{
    Ambiente a;
    MessageRecorder rec;
    // Inserted directly and committed: one hospital without a town and one with CIDADE 2, the town
    // the test later finds under "Salvador-BA".
    executa(QStringLiteral("insert into HOSPITAL (CONTROLE, HOSPITAL, CNPJ) values (gen_id(HOSPITAL, 1), "
                           "'Aaa Sem Cidade', '13.452.018/0001-76')"));
    executa(QStringLiteral("insert into HOSPITAL (CONTROLE, HOSPITAL, CIDADE) values (gen_id(HOSPITAL, 1), "
                           "'Hospital de Salvador', 2)"));
    // The expected size of the list, since only hospitals with a town are listed.
    const int comCidade = comitado(QStringLiteral("select count(*) from HOSPITAL where CIDADE is not null")).toInt();
    comJanela<TfrmHospital>(*a.menu, QStringLiteral("Hospital"), QStringLiteral("TfrmHospital"), [&](TfrmHospital *w) {
        db::Dataset &ds = w->qrHospital;
        // Reads the names shown in the first column of the search grid's model.
        auto nomes = [&] {
            QStringList n;
            for (int r = 0; r < w->grdLocalizar->model()->rowCount(); ++r)
                n << w->grdLocalizar->model()->index(r, 0).data().toString();
            return n;
        };
        ds.fetchAll();
        QCOMPARE(ds.rowCount(), comCidade);
        QVERIFY(!nomes().contains(QStringLiteral("Aaa Sem Cidade")));
        // The hospital without a town is missing from the grid and cannot be found by its name
        // either.
        QVERIFY(!ds.locate(QStringLiteral("HOSPITAL"), QStringLiteral("Aaa"), true));

        // the town filter: hospitals of the chosen town only
        preenche(w->cboFiltroCidade, QStringLiteral("Salvador-BA"));
        QCOMPARE(nomes(), QStringList {QStringLiteral("Hospital de Salvador")});
        // F6 reopens the list with the filter still on
        QTest::keyClick(w->grdLocalizar, Qt::Key_Return);
        QVERIFY(w->emDados());
        tecla(w, Qt::Key_F6);
        QCOMPARE(nomes(), QStringList {QStringLiteral("Hospital de Salvador")});
        QCOMPARE(w->cboFiltroCidade->currentText(), QStringLiteral("Salvador-BA"));
        w->cboFiltroCidade->setFocus();
        // Home on the filter moves it to its empty first item, which lifts the filter and lists
        // every hospital that has a town again.
        QTest::keyClick(w->cboFiltroCidade, Qt::Key_Home);
        QCOMPARE(w->cboFiltroCidade->currentText(), QString());
        QCOMPARE(nomes().size(), comCidade);
        QVERIFY(!nomes().contains(QStringLiteral("Aaa Sem Cidade")));
    });
    CHECK_MESSAGES(rec);
}

void TestCadastros::hospitalCnpjMascarasEFalhaAoGravar()
{
    Ambiente a;
    MessageRecorder rec;
    // Town 900 is added and the module restarted, so it appears in the hospital window's town
    // list.
    executa(QStringLiteral("insert into MUNICIPIOS (CONTROLE, DESCRICAO, CODESTADO) values (900, 'Zeta Vila', 5)"));
    a.reinicia();
    const Membro &h = membro(QStringLiteral("TfrmHospital"));
    comJanela<TfrmHospital>(*a.menu, QStringLiteral("Hospital"), QStringLiteral("TfrmHospital"), [&](TfrmHospital *w) {
        db::Dataset &ds = w->qrHospital;
        const int antes = linhas(QStringLiteral("HOSPITAL"), DM->Transacao1);
        tecla(w, Qt::Key_F5);
        // Starts from the Hospital member's complete row, then makes the CNPJ wrong on purpose.
        for (const Passo &p : h.validacoes + h.demais)
            preenche(campo(w, p.widget), p.valor);
        // a CNPJ with one digit missing is refused
        preenche(w->edtCNPJ, QStringLiteral("1345201800017"));
        rec.expect(MsgKind::Aviso, QStringLiteral("CNPJ Invalido ou não preenchido!"));
        tecla(w, Qt::Key_F11);
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->edtCNPJ));
        QCOMPARE(ds.state(), db::Dataset::Insert);
        QCOMPARE(linhas(QStringLiteral("HOSPITAL"), DM->Transacao1), antes);
        // so is one with a wrong check digit
        preenche(w->edtCNPJ, QStringLiteral("13452018000177"));
        rec.expect(MsgKind::Aviso, QStringLiteral("CNPJ Invalido ou não preenchido!"));
        tecla(w, Qt::Key_F11);
        preenche(w->edtCNPJ, QStringLiteral("13452018000176"));

        // the town was deleted at another workstation meanwhile: the save fails and the row stays in edit
        preenche(w->cboCidade, QStringLiteral("Zeta Vila-BA"));
        {
            // The town goes away through the other transaction and is committed, so the hospital's
            // save below refers to a town that no longer exists. The block frees the query before
            // the save.
            db::Query q(DM->Transacao2, QStringLiteral("delete from MUNICIPIOS where CONTROLE = 900"));
            q.exec();
            DM->Transacao2.commitRetaining();
        }
        rec.expect(MsgKind::Alerta, QStringLiteral("Erro ao Gravar no banco de dados!"));
        tecla(w, Qt::Key_F11);
        // The failed save leaves the row in Insert with everything typed, and the edit buttons
        // still on.
        QCOMPARE(ds.state(), db::Dataset::Insert);
        QCOMPARE(linhas(QStringLiteral("HOSPITAL"), DM->Transacao2), antes);
        QCOMPARE(w->edtHospital->text(), QStringLiteral("Zeta Teste"));
        confereBotoes(w, true);
        // corrected, it saves; masked fields are stored as shown
        preenche(w->cboCidade, QStringLiteral("Salvador-BA"));
        tecla(w, Qt::Key_F11);
        QCOMPARE(ds.state(), db::Dataset::Browse);
        const QVariant chave = ds.value(QStringLiteral("CONTROLE"));
        // The masks are stored as shown: typed 13452018000176 and 45600010 come back as
        // "13.452.018/0001-76" and "45600-010", next to the key of the town picked.
        QCOMPARE(comitado(QStringLiteral("select CNPJ || ' ' || CEP || ' ' || CIDADE from HOSPITAL where CONTROLE = :p0"),
                          {chave})
                     .toString(),
                 QStringLiteral("13.452.018/0001-76 45600-010 2"));
        // a stored hospital shows its masked values back
        tecla(w, Qt::Key_F6);
        // A seed hospital opened from the list shows its stored values in masked form and its town
        // by name.
        QVERIFY(ds.locate(QStringLiteral("HOSPITAL"), QStringLiteral("Hospital Geral"), true));
        QTest::keyClick(w->grdLocalizar, Qt::Key_Return);
        QCOMPARE(w->edtCNPJ->text(), QStringLiteral("13.452.018/0001-76"));
        QCOMPARE(w->edtCep->text(), QStringLiteral("45600-010"));
        QCOMPARE(w->cboCidade->currentText(), QStringLiteral("Valdorim-BA"));
        // the deletion keeps the window where it is
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), true);
        // Deleting the new hospital keeps the window in the data view.
        QVERIFY(ds.locate(QStringLiteral("CONTROLE"), chave));
        tecla(w, Qt::Key_F7);
        QVERIFY(w->emDados());
    });
    CHECK_MESSAGES(rec);
}

void TestCadastros::examesEnterNaoQuebraLinha()
{
    Ambiente a;
    MessageRecorder rec;
    comJanela<TfrmExames>(*a.menu, QStringLiteral("Exame"), QStringLiteral("TfrmExames"), [&](TfrmExames *w) {
        // Exames has no second grid.
        QVERIFY(w->grdLista == nullptr);
        tecla(w, Qt::Key_F5);
        preenche(w->edtDescricao, QStringLiteral("Zeta"));
        // Enter moves on from each field, the multi-line one included
        QTest::keyClick(w->edtDescricao, Qt::Key_Return);
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->edtMetodo));
        preenche(w->memSigClinico, QStringLiteral("primeira"));
        // Return in the multi-line field also moves on, adding no line break, so the stored text
        // is exactly "primeira".
        QTest::keyClick(w->memSigClinico, Qt::Key_Return);
        QVERIFY(w->focusWidget() != w->memSigClinico);
        QCOMPARE(w->memSigClinico->toPlainText(), QStringLiteral("primeira"));
        tecla(w, Qt::Key_F11);
        QCOMPARE(comitado(QStringLiteral("select SIGCLINICO from EXAMES where DESCRICAO = 'Zeta'")).toString(),
                 QStringLiteral("primeira"));
    });
    CHECK_MESSAGES(rec);
}

// A town and a profession added while the person window is open can be picked there at
// once; what the person's fields showed stays.
void TestCadastros::listasSeguemNaJanelaDaPessoa()
{
    Ambiente a;
    MessageRecorder rec;
    // Opened modeless, so it stays open while the town and profession windows are used from the
    // menu.
    auto *p = qobject_cast<TfrmPaciente *>(openWindow(QStringLiteral("TfrmPaciente"), a.menu.get(), OpenMode::Show));
    QVERIFY(p);
    // F5 on the search field starts a new person; name and birthplace are typed before the detour.
    QTest::keyClick(p->edtLocRG, Qt::Key_F5);
    QCOMPARE(p->qrPacienteDoador.state(), db::Dataset::Insert);
    preenche(p->edtNome, QStringLiteral("PESSOA DA LISTA"));
    preenche(p->cboNaturalidade, QStringLiteral("Salvador - BA"));
    // Remembered so the town drop-down can later be shown to have grown by exactly one item.
    const int antes = p->cboMunicipio->count();
    QCOMPARE(p->cboMunicipio->findText(QStringLiteral("Zeta Nova - SE")), -1);

    comJanela<TfrmMunicipio>(*a.menu, QStringLiteral("Municipio "), QStringLiteral("TfrmMunicipio"), [&](TfrmMunicipio *w) {
        tecla(w, Qt::Key_F5);
        preenche(w->edtDescricao, QStringLiteral("Zeta Nova"));
        preenche(w->cboEstado, QStringLiteral("SE"));
        tecla(w, Qt::Key_F11);
    });
    comJanela(*a.menu, QStringLiteral("Profissão"), QStringLiteral("TfrmProfissao"), [&](TfrmCadastro *w) {
        tecla(w, Qt::Key_F5);
        preenche(campo(w, QStringLiteral("edtDescricao")), QStringLiteral("Zeta Oficio"));
        tecla(w, Qt::Key_F11);
    });
    // Checked here, before the person window is driven, so no message from the two windows is left
    // unchecked.
    CHECK_MESSAGES(rec);
    const QVariant cidade = comitado(QStringLiteral("select CONTROLE from MUNICIPIOS where DESCRICAO = 'Zeta Nova'"));
    const QVariant oficio = comitado(QStringLiteral("select CONTROLE from PROFISSAO where DESCRICAO = 'Zeta Oficio'"));
    QVERIFY(cidade.isValid() && oficio.isValid());

    // the person window was open all along: its lists now have them, and its row kept its values
    QVERIFY(p->isVisible());
    QCOMPARE(p->qrPacienteDoador.state(), db::Dataset::Insert);
    // The person window saw the new town without being reopened, and its row and fields kept their
    // values.
    QCOMPARE(p->cboMunicipio->count(), antes + 1);
    QCOMPARE(p->cboNaturalidade->currentText(), QStringLiteral("Salvador - BA"));
    QCOMPARE(p->edtNome->text(), QStringLiteral("PESSOA DA LISTA"));
    // Activated again so the key presses that pick the new items reach this window.
    p->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p));
    preenche(p->cboMunicipio, QStringLiteral("Zeta Nova - SE"));
    preenche(p->cboProfissao, QStringLiteral("Zeta Oficio"));
    // Picking the new items writes their keys into the person's row.
    QCOMPARE(p->qrPacienteDoador.value(QStringLiteral("MUNICIPIO")), cidade);
    QCOMPARE(p->qrPacienteDoador.value(QStringLiteral("PROFISSAO")), oficio);
    QCOMPARE(p->cboNaturalidade->currentText(), QStringLiteral("Salvador - BA"));
    // Cancels the new person, so nothing is saved, and closes the window.
    p->qrPacienteDoador.cancel();
    p->close();
    // Deletes the closed window now, while the database module it uses still exists.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CHECK_MESSAGES(rec);
}

// The shared lists are read again after the commit: if that fails, the save still
// stands and is not reported as failed.
void TestCadastros::listaQueNaoReabreNaoDesfazAGravacao()
{
    Ambiente a;
    MessageRecorder rec;
    // The list of professions shared with other windows; its query is saved so it can be restored
    // after the test.
    db::Dataset &lista = DM->qrComboProfissao;
    const QString sql = lista.selectSql();
    comJanela(*a.menu, QStringLiteral("Profissão"), QStringLiteral("TfrmProfissao"), [&](TfrmCadastro *w) {
        // Points the list at a table that does not exist, so reading it again after the commit
        // fails.
        lista.setSelectSql(QStringLiteral("select * from TABELA_QUE_NAO_EXISTE"));
        tecla(w, Qt::Key_F5);
        preenche(campo(w, QStringLiteral("edtDescricao")), QStringLiteral("Zeta Gravada"));
        tecla(w, Qt::Key_F11);
        // Even so, the save completes: the row leaves editing and New is enabled again.
        QVERIFY(!w->dados().isEditing());
        QVERIFY(w->btnIncluir->isEnabled());
    });
    CHECK_MESSAGES(rec); // no "Erro ao Gravar no banco de dados!"
    // The row was committed once.
    QCOMPARE(comitado(QStringLiteral("select count(*) from PROFISSAO where DESCRICAO = 'Zeta Gravada'")).toInt(), 1);
    // With the query restored, the list reads again and includes the saved row.
    lista.setSelectSql(sql);
    lista.open();
    QVERIFY(listaTem(lista, QStringLiteral("DESCRICAO"), QStringLiteral("Zeta Gravada")));
}

// Every window the menu opens through the registry opens inside the screen's free area
// (its title bar always reachable), over the main window, wherever the main window is.
void TestCadastros::janelasAbremNaTelaSobreOPrincipal()
{
    Ambiente a;
    MessageRecorder rec;
    // Any message is allowed, because the test only checks where each window opens.
    rec.allowAny(); // windows that find nothing to list may say so
    TfrmMenuPrincipal &menu = *a.menu;
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QRect livre = menu.screen()->availableGeometry();
    // the main window pushed towards the lower right corner, its middle still on the screen
    menu.move(livre.right() - menu.frameGeometry().width() / 2 - 40, livre.bottom() - menu.frameGeometry().height() / 2 - 30);
    const QPoint meio = menu.frameGeometry().center();
    QVERIFY(livre.contains(meio));
    QStringList vistas;
    // Checks one window against the free area: its top-left inside it, no overflow except by a
    // window too big to fit, and its frame over the main window's middle.
    auto confere = [&](QWidget *w, const QString &janela) {
        QVERIFY2(w, qPrintable(janela));
        const QRect r = w->frameGeometry();
        const QString onde = QStringLiteral("%1 at %2,%3 %4x%5 on %6,%7 %8x%9")
                                 .arg(janela).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                 .arg(livre.x()).arg(livre.y()).arg(livre.width()).arg(livre.height());
        QVERIFY2(livre.contains(r.topLeft()), qPrintable(onde));
        // a window that fits is wholly inside; a bigger one starts at the free area's edge
        QVERIFY2(r.width() > livre.width() ? r.left() == livre.left() : r.right() <= livre.right(), qPrintable(onde));
        QVERIFY2(r.height() > livre.height() ? r.top() == livre.top() : r.bottom() <= livre.bottom(), qPrintable(onde));
        QVERIFY2(r.contains(meio), qPrintable(onde));
        vistas << janela;
    };
    // Each registered window that the menu shows or opens modally is checked once. Repeats,
    // unregistered windows and TfrmAutoExclusao are skipped.
    for (const MenuGroup &g : menuPrincipal())
        for (const MenuCommand &c : g.commands) {
            // the voting station's window ends the program when it closes: it is placed like the others,
            // but closing it here would close the main window under the rest of the loop
            if ((c.mode != OpenMode::Show && c.mode != OpenMode::Modal) || !isWindowRegistered(c.window)
                || vistas.contains(c.window) || c.window == QLatin1String("TfrmAutoExclusao"))
                continue;
            const QString titulo = semAcelerador(c.title);
            // A modal window can only be checked from inside its own loop, so the check runs in
            // the callback; rodou proves that it ran.
            if (c.mode == OpenMode::Modal) {
                bool rodou = false;
                aux::abreDoMenu(menu, titulo, {c.tag}, [&](QWidget *w) {
                    rodou = true;
                    confere(w, c.window);
                });
                QVERIFY2(rodou, qPrintable(c.window));
            } else {
                QWidget *w = aux::abreDoMenu(menu, titulo, {c.tag});
                confere(w, c.window);
                if (w)
                    w->close();
            }
            // Waits until the window is gone before opening the next one.
            QTRY_VERIFY(!windowSlot(c.window));
        }
    // A sample of windows from across the menu must have been reached, so the loop did not skip
    // everything.
    for (const char *j : {"TfrmCordaPele", "TfrmHospital", "TfrmPaciente", "TfrmUsuarios", "TfrmCarteiras",
                          "TfrmEtiqueta_Sangria"})
        QVERIFY2(vistas.contains(QLatin1String(j)), j);
}

// "Sair" with a new row being typed asks before it is dropped; "No" keeps it.
void TestCadastros::sairComLinhaEmEdicaoPergunta()
{
    Ambiente a;
    MessageRecorder rec;
    const int antes = linhas(QStringLiteral("PROFISSAO"), DM->Transacao2);
    comJanela(*a.menu, QStringLiteral("Profissão"), QStringLiteral("TfrmProfissao"), [&](TfrmCadastro *w) {
        // Becomes null once the window is deleted, which is how the test sees that it really
        // closed.
        QPointer<TfrmCadastro> aberta(w);
        tecla(w, Qt::Key_F5);
        aux::digita(campo(w, QStringLiteral("edtDescricao")), QStringLiteral("Zeta Ofício"));
        // Answered No: the window and its new row stay.
        rec.expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
        QTest::mouseClick(w->btnSair, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QVERIFY(aberta && w->isVisible());
        QCOMPARE(w->dados().state(), db::Dataset::Insert);
        // Answered Yes: the row is dropped and the window goes away. The QTRY waits for the
        // deferred deletion.
        rec.expect(MsgKind::Confirma, kMsgDescartarAlteracoes, true);
        QTest::mouseClick(w->btnSair, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QTRY_VERIFY(!aberta);
    });
    // The dropped row was never committed.
    QCOMPARE(linhas(QStringLiteral("PROFISSAO"), DM->Transacao2), antes);
}

// Creates the application object the windows need and runs every slot of the class in declaration
// order.
QTEST_MAIN(TestCadastros)
#include "tst_cadastros.moc"
