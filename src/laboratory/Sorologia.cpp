/*
 * Runs the serology entry of donations on two pages: a list of donations awaiting serology, and an
 * entry page with the result lines of one sample. Opening a bag keeps the donation in m_lida and
 * loads its SOROLOGIARESPOSTA lines for the sample chosen at that moment. The user types values
 * into the grid or picks a result from TfrmResultadosPossiveis, and each posted line stores its
 * interpreted result. Saving posts every line and counts the results. On a first press it either
 * releases the donation or shows the decision group, and the chosen option is written on a second
 * press. Posted lines stay uncommitted in Transacao4 until a guarded write; Desistir and the
 * destructor roll them back and keep the transaction open.
 */
#include "Sorologia.h"
#include "GradeSorologia.h"
#include "ImpressaoSorologia.h"
#include "ImportaMatrix.h"
#include "ImportaSorologia.h"
#include "InterpretacaoSorologia.h"
#include "LaudoSorologia.h"

#include "core/DataModule.h"
#include "core/Funcoes.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "core/Ui.h"
#include "db/Query.h"
#include "reports/DataRel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kMsgErroProcessar = QStringLiteral("Erro ao processar!");
const QString kMsgErroLancamento = QStringLiteral("Erro ao processar lançamento!");
// clang-format off
const QString kMsgDescarteHIV = QStringLiteral("Atenção! Produtos desta bolsa serão descartados automaticamente, motivo Sorologia Positiva - HIV,  deseja continuar?");
const QString kMsgDescarteHCV = QStringLiteral("Atenção! Produtos desta bolsa serão descartados automaticamente, motivo Sorologia Positiva - HCV,  deseja continuar?");
// clang-format on

// columns of the lines grid
enum ColunaLinha { ColExame, ColDO, ColCO, ColStatus };

// Shared column list of the donation queries, with no where clause. btnAtualizarClick and
// filtraBolsa each append their own filter and order, so the text must end in a space.
const QString kSelectDoacoes = QStringLiteral(
    "select d.CONTROLE, d.NBOLSA, d.DATADOACAO, d.SEGUNDAAMOSTRA, d.TERCEIRAAMOSTRA, d.SSOROLOGIA, d.SCOLETA, "
    "d.STIPAGEM, d.SFRACIONAMENTO, d.STATUS, d.SOROLIB, d.CODMOTIVODOACAO, d.CODDOADOR, d.TESTESOLUBILIDADE, "
    "d.DATASOROLOGIA, d.DATASOROLOGIA2, p.NOME, p.DATANASC, p.RG "
    "from DOACOES d join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR ");

// A command button of the window's bar: its function key in the caption, out of the tab order.
QPushButton *comando(const QString &texto, const QString &dica, QWidget *parent, const QString &nome)
{
    QPushButton *b = botaoComando(texto, 0, parent, nome);
    b->setToolTip(dica);
    return b;
}

// A button the keyboard reaches with Tab and presses with Enter or Space.
QPushButton *botao(const QString &texto, QWidget *parent, const QString &nome)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nome);
    b->setAutoDefault(true);
    return b;
}

// Runs f and turns any std::exception into an alert, so callers see only true or false. An
// exception not derived from std::exception still leaves the call.
template <typename F>
bool protegido(F &&f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return false;
    }
}

} // namespace

// ================================================================ TfrmResultadosPossiveis

