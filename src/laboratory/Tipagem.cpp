/*
 * A window for typing donations in immunohematology: one page lists donations joined with the
 * donor's name, and a second page edits the typing fields of the current row through a DataBinder
 * on the same dataset, qrTipagem. Control runs from the list (refresh, filter by bag number or by
 * period, Enter or double-click) into abreBolsa, which either shows the row read-only or starts an
 * edit and may pre-fill it from the donor's earlier typing. Saving checks the values, asks for
 * confirmation, passes only the columns that differ from their old values to GravaTipagem inside
 * guardedWrite, then drops the local edit and reloads the waiting list. The state they share is
 * qrTipagem's current row and edit state, together with the page that pages shows; most actions do
 * nothing while the data page is up. A separate button imports an XML file and reloads the list
 * when something was imported.
 */
#include "Tipagem.h"
#include "ImportaTipagem.h"
#include "LaboratorioBanco.h"
#include "RegrasLaboratorio.h"

#include "core/DataBinding.h"
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The select and every condition end in a space, so abreLista can join select, condition and order
// by plain concatenation.
const QString kSelect = QStringLiteral(
    "select d.*, p.Nome from Doacoes d inner join PacienteDoador p on p.Controle = d.CodDoador ");
// The default list, used on opening, on F2, and after a save or import.
const QString kAguardando = QStringLiteral("where d.SColeta = 'L' and d.STipagem = 'AG' ");
// Unlike the other two conditions, this one does not limit STipagem, so bags already typed can be
// found here and are then opened read-only by abreBolsa.
const QString kPorBolsa = QStringLiteral("where d.SColeta <> 'AG' and d.NBolsa = :xNBolsa ");
// Keeps the waiting conditions and adds an inclusive date range on DataDoacao, taken from
// DataInicial and DataFinal.
const QString kPorPeriodo =
    QStringLiteral("where d.SColeta = 'L' and d.STipagem = 'AG' and d.DataDoacao between :xData1 and :xData2 ");
const QString kOrdem = QStringLiteral("order by d.NBolsa");

// The \r splits the alert into two lines.
const QString kMsgNaoRecepcionada =
    QStringLiteral("Atenção! Bolsa não recepcionada pelo setor!\rNão será possível prosseguir");
const QString kMsgErroSalvar = QStringLiteral("Erro ao salvar informações! Favor tente novamente.");

// Builds each toolbar button; NoFocus means a click leaves keyboard focus on the field being
// edited.
QToolButton *ferramenta(const QString &texto, QWidget *parent, const QString &nome)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(nome);
    b->setText(texto);
    b->setToolTip(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    b->setMinimumHeight(30);
    return b;
}

// Null becomes an empty string, so null and "" compare equal in alteracoes and in the checks
// before saving.
QString normaliza(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// A null reference reads as 0, so a choice that was never made fails the "<= 0" tests like an
// invalid code.
int codigo(const QVariant &v) { return v.isNull() ? 0 : v.toInt(); }
} // namespace

// A static hook shared by all instances; when it is set, SpeedButton5Click uses it instead of the
// file dialog.
TfrmTipagem::EscolheArquivo TfrmTipagem::escolheArquivo;

