/*
 * Runs the ambulatory care window. A donor is found by bag, RG, name or code; the donor and
 * history datasets are opened, and each history row opens its donation, products and serology, all
 * on DM->Transacao1. The notes tab is saved or released through the functions in AmbulatorioBanco,
 * and incidents are edited in TfrmIntercorrencia, then copied back. m_codDoador and m_codDoacao
 * say what is loaded, m_statusLido and m_notasLidas keep the values read to compare against the
 * screen, and m_carregando silences the history's row signal while code moves it. localizar must
 * run before save, release, incident or print do anything; voltar undoes it.
 */
#include "AtendeAmbulatorio.h"
#include "RelAmbulatorio.h"

#include "collection/Intercorrencia.h"
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "db/WriteGuard.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// This one format both shows and parses the release date, matching the 99/99/9999 input mask.
const QString kFmtData = QStringLiteral("dd/MM/yyyy");
// notasValidas checks this limit on both observation texts before any write.
constexpr int kMaxObservacao = 500;

QLabel *rotuloValor(QWidget *parent)
{
    // A framed, mouse-selectable label used for read-only values.
    auto *l = new QLabel(parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(60);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QString textoData(const QVariant &v)
{
    // A null value shows as empty instead of the text of an invalid date.
    return v.isNull() ? QString() : v.toDate().toString(kFmtData);
}

QTableView *grade(QWidget *parent, db::Dataset *ds, db::DatasetModel *&modelo, const QList<db::DatasetModel::Column> &cols)
{
    auto *g = new QTableView(parent);
    // The model is parented to the view so it goes with it, and the out-parameter keeps the
    // window's pointer to it.
    modelo = new db::DatasetModel(ds, g);
    modelo->setColumns(cols);
    g->setModel(modelo);
    configuraGrade(g);
    return g;
}

// a read-only choice that shows one collection incident reason
QComboBox *comboMotivo(QWidget *parent)
{
    // Disabled and with no list of its own: it only shows the single reason text mostraDoacao puts
    // in.
    auto *c = new QComboBox(parent);
    c->setEnabled(false);
    return c;
}

} // namespace

// All five datasets share DM->Transacao1 with the writes made here. Their statements are set once,
// and parameters are set before each open.
TfrmAtendeAmbulatorio::TfrmAtendeAmbulatorio(QWidget *parent)
    : WindowBase(parent), qrDoador(DM->Transacao1), qrHistorico(DM->Transacao1), qrDoacao(DM->Transacao1),
      qrFracionamento(DM->Transacao1), qrSorologia(DM->Transacao1)
{
    setObjectName(QStringLiteral("frmAtendeAmbulatorio"));
    setWindowTitle(QStringLiteral("Atendimento Ambulatorial"));
    setAttribute(Qt::WA_DeleteOnClose);
    qrDoador.setSelectSql(kSqlAmbDoador);
    qrHistorico.setSelectSql(kSqlAmbHistorico);
    qrDoacao.setSelectSql(kSqlAmbDoacao);
    qrFracionamento.setSelectSql(kSqlAmbFracionamento);
    qrSorologia.setSelectSql(kSqlAmbSorologia);

    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    raiz->addLayout(topo);

    // finding the donor
    grpLocalizar = new QGroupBox(QStringLiteral("&1. Localizar "), this);
    auto *gl = new QGridLayout(grpLocalizar);
    rbBolsa = new QRadioButton(QStringLiteral("Nº Bolsa"), grpLocalizar);
    rbRG = new QRadioButton(QStringLiteral("RG"), grpLocalizar);
    rbNome = new QRadioButton(QStringLiteral("Nome Doador"), grpLocalizar);
    rbMatricula = new QRadioButton(QStringLiteral("Matricula"), grpLocalizar);
    // Bag is the default way, and localizar falls back to it when no other button is checked.
    rbBolsa->setChecked(true);
    edtBolsa = new QLineEdit(grpLocalizar);
    // The range keeps the number within int. LocalizaDoadores still rejects 0.
    edtBolsa->setValidator(new QIntValidator(0, 999999999, edtBolsa));
    edtRG = new QLineEdit(grpLocalizar);
    // Digits only, up to 11, which can exceed int; that is why LocalizaDoadores lets RG pass the
    // int limit.
    edtRG->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,11}")), edtRG));
    edtMatricula = new QLineEdit(grpLocalizar);
    edtMatricula->setValidator(new QIntValidator(0, 999999999, edtMatricula));
    cboNome = new QComboBox(grpLocalizar);
    cboNome->setEditable(true);
    // Typed text never becomes an item; only procuraNomes fills the list.
    cboNome->setInsertPolicy(QComboBox::NoInsert);
    // A fixed-width font lines up the RG after the names, which procuraNomes pads to 22
    // characters.
    cboNome->setFont(fonteFixa());
    cboNome->setMinimumContentsLength(40);
    btnLocalizar = botaoComando(QStringLiteral("F2 - Localizar"), 0, grpLocalizar, QStringLiteral("btnLocalizar"));
    gl->addWidget(rbBolsa, 0, 0);
    gl->addWidget(edtBolsa, 0, 1);
    gl->addWidget(rbRG, 1, 0);
    gl->addWidget(edtRG, 1, 1);
    gl->addWidget(rbNome, 2, 0);
    gl->addWidget(cboNome, 2, 1);
    gl->addWidget(rbMatricula, 3, 0);
    gl->addWidget(edtMatricula, 3, 1);
    gl->addWidget(btnLocalizar, 0, 2);
    topo->addWidget(grpLocalizar, 1);

    // the donor found
    grpDoador = new QGroupBox(QStringLiteral("Doador"), this);
    auto *fd = new QGridLayout(grpDoador);
    lblNome = rotuloValor(grpDoador);
    lblRG = rotuloValor(grpDoador);
    lblNasc = rotuloValor(grpDoador);
    lblMatricula = rotuloValor(grpDoador);
    fd->addWidget(new QLabel(QStringLiteral("Nome"), grpDoador), 0, 0);
    fd->addWidget(lblNome, 0, 1, 1, 5);
    fd->addWidget(new QLabel(QStringLiteral("RG"), grpDoador), 1, 0);
    fd->addWidget(lblRG, 1, 1);
    fd->addWidget(new QLabel(QStringLiteral("Data Nasc."), grpDoador), 1, 2);
    fd->addWidget(lblNasc, 1, 3);
    fd->addWidget(new QLabel(QStringLiteral("Matricula"), grpDoador), 1, 4);
    fd->addWidget(lblMatricula, 1, 5);
    // Hidden until a donor is found; localizar and voltar swap it with the search group.
    grpDoador->hide();
    topo->addWidget(grpDoador, 1);

    // commands
    auto *comandos = new QVBoxLayout;
    btnLiberar = botaoComando(QStringLiteral("Liberar Doação"), 0, this, QStringLiteral("btnLiberar"));
    btnVoltar = botaoComando(QStringLiteral("F3 - Voltar"), 0, this, QStringLiteral("btnVoltar"));
    btnSalvar = botaoComando(QStringLiteral("Salvar"), 0, this, QStringLiteral("btnSalvar"));
    btnImprimir = botaoComando(QStringLiteral("F8 - Imprimir"), 0, this, QStringLiteral("btnImprimir"));
    btnSair = botaoComando(QStringLiteral("Alt+F4 - Sair"), 0, this, QStringLiteral("btnSair"));
    for (QPushButton *b : {btnLiberar, btnVoltar, btnSalvar, btnImprimir, btnSair})
        comandos->addWidget(b);
    comandos->addStretch(1);
    topo->addLayout(comandos);

    // the history
    auto *grpDoacoes = new QGroupBox(QStringLiteral("Doações"), this);
    auto *lh = new QVBoxLayout(grpDoacoes);
    // The history grid shows the P_HISTORICO rows; its current row decides which donation is open.
    grdHistorico = grade(grpDoacoes, &qrHistorico, m_modHistorico,
                         {{QStringLiteral("DATADOACAO"), QStringLiteral("Data Doação")},
                          {QStringLiteral("NBOLSA"), QStringLiteral("Nº Bolsa")},
                          {QStringLiteral("MOTIVODOACAO"), QStringLiteral("Motivo Doação")},
                          {QStringLiteral("TRIAGEM"), QStringLiteral("Triagem")},
                          {QStringLiteral("REJ_TRIAGEM"), QStringLiteral("Rejeição")},
                          {QStringLiteral("COLETA"), QStringLiteral("Coleta")},
                          {QStringLiteral("REJ_COLETA"), QStringLiteral("Intercorrência")},
                          {QStringLiteral("IMUNOHEMATOLOGIA"), QStringLiteral("Imuno.")},
                          {QStringLiteral("GRUPOSANGUINEO"), QStringLiteral("G.S.")},
                          {QStringLiteral("FRACIONAMENTO"), QStringLiteral("Frac.")},
                          {QStringLiteral("SOROLOGIA"), QStringLiteral("Sorologia")},
                          {QStringLiteral("DATALIBERADO"), QStringLiteral("Data Lib.")},
                          {QStringLiteral("STATUS"), QStringLiteral("Status")}});
    lh->addWidget(grdHistorico);
    raiz->addWidget(grpDoacoes, 2);

    auto *meio = new QHBoxLayout;
    raiz->addLayout(meio, 3);
    // products and typing
    pgcLateral = new QTabWidget(this);
    pgcLateral->setTabPosition(QTabWidget::West);
    // One row per product of the open donation, with its receiver and storage place.
    grdFracionamento = grade(pgcLateral, &qrFracionamento, m_modFracionamento,
                             {{QStringLiteral("CODESTOQUE"), QStringLiteral("Cod. Est.")},
                              {QStringLiteral("SEQFRACIONA"), QStringLiteral("Seq.")},
                              {QStringLiteral("PRODUTO"), QStringLiteral("Produto")},
                              {QStringLiteral("VALIDADE"), QStringLiteral("Validade")},
                              {QStringLiteral("VOLUME"), QStringLiteral("Volume")},
                              {QStringLiteral("SITUACAO"), QStringLiteral("Situação")},
                              {QStringLiteral("DTBAIXA"), QStringLiteral("Data Baixa")},
                              {QStringLiteral("MOTIVODESCARTE"), QStringLiteral("Motivo Descarte")},
                              {QStringLiteral("RECEPTOR"), QStringLiteral("Receptor")},
                              {QStringLiteral("LOCALIZACAO"), QStringLiteral("Localização")},
                              {QStringLiteral("SAIDA_ESTOQUE"), QStringLiteral("Saída Estoque")}});
    pgcLateral->addTab(grdFracionamento, QStringLiteral("Fracionamento"));
    auto *imuno = new QWidget;
    auto *fi = new QFormLayout(imuno);
    lblGS = rotuloValor(imuno);
    lblAC1 = rotuloValor(imuno);
    lblAC2 = rotuloValor(imuno);
    lblDFraco = rotuloValor(imuno);
    lblSolubilidade = rotuloValor(imuno);
    lblTipo = rotuloValor(imuno);
    fi->addRow(QStringLiteral("Grupo Sanguineo"), lblGS);
    auto *ac = new QHBoxLayout;
    ac->addWidget(lblAC1);
    ac->addWidget(lblAC2);
    fi->addRow(QStringLiteral("Pesquisa Anticorpos:"), ac);
    fi->addRow(QStringLiteral("D-Fraco"), lblDFraco);
    fi->addRow(QStringLiteral("Teste Solubilidade"), lblSolubilidade);
    fi->addRow(QStringLiteral("Tipo"), lblTipo);
    pgcLateral->addTab(imuno, QStringLiteral("Imuno."));
    meio->addWidget(pgcLateral, 3);

    auto *grpSorologia = new QGroupBox(QStringLiteral("Sorologia"), this);
    auto *ls = new QVBoxLayout(grpSorologia);
    grdSorologia = grade(grpSorologia, &qrSorologia, m_modSorologia,
                         {{QStringLiteral("AMOSTRA"), QStringLiteral("Amostra")},
                          {QStringLiteral("EXAME"), QStringLiteral("Exame")},
                          {QStringLiteral("VLRDO"), QStringLiteral("Vlr. D.O.")},
                          {QStringLiteral("VLRCO"), QStringLiteral("Vlr. C.O.")},
                          {QStringLiteral("RESULTADO"), QStringLiteral("Resultado")}});
    ls->addWidget(grdSorologia);
    meio->addWidget(grpSorologia, 2);

    // the care
    auto *grpAtendimento = new QGroupBox(QStringLiteral("Atendimento"), this);
    auto *la = new QVBoxLayout(grpAtendimento);
    pgcAtendimento = new QTabWidget(grpAtendimento);
    auto *tabObs = new QWidget;
    auto *lo = new QVBoxLayout(tabObs);
    auto *ld = new QHBoxLayout;
    ld->addWidget(new QLabel(QStringLiteral("Data Liberado:"), tabObs));
    edtDataLiberado = new QLineEdit(tabObs);
    // With this mask, text() drops the blank characters, so an empty field reads "//" (see
    // dataLiberadoValida).
    edtDataLiberado->setInputMask(QStringLiteral("99/99/9999;_"));
    edtDataLiberado->setMaximumWidth(110);
    ld->addWidget(edtDataLiberado);
    ld->addStretch(1);
    lo->addLayout(ld);
    memObservacoes = new QPlainTextEdit(tabObs);
    // Tab moves on instead of typing a tab into the notes.
    memObservacoes->setTabChangesFocus(true);
    lo->addWidget(memObservacoes);
    pgcAtendimento->addTab(tabObs, QStringLiteral("&1. Observação"));
    memObservacoes2 = new QPlainTextEdit;
    memObservacoes2->setTabChangesFocus(true);
    pgcAtendimento->addTab(memObservacoes2, QStringLiteral("&2. Complemento"));
    auto *tabInter = new QWidget;
    auto *lint = new QGridLayout(tabInter);
    cboIntercorrencia1 = comboMotivo(tabInter);
    cboIntercorrencia2 = comboMotivo(tabInter);
    cboIntercorrencia3 = comboMotivo(tabInter);
    memIntercorrencia = new QPlainTextEdit(tabInter);
    memIntercorrencia->setReadOnly(true);
    memIntercorrencia->setTabChangesFocus(true);
    btnIntercorrencia = new QPushButton(tabInter);
    btnIntercorrencia->setObjectName(QStringLiteral("btnIntercorrencia"));
    btnIntercorrencia->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    lint->addWidget(cboIntercorrencia1, 0, 0);
    lint->addWidget(cboIntercorrencia2, 1, 0);
    lint->addWidget(cboIntercorrencia3, 2, 0);
    lint->addWidget(btnIntercorrencia, 0, 1);
    lint->addWidget(memIntercorrencia, 3, 0, 1, 2);
    pgcAtendimento->addTab(tabInter, QStringLiteral("&3. Intercorrências"));
    la->addWidget(pgcAtendimento);
    raiz->addWidget(grpAtendimento, 2);

    // Focus on a search field checks its way, and key releases on the history enable printing.
    for (QWidget *w : std::initializer_list<QWidget *>{edtBolsa, edtRG, edtMatricula, cboNome, grdHistorico})
        w->installEventFilter(this);
    connect(btnLocalizar, &QPushButton::clicked, this, &TfrmAtendeAmbulatorio::localizar);
    connect(btnVoltar, &QPushButton::clicked, this, &TfrmAtendeAmbulatorio::voltar);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmAtendeAmbulatorio::salvar);
    connect(btnLiberar, &QPushButton::clicked, this, &TfrmAtendeAmbulatorio::liberar);
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmAtendeAmbulatorio::imprimir);
    connect(btnIntercorrencia, &QPushButton::clicked, this, &TfrmAtendeAmbulatorio::intercorrencia);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    // the lists are let go with the window, while the connection is surely there
    connect(this, &WindowBase::closed, this, [this] {
        // The datasets are closed when the window closes.
        for (db::Dataset *ds : {&qrSorologia, &qrFracionamento, &qrDoacao, &qrHistorico, &qrDoador})
            ds->close();
    });
    // While m_carregando is set, a row change made by code is ignored; only the user moving
    // through the history opens a donation from here.
    connect(grdHistorico->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual) {
                if (!m_carregando && atual.isValid())
                    abreDoacaoDaLinha(atual.row());
            });
    // Printing is enabled only once the user has clicked or moved in the history with a donation
    // open; localizar leaves it off.
    connect(grdHistorico, &QTableView::clicked, this, [this] { btnImprimir->setEnabled(m_codDoacao != 0); });
    // the name list follows what is typed (Enter shows the donors whose name starts so)
    connect(cboNome->lineEdit(), &QLineEdit::returnPressed, this, [this] { procuraNomes(cboNome->currentText()); });
    bindKey(Qt::Key_F2, btnLocalizar);
    bindKey(Qt::Key_F3, btnVoltar);
    bindKey(Qt::Key_F8, btnImprimir);

    for (QPushButton *b : {btnLiberar, btnVoltar, btnSalvar, btnImprimir})
        b->setEnabled(false);
    enterAsTab();
    resize(1100, 760);
}