TfrmResultadosPossiveis::TfrmResultadosPossiveis(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      qrLista_Resultados(DM->Transacao1)
{
    setObjectName(QStringLiteral("TfrmResultadosPossiveis"));
    setWindowTitle(QStringLiteral("Resultados Possíveis:"));
    setFixedSize(306, 250);
    // Lists every possible result of one exam, in id order; escolhe binds xCodExame before
    // opening.
    qrLista_Resultados.setSelectSql(QStringLiteral(
        "select id_resultado, resultado from exames_result_possiveis where id_exame = :xCodExame order by id_resultado"));
    grdResultados = new QTableView(this);
    grdResultados->setObjectName(QStringLiteral("grdResultados"));
    configuraGrade(grdResultados);
    auto *modelo = new db::DatasetModel(&qrLista_Resultados, grdResultados);
    modelo->setColumns({{QStringLiteral("ID_RESULTADO"), QStringLiteral("Código")},
                        {QStringLiteral("RESULTADO"), QStringLiteral("Descrição")}});
    grdResultados->setModel(modelo);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(grdResultados);
    // Enter or a double-click picks; other keys only move in the list
    connect(grdResultados, &QTableView::activated, this, &TfrmResultadosPossiveis::escolheLinha);
}

TfrmResultadosPossiveis::~TfrmResultadosPossiveis() { qrLista_Resultados.close(); }

void TfrmResultadosPossiveis::escolheLinha(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The dataset row moves to the activated row first, so the two values read below belong to the
    // line the user picked, not to whichever row was current.
    qrLista_Resultados.setCurrentRow(index.row());
    m_id = qrLista_Resultados.value(QStringLiteral("ID_RESULTADO")).toInt();
    m_resultado = qrLista_Resultados.value(QStringLiteral("RESULTADO")).toString();
    accept();
}

// Opens the list for the exam and runs the dialog modally. It returns false and leaves both
// outputs untouched when the query fails, when the exam has no possible results (after a notice),
// or when the dialog closes without a pick. The outputs are written only on acceptance.
bool TfrmResultadosPossiveis::escolhe(int codExame, QWidget *parent, int *idResultado, QString *resultado)
{
    TfrmResultadosPossiveis w(parent);
    if (!protegido([&] {
            w.qrLista_Resultados.setParam(QStringLiteral("xCodExame"), codExame);
            w.qrLista_Resultados.open();
            // All rows are fetched before the dialog shows, so the grid and the isEmpty check see
            // the whole list.
            w.qrLista_Resultados.fetchAll();
        }))
        return false;
    if (w.qrLista_Resultados.isEmpty()) {
        msgAviso(QStringLiteral("Não há resultados para apresentar."));
        return false;
    }
    w.grdResultados->setColumnWidth(0, 60);
    // The first row starts current and focused, so a single Enter picks it.
    w.grdResultados->setCurrentIndex(w.grdResultados->model()->index(0, 0));
    w.grdResultados->setFocus();
    if (w.exec() != QDialog::Accepted)
        return false;
    *idResultado = w.m_id;
    *resultado = w.m_resultado;
    return true;
}

// ================================================================ TfrmSorologia

TfrmSorologia::TfrmSorologia(QWidget *parent) : WindowBase(parent), qrSorologia(DM->Transacao4), qrResultado(DM->Transacao4)
{
    setObjectName(QStringLiteral("TfrmSorologia"));
    setWindowTitle(QStringLiteral("Sorologia"));
    qrSorologia.setObjectName(QStringLiteral("qrSorologia"));
    // The list dataset is keyed on DOACOES.CONTROLE; abreBolsa re-reads its current row with
    // refreshRow.
    qrSorologia.setTable(QStringLiteral("DOACOES"), {QStringLiteral("CONTROLE")});
    qrResultado.setObjectName(QStringLiteral("qrResultado"));
    // Reads the lines of one donation and one sample, joined to the exam for its name, its
    // autologous permission and the inconclusive percentage that the interpretation reads.
    qrResultado.setSelectSql(QStringLiteral(
        "select r.CODSOROLOGIARESPOSTA, r.CODDOACAO, r.CODSOROLOGIA, r.AMOSTRA, r.VLRDO, r.VLRCO, r.RESULTADO, "
        "r.IMUNOLAB_ROTINA, r.ID_RESULTADO, s.EXAME, s.PERMITE_TRANSF_AUTOLOGA, s.PERCINCONCLUSIVO "
        "from SOROLOGIARESPOSTA r join SOROLOGIA s on s.CODSOROLOGIA = r.CODSOROLOGIA "
        "where r.CodDoacao = :xCodDoacao and r.amostra = :xAmostra order by r.CODSOROLOGIA"));
    qrResultado.setTable(QStringLiteral("SOROLOGIARESPOSTA"), {QStringLiteral("CODSOROLOGIARESPOSTA")});
    // New rows take CODSOROLOGIARESPOSTA from the generator of that name.
    qrResultado.setKeyGenerator(QStringLiteral("CODSOROLOGIARESPOSTA"), QStringLiteral("CODSOROLOGIARESPOSTA"));
    // the stored result is always the interpreted one
    qrResultado.beforePost = [this](db::Dataset &ds) {
        // statusLinha reads the row being posted, including a RESULTADO picked from the list. An
        // empty interpretation is stored as null rather than as an empty string.
        const QString r = statusLinha(ds.currentRow());
        ds.setValue(QStringLiteral("RESULTADO"), r.isEmpty() ? QVariant() : QVariant(r));
    };
    // Any posted line marks the bag as changed; hasPendingEdits reads this flag while the entry
    // page is shown.
    connect(&qrResultado, &db::Dataset::afterPost, this, [this] { m_linhasAlteradas = true; });
    watchDataset(&qrResultado);

    // The widgets are built before modoLista touches them, and the list is filled last.
    montaTela();
    modoLista();
    btnAtualizarClick();
}

TfrmSorologia::~TfrmSorologia()
{
    qrSorologia.close();
    // nothing typed and not saved is left for a later commit of the serology transaction
    if (m_amostraAberta > 0 && DM) {
        qrResultado.cancel();
        qrResultado.close();
        protegido([] { DM->Transacao4.rollbackRetaining(); });
    }
}

void TfrmSorologia::montaTela()
{
    btnAtualizar = comando(QStringLiteral("F2 - Atualizar"), QStringLiteral("F2 - Atualizar"), this,
                           QStringLiteral("btnAtualizar"));
    btnFiltrar = comando(QStringLiteral("F4 - Filtrar"), QStringLiteral("F4 - Filtrar"), this, QStringLiteral("btnFiltrar"));
    btnSalvar = comando(QStringLiteral("F11 - Salvar"), QStringLiteral("F11 - Salvar"), this, QStringLiteral("btnSalvar"));
    btnDesistir = comando(QStringLiteral("F12 - Desistir"), QStringLiteral("F12 - Desistir"), this,
                          QStringLiteral("btnDesistir"));
    btnSair = comando(QStringLiteral("ALT+F4 - Sair"), QStringLiteral("ALT+F4 - Sair"), this, QStringLiteral("btnSair"));
    auto *barra = new QHBoxLayout;
    for (QPushButton *b : {btnAtualizar, btnFiltrar, btnSalvar, btnDesistir, btnSair})
        barra->addWidget(b);
    barra->addStretch();

    pages = new QStackedWidget(this);

    // ---- list panel
    panGrade = new QWidget(pages);
    panGrade->setObjectName(QStringLiteral("panGrade"));
    auto *grpLista = new QGroupBox(QStringLiteral("Doação Atual"), panGrade);
    grdSorologia = new QTableView(grpLista);
    grdSorologia->setObjectName(QStringLiteral("grdSorologia"));
    configuraGrade(grdSorologia);
    m_modeloLista = new ModeloDoacoes(&qrSorologia,
                                      {{QStringLiteral("NBOLSA"), QStringLiteral("Nº Bolsa")},
                                       {QStringLiteral("DATADOACAO"), QStringLiteral("Data")},
                                       {QStringLiteral("INICIAISDOADOR"), QStringLiteral("Iniciais Doador")},
                                       {QStringLiteral("SEGUNDAAMOSTRA"), QStringLiteral("2º Amostra")}},
                                      {3}, grdSorologia);
    grdSorologia->setModel(m_modeloLista);
    grdSorologia->setColumnWidth(0, 90);
    grdSorologia->setColumnWidth(1, 90);
    grdSorologia->setColumnWidth(2, 120);
    (new QVBoxLayout(grpLista))->addWidget(grdSorologia);

    auto *grpFiltros = new QGroupBox(QStringLiteral("Filtros"), panGrade);
    rbNBolsa = new QRadioButton(QStringLiteral("No Bolsa"), grpFiltros);
    rbNBolsa->setObjectName(QStringLiteral("rbNBolsa"));
    rbNBolsa->setChecked(true);
    rbNomeDoador = new QRadioButton(QStringLiteral("Nome Doador"), grpFiltros);
    rbNomeDoador->setObjectName(QStringLiteral("rbNomeDoador"));
    // Only the bag-number filter is in use: the name option and its field are created disabled.
    rbNomeDoador->setEnabled(false);
    NBolsa = new QLineEdit(grpFiltros);
    NBolsa->setObjectName(QStringLiteral("NBolsa"));
    // The field takes at most nine digits, so the text always fits an int (999999999 is below
    // 2147483647). An empty field reads as 0 through toInt.
    NBolsa->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), NBolsa));
    NBolsa->setAlignment(Qt::AlignRight);
    edtNomeDoador = new QLineEdit(grpFiltros);
    edtNomeDoador->setObjectName(QStringLiteral("edtNomeDoador"));
    edtNomeDoador->setEnabled(false);
    auto *gf = new QGridLayout(grpFiltros);
    gf->addWidget(rbNBolsa, 0, 0);
    gf->addWidget(NBolsa, 0, 1);
    gf->addWidget(rbNomeDoador, 1, 0);
    gf->addWidget(edtNomeDoador, 1, 1);

    auto *grpOpcoes = new QGroupBox(QStringLiteral("Opções"), panGrade);
    A1 = new QRadioButton(QStringLiteral("1ª Amostra"), grpOpcoes);
    A2 = new QRadioButton(QStringLiteral("2ª Amostra"), grpOpcoes);
    A3 = new QRadioButton(QStringLiteral("3ª Amostra"), grpOpcoes);
    A1->setObjectName(QStringLiteral("A1"));
    A2->setObjectName(QStringLiteral("A2"));
    A3->setObjectName(QStringLiteral("A3"));
    // amostraEscolhida reads these options when a bag is opened and when ImunoLab files are
    // imported; the first sample is the default.
    A1->setChecked(true);
    auto *go = new QVBoxLayout(grpOpcoes);
    for (QRadioButton *r : {A1, A2, A3})
        go->addWidget(r);

    btnImportar = botao(QStringLiteral("Importar Matrix"), panGrade, QStringLiteral("btnImportar"));
    SpeedButton5 = botao(QStringLiteral("Importar ImunoLab"), panGrade, QStringLiteral("SpeedButton5"));
    connect(btnImportar, &QPushButton::clicked, this, &TfrmSorologia::btnImportarClick);
    connect(SpeedButton5, &QPushButton::clicked, this, &TfrmSorologia::SpeedButton5Click);

    auto *lateral = new QVBoxLayout;
    lateral->addWidget(grpFiltros);
    lateral->addWidget(grpOpcoes);
    lateral->addWidget(btnImportar);
    lateral->addWidget(SpeedButton5);
    lateral->addStretch();
    auto *lg = new QHBoxLayout(panGrade);
    lg->addWidget(grpLista, 1);
    lg->addLayout(lateral);
    pages->addWidget(panGrade);

    // ---- entry panel
    panDados = new QWidget(pages);
    panDados->setObjectName(QStringLiteral("panDados"));
    auto *grpDoador = new QGroupBox(panDados);
    lblIniciais = new QLabel(grpDoador);
    lblIniciais->setObjectName(QStringLiteral("lblIniciais"));
    QFont grande = lblIniciais->font();
    grande.setPointSize(grande.pointSize() + 4);
    grande.setBold(true);
    lblIniciais->setFont(grande);
    lblNBolsa = new QLabel(grpDoador);
    lblNBolsa->setObjectName(QStringLiteral("lblNBolsa"));
    lblNBolsa->setFont(grande);
    lblAmostra = new QLabel(grpDoador);
    lblAmostra->setObjectName(QStringLiteral("lblAmostra"));
    lblAmostra->setFont(grande);
    auto *gd = new QHBoxLayout(grpDoador);
    gd->addWidget(lblIniciais);
    gd->addSpacing(24);
    gd->addWidget(new QLabel(QStringLiteral("Nº Bolsa:"), grpDoador));
    gd->addWidget(lblNBolsa);
    gd->addSpacing(24);
    gd->addWidget(new QLabel(QStringLiteral("Amostra:"), grpDoador));
    gd->addWidget(lblAmostra);
    gd->addStretch();

    grdDados = new QTableView(panDados);
    grdDados->setObjectName(QStringLiteral("grdDados"));
    grdDados->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDados->setSelectionBehavior(QAbstractItemView::SelectItems);
    // typing on a value opens it (see the key filter); a double-click too
    grdDados->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grdDados->setTabKeyNavigation(false);
    grdDados->verticalHeader()->hide();
    grdDados->horizontalHeader()->setStretchLastSection(true);
    const ModeloLinhas::Coluna cExame {QStringLiteral("EXAME"), QStringLiteral("Exame"), false, -1, {}};
    const ModeloLinhas::Coluna cDO {QStringLiteral("VLRDO"), QStringLiteral("Vlr. D.O."), true, 4, {}};
    const ModeloLinhas::Coluna cCO {QStringLiteral("VLRCO"), QStringLiteral("Vlr. C.O."), true, 4, {}};
    // The Resultado column has no stored field. It calls statusLinha for each row, so it shows the
    // interpretation of the current values rather than the stored RESULTADO text.
    const ModeloLinhas::Coluna cStatus {QString(), QStringLiteral("Resultado"), false, -1,
                                        [this](int linha) { return statusLinha(linha); }};
    m_modeloLinhas = new ModeloLinhas(qrResultado, {cExame, cDO, cCO, cStatus}, grdDados);
    // Before the model changes line it calls postaLinha, which posts the pending edit, or cancels
    // it after showing the error.
    m_modeloLinhas->antesDeMudarDeLinha = [this] { return postaLinha(); };
    grdDados->setModel(m_modeloLinhas);
    // One editor serves both value columns. Confirming a value advances through avancaCelula, and
    // giving it up cancels the line's unposted edit.
    m_editorDO = new EditorValor(4, true, grdDados);
    m_editorDO->aoConfirmar = [this](int tecla) { avancaCelula(tecla); };
    m_editorDO->aoDesistir = [this] { qrResultado.cancel(); };
    grdDados->setItemDelegateForColumn(ColDO, m_editorDO);
    grdDados->setItemDelegateForColumn(ColCO, m_editorDO);
    grdDados->setColumnWidth(ColExame, 260);
    grdDados->setColumnWidth(ColDO, 100);
    grdDados->setColumnWidth(ColCO, 100);
    // thirteen lines in view
    const int altura = grdDados->verticalHeader()->defaultSectionSize() * 13 + grdDados->horizontalHeader()->sizeHint().height()
        + 2 * grdDados->frameWidth();
    grdDados->setMinimumHeight(altura);
    grdDados->setMaximumHeight(altura);
    grdDados->setMinimumWidth(600);
    // Only the exam column opens the list of possible results; value cells open their editor
    // through the edit triggers.
    connect(grdDados, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() == ColExame)
            escolheResultado(i.row());
    });
    connect(grdDados->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual) {
                // The dataset follows the grid's current row. A change to the row the dataset is
                // already on does nothing. When a pending edit fails to post, postaLinha has
                // cancelled it and the dataset stays on the old row.
                if (!atual.isValid() || atual.row() == qrResultado.currentRow())
                    return;
                if (qrResultado.isEditing() && !postaLinha()) {
                    return;
                }
                qrResultado.setCurrentRow(atual.row());
            });

    btnExamesOVRA = botao(QStringLiteral("Exames OVRA"), panDados, QStringLiteral("btnExamesOVRA"));
    btnExamesImunoLab = botao(QStringLiteral("Exames ImunoLab"), panDados, QStringLiteral("btnExamesImunoLab"));
    // Both buttons create the sample's lines and differ only in the origin text given to
    // criaLinhas.
    connect(btnExamesOVRA, &QPushButton::clicked, this, [this] { criaLinhas(QStringLiteral("OVRA")); });
    connect(btnExamesImunoLab, &QPushButton::clicked, this, [this] { criaLinhas(QStringLiteral("IMUNOLAB")); });

    grpRecusado = new QGroupBox(panDados);
    grpRecusado->setObjectName(QStringLiteral("grpRecusado"));
    btnCartaComparec = botao(QStringLiteral("Carta Comparec."), grpRecusado, QStringLiteral("btnCartaComparec"));
    btnImprimirLaudos = botao(QStringLiteral("Imprimir Laudos"), grpRecusado, QStringLiteral("btnImprimirLaudos"));
    btnLaudoNegativo = botao(QStringLiteral("Laudo Negativo"), grpRecusado, QStringLiteral("btnLaudoNegativo"));
    opcao = new QGroupBox(grpRecusado);
    opcao->setObjectName(QStringLiteral("opcao"));
    opcSegunda = new QRadioButton(QStringLiteral("Solc. 2a Amostra"), opcao);
    opcTerceira = new QRadioButton(QStringLiteral("Solc. 3a Amostra"), opcao);
    opcDefinitivo = new QRadioButton(QStringLiteral("Resultado Definitivo"), opcao);
    opcSegunda->setObjectName(QStringLiteral("opcSegunda"));
    opcTerceira->setObjectName(QStringLiteral("opcTerceira"));
    opcDefinitivo->setObjectName(QStringLiteral("opcDefinitivo"));
    // The second-sample request is the default decision option.
    opcSegunda->setChecked(true);
    auto *lo = new QVBoxLayout(opcao);
    for (QRadioButton *r : {opcSegunda, opcTerceira, opcDefinitivo})
        lo->addWidget(r);
    auto *lr = new QVBoxLayout(grpRecusado);
    lr->addWidget(btnCartaComparec);
    lr->addWidget(btnImprimirLaudos);
    lr->addWidget(btnLaudoNegativo);
    lr->addWidget(opcao);
    lr->addStretch();
    connect(btnCartaComparec, &QPushButton::clicked, this, &TfrmSorologia::btnCartaComparecClick);
    connect(btnImprimirLaudos, &QPushButton::clicked, this, &TfrmSorologia::btnImprimirLaudosClick);
    connect(btnLaudoNegativo, &QPushButton::clicked, this, &TfrmSorologia::btnLaudoNegativoClick);

    auto *botoesLinhas = new QHBoxLayout;
    botoesLinhas->addWidget(btnExamesOVRA);
    botoesLinhas->addWidget(btnExamesImunoLab);
    botoesLinhas->addStretch();
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(grdDados);
    esquerda->addLayout(botoesLinhas);
    esquerda->addStretch();
    auto *corpo = new QHBoxLayout;
    corpo->addLayout(esquerda, 1);
    corpo->addWidget(grpRecusado);
    auto *ld = new QVBoxLayout(panDados);
    ld->addWidget(grpDoador);
    ld->addLayout(corpo);
    pages->addWidget(panDados);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(barra);
    lay->addWidget(pages);
    resize(900, 560);

    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmSorologia::btnAtualizarClick);
    connect(btnFiltrar, &QPushButton::clicked, this, &TfrmSorologia::btnFiltrarClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmSorologia::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmSorologia::btnDesistirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    // Enter or a double-click on a list row opens that bag.
    connect(grdSorologia, &QTableView::activated, this, [this] { abreBolsa(); });
    bindKey(Qt::Key_F2, btnAtualizar);
    bindKey(Qt::Key_F4, btnFiltrar);
    bindKey(Qt::Key_F11, btnSalvar);
    bindKey(Qt::Key_F12, btnDesistir);
    // The key filter handles Enter in the bag field, and Enter or Tab inside the lines grid.
    NBolsa->installEventFilter(this);
    grdDados->installEventFilter(this);
}

