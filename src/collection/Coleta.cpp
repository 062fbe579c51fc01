/*
 * Runs the collection window: a list of donations waiting to be collected, the chairs (kCadeiras
 * of them, each with its own colour) and a record page for a donation whose collection time is
 * over. From the list, selecionaDoador seats a donor, or for apheresis first only prints labels.
 * Each chair then moves through its states by its own button. Every such change is written through
 * guardedWrite on DM->Transacao1 and followed by a reload of m_cadeiras from the database. A chair
 * whose time is finalized opens the record page, where qrColeta is held in edit, checked by
 * ValidaColeta and saved with the outcome DecideDesfecho chooses, after which the window returns
 * to the list. m_cadeiras and m_desvioRelogio feed the one-second chair clocks, m_dataLiberacao
 * holds the open record's release date and m_saindo keeps the leave-field checks from running
 * inside one another.
 */
#include "Coleta.h"
#include "Intercorrencia.h"

#include "core/DataBinding.h"
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "core/Usuarios.h"
#include "db/DatasetModel.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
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
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// Kept outside the anonymous namespace, unlike the messages below; kMsgCadeirasCheias is shown
// both when the count finds every chair taken and when the seat claim itself finds none.
const QString kMsgCadeirasCheias = QStringLiteral("Não Há Cadeiras Vazias!");
const QString kMsgFinalizeTempo = QStringLiteral("Atenção! Primeiro finalize o tempo de coleta.");
const QString kMsgHemomixUtilizado = QStringLiteral("Hemomix já Utilizado em outra cadeira!");
const QString kMsgSemUsuarioColeta = QStringLiteral(
    "Não há usuário de coleta cadastrado!\rCadastre um usuário com a opção Coleta marcada.");

namespace {
const QString kMsgErroGravar = QStringLiteral("Erro ao gravar no banco de dados!");
const QString kMsgBolsaInvalida = QStringLiteral("Nº de Bolsa Invalido!");
// The label template for a seated donor's labels and for the "Etiq. Bolsa" button; the
// second-sample labels use EtiqColeta2 instead.
const QString kModeloEtiqueta = QStringLiteral("EtiqColeta_ImunoLab");

// chair 1 the desktop colour, 2 green, 3 olive, 4 maroon
const char *const kCores[kCadeiras] = {"#3a6ea5", "#008000", "#808000", "#800000"};

// Display-only fields take no focus, so Tab and the Enter-as-Tab handling pass over them.
QLineEdit *somenteLeitura(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// Used for every database failure the window reports, putting the exception's UTF-8 text after
// "Erro: ".
QString erroDe(const std::exception &e) { return QStringLiteral("Erro: ") + QString::fromUtf8(e.what()); }

// Callers pass only focus events, checking the type before the call; a popup or a message box
// taking the focus gives one of the two reasons excluded below, so the leave checks and the
// segment masking do not fire then.
bool foco(QEvent *e)
{
    // leaving a field for another field, not for a message box or another window
    const auto r = static_cast<QFocusEvent *>(e)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}
} // namespace

// All three datasets share DM->Transacao1, the transaction every guardedWrite in the window writes
// on, so the record, the list and the hemomix lookup read through the same transaction as the
// writes.
TfrmColeta::TfrmColeta(QWidget *parent)
    : WindowBase(parent), qrColetaGrade(DM->Transacao1), qrColeta(DM->Transacao1), qrHemomix(DM->Transacao1)
{
    setObjectName(QStringLiteral("TfrmColeta"));
    setWindowTitle(QStringLiteral("Coleta"));
    qrColetaGrade.setObjectName(QStringLiteral("qrColetaGrade"));
    qrColeta.setObjectName(QStringLiteral("qrColeta"));
    // Joins the donor's name, birth date, RG and sex for display and for ProximaDoacao; setTable
    // names DOACOES with key CONTROLE as the table the record's edits go to.
    qrColeta.setSelectSql(QStringLiteral(
        "select d.*, p.Nome, p.DataNasc, p.RG, p.Sexo from Doacoes d join PacienteDoador p on p.Controle = d.CodDoador "
        "where d.Controle = :xControle"));
    qrColeta.setTable(QStringLiteral("DOACOES"), {QStringLiteral("CONTROLE")});
    // Runs after every open, so each record reopened by abreRegistro gets the masks and formats
    // again.
    connect(&qrColeta, &db::Dataset::afterOpen, this, [this] {
        qrColeta.field(QStringLiteral("COLINICIO")).editMask = QStringLiteral("99:99");
        qrColeta.field(QStringLiteral("COLTERMINO")).editMask = QStringLiteral("99:99");
        qrColeta.field(QStringLiteral("COLVOLUME")).displayFormat = QStringLiteral("##0.00");
        qrColeta.field(QStringLiteral("BOLSAFABRICACAO")).editMask = QStringLiteral("99/9999");
    });
    qrHemomix.setObjectName(QStringLiteral("qrHemomix"));
    qrHemomix.setSelectSql(QStringLiteral("select id_hemomix, hemomix, numero_serie from hemomix order by id_hemomix"));
    // Created before montaRegistro runs below, since montaRegistro binds its fields and the
    // hemomix lookup through m_binder.
    m_binder = new DataBinder(qrColeta, this);

    // command bar, always visible
    auto *barra = new QHBoxLayout;
    btnSair = botaoComando(QStringLiteral("ALT+F4 - Sair"), 2, this, QStringLiteral("btnSair"));
    btnAtualizar = botaoComando(QStringLiteral("F2 - Atualizar"), 2, this, QStringLiteral("btnAtualizar"));
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, this, QStringLiteral("btnDesistir"));
    btnSalvar = botaoComando(QStringLiteral("F11 - Salvar"), 0, this, QStringLiteral("btnSalvar"));
    btnEtiqBolsa = botaoComando(QStringLiteral("Etiq. Bolsa"), 2, this, QStringLiteral("btnEtiqBolsa"));
    btnTesteImp = botaoComando(QStringLiteral("Teste Imp."), 2, this, QStringLiteral("btnTesteImp"));
    btnTesteImp->setToolTip(QStringLiteral("Teste de Impressão"));
    btnSegundaAmostra = botaoComando(QStringLiteral("2ª Amostra"), 2, this, QStringLiteral("btnSegundaAmostra"));
    edtNDoacao = new QLineEdit(this);
    edtNDoacao->setObjectName(QStringLiteral("edtNDoacao"));
    // Capped at 999999999 so the typed number always fits the int that toInt returns; edtCodDoacao
    // uses the same range.
    edtNDoacao->setValidator(new QIntValidator(0, 999999999, edtNDoacao));
    edtNDoacao->setMaximumWidth(110);
    edtNDoacao->setToolTip(QStringLiteral("Nº da bolsa para \"Etiq. Bolsa\" e \"2ª Amostra\""));
    for (QWidget *w : std::initializer_list<QWidget *> {btnSair, btnAtualizar, btnDesistir, btnSalvar, btnEtiqBolsa,
                                                        btnTesteImp, btnSegundaAmostra, edtNDoacao})
        barra->addWidget(w);
    barra->addStretch();

    pages = new QStackedWidget(this);
    // Both builders create the widgets the connections and event filters below refer to, so they
    // must run first; montaLista also fills the cadeira panels.
    panLista = montaLista();
    panDados = montaRegistro();
    pages->addWidget(panLista);
    pages->addWidget(panDados);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(barra);
    lay->addWidget(pages, 1);
    resize(1120, 700);