TfrmAtendeAmbulatorio::~TfrmAtendeAmbulatorio() = default;

// Entering a search field checks its radio button, so localizar searches the way last used.
bool TfrmAtendeAmbulatorio::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusIn) {
        if (o == edtBolsa)
            rbBolsa->setChecked(true);
        else if (o == edtRG)
            rbRG->setChecked(true);
        else if (o == cboNome)
            rbNome->setChecked(true);
        else if (o == edtMatricula)
            rbMatricula->setChecked(true);
    } else if (e->type() == QEvent::KeyRelease && o == grdHistorico) {
        // moving through the history by keys: the donation follows and can be printed
        btnImprimir->setEnabled(m_codDoacao != 0);
    }
    return WindowBase::eventFilter(o, e);
}

void TfrmAtendeAmbulatorio::procuraNomes(const QString &inicio)
{
    // Kept apart because clear() empties the edit text, which setEditText puts back.
    const QString typed = inicio;
    // Signals are blocked so that clearing and refilling does not count as a choice.
    cboNome->blockSignals(true);
    cboNome->clear();
    for (const DoadorPorNome &d : DoadoresPorNome(DM->Transacao1, typed))
        cboNome->addItem(d.nome.left(22).leftJustified(22) + QStringLiteral("  ") + d.rg, d.controle);
    // No item is current, so localizar treats the entry as typed until one is picked.
    cboNome->setCurrentIndex(-1);
    cboNome->setEditText(typed);
    cboNome->blockSignals(false);
    if (cboNome->count() > 0)
        cboNome->showPopup();
}