// ---------------------------------------------------------------- list

bool TfrmSorologia::emDados() const { return pages->currentWidget() == panDados; }

int TfrmSorologia::amostraEscolhida() const { return A3->isChecked() ? 3 : A2->isChecked() ? 2 : 1; }

// Returns to the list page with only Atualizar and Filtrar enabled. It hides the decision group so
// the next save starts at its first stage, and clears m_amostraAberta, which tells the destructor
// that no bag is open.
void TfrmSorologia::modoLista()
{
    btnAtualizar->setEnabled(true);
    btnFiltrar->setEnabled(true);
    btnSalvar->setEnabled(false);
    btnDesistir->setEnabled(false);
    grdDados->setEnabled(true);
    grpRecusado->hide();
    m_amostraAberta = 0;
    m_linhasAlteradas = false;
    pages->setCurrentWidget(panGrade);
}

void TfrmSorologia::btnAtualizarClick()
{
    protegido([this] {
        // Lists donations whose collection is released ('L') and whose serology is awaiting
        // ('AG'), ordered by bag number; a query error shows an alert through protegido.
        qrSorologia.setSelectSql(kSelectDoacoes + QStringLiteral("where d.SColeta = 'L' and d.SSorologia = 'AG' "
                                                                 "order by d.NBolsa"));
        qrSorologia.open();
    });
    // When there are rows, the first one becomes current so Enter opens it.
    if (!qrSorologia.isEmpty())
        grdSorologia->setCurrentIndex(m_modeloLista->index(0, 0));
    grdSorologia->setFocus();
}

