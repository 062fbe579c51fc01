/*
 * Runs the clinical screening list window. The list lives in DadosTriagem's qrTriagem and is shown
 * through a DatasetModel. abreLista reopens it whenever the filter, a search or a finished action
 * changes it. Each row action reads CONTROLE or CODDOADOR from the dataset's current row, which
 * the grid selection keeps in step. Starting a questionnaire checks the self-exclusion gate,
 * prepares answers, history and donor in the shared DadosTriagem, puts the row in edit with the
 * entry time and hands it to a modal TfrmQuestionario. The two printing buttons work from the
 * typed donation number, not from the selection.
 */
#include "Triagem.h"
#include "ApoioTriagem.h"
#include "DadosTriagem.h"
#include "Questionario.h"
#include "RegrasTriagem.h"
#include "RelQuestionario.h"
#include "TriagemBanco.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Janelas.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"
#include "db/Query.h"
#include "reception/Doacoes.h"
#include "reports/DataRel.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kMsgNumeroInvalido = QStringLiteral("Nº de Doacao invalido!");

QLineEdit *campoNumero(QWidget *parent, const QString &nome)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nome);
    // The field takes digits only, at most nine, so toInt on its text never overflows. An empty
    // field reads as 0, and both readers of these fields reject that as no number.
    e->setValidator(new QIntValidator(0, 999999999, e));
    e->setMaximumWidth(110);
    return e;
}
} // namespace