// The dataset works on DM->Transacao1, the same transaction that guardedWrite and GravaTipagem use
// when saving.
TfrmTipagem::TfrmTipagem(QWidget *parent) : WindowBase(parent), qrTipagem(DM->Transacao1)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmTipagem"));
    setWindowTitle(QStringLiteral("Imunohematologia"));
    qrTipagem.setObjectName(QStringLiteral("qrTipagem"));
    qrTipagem.setSelectSql(kSelect + kAguardando + kOrdem);
    // The table and its key CONTROLE let the dataset edit and refresh single DOACOES rows, even
    // though the select also reads PacienteDoador.
    qrTipagem.setTable(QStringLiteral("DOACOES"), {QStringLiteral("CONTROLE")});
    // Must exist before montaDados, which binds every data-page widget to it.
    m_binder = new DataBinder(qrTipagem, this);

    auto *barra = new QHBoxLayout;
    btnAtualizar = ferramenta(QStringLiteral("F2 - Atualizar"), this, QStringLiteral("btnAtualizar"));
    btnFiltrar = ferramenta(QStringLiteral("F4 - Filtrar"), this, QStringLiteral("btnFiltrar"));
    btnSalvar = ferramenta(QStringLiteral("F11 - Salvar"), this, QStringLiteral("btnSalvar"));
    btnDesistir = ferramenta(QStringLiteral("F12 - Desistir"), this, QStringLiteral("btnDesistir"));
    btnSair = ferramenta(QStringLiteral("ALT+F4 - Sair"), this, QStringLiteral("btnSair"));
    SpeedButton5 = ferramenta(QStringLiteral("Importar ImunoLab"), this, QStringLiteral("SpeedButton5"));
    for (QToolButton *b : {btnAtualizar, btnFiltrar, btnSalvar, btnDesistir, btnSair})
        barra->addWidget(b);
    barra->addStretch();
    // After the stretch, so the import button sits apart at the right end of the bar.
    barra->addWidget(SpeedButton5);

    pages = new QStackedWidget(this);
    // montaLista comes first, so the list is page 0; both must run before the event filters below,
    // which use their widgets.
    montaLista();
    montaDados();

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(barra);
    lay->addWidget(pages, 1);
    resize(900, 600);

    bindKey(Qt::Key_F2, btnAtualizar);
    bindKey(Qt::Key_F11, btnSalvar);
    bindKey(Qt::Key_F12, btnDesistir);
    watchDataset(&qrTipagem);
    connect(btnAtualizar, &QToolButton::clicked, this, &TfrmTipagem::btnAtualizarClick);
    connect(btnFiltrar, &QToolButton::clicked, this, &TfrmTipagem::btnFiltrarClick);
    connect(btnSalvar, &QToolButton::clicked, this, &TfrmTipagem::btnSalvarClick);
    connect(btnDesistir, &QToolButton::clicked, this, &TfrmTipagem::btnDesistirClick);
    connect(btnSair, &QToolButton::clicked, this, &QWidget::close);
    connect(SpeedButton5, &QToolButton::clicked, this, &TfrmTipagem::SpeedButton5Click);

    enterAsTab();
    // installed after the Enter rule, so these see their keys first
    NBolsa->installEventFilter(this);
    grdTipagem->installEventFilter(this);
    cboTipoSolubilidade->installEventFilter(this);
    // Every bound combo gets the filter, so Delete or Backspace can clear its field.
    for (QComboBox *c : m_camposCombo.keys())
        c->installEventFilter(this);

    {
        // Blocking signals keeps the default dates from checking F2 through the userDateChanged
        // connection, so F1 stays the active filter.
        const QSignalBlocker b1(DataInicial), b2(DataFinal);
        // The default period is the 30 days up to the system date, e.g. a system date of 31/03
        // gives 01/03 to 31/03.
        DataInicial->setDate(DM->DataSistema.addDays(-30));
        DataFinal->setDate(DM->DataSistema);
    }
    modoLista();
    // No message is shown if nothing is waiting.
    abreLista(kAguardando, false);
}

TfrmTipagem::~TfrmTipagem()
{
    // Any edit still open is dropped, not saved, when the window is destroyed.
    qrTipagem.cancel();
    qrTipagem.close();
}