bool TfrmSorologia::filtraBolsa(int nBolsa)
{
    const bool ok = protegido([this, nBolsa] {
        // Looks a bag up by number, whatever its serology status, among donations whose collection
        // is no longer awaiting. A decided donation found here opens read-only in abreBolsa.
        qrSorologia.setSelectSql(kSelectDoacoes + QStringLiteral("where d.SColeta <> 'AG' and d.NBolsa = :xNBolsa "
                                                                 "order by d.NBolsa"));
        qrSorologia.setParam(QStringLiteral("xNBolsa"), nBolsa);
        qrSorologia.open();
    });
    // Returns false on a query error (already alerted) or when no donation has that number, in
    // which case nothing is shown. An empty field searches bag 0.
    if (!ok || qrSorologia.isEmpty())
        return false;
    grdSorologia->setCurrentIndex(m_modeloLista->index(0, 0));
    grdSorologia->setFocus();
    return true;
}

void TfrmSorologia::btnFiltrarClick() { filtraBolsa(NBolsa->text().toInt()); }

void TfrmSorologia::btnImportarClick()
{
    if (emDados())
        return; // the import belongs to the list; an open bag is saved or dropped first
    // The empty cancel text leaves the progress dialog without a cancel button. The range 0..1
    // holds until the first callback sets the file count.
    QProgressDialog progresso(QStringLiteral("Importando arquivos..."), QString(), 0, 1, this);
    progresso.setWindowTitle(btnImportar->text());
    progresso.setWindowModality(Qt::WindowModal);
    // A minimum duration of zero shows the dialog at once instead of after a delay.
    progresso.setMinimumDuration(0);
    ImportaPastaMatrix(DM->Transacao4, DM->config.caminhoImportarMatrix, DM->DataSistema,
                       [&progresso](int i, int n, const QString &nome) {
                           // qMax keeps the range valid when there are no files: n = 0 gives a
                           // maximum of 1.
                           progresso.setMaximum(qMax(n, 1));
                           progresso.setValue(i);
                           if (!nome.isEmpty())
                               progresso.setLabelText(QStringLiteral("Importando %1").arg(nome));
                           // Repaints the dialog during the import while keyboard and mouse input
                           // stay queued, so the user cannot act on the window meanwhile.
                           QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                       });
    progresso.close();
    btnAtualizarClick(); // the list shows the donations as the import left them
}