    // F2, F11 and F12 press the buttons that show those keys.
    bindKey(Qt::Key_F2, btnAtualizar);
    bindKey(Qt::Key_F11, btnSalvar);
    bindKey(Qt::Key_F12, btnDesistir);
    watchDataset(&qrColeta);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmColeta::btnAtualizarClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmColeta::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmColeta::btnDesistirClick);
    connect(btnEtiqBolsa, &QPushButton::clicked, this, &TfrmColeta::btnEtiqBolsaClick);
    connect(btnTesteImp, &QPushButton::clicked, this, &TfrmColeta::btnTesteImpClick);
    connect(btnSegundaAmostra, &QPushButton::clicked, this, &TfrmColeta::btnSegundaAmostraClick);
    connect(btnIntercorrencia, &QPushButton::clicked, this, &TfrmColeta::btnIntercorrenciaClick);
    connect(grdColeta, &QTableView::doubleClicked, this, [this] { selecionaDoador(); });
    connect(rbNormal, &QRadioButton::clicked, this, [this] { atualizaLista(); });
    connect(rbCampanha, &QRadioButton::clicked, this, [this] { atualizaLista(); });
    // k is the 1-based chair number captured by value; cadeira and m_cadeiras are indexed with k -
    // 1.
    for (int k = 1; k <= kCadeiras; ++k) {
        const PainelCadeira &p = cadeira[k - 1];
        connect(p.btnImprimir, &QPushButton::clicked, this, [this, k] { imprimirClick(k); });
        connect(p.btnStart, &QPushButton::clicked, this, [this, k] { startClick(k); });
        connect(p.btnStop, &QPushButton::clicked, this, [this, k] { stopClick(k); });
    }

    // the record's fields that are not plain texts
    for (auto sig : {&db::Dataset::afterOpen, &db::Dataset::afterEdit, &db::Dataset::afterCancel,
                     &db::Dataset::afterPost, &db::Dataset::afterClose})
        connect(&qrColeta, sig, this, &TfrmColeta::carregaCampos);
    // Only the fields that feed derived displays refresh them: COLTERMINO comes from
    // saiTempoFluxo, ID_HEMOMIX picks the serial number and the REJEICAOCOLETA fields come from
    // atualizarIntercorrencia. Names are compared upper-cased.
    connect(&qrColeta, &db::Dataset::fieldChanged, this, [this](const QString &f) {
        static const QStringList nossos = {QStringLiteral("COLTERMINO"), QStringLiteral("ID_HEMOMIX"),
                                           QStringLiteral("REJEICAOCOLETA"), QStringLiteral("REJEICAOCOLETA2"),
                                           QStringLiteral("REJEICAOCOLETA3"), QStringLiteral("REJEICAOCOLETA_OBS")};
        if (nossos.contains(f.toUpper()))
            carregaCampos();
    });
    // edtInicioColeta is not bound, so its text is parsed on each edit: "07:45" stores 07:45 in
    // COLINICIO, while a half-typed time is not a valid HH:mm and stores null. Nothing is written
    // unless the record is in edit.
    connect(edtInicioColeta, &QLineEdit::textEdited, this, [this] {
        if (!qrColeta.isEditing())
            return;
        const QTime t = QTime::fromString(edtInicioColeta->displayText().trimmed(), QStringLiteral("HH:mm"));
        qrColeta.setValue(QStringLiteral("COLINICIO"), t.isValid() ? QVariant(t) : QVariant());
    });
    // Empty or non-numeric text stores null in TEMPOFLUXO; the end time is worked out only when
    // the field is left, in saiTempoFluxo.
    connect(edtTempoFluxo, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!qrColeta.isEditing())
            return;
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        qrColeta.setValue(QStringLiteral("TEMPOFLUXO"), ok ? QVariant(v) : QVariant());
    });
    // VolumeDoTexto decides what counts as a volume; text it rejects stores null in COLVOLUME.
    connect(edtVolume, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!qrColeta.isEditing())
            return;
        const std::optional<double> v = VolumeDoTexto(t);
        qrColeta.setValue(QStringLiteral("COLVOLUME"), v ? QVariant(*v) : QVariant());
    });

    // Ticks once a second to redraw the chair clocks from m_cadeiras and m_desvioRelogio, without
    // reading the database.
    m_relogio = new QTimer(this);
    m_relogio->setInterval(1000);
    connect(m_relogio, &QTimer::timeout, this, &TfrmColeta::atualizaTempos);

    enterAsTab();
    // after Enter-as-Tab, so these filters see Enter first
    grdColeta->installEventFilter(this);
    edtCodDoacao->installEventFilter(this);
    // These get select-all on entry, echo switching or the leave checks in eventFilter.
    for (QWidget *w : {edtInicioColeta, edtFabricacao, edtTempoFluxo, edtVolume, edtSegmento, edtSegmentoInvertido})
        w->installEventFilter(this);
    // Double-click, Enter or Space on a chair panel opens that chair's record.
    for (const PainelCadeira &p : cadeira)
        p.panel->installEventFilter(this);

    // A failure here only shows the alert: the steps after the failing one are skipped and the
    // window still opens, e.g. with empty chair combos if LeHemomix throws.
    try {
        m_motivos = LeMotivosColeta(DM->Transacao1);
        m_hemomix = LeHemomix(DM->Transacao1);
        qrHemomix.open();
        m_binder->reloadLookup(cboHemomix);
        for (const PainelCadeira &p : cadeira) {
            // Each chair's combo holds the hemomix name with its id as item data, which
            // imprimirClick reads and mostraCadeiras finds with findData.
            for (const Hemomix &h : std::as_const(m_hemomix))
                p.cboHemomix->addItem(h.nome, h.id);
            // No hemomix is chosen until the chair's donor gets one.
            p.cboHemomix->setCurrentIndex(-1);
        }
        carregaCadeiras();
    } catch (const std::exception &e) {
        msgAlerta(erroDe(e));
    }
    // Starts on the list with no record open, so estadoComandos enables Atualizar and disables
    // Salvar and Desistir.
    pages->setCurrentWidget(panLista);
    estadoComandos();
    m_relogio->start();
    grdColeta->setFocus();
}

// The open record's pending edit is cancelled before the datasets close, so closing the window
// discards it.
TfrmColeta::~TfrmColeta()
{
    qrColeta.cancel();
    qrColeta.close();
    qrColetaGrade.close();
    qrHemomix.close();
}

// ---------------------------------------------------------------- building

QWidget *TfrmColeta::montaLista()
{
    // Builds the list page: filter and search boxes, the waiting grid on the left, the chair
    // panels on the right and the keyboard order through them.
    auto *pan = new QWidget(this);
    pan->setObjectName(QStringLiteral("panLista"));
    auto *grpFiltro = new QGroupBox(QStringLiteral("Filtro"), pan);
    auto *lf = new QHBoxLayout(grpFiltro);
    rbNormal = new QRadioButton(QStringLiteral("Doação Normal"), grpFiltro);
    rbNormal->setObjectName(QStringLiteral("rbNormal"));
    rbNormal->setChecked(true);
    rbCampanha = new QRadioButton(QStringLiteral("Doação Campanha"), grpFiltro);
    rbCampanha->setObjectName(QStringLiteral("rbCampanha"));
    lf->addWidget(rbNormal);
    lf->addWidget(rbCampanha);
    auto *grpLocalizar = new QGroupBox(QStringLiteral("Localizar"), pan);
    auto *ll = new QHBoxLayout(grpLocalizar);
    edtCodDoacao = new QLineEdit(grpLocalizar);
    edtCodDoacao->setObjectName(QStringLiteral("edtCodDoacao"));
    edtCodDoacao->setValidator(new QIntValidator(0, 999999999, edtCodDoacao));
    edtCodDoacao->setMinimumWidth(100);
    ll->addWidget(new QLabel(QStringLiteral("No. Doação"), grpLocalizar));
    ll->addWidget(edtCodDoacao);

    grdColeta = new QTableView(pan);
    grdColeta->setObjectName(QStringLiteral("grdColeta"));
    m_modelo = new db::DatasetModel(&qrColetaGrade, this);
    // The column order here fixes the indexes used below: 0 date, 1 time, 2 donor name, 3 kind of
    // donation.
    m_modelo->setColumns({{QStringLiteral("DATADOACAO"), QStringLiteral("Data")},
                          {QStringLiteral("HORADOACAO"), QStringLiteral("Hora")},
                          {QStringLiteral("NOME"), QStringLiteral("Doador")},
                          {QStringLiteral("MOTIVODOACAO"), QStringLiteral("Tipo Doação")}});
    grdColeta->setModel(m_modelo);
    configuraGrade(grdColeta);
    // Column 2, the donor's name, takes the spare width instead of the last column.
    grdColeta->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    grdColeta->horizontalHeader()->setStretchLastSection(false);
    grdColeta->setColumnWidth(0, 82);
    grdColeta->setColumnWidth(1, 50);
    grdColeta->setColumnWidth(3, 110);

    auto *grpCadeiras = new QGroupBox(QStringLiteral("Cadeiras"), pan);
    auto *lc = new QGridLayout(grpCadeiras);
    // chair 1 top left, 2 bottom left, 3 top right, 4 bottom right
    for (int k = 1; k <= kCadeiras; ++k)
        lc->addWidget(montaCadeira(k), (k - 1) % 2, (k - 1) / 2);

    auto *topo = new QHBoxLayout;
    topo->addWidget(grpFiltro);
    topo->addWidget(grpLocalizar);
    topo->addStretch();
    auto *esquerda = new QVBoxLayout;
    esquerda->addLayout(topo);
    esquerda->addWidget(grdColeta, 1);
    auto *lay = new QHBoxLayout(pan);
    lay->setContentsMargins(0, 0, 0, 0);
    // 4 to 6: the chairs get the larger share of the width.
    lay->addLayout(esquerda, 4);
    lay->addWidget(grpCadeiras, 6);

    // keyboard order: list, filters, search, then the chairs by number
    setTabOrder(grdColeta, rbNormal);
    setTabOrder(rbNormal, rbCampanha);
    setTabOrder(rbCampanha, edtCodDoacao);
    // After the search field the Tab chain runs chair by chair through panel, combo and the three
    // buttons; hidden buttons take no focus, so Tab reaches only the one the chair's state shows.
    QWidget *antes = edtCodDoacao;
    for (const PainelCadeira &p : cadeira)
        for (QWidget *w : std::initializer_list<QWidget *> {p.panel, p.cboHemomix, p.btnImprimir, p.btnStart, p.btnStop}) {
            setTabOrder(antes, w);
            antes = w;
        }
    return pan;
}

