/*
 * Lets a user find a patient, open or start one of their transfusion records and list, add, change
 * or delete its bags, on three tabs. m_estado tracks the record and m_estadoLinha the entry-panel
 * line, each Consulta, Edicao or Insercao, while m_carregando mutes change handlers during fills.
 * Loading snapshots the form in m_original so a save writes only the columns iguais finds changed.
 * Each write runs in guardedWrite on DM->Transacao1; line updates and deletes are conditional on
 * the situation they read, and stock moves go through GravaSituacaoEstoque. Products open only on
 * a saved record not being edited.
 */
#include "Transfusoes.h"
#include "core/LeituraBolsa.h"

#include "EtiqTransfusoes.h"
#include "ExportaTransfusao.h"
#include "FichaTransfusional.h"
#include "TransfusaoBanco.h"
#include "core/DataModule.h"
#include "core/Funcoes.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "core/Ui.h"
#include "db/Query.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Display format for dates in labels, grids and typed fields; it matches the 99/99/9999 mask that
// campoData sets.
const QString kFmtData = QStringLiteral("dd/MM/yyyy");

// The record's columns this window writes, beside its key, patient, start and situation.
const QStringList kColunas = {
    "HOSPITAL", "ENFERMARIALEITO", "PRONTUARIO", "CONVENIO", "MATRICULA", "VALIDADE", "MEDICO", "CID",
    "DATATRANSFUSAO", "ANTICORPO1", "ANTICORPO2", "REACOESTRANSF", "PRODUTO_CH", "PRODUTO_CP", "PRODUTO_PF",
    "PRODUTO_CRIO", "PRODUTO_CP_AFERESE", "TIPO_TRANSFUSAO", "TIPO_TRANSFUSAO2", "MAE_GRUPOSANGUINEO",
    "MAE_FATORRH", "MAE_DFRACO", "MAE_ANTICORPO1", "MAE_ANTICORPO2", "PROC_FRAC_RN", "PROC_LAVAGEM",
    "PROC_FILTRADA", "FT_K", "FT_E1", "FT_C1", "FT_E2", "FT_C2", "IAI", "OBS"};

// The Trans_Produto columns a line writes besides its keys. Joined with ", " they name the insert
// columns, and joined with ", :" after a leading ':' they name its parameters, e.g. "PROVACRUZADA,
// TESTEHEMOLISE" and ":PROVACRUZADA, :TESTEHEMOLISE", so each parameter carries its column's name.
const QStringList kColunasLinha = {"PROVACRUZADA", "TESTEHEMOLISE", "SITUACAO", "CODRESPONSAVEL1", "DATAPC",
                                   "CODRESPONSAVEL2", "RESPONSAVEL_LIBERACAO", "POOL"};

// Parses the field's text with LeDataDigitada; callers test isValid and store null when the result
// is invalid.
QDate leData(const QLineEdit *e)
{
    return LeDataDigitada(e->text());
}

// A null column clears the field; any other value is shown as a date in kFmtData.
void poeData(QLineEdit *e, const QVariant &v)
{
    e->setText(v.isNull() ? QString() : v.toDate().toString(kFmtData));
}

// A date field whose mask admits only digits in the dd/MM/yyyy shape, with '_' marking blank
// positions.
QLineEdit *campoData(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setInputMask(QStringLiteral("99/99/9999;_"));
    return e;
}

// Reads the chosen item's stored value, or null when nothing is chosen (index -1) or the item
// carries no value, as the blank first item does, so both cases read the same.
QVariant dadoCombo(const QComboBox *c)
{
    const QVariant v = c->currentData();
    return (c->currentIndex() < 0 || !v.isValid() || v.isNull()) ? QVariant() : v;
}

// Null selects nothing; a value not among the items also gives index -1 through findData, so an
// unknown stored value shows blank and reads back as null.
void poeCombo(QComboBox *c, const QVariant &v)
{
    c->setCurrentIndex(v.isNull() ? -1 : c->findData(v));
}

// A drop-down of fixed texts stored as themselves; the first item empty when allowed.
QComboBox *comboTextos(const QStringList &itens, QWidget *parent, bool vazio = true)
{
    auto *c = new QComboBox(parent);
    // The blank item carries a null value so dadoCombo reads it as no choice.
    if (vazio)
        c->addItem(QString(), QVariant());
    for (const QString &i : itens)
        c->addItem(i, i);
    return c;
}

// A drop-down over a lookup query: column 1 shown, column 0 stored.
QComboBox *comboConsulta(const QString &sql, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->addItem(QString(), QVariant());
    // Runs on DM->Transacao1 while the window is built, so the list holds the rows present at that
    // moment.
    db::Query q(DM->Transacao1, sql);
    for (q.open(); !q.eof(); q.next())
        c->addItem(q.value(1).toString(), q.value(0));
    return c;
}

// Null becomes an empty string; anything else is its text without surrounding spaces.
QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }

// The equality used to find changed columns. A null equals another null or a value whose text is
// blank: null and "  " are equal, null and "0" are not. Dates compare as dates; everything else by
// trimmed text, so 1 and "1" are equal.
bool iguais(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() || (texto(a).isEmpty() && texto(b).isEmpty());
    // When either side is a QDate both sides go through toDate, so a value read from the database
    // still matches the widget's QDate.
    if (a.metaType().id() == QMetaType::QDate || b.metaType().id() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString().trimmed() == b.toString().trimmed();
}

} // namespace

// Builds the command column and the three tabs; the record tab stays disabled and "Novo" hidden
// until a patient is found and a record is loaded or started.
TfrmTransfusoes::TfrmTransfusoes(QWidget *parent) : WindowBase(parent)
{
    setObjectName(QStringLiteral("frmTransfusoes"));
    setWindowTitle(QStringLiteral("Transfusões"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *raiz = new QHBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setTabPosition(QTabWidget::West);
    raiz->addWidget(pages, 1);

    auto *comandos = new QGroupBox(QStringLiteral("Comandos"), this);
    auto *lc = new QVBoxLayout(comandos);
    btnSair = botaoComando(QStringLiteral("Alt + F4 - Sair"), 0, comandos, QStringLiteral("btnSair"));
    btnNovo = botaoComando(QStringLiteral("Novo"), 0, comandos, QStringLiteral("btnNovo"));
    btnSalvar = botaoComando(QStringLiteral("F11 - Salvar"), 0, comandos, QStringLiteral("btnSalvar"));
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, comandos, QStringLiteral("btnDesistir"));
    btnFinalizar = botaoComando(QStringLiteral("Finalizar Transfusão"), 0, comandos, QStringLiteral("btnFinalizar"));
    btnDesfazer = botaoComando(QStringLiteral("Desfazer Finalização"), 0, comandos, QStringLiteral("btnDesfazer"));
    btnEtiqueta = botaoComando(QStringLiteral("Imprimir Etiqueta"), 0, comandos, QStringLiteral("btnEtiqueta"));
    btnFicha = botaoComando(QStringLiteral("Ficha Transfusional"), 0, comandos, QStringLiteral("btnFicha"));
    btnExportar = botaoComando(QStringLiteral("Exportar p/ Smart"), 0, comandos, QStringLiteral("btnExportar"));
    chkTodas = new QCheckBox(QStringLiteral("Todas as Transf."), comandos);
    for (QWidget *w : {static_cast<QWidget *>(btnSair), static_cast<QWidget *>(btnNovo), static_cast<QWidget *>(btnSalvar),
                       static_cast<QWidget *>(btnDesistir), static_cast<QWidget *>(btnFinalizar),
                       static_cast<QWidget *>(btnDesfazer), static_cast<QWidget *>(btnEtiqueta),
                       static_cast<QWidget *>(btnFicha), static_cast<QWidget *>(btnExportar), static_cast<QWidget *>(chkTodas)})
        lc->addWidget(w);
    lc->addStretch(1);
    raiz->addWidget(comandos);

    // This order fixes the tab indexes 0, 1 and 2 that mudouAba and every setCurrentIndex use;
    // montaConsulta also creates btnLocalizar, which the F2 binding below needs.
    montaConsulta();
    montaTransfusao();
    montaProdutos();

    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(btnNovo, &QPushButton::clicked, this, &TfrmTransfusoes::novo);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmTransfusoes::salvar);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmTransfusoes::desistir);
    connect(btnFinalizar, &QPushButton::clicked, this, &TfrmTransfusoes::finalizar);
    connect(btnDesfazer, &QPushButton::clicked, this, &TfrmTransfusoes::desfazerFinalizacao);
    connect(btnEtiqueta, &QPushButton::clicked, this, &TfrmTransfusoes::imprimirEtiqueta);
    connect(btnFicha, &QPushButton::clicked, this, &TfrmTransfusoes::fichaTransfusional);
    connect(btnExportar, &QPushButton::clicked, this, &TfrmTransfusoes::exportar);
    // Each tab change runs mudouAba, which may move to another tab and so run again.
    connect(pages, &QTabWidget::currentChanged, this, &TfrmTransfusoes::mudouAba);
    // the function keys the captions name
    bindKey(Qt::Key_F2, btnLocalizar);
    bindKey(Qt::Key_F11, btnSalvar);
    bindKey(Qt::Key_F12, btnDesistir);

    // Enabled by carregaFicha or novo once there is a record to show.
    pages->setTabEnabled(1, false);
    btnNovo->hide();
    atualizaComandos();
    // Hides the commands that belong only to the record tab.
    mudouAba(0);
    enterAsTab();
    resize(1000, 680);
}