void TfrmTipagem::montaLista()
{
    panGrade = new QWidget(pages);
    panGrade->setObjectName(QStringLiteral("panGrade"));
    auto *lay = new QVBoxLayout(panGrade);
    grdTipagem = new QTableView(panGrade);
    grdTipagem->setObjectName(QStringLiteral("grdTipagem"));
    // Columns 0 to 3 follow this order, and the section widths below refer to them by index.
    m_model = new db::DatasetModel(&qrTipagem, this);
    m_model->setColumns({{QStringLiteral("DATADOACAO"), QStringLiteral("Data")},
                         {QStringLiteral("COLTERMINO"), QStringLiteral("Termino")},
                         {QStringLiteral("NOME"), QStringLiteral("Doador")},
                         {QStringLiteral("NBOLSA"), QStringLiteral("Nº Bolsa ")}});
    grdTipagem->setModel(m_model);
    configuraGrade(grdTipagem);
    grdTipagem->verticalHeader()->setDefaultSectionSize(22);
    grdTipagem->horizontalHeader()->resizeSection(0, 100);
    grdTipagem->horizontalHeader()->resizeSection(1, 80);
    grdTipagem->horizontalHeader()->resizeSection(2, 480);
    lay->addWidget(grdTipagem, 1);
    connect(grdTipagem, &QTableView::doubleClicked, this, &TfrmTipagem::abreBolsa);
    // Keeps the dataset row in step with the grid, but never while editing, so moving the
    // selection can't move the row that is being typed.
    connect(grdTipagem->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        if (i.isValid() && !qrTipagem.isEditing() && i.row() != qrTipagem.currentRow())
            qrTipagem.setCurrentRow(i.row());
    });

    auto *filtro = new QGroupBox(QStringLiteral("Filtro"), panGrade);
    auto *g = new QGridLayout(filtro);
    F1 = new QRadioButton(QStringLiteral("No Bolsa"), filtro);
    F1->setObjectName(QStringLiteral("F1"));
    F2 = new QRadioButton(QStringLiteral("Período"), filtro);
    F2->setObjectName(QStringLiteral("F2"));
    // F1 is the default, so F4 filters by bag number unless a date has been picked.
    F1->setChecked(true);
    NBolsa = new QLineEdit(filtro);
    NBolsa->setObjectName(QStringLiteral("NBolsa"));
    // An empty field is valid here and toInt gives 0 for it when it becomes the xNBolsa parameter.
    NBolsa->setValidator(new QIntValidator(0, 999999999, NBolsa));
    NBolsa->setMaximumWidth(130);
    DataInicial = new QDateEdit(filtro);
    DataInicial->setObjectName(QStringLiteral("DataInicial"));
    DataFinal = new QDateEdit(filtro);
    DataFinal->setObjectName(QStringLiteral("DataFinal"));
    for (QDateEdit *d : {DataInicial, DataFinal}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    g->addWidget(F1, 0, 0);
    g->addWidget(NBolsa, 0, 1);
    g->addWidget(F2, 1, 0);
    g->addWidget(DataInicial, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("à"), filtro), 1, 2);
    g->addWidget(DataFinal, 1, 3);
    g->setColumnStretch(4, 1);
    lay->addWidget(filtro);
    // what is typed chooses its filter
    connect(NBolsa, &QLineEdit::textEdited, F1, [this] { F1->setChecked(true); });
    for (QDateEdit *d : {DataInicial, DataFinal})
        connect(d, &QDateEdit::userDateChanged, F2, [this] { F2->setChecked(true); });
    pages->addWidget(panGrade);
}