// Builds chair k (1-based) and stores its widgets in cadeira[k - 1]; the buttons start hidden and
// the combo disabled until mostraCadeiras sets them for the chair's state.
QFrame *TfrmColeta::montaCadeira(int k)
{
    PainelCadeira &p = cadeira[k - 1];
    auto *f = new QFrame(this);
    p.panel = f;
    f->setObjectName(QStringLiteral("panCadeira%1").arg(k));
    f->setFrameShape(QFrame::StyledPanel);
    // Strong focus lets the panel itself take the keyboard, so Enter or Space on it reaches
    // eventFilter; the gold border marks the panel that has it.
    f->setFocusPolicy(Qt::StrongFocus);
    f->setToolTip(QStringLiteral("Duplo clique (ou Enter) abre o registro da coleta quando o tempo estiver finalizado."));
    // The selector names the panel by its objectName, so the colour applies to that frame alone
    // and not to the frames inside it; labels inside are drawn white on the chair colour.
    f->setStyleSheet(QStringLiteral("QFrame#panCadeira%1 { background-color: %2; border: 2px solid %2; border-radius: 4px; }"
                                    "QFrame#panCadeira%1:focus { border: 2px solid #ffd700; }"
                                    "QFrame#panCadeira%1 QLabel { color: white; background: transparent; }")
                         .arg(k)
                         .arg(QLatin1String(kCores[k - 1])));
    // pt 0 keeps the label's default size; the title, clock and bag number are given larger sizes.
    auto negrito = [f](const QString &t, int pt = 0) {
        auto *l = new QLabel(t, f);
        QFont fo = l->font();
        fo.setBold(true);
        if (pt > 0)
            fo.setPointSize(pt);
        l->setFont(fo);
        return l;
    };
    auto *titulo = negrito(QStringLiteral("Cadeira %1").arg(k), 12);
    p.lblEstado = negrito(QString());
    p.lblEstado->setObjectName(QStringLiteral("lblEstado%1").arg(k));
    p.lblTempo = negrito(QString(), 12);
    p.lblTempo->setObjectName(QStringLiteral("lblTempo%1").arg(k));
    p.lblTempo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    p.lblInicio = negrito(QString());
    p.lblInicio->setObjectName(QStringLiteral("lblInicio%1").arg(k));
    p.lblDoador = negrito(QString());
    p.lblDoador->setObjectName(QStringLiteral("lblDoador%1").arg(k));
    p.lblNBolsa = negrito(QString(), 11);
    p.lblNBolsa->setObjectName(QStringLiteral("lblNBolsa%1").arg(k));
    p.cboHemomix = new QComboBox(f);
    p.cboHemomix->setObjectName(QStringLiteral("cboHemomix%1").arg(k));
    p.cboHemomix->setEnabled(false);
    auto botao = [f](const QString &t, const QString &nome) {
        auto *b = new QPushButton(t, f);
        b->setObjectName(nome);
        b->setAutoDefault(true); // Enter runs it
        b->hide();
        return b;
    };
    p.btnImprimir = botao(QStringLiteral("Imprimir Etiquetas"), QStringLiteral("btn%1_Imprimir").arg(k));
    p.btnStart = botao(QStringLiteral("Iniciar Coleta"), QStringLiteral("btn%1_Start").arg(k));
    p.btnStop = botao(QStringLiteral("Finalizar Coleta"), QStringLiteral("btn%1_Stop").arg(k));

    auto *g = new QGridLayout(f);
    g->addWidget(titulo, 0, 0, 1, 2);
    g->addWidget(p.lblTempo, 0, 2, 1, 2);
    g->addWidget(p.lblEstado, 1, 0, 1, 4);
    g->addWidget(negrito(QStringLiteral("Inicio:")), 2, 0);
    g->addWidget(p.lblInicio, 2, 1);
    g->addWidget(negrito(QStringLiteral("Nº Bolsa")), 2, 2, Qt::AlignRight);
    g->addWidget(p.lblNBolsa, 2, 3);
    g->addWidget(negrito(QStringLiteral("Doador:")), 3, 0);
    g->addWidget(p.lblDoador, 3, 1, 1, 3);
    g->addWidget(negrito(QStringLiteral("Hemomix:")), 4, 0);
    g->addWidget(p.cboHemomix, 4, 1, 1, 3);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(p.btnImprimir);
    botoes->addWidget(p.btnStart);
    botoes->addWidget(p.btnStop);
    botoes->addStretch();
    g->addLayout(botoes, 5, 0, 1, 4);
    // The empty row 6 takes the spare height, keeping the rows packed at the top.
    g->setRowStretch(6, 1);
    g->setColumnStretch(1, 1);
    f->setMinimumHeight(190);
    return f;
}