TfrmTriagem::TfrmTriagem(QWidget *parent) : WindowBase(parent), dados(new DadosTriagem(this))
{
    setObjectName(QStringLiteral("TfrmTriagem"));
    setWindowTitle(QStringLiteral("Triagem"));

    // command bar
    btnSair = botaoComando(QStringLiteral("Sair"), 2, this, QStringLiteral("btnSair"));
    btnAtualizar = botaoComando(QStringLiteral("F2 - Atualizar"), 2, this, QStringLiteral("btnAtualizar"));
    btnQuestionario = botaoComando(QStringLiteral("F3 - Incluir Questionario"), 1, this, QStringLiteral("btnQuestionario"));
    btnEditar = botaoComando(QStringLiteral("F4 - Editar registro"), 1, this, QStringLiteral("btnEditar"));
    btnExcluir = botaoComando(QStringLiteral("F5 - Excluir Doação"), 1, this, QStringLiteral("btnExcluir"));
    btnHistorico = botaoComando(QStringLiteral("F6 - Histórico do Doador"), 1, this, QStringLiteral("btnHistorico"));
    btnImpQuestionario = botaoComando(QStringLiteral("Questionario"), 2, this, QStringLiteral("btnImpQuestionario"));
    btnImpQuestionario->setToolTip(QStringLiteral("F8 - Imprime o questionário da doação digitada"));
    btnDadosCad = botaoComando(QStringLiteral("Dados Cad."), 2, this, QStringLiteral("btnDadosCad"));
    btnDadosCad->setFocusPolicy(Qt::TabFocus);
    btnDadosCad->setAutoDefault(true);
    edtNDoacao = campoNumero(this, QStringLiteral("edtNDoacao"));
    edtNDoacao->setMinimumWidth(90);
    edtNDoacao->setPlaceholderText(QStringLiteral("Nº Doação"));
    auto *barra = new QHBoxLayout;
    for (QPushButton *b : {btnSair, btnAtualizar, btnQuestionario, btnEditar, btnExcluir, btnHistorico})
        barra->addWidget(b);
    barra->addStretch();
    barra->addWidget(btnImpQuestionario);
    barra->addWidget(btnDadosCad);
    barra->addWidget(edtNDoacao);

    // the list
    grdTriagem = new QTableView(this);
    grdTriagem->setObjectName(QStringLiteral("grdTriagem"));
    // The model reads qrTriagem directly. The header widths below index these columns in this
    // order: Data, Hora, Doador.
    m_model = new db::DatasetModel(&dados->qrTriagem, this);
    m_model->setColumns({{QStringLiteral("DATADOACAO"), QStringLiteral("Data")},
                         {QStringLiteral("HORADOACAO"), QStringLiteral("Hora")},
                         {QStringLiteral("NOME"), QStringLiteral("Doador")},
                         {QStringLiteral("MOTIVODOACAO"), QStringLiteral("Tipo Doação")}});
    grdTriagem->setModel(m_model);
    configuraGrade(grdTriagem);
    grdTriagem->horizontalHeader()->resizeSection(0, 90);
    grdTriagem->horizontalHeader()->resizeSection(1, 60);
    grdTriagem->horizontalHeader()->resizeSection(2, 380);

    // filter and search beside it
    grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
    rbNormal = new QRadioButton(QStringLiteral("Doação Normal"), grpFiltro);
    rbNormal->setObjectName(QStringLiteral("rbNormal"));
    rbCampanha = new QRadioButton(QStringLiteral("Doação Campanha"), grpFiltro);
    rbCampanha->setObjectName(QStringLiteral("rbCampanha"));
    rbNormal->setChecked(true);
    auto *lf = new QVBoxLayout(grpFiltro);
    lf->addWidget(rbNormal);
    lf->addWidget(rbCampanha);
    grpLocalizar = new QGroupBox(QStringLiteral("Localizar"), this);
    edtLocDoacao = campoNumero(grpLocalizar, QStringLiteral("edtLocDoacao"));
    auto *ll = new QVBoxLayout(grpLocalizar);
    auto *lblLoc = new QLabel(QStringLiteral("No. Doação"), grpLocalizar);
    lblLoc->setBuddy(edtLocDoacao);
    ll->addWidget(lblLoc);
    ll->addWidget(edtLocDoacao);
    btnFichaCadastral = botaoComando(QStringLiteral("Ficha Cadastral"), 1, this, QStringLiteral("btnFichaCadastral"));
    btnFichaCadastral->setFocusPolicy(Qt::TabFocus);
    btnFichaCadastral->setAutoDefault(true);
    auto *lado = new QVBoxLayout;
    lado->addWidget(grpFiltro);
    lado->addWidget(grpLocalizar);
    lado->addWidget(btnFichaCadastral);
    lado->addStretch();

    auto *meio = new QHBoxLayout;
    meio->addWidget(grdTriagem, 1);
    meio->addLayout(lado);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(barra);
    lay->addLayout(meio, 1);
    resize(1120, 540);
    setTabOrder(grdTriagem, edtLocDoacao);
    setTabOrder(edtLocDoacao, edtNDoacao);
    setTabOrder(edtNDoacao, btnDadosCad);
    setTabOrder(btnDadosCad, btnFichaCadastral);

    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmTriagem::btnAtualizarClick);
    connect(btnQuestionario, &QPushButton::clicked, this, &TfrmTriagem::btnQuestionarioClick);
    connect(btnEditar, &QPushButton::clicked, this, &TfrmTriagem::btnEditarClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfrmTriagem::btnExcluirClick);
    connect(btnHistorico, &QPushButton::clicked, this, &TfrmTriagem::btnHistoricoClick);
    connect(btnImpQuestionario, &QPushButton::clicked, this, &TfrmTriagem::btnImpQuestionarioClick);
    connect(btnDadosCad, &QPushButton::clicked, this, &TfrmTriagem::btnDadosCadClick);
    connect(btnFichaCadastral, &QPushButton::clicked, this, &TfrmTriagem::btnFichaCadastralClick);
    // Switching the filter reloads the list at once, through the same slot as F2.
    connect(rbNormal, &QRadioButton::clicked, this, &TfrmTriagem::btnAtualizarClick);
    connect(rbCampanha, &QRadioButton::clicked, this, &TfrmTriagem::btnAtualizarClick);
    // A double-click runs the F3 binding, so it does what btnQuestionario does.
    connect(grdTriagem, &QTableView::doubleClicked, this, [this] { runKey(Qt::Key_F3); });
    connect(grdTriagem->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        db::Dataset &ds = dados->qrTriagem;
        // The dataset follows the grid's current row except while the row is being edited. A
        // questionnaire in progress holds the row in edit, and the row must not move under it.
        if (i.isValid() && i.row() != ds.currentRow() && !ds.isEditing())
            ds.setCurrentRow(i.row());
    });
    for (auto [tecla, botao] : {std::pair{Qt::Key_F2, btnAtualizar}, {Qt::Key_F3, btnQuestionario},
                                {Qt::Key_F4, btnEditar}, {Qt::Key_F5, btnExcluir}, {Qt::Key_F6, btnHistorico},
                                {Qt::Key_F8, btnImpQuestionario}})
        bindKey(tecla, botao);
    enterAsTab();
    // installed after Enter-as-Tab, so they see Enter first
    grdTriagem->installEventFilter(this);
    edtLocDoacao->installEventFilter(this);

    // Fills the list once, with the default normal-donation filter.
    btnAtualizarClick();
}

TfrmTriagem::~TfrmTriagem() = default;

bool TfrmTriagem::temLinha() const
{
    const db::Dataset &ds = dados->qrTriagem;
    // A row exists only when the dataset is open and not empty and has a current row.
    return ds.isOpen() && ds.rowCount() > 0 && ds.currentRow() >= 0;
}