// The search tab: a patient is found by registration number, RG or a name from the list, and their
// records fill grdTransfusoes with each record's key in the UserRole of column 0.
void TfrmTransfusoes::montaConsulta()
{
    tabConsulta = new QWidget;
    pages->addTab(tabConsulta, QStringLiteral("Consulta"));
    auto *l = new QVBoxLayout(tabConsulta);
    auto *grp = new QGroupBox(QStringLiteral("&1. Localizar  Paciente"), tabConsulta);
    auto *g = new QGridLayout(grp);
    rbMatricula = new QRadioButton(QStringLiteral("Matricula"), grp);
    rbRG = new QRadioButton(QStringLiteral("RG"), grp);
    rbNome = new QRadioButton(QStringLiteral("Nome Paciente"), grp);
    // Registration-number search is the default.
    rbMatricula->setChecked(true);
    edtMatricula = new QLineEdit(grp);
    // Digits only; localizar turns this text into the PacienteDoador key.
    edtMatricula->setValidator(new QIntValidator(0, 999999999, edtMatricula));
    edtRG = new QLineEdit(grp);
    // RG takes up to 20 digits and is matched as text.
    edtRG->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,20}")), edtRG));
    cboNome = new QComboBox(grp);
    // Editable so a name can be typed to reach it, but typing adds no item; localizar uses the
    // chosen item's key.
    cboNome->setEditable(true);
    cboNome->setInsertPolicy(QComboBox::NoInsert);
    {
        cboNome->addItem(QString(), QVariant());
        // Only people marked as patients are listed, shown as "name  -  RG" and keyed by Controle.
        db::Query q(DM->Transacao1, QStringLiteral(
            "select Controle, Nome, RG from PacienteDoador where Paciente = 'S' order by Nome"));
        for (q.open(); !q.eof(); q.next())
            cboNome->addItem(q.value(1).toString() + QStringLiteral("  -  ") + q.value(2).toString(), q.value(0));
    }
    btnLocalizar = botaoComando(QStringLiteral("F2 - Localizar"), 0, grp, QStringLiteral("btnLocalizar"));
    btnLimpar = botaoComando(QString(), 0, grp, QStringLiteral("btnLimpar"));
    btnLimpar->setText(QStringLiteral("X"));
    btnLimpar->setToolTip(QStringLiteral("Limpar Filtros"));
    g->addWidget(rbMatricula, 0, 0);
    g->addWidget(edtMatricula, 0, 1);
    g->addWidget(rbRG, 1, 0);
    g->addWidget(edtRG, 1, 1);
    g->addWidget(rbNome, 2, 0);
    g->addWidget(cboNome, 2, 1);
    g->addWidget(btnLocalizar, 0, 2);
    g->addWidget(btnLimpar, 1, 2);
    l->addWidget(grp);
    grdTransfusoes = new QTableWidget(0, 4, tabConsulta);
    grdTransfusoes->setHorizontalHeaderLabels({QStringLiteral("Data Lanc."), QStringLiteral("Data Transf."),
                                               QStringLiteral("Hospital"), QStringLiteral("Situação")});
    // Read-only; a row opens with double-click or Enter.
    grdTransfusoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTransfusoes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTransfusoes->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTransfusoes->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(grdTransfusoes, 1);

    // entering a field chooses its way of finding
    edtMatricula->installEventFilter(this);
    edtRG->installEventFilter(this);
    cboNome->installEventFilter(this);
    // Lets Enter on the records grid open the record tab (see eventFilter).
    grdTransfusoes->installEventFilter(this);
    connect(btnLocalizar, &QPushButton::clicked, this, &TfrmTransfusoes::localizar);
    connect(btnLimpar, &QPushButton::clicked, this, &TfrmTransfusoes::limpar);
    // Double-click opens the record tab only when the list has rows.
    connect(grdTransfusoes, &QTableWidget::cellDoubleClicked, this, [this] {
        if (grdTransfusoes->rowCount() > 0)
            pages->setCurrentIndex(1);
    });
    // Loads the record under the cursor only in Consulta, so moving the selection during an edit
    // or insertion never overwrites the form; abreTransfusoes blocks these signals while it fills
    // the grid.
    connect(grdTransfusoes, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (m_estado != Estado::Consulta || row < 0)
            return;
        carregaFicha(grdTransfusoes->item(row, 0)->data(Qt::UserRole).toInt());
    });
}

// The record tab. Each group box is a direct child of tabTransfusao, which atualizaComandos relies
// on to lock a finished record, and every editable field reports its changes to campoAlterado.
void TfrmTransfusoes::montaTransfusao()
{
    tabTransfusao = new QWidget;
    pages->addTab(tabTransfusao, QStringLiteral("Transfusão"));
    auto *g = new QGridLayout(tabTransfusao);

    auto *pac = new QGroupBox(QStringLiteral("Dados do Paciente"), tabTransfusao);
    auto *fp = new QFormLayout(pac);
    lblNome = new QLabel(pac);
    lblRG = new QLabel(pac);
    lblNasc = new QLabel(pac);
    lblNumero = new QLabel(pac);
    lblGS = new QLabel(pac);
    lblDataLanc = new QLabel(pac);
    fp->addRow(QStringLiteral("Nome"), lblNome);
    fp->addRow(QStringLiteral("RG"), lblRG);
    fp->addRow(QStringLiteral("Data Nasc."), lblNasc);
    fp->addRow(QStringLiteral("Matricula"), lblNumero);
    fp->addRow(QStringLiteral("GS/RH"), lblGS);
    fp->addRow(QStringLiteral("Data Lanc."), lblDataLanc);
    g->addWidget(pac, 0, 0);

    auto *hos = new QGroupBox(QStringLiteral("Dados do Hospital"), tabTransfusao);
    auto *fh = new QFormLayout(hos);
    // Shows the hospital name and stores its Controle, which is what the HOSPITAL column holds.
    cboHospital = comboConsulta(QStringLiteral("select Controle, Hospital from Hospital order by Hospital"), hos);
    edtEnfermaria = new QLineEdit(hos);
    edtEnfermaria->setMaxLength(35);
    edtProntuario = new QLineEdit(hos);
    edtProntuario->setMaxLength(20);
    fh->addRow(QStringLiteral("Hospital"), cboHospital);
    fh->addRow(QStringLiteral("Enfermaria/Leito"), edtEnfermaria);
    fh->addRow(QStringLiteral("Prontuário"), edtProntuario);
    g->addWidget(hos, 0, 1);

    auto *conv = new QGroupBox(QStringLiteral("Dados do Convênio"), tabTransfusao);
    auto *fc = new QFormLayout(conv);
    cboConvenio = comboConsulta(QStringLiteral("select Controle, Descricao from Convenio order by Descricao"), conv);
    edtMatriculaConv = new QLineEdit(conv);
    edtMatriculaConv->setMaxLength(30);
    edtValidadeConv = campoData(conv);
    fc->addRow(QStringLiteral("Convênio"), cboConvenio);
    fc->addRow(QStringLiteral("Matricula"), edtMatriculaConv);
    fc->addRow(QStringLiteral("Validade"), edtValidadeConv);
    g->addWidget(conv, 0, 2);

    // Search results stored as text, shared by the patient's and the mother's antibody fields.
    const QStringList pesquisas = {QStringLiteral("Positivo Quente"), QStringLiteral("Positivo Frio"),
                                   QStringLiteral("Negativo")};
    auto *cli = new QGroupBox(QStringLiteral("Dados do Paciente"), tabTransfusao);
    auto *fcl = new QFormLayout(cli);
    edtCID = new QLineEdit(cli);
    edtCID->setMaxLength(10);
    edtDataTransf = campoData(cli);
    lblSituacao = new QLabel(cli);
    cboAnticorpo1 = comboTextos(pesquisas, cli);
    cboAnticorpo2 = comboTextos(pesquisas, cli);
    chkReacoes = new QCheckBox(QStringLiteral("Reações?"), cli);
    fcl->addRow(QStringLiteral("CID"), edtCID);
    fcl->addRow(QStringLiteral("Data Transfusão"), edtDataTransf);
    fcl->addRow(QStringLiteral("Situação"), lblSituacao);
    fcl->addRow(QStringLiteral("Pesquisa de Anti-Corpo Irregular I"), cboAnticorpo1);
    fcl->addRow(QStringLiteral("Pesquisa de Anti-Corpo Irregular II"), cboAnticorpo2);
    fcl->addRow(QString(), chkReacoes);
    g->addWidget(cli, 1, 0);

    auto *sol = new QGroupBox(QStringLiteral("Produtos Solicitados"), tabTransfusao);
    auto *fs = new QFormLayout(sol);
    // Counts of each requested product, 0 to 99.
    auto spin = [sol] {
        auto *s = new QSpinBox(sol);
        s->setRange(0, 99);
        return s;
    };
    spnCH = spin();
    spnCP = spin();
    spnPF = spin();
    spnCRIO = spin();
    spnAferese = spin();
    fs->addRow(QStringLiteral("Conc. Hemácias"), spnCH);
    fs->addRow(QStringLiteral("Conc. Plaquetas"), spnCP);
    fs->addRow(QStringLiteral("Plasma Fresco"), spnPF);
    fs->addRow(QStringLiteral("Crioprecipitado"), spnCRIO);
    fs->addRow(QStringLiteral("Plaquetas Aférese"), spnAferese);
    g->addWidget(sol, 1, 1);

    auto *tipo = new QGroupBox(QStringLiteral("Tipo de Transfusão"), tabTransfusao);
    auto *lt = new QVBoxLayout(tipo);
    rgTipo = new QButtonGroup(tipo);
    // Button ids 1 to 4 are the values stored in TIPO_TRANSFUSAO, so checkedId gives the column
    // and button(id) restores it; no checked button stores null.
    for (int i = 1; i <= 4; ++i) {
        auto *rb = new QRadioButton(textoTipoTransfusao(i), tipo);
        rgTipo->addButton(rb, i);
        lt->addWidget(rb);
    }
    g->addWidget(tipo, 1, 2);

    auto *med = new QGroupBox(QStringLiteral("Dados Médico"), tabTransfusao);
    auto *fm = new QFormLayout(med);
    cboMedico = comboConsulta(QStringLiteral("select Controle, Medico from Medicos order by Medico"), med);
    lblCRM = new QLabel(med);
    fm->addRow(QStringLiteral("Médico"), cboMedico);
    fm->addRow(QStringLiteral("CRM"), lblCRM);
    g->addWidget(med, 2, 0);

    auto *obs = new QGroupBox(QStringLiteral("Observações"), tabTransfusao);
    auto *lo = new QVBoxLayout(obs);
    memObs = new QPlainTextEdit(obs);
    // Tab leaves the observations instead of being typed into them.
    memObs->setTabChangesFocus(true);
    lo->addWidget(memObs);
    g->addWidget(obs, 2, 1);

    auto *mae = new QGroupBox(QStringLiteral("Classificação da Mãe (menor de 6 meses)"), tabTransfusao);
    auto *fma = new QFormLayout(mae);
    cboMaeGS = comboConsulta(QStringLiteral("select Controle, Descricao from GrupoSanguineo order by Controle"), mae);
    cboMaeRh = comboConsulta(QStringLiteral("select Controle, Descricao from FatorRh order by Controle"), mae);
    cboMaeDFraco = comboTextos({QStringLiteral("Positivo"), QStringLiteral("Negativo")}, mae);
    cboMaeAC1 = comboTextos(pesquisas, mae);
    cboMaeAC2 = comboTextos(pesquisas, mae);
    fma->addRow(QStringLiteral("Grupo Sanguíneo"), cboMaeGS);
    fma->addRow(QStringLiteral("Fator RH"), cboMaeRh);
    fma->addRow(QStringLiteral("D Fraco"), cboMaeDFraco);
    fma->addRow(QStringLiteral("Anti-Corpo I"), cboMaeAC1);
    fma->addRow(QStringLiteral("Anti-Corpo II"), cboMaeAC2);
    g->addWidget(mae, 2, 2);

    auto *proc = new QGroupBox(QStringLiteral("Procedimentos"), tabTransfusao);
    auto *lp = new QHBoxLayout(proc);
    chkFracRN = new QCheckBox(QStringLiteral("Frac. RN"), proc);
    chkLavagem = new QCheckBox(QStringLiteral("Lavagem"), proc);
    chkFiltrada = new QCheckBox(QStringLiteral("Filtrada"), proc);
    lp->addWidget(chkFracRN);
    lp->addWidget(chkLavagem);
    lp->addWidget(chkFiltrada);
    g->addWidget(proc, 3, 0);

    auto *fen = new QGroupBox(QStringLiteral("Fenotipagem"), tabTransfusao);
    auto *lf = new QHBoxLayout(fen);
    // Admits empty, "+" or "-"; one validator serves the five one-character antigen fields.
    auto *so = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?")), fen);
    auto antigeno = [&](const QString &rotulo) {
        lf->addWidget(new QLabel(rotulo, fen));
        auto *e = new QLineEdit(fen);
        e->setMaxLength(1);
        e->setValidator(so);
        e->setMaximumWidth(30);
        lf->addWidget(e);
        return e;
    };
    edtK = antigeno(QStringLiteral("K"));
    edtE1 = antigeno(QStringLiteral("e"));
    edtC1 = antigeno(QStringLiteral("c"));
    edtE2 = antigeno(QStringLiteral("E"));
    edtC2 = antigeno(QStringLiteral("C"));
    // IAI takes free text without a validator.
    lf->addWidget(new QLabel(QStringLiteral("IAI"), fen));
    edtIAI = new QLineEdit(fen);
    lf->addWidget(edtIAI);
    g->addWidget(fen, 3, 1);

    auto *tipo2 = new QGroupBox(QStringLiteral("Tipo de Transfusão"), tabTransfusao);
    auto *lt2 = new QVBoxLayout(tipo2);
    rgTipo2 = new QButtonGroup(tipo2);
    // Ids 1 to 3 are the values stored in TIPO_TRANSFUSAO2.
    for (int i = 1; i <= 3; ++i) {
        auto *rb = new QRadioButton(textoTipoTransfusao2(i), tipo2);
        rgTipo2->addButton(rb, i);
        lt2->addWidget(rb);
    }
    g->addWidget(tipo2, 3, 2);

    // any change of a field puts the record in edit
    for (QComboBox *c : {cboHospital, cboConvenio, cboMedico, cboAnticorpo1, cboAnticorpo2, cboMaeGS, cboMaeRh,
                         cboMaeDFraco, cboMaeAC1, cboMaeAC2})
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmTransfusoes::campoAlterado);
    // textEdited fires only on typing, while the combo, check, spin, button-group and plain-text
    // signals also fire on programmatic changes; that is why campoAlterado ignores calls while
    // m_carregando is set.
    for (QLineEdit *e : {edtEnfermaria, edtProntuario, edtMatriculaConv, edtValidadeConv, edtCID, edtDataTransf, edtIAI,
                         edtK, edtE1, edtC1, edtE2, edtC2})
        connect(e, &QLineEdit::textEdited, this, &TfrmTransfusoes::campoAlterado);
    for (QCheckBox *c : {chkReacoes, chkFracRN, chkLavagem, chkFiltrada})
        connect(c, &QCheckBox::toggled, this, &TfrmTransfusoes::campoAlterado);
    for (QSpinBox *s : {spnCH, spnCP, spnPF, spnCRIO, spnAferese})
        connect(s, &QSpinBox::valueChanged, this, &TfrmTransfusoes::campoAlterado);
    connect(rgTipo, &QButtonGroup::idToggled, this, &TfrmTransfusoes::campoAlterado);
    connect(rgTipo2, &QButtonGroup::idToggled, this, &TfrmTransfusoes::campoAlterado);
    connect(memObs, &QPlainTextEdit::textChanged, this, &TfrmTransfusoes::campoAlterado);
    // Shows the chosen doctor's CRM, read on every selection change, fills included; no doctor
    // leaves the label empty.
    connect(cboMedico, &QComboBox::currentIndexChanged, this, [this] {
        lblCRM->clear();
        const QVariant m = dadoCombo(cboMedico);
        if (m.isNull())
            return;
        db::Query q(DM->Transacao1, QStringLiteral("select CRM from Medicos where Controle = :x"));
        q.bind(QStringLiteral("x"), m).open();
        if (!q.eof())
            lblCRM->setText(q.value(0).toString());
    });
}