// An optional replacement for the file dialog; while it is empty, SpeedButton5Click asks through
// QFileDialog.
TfrmSorologia::EscolheArquivo TfrmSorologia::escolheArquivo;

void TfrmSorologia::SpeedButton5Click()
{
    if (emDados())
        return;
    ParametrosImportacaoSorologia p;
    p.codigoUnidade = DM->config.codigoLaboratorio;
    p.amostra = amostraEscolhida();
    // The ImunoLab import takes only the first or second sample; with the third chosen it shows a
    // notice and stops.
    if (p.amostra != 1 && p.amostra != 2) {
        msgAviso(kMsgSelecioneAmostra);
        return;
    }
    // The start folder is Importar at the root of the file system, for example /Importar on Unix.
    const QString pasta = QDir::rootPath() + QStringLiteral("Importar");
    const QString arquivo = escolheArquivo
        ? escolheArquivo(this, pasta)
        : QFileDialog::getOpenFileName(this, SpeedButton5->text(), pasta,
                                       QStringLiteral("Arquivos XML (*.xml);;Todos os arquivos (*)"));
    if (arquivo.isEmpty())
        return;
    // The list is refreshed only when the import reports success.
    if (ImportaSorologia(DM->Transacao4, arquivo, p))
        btnAtualizarClick();
}

// ---------------------------------------------------------------- opening a bag

void TfrmSorologia::abreBolsa()
{
    // Nothing happens while a bag is already open, or when the list is closed or empty.
    if (emDados() || !qrSorologia.isOpen() || qrSorologia.isEmpty())
        return;
    const QModelIndex atual = grdSorologia->currentIndex();
    // The dataset row follows the grid's current row before it is re-read.
    if (atual.isValid())
        qrSorologia.setCurrentRow(atual.row());
    // the donation as it stands now, not as the list read it
    if (!protegido([this] { qrSorologia.refreshRow(); }))
        return;
    const db::Dataset &d = qrSorologia;
    // m_lida keeps the donation as read at opening. criaLinhas, the decisions and the writes all
    // use this copy.
    m_lida.controle = d.value(QStringLiteral("CONTROLE")).toInt();
    m_lida.nBolsa = d.value(QStringLiteral("NBOLSA")).toInt();
    m_lida.dataDoacao = d.value(QStringLiteral("DATADOACAO")).toDate();
    m_lida.sSorologia = d.value(QStringLiteral("SSOROLOGIA")).toString();
    m_lida.segundaAmostra = d.value(QStringLiteral("SEGUNDAAMOSTRA")).toString();
    m_lida.terceiraAmostra = d.value(QStringLiteral("TERCEIRAAMOSTRA")).toString();
    m_codDoador = d.value(QStringLiteral("CODDOADOR")).toInt();
    m_motivoDoacao = d.value(QStringLiteral("CODMOTIVODOACAO")).toInt();
    m_testeSolubilidade = d.value(QStringLiteral("TESTESOLUBILIDADE")).toString();

    // Only a donation awaiting serology ('AG') can be edited and saved. Any other opens read-only,
    // with the letters group shown and the line buttons disabled.
    const bool aguarda = m_lida.sSorologia == QLatin1String("AG");
    btnSalvar->setEnabled(aguarda);
    btnDesistir->setEnabled(true);
    btnAtualizar->setEnabled(false);
    btnFiltrar->setEnabled(false);
    grdDados->setEnabled(true);
    m_modeloLinhas->setEditavel(aguarda);
    opcao->setEnabled(aguarda);
    // lines of a decided donation are not added to
    btnExamesOVRA->setEnabled(aguarda);
    btnExamesImunoLab->setEnabled(aguarda);
    grpRecusado->setVisible(!aguarda);

    lblIniciais->setText(IniciaisdoNome(d.value(QStringLiteral("NOME")).toString()));
    lblNBolsa->setText(QString::number(m_lida.nBolsa));
    // The sample is fixed when the bag opens, and changing the options afterwards does not affect
    // it. It must be set before abreLinhas, which binds it as xAmostra.
    m_amostraAberta = amostraEscolhida();
    m_linhasAlteradas = false;
    lblAmostra->setText(QString::number(m_amostraAberta));
    pages->setCurrentWidget(panDados);
    abreLinhas();
    if (aguarda)
        grdDados->setFocus();
    else
        btnImprimirLaudos->setFocus();
}

void TfrmSorologia::abreLinhas()
{
    protegido([this] {
        // Binds the donation and the sample fixed at opening; fetchAll brings every line, so
        // rowCount counts them all.
        qrResultado.setParam(QStringLiteral("xCodDoacao"), m_lida.controle);
        qrResultado.setParam(QStringLiteral("xAmostra"), m_amostraAberta);
        qrResultado.open();
        qrResultado.fetchAll();
    });
    // When there are lines, the first D.O. value becomes current, ready for typing.
    if (qrResultado.isOpen() && qrResultado.rowCount() > 0)
        grdDados->setCurrentIndex(m_modeloLinhas->index(0, ColDO));
}