// Returns false when nothing was found or the search failed, leaving the screen as it was.
bool TfrmAtendeAmbulatorio::localizar()
{
    BuscaDoador busca = BuscaDoador::NBolsa;
    QString valor = edtBolsa->text();
    if (rbRG->isChecked()) {
        busca = BuscaDoador::RG;
        valor = edtRG->text();
    } else if (rbMatricula->isChecked()) {
        busca = BuscaDoador::Matricula;
        valor = edtMatricula->text();
    } else if (rbNome->isChecked()) {
        busca = BuscaDoador::Nome;
        // the donor picked from the list, or else the first whose name starts as typed
        const int i = cboNome->currentIndex();
        // A picked item counts only while the edit text still equals the item text; any typing
        // after the pick changes it. The first donor whose name starts with the text is then used,
        // and with none the empty value finds nobody.
        if (i >= 0 && cboNome->itemText(i) == cboNome->currentText())
            valor = cboNome->itemData(i).toString();
        else if (const auto l = DoadoresPorNome(DM->Transacao1, cboNome->currentText(), 1); !l.isEmpty())
            valor = QString::number(l.first().controle);
        else
            valor.clear();
    }
    QList<int> doadores;
    try {
        doadores = LocalizaDoadores(DM->Transacao1, busca, valor);
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return false;
    }
    if (doadores.isEmpty()) {
        msgAlerta(kMsgDoadorNaoEncontrado);
        return false;
    }
    // Only the first donor is shown, the first by name among the matches.
    m_codDoador = doadores.first();
    // Kept set while the history is reopened, so a row change raised by the model does not open a
    // donation midway.
    m_carregando = true;
    qrDoador.close();
    qrDoador.setParam(QStringLiteral("xCodDoador"), m_codDoador);
    qrDoador.open();
    qrHistorico.close();
    qrHistorico.setParam(QStringLiteral("xCodDoador"), m_codDoador);
    qrHistorico.open();
    // Every row is fetched so rowCount covers the whole history for the scan below.
    qrHistorico.fetchAll();
    // Starts on the first row, or -1 with no history. A bag search moves to the row holding that
    // bag, the last one when several match; bag 1234 in row 3 gives linha 3.
    int linha = qrHistorico.rowCount() > 0 ? 0 : -1;
    if (busca == BuscaDoador::NBolsa) {
        const int nb = valor.toInt();
        for (int r = 0; r < qrHistorico.rowCount(); ++r)
            if (qrHistorico.valueAt(r, qrHistorico.fieldIndex(QStringLiteral("NBOLSA"))).toInt() == nb)
                linha = r;
    }
    m_carregando = false;
    // The donor's labels are filled from the first row of qrDoador.
    lblNome->setText(qrDoador.value(QStringLiteral("NOME")).toString());
    lblRG->setText(qrDoador.value(QStringLiteral("RG")).toString());
    lblNasc->setText(textoData(qrDoador.value(QStringLiteral("DATANASC"))));
    lblMatricula->setText(QString::number(m_codDoador));
    grpDoador->show();
    grpLocalizar->hide();
    // The selection is made under the flag, and the donation is opened once by the explicit call
    // below, even when the row was already current.
    m_carregando = true;
    if (linha >= 0)
        grdHistorico->selectRow(linha);
    m_carregando = false;
    // With linha -1, only limpaDoacao runs and m_codDoacao stays 0, so save, release, incident and
    // print do nothing.
    abreDoacaoDaLinha(linha);
    pgcAtendimento->setCurrentIndex(0);
    memObservacoes->setFocus();
    btnSalvar->setEnabled(true);
    btnLiberar->setEnabled(true);
    btnVoltar->setEnabled(true);
    btnImprimir->setEnabled(false);
    return true;
}