// The products tab: grdProdutos lists the record's lines and panEntrada holds one line's fields.
// The bag-number fields show only while a new line is entered; for an existing line they are
// hidden and the panel edits the line selected in the grid.
void TfrmTransfusoes::montaProdutos()
{
    tabProdutos = new QWidget;
    pages->addTab(tabProdutos, QStringLiteral("Produtos"));
    auto *l = new QVBoxLayout(tabProdutos);
    grpProdutos = new QGroupBox(QStringLiteral("3. Produtos Utilizados"), tabProdutos);
    auto *lg = new QVBoxLayout(grpProdutos);
    // Eleven columns, one per cell that carregaLinhas fills.
    grdProdutos = new QTableWidget(0, 11, grpProdutos);
    grdProdutos->setHorizontalHeaderLabels(
        {QStringLiteral("Cod. Prod."), QStringLiteral("Nº Bolsa"), QStringLiteral("Descrição Produto"), QStringLiteral("GS"),
         QStringLiteral("Prova Cruzada"), QStringLiteral("Teste Hemolise"), QStringLiteral("Situação"),
         QStringLiteral("Volume"), QStringLiteral("Validade"), QStringLiteral("Resp. PC"), QStringLiteral("Resp. Transf.")});
    grdProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdProdutos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdProdutos->setSelectionMode(QAbstractItemView::SingleSelection);
    lg->addWidget(grdProdutos, 1);

    panEntrada = new QGroupBox(grpProdutos);
    auto *g = new QGridLayout(panEntrada);
    lblBolsaProduto = new QLabel(QStringLiteral("Bolsa Produto"), panEntrada);
    edtBolsaProduto = new QLineEdit(panEntrada);
    edtBolsaProduto->setValidator(new QIntValidator(0, 999999999, edtBolsaProduto));
    lblBolsaColeta = new QLabel(QStringLiteral("Bolsa Coleta"), panEntrada);
    edtBolsaColeta = new QLineEdit(panEntrada);
    edtBolsaColeta->setValidator(new QIntValidator(0, 999999999, edtBolsaColeta));
    aceitaIdentificacaoBolsa(edtBolsaColeta);
    // Results of the crossmatch and hemolysis tests, stored as text.
    const QStringList resultados = {QStringLiteral("Positivo"), QStringLiteral("Negativo"), QStringLiteral("-")};
    cboProva = comboTextos(resultados, panEntrada);
    cboHemolise = comboTextos(resultados, panEntrada);
    lblProduto = new QLabel(panEntrada);
    // The situations a line may take; the blank first item reads as null, which the line checks
    // receive as an empty situation.
    cboSituacaoLinha = comboTextos({QStringLiteral("Reservado"), QStringLiteral("RInterna"), QStringLiteral("RExterna"),
                                    QStringLiteral("Utilizado"), QStringLiteral("Devolvido"), QStringLiteral("Dev Aberto")},
                                   panEntrada);
    // Filled by preencheUsuarios below; the stored value is CodUsuario.
    cboRespPC = new QComboBox(panEntrada);
    edtDataPC = campoData(panEntrada);
    cboRespTransf = new QComboBox(panEntrada);
    cboRespLib = new QComboBox(panEntrada);
    chkPool = new QCheckBox(QStringLiteral("Pool"), panEntrada);
    int r = 0;
    g->addWidget(lblBolsaProduto, r, 0);
    g->addWidget(edtBolsaProduto, r, 1);
    g->addWidget(lblBolsaColeta, r, 2);
    g->addWidget(edtBolsaColeta, r, 3);
    g->addWidget(lblProduto, r, 4, 1, 2);
    ++r;
    g->addWidget(new QLabel(QStringLiteral("Prova Cruzada"), panEntrada), r, 0);
    g->addWidget(cboProva, r, 1);
    g->addWidget(new QLabel(QStringLiteral("Teste Hemolise"), panEntrada), r, 2);
    g->addWidget(cboHemolise, r, 3);
    g->addWidget(new QLabel(QStringLiteral("Situação"), panEntrada), r, 4);
    g->addWidget(cboSituacaoLinha, r, 5);
    ++r;
    g->addWidget(new QLabel(QStringLiteral("Resp. (PC):"), panEntrada), r, 0);
    g->addWidget(cboRespPC, r, 1);
    g->addWidget(new QLabel(QStringLiteral("Data PC"), panEntrada), r, 2);
    g->addWidget(edtDataPC, r, 3);
    g->addWidget(new QLabel(QStringLiteral("Resp. Transf.:"), panEntrada), r, 4);
    g->addWidget(cboRespTransf, r, 5);
    ++r;
    g->addWidget(new QLabel(QStringLiteral("Resp. Liberação"), panEntrada), r, 0);
    g->addWidget(cboRespLib, r, 1);
    g->addWidget(chkPool, r, 2);
    auto *botoes = new QHBoxLayout;
    auto botao = [&](const QString &hint, const QString &nome, const QString &simbolo) {
        auto *b = botaoComando(simbolo, 0, panEntrada, nome);
        b->setToolTip(hint);
        botoes->addWidget(b);
        return b;
    };
    btnIncluirProd = botao(QStringLiteral("Incluir Produto"), QStringLiteral("btnIncluirProd"), QStringLiteral("+"));
    btnSalvarProd = botao(QStringLiteral("Salvar Produto"), QStringLiteral("btnSalvarProd"), QStringLiteral("✓"));
    btnCancelarProd = botao(QStringLiteral("Calcelar Alterações"), QStringLiteral("btnCancelarProd"), QStringLiteral("↶"));
    btnExcluirProd = botao(QStringLiteral("Excluir Produto"), QStringLiteral("btnExcluirProd"), QStringLiteral("−"));
    // the save button takes Tab and Enter: it ends the line's entry
    btnSalvarProd->setFocusPolicy(Qt::StrongFocus);
    btnIncluirProd->setFocusPolicy(Qt::StrongFocus);
    g->addLayout(botoes, r, 3, 1, 3);
    lg->addWidget(panEntrada);
    l->addWidget(grpProdutos, 1);
    // Must follow the creation of the three responsible combos, which it fills.
    preencheUsuarios();
    panEntrada->hide();

    // Leaving the collection-bag field while inserting runs verificaBolsa.
    edtBolsaColeta->installEventFilter(this);
    // Focus entering the grid drops an unsaved new line, and keys released in it open the current
    // line (see eventFilter).
    grdProdutos->installEventFilter(this);
    connect(btnIncluirProd, &QPushButton::clicked, this, &TfrmTransfusoes::incluirProduto);
    connect(btnSalvarProd, &QPushButton::clicked, this, &TfrmTransfusoes::salvarProduto);
    connect(btnCancelarProd, &QPushButton::clicked, this, &TfrmTransfusoes::cancelarProduto);
    connect(btnExcluirProd, &QPushButton::clicked, this, &TfrmTransfusoes::excluirProduto);
    // The panel follows the selection only while no line is being edited or inserted, so a change
    // in progress is not overwritten.
    connect(grdProdutos, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (m_estadoLinha == Estado::Consulta)
            mostraLinha(row);
    });
    connect(grdProdutos, &QTableWidget::cellClicked, this, [this] { entraNaGrade(); });
    // A change to a shown existing line marks it as edited; it is ignored during fills, during
    // insertion, and when no line is selected or the panel is hidden.
    auto editaLinha = [this] {
        if (!m_carregando && m_estadoLinha == Estado::Consulta && m_linhaAtual >= 0 && panEntrada->isVisible())
            m_estadoLinha = Estado::Edicao;
    };
    for (QComboBox *c : {cboProva, cboHemolise, cboSituacaoLinha, cboRespPC, cboRespTransf, cboRespLib})
        connect(c, &QComboBox::currentIndexChanged, this, editaLinha);
    connect(edtDataPC, &QLineEdit::textEdited, this, editaLinha);
    connect(chkPool, &QCheckBox::toggled, this, editaLinha);
}