// Builds the record page. Only edtFabricacao, edtLote, cboTipoBolsa, edtSegmento and the hemomix
// combo are bound through m_binder; start time, flow time and volume are kept in step by the
// textEdited handlers and carregaCampos, and edtSegmentoInvertido belongs to no field.
QWidget *TfrmColeta::montaRegistro()
{
    auto *pan = new QWidget(this);
    pan->setObjectName(QStringLiteral("panDados"));

    auto *grpDoador = new QGroupBox(QStringLiteral("Doador"), pan);
    auto *gd = new QGridLayout(grpDoador);
    edtNome = somenteLeitura(grpDoador, QStringLiteral("edtNome"));
    edtRG = somenteLeitura(grpDoador, QStringLiteral("edtRG"));
    edtNasc = somenteLeitura(grpDoador, QStringLiteral("edtNasc"));
    gd->addWidget(edtNome, 0, 0);
    gd->addWidget(new QLabel(QStringLiteral("R.G."), grpDoador), 0, 1);
    gd->addWidget(edtRG, 0, 2);
    gd->addWidget(new QLabel(QStringLiteral("Nasc."), grpDoador), 0, 3);
    gd->addWidget(edtNasc, 0, 4);
    gd->setColumnStretch(0, 1);

    auto *grpColeta = new QGroupBox(QStringLiteral("Dados Ref. à Coleta"), pan);
    auto *gc = new QGridLayout(grpColeta);
    edtInicioColeta = new QLineEdit(grpColeta);
    edtInicioColeta->setObjectName(QStringLiteral("edtInicioColeta"));
    edtInicioColeta->setInputMask(QStringLiteral("99:99"));
    edtInicioColeta->setMaximumWidth(70);
    edtTerminoColeta = somenteLeitura(grpColeta, QStringLiteral("edtTerminoColeta"));
    edtTerminoColeta->setMaximumWidth(70);
    edtVolume = new QLineEdit(grpColeta);
    edtVolume->setObjectName(QStringLiteral("edtVolume"));
    // Up to four whole digits, then an optional comma or point with up to two decimals: "450,5"
    // and "450." are accepted while typing, "12345" is not.
    edtVolume->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}([,.]\\d{0,2})?")),
                                                            edtVolume));
    edtVolume->setMaximumWidth(90);
    edtVolume->setAlignment(Qt::AlignRight);
    edtTempoFluxo = new QLineEdit(grpColeta);
    edtTempoFluxo->setObjectName(QStringLiteral("edtTempoFluxo"));
    edtTempoFluxo->setValidator(new QIntValidator(0, 9999, edtTempoFluxo));
    edtTempoFluxo->setMaximumWidth(60);
    edtTempoFluxo->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    // The combo lists qrHemomix's HEMOMIX names and writes the chosen ID_HEMOMIX into the record's
    // ID_HEMOMIX.
    cboHemomix = m_binder->bindLookup(new QComboBox(grpColeta), QStringLiteral("ID_HEMOMIX"), qrHemomix,
                                      QStringLiteral("ID_HEMOMIX"), QStringLiteral("HEMOMIX"));
    cboHemomix->setObjectName(QStringLiteral("cboHemomix"));
    edtNumeroSerie = somenteLeitura(grpColeta, QStringLiteral("edtNumeroSerie"));
    gc->addWidget(new QLabel(QStringLiteral("Inicio Coleta:"), grpColeta), 0, 0);
    gc->addWidget(edtInicioColeta, 0, 1);
    gc->addWidget(new QLabel(QStringLiteral("Termino Coleta:"), grpColeta), 0, 2);
    gc->addWidget(edtTerminoColeta, 0, 3);
    gc->addWidget(new QLabel(QStringLiteral("Volume Coletado:"), grpColeta), 1, 0);
    gc->addWidget(edtVolume, 1, 1);
    gc->addWidget(new QLabel(QStringLiteral("ml."), grpColeta), 1, 2);
    gc->addWidget(new QLabel(QStringLiteral("Tempo Fluxo:"), grpColeta), 0, 4);
    gc->addWidget(edtTempoFluxo, 0, 5);
    gc->addWidget(new QLabel(QStringLiteral("mim."), grpColeta), 0, 6);
    gc->addWidget(new QLabel(QStringLiteral("Hemomix:"), grpColeta), 2, 0);
    gc->addWidget(cboHemomix, 2, 1, 1, 3);
    gc->addWidget(edtNumeroSerie, 2, 4, 1, 3);
    gc->setColumnStretch(7, 1);

    auto *grpBolsa = new QGroupBox(QStringLiteral("Dados Ref. à Bolsa"), pan);
    auto *gb = new QGridLayout(grpBolsa);
    edtFabricacao = m_binder->bind(new QLineEdit(grpBolsa), QStringLiteral("BOLSAFABRICACAO"));
    edtFabricacao->setObjectName(QStringLiteral("edtFabricacao"));
    edtFabricacao->setInputMask(QStringLiteral("99/9999"));
    edtFabricacao->setMaximumWidth(80);
    edtLote = m_binder->bind(new QLineEdit(grpBolsa), QStringLiteral("BOLSALOTEFAB"), true);
    edtLote->setObjectName(QStringLiteral("edtLote"));
    edtLote->setMaxLength(10);
    cboTipoBolsa = new QComboBox(grpBolsa);
    cboTipoBolsa->setObjectName(QStringLiteral("cboTipoBolsa"));
    // Index -1 shows no bag type until an open record gives one.
    cboTipoBolsa->addItems({QStringLiteral("Dupla"), QStringLiteral("Tripla")});
    m_binder->bind(cboTipoBolsa, QStringLiteral("TIPOBOLSA"));
    cboTipoBolsa->setCurrentIndex(-1);
    edtSegmento = m_binder->bind(new QLineEdit(grpBolsa), QStringLiteral("BOLSASEGUIMENTO"), true);
    edtSegmento->setObjectName(QStringLiteral("edtSegmento"));
    edtSegmento->setMaxLength(12);
    // Not bound to any field: only dadosDoRegistro reads it, and abreRegistro, btnSalvarClick and
    // fechaRegistro clear it.
    edtSegmentoInvertido = new QLineEdit(grpBolsa);
    edtSegmentoInvertido->setObjectName(QStringLiteral("edtSegmentoInvertido"));
    edtSegmentoInvertido->setMaxLength(12);
    for (QLineEdit *e : {edtSegmento, edtSegmentoInvertido}) {
        // shown while typed into, hidden as "*" once the focus leaves
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        e->setEchoMode(QLineEdit::Password);
    }
    gb->addWidget(new QLabel(QStringLiteral("Data Fabricação:"), grpBolsa), 0, 0);
    gb->addWidget(edtFabricacao, 0, 1);
    gb->addWidget(new QLabel(QStringLiteral("Lote Fabricação:"), grpBolsa), 0, 2);
    gb->addWidget(edtLote, 0, 3);
    gb->addWidget(new QLabel(QStringLiteral("Tipo Bolsa:"), grpBolsa), 0, 4);
    gb->addWidget(cboTipoBolsa, 0, 5);
    gb->addWidget(new QLabel(QStringLiteral("Segmento Bolsa:"), grpBolsa), 1, 0);
    gb->addWidget(edtSegmento, 1, 1, 1, 2);
    gb->addWidget(new QLabel(QStringLiteral("Segmento Bolsa:"), grpBolsa), 1, 3);
    gb->addWidget(edtSegmentoInvertido, 1, 4);
    gb->addWidget(new QLabel(QStringLiteral("(Invertido)"), grpBolsa), 1, 5);
    gb->setColumnStretch(6, 1);

    auto *grpInter = new QGroupBox(QStringLiteral("Intercorrência"), pan);
    auto *gi = new QGridLayout(grpInter);
    edtMotivo1 = somenteLeitura(grpInter, QStringLiteral("edtMotivo1"));
    edtMotivo2 = somenteLeitura(grpInter, QStringLiteral("edtMotivo2"));
    edtMotivo3 = somenteLeitura(grpInter, QStringLiteral("edtMotivo3"));
    edtDataLiberacao = somenteLeitura(grpInter, QStringLiteral("edtDataLiberacao"));
    edtDataLiberacao->setMaximumWidth(100);
    memIntercorrencia = new QPlainTextEdit(grpInter);
    memIntercorrencia->setObjectName(QStringLiteral("memIntercorrencia"));
    memIntercorrencia->setReadOnly(true);
    memIntercorrencia->setFocusPolicy(Qt::NoFocus);
    memIntercorrencia->setMaximumHeight(70);
    btnIntercorrencia = new QPushButton(QStringLiteral("Intercorrência"), grpInter);
    btnIntercorrencia->setObjectName(QStringLiteral("btnIntercorrencia"));
    btnIntercorrencia->setAutoDefault(true);
    gi->addWidget(new QLabel(QStringLiteral("Motivo"), grpInter), 0, 0);
    gi->addWidget(edtMotivo1, 0, 1);
    gi->addWidget(edtMotivo2, 1, 1);
    gi->addWidget(edtMotivo3, 2, 1);
    gi->addWidget(memIntercorrencia, 3, 1);
    gi->addWidget(new QLabel(QStringLiteral("Data Liberação"), grpInter), 0, 2);
    gi->addWidget(edtDataLiberacao, 0, 3);
    gi->addWidget(btnIntercorrencia, 1, 2, 1, 2);
    gi->setColumnStretch(1, 1);

    auto *lay = new QVBoxLayout(pan);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(grpDoador);
    lay->addWidget(grpColeta);
    lay->addWidget(grpBolsa);
    lay->addWidget(grpInter);
    lay->addStretch();

    // The record's Tab order; edtTempoFluxo is left out, as it takes the focus only by click.
    setTabOrder(edtInicioColeta, edtVolume);
    setTabOrder(edtVolume, cboHemomix);
    setTabOrder(cboHemomix, edtFabricacao);
    setTabOrder(edtFabricacao, edtLote);
    setTabOrder(edtLote, cboTipoBolsa);
    setTabOrder(cboTipoBolsa, edtSegmento);
    setTabOrder(edtSegmento, edtSegmentoInvertido);
    setTabOrder(edtSegmentoInvertido, btnIntercorrencia);
    return pan;
}

// ---------------------------------------------------------------- list and chairs

void TfrmColeta::showEvent(QShowEvent *e)
{
    // Spontaneous shows come from the window system, e.g. restoring a minimized window, and do not
    // reload the list; shows the program asks for do.
    WindowBase::showEvent(e);
    if (!e->spontaneous())
        atualizaLista();
}

// Rebuilds the list query each time and reopens the grid in one of two modes: with codDoacao empty
// it lists the chosen kind, normal or campaign; otherwise only that donation, if it still meets
// the waiting conditions.
void TfrmColeta::atualizaLista(const QString &codDoacao)
{
    // the waiting list: screened, voted, off the chairs; by number, or by kind of donation
    QString sql = QStringLiteral(
        "select d.Controle, d.DataDoacao, d.HoraDoacao, d.CodMotivoDoacao, d.NBolsa, d.CodDoador, p.Nome, "
        "p.DataNasc, p.RG, m.Descricao as MotivoDoacao from Doacoes d "
        "join PacienteDoador p on p.Controle = d.CodDoador left join MotivoDoacao m on m.Controle = d.CodMotivoDoacao "
        "where d.SColeta = 'AG' and d.STriagem = 'L' and d.ColCadeira = 0 and coalesce(trim(d.AutoExclusao), '') <> '' ");
    // Searching by number ignores the campaign buttons: codDoacao "125" adds "and d.Controle =
    // :xCodDoacao" with 125 as its parameter.
    sql += codDoacao.isEmpty() ? QStringLiteral("and d.DoacaoCampanha = :xCampanha ")
                               : QStringLiteral("and d.Controle = :xCodDoacao ");
    sql += QStringLiteral("order by d.DataDoacao, d.HoraDoacao");
    try {
        // Closed before the SQL changes; if the open then fails the grid stays closed, which
        // selecionaDoador checks before reading any row.
        qrColetaGrade.close();
        qrColetaGrade.setSelectSql(sql);
        if (codDoacao.isEmpty())
            qrColetaGrade.setParam(QStringLiteral("xCampanha"), rbCampanha->isChecked() ? QStringLiteral("S")
                                                                                        : QStringLiteral("N"));
        else
            qrColetaGrade.setParam(QStringLiteral("xCodDoacao"), codDoacao.toInt());
        qrColetaGrade.open();
    } catch (const std::exception &e) {
        msgAlerta(erroDe(e));
        return;
    }
    // The first row is made current so Enter on the grid picks it without a click.
    if (m_modelo->rowCount() > 0)
        grdColeta->setCurrentIndex(m_modelo->index(0, 0));
}