void TfrmAtendeAmbulatorio::abreDoacaoDaLinha(int row)
{
    // Cleared first, so an out-of-range row or a failed read leaves nothing from the previous
    // donation.
    limpaDoacao();
    if (row < 0 || row >= qrHistorico.rowCount())
        return;
    qrHistorico.setCurrentRow(row);
    // NDOACAO is the donation's CONTROLE, the :xControle of the three statements below.
    m_codDoacao = qrHistorico.value(QStringLiteral("NDOACAO")).toInt();
    try {
        // limpaDoacao closed them, so each open reads again with the new parameter.
        for (db::Dataset *ds : {&qrDoacao, &qrFracionamento, &qrSorologia}) {
            ds->setParam(QStringLiteral("xControle"), m_codDoacao);
            ds->open();
            ds->fetchAll(); // a donation's few products and results
        }
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        // Cleared again, so a failure leaves no half-open donation with m_codDoacao set.
        limpaDoacao();
        return;
    }
    mostraDoacao();
}

void TfrmAtendeAmbulatorio::limpaDoacao()
{
    // With m_codDoacao 0, hasPendingEdits is false and the write commands return at once.
    m_codDoacao = 0;
    m_statusLido.clear();
    m_notasLidas = {};
    qrDoacao.close();
    qrFracionamento.close();
    qrSorologia.close();
    // Set while the widgets are emptied, so a change raised by them is not taken for user input.
    m_carregando = true;
    edtDataLiberado->clear();
    memObservacoes->clear();
    memObservacoes2->clear();
    memIntercorrencia->clear();
    for (QComboBox *c : {cboIntercorrencia1, cboIntercorrencia2, cboIntercorrencia3})
        c->clear();
    for (QLabel *l : {lblGS, lblAC1, lblAC2, lblDFraco, lblSolubilidade, lblTipo})
        l->clear();
    m_carregando = false;
}