// Clears the three responsible combos and fills them alike: a blank first item, then the users of
// the "Transfusional" sector by name, each storing CodUsuario.
void TfrmTransfusoes::preencheUsuarios()
{
    for (QComboBox *c : {cboRespPC, cboRespTransf, cboRespLib}) {
        c->clear();
        c->addItem(QString(), QVariant());
    }
    db::Query q(DM->Transacao1, QStringLiteral(
        "select CodUsuario, Usuario from Usuarios where Setor = 'Transfusional' order by Usuario"));
    for (q.open(); !q.eof(); q.next())
        for (QComboBox *c : {cboRespPC, cboRespTransf, cboRespLib})
            c->addItem(q.value(1).toString(), q.value(0));
}

// Focus entering a search field checks its radio button, so localizar searches by that field.
// Focus entering the products grid during an insertion checks the entered line with validaLinha: a
// problem is warned of and the line stays in insertion; otherwise cancelarProduto throws the
// unsaved line away.
bool TfrmTransfusoes::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusIn) {
        if (o == edtMatricula)
            rbMatricula->setChecked(true);
        else if (o == edtRG)
            rbRG->setChecked(true);
        else if (o == cboNome)
            rbNome->setChecked(true);
        else if (o == grdProdutos && m_estadoLinha == Estado::Insercao) {
            // leaving the entry for the grid: checked, then the new line is dropped
            LinhaTransfusao l;
            // Only these four values are set here; the responsibles and PC date keep the defaults
            // of LinhaTransfusao.
            l.produtoEncontrado = m_bolsa.has_value();
            l.provaCruzada = texto(dadoCombo(cboProva));
            l.testeHemolise = texto(dadoCombo(cboHemolise));
            l.situacao = texto(dadoCombo(cboSituacaoLinha));
            if (auto f = validaLinha(l)) {
                msgAviso(f->second);
                // Returns without the base filter and without consuming the event; m_estadoLinha
                // stays Insercao.
                return false;
            }
            cancelarProduto();
        }
    } else if (e->type() == QEvent::FocusOut && o == edtBolsaColeta) {
        if (m_estadoLinha == Estado::Insercao)
            verificaBolsa();
    } else if (e->type() == QEvent::KeyRelease && o == grdProdutos) {
        entraNaGrade();
    } else if (e->type() == QEvent::KeyPress && o == grdTransfusoes) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && grdTransfusoes->rowCount() > 0) {
            pages->setCurrentIndex(1);
            return true;
        }
    }
    return WindowBase::eventFilter(o, e);
}

// There is unsaved work while either the record or the panel line is out of Consulta.
bool TfrmTransfusoes::hasPendingEdits() const
{
    return m_estado != Estado::Consulta || m_estadoLinha != Estado::Consulta;
}

// Resets both states and rolls back the transaction's uncommitted work; the widgets are not
// reloaded here.
void TfrmTransfusoes::discardEdits()
{
    m_estadoLinha = Estado::Consulta;
    m_estado = Estado::Consulta;
    DM->Transacao1.rollbackRetaining();
}

// ------------------------------------------------------------------ finding the patient

bool TfrmTransfusoes::localizar()
{
    QString sql = QStringLiteral(
        "select p.Controle, p.Nome, p.RG, p.DataNasc, p.CodConvenio, p.Matricula, p.Paciente, "
        "coalesce(g.Descricao, '') || coalesce(f.Sigla, '') as GSRH, p.Validade "
        "from PacienteDoador p left join GrupoSanguineo g on g.Controle = p.GrupoSanguineo "
        "left join FatorRh f on f.Controle = p.FatorRh ");
    // The key is the trimmed RG text, the chosen name's Controle, or the typed number as int,
    // where empty text gives 0.
    QVariant chave;
    if (rbRG->isChecked()) {
        sql += QStringLiteral("where p.RG = :x");
        chave = edtRG->text().trimmed();
    } else {
        sql += QStringLiteral("where p.Controle = :x");
        chave = rbNome->isChecked() ? dadoCombo(cboNome) : QVariant(edtMatricula->text().toInt());
    }
    db::Query q(DM->Transacao1, sql);
    // A null key is bound as 0. The search fails when no row comes back or the key's text is
    // blank: no name chosen binds 0 but fails the blank test, while an empty number field gives
    // "0", which is not blank.
    q.bind(QStringLiteral("x"), chave.isNull() ? QVariant(0) : chave).open();
    if (q.eof() || texto(chave).isEmpty()) {
        msgAviso(QStringLiteral("Paciente não encontrado!"));
        return false;
    }
    // The patient's key; every later query of the window uses it.
    m_codPessoa = q.value(0).toInt();
    lblNome->setText(q.value(1).toString());
    lblRG->setText(q.value(2).toString());
    lblNasc->setText(q.value(3).isNull() ? QString() : q.value(3).toDate().toString(kFmtData));
    lblNumero->setText(QString::number(m_codPessoa));
    lblGS->setText(q.value(7).toString());
    // Closed before BolsasAutologasDisponiveis runs on the same transaction.
    q.close();

    // Lists the patient's own donated bags still in stock, each followed by " - ": bags 101 and
    // 205 give "101 - 205 - ".
    const QList<int> autologas = BolsasAutologasDisponiveis(DM->Transacao1, m_codPessoa);
    if (!autologas.isEmpty()) {
        QString t = QStringLiteral("Atenção! Paciente com bolsa Autóloga disponível:\r");
        for (int n : autologas)
            t += QString::number(n) + QStringLiteral(" - ");
        msgAlerta(t);
    }
    // Fills the records grid and loads its selected record.
    abreTransfusoes();
    // The patient stays fixed until limpar enables the search again.
    btnLocalizar->setEnabled(false);
    btnNovo->show();
    grdTransfusoes->setFocus();
    return true;
}

void TfrmTransfusoes::limpar()
{
    // Forgets the patient and the record, empties both grids and the form, and reopens the search
    // fields.
    m_codPessoa = 0;
    m_codTransfusao = 0;
    grdTransfusoes->setRowCount(0);
    grdProdutos->setRowCount(0);
    m_linhas.clear();
    limpaFicha();
    pages->setTabEnabled(1, false);
    btnLocalizar->setEnabled(true);
    btnNovo->hide();
    edtMatricula->clear();
    edtRG->clear();
    cboNome->setCurrentIndex(0);
    edtMatricula->setFocus();
}

// Lists the patient's records newest first, each row keeping its record's key in column 0. Signals
// are blocked while filling so currentCellChanged does not load every row. The row whose key
// equals selecionar is then selected, or row 0 when none does, and its record loaded; with no rows
// the form is cleared and the record tab disabled.
void TfrmTransfusoes::abreTransfusoes(int selecionar)
{
    grdTransfusoes->blockSignals(true);
    grdTransfusoes->setRowCount(0);
    // The inner join lists only records whose Hospital matches a Hospital row.
    db::Query q(DM->Transacao1, QStringLiteral(
        "select t.Controle, t.DataSolicitacao, t.DataTransfusao, h.Hospital as NomeHospital, t.Situacao "
        "from Transfusoes t join Hospital h on h.Controle = t.Hospital "
        "where t.CodPaciente = :p order by t.DataSolicitacao desc, t.Controle desc"));
    q.bind(QStringLiteral("p"), m_codPessoa);
    int linhaSel = 0;
    for (q.open(); !q.eof(); q.next()) {
        const int r = grdTransfusoes->rowCount();
        grdTransfusoes->insertRow(r);
        auto *it = new QTableWidgetItem(q.value(1).toDate().toString(kFmtData));
        it->setData(Qt::UserRole, q.value(0));
        grdTransfusoes->setItem(r, 0, it);
        grdTransfusoes->setItem(r, 1, new QTableWidgetItem(q.value(2).isNull() ? QString() : q.value(2).toDate().toString(kFmtData)));
        grdTransfusoes->setItem(r, 2, new QTableWidgetItem(q.value(3).toString()));
        grdTransfusoes->setItem(r, 3, new QTableWidgetItem(q.value(4).toString().trimmed()));
        if (q.value(0).toInt() == selecionar)
            linhaSel = r;
    }
    grdTransfusoes->blockSignals(false);
    if (grdTransfusoes->rowCount() > 0) {
        grdTransfusoes->setCurrentCell(linhaSel, 0);
        // Called directly because the cell-change handler loads nothing outside Consulta.
        carregaFicha(grdTransfusoes->item(linhaSel, 0)->data(Qt::UserRole).toInt());
    } else {
        m_codTransfusao = 0;
        limpaFicha();
        pages->setTabEnabled(1, false);
    }
}

// ------------------------------------------------------------------ the record

void TfrmTransfusoes::limpaFicha()
{
    // Set so the resets below do not reach campoAlterado; index 0 is each combo's blank item.
    m_carregando = true;
    for (QComboBox *c : {cboHospital, cboConvenio, cboMedico, cboAnticorpo1, cboAnticorpo2, cboMaeGS, cboMaeRh,
                         cboMaeDFraco, cboMaeAC1, cboMaeAC2})
        c->setCurrentIndex(0);
    for (QLineEdit *e : {edtEnfermaria, edtProntuario, edtMatriculaConv, edtValidadeConv, edtCID, edtDataTransf, edtIAI,
                         edtK, edtE1, edtC1, edtE2, edtC2})
        e->clear();
    for (QCheckBox *c : {chkReacoes, chkFracRN, chkLavagem, chkFiltrada})
        c->setChecked(false);
    for (QSpinBox *s : {spnCH, spnCP, spnPF, spnCRIO, spnAferese})
        s->setValue(0);
    // An exclusive group keeps one button checked, so exclusivity is lifted to clear every button
    // and then restored.
    for (QButtonGroup *g : {rgTipo, rgTipo2}) {
        g->setExclusive(false);
        for (auto *b : g->buttons())
            b->setChecked(false);
        g->setExclusive(true);
    }
    memObs->clear();
    lblSituacao->clear();
    lblDataLanc->clear();
    m_situacao.clear();
    // An empty m_original means there is no loaded record to compare with.
    m_original.clear();
    m_carregando = false;
}