// Returns false after showing the error, so abreCadeira can stop rather than decide on a stale
// chair.
bool TfrmColeta::recarregaCadeiras()
{
    try {
        carregaCadeiras();
        return true;
    } catch (const std::exception &e) {
        msgAlerta(erroDe(e));
        return false;
    }
}

// Reads every chair from the database, works out the clock offset and redraws; a database error is
// thrown on to recarregaCadeiras or the constructor, which catch it.
void TfrmColeta::carregaCadeiras()
{
    m_cadeiras = LeCadeiras(DM->Transacao1);
    // the chair timers run on this workstation's clock, set to the server's
    const QTime local = QTime::currentTime();
    const QTime servidor = DM->HoraServidor();
    // d is the server's time minus this workstation's in ms, folded into ±12 h so a pair on either
    // side of midnight gives a small offset: local 23:59:50 and server 00:00:10 give -86380000,
    // plus 86400000 = 20000, the server 20 s ahead.
    qint64 d = local.msecsTo(servidor);
    if (d > 12LL * 3600 * 1000)
        d -= 24LL * 3600 * 1000;
    else if (d < -12LL * 3600 * 1000)
        d += 24LL * 3600 * 1000;
    m_desvioRelogio = d;
    mostraCadeiras();
}

// Redraws each panel from m_cadeiras: the state text, the one button of that state and the hemomix
// combo, which can be changed only while the chair waits for its hemomix.
void TfrmColeta::mostraCadeiras()
{
    for (int i = 0; i < kCadeiras; ++i) {
        const Cadeira &c = m_cadeiras[i];
        PainelCadeira &p = cadeira[i];
        const EstadoCadeira estado = c.estado();
        // The panel's "controle" property holds the donation it showed last; a reload with the
        // same donation keeps a hemomix chosen but not yet saved, a new donation clears the combo.
        const bool anterior = p.panel->property("controle").toInt() == c.controle;
        p.panel->setProperty("controle", c.controle);
        p.lblInicio->setText(c.inicio.isValid() ? c.inicio.toString(QStringLiteral("HH:mm")) : QString());
        p.lblDoador->setText(c.nome);
        p.lblNBolsa->setText(c.nBolsa > 0 ? QString::number(c.nBolsa) : QString());
        QString texto;
        switch (estado) {
        case EstadoCadeira::Livre: texto = QStringLiteral("Livre"); break;
        case EstadoCadeira::AguardandoHemomix: texto = QStringLiteral("Aguardando Hemomix"); break;
        case EstadoCadeira::Pronta: texto = QStringLiteral("Pronta para iniciar"); break;
        case EstadoCadeira::Coletando: texto = QStringLiteral("Em coleta"); break;
        case EstadoCadeira::Cronometrada: texto = QStringLiteral("Tempo finalizado"); break;
        }
        p.lblEstado->setText(texto);
        p.btnImprimir->setVisible(estado == EstadoCadeira::AguardandoHemomix);
        p.btnStart->setVisible(estado == EstadoCadeira::Pronta);
        p.btnStop->setVisible(estado == EstadoCadeira::Coletando);
        p.cboHemomix->setEnabled(estado == EstadoCadeira::AguardandoHemomix);
        // Signals are held while the combo is set from the chair's data.
        QSignalBlocker b(p.cboHemomix);
        if (estado == EstadoCadeira::AguardandoHemomix) {
            if (!anterior)
                p.cboHemomix->setCurrentIndex(-1); // a new donor chooses his own
        } else {
            // In the other states the saved hemomix is shown; findData gives -1, an empty combo,
            // when the id is not among the loaded ones.
            p.cboHemomix->setCurrentIndex(c.idHemomix > 0 ? p.cboHemomix->findData(c.idHemomix) : -1);
        }
    }
    // The clocks are redrawn now rather than at the next timer tick.
    atualizaTempos();
}

// Runs on every timer tick and after each reload; "now" is this workstation's clock shifted by
// m_desvioRelogio, so elapsed times are measured on the server's clock like the stored start and
// end.
void TfrmColeta::atualizaTempos()
{
    const QTime agora = QTime::currentTime().addMSecs(m_desvioRelogio);
    for (int i = 0; i < kCadeiras; ++i) {
        const Cadeira &c = m_cadeiras[i];
        switch (c.estado()) {
        case EstadoCadeira::Coletando: cadeira[i].lblTempo->setText(TempoDecorrido(c.inicio, agora)); break;
        case EstadoCadeira::Cronometrada: cadeira[i].lblTempo->setText(TempoDecorrido(c.inicio, c.termino)); break;
        default: cadeira[i].lblTempo->clear(); break;
        }
    }
}

// Refreshes both the waiting list and the chairs, since either may have changed in the database.
void TfrmColeta::btnAtualizarClick()
{
    atualizaLista();
    recarregaCadeiras();
}

// toInt gives 0 for empty text, so a blank search asks for the number; a number that no longer
// meets the list's conditions gives the second message.
void TfrmColeta::localizaDoacao()
{
    const int numero = edtCodDoacao->text().trimmed().toInt();
    if (numero <= 0) {
        msgAviso(QStringLiteral("Digite o numero da Doação!"));
        edtCodDoacao->setFocus();
        return;
    }
    atualizaLista(QString::number(numero));
    if (m_modelo->rowCount() == 0) {
        msgAviso(QStringLiteral(
            "Num. de Doação não é valido!\rDoação ja Coletada ou Doador não respondeu questionário de auto-exclusão!"));
        edtCodDoacao->setFocus();
        return;
    }
    // The search leaves that donation as the grid's only row, so selecionaDoador takes it.
    selecionaDoador();
}

// Checks that a collection user exists, then runs the modal user window; the result is read from
// DM->CodUsuarioColeta after it closes, zero meaning no user.
bool TfrmColeta::confirmaUsuarioColeta()
{
    try {
        if (!HaUsuarioColeta(DM->Transacao1)) {
            msgAlerta(kMsgSemUsuarioColeta);
            return false;
        }
    } catch (const std::exception &e) {
        msgAlerta(erroDe(e));
        return false;
    }
    // Reset before the window so a flag from an earlier donor does not carry over; callers read it
    // right after this returns.
    DM->IntercorrenciaSemDoacao = false;
    TfrmUsuario_Coleta usuario(this);
    usuario.exec();
    activateWindow(); // back from the modal window
    return DM->CodUsuarioColeta != 0;
}

// Opens the labels by donation number (bag number 0) and prints them; false from abre gives the
// invalid bag message.
void TfrmColeta::imprimeEtiquetas(int controle)
{
    try {
        if (!etiquetas.abre(controle, 0)) {
            msgAviso(kMsgBolsaInvalida);
            return;
        }
        etiquetas.imprime(kModeloEtiqueta);
    } catch (const std::exception &e) {
        msgAlerta(erroDe(e));
    }
}