// Builds the values the interpretation needs from the row, read through the model, and lets
// InterpretaResultado decide with the bag number. A negative row or a closed dataset gives an
// empty text. Both the Resultado column and beforePost call this.
QString TfrmSorologia::statusLinha(int linha) const
{
    if (linha < 0 || !qrResultado.isOpen())
        return QString();
    ValoresLinha v;
    v.codExame = m_modeloLinhas->valor(linha, QStringLiteral("CODSOROLOGIA")).toInt();
    v.vlrDO = m_modeloLinhas->valor(linha, QStringLiteral("VLRDO"));
    v.vlrCO = m_modeloLinhas->valor(linha, QStringLiteral("VLRCO"));
    v.percInconclusivo = m_modeloLinhas->valor(linha, QStringLiteral("PERCINCONCLUSIVO"));
    v.resultadoEscolhido = m_modeloLinhas->valor(linha, QStringLiteral("RESULTADO")).toString();
    return InterpretaResultado(v, m_lida.nBolsa);
}

QList<LinhaResultado> TfrmSorologia::linhasAtuais() const
{
    // Builds one LinhaResultado per line, in grid order: the exam code, the stored result, and
    // whether the exam forbids autologous use (PERMITE_TRANSF_AUTOLOGA is 'N'). btnSalvarClick
    // calls this after postaTodasLinhas, so each result is the stored interpretation.
    QList<LinhaResultado> out;
    for (int r = 0; r < qrResultado.rowCount(); ++r)
        out.append({m_modeloLinhas->valor(r, QStringLiteral("CODSOROLOGIA")).toInt(),
                    m_modeloLinhas->valor(r, QStringLiteral("RESULTADO")).toString(),
                    m_modeloLinhas->valor(r, QStringLiteral("PERMITE_TRANSF_AUTOLOGA")).toString() == QLatin1String("N")});
    return out;
}

// ---------------------------------------------------------------- editing lines

bool TfrmSorologia::postaLinha()
{
    // Nothing pending counts as success.
    if (!qrResultado.isEditing())
        return true;
    try {
        qrResultado.post();
        return true;
    } catch (const db::DbError &e) {
        msgAlerta(dbErrorMessage(e, kMsgErroProcessar));
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    }
    // A failed post drops the line's edit, so the caller gets false and the row is no longer being
    // edited.
    qrResultado.cancel();
    return false;
}

void TfrmSorologia::avancaCelula(int tecla)
{
    // Moves from D.O. to C.O. on the same line, and from any other column to the next line's D.O.
    // On the last line past D.O., Tab moves focus out of the grid and Enter stays put; with three
    // lines, Enter on the third line's C.O. leaves the cell unchanged.
    const QModelIndex i = grdDados->currentIndex();
    if (!i.isValid())
        return;
    const int ultima = m_modeloLinhas->rowCount() - 1;
    QModelIndex destino;
    if (i.column() == ColDO)
        destino = m_modeloLinhas->index(i.row(), ColCO);
    else if (i.row() < ultima)
        destino = m_modeloLinhas->index(i.row() + 1, ColDO);
    else if (tecla == Qt::Key_Tab)
        focusNextChild();
    if (destino.isValid())
        grdDados->setCurrentIndex(destino);
}

void TfrmSorologia::escolheResultado(int linha)
{
    // A result is picked only on an editable entry page and for a row that exists.
    if (!emDados() || !m_modeloLinhas->editavel() || linha < 0 || linha >= qrResultado.rowCount())
        return;
    // A line with IMUNOLAB_ROTINA set came from the automatic import and keeps its result.
    if (!m_modeloLinhas->valor(linha, QStringLiteral("IMUNOLAB_ROTINA")).isNull()) {
        msgAviso(QStringLiteral("Importação automática, não será possível lançar resultado manualmente."));
        return;
    }
    // Another row's pending edit is posted first; if that fails, the picker is not opened.
    if (qrResultado.currentRow() != linha && !postaLinha())
        return;
    int id = 0;
    QString texto;
    const int exame = m_modeloLinhas->valor(linha, QStringLiteral("CODSOROLOGIA")).toInt();
    if (!TfrmResultadosPossiveis::escolhe(exame, this, &id, &texto))
        return;
    // The picked id and text are set on the row, which is left in edit. The line is stored on its
    // next post, when beforePost replaces RESULTADO with the interpretation.
    protegido([&] {
        qrResultado.setCurrentRow(linha);
        qrResultado.edit();
        qrResultado.setValue(QStringLiteral("ID_RESULTADO"), id);
        qrResultado.setValue(QStringLiteral("RESULTADO"), texto);
    });
}

void TfrmSorologia::criaLinhas(const QString &origem)
{
    // Lines are added only to a donation awaiting serology, after the user confirms and after the
    // pending edit posts.
    if (!emDados() || m_lida.sSorologia != QLatin1String("AG"))
        return;
    if (!msgConfirma(QStringLiteral("Atenção! Deseja realmente lançar exames OVRA manualmente?")))
        return;
    if (!postaLinha())
        return;
    // The second and third samples need the donation's request flag, SEGUNDAAMOSTRA or
    // TERCEIRAAMOSTRA, to be 'S' as read at opening.
    if (m_amostraAberta == 2 && m_lida.segundaAmostra != QLatin1String("S")) {
        msgAviso(QStringLiteral("Não registro da solicitação de 2ª amostra lançado"));
        return;
    }
    if (m_amostraAberta == 3 && m_lida.terceiraAmostra != QLatin1String("S")) {
        msgAviso(QStringLiteral("Não registro da solicitação de 3ª amostra lançado"));
        return;
    }
    guardedWrite(DM->Transacao4, kMsgErroLancamento,
                 [&] { sorologia::CriaLinhas(DM->Transacao4, m_lida, m_amostraAberta, origem); });
    m_linhasAlteradas = false; // committed (or rolled back) with the new lines
    // Reopened so the grid shows the lines as stored after the write.
    abreLinhas();
    grdDados->setFocus();
}

// ---------------------------------------------------------------- saving