// Loads one record into the form. A key with no row returns with the form untouched. Otherwise the
// form is cleared, each kColunas value goes to its widget, and the form is read back into
// m_original before the record tab is enabled and the commands updated.
void TfrmTransfusoes::carregaFicha(int controle)
{
    db::Query q(DM->Transacao1, QStringLiteral("select CONTROLE, DATASOLICITACAO, SITUACAO, %1 from Transfusoes "
                                               "where Controle = :c").arg(kColunas.join(QStringLiteral(", "))));
    q.bind(QStringLiteral("c"), controle).open();
    if (q.eof())
        return;
    limpaFicha();
    // Set again because limpaFicha clears m_carregando at its end.
    m_carregando = true;
    m_codTransfusao = controle;
    m_dataSolicitacao = q.value(1).toDate();
    // The loaded situation decides here and in later checks whether the record may be edited: only
    // "Pendente" is.
    m_situacao = q.value(2).toString().trimmed();
    QVariantHash v;
    for (const QString &c : kColunas)
        v.insert(c, q.value(c));
    poeCombo(cboHospital, v["HOSPITAL"]);
    edtEnfermaria->setText(texto(v["ENFERMARIALEITO"]));
    edtProntuario->setText(texto(v["PRONTUARIO"]));
    poeCombo(cboConvenio, v["CONVENIO"]);
    edtMatriculaConv->setText(texto(v["MATRICULA"]));
    poeData(edtValidadeConv, v["VALIDADE"]);
    poeCombo(cboMedico, v["MEDICO"]);
    edtCID->setText(texto(v["CID"]));
    poeData(edtDataTransf, v["DATATRANSFUSAO"]);
    // Text columns are compared trimmed; a blank one selects the combo's blank item.
    poeCombo(cboAnticorpo1, texto(v["ANTICORPO1"]).isEmpty() ? QVariant() : QVariant(texto(v["ANTICORPO1"])));
    poeCombo(cboAnticorpo2, texto(v["ANTICORPO2"]).isEmpty() ? QVariant() : QVariant(texto(v["ANTICORPO2"])));
    // Flag columns count as set only when they hold 1.
    chkReacoes->setChecked(v["REACOESTRANSF"].toInt() == 1);
    spnCH->setValue(v["PRODUTO_CH"].toInt());
    spnCP->setValue(v["PRODUTO_CP"].toInt());
    spnPF->setValue(v["PRODUTO_PF"].toInt());
    spnCRIO->setValue(v["PRODUTO_CRIO"].toInt());
    spnAferese->setValue(v["PRODUTO_CP_AFERESE"].toInt());
    // An id with no button, such as 0 or null, leaves the group unchecked.
    if (auto *b = rgTipo->button(v["TIPO_TRANSFUSAO"].toInt()))
        b->setChecked(true);
    if (auto *b = rgTipo2->button(v["TIPO_TRANSFUSAO2"].toInt()))
        b->setChecked(true);
    // The mother's group and factor are stored by key; her other fields by text.
    poeCombo(cboMaeGS, v["MAE_GRUPOSANGUINEO"]);
    poeCombo(cboMaeRh, v["MAE_FATORRH"]);
    for (auto [c, col] : {std::pair{cboMaeDFraco, "MAE_DFRACO"}, std::pair{cboMaeAC1, "MAE_ANTICORPO1"},
                          std::pair{cboMaeAC2, "MAE_ANTICORPO2"}})
        poeCombo(c, texto(v[col]).isEmpty() ? QVariant() : QVariant(texto(v[col])));
    chkFracRN->setChecked(v["PROC_FRAC_RN"].toInt() == 1);
    chkLavagem->setChecked(v["PROC_LAVAGEM"].toInt() == 1);
    chkFiltrada->setChecked(v["PROC_FILTRADA"].toInt() == 1);
    edtK->setText(texto(v["FT_K"]));
    edtE1->setText(texto(v["FT_E1"]));
    edtC1->setText(texto(v["FT_C1"]));
    edtE2->setText(texto(v["FT_E2"]));
    edtC2->setText(texto(v["FT_C2"]));
    edtIAI->setText(texto(v["IAI"]));
    memObs->setPlainText(texto(v["OBS"]));
    lblSituacao->setText(m_situacao);
    lblDataLanc->setText(m_dataSolicitacao.toString(kFmtData));
    m_original = valoresFicha(); // as the widgets show it, so that unchanged fields compare equal
    m_carregando = false;
    pages->setTabEnabled(1, true);
    atualizaComandos();
}

// Reads the form as column to value, keyed by the kColunas names. Blank text, invalid dates,
// unchosen items and unchecked groups become null; check boxes become 1 or 0 and spins their
// numbers. Both m_original and every save come from it, so a save compares like with like.
QVariantHash TfrmTransfusoes::valoresFicha() const
{
    auto data = [](const QLineEdit *e) { const QDate d = leData(e); return d.isValid() ? QVariant(d) : QVariant(); };
    auto txt = [](const QLineEdit *e) { return e->text().trimmed().isEmpty() ? QVariant() : QVariant(e->text().trimmed()); };
    auto opcao = [](const QButtonGroup *g) { return g->checkedId() > 0 ? QVariant(g->checkedId()) : QVariant(); };
    QVariantHash v;
    v["HOSPITAL"] = dadoCombo(cboHospital);
    v["ENFERMARIALEITO"] = txt(edtEnfermaria);
    v["PRONTUARIO"] = txt(edtProntuario);
    v["CONVENIO"] = dadoCombo(cboConvenio);
    v["MATRICULA"] = txt(edtMatriculaConv);
    v["VALIDADE"] = data(edtValidadeConv);
    v["MEDICO"] = dadoCombo(cboMedico);
    v["CID"] = txt(edtCID);
    v["DATATRANSFUSAO"] = data(edtDataTransf);
    v["ANTICORPO1"] = dadoCombo(cboAnticorpo1);
    v["ANTICORPO2"] = dadoCombo(cboAnticorpo2);
    v["REACOESTRANSF"] = chkReacoes->isChecked() ? 1 : 0;
    v["PRODUTO_CH"] = spnCH->value();
    v["PRODUTO_CP"] = spnCP->value();
    v["PRODUTO_PF"] = spnPF->value();
    v["PRODUTO_CRIO"] = spnCRIO->value();
    v["PRODUTO_CP_AFERESE"] = spnAferese->value();
    v["TIPO_TRANSFUSAO"] = opcao(rgTipo);
    v["TIPO_TRANSFUSAO2"] = opcao(rgTipo2);
    v["MAE_GRUPOSANGUINEO"] = dadoCombo(cboMaeGS);
    v["MAE_FATORRH"] = dadoCombo(cboMaeRh);
    v["MAE_DFRACO"] = dadoCombo(cboMaeDFraco);
    v["MAE_ANTICORPO1"] = dadoCombo(cboMaeAC1);
    v["MAE_ANTICORPO2"] = dadoCombo(cboMaeAC2);
    v["PROC_FRAC_RN"] = chkFracRN->isChecked() ? 1 : 0;
    v["PROC_LAVAGEM"] = chkLavagem->isChecked() ? 1 : 0;
    v["PROC_FILTRADA"] = chkFiltrada->isChecked() ? 1 : 0;
    v["FT_K"] = txt(edtK);
    v["FT_E1"] = txt(edtE1);
    v["FT_C1"] = txt(edtC1);
    v["FT_E2"] = txt(edtE2);
    v["FT_C2"] = txt(edtC2);
    v["IAI"] = txt(edtIAI);
    const QString obs = memObs->toPlainText();
    v["OBS"] = obs.isEmpty() ? QVariant() : QVariant(obs); // its size is checked before any write
    return v;
}

// The checked type, else the stored one when none is checked, else 0.
int TfrmTransfusoes::tipoTransfusao() const { return rgTipo->checkedId() > 0 ? rgTipo->checkedId() : m_original.value("TIPO_TRANSFUSAO").toInt(); }

// Only a loaded "Pendente" record in Consulta moves to Edicao on a field change; fills, new
// records (already Insercao) and finished records are left as they are.
void TfrmTransfusoes::campoAlterado()
{
    if (m_carregando || m_estado != Estado::Consulta || m_codTransfusao == 0 || m_situacao != QLatin1String("Pendente"))
        return;
    mudaEstado(Estado::Edicao);
}

void TfrmTransfusoes::mudaEstado(Estado e)
{
    m_estado = e;
    atualizaComandos();
}

// Enables the commands for the current state. While editing only save and cancel apply. A
// "Pendente" record can be finished; any other situation can be reopened or exported. Labels and
// the form print need a saved record. An unsaved new record counts as having a record.
void TfrmTransfusoes::atualizaComandos()
{
    const bool editando = m_estado != Estado::Consulta;
    const bool pendente = m_situacao == QLatin1String("Pendente");
    const bool temFicha = m_codTransfusao != 0 || m_estado == Estado::Insercao;
    btnSalvar->setEnabled(editando);
    btnDesistir->setEnabled(editando);
    // "Novo" shows only on the search tab, with a patient found and nothing being edited.
    btnNovo->setVisible(!editando && m_codPessoa != 0 && pages->currentIndex() == 0);
    btnFinalizar->setEnabled(!editando && temFicha && pendente);
    btnDesfazer->setEnabled(!editando && temFicha && !pendente);
    btnExportar->setEnabled(!editando && temFicha && !pendente);
    btnFicha->setEnabled(!editando && m_codTransfusao != 0);
    btnEtiqueta->setEnabled(!editando && m_codTransfusao != 0);
    chkTodas->setEnabled(!editando);
    // a finished record is read-only
    for (QObject *o : tabTransfusao->children())
        if (auto *g = qobject_cast<QGroupBox *>(o))
            g->setEnabled(pendente || m_estado == Estado::Insercao);
}

// Keeps the tab in line with the state. Record commands show only on tab 1. Tab 1 without a loaded
// or new record bounces back to tab 0. Tab 2 refuses while the record is edited or new, sending
// the user back to tab 1, needs a saved record, and reloads the lines. Each setCurrentIndex here
// runs mudouAba again for the new tab.
void TfrmTransfusoes::mudouAba(int index)
{
    const bool consulta = index == 0;
    for (QWidget *w : {static_cast<QWidget *>(btnSalvar), static_cast<QWidget *>(btnDesistir),
                       static_cast<QWidget *>(btnFinalizar), static_cast<QWidget *>(btnDesfazer),
                       static_cast<QWidget *>(btnEtiqueta), static_cast<QWidget *>(btnFicha),
                       static_cast<QWidget *>(btnExportar), static_cast<QWidget *>(chkTodas)})
        w->setVisible(index == 1);
    if (consulta) {
        btnNovo->setVisible(m_codPessoa != 0 && m_estado == Estado::Consulta);
        return;
    }
    btnNovo->hide();
    if (index == 1) {
        if (m_codTransfusao == 0 && m_estado != Estado::Insercao) {
            pages->setTabEnabled(1, false);
            pages->setCurrentIndex(0);
            return;
        }
        atualizaComandos();
        return;
    }
    // products
    if (m_estado != Estado::Consulta) {
        msgAviso(QStringLiteral("Antes de lançar ou alterar produtos, salve a ficha principal de transfusão!"));
        pages->setCurrentIndex(1);
        return;
    }
    if (m_codTransfusao == 0) {
        pages->setCurrentIndex(0);
        return;
    }
    carregaLinhas();
    // With no lines on a "Pendente" record the panel opens with the bag fields hidden and focus on
    // the "+" button, ready for the first line.
    if (m_linhas.isEmpty()) {
        if (m_situacao == QLatin1String("Pendente")) {
            panEntrada->show();
            lblBolsaProduto->hide();
            edtBolsaProduto->hide();
            lblBolsaColeta->hide();
            edtBolsaColeta->hide();
            btnIncluirProd->setFocus();
        }
    } else {
        panEntrada->hide();
        grdProdutos->setFocus();
    }
}