// Takes the grid's current row (row 0 when none is current) and follows one of two paths: the
// first apheresis step, which prints labels, or seating the donor in a free chair. Nothing happens
// while a record is open or the list is closed or empty.
void TfrmColeta::selecionaDoador()
{
    if (registroAberto() || !qrColetaGrade.isOpen() || m_modelo->rowCount() == 0)
        return;
    const int linha = grdColeta->currentIndex().isValid() ? grdColeta->currentIndex().row() : 0;
    auto campo = [this, linha](const char *nome) {
        return qrColetaGrade.valueAt(linha, qrColetaGrade.fieldIndex(QLatin1String(nome)));
    };
    const int controle = campo("CONTROLE").toInt();
    const bool aferese = campo("CODMOTIVODOACAO").toInt() == kColetaAferese;
    const int nBolsa = campo("NBOLSA").toInt();
    const QString nome = campo("NOME").toString();

    // An apheresis donation with no bag number has not had its first step yet; once it has one it
    // comes back here on the second path.
    if (aferese && nBolsa <= 0) {
        // apheresis, first pass: labels and bag number; the donor stays in the list
        if (!msgConfirma(
                QStringLiteral("Doação tipo Aférese, Etapa 1/2: Imprimindo etiquetas !\rDeseja realmente prosseguir?\rDoador: ")
                + nome))
            return;
        if (!confirmaUsuarioColeta())
            return;
        // The user window can report an incident before any donation; the record then opens at
        // once and no chair is taken.
        if (DM->IntercorrenciaSemDoacao) {
            abreRegistro(controle);
            return;
        }
        // Labels are printed only when the write succeeded; the list is reloaded either way.
        const bool ok = guardedWrite(DM->Transacao1, kMsgErroGravar, [&] {
            PrimeiraEtapaAferese(DM->Transacao1, controle, DM->CodUsuarioColeta, DM->HoraServidor());
        }, WriteKind::Save, true);
        if (ok)
            imprimeEtiquetas(controle);
        atualizaLista();
        return;
    }

    // Counted before anything is asked, so a full set of chairs is reported at once.
    int ocupadas = 0;
    try {
        ocupadas = ContaCadeirasOcupadas(DM->Transacao1);
    } catch (const std::exception &e) {
        msgAlerta(erroDe(e));
        return;
    }
    if (aferese)
        msgAlerta(QStringLiteral("Doação tipo Aférese, Etapa 2/2. Lançando a doação."));
    if (ocupadas >= kCadeiras) {
        msgAlerta(kMsgCadeirasCheias);
        return;
    }
    if (!msgConfirma(QStringLiteral("Deseja realmente prosseguir?\rDoador: ") + nome))
        return;
    if (!confirmaUsuarioColeta())
        return;
    if (DM->IntercorrenciaSemDoacao) {
        // an incident before the donation started: no chair and no bag
        abreRegistro(controle);
        return;
    }
    // assento.cadeira stays 0 unless SentaDoador found a chair.
    Assento assento;
    const bool ok = guardedWrite(DM->Transacao1, kMsgErroGravar, [&] {
        // the chairs are read again inside the claim: another workstation may have seated someone
        assento = SentaDoador(DM->Transacao1, controle, DM->CodUsuarioColeta, DM->DataHoraServidor(), DM->HoraServidor());
        // No chair left at claim time: after the alert, db::Abort leaves the write block.
        if (assento.cadeira == 0) {
            msgAlerta(kMsgCadeirasCheias);
            throw db::Abort();
        }
    }, WriteKind::Save, true);
    // Both are reloaded even after a failed claim, so the screen shows the chairs as they are now.
    atualizaLista();
    recarregaCadeiras();
    // The new chair's combo gets the focus so the hemomix can be chosen at once; assento.cadeira
    // is 1-based.
    if (ok && assento.cadeira > 0)
        cadeira[assento.cadeira - 1].cboHemomix->setFocus();
}

// Needs an occupied chair and a chosen hemomix; a hemomix already in use is refused before
// anything is written. After a successful write the labels print and, once the reload shows Start,
// it gets the focus.
void TfrmColeta::imprimirClick(int k)
{
    const Cadeira &c = m_cadeiras[k - 1];
    PainelCadeira &p = cadeira[k - 1];
    if (!c.ocupada())
        return;
    // currentIndex -1 (nothing chosen) gives id 0 and the message below.
    const int id = p.cboHemomix->currentIndex() >= 0 ? p.cboHemomix->currentData().toInt() : 0;
    if (id <= 0) {
        msgAviso(QStringLiteral("Selecione o Hemomix!"));
        p.cboHemomix->setFocus();
        return;
    }
    try {
        if (HemomixOcupado(DM->Transacao1, id)) {
            msgAlerta(kMsgHemomixUtilizado);
            return;
        }
    } catch (const std::exception &e) {
        msgAviso(erroDe(e));
        return;
    }
    // The donation is fixed before the write, ahead of any reload.
    const int controle = c.controle;
    const bool ok = guardedWrite(DM->Transacao1, kMsgErroGravar,
                                 [&] { AtribuiHemomix(DM->Transacao1, controle, k, id); }, WriteKind::Save, true);
    if (ok)
        imprimeEtiquetas(controle);
    recarregaCadeiras();
    if (ok && p.btnStart->isVisible())
        p.btnStart->setFocus();
}

void TfrmColeta::startClick(int k)
{
    // Copied by value, so c stays the chair read before the write even after recarregaCadeiras
    // replaces m_cadeiras.
    const Cadeira c = m_cadeiras[k - 1];
    if (!c.ocupada())
        return;
    // Writes the server's time as the start; after the reload the chair shows Stop and its clock
    // runs.
    const bool ok = guardedWrite(DM->Transacao1, kMsgErroGravar,
                                 [&] { IniciaColeta(DM->Transacao1, c.controle, k, DM->HoraServidor()); },
                                 WriteKind::Save, true);
    recarregaCadeiras();
    if (ok && cadeira[k - 1].btnStop->isVisible())
        cadeira[k - 1].btnStop->setFocus();
}

void TfrmColeta::stopClick(int k)
{
    const Cadeira c = m_cadeiras[k - 1];
    if (!c.ocupada())
        return;
    // Writes the server's time as the end; on success the panel gets the focus so Enter can open
    // the record once the chair shows its time finalized.
    const bool ok = guardedWrite(DM->Transacao1, kMsgErroGravar,
                                 [&] { FinalizaColeta(DM->Transacao1, c.controle, k, DM->HoraServidor()); },
                                 WriteKind::Save, true);
    recarregaCadeiras();
    if (ok)
        cadeira[k - 1].panel->setFocus();
}

// Opens the record of chair k only when its collection time is finalized; the chair's combo is
// cleared without signals before the record opens.
void TfrmColeta::abreCadeira(int k)
{
    if (registroAberto())
        return;
    if (!recarregaCadeiras()) // decide on the chair as it is now
        return;
    const Cadeira &c = m_cadeiras[k - 1];
    if (!c.ocupada())
        return;
    // A chair still collecting or not yet started gets kMsgFinalizeTempo.
    if (c.estado() != EstadoCadeira::Cronometrada) {
        msgAlerta(kMsgFinalizeTempo);
        return;
    }
    {
        QSignalBlocker b(cadeira[k - 1].cboHemomix);
        cadeira[k - 1].cboHemomix->setCurrentIndex(-1);
    }
    abreRegistro(c.controle);
}

// ---------------------------------------------------------------- the record

bool TfrmColeta::abreRegistro(int controle)
{
    // Reopens qrColeta on the donation and puts it in edit; returns false, with the list page
    // still shown, when no row matches or a database step fails.
    try {
        qrColeta.close();
        qrColeta.setParam(QStringLiteral("xControle"), controle);
        qrColeta.open();
        if (qrColeta.isEmpty()) {
            qrColeta.close();
            return false;
        }
        qrColeta.edit();
        // Every opened record starts with 0.0 in COLVOLUME, whatever was stored.
        qrColeta.setValue(QStringLiteral("COLVOLUME"), 0.0);
        // the release date belongs to this record alone
        m_dataLiberacao = QDate();
        edtSegmentoInvertido->clear();
        // Any incident already filed for this donor and donation is copied into the record's
        // reason fields.
        atualizarIntercorrencia(LeIntercorrencia(DM->Transacao1, qrColeta.value(QStringLiteral("CODDOADOR")).toInt(),
                                                 controle));
    } catch (const std::exception &e) {
        // The edit is cancelled and the dataset closed, so a failure leaves no half-open record
        // for registroAberto to see.
        qrColeta.cancel();
        qrColeta.close();
        msgAlerta(erroDe(e));
        return false;
    }
    pages->setCurrentWidget(panDados);
    estadoComandos();
    carregaCampos();
    // The focus goes to the start time, the first field of the record's Tab order.
    edtInicioColeta->setFocus(Qt::TabFocusReason);
    return true;
}

// Copies an incident into the record: up to three reason codes (0 stored as null), the description
// (empty stored as null) and the release date, then redraws them. Does nothing with no incident or
// no record in edit.
void TfrmColeta::atualizarIntercorrencia(const std::optional<Intercorrencia> &inc)
{
    if (!inc || !qrColeta.isEditing())
        return;
    const char *campos[] = {"REJEICAOCOLETA", "REJEICAOCOLETA2", "REJEICAOCOLETA3"};
    for (int i = 0; i < 3; ++i) {
        const int m = inc->incidente.motivos[i];
        qrColeta.setValue(QLatin1String(campos[i]), m > 0 ? QVariant(m) : QVariant());
    }
    qrColeta.setValue(QStringLiteral("REJEICAOCOLETA_OBS"),
                      inc->descricao.isEmpty() ? QVariant() : QVariant(inc->descricao));
    // The release date is kept in the window, not in qrColeta; salvaRegistro takes the date it
    // writes from DecideDesfecho.
    m_dataLiberacao = inc->incidente.dataLiberacao;
    mostraMotivos();
}

// Looks each reason code up in m_motivos; 0, an unknown code or a closed record shows an empty
// field.
void TfrmColeta::mostraMotivos()
{
    const bool on = qrColeta.isOpen();
    QLineEdit *edits[] = {edtMotivo1, edtMotivo2, edtMotivo3};
    const char *campos[] = {"REJEICAOCOLETA", "REJEICAOCOLETA2", "REJEICAOCOLETA3"};
    for (int i = 0; i < 3; ++i) {
        const int id = on ? qrColeta.value(QLatin1String(campos[i])).toInt() : 0;
        QString texto;
        for (const MotivoColeta &m : std::as_const(m_motivos))
            if (id > 0 && m.controle == id)
                texto = m.texto();
        edits[i]->setText(texto);
    }
    memIntercorrencia->setPlainText(on ? qrColeta.value(QStringLiteral("REJEICAOCOLETA_OBS")).toString() : QString());
    edtDataLiberacao->setText(on && m_dataLiberacao.isValid() ? m_dataLiberacao.toString(QStringLiteral("dd/MM/yyyy"))
                                                             : QString());
}