void TfrmAtendeAmbulatorio::mostraDoacao()
{
    // A history row whose donation is not found leaves nothing open.
    if (qrDoacao.isEmpty()) {
        m_codDoacao = 0;
        return;
    }
    m_carregando = true;
    // The values read become the baseline for hasPendingEdits, GravaNotas and the status check of
    // LiberaDoacao.
    m_statusLido = qrDoacao.value(QStringLiteral("STATUS")).toString();
    m_notasLidas.observacoes = qrDoacao.value(QStringLiteral("OBSERVACOES")).toString();
    m_notasLidas.observacoes2 = qrDoacao.value(QStringLiteral("OBSERVACOES2")).toString();
    m_notasLidas.dataLiberado = qrDoacao.value(QStringLiteral("DATALIBERADO")).toDate();
    // The widgets are filled from that baseline, so right after loading notasNaTela equals
    // m_notasLidas.
    memObservacoes->setPlainText(m_notasLidas.observacoes);
    memObservacoes2->setPlainText(m_notasLidas.observacoes2);
    // An invalid date leaves the field empty, which reads back as "//" and parses to an invalid
    // date, equal to the baseline.
    edtDataLiberado->setText(m_notasLidas.dataLiberado.isValid() ? m_notasLidas.dataLiberado.toString(kFmtData) : QString());
    lblGS->setText(qrDoacao.value(QStringLiteral("GS")).toString());
    lblAC1->setText(qrDoacao.value(QStringLiteral("ANTICORPO1")).toString());
    lblAC2->setText(qrDoacao.value(QStringLiteral("ANTICORPO2")).toString());
    lblDFraco->setText(qrDoacao.value(QStringLiteral("DFRACO")).toString());
    lblSolubilidade->setText(qrDoacao.value(QStringLiteral("TESTESOLUBILIDADE")).toString());
    lblTipo->setText(qrDoacao.value(QStringLiteral("TIPOSOLUBILIDADE")).toString());
    const QList<std::pair<QComboBox *, const char *>> motivos = {{cboIntercorrencia1, "INTERCORRENCIA1"},
                                                                {cboIntercorrencia2, "INTERCORRENCIA2"},
                                                                {cboIntercorrencia3, "INTERCORRENCIA3"}};
    // Each box ends with at most one item, the reason's text, or none when that reason is empty.
    for (const auto &[c, campo] : motivos) {
        c->clear();
        const QString motivo = qrDoacao.value(QString::fromLatin1(campo)).toString();
        if (!motivo.isEmpty())
            c->addItem(motivo);
    }
    memIntercorrencia->setPlainText(qrDoacao.value(QStringLiteral("REJEICAOCOLETA_OBS")).toString());
    m_carregando = false;
}