int TfrmTriagem::numeroDigitado() const { return edtNDoacao->text().trimmed().toInt(); }

void TfrmTriagem::atualizaBotoes()
{
    const bool linha = temLinha();
    // Only the actions on the selected row follow the selection. Refresh, the two printing buttons
    // and the number field stay enabled without a row.
    for (QPushButton *b : {btnQuestionario, btnEditar, btnExcluir, btnHistorico, btnFichaCadastral})
        b->setEnabled(linha);
}

void TfrmTriagem::selecionaPrimeira()
{
    // Selecting row 0 fires currentRowChanged, which moves the dataset to that row.
    if (dados->qrTriagem.rowCount() > 0)
        grdTriagem->selectRow(0);
    atualizaBotoes();
}

void TfrmTriagem::abreLista()
{
    try {
        dados->reabre();
    } catch (const db::DbError &e) {
        // A failed reopen is only reported. The buttons are still updated from whatever the
        // dataset holds.
        msgAlerta(QStringLiteral("Erro: ") + e.text());
    }
    selecionaPrimeira();
}

void TfrmTriagem::btnAtualizarClick()
{
    // The filter is set before reabre opens the list with it.
    dados->listaPorTipo(rbCampanha->isChecked());
    abreLista();
}

void TfrmTriagem::localizaDoacao()
{
    const int numero = edtLocDoacao->text().trimmed().toInt();
    if (numero <= 0) {
        msgAviso(QStringLiteral("Digite o numero da Doação!"));
        edtLocDoacao->setFocus();
        return;
    }
    // The list is reopened holding only the searched donation. An empty result means the number is
    // unknown or the donation was already screened.
    dados->listaPorNumero(numero);
    abreLista();
    if (!temLinha()) {
        msgAviso(QStringLiteral("Num. de Doação não valido ou Doação ja triada!"));
        edtLocDoacao->setFocus();
        return;
    }
    grdTriagem->setFocus();
}

void TfrmTriagem::btnQuestionarioClick()
{
    if (!temLinha())
        return;
    db::Dataset &triagem = dados->qrTriagem;
    try {
        // while an approved donor has not voted, nobody else starts a questionnaire
        if (AutoExclusaoPendente(DM->Transacao1)) {
            msgAlerta(kMsgAutoExclusaoPendente);
            return;
        }
        const int codDoacao = triagem.value(QStringLiteral("CONTROLE")).toInt();
        const int codDoador = triagem.value(QStringLiteral("CODDOADOR")).toInt();
        // The answers are prepared for the questionnaire currently active in DM. Then the history
        // and donor are opened in the shared DadosTriagem, which the questionnaire window reads.
        PreparaQuestionario(dados->qrRespQuest, codDoacao, DM->CodQuestionarioAtivo);
        dados->abreHistorico(codDoador, codDoacao);
        dados->abreDoador(codDoador);
        if (!triagem.isEditing())
            triagem.edit();
        // The entry time comes from the server clock and stays pending in the edited row.
        triagem.setValue(QStringLiteral("TRIHRENT"), DM->HoraServidor());
    } catch (const db::DbError &e) {
        // Any database error unwinds every step: the answers are closed, Transacao2 is rolled back
        // with retaining and the row's edit is cancelled before the message shows.
        dados->qrRespQuest.close();
        DM->Transacao2.rollbackRetaining();
        triagem.cancel();
        msgAlerta(dbErrorMessage(e, kMsgErroGravarTriagem));
        return;
    }
    // The window deletes itself on close. After the modal run returns, the answers are closed and
    // the list is reopened, so a screened donation drops out of it.
    auto *questionario = new TfrmQuestionario(*dados, this);
    questionario->setAttribute(Qt::WA_DeleteOnClose);
    questionario->setWindowFlag(Qt::Window);
    MostraModal(questionario);
    dados->qrRespQuest.close();
    abreLista();
    activateWindow();
}

void TfrmTriagem::btnEditarClick()
{
    if (!temLinha())
        return;
    const int codDoacao = dados->qrTriagem.value(QStringLiteral("CONTROLE")).toInt();
    // After the edit the list is reopened and the same donation is sought again by CONTROLE. When
    // it has left the list, the first row stays selected.
    TfrmDoacoes::EditaDoacao(codDoacao, this);
    activateWindow();
    abreLista();
    if (dados->qrTriagem.locate(QStringLiteral("CONTROLE"), codDoacao))
        grdTriagem->selectRow(dados->qrTriagem.currentRow());
}