bool TfrmSorologia::postaTodasLinhas()
{
    // Every row is edited and posted, even untouched ones, so beforePost stores the current
    // interpretation of each line before the count.
    try {
        if (qrResultado.isEditing())
            qrResultado.post();
        for (int r = 0; r < qrResultado.rowCount(); ++r) {
            qrResultado.setCurrentRow(r);
            qrResultado.edit();
            qrResultado.post();
        }
        return true;
    } catch (const db::DbError &e) {
        msgAlerta(dbErrorMessage(e, kMsgErroProcessar));
    } catch (const std::exception &) {
        msgAlerta(kMsgErroProcessar);
    }
    // On any error the pending edit is cancelled and Transacao4 is rolled back with the
    // transaction kept open, which drops every line posted since the last commit. The lines are
    // then reopened as stored and false is returned.
    qrResultado.cancel();
    protegido([] { DM->Transacao4.rollbackRetaining(); });
    m_linhasAlteradas = false;
    abreLinhas();
    return false;
}

void TfrmSorologia::btnSalvarClick()
{
    // Saving applies only to an open bag awaiting serology with its lines loaded.
    if (!emDados() || m_lida.sSorologia != QLatin1String("AG") || !qrResultado.isOpen())
        return;
    // 1. every line stored with its interpretation
    if (!postaTodasLinhas())
        return;
    const QList<LinhaResultado> linhas = linhasAtuais();
    const ContagemSorologia contagem = ContaResultados(linhas);
    // 2. nothing is decided on an empty result, nor without any result at all
    if (LancamentoIncompleto(contagem)) {
        msgAlerta(QStringLiteral("Lançamento de dados incompleto!"));
        return;
    }
    // 3. the outcome
    const DesfechoSorologia desfecho = DesfechoDaContagem(contagem);
    const QString cabecalho = CabecalhoDesfecho(desfecho);
    // 4. first press: released, or the decision group for a reactive or inconclusive outcome
    if (grpRecusado->isHidden()) {
        if (desfecho == DesfechoSorologia::Liberado) {
            if (msgConfirma(QStringLiteral("Atenção! Sorologia Liberada. Confirma?")))
                gravaDecisao(Decisao::Liberar, DesfechoSorologia::Liberado, 0);
            return;
        }
        if (!msgConfirma(QStringLiteral(
                "Atenção! Sorologia com resultado(s) Reagente(s) / Inconclusivo(s) ou Fracamente reativo.\rConfirma?")))
            return;
        // The grid and the line buttons are disabled while the group is shown, so the counted
        // lines cannot change before the decision is written; modoLista and abreBolsa enable the
        // grid again.
        grdDados->setEnabled(false);
        btnExamesOVRA->setEnabled(false);
        btnExamesImunoLab->setEnabled(false);
        grpRecusado->show();
        opcao->setEnabled(true);
        QRadioButton *marcada = opcSegunda->isChecked() ? opcSegunda : opcTerceira->isChecked() ? opcTerceira : opcDefinitivo;
        marcada->setFocus();
        return;
    }
    // 5. the option chosen in the decision group
    if (opcSegunda->isChecked()) {
        if (!msgConfirma(cabecalho + QStringLiteral("\r") + QStringLiteral("Confirma solicitação de 2a Amostra?")))
            return;
        // HIV is asked first and HCV only when HIV is not altered, so at most one discard reason
        // applies; MotivoDescarteAutomatico then gives 157, 156 or 0. A query error stops here.
        bool hiv = false, hcv = false;
        if (!protegido([&] {
                hiv = DM->ExameHIVAlterado(m_lida.controle);
                hcv = !hiv && DM->ExameHCVAlterado(m_lida.controle);
            }))
            return;
        const int motivo = MotivoDescarteAutomatico(hiv, hcv);
        // A discard reason needs its own confirmation, and declining it stops without writing.
        if (motivo == MotivoDescarteHIV
            && !msgConfirma(kMsgDescarteHIV))
            return;
        if (motivo == MotivoDescarteHCV
            && !msgConfirma(kMsgDescarteHCV))
            return;
        gravaDecisao(Decisao::SegundaAmostra, DesfechoSorologia::Liberado, motivo);
    } else if (opcTerceira->isChecked()) {
        // The third sample can be asked for only from an opened second sample.
        if (!TerceiraAmostraPermitida(m_amostraAberta)) {
            msgAviso(QStringLiteral("É necessário selecionar esta opção apartir da ficha de 2a amostra."));
            return;
        }
        if (!msgConfirma(cabecalho + QStringLiteral("\r") + QStringLiteral("Confirma solicitação de 3a Amostra?")))
            return;
        gravaDecisao(Decisao::TerceiraAmostra, DesfechoSorologia::Liberado, 0);
    } else if (opcDefinitivo->isChecked()) {
        if (!msgConfirma(cabecalho + QStringLiteral("\r") + QStringLiteral("Confirma lanc. do Resultado Definitivo?")))
            return;
        // A donation that is not autologous passes Reagente. For an autologous one
        // (CODMOTIVODOACAO 2), after a further confirmation, DesfechoAutologo recomputes the
        // outcome from only the exams that forbid autologous use.
        DesfechoSorologia autologo = DesfechoSorologia::Reagente;
        if (m_motivoDoacao == 2) {
            if (!msgConfirma(
                    QStringLiteral("Atenção! Doação Autóloga, com Sorologia Positiva ou Inconclusiva.\rDeseja continuar?")))
                return;
            autologo = DesfechoAutologo(linhas);
        }
        gravaDecisao(Decisao::Definitivo, autologo, 0);
    } else {
        msgAviso(QStringLiteral("Selecione uma opção entre 2a, 3a Amostra ou Resultado Definitivo!"));
    }
}

void TfrmSorologia::gravaDecisao(Decisao decisao, DesfechoSorologia desfechoAutologo, int motivoDescarte)
{
    // DecideAlteracao turns the decision, the opened sample and the donation kind into the DOACOES
    // columns to write.
    const AlteracaoSorologia a = DecideAlteracao(decisao, m_amostraAberta, m_motivoDoacao == 2, desfechoAutologo);
    const bool ok = guardedWrite(DM->Transacao4, kMsgErroProcessar, [&] {
        // When a reason is given, the discard runs before the decision inside the same guarded
        // write on Transacao4, with its date from DataBaixaDescarte.
        if (motivoDescarte > 0)
            sorologia::DescartaProdutos(DM->Transacao4, m_lida.controle, motivoDescarte,
                                        DataBaixaDescarte(m_lida.dataDoacao, DM->DataSistema), DM->CodUsuarioLogado);
        sorologia::GravaDecisao(DM->Transacao4, m_lida, a, DM->DataSistema, DM->CodUsuarioLogado);
    });
    if (!ok) {
        // the rollback took the lines' values with it: show what is stored
        m_linhasAlteradas = false;
        abreLinhas();
        return;
    }
    // On success the lines close and the window returns to the list. The bag field is reset to 0
    // and selected, ready for the next number, and the list is read again.
    qrResultado.close();
    modoLista();
    NBolsa->setText(QStringLiteral("0"));
    btnAtualizarClick();
    NBolsa->setFocus();
    NBolsa->selectAll();
}