bool TfrmAtendeAmbulatorio::dataLiberadoValida() const
{
    const QString t = edtDataLiberado->text();
    // An untouched field reads "//" and counts as empty. A partial entry such as 12/__/2020 reads
    // "12//2020" and fails to parse.
    if (t.trimmed() == QLatin1String("//"))
        return true; // empty
    return QDate::fromString(t, kFmtData).isValid();
}

NotasDoacao TfrmAtendeAmbulatorio::notasNaTela() const
{
    NotasDoacao n;
    n.observacoes = memObservacoes->toPlainText();
    n.observacoes2 = memObservacoes2->toPlainText();
    // Empty or partial dates parse to an invalid QDate, the same value an empty column gives.
    n.dataLiberado = QDate::fromString(edtDataLiberado->text(), kFmtData);
    return n;
}

bool TfrmAtendeAmbulatorio::hasPendingEdits() const
{
    // An invalid date counts as a pending edit, so it is never dropped silently; with no donation
    // open nothing is pending.
    return m_codDoacao != 0 && (!dataLiberadoValida() || notasNaTela() != m_notasLidas);
}

void TfrmAtendeAmbulatorio::discardEdits()
{
    // Puts the screen back to the values last read from qrDoacao, without querying again.
    if (m_codDoacao)
        mostraDoacao();
}