void TfrmTriagem::btnExcluirClick()
{
    if (!temLinha())
        return;
    db::Dataset &triagem = dados->qrTriagem;
    const int codDoacao = triagem.value(QStringLiteral("CONTROLE")).toInt();
    if (!msgConfirma(QStringLiteral("Deseja realmente excluir o registro de doação?\rDoador: ")
                     + triagem.value(QStringLiteral("NOME")).toString()))
        return;
    // The delete runs through guardedWrite on Transacao1 with the save error message, and then the
    // list is refreshed through F2's slot.
    guardedWrite(DM->Transacao1, kMsgErroGravarTriagem,
                 [&] { ExcluiDoacaoAguardandoTriagem(DM->Transacao1, codDoacao); }, WriteKind::Delete);
    btnAtualizarClick();
}

void TfrmTriagem::btnHistoricoClick()
{
    if (!temLinha())
        return;
    const int codDoador = dados->qrTriagem.value(QStringLiteral("CODDOADOR")).toInt();
    try {
        // This query only probes the history: the history window opens only when the donor has at
        // least one donation. The query closes at the end of the try block.
        db::Query qrHistorico(DM->Transacao1, QStringLiteral("Select * From P_Historico(:xCodDoador)"));
        qrHistorico.bind(QStringLiteral("xCodDoador"), codDoador).open();
        if (qrHistorico.eof()) {
            msgAviso(QStringLiteral("Não há doacoes para exibir!"));
            return;
        }
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
        return;
    }
    // The donor code goes to the history window as text.
    openWindow(QStringLiteral("TfrmHistorico"), this, OpenMode::Modal, QString::number(codDoador));
    activateWindow();
}

void TfrmTriagem::btnImpQuestionarioClick()
{
    const int numero = numeroDigitado();
    try {
        // The report object lives only for this call. Its pipelines are bound here and unbound
        // when it goes out of scope, also on an early return or an error.
        RelQuestionario rel;
        // Zero or an empty field skips the query. An unknown number fails in abre because it has
        // no answers. Both cases give the same message.
        if (numero <= 0 || !rel.abre(numero)) {
            msgAviso(kMsgNumeroInvalido);
            edtNDoacao->setFocus();
            return;
        }
        if (!msgConfirma(QStringLiteral("Deseja realmente Imprimir o Questionario?\rDoador: ") + rel.doador()))
            return;
        rel.imprime(ReportRunner::Device::Screen, this);
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
    }
}

void TfrmTriagem::btnDadosCadClick()
{
    const int numero = numeroDigitado();
    // no number would mean every donation: refused like an unknown one
    if (numero <= 0) {
        msgAviso(kMsgNumeroInvalido);
        edtNDoacao->setFocus();
        return;
    }
    DMRel->Relatorio.setParentWidget(this);
    // A number for which the registration card filter finds no donation is reported like an
    // invalid one.
    if (DMRel->fichaCadastral.imprime(FichaCadastral::Filtro::daDoacao(numero), ReportRunner::Device::Screen)
        == FichaCadastral::Resultado::SemDoacoes) {
        msgAviso(kMsgNumeroInvalido);
        edtNDoacao->setFocus();
    }
}

void TfrmTriagem::btnFichaCadastralClick()
{
    if (!temLinha())
        return;
    const int numero = dados->qrTriagem.value(QStringLiteral("CONTROLE")).toInt();
    DMRel->Relatorio.setParentWidget(this);
    // Uses the selected row's donation, so no number check is needed. The print result is not
    // looked at.
    DMRel->fichaCadastral.imprime(FichaCadastral::Filtro::daDoacao(numero), ReportRunner::Device::Screen);
}

bool TfrmTriagem::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Enter counts only with no modifier other than the keypad's. The numeric keypad's Enter
        // works, while Shift+Enter or Ctrl+Enter pass on.
        const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && !(k->modifiers() & ~Qt::KeypadModifier);
        if (enter && o == grdTriagem) {
            runKey(Qt::Key_F3);
            // The key is consumed, so Enter-as-Tab does not also move the focus.
            return true;
        }
        if (enter && o == edtLocDoacao) {
            localizaDoacao();
            return true;
        }
    }
    return WindowBase::eventFilter(o, e);
}

void TfrmTriagem::closeEvent(QCloseEvent *e)
{
    WindowBase::closeEvent(e);
    // Only a close that the base accepted drops the list: any pending edit of the row is cancelled
    // before the dataset closes.
    if (!e->isAccepted())
        return;
    dados->qrTriagem.cancel();
    dados->qrTriagem.close();
}