void TfrmTipagem::montaDados()
{
    panDados = new QWidget(pages);
    panDados->setObjectName(QStringLiteral("panDados"));
    auto *lay = new QVBoxLayout(panDados);

    // Header fields that show only: no focus, so Tab skips them, and modoDados leaves them out
    // when it enables the inputs.
    auto leitura = [this](const QString &nome) {
        auto *e = new QLineEdit(panDados);
        e->setObjectName(nome);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    auto *topo = new QHBoxLayout;
    edtNome = leitura(QStringLiteral("edtNome"));
    edtNBolsa = leitura(QStringLiteral("edtNBolsa"));
    edtNBolsa->setMaximumWidth(120);
    m_binder->bind(edtNome, QStringLiteral("NOME"));
    m_binder->bind(edtNBolsa, QStringLiteral("NBOLSA"));
    topo->addWidget(new QLabel(QStringLiteral("Doador"), panDados));
    topo->addWidget(edtNome, 1);
    topo->addWidget(new QLabel(QStringLiteral("Nº Bolsa"), panDados));
    topo->addWidget(edtNBolsa);
    lay->addLayout(topo);

    // A combo that shows DESCRICAO and stores CONTROLE from a lookup dataset; its field is also
    // recorded in m_camposCombo, which is what lets Delete clear it.
    auto lookup = [this](QWidget *pai, const QString &nome, const QString &campo, db::Dataset &lista) {
        auto *c = new QComboBox(pai);
        c->setObjectName(nome);
        m_binder->bindLookup(c, campo, lista, QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"));
        // Starts with no visible choice until the binder shows a row.
        c->setCurrentIndex(-1);
        m_camposCombo.insert(c, campo);
        return c;
    };
    // A combo with a fixed list from escolhasTipagem, bound straight to its field and recorded for
    // Delete like the lookups.
    auto escolhas = [this](QWidget *pai, const QString &nome, const QString &campo, const QStringList &itens) {
        auto *c = new QComboBox(pai);
        c->setObjectName(nome);
        c->addItems(itens);
        m_binder->bind(c, campo);
        c->setCurrentIndex(-1);
        m_camposCombo.insert(c, campo);
        return c;
    };
    auto fenotipo = [this](QWidget *pai, const QString &nome, const QString &campo) {
        auto *e = new QLineEdit(pai);
        e->setObjectName(nome);
        // With the validator below, a field holds at most one character: nothing, "+" or "-".
        e->setMaxLength(1);
        e->setMaximumWidth(36);
        e->setAlignment(Qt::AlignCenter);
        // only "+", "-" (and erasing)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?")), e));
        m_binder->bind(e, campo);
        return e;
    };

    auto *grade = new QGridLayout;
    // typing
    auto *grpTipagem = new QGroupBox(QStringLiteral("Tipagem"), panDados);
    auto *gt = new QGridLayout(grpTipagem);
    cboGrupo = lookup(grpTipagem, QStringLiteral("cboGrupo"), QStringLiteral("GRUPOSANGUINEO"), DM->qrCboGrupoSanguineo);
    cboFatorRH = lookup(grpTipagem, QStringLiteral("cboFatorRH"), QStringLiteral("FATORRH"), DM->qrCboFatorRH);
    cboDireta = lookup(grpTipagem, QStringLiteral("cboDireta"), QStringLiteral("GS_DIRETA"), DM->qrCboGrupoSanguineo);
    cboReversa = lookup(grpTipagem, QStringLiteral("cboReversa"), QStringLiteral("GS_REVERSA"), DM->qrCboGrupoSanguineo);
    gt->addWidget(new QLabel(QStringLiteral("Grupo Sanguineo"), grpTipagem), 0, 0);
    gt->addWidget(cboGrupo, 0, 1);
    gt->addWidget(new QLabel(QStringLiteral("Fator RH"), grpTipagem), 0, 2);
    gt->addWidget(cboFatorRH, 0, 3);
    gt->addWidget(new QLabel(QStringLiteral("Direta"), grpTipagem), 1, 0);
    gt->addWidget(cboDireta, 1, 1);
    gt->addWidget(new QLabel(QStringLiteral("Reversa"), grpTipagem), 1, 2);
    gt->addWidget(cboReversa, 1, 3);
    grade->addWidget(grpTipagem, 0, 0);

    auto *grpAnticorpo = new QGroupBox(QStringLiteral("Pesquisa de Anti-Corpo Irregular"), panDados);
    auto *ga = new QGridLayout(grpAnticorpo);
    cboAnticorpo1 = escolhas(grpAnticorpo, QStringLiteral("cboAnticorpo1"), QStringLiteral("ANTICORPO1"),
                             escolhasTipagem::anticorpo1());
    cboAnticorpo2 = escolhas(grpAnticorpo, QStringLiteral("cboAnticorpo2"), QStringLiteral("ANTICORPO2"),
                             escolhasTipagem::anticorpo2());
    ga->addWidget(new QLabel(QStringLiteral("I"), grpAnticorpo), 0, 0);
    ga->addWidget(cboAnticorpo1, 0, 1);
    ga->addWidget(new QLabel(QStringLiteral("II"), grpAnticorpo), 1, 0);
    ga->addWidget(cboAnticorpo2, 1, 1);
    ga->setColumnStretch(1, 1);
    grade->addWidget(grpAnticorpo, 0, 1);

    auto *grpDFraco = new QGroupBox(QStringLiteral("D Fraco"), panDados);
    auto *gd = new QHBoxLayout(grpDFraco);
    cboDFraco = escolhas(grpDFraco, QStringLiteral("cboDFraco"), QStringLiteral("DFRACO"), escolhasTipagem::dFraco());
    gd->addWidget(cboDFraco);
    grade->addWidget(grpDFraco, 1, 0);

    auto *grpSolubilidade = new QGroupBox(QStringLiteral("Teste de Solubilidade"), panDados);
    auto *gs = new QGridLayout(grpSolubilidade);
    cboTesteSolubilidade = escolhas(grpSolubilidade, QStringLiteral("cboTesteSolubilidade"),
                                    QStringLiteral("TESTESOLUBILIDADE"), escolhasTipagem::testeSolubilidade());
    cboTipoSolubilidade = escolhas(grpSolubilidade, QStringLiteral("cboTipoSolubilidade"),
                                   QStringLiteral("TIPOSOLUBILIDADE"), escolhasTipagem::tipoSolubilidade());
    gs->addWidget(new QLabel(QStringLiteral("Teste Solubilidade"), grpSolubilidade), 0, 0);
    gs->addWidget(cboTesteSolubilidade, 0, 1);
    gs->addWidget(new QLabel(QStringLiteral("Tipo"), grpSolubilidade), 0, 2);
    gs->addWidget(cboTipoSolubilidade, 0, 3);
    grade->addWidget(grpSolubilidade, 1, 1);

    auto *grpFenotipo = new QGroupBox(QStringLiteral("Fenotipagem"), panDados);
    auto *gf = new QHBoxLayout(grpFenotipo);
    edtK = fenotipo(grpFenotipo, QStringLiteral("edtK"), QStringLiteral("FT_K"));
    edtE1 = fenotipo(grpFenotipo, QStringLiteral("edtE1"), QStringLiteral("FT_E1"));
    edtC1 = fenotipo(grpFenotipo, QStringLiteral("edtC1"), QStringLiteral("FT_C1"));
    edtE2 = fenotipo(grpFenotipo, QStringLiteral("edtE2"), QStringLiteral("FT_E2"));
    edtC2 = fenotipo(grpFenotipo, QStringLiteral("edtC2"), QStringLiteral("FT_C2"));
    // Each label is shown before its field: edtE1 takes "e", edtC1 "c", edtE2 "E" and edtC2 "C".
    const QList<QPair<QString, QLineEdit *>> fenotipos = {{QStringLiteral("K"), edtK}, {QStringLiteral("e"), edtE1},
                                                         {QStringLiteral("c"), edtC1}, {QStringLiteral("E"), edtE2},
                                                         {QStringLiteral("C"), edtC2}};
    for (const auto &f : fenotipos) {
        gf->addWidget(new QLabel(f.first, grpFenotipo));
        gf->addWidget(f.second);
    }
    gf->addStretch();
    grade->addWidget(grpFenotipo, 2, 0);

    auto *grpAntigenos = new QHBoxLayout;
    auto *grpAntigenoC = new QGroupBox(QStringLiteral("Antigeno"), panDados);
    auto *gc = new QHBoxLayout(grpAntigenoC);
    cboAntigenoC = escolhas(grpAntigenoC, QStringLiteral("cboAntigenoC"), QStringLiteral("IMUNO_ANTIGINO_C"),
                            escolhasTipagem::antigeno());
    gc->addWidget(new QLabel(QStringLiteral("Antigeno-C"), grpAntigenoC));
    gc->addWidget(cboAntigenoC, 1);
    auto *grpAntigenoE = new QGroupBox(QStringLiteral("Antigeno"), panDados);
    auto *ge = new QHBoxLayout(grpAntigenoE);
    cboAntigenoE = escolhas(grpAntigenoE, QStringLiteral("cboAntigenoE"), QStringLiteral("IMUNO_ANTIGINO_E"),
                            escolhasTipagem::antigeno());
    ge->addWidget(new QLabel(QStringLiteral("Antigeno-E"), grpAntigenoE));
    ge->addWidget(cboAntigenoE, 1);
    grpAntigenos->addWidget(grpAntigenoC);
    grpAntigenos->addWidget(grpAntigenoE);
    grade->addLayout(grpAntigenos, 2, 1);

    auto *grpHemolisinas = new QGroupBox(QStringLiteral("Hemolisinia"), panDados);
    auto *gh = new QHBoxLayout(grpHemolisinas);
    cboHemolisinas = escolhas(grpHemolisinas, QStringLiteral("cboHemolisinas"), QStringLiteral("IMUNO_HML"),
                              escolhasTipagem::hemolisinas());
    gh->addWidget(cboHemolisinas);
    grade->addWidget(grpHemolisinas, 3, 1);

    auto *grpObs = new QGroupBox(QStringLiteral("Observações"), panDados);
    auto *go = new QVBoxLayout(grpObs);
    memObservacoes = new QPlainTextEdit(grpObs);
    memObservacoes->setObjectName(QStringLiteral("memObservacoes"));
    memObservacoes->setTabChangesFocus(true);
    m_binder->bind(memObservacoes, QStringLiteral("GS_OBSERVACOES"));
    go->addWidget(memObservacoes);
    // Observations span two grid rows in the left column.
    grade->addWidget(grpObs, 3, 0, 2, 1);
    grade->setColumnStretch(0, 1);
    grade->setColumnStretch(1, 1);
    lay->addLayout(grade);
    lay->addStretch();

    // the order Tab and Enter follow
    QList<QWidget *> ordem = {cboGrupo, cboFatorRH, cboDireta, cboReversa, cboAnticorpo1, cboAnticorpo2, cboDFraco,
                              cboTesteSolubilidade, cboTipoSolubilidade, edtK, edtE1, edtC1, edtE2, edtC2,
                              memObservacoes, cboAntigenoC, cboAntigenoE, cboHemolisinas};
    // Chains each widget to the next: 18 widgets give 17 setTabOrder calls.
    for (int i = 0; i + 1 < ordem.size(); ++i)
        setTabOrder(ordem[i], ordem[i + 1]);
    pages->addWidget(panDados);
}

// Which page is showing decides the mode; the list actions and save check it first.
bool TfrmTipagem::emDados() const { return pages->currentWidget() == panDados; }

// In list mode only refresh and filter are enabled, and focus returns to the grid.
void TfrmTipagem::modoLista()
{
    pages->setCurrentWidget(panGrade);
    btnAtualizar->setEnabled(true);
    btnFiltrar->setEnabled(true);
    btnSalvar->setEnabled(false);
    btnDesistir->setEnabled(false);
    grdTipagem->setFocus();
}

// Enables or disables every combo, memo and line edit on the data page apart from the two header
// fields; when editavel is false, only Desistir stays usable.
void TfrmTipagem::modoDados(bool editavel)
{
    pages->setCurrentWidget(panDados);
    btnAtualizar->setEnabled(false);
    btnFiltrar->setEnabled(false);
    btnSalvar->setEnabled(editavel);
    btnDesistir->setEnabled(true);
    for (QWidget *w : panDados->findChildren<QWidget *>())
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QPlainTextEdit *>(w)
            || (qobject_cast<QLineEdit *>(w) && w != edtNome && w != edtNBolsa))
            w->setEnabled(editavel);
    if (editavel)
        cboGrupo->setFocus();
    else
        setFocus(); // nothing to type: the keys still reach the window (F12)
}

// Cancels any edit before closing, then rebuilds the query from the chosen condition.
void TfrmTipagem::abreLista(const QString &condicao, bool mensagemSeVazia)
{
    try {
        qrTipagem.cancel();
        qrTipagem.close();
        qrTipagem.setSelectSql(kSelect + condicao + kOrdem);
        // All three parameters are set on every call, whatever the condition; an empty bag number
        // is sent as 0.
        qrTipagem.setParam(QStringLiteral("xNBolsa"), NBolsa->text().trimmed().toInt());
        qrTipagem.setParam(QStringLiteral("xData1"), DataInicial->date());
        qrTipagem.setParam(QStringLiteral("xData2"), DataFinal->date());
        qrTipagem.open();
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
        return;
    }
    // The first row is selected whenever there are rows; the empty-result message appears only
    // when the caller asks for it, and then focus is not moved.
    const bool vazia = qrTipagem.isEmpty();
    if (!vazia)
        grdTipagem->selectRow(0);
    if (mensagemSeVazia && vazia) {
        msgAviso(kMsgBolsaIndisponivelTipagem);
        return;
    }
    grdTipagem->setFocus();
}

void TfrmTipagem::btnAtualizarClick()
{
    // The keys stay bound on the data page, so the click is ignored there rather than reloading
    // under an open edit.
    if (emDados())
        return;
    abreLista(kAguardando, false);
}

void TfrmTipagem::btnFiltrarClick()
{
    if (emDados())
        return;
    // F1 filters by bag number, otherwise by period; an empty result shows a message.
    abreLista(F1->isChecked() ? kPorBolsa : kPorPeriodo, true);
}

void TfrmTipagem::abreBolsa()
{
    // Does nothing on the data page or when there is no row to open.
    if (emDados() || !qrTipagem.isOpen() || qrTipagem.isEmpty())
        return;
    const QModelIndex atual = grdTipagem->currentIndex();
    // The grid's current index wins over the dataset's row, since the row sync is skipped in some
    // cases.
    if (atual.isValid())
        qrTipagem.setCurrentRow(atual.row());
    try {
        // A failed refresh is ignored and the row is opened as it was read.
        qrTipagem.refreshRow(); // what another workstation did since the list was read
    } catch (const db::DbError &) {
    }
    // A waiting bag that has no RECEPCAO_IMUNO value is blocked with an alert and is not opened.
    const bool aguardando = qrTipagem.value(QStringLiteral("STIPAGEM")).toString() == QLatin1String(kStatusAguardando);
    if (aguardando && qrTipagem.value(QStringLiteral("RECEPCAO_IMUNO")).isNull()) {
        msgAlerta(kMsgNaoRecepcionada);
        return;
    }
    if (!aguardando) {
        modoDados(false); // already typed: shown only
        return;
    }
    // The edit starts before the proposal, so the proposed values go into the edited row.
    qrTipagem.edit();
    // The earlier typing is proposed only when both group and RH are empty (null or <= 0), so
    // values already in the row are kept.
    if (codigo(qrTipagem.value(QStringLiteral("GRUPOSANGUINEO"))) <= 0
        && codigo(qrTipagem.value(QStringLiteral("FATORRH"))) <= 0)
        propoeTipagemAnterior();
    modoDados(true);
}

// Fills a few fields from the donor's earlier typing found by TipagemAnteriorDoDoador; a database
// error or no result leaves the row as it is.
void TfrmTipagem::propoeTipagemAnterior()
{
    std::optional<TipagemAnterior> t;
    try {
        t = TipagemAnteriorDoDoador(DM->Transacao1, qrTipagem.value(QStringLiteral("CODDOADOR")).toInt(),
                                    qrTipagem.value(QStringLiteral("CONTROLE")).toInt());
    } catch (const db::DbError &) {
        return; // only a proposal
    }
    if (!t)
        return;
    // the antibody screenings are not carried over
    auto propoe = [this](const char *campo, const QVariant &v, bool codigoRef) {
        // Empty values are skipped: null, codes <= 0, and blank text, so a proposal never blanks a
        // field.
        if (v.isNull() || (codigoRef && v.toInt() <= 0) || (!codigoRef && v.toString().trimmed().isEmpty()))
            return;
        qrTipagem.setValue(QLatin1String(campo), v);
    };
    propoe("GRUPOSANGUINEO", t->grupo, true);
    propoe("FATORRH", t->fatorRh, true);
    propoe("DFRACO", t->dFraco, false);
    propoe("TESTESOLUBILIDADE", t->testeSolubilidade, false);
    propoe("TIPOSOLUBILIDADE", t->tipoSolubilidade, false);
}

// Lists the typing columns whose value differs from the old one; it is empty when no edit is open,
// and columns that the dataset lacks are skipped.
QList<QPair<QString, QVariant>> TfrmTipagem::alteracoes() const
{
    QList<QPair<QString, QVariant>> out;
    if (!qrTipagem.isEditing())
        return out;
    for (const QString &c : colunasTipagem()) {
        if (qrTipagem.fieldIndex(c) < 0)
            continue;
        const QVariant novo = qrTipagem.value(c);
        // Compared after normaliza, so null to "" is not a change; a field cleared from "X" to ""
        // is listed with a null value, so blanks are saved as null.
        if (normaliza(novo) != normaliza(qrTipagem.oldValue(c)))
            out.append({c, normaliza(novo).isEmpty() ? QVariant() : novo});
    }
    return out;
}

// True only when at least one column differs, so opening a row and leaving it unchanged counts as
// nothing pending.
bool TfrmTipagem::hasPendingEdits() const { return !alteracoes().isEmpty(); }

// Turns the field reported by a failed check into focus on its combo; Nenhum leaves focus where it
// is.
void TfrmTipagem::focaCampo(int campo)
{
    switch (CampoTipagem(campo)) {
    case CampoTipagem::Grupo: cboGrupo->setFocus(); break;
    case CampoTipagem::FatorRh: cboFatorRH->setFocus(); break;
    case CampoTipagem::TesteSolubilidade: cboTesteSolubilidade->setFocus(); break;
    case CampoTipagem::Nenhum: break;
    }
}

void TfrmTipagem::btnSalvarClick()
{
    // Nothing is saved from the list page or from a read-only row, where no edit was started.
    if (!emDados() || !qrTipagem.isEditing())
        return;
    const db::Dataset &d = qrTipagem;
    const VerificacaoTipagem v = verificaTipagem(codigo(d.value(QStringLiteral("GRUPOSANGUINEO"))),
                                                 codigo(d.value(QStringLiteral("FATORRH"))),
                                                 normaliza(d.value(QStringLiteral("TESTESOLUBILIDADE"))));
    // On a failed check the warning names the problem and focus goes to the field to correct.
    if (!v.ok()) {
        msgAviso(v.mensagem);
        focaCampo(int(v.campo));
        return;
    }
    const DecisaoSolubilidade decisao = decideSolubilidade(normaliza(d.value(QStringLiteral("TESTESOLUBILIDADE"))),
                                                           normaliza(d.value(QStringLiteral("TIPOSOLUBILIDADE"))));
    // The question shows the combos' displayed text, not the stored codes, plus the line chosen
    // for solubility.
    if (!msgConfirma(perguntaConfirmaTipagem(cboGrupo->currentText(), cboFatorRH->currentText(), decisao.linha)))
        return;
    // Key and changes are taken before the write; the lambda captures them by reference and runs
    // inside guardedWrite.
    const int controle = d.value(QStringLiteral("CONTROLE")).toInt();
    const auto mudancas = alteracoes();
    const bool gravou = guardedWrite(DM->Transacao1, kMsgErroSalvar, [&] {
        GravaTipagem(DM->Transacao1, controle, mudancas, decisao.status, DM->DataSistema, DM->CodUsuarioLogado);
    });
    if (!gravou)
        return; // the entry stays open
    // The write went through GravaTipagem rather than through the dataset, so the local edit is
    // dropped and the reload below shows what was stored.
    qrTipagem.cancel();
    // printed after the commit
    if (decisao.status == QLatin1String(kStatusAguardando) && msgConfirma(QStringLiteral("Deseja imprimir Laudo?"))) {
        // The report object is created on first use and kept for later prints.
        if (!m_laudos)
            m_laudos = std::make_unique<RelLaudos>();
        m_laudos->imprimeLaudoSolubilidade(controle);
    }
    modoLista();
    abreLista(kAguardando, false);
}

void TfrmTipagem::btnDesistirClick()
{
    // Also used for read-only rows, where there is no edit to cancel; the list is not reloaded.
    qrTipagem.cancel();
    modoLista();
}

void TfrmTipagem::SpeedButton5Click()
{
    // The folder "Importar" under the filesystem root, e.g. "C:/Importar" on Windows or
    // "/Importar" on Unix.
    const QString pasta = QDir::rootPath() + QStringLiteral("Importar");
    const QString arquivo = escolheArquivo
        ? escolheArquivo(this, pasta)
        : QFileDialog::getOpenFileName(this, QStringLiteral("Importar ImunoLab"), pasta,
                                       QStringLiteral("Arquivos XML (*.xml);;Todos os arquivos (*)"));
    // An empty path means the dialog was closed without choosing a file.
    if (arquivo.isEmpty())
        return;
    ParametrosImportacaoTipagem p;
    p.codigoUnidade = DM->config.codigoLaboratorio;
    p.operador = DM->CodUsuarioLogado;
    p.dataSistema = DM->DataSistema;
    // The import runs on the DM->Cruorix connection, not on Transacao1.
    const ResultadoImportacaoTipagem r = ImportaTipagem(DM->Cruorix, arquivo, p);
    // Reloads only on the list page, so an edit that is open is not disturbed.
    if (r.importado && !emDados())
        abreLista(kAguardando, false);
}

bool TfrmTipagem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Counts as Enter only with no modifier other than the keypad one.
        const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier);
        if (enter && watched == NBolsa) {
            btnFiltrarClick();
            // Consumed, so the Enter-as-Tab rule does not also move focus.
            return true;
        }
        if (enter && watched == grdTipagem) {
            abreBolsa();
            return true;
        }
        // Delete clears a choice
        if (auto *c = qobject_cast<QComboBox *>(watched); c && m_camposCombo.contains(c)
            && (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace) && qrTipagem.isEditing()) {
            qrTipagem.setValue(m_camposCombo.value(c), QVariant());
            return true;
        }
    }
    // Entering the type combo while the test is "Negativo" warns and sends focus back to the test
    // combo.
    if (event->type() == QEvent::FocusIn && watched == cboTipoSolubilidade && qrTipagem.isEditing()
        && normaliza(qrTipagem.value(QStringLiteral("TESTESOLUBILIDADE"))) == QLatin1String("Negativo")) {
        msgAviso(QStringLiteral("Não é possível selecionar Opção!"));
        cboTesteSolubilidade->setFocus();
        // Returns false, so the focus event is still delivered before focus moves back.
        return false;
    }
    return WindowBase::eventFilter(watched, event);
}