void TfrmSorologia::btnDesistirClick()
{
    if (!emDados())
        return;
    // Drops the pending edit and, by rolling Transacao4 back with the transaction kept open, every
    // line posted since the last commit, then returns to the list.
    qrResultado.cancel();
    qrResultado.close();
    protegido([] { DM->Transacao4.rollbackRetaining(); });
    modoLista();
    grdSorologia->setFocus();
}

bool TfrmSorologia::hasPendingEdits() const
{
    // Besides the base class's edits, posted but uncommitted lines count as pending while the
    // entry page is shown.
    return WindowBase::hasPendingEdits() || (emDados() && m_linhasAlteradas);
}

void TfrmSorologia::discardEdits()
{
    // Discarding runs the same path as Desistir after the base class's own discard.
    WindowBase::discardEdits();
    btnDesistirClick();
}

// ---------------------------------------------------------------- letters

int TfrmSorologia::soroLibAtual()
{
    int lib = 0;
    protegido([&] {
        // SOROLIB is read afresh from DOACOES rather than from the list; a missing row or a query
        // error gives 0.
        db::Query q(DM->Transacao4, QStringLiteral("select SOROLIB from DOACOES where CONTROLE = :xControle"));
        q.bind(QStringLiteral("xControle"), m_lida.controle).open();
        lib = q.eof() ? 0 : q.value(0).toInt();
    });
    return lib;
}

void TfrmSorologia::btnCartaComparecClick()
{
    if (!emDados() || !DMRel)
        return;
    protegido([this] {
        // When the letter's data cannot be opened nothing is printed; otherwise the CartaComparece
        // template is previewed on screen.
        if (!DMRel->cartaCarteira.abre(m_codDoador, m_lida.controle))
            return;
        if (DMRel->carrega(QStringLiteral("CartaComparece")))
            DMRel->imprime(ReportRunner::Device::Screen, true);
    });
}

void TfrmSorologia::btnImprimirLaudosClick()
{
    if (!emDados() || !DMRel)
        return;
    // Letters need SOROLIB equal to 1 in the stored donation.
    if (soroLibAtual() != 1) {
        msgAviso(QStringLiteral("Aguadando Liberação de Sorologia!"));
        return;
    }
    // The letter is built from the lines of the sample opened in this window, together with the
    // donation's solubility test; LaudosSorologia prints through Transacao1.
    QList<LinhaLaudo> linhas;
    for (int r = 0; r < qrResultado.rowCount(); ++r)
        linhas.append({m_modeloLinhas->valor(r, QStringLiteral("CODSOROLOGIA")).toInt(),
                       m_modeloLinhas->valor(r, QStringLiteral("RESULTADO")).toString(),
                       m_modeloLinhas->valor(r, QStringLiteral("VLRDO")),
                       m_modeloLinhas->valor(r, QStringLiteral("VLRCO"))});
    const TabelasLaudo tabelas = MontaTabelasLaudo(linhas, m_testeSolubilidade);
    protegido([&] {
        LaudosSorologia laudos(DM->Transacao1);
        laudos.imprimeLaudoGeral(m_lida.controle, tabelas);
    });
}

void TfrmSorologia::btnLaudoNegativoClick()
{
    if (!emDados() || !DMRel)
        return;
    if (soroLibAtual() != 1) {
        msgAviso(QStringLiteral("Aguadando Liberação de Sorologia!"));
        return;
    }
    QList<LinhaResultado> todas;
    // Unlike Imprimir Laudos, the lines come from sorologia::LinhasDaDoacao for the donation
    // rather than from the open grid.
    if (!protegido([&] { todas = sorologia::LinhasDaDoacao(DM->Transacao4, m_lida.controle); }))
        return;
    if (todas.isEmpty()) {
        msgAviso(QStringLiteral("Não há resultados para apresentar."));
        return;
    }
    // Every result must be one of the negative texts; the first one that is not stops with a
    // pointer to Imprimir Laudos.
    for (const LinhaResultado &l : std::as_const(todas))
        if (!ResultadoNegativo(l.resultado)) {
            msgAviso(QStringLiteral("Há resultado(s) não negativo(s) nesta doação!\rUtilize Imprimir Laudos."));
            return;
        }
    protegido([&] {
        LaudosSorologia laudos(DM->Transacao1);
        laudos.imprimeLaudoNegativo(m_lida.controle);
    });
}

// ---------------------------------------------------------------- keys

bool TfrmSorologia::eventFilter(QObject *object, QEvent *event)
{
    // Only key presses are handled here; other events go to the base class.
    if (event->type() != QEvent::KeyPress)
        return WindowBase::eventFilter(object, event);
    auto *k = static_cast<QKeyEvent *>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // A key with any modifier other than keypad or Shift is not handled, so shortcuts pass on.
    if (k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    // Enter in the bag field searches and, when a bag is found, opens it; the key is consumed
    // either way.
    if (object == NBolsa && enter) {
        // a bag found is opened at once
        if (filtraBolsa(NBolsa->text().toInt()))
            abreBolsa();
        return true;
    }
    // digitaNaCelula gets the first chance at a key in the grid; when it takes the key, nothing
    // else runs.
    if (object == grdDados && digitaNaCelula(grdDados, k))
        return true;
    if (object == grdDados && (enter || k->key() == Qt::Key_Tab) && grdDados->hasFocus()) {
        const QModelIndex i = grdDados->currentIndex();
        if (!i.isValid())
            return false;
        // On the exam column, Enter opens the result list and Tab moves to the line's D.O. value.
        if (i.column() == ColExame) {
            if (enter) {
                escolheResultado(i.row());
                return true;
            }
            grdDados->setCurrentIndex(m_modeloLinhas->index(i.row(), ColDO));
            return true;
        }
        // Returning false lets Qt's own Tab handling move focus, since the grid's Tab navigation
        // is off.
        if (k->key() == Qt::Key_Tab && i.column() != ColDO && i.row() == m_modeloLinhas->rowCount() - 1)
            return false; // Tab leaves the grid after its last value
        // Every other Enter or Tab press in the grid advances through avancaCelula.
        avancaCelula(k->key());
        return true;
    }
    return false;
}