// Starts a new record for the found patient, only from Consulta. Fields are copied from the
// patient's latest record (highest Controle); with none, the insurance data comes from
// PacienteDoador and both antibody searches default to "Negativo".
void TfrmTransfusoes::novo()
{
    if (m_codPessoa == 0 || m_estado != Estado::Consulta)
        return;
    limpaFicha();
    m_carregando = true;
    m_codTransfusao = 0;
    // Taken from this machine's clock; gravaFicha pairs it with the server's time for
    // HORASOLICITACAO.
    m_dataSolicitacao = QDate::currentDate();
    m_situacao = QStringLiteral("Pendente");
    db::Query a(DM->Transacao1, QStringLiteral(
        "select first 1 Convenio, Matricula, Validade, Medico, Hospital, CID, AntiCorpo1, AntiCorpo2, Prontuario, "
        "EnfermariaLeito, OBS from Transfusoes where CodPaciente = :p order by Controle desc"));
    a.bind(QStringLiteral("p"), m_codPessoa).open();
    if (!a.eof()) {
        poeCombo(cboConvenio, a.value(0));
        edtMatriculaConv->setText(texto(a.value(1)));
        poeData(edtValidadeConv, a.value(2));
        poeCombo(cboMedico, a.value(3));
        poeCombo(cboHospital, a.value(4));
        edtCID->setText(texto(a.value(5)));
        poeCombo(cboAnticorpo1, texto(a.value(6)).isEmpty() ? QVariant() : QVariant(texto(a.value(6))));
        poeCombo(cboAnticorpo2, texto(a.value(7)).isEmpty() ? QVariant() : QVariant(texto(a.value(7))));
        edtProntuario->setText(texto(a.value(8)));
        edtEnfermaria->setText(texto(a.value(9)));
        memObs->setPlainText(texto(a.value(10)));
    } else {
        // Closed before the second query runs on the same transaction.
        a.close();
        db::Query p(DM->Transacao1, QStringLiteral("select CodConvenio, Matricula, Validade from PacienteDoador where Controle = :p"));
        p.bind(QStringLiteral("p"), m_codPessoa).open();
        if (!p.eof()) {
            poeCombo(cboConvenio, p.value(0));
            edtMatriculaConv->setText(texto(p.value(1)));
            poeData(edtValidadeConv, p.value(2));
        }
        // Selects the item whose stored text is "Negativo".
        poeCombo(cboAnticorpo1, QStringLiteral("Negativo"));
        poeCombo(cboAnticorpo2, QStringLiteral("Negativo"));
    }
    lblSituacao->setText(m_situacao);
    lblDataLanc->setText(m_dataSolicitacao.toString(kFmtData));
    m_carregando = false;
    // Set before setCurrentIndex: mudouAba(1) sends a state with neither a record nor an insertion
    // back to tab 0, and m_codTransfusao is still 0 here.
    m_estado = Estado::Insercao;
    pages->setTabEnabled(1, true);
    // Runs mudouAba(1), which keeps the tab now that the state is Insercao.
    pages->setCurrentIndex(1);
    atualizaComandos();
    edtCID->setFocus();
}

// Moves focus to the field a check named, switching to the record tab only while editing; a widget
// that is not visible, such as one on another tab, is not focused.
void TfrmTransfusoes::focaCampoFicha(CampoFicha c)
{
    if (pages->currentIndex() != 1 && m_estado != Estado::Consulta)
        pages->setCurrentIndex(1);
    QWidget *w = nullptr;
    switch (c) {
    case CampoFicha::Convenio: w = cboConvenio; break;
    case CampoFicha::Hospital: w = cboHospital; break;
    case CampoFicha::Medico: w = cboMedico; break;
    case CampoFicha::DataTransfusao: w = edtDataTransf; break;
    case CampoFicha::Anticorpo1: w = cboAnticorpo1; break;
    case CampoFicha::Anticorpo2: w = cboAnticorpo2; break;
    case CampoFicha::Validade: w = edtValidadeConv; break;
    case CampoFicha::Obs: w = memObs; break;
    case CampoFicha::Nenhum: break;
    }
    if (w && w->isVisible())
        w->setFocus();
}

namespace {

// Maps the form values to FichaTransfusao for validaFicha and returns its field and message. The
// validity date goes as typed, so the check sees the text even when it does not parse;
// observations go untrimmed unless blank.
std::optional<std::pair<CampoFicha, QString>> validaValores(const QVariantHash &v, const QString &validadeDigitada)
{
    FichaTransfusao f;
    f.validadeDigitada = validadeDigitada;
    f.obs = texto(v["OBS"]).isEmpty() ? QString() : v["OBS"].toString();
    f.convenio = texto(v["CONVENIO"]);
    f.hospital = texto(v["HOSPITAL"]);
    f.medico = texto(v["MEDICO"]);
    f.dataTransfusao = v["DATATRANSFUSAO"].toDate();
    f.anticorpo1 = texto(v["ANTICORPO1"]);
    f.anticorpo2 = texto(v["ANTICORPO2"]);
    return validaFicha(f);
}

} // namespace