// Fills the widgets not bound through m_binder from qrColeta, or clears them all when no record is
// open. The start, flow and volume fields keep their text while they hold the focus, so a refresh
// from fieldChanged never overwrites what is being typed.
void TfrmColeta::carregaCampos()
{
    const bool on = qrColeta.isOpen() && (qrColeta.isEditing() || qrColeta.rowCount() > 0);
    auto valor = [&](const char *f) { return on ? qrColeta.value(QLatin1String(f)) : QVariant(); };
    edtNome->setText(valor("NOME").toString());
    edtRG->setText(valor("RG").toString());
    const QDate nasc = valor("DATANASC").toDate();
    edtNasc->setText(nasc.isValid() ? nasc.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    const QVariant inicio = valor("COLINICIO");
    if (!edtInicioColeta->hasFocus() || !on)
        edtInicioColeta->setText(inicio.isNull() ? QString() : inicio.toTime().toString(QStringLiteral("HH:mm")));
    const QVariant termino = valor("COLTERMINO");
    edtTerminoColeta->setText(termino.isNull() ? QString() : termino.toTime().toString(QStringLiteral("HH:mm")));
    const QVariant fluxo = valor("TEMPOFLUXO");
    if (!edtTempoFluxo->hasFocus() || !on)
        edtTempoFluxo->setText(fluxo.isNull() ? QString() : QString::number(fluxo.toInt()));
    const QVariant volume = valor("COLVOLUME");
    if (!edtVolume->hasFocus() || !on)
        edtVolume->setText(volume.isNull() ? QString() : TextoVolume(volume.toDouble()));
    const int mixer = valor("ID_HEMOMIX").toInt();
    QString serie;
    // The serial number comes from m_hemomix by id; an id of 0 or not found leaves it blank.
    for (const Hemomix &h : std::as_const(m_hemomix))
        if (mixer > 0 && h.id == mixer)
            serie = h.numeroSerie;
    edtNumeroSerie->setText(serie);
    mostraMotivos();
}

// The start time, flow, volume and manufacture texts are taken from the widgets as shown, while
// bag number, kind of donation, hemomix and bag type come from the record; ValidaColeta checks
// them together.
DadosColeta TfrmColeta::dadosDoRegistro() const
{
    DadosColeta d;
    d.nBolsa = qrColeta.value(QStringLiteral("NBOLSA")).toInt();
    d.codMotivoDoacao = qrColeta.value(QStringLiteral("CODMOTIVODOACAO")).toInt();
    d.inicioTexto = edtInicioColeta->displayText();
    d.tempoFluxoTexto = edtTempoFluxo->text();
    d.volumeTexto = edtVolume->text();
    d.temHemomix = qrColeta.value(QStringLiteral("ID_HEMOMIX")).toInt() > 0;
    d.tipoBolsa = qrColeta.value(QStringLiteral("TIPOBOLSA")).toString();
    d.fabricacaoTexto = edtFabricacao->displayText();
    d.loteFabricacao = edtLote->text();
    d.segmento = edtSegmento->text();
    d.segmentoInvertido = edtSegmentoInvertido->text();
    return d;
}

// Moves the focus to the field a check points at; CampoColeta::Nenhum moves nothing.
void TfrmColeta::focaCampo(CampoColeta campo)
{
    QWidget *w = nullptr;
    switch (campo) {
    case CampoColeta::InicioColeta: w = edtInicioColeta; break;
    case CampoColeta::TempoFluxo: w = edtTempoFluxo; break;
    case CampoColeta::Volume: w = edtVolume; break;
    case CampoColeta::Hemomix: w = cboHemomix; break;
    case CampoColeta::TipoBolsa: w = cboTipoBolsa; break;
    case CampoColeta::DataFabricacao: w = edtFabricacao; break;
    case CampoColeta::LoteFabricacao: w = edtLote; break;
    case CampoColeta::Segmento: w = edtSegmento; break;
    case CampoColeta::SegmentoInvertido: w = edtSegmentoInvertido; break;
    case CampoColeta::Nenhum: break;
    }
    if (w) {
        const bool antes = m_saindo;
        m_saindo = true; // focusing a field for a message is not leaving the one before
        w->setFocus(Qt::OtherFocusReason);
        // The earlier value comes back rather than false, so a call made inside a leave check,
        // where m_saindo is already true, leaves it true.
        m_saindo = antes;
    }
}

// A failed check focuses its field before the message, leaving the user on the field to correct.
// The inverted segment is cleared after every save attempt that passed the check, saved or not.
void TfrmColeta::btnSalvarClick()
{
    if (!registroAberto())
        return;
    const VerificacaoColeta v = ValidaColeta(dadosDoRegistro());
    if (!v.ok()) {
        focaCampo(v.campo);
        msgAviso(v.mensagem);
        return;
    }
    salvaRegistro();
    edtSegmentoInvertido->clear();
}

// Decides the outcome from the incident as it is now, asks for confirmation and writes status and
// dates in one guardedWrite; on success the record closes, on a refusal, a no or a failure it
// stays open and false is returned.
bool TfrmColeta::salvaRegistro()
{
    db::Dataset &d = qrColeta;
    const int controle = d.value(QStringLiteral("CONTROLE")).toInt();
    const int doador = d.value(QStringLiteral("CODDOADOR")).toInt();
    const int nBolsa = d.value(QStringLiteral("NBOLSA")).toInt();
    const int motivo = d.value(QStringLiteral("CODMOTIVODOACAO")).toInt();
    const QString sexo = d.value(QStringLiteral("SEXO")).toString();
    Desfecho desfecho;
    try {
        // the incident as it is now decides, and its reasons go with the record
        const std::optional<Intercorrencia> inc = LeIntercorrencia(DM->Transacao1, doador, controle);
        atualizarIntercorrencia(inc);
        desfecho = DecideDesfecho(inc ? std::optional<IncidenteColeta>(inc->incidente) : std::nullopt, nBolsa);
    } catch (const std::exception &e) {
        msgAlerta(erroDe(e));
        return false;
    }
    // A refusal from DecideDesfecho stops the save with its message before anything is written.
    if (desfecho.recusado()) {
        msgAlerta(desfecho.recusa);
        return false;
    }
    if (!msgConfirma(desfecho.mensagem + kConfirmaLancamento))
        return false;
    const bool ok = guardedWrite(DM->Transacao1, kMsgErroGravar, [&] {
        MoveStatusColeta(DM->Transacao1, controle, desfecho.status);
        // Released ("L"): for apheresis, ContaAfereseNoMes gets the donor with the server date's
        // month and year, e.g. 3 and 2026 for 15/03/2026, and its count goes to ProximaDoacao.
        if (desfecho.status == QLatin1String("L")) {
            int noMes = 0;
            if (motivo == kColetaAferese) {
                const QDate servidor = DM->DataServidor();
                noMes = ContaAfereseNoMes(DM->Transacao1, doador, servidor.month(), servidor.year());
            }
            // No date is written when ProximaDoacao returns none.
            if (const std::optional<QDate> proxima = ProximaDoacao(motivo, sexo, DM->DataSistema, noMes))
                d.setValue(QStringLiteral("DATALIBERADO"), *proxima);
        } else {
            // Any other status also goes to STATUS; for "IP" the release date comes from the
            // outcome.
            d.setValue(QStringLiteral("STATUS"), desfecho.status);
            if (desfecho.status == QLatin1String("IP"))
                d.setValue(QStringLiteral("DATALIBERADO"), desfecho.dataLiberacao);
        }
        // SCOLETA and the leaving time are set for every outcome, before the single post.
        d.setValue(QStringLiteral("SCOLETA"), desfecho.status);
        d.setValue(QStringLiteral("COLHRSAI"), DM->HoraServidor());
        d.post();
    }, WriteKind::Save, true);
    if (!ok)
        return false;
    fechaRegistro();
    return true;
}

// Cancel before close drops anything not posted; the list page comes back and list and chairs are
// reloaded, as a saved donation leaves its chair.
void TfrmColeta::fechaRegistro()
{
    qrColeta.cancel();
    qrColeta.close();
    m_dataLiberacao = QDate();
    edtSegmentoInvertido->clear();
    pages->setCurrentWidget(panLista);
    estadoComandos();
    carregaCampos();
    atualizaLista();
    recarregaCadeiras();
    grdColeta->setFocus();
}

void TfrmColeta::btnDesistirClick()
{
    if (!registroAberto())
        return;
    fechaRegistro(); // the chair keeps its donor; the record can be opened again
}

// Opens the modal incident window for this donor, donation and bag, then reads the incident back
// and copies it into the record.
void TfrmColeta::btnIntercorrenciaClick()
{
    if (!registroAberto())
        return;
    const int controle = qrColeta.value(QStringLiteral("CONTROLE")).toInt();
    const int doador = qrColeta.value(QStringLiteral("CODDOADOR")).toInt();
    TfrmIntercorrencia::Abre(this, doador, controle, qrColeta.value(QStringLiteral("NBOLSA")).toInt());
    activateWindow(); // back from the modal window
    try {
        atualizarIntercorrencia(LeIntercorrencia(DM->Transacao1, doador, controle));
    } catch (const std::exception &e) {
        msgAlerta(erroDe(e));
    }
}

// While a record is open Salvar and Desistir are on and Atualizar is off; with the list shown it
// is the other way round.
void TfrmColeta::estadoComandos()
{
    const bool aberto = registroAberto();
    btnSalvar->setEnabled(aberto);
    btnDesistir->setEnabled(aberto);
    btnAtualizar->setEnabled(!aberto);
}

// ---------------------------------------------------------------- leaving fields

void TfrmColeta::saiTempoFluxo()
{
    // Runs when the flow-time field is left for another field; text that is not a number is
    // ignored. Apheresis asks to confirm the minutes and works out the end only when a start is
    // set; other donations are range-checked, warned above kFluxoAviso and get an end whenever
    // TerminoPorFluxo gives one.
    if (!registroAberto())
        return;
    bool numero = false;
    const int minutos = edtTempoFluxo->text().trimmed().toInt(&numero);
    if (!numero)
        return;
    const QVariant inicioValor = qrColeta.value(QStringLiteral("COLINICIO"));
    const QTime inicio = inicioValor.isNull() ? QTime() : inicioValor.toTime();
    // Goes back to the field before any message, through focaCampo so that move does not run the
    // leave checks again; an empty message only moves the focus.
    auto volta = [this](const QString &mensagem) {
        focaCampo(CampoColeta::TempoFluxo);
        if (!mensagem.isEmpty())
            msgAviso(mensagem);
    };
    if (qrColeta.value(QStringLiteral("CODMOTIVODOACAO")).toInt() == kColetaAferese) {
        if (!msgConfirma(PerguntaFluxoAferese(minutos))) {
            volta(QString());
            return;
        }
        // Without a start time there is nothing to add the minutes to, so no end is written.
        if (!inicio.isValid())
            return;
        const std::optional<QTime> termino = TerminoPorFluxo(inicio, minutos);
        if (!termino) {
            volta(kMsgFluxoInvalido);
            return;
        }
        qrColeta.setValue(QStringLiteral("COLTERMINO"), *termino);
        return;
    }
    // kFluxoMaximo itself is rejected; kFluxoAviso itself passes without the warning.
    if (minutos >= kFluxoMaximo || minutos < 0) {
        volta(kMsgFluxoInvalido);
        return;
    }
    if (minutos > kFluxoAviso)
        msgAviso(kMsgFluxoMaior12);
    if (const std::optional<QTime> termino = TerminoPorFluxo(inicio, minutos))
        qrColeta.setValue(QStringLiteral("COLTERMINO"), *termino);
}

// Runs when the volume field is left; text VolumeDoTexto rejects is left as it is.
void TfrmColeta::saiVolume()
{
    if (!registroAberto())
        return;
    const std::optional<double> volume = VolumeDoTexto(edtVolume->text());
    if (!volume)
        return;
    // setText does not emit textEdited, so COLVOLUME keeps the value stored while typing; only the
    // shown text is rewritten.
    edtVolume->setText(TextoVolume(*volume));
    // The record's VOLUMEINDICADO is passed to AvisoVolume for the warning's text.
    if (VolumeForaDoIndicado(*volume))
        msgAlerta(AvisoVolume(qrColeta.value(QStringLiteral("VOLUMEINDICADO"))));
}

// ---------------------------------------------------------------- printing

void TfrmColeta::btnEtiqBolsaClick()
{
    // Empty text gives bag number 0; a false from abre shows the invalid bag message and puts the
    // focus back on the number.
    const int nBolsa = edtNDoacao->text().trimmed().toInt();
    try {
        if (!etiquetas.abre(0, nBolsa)) {
            msgAviso(kMsgBolsaInvalida);
            edtNDoacao->setFocus();
            return;
        }
        etiquetas.imprime(kModeloEtiqueta);
    } catch (const std::exception &e) {
        msgAlerta(erroDe(e));
    }
}

void TfrmColeta::btnTesteImpClick()
{
    // Prints the CodigodeBarra2 report to the printer; nothing happens without DMRel or when the
    // report does not load.
    if (DMRel && DMRel->carrega(QStringLiteral("CodigodeBarra2")))
        DMRel->imprime(ReportRunner::Device::Printer, false);
}

void TfrmColeta::btnSegundaAmostraClick()
{
    // A bag number of 0 or less is not looked up and counts as having no request.
    const int nBolsa = edtNDoacao->text().trimmed().toInt();
    std::optional<SegundaAmostra> pedido;
    try {
        pedido = nBolsa > 0 ? LeSegundaAmostra(DM->Transacao1, nBolsa) : std::nullopt;
    } catch (const std::exception &e) {
        msgAlerta(erroDe(e));
        return;
    }
    // Only a request whose segundaAmostra is "S" goes on.
    if (!pedido || pedido->segundaAmostra != QLatin1String("S")) {
        msgAviso(QStringLiteral("Atenção! Bolsa sem solicitação de 2ª Amostra."));
        edtNDoacao->setFocus();
        return;
    }
    // The second sample is marked with the server's date first; labels print only after that write
    // succeeded.
    const bool ok = guardedWrite(DM->Transacao1, QStringLiteral("Erro ao processar imp. de Etiq. 2ª Amostra!"), [&] {
        MarcaSegundaAmostra(DM->Transacao1, nBolsa, DM->DataServidor());
    });
    if (!ok)
        return;
    try {
        if (!etiquetas.abre(0, nBolsa)) {
            msgAviso(kMsgBolsaInvalida);
            return;
        }
        etiquetas.imprime(QStringLiteral("EtiqColeta2"));
    } catch (const std::exception &) {
        // Any printing error is shown with the fixed message, not the exception's text.
        msgAlerta(QStringLiteral("Erro ao processar imp. de Etiq. 2ª Amostra!"));
    }
}

// ---------------------------------------------------------------- keys and focus

bool TfrmColeta::eventFilter(QObject *o, QEvent *e)
{
    // Enter is Return or keypad Enter with no other modifier: keypad Enter carries KeypadModifier,
    // which is masked out, while Shift+Enter leaves Shift and does not count.
    const bool enter = e->type() == QEvent::KeyPress
        && (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent *>(e)->key() == Qt::Key_Enter)
        && !(static_cast<QKeyEvent *>(e)->modifiers() & ~Qt::KeypadModifier);
    // Handled events return true so the Enter-as-Tab filter installed earlier does not also move
    // the focus.
    if (o == grdColeta && enter) {
        selecionaDoador();
        return true;
    }
    if (o == edtCodDoacao && enter) {
        localizaDoacao();
        return true;
    }
    // A chair panel's other events return false at once and do not reach WindowBase::eventFilter.
    for (int k = 1; k <= kCadeiras; ++k) {
        if (o != cadeira[k - 1].panel)
            continue;
        const bool espaco = e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Space;
        if (e->type() == QEvent::MouseButtonDblClick || enter || espaco) {
            abreCadeira(k);
            return true;
        }
        return false;
    }
    if ((o == edtInicioColeta || o == edtFabricacao) && e->type() == QEvent::FocusIn) {
        // a masked field is typed over from its start
        static_cast<QLineEdit *>(o)->selectAll();
        return false;
    }
    // Shown plainly while focused and masked again only when the focus goes to another field; a
    // message box or popup leaves it plain.
    if (o == edtSegmento || o == edtSegmentoInvertido) {
        auto *ed = static_cast<QLineEdit *>(o);
        if (e->type() == QEvent::FocusIn)
            ed->setEchoMode(QLineEdit::Normal);
        else if (e->type() == QEvent::FocusOut && foco(e))
            ed->setEchoMode(QLineEdit::Password);
        return false;
    }
    // Leave checks run only for a move to another field and never inside one another: m_saindo is
    // set while they run, since their messages and focus moves raise further focus events.
    if (e->type() == QEvent::FocusOut && !m_saindo && foco(e) && (o == edtTempoFluxo || o == edtVolume)) {
        m_saindo = true;
        if (o == edtTempoFluxo)
            saiTempoFluxo();
        else
            saiVolume();
        m_saindo = false;
        // Returning false lets the field lose the focus as usual.
        return false;
    }
    return WindowBase::eventFilter(o, e);
}