// Undoes localizar: back to the search with the commands off, the datasets closed and no donor.
void TfrmAtendeAmbulatorio::voltar()
{
    pgcAtendimento->setCurrentIndex(0);
    grpLocalizar->show();
    grpDoador->hide();
    edtBolsa->setFocus();
    for (QPushButton *b : {btnSalvar, btnLiberar, btnVoltar, btnImprimir})
        b->setEnabled(false);
    limpaDoacao();
    qrHistorico.close();
    qrDoador.close();
    m_codDoador = 0;
    for (QLabel *l : {lblNome, lblRG, lblNasc, lblMatricula})
        l->clear();
}

namespace {
// The notes as typed can be written: a valid date, texts within the column.
bool notasValidas(QLineEdit *data, bool dataValida, QPlainTextEdit *obs, QPlainTextEdit *obs2, QTabWidget *abas)
{
    // The date is checked before the texts, and the tab holding the bad field is brought forward.
    if (!dataValida) {
        msgAviso(QStringLiteral("Data Liberado inválida!"));
        abas->setCurrentIndex(0);
        data->setFocus();
        return false;
    }
    // The size counts QString characters; 501 or more in either text is refused.
    for (QPlainTextEdit *m : {obs, obs2})
        if (m->toPlainText().size() > kMaxObservacao) {
            msgAviso(QStringLiteral("A observação não pode passar de %1 caracteres!").arg(kMaxObservacao));
            abas->setCurrentIndex(m == obs ? 0 : 1);
            m->setFocus();
            return false;
        }
    return true;
}
} // namespace