// Posts the record inside the caller's write: a new one with every column, an edited one
// with the columns changed in this edit, and only while it is still "Pendente".
static void gravaFicha(int &codTransfusao, int codPessoa, const QDate &inicio, const QVariantHash &v,
                       const QVariantHash &original, bool nova)
{
    // A new record takes its key from the TRANSFUSOES generator and inserts every column, with
    // parameters named after the columns: ":CONTROLE, :CODPACIENTE, ...". codTransfusao is set
    // only after the insert has run. An existing record goes through AtualizaAlteradas, which
    // throws staleRow when the record is no longer "Pendente".
    if (nova) {
        const int cod = int(DM->GetGenID(QStringLiteral("TRANSFUSOES")));
        QStringList cols = {"CONTROLE", "CODPACIENTE", "DATASOLICITACAO", "HORASOLICITACAO", "SITUACAO"};
        cols += kColunas;
        QStringList params;
        for (const QString &c : cols)
            params << QLatin1Char(':') + c;
        db::Query q(DM->Transacao1, QStringLiteral("insert into Transfusoes (%1) values (%2)")
                                        .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        q.bind(QStringLiteral("CONTROLE"), cod).bind(QStringLiteral("CODPACIENTE"), codPessoa)
            .bind(QStringLiteral("DATASOLICITACAO"), inicio).bind(QStringLiteral("HORASOLICITACAO"), DM->HoraServidor())
            .bind(QStringLiteral("SITUACAO"), QStringLiteral("Pendente"));
        // Each kColunas value is bound, nulls included.
        for (const QString &c : kColunas)
            q.bind(c, v.value(c));
        q.exec();
        codTransfusao = cod;
        return;
    }
    // only while it is still "Pendente"
    AtualizaAlteradas(DM->Transacao1, QStringLiteral("Transfusoes"),
                      QStringLiteral("Controle = :xChave and Situacao = 'Pendente'"), codTransfusao, kColunas, v,
                      original, iguais);
}

// Saves the form; outside an edit there is nothing to do, and a failed check warns and focuses its
// field. On success the state returns to Consulta and the list is reloaded with the saved record
// selected, which reloads the form and m_original; a failed write leaves the edit open.
bool TfrmTransfusoes::salvar()
{
    if (m_estado == Estado::Consulta)
        return true;
    const QVariantHash v = valoresFicha();
    if (auto f = validaValores(v, edtValidadeConv->text())) {
        msgAviso(f->second);
        focaCampoFicha(f->first);
        return false;
    }
    int cod = m_codTransfusao;
    const bool nova = m_estado == Estado::Insercao;
    const bool ok = guardedWrite(DM->Transacao1, QStringLiteral("Erro ao salvar item de produto! Favor tente novamente."),
                                 [&] { gravaFicha(cod, m_codPessoa, m_dataSolicitacao, v, m_original, nova); });
    if (!ok)
        return false;
    // Set before abreTransfusoes so its load and atualizaComandos see Consulta.
    m_estado = Estado::Consulta;
    m_codTransfusao = cod;
    abreTransfusoes(cod);
    atualizaComandos();
    return true;
}

// Rolls back uncommitted work, shows the saved record again or an empty form for an abandoned new
// one, and returns to the search tab; without a record the record tab is disabled.
void TfrmTransfusoes::desistir()
{
    m_estado = Estado::Consulta;
    DM->Transacao1.rollbackRetaining();
    if (m_codTransfusao)
        carregaFicha(m_codTransfusao);
    else
        limpaFicha();
    atualizaComandos();
    pages->setCurrentIndex(0);
    if (m_codTransfusao == 0)
        pages->setTabEnabled(1, false);
}

// Finishes the record. The lines are read again and an empty list refuses. The form must pass its
// checks and the user confirm. Inside the write FinalizaTransfusao reads the lines once more;
// pending items raise db::Abort so nothing is kept, and the products tab opens to show them.
// Success reloads the list and returns to the search tab.
void TfrmTransfusoes::finalizar()
{
    carregaLinhas();
    if (m_linhas.isEmpty()) {
        msgAviso(QStringLiteral("Não há Produtos Lançados. Não é possível Finalizar Transfusão."));
        return;
    }
    if (auto f = validaValores(valoresFicha(), edtValidadeConv->text())) {
        msgAviso(f->second);
        focaCampoFicha(f->first);
        return;
    }
    if (!msgConfirma(QStringLiteral("Atenção! Deseja Encerrar a Transfusão?")))
        return;
    // Starts as Pode so a failure of another kind does not move to the products tab.
    Finalizacao r = Finalizacao::Pode;
    const bool ok = guardedWrite(DM->Transacao1, QStringLiteral("Erro ao Processar Finalização!"), [&] {
        r = FinalizaTransfusao(DM->Transacao1, m_codTransfusao);
        if (r == Finalizacao::ItensPendentes) {
            msgAlerta(QStringLiteral("Atenção! Não é possível finalizar Transfusão, com itens Pendentes."));
            throw db::Abort();
        }
    });
    if (!ok) {
        if (r == Finalizacao::ItensPendentes) {
            // Moving to tab 2 reloads the lines through mudouAba.
            pages->setCurrentIndex(2);
            grdProdutos->setFocus();
        }
        return;
    }
    abreTransfusoes(m_codTransfusao);
    pages->setCurrentIndex(0);
}

// Reopens a record loaded as "Concluida" after confirmation; DesfazFinalizacao throws staleRow
// when the record is no longer in that situation.
void TfrmTransfusoes::desfazerFinalizacao()
{
    if (m_situacao != QLatin1String("Concluida"))
        return;
    if (!msgConfirma(QStringLiteral("Atenção! Deseja realmente desfazer a finalização?")))
        return;
    if (!guardedWrite(DM->Transacao1, QStringLiteral("Erro ao Processar Finalização!"),
                      [&] { DesfazFinalizacao(DM->Transacao1, m_codTransfusao); }))
        return;
    // Reloads the list so the new situation and its commands show.
    abreTransfusoes(m_codTransfusao);
    pages->setCurrentIndex(0);
}

// ------------------------------------------------------------------ product lines

void TfrmTransfusoes::carregaLinhas()
{
    // Reloads every line of the current record in CodTransProd order; entry i of m_linhas is grid
    // row i. Left joins keep a line whose stock, donation, product or user rows are missing, with
    // blank cells. valores keeps each written column as read, the baseline for the next update.
    // Afterwards row 0 is selected and shown.
    m_carregando = true;
    grdProdutos->blockSignals(true);
    grdProdutos->setRowCount(0);
    m_linhas.clear();
    db::Query q(DM->Transacao1, QStringLiteral(
        "select tp.CodTransProd, tp.CodEstoque, d.NBolsa, p.Descricao, "
        "coalesce(g.Descricao, '') || coalesce(f.Sigla, '') as GS, tp.ProvaCruzada, tp.TesteHemolise, tp.Situacao, "
        "e.Volume, e.Validade, u1.Usuario, u2.Usuario, tp.CodResponsavel1, tp.CodResponsavel2, "
        "tp.Responsavel_Liberacao, tp.DataPC, tp.Pool "
        "from Trans_Produto tp left join Estoque e on e.CodEstoque = tp.CodEstoque "
        "left join Doacoes d on d.Controle = e.CodDoacao left join Produtos p on p.CodProduto = e.CodProduto "
        "left join GrupoSanguineo g on g.Controle = d.GrupoSanguineo left join FatorRh f on f.Controle = d.FatorRh "
        "left join Usuarios u1 on u1.CodUsuario = tp.CodResponsavel1 "
        "left join Usuarios u2 on u2.CodUsuario = tp.CodResponsavel2 "
        "where tp.CodTransfusao = :t order by tp.CodTransProd"));
    q.bind(QStringLiteral("t"), m_codTransfusao);
    for (q.open(); !q.eof(); q.next()) {
        Linha l;
        l.codTransProd = q.value(0).toInt();
        l.codEstoque = q.value(1).toInt();
        l.nBolsa = q.value(2).toInt();
        // The trimmed situation is what later updates and deletes require the row to still have.
        l.situacao = texto(q.value(7));
        l.valores["PROVACRUZADA"] = q.value(5);
        l.valores["TESTEHEMOLISE"] = q.value(6);
        l.valores["SITUACAO"] = q.value(7);
        l.valores["CODRESPONSAVEL1"] = q.value(12);
        l.valores["CODRESPONSAVEL2"] = q.value(13);
        l.valores["RESPONSAVEL_LIBERACAO"] = q.value(14);
        l.valores["DATAPC"] = q.value(15);
        l.valores["POOL"] = q.value(16);
        // Used only for the panel label; DESCRICAO is not in kColunasLinha, so it is never
        // written.
        l.valores["DESCRICAO"] = q.value(3);
        m_linhas << l;
        const int r = grdProdutos->rowCount();
        grdProdutos->insertRow(r);
        // Eleven cells matching the grid headers; Volume as a number, Validade with date and time.
        const QStringList cels = {QString::number(l.codEstoque), QString::number(l.nBolsa), texto(q.value(3)),
                                  texto(q.value(4)), texto(q.value(5)), texto(q.value(6)), l.situacao,
                                  q.value(8).isNull() ? QString() : QString::number(q.value(8).toDouble()),
                                  q.value(9).isNull() ? QString() : q.value(9).toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")),
                                  texto(q.value(10)), texto(q.value(11))};
        for (int c = 0; c < cels.size(); ++c)
            grdProdutos->setItem(r, c, new QTableWidgetItem(cels[c]));
    }
    grdProdutos->blockSignals(false);
    m_carregando = false;
    // -1 until a row is shown, so editaLinha does nothing on an empty list.
    m_linhaAtual = -1;
    if (!m_linhas.isEmpty()) {
        grdProdutos->setCurrentCell(0, 0);
        mostraLinha(0);
    }
}

// Shows the row's stored values in the panel under m_carregando so editaLinha does not take them
// for edits; an out-of-range row changes nothing, m_linhaAtual included.
void TfrmTransfusoes::mostraLinha(int row)
{
    if (row < 0 || row >= m_linhas.size())
        return;
    m_carregando = true;
    m_linhaAtual = row;
    const Linha &l = m_linhas[row];
    poeCombo(cboProva, texto(l.valores["PROVACRUZADA"]).isEmpty() ? QVariant() : QVariant(texto(l.valores["PROVACRUZADA"])));
    poeCombo(cboHemolise, texto(l.valores["TESTEHEMOLISE"]).isEmpty() ? QVariant() : QVariant(texto(l.valores["TESTEHEMOLISE"])));
    poeCombo(cboSituacaoLinha, l.situacao.isEmpty() ? QVariant() : QVariant(l.situacao));
    poeCombo(cboRespPC, l.valores["CODRESPONSAVEL1"]);
    poeCombo(cboRespTransf, l.valores["CODRESPONSAVEL2"]);
    poeCombo(cboRespLib, l.valores["RESPONSAVEL_LIBERACAO"]);
    poeData(edtDataPC, l.valores["DATAPC"]);
    chkPool->setChecked(l.valores["POOL"].toInt() == 1);
    lblProduto->setText(texto(l.valores["DESCRICAO"]));
    m_carregando = false;
}

// Opens the panel for the current line with the bag fields hidden; a "Concluida" record only gets
// focus in the grid with the panel hidden. Nothing happens with no lines or while a line is edited
// or inserted.
void TfrmTransfusoes::entraNaGrade()
{
    if (m_situacao == QLatin1String("Concluida")) {
        grdProdutos->setFocus();
        panEntrada->hide();
        return;
    }
    if (m_linhas.isEmpty() || m_estadoLinha != Estado::Consulta)
        return;
    panEntrada->show();
    lblBolsaProduto->hide();
    edtBolsaProduto->hide();
    lblBolsaColeta->hide();
    edtBolsaColeta->hide();
    mostraLinha(grdProdutos->currentRow());
    // m_situacaoLivre turns false when the line's bag is now held by another record, for example
    // returned here and then taken by record 57. The situation combo is then locked, and
    // salvarProduto keeps the line's old situation and leaves the stock row alone.
    m_situacaoLivre = true;
    if (m_linhaAtual >= 0) {
        const auto b = LeBolsaEstoque(DM->Transacao1, m_linhas[m_linhaAtual].codEstoque);
        if (b && b->codTransfusao > 0 && b->codTransfusao != m_codTransfusao)
            m_situacaoLivre = false;
    }
    cboSituacaoLinha->setEnabled(m_situacaoLivre);
}

// Opens the panel for a new line on a saved "Pendente" record; during another line's edit or
// insertion focus goes to the save button instead. Bag numbers start at 0, both tests at
// "Negativo", situation and responsibles blank, and any earlier bag and ABO/Rh answer are dropped.
void TfrmTransfusoes::incluirProduto()
{
    if (m_estadoLinha != Estado::Consulta) {
        btnSalvarProd->setFocus();
        return;
    }
    if (m_situacao != QLatin1String("Pendente") || m_codTransfusao == 0)
        return;
    panEntrada->show();
    m_carregando = true;
    edtBolsaProduto->setText(QStringLiteral("0"));
    edtBolsaColeta->setText(QStringLiteral("0"));
    for (QWidget *w : {static_cast<QWidget *>(lblBolsaProduto), static_cast<QWidget *>(edtBolsaProduto),
                       static_cast<QWidget *>(lblBolsaColeta), static_cast<QWidget *>(edtBolsaColeta)})
        w->show();
    m_bolsa.reset();
    m_aboRhConfirmado.reset();
    lblProduto->clear();
    poeCombo(cboProva, QStringLiteral("Negativo"));
    poeCombo(cboHemolise, QStringLiteral("Negativo"));
    cboSituacaoLinha->setCurrentIndex(0);
    cboSituacaoLinha->setEnabled(true);
    m_situacaoLivre = true;
    for (QComboBox *c : {cboRespPC, cboRespTransf, cboRespLib})
        c->setCurrentIndex(0);
    edtDataPC->clear();
    chkPool->setChecked(false);
    m_carregando = false;
    m_estadoLinha = Estado::Insercao;
    // -1 marks that no existing line is shown.
    m_linhaAtual = -1;
    edtBolsaProduto->setFocus();
    edtBolsaProduto->selectAll();
}

// Checks the typed bag. Product number 0 sends focus back. Otherwise the stock row is read by both
// numbers and verificaEmissao judges it against the record's issue context at the server's time.
// An ABO/Rh question answered "Sim" keeps the bag and the answer; any other result drops the bag,
// warns unless it was a question, and resets both numbers to 0 unless mantemNumeros is set. No
// result keeps the bag and shows its description.
void TfrmTransfusoes::verificaBolsa()
{
    const int produto = edtBolsaProduto->text().toInt();
    if (produto == 0) {
        edtBolsaProduto->setFocus();
        return;
    }
    const int coleta = numeroBolsaLido(edtBolsaColeta->text());
    const std::optional<BolsaEstoque> b = LeBolsaEstoque(DM->Transacao1, coleta, produto);
    const ContextoEmissao ctx = ContextoDaTransfusao(DM->Transacao1, m_codTransfusao, DM->IdUnidadeTransfusional,
                                                     DM->DataHoraServidor());
    // Cleared first so an answer given for a bag checked earlier cannot cover this one.
    m_aboRhConfirmado.reset();
    if (auto r = verificaEmissao(b, ctx)) {
        // an ABO/Rh disagreement goes on only when the user answers "Sim"
        if (r->pergunta && msgConfirmaNao(r->mensagem)) {
            m_aboRhConfirmado = r->confirmacao;
            m_bolsa = b;
            lblProduto->setText(b->descricao);
            return;
        }
        // A question answered "Não" was already shown, so only refusals are reported here.
        if (!r->pergunta)
            r->informacao ? msgAviso(r->mensagem) : msgAlerta(r->mensagem);
        m_bolsa.reset();
        lblProduto->clear();
        if (!r->mantemNumeros) {
            edtBolsaProduto->setText(QStringLiteral("0"));
            edtBolsaColeta->setText(QStringLiteral("0"));
            edtBolsaProduto->setFocus();
        }
        return;
    }
    m_bolsa = b;
    lblProduto->setText(b->descricao);
}

// Saves the panel's line. Checks run in order: responsibles for the transfusion type, the record's
// form, then, when a line is being edited or inserted, validaLinha and verificaConsistenciaLinha;
// with no line change it returns true after the first two. The write posts a pending form edit,
// inserts or updates the line and moves the bag's stock row in one guardedWrite, so a failure
// undoes all of them.
bool TfrmTransfusoes::salvarProduto()
{
    // Moving focus first makes a focus-out of the collection-bag field run verificaBolsa, so
    // m_bolsa is current before it is read.
    chkPool->setFocus();
    LinhaTransfusao l;
    // A new line needs a checked bag; an existing line needs one selected.
    l.produtoEncontrado = m_estadoLinha == Estado::Insercao ? m_bolsa.has_value() : m_linhaAtual >= 0;
    l.provaCruzada = texto(dadoCombo(cboProva));
    l.testeHemolise = texto(dadoCombo(cboHemolise));
    l.situacao = texto(dadoCombo(cboSituacaoLinha));
    l.respPC = dadoCombo(cboRespPC).toInt();
    l.respTransf = dadoCombo(cboRespTransf).toInt();
    l.respLiberacao = dadoCombo(cboRespLib).toInt();
    l.dataPCDigitada = edtDataPC->text();
    auto focaLinha = [this](CampoLinha c) {
        QWidget *w = nullptr;
        switch (c) {
        case CampoLinha::RespPC: w = cboRespPC; break;
        case CampoLinha::RespLiberacao: w = cboRespLib; break;
        case CampoLinha::RespTransf: w = cboRespTransf; break;
        case CampoLinha::Produto: w = edtBolsaProduto; break;
        case CampoLinha::ProvaCruzada: w = cboProva; break;
        case CampoLinha::TesteHemolise: w = cboHemolise; break;
        case CampoLinha::Situacao: w = cboSituacaoLinha; break;
        case CampoLinha::DataPC: w = edtDataPC; break;
        case CampoLinha::Nenhum: break;
        }
        if (w && w->isVisible())
            w->setFocus();
    };
    const int tipo = tipoTransfusao();
    if (auto f = validaResponsaveis(l, tipo)) {
        msgAviso(f->second);
        focaLinha(f->first);
        return false;
    }
    const QVariantHash ficha = valoresFicha();
    if (auto f = validaValores(ficha, edtValidadeConv->text())) {
        msgAviso(f->second);
        return false;
    }
    if (m_estadoLinha == Estado::Consulta)
        return true;
    if (auto f = validaLinha(l)) {
        msgAviso(f->second);
        focaLinha(f->first);
        return false;
    }
    if (auto m = verificaConsistenciaLinha(l, tipo)) {
        msgAlerta(*m);
        return false;
    }

    const bool nova = m_estadoLinha == Estado::Insercao;
    // A new line compares against an empty Linha, so its previous situation is "" and every column
    // counts as changed.
    const Linha antes = nova ? Linha{} : m_linhas.value(m_linhaAtual);
    const int codEstoque = nova ? m_bolsa->codEstoque : antes.codEstoque;
    // a line that takes its bag now (a new one, or a returned one taken again): an ABO/Rh
    // disagreement not yet accepted for it is asked before anything is written
    if (m_situacaoLivre && !situacaoRetemBolsa(antes.situacao) && situacaoRetemBolsa(l.situacao)) {
        // The context is read again and carries the answer kept so far; a question still returned
        // is asked now, and "Não" stops before anything is written.
        ContextoEmissao ctx = ContextoDaTransfusao(DM->Transacao1, m_codTransfusao, DM->IdUnidadeTransfusional,
                                                   DM->DataHoraServidor());
        ctx.aboRhConfirmado = m_aboRhConfirmado;
        const auto r = verificaEmissao(LeBolsaEstoque(DM->Transacao1, codEstoque), ctx);
        if (r && r->pergunta) {
            if (!msgConfirmaNao(r->mensagem))
                return false;
            m_aboRhConfirmado = r->confirmacao;
        }
    }
    QVariantHash v;
    v["PROVACRUZADA"] = l.provaCruzada;
    v["TESTEHEMOLISE"] = l.testeHemolise;
    // A locked line keeps its previous situation.
    v["SITUACAO"] = m_situacaoLivre ? l.situacao : antes.situacao;
    // No PC responsible stores null; the two other responsibles store their number, 0 when none is
    // chosen.
    v["CODRESPONSAVEL1"] = l.respPC > 0 ? QVariant(l.respPC) : QVariant();
    v["CODRESPONSAVEL2"] = l.respTransf;
    v["RESPONSAVEL_LIBERACAO"] = l.respLiberacao;
    const QDate dpc = leData(edtDataPC);
    // An untyped or invalid PC date stores null.
    v["DATAPC"] = dpc.isValid() ? QVariant(dpc) : QVariant();
    v["POOL"] = chkPool->isChecked() ? 1 : 0;

    const bool ok = guardedWrite(
        DM->Transacao1, QStringLiteral("Erro ao salvar item de produto! Favor tente novamente."),
        [&] {
            // An unsaved form edit is written in the same transaction, so form and line are kept
            // or undone together.
            if (m_estado == Estado::Edicao) {
                int cod = m_codTransfusao;
                gravaFicha(cod, m_codPessoa, m_dataSolicitacao, ficha, m_original, false);
            }
            if (nova) {
                db::Query q(DM->Transacao1, QStringLiteral(
                    "insert into Trans_Produto (CodTransProd, CodTransfusao, CodEstoque, %1) values "
                    "(:xCod, :xTransfusao, :xEstoque, :%2)").arg(kColunasLinha.join(QStringLiteral(", ")),
                                                                  kColunasLinha.join(QStringLiteral(", :"))));
                // The line's key comes from the CODTRANSPROD generator.
                q.bind(QStringLiteral("xCod"), DM->GetGenID(QStringLiteral("CODTRANSPROD")))
                    .bind(QStringLiteral("xTransfusao"), m_codTransfusao).bind(QStringLiteral("xEstoque"), codEstoque);
                for (const QString &c : kColunasLinha)
                    q.bind(c, v.value(c));
                q.exec();
            } else {
                // Only columns iguais finds changed are set, e.g. only the pool flag gives "set
                // POOL = :POOL", and only those placeholders are bound. The update requires the
                // situation the line was read with; any row count other than 1 means another
                // workstation changed or removed it.
                QStringList sets;
                for (const QString &c : kColunasLinha)
                    if (!iguais(v.value(c), antes.valores.value(c)))
                        sets << c + QStringLiteral(" = :") + c;
                if (!sets.isEmpty()) {
                    // the line's situation moves only from the one it was read with
                    db::Query q(DM->Transacao1, QStringLiteral(
                        "update Trans_Produto set %1 where CodTransProd = :xCod and Situacao = :xAnterior")
                                                    .arg(sets.join(QStringLiteral(", "))));
                    for (const QString &c : kColunasLinha)
                        if (!iguais(v.value(c), antes.valores.value(c)))
                            q.bind(c, v.value(c));
                    q.bind(QStringLiteral("xCod"), antes.codTransProd).bind(QStringLiteral("xAnterior"), antes.situacao);
                    q.exec();
                    if (q.rowsAffected() != 1)
                        throw db::DbError::staleRow();
                }
            }
            // Locked lines skip the stock step. The context is read again inside the write; a
            // question now means bag or patient were retyped after the answer, so the write counts
            // as stale, while a refusal is shown and aborts it.
            if (m_situacaoLivre) {
                ContextoEmissao ctx = ContextoDaTransfusao(DM->Transacao1, m_codTransfusao,
                                                           DM->IdUnidadeTransfusional, DM->DataHoraServidor());
                ctx.aboRhConfirmado = m_aboRhConfirmado;
                // DM->DataSistema is passed as the stock write's date.
                if (auto r = GravaSituacaoEstoque(DM->Transacao1, codEstoque, m_codTransfusao, antes.situacao,
                                                  l.situacao, DM->DataSistema, ctx)) {
                    // a question now: bag or patient retyped elsewhere since the user answered
                    if (r->pergunta)
                        throw db::DbError::staleRow();
                    r->informacao ? msgAviso(r->mensagem) : msgAlerta(r->mensagem);
                    throw db::Abort();
                }
            }
        },
        WriteKind::Save, true);
    if (!ok)
        return false;
    if (m_estado == Estado::Edicao) {
        m_estado = Estado::Consulta;
        // The form just written becomes the baseline for the next diff.
        m_original = ficha;
        atualizaComandos();
    }
    m_estadoLinha = Estado::Consulta;
    for (QWidget *w : {static_cast<QWidget *>(lblBolsaProduto), static_cast<QWidget *>(edtBolsaProduto),
                       static_cast<QWidget *>(lblBolsaColeta), static_cast<QWidget *>(edtBolsaColeta)})
        w->hide();
    m_bolsa.reset();
    m_aboRhConfirmado.reset();
    // Reloads the lines, which selects and shows row 0.
    carregaLinhas();
    return true;
}

// Drops the line being entered or edited without writing, hides the panel and shows the current
// row's stored values again, row 0 when none is current.
void TfrmTransfusoes::cancelarProduto()
{
    m_estadoLinha = Estado::Consulta;
    m_bolsa.reset();
    m_aboRhConfirmado.reset();
    for (QWidget *w : {static_cast<QWidget *>(lblBolsaProduto), static_cast<QWidget *>(edtBolsaProduto),
                       static_cast<QWidget *>(lblBolsaColeta), static_cast<QWidget *>(edtBolsaColeta)})
        w->hide();
    panEntrada->hide();
    grpProdutos->setFocus();
    if (!m_linhas.isEmpty())
        mostraLinha(std::max(0, grdProdutos->currentRow()));
}

// Deletes the selected line of a "Pendente" record after confirmation, never while a line is being
// edited or inserted. The bag is given back first and the line then deleted only if it still has
// the situation read; both run in one write, so a missing row throws staleRow and the return is
// rolled back with it.
void TfrmTransfusoes::excluirProduto()
{
    if (m_estadoLinha != Estado::Consulta) {
        btnSalvarProd->setFocus();
        return;
    }
    if (m_linhaAtual < 0 || m_linhaAtual >= m_linhas.size() || m_situacao != QLatin1String("Pendente"))
        return;
    if (!msgConfirma(QStringLiteral("Atenção! Deseja realmente excluir produto?")))
        return;
    const Linha l = m_linhas[m_linhaAtual];
    const bool ok = guardedWrite(DM->Transacao1, QStringLiteral("Erro ao Excluir item de produto! Favor tente novamente."), [&] {
        DevolveBolsaDaLinha(DM->Transacao1, l.codEstoque, m_codTransfusao, l.situacao);
        db::Query q(DM->Transacao1, QStringLiteral("delete from Trans_Produto where CodTransProd = :xCod and Situacao = :xAnterior"));
        q.bind(QStringLiteral("xCod"), l.codTransProd).bind(QStringLiteral("xAnterior"), l.situacao).exec();
        if (q.rowsAffected() != 1)
            throw db::DbError::staleRow();
    }, WriteKind::Delete);
    if (!ok)
        return;
    carregaLinhas();
    grpProdutos->setFocus();
    panEntrada->hide();
}

// Prints the record's labels; needs a saved record with no edit open.
void TfrmTransfusoes::imprimirEtiqueta()
{
    if (m_codTransfusao == 0 || m_estado != Estado::Consulta)
        return;
    TEtiqTransfusoes etiquetas;
    etiquetas.imprime(m_codTransfusao);
}

void TfrmTransfusoes::fichaTransfusional()
{
    if (m_codTransfusao == 0 || m_estado != Estado::Consulta)
        return;
    TFichaTransfusional ficha;
    ficha.imprime(m_codTransfusao, chkTodas->isChecked());
}

// When set, it is called in place of QFileDialog to choose the export file from the proposed name;
// an empty return cancels the export.
TfrmTransfusoes::EscolheArquivo TfrmTransfusoes::escolheArquivo;

// Exports a saved record with no edit open. The refusal check reads the stored situation, a file
// name is proposed from the record and the server's time, and exportaTransfusao writes the file
// with the entity code and server date; a failed result and any exception become alerts. No
// guardedWrite is involved.
void TfrmTransfusoes::exportar()
{
    if (m_codTransfusao == 0 || m_estado != Estado::Consulta)
        return;
    try {
        // the situation as stored now: another workstation may have reopened the record
        if (const QString recusa = recusaExportacao(DM->Transacao1, m_codTransfusao); !recusa.isEmpty()) {
            msgAlerta(recusa);
            return;
        }
        const QString proposto = nomeArquivoExportacao(m_codTransfusao, DM->DataHoraServidor());
        const QString arquivo = escolheArquivo
            ? escolheArquivo(this, proposto)
            : QFileDialog::getSaveFileName(this, btnExportar->text(), proposto,
                                           QStringLiteral("Arquivo XML (*.XML *.xml)"));
        // An empty name means the user cancelled the choice.
        if (arquivo.isEmpty())
            return;
        const ResultadoExportacao r = exportaTransfusao(DM->Transacao1, m_codTransfusao, DM->config.codigoEntidade,
                                                        DM->DataServidor(), arquivo);
        if (!r.ok())
            msgAlerta(r.mensagem);
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    }
}