void TfrmAtendeAmbulatorio::salvar()
{
    // Nothing is confirmed or written when the screen still matches what was read.
    if (!hasPendingEdits())
        return;
    if (!notasValidas(edtDataLiberado, dataLiberadoValida(), memObservacoes, memObservacoes2, pgcAtendimento))
        return;
    if (!msgConfirma(kMsgConfirmaSalvar))
        return;
    const NotasDoacao novas = notasNaTela();
    // The values read go along so that only the changed columns are written.
    if (!guardedWrite(DM->Transacao1, kMsgErroProcessar,
                      [&] { GravaNotas(DM->Transacao1, m_codDoacao, m_notasLidas, novas); }))
        return;
    msgAviso(kMsgOperacaoSucesso);
    // A successful save returns to the search, so the next donor is read fresh.
    voltar();
}

void TfrmAtendeAmbulatorio::liberar()
{
    if (!m_codDoacao)
        return;
    bool administrador = false;
    try {
        // The right is read again now instead of being taken from the login.
        administrador = UsuarioAdministrador(DM->Transacao1, DM->CodUsuarioLogado);
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // A release needs an administrator, a pending edit and an observation with text; Nada returns
    // without any message.
    switch (DecideLiberacao(administrador, hasPendingEdits(), memObservacoes->toPlainText())) {
    case AcaoLiberacao::SemPermissao:
        msgAviso(kMsgSemPermissaoLiberar);
        return;
    case AcaoLiberacao::Nada:
        return;
    case AcaoLiberacao::Confirmar:
        break;
    }
    if (!notasValidas(edtDataLiberado, dataLiberadoValida(), memObservacoes, memObservacoes2, pgcAtendimento))
        return;
    if (!msgConfirma(kMsgConfirmaLiberar))
        return;
    const NotasDoacao novas = notasNaTela();
    if (!guardedWrite(DM->Transacao1, kMsgErroProcessar,
                      [&] { LiberaDoacao(DM->Transacao1, m_codDoacao, m_statusLido, m_notasLidas, novas); }))
        return;
    msgAviso(kMsgOperacaoSucesso);
    voltar();
}

void TfrmAtendeAmbulatorio::intercorrencia()
{
    if (!m_codDoacao || !m_codDoador)
        return;
    // The row and bag are taken before the incident window, because the reload below goes back to
    // the same row.
    const int linha = qrHistorico.currentRow();
    const int nBolsa = qrHistorico.value(QStringLiteral("NBOLSA")).toInt();
    // notes typed and not saved stay on screen
    const QString obs = memObservacoes->toPlainText(), obs2 = memObservacoes2->toPlainText();
    TfrmIntercorrencia::Abre(this, m_codDoador, m_codDoacao, nBolsa, TfrmIntercorrencia::Origem::Ambulatorio);
    // A copy is kept because abreDoacaoDaLinha resets m_codDoacao.
    const int doacao = m_codDoacao;
    try {
        WindowWriteGuard guarda(DM->Transacao1);
        // Committed in its own guard; on failure only the error is shown, and the donation is
        // still reloaded.
        CopiaIntercorrencia(DM->Transacao1, doacao);
        guarda.commit();
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    }
    // The reload replaces the notes with the stored ones, so the unsaved texts kept above go back
    // only when the same donation reopened.
    abreDoacaoDaLinha(linha);
    if (m_codDoacao == doacao) {
        memObservacoes->setPlainText(obs);
        memObservacoes2->setPlainText(obs2);
    }
    // Tab 2 is Intercorrências, where the copied reasons and text now show.
    pgcAtendimento->setCurrentIndex(2);
}

void TfrmAtendeAmbulatorio::imprimir()
{
    if (!m_codDoacao)
        return;
    const int linha = qrHistorico.currentRow();
    {
        // The report lives only inside this block, so it is gone before the history row is put
        // back.
        TRelAmbulatorio rel(this);
        rel.imprime();
    }
    // the history as it was before the printout walked it
    if (linha >= 0 && linha < qrHistorico.rowCount())
        qrHistorico.setCurrentRow(linha);
}
