/*
 * Edits the cut-off value of each exam for one date, through qrCutOff on Transacao1. Changing the
 * date reloads that date's rows. "Incluir Exames" inserts a zero row for each active exam of an
 * empty date. Edits are posted into the transaction when the row changes, on Enter, or on Salvar.
 * m_alterado records posted rows, and Desistir or the destructor undoes them with
 * rollbackRetaining.
 */
#include "TabCutOff.h"
#include "GradeSorologia.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "core/Ui.h"
#include "db/Query.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kMsgErroProcessar = QStringLiteral("Erro ao processar!");
// The index of the VLRCO column, the second column given to ModeloLinhas. It is the only editable
// one and carries the value editor.
constexpr int ColValor = 1;
} // namespace

TfrmTabCutOff::TfrmTabCutOff(QWidget *parent) : WindowBase(parent), qrCutOff(DM->Transacao1)
{
    setObjectName(QStringLiteral("TfrmTabCutOff"));
    setWindowTitle(QStringLiteral("Tabela de CUT-OFF"));
    qrCutOff.setObjectName(QStringLiteral("qrCutOff"));
    qrCutOff.setSelectSql(QStringLiteral(
        "select c.CODCUTOFF, c.DATA, c.CODSOROLOGIA, c.VLRCO, s.EXAME from CUTOFF c "
        "join SOROLOGIA s on s.CODSOROLOGIA = c.CODSOROLOGIA where c.DATA = :xData order by s.EXAME"));
    qrCutOff.setTable(QStringLiteral("CUTOFF"), {QStringLiteral("CODCUTOFF")});
    qrCutOff.setKeyGenerator(QStringLiteral("CODCUTOFF"), QStringLiteral("CODCUTOFF"));
    // A posted row lives only in the open transaction. The flag marks the window as having changes
    // until they are saved or rolled back.
    connect(&qrCutOff, &db::Dataset::afterPost, this, [this] { m_alterado = true; });
    watchDataset(&qrCutOff);

    DataExame = new QDateEdit(this);
    DataExame->setObjectName(QStringLiteral("DataExame"));
    DataExame->setCalendarPopup(true);
    DataExame->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DataExame->setDate(DM->DataSistema);
    btnGerar = new QPushButton(QStringLiteral("Incluir Exames"), this);
    btnGerar->setObjectName(QStringLiteral("btnGerar"));
    btnGerar->setAutoDefault(true);
    btnSalvar = botaoComando(QStringLiteral("F11 - Salvar"), 0, this, QStringLiteral("btnSalvar"));
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, this, QStringLiteral("btnDesistir"));

    grdCutOff = new QTableView(this);
    grdCutOff->setObjectName(QStringLiteral("grdCutOff"));
    grdCutOff->setSelectionMode(QAbstractItemView::SingleSelection);
    // typing on a value opens it (see the key filter); a double-click too
    grdCutOff->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grdCutOff->setTabKeyNavigation(false);
    grdCutOff->verticalHeader()->hide();
    grdCutOff->horizontalHeader()->setStretchLastSection(true);
    m_modelo = new ModeloLinhas(qrCutOff,
                                {{QStringLiteral("EXAME"), QStringLiteral("Exame"), false, -1, {}},
                                 {QStringLiteral("VLRCO"), QStringLiteral("Vlr. C.O."), true, 3, {}}},
                                grdCutOff);
    // Leaving a row first posts its edit. A failed post has already been cancelled by postaLinha
    // and reports false to the model.
    m_modelo->antesDeMudarDeLinha = [this] { return postaLinha(); };
    grdCutOff->setModel(m_modelo);
    auto *editor = new EditorValor(3, false, grdCutOff);
    // Confirming with any key but Tab moves to the next row's value and stays put on the last row.
    // Tab leaves the grid for the next widget.
    editor->aoConfirmar = [this](int tecla) {
        const QModelIndex i = grdCutOff->currentIndex();
        if (tecla != Qt::Key_Tab && i.isValid() && i.row() + 1 < m_modelo->rowCount())
            grdCutOff->setCurrentIndex(m_modelo->index(i.row() + 1, ColValor));
        else if (tecla == Qt::Key_Tab)
            focusNextChild();
    };
    editor->aoDesistir = [this] { qrCutOff.cancel(); };
    grdCutOff->setItemDelegateForColumn(ColValor, editor);
    grdCutOff->setColumnWidth(0, 260);
    // eight lines in view
    const int altura = grdCutOff->verticalHeader()->defaultSectionSize() * 8
        + grdCutOff->horizontalHeader()->sizeHint().height() + 2 * grdCutOff->frameWidth();
    grdCutOff->setFixedHeight(altura);
    connect(grdCutOff->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        // The dataset follows the grid's row only after any open edit posts. A re-selection of the
        // same row is ignored.
        if (!i.isValid() || i.row() == qrCutOff.currentRow())
            return;
        if (qrCutOff.isEditing() && !postaLinha())
            return;
        qrCutOff.setCurrentRow(i.row());
    });

    auto *topo = new QHBoxLayout;
    auto *lblData = new QLabel(QStringLiteral("Data"), this);
    lblData->setBuddy(DataExame);
    topo->addWidget(lblData);
    topo->addWidget(DataExame);
    topo->addWidget(btnGerar);
    topo->addStretch();
    auto *barra = new QHBoxLayout;
    barra->addStretch();
    barra->addWidget(btnSalvar);
    barra->addWidget(btnDesistir);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(topo);
    lay->addWidget(grdCutOff);
    lay->addLayout(barra);
    resize(440, altura + 100);

    connect(DataExame, &QDateEdit::dateChanged, this, &TfrmTabCutOff::carregaData);
    connect(btnGerar, &QPushButton::clicked, this, &TfrmTabCutOff::btnGerarClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmTabCutOff::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmTabCutOff::btnDesistirClick);
    // the captions name these keys
    bindKey(Qt::Key_F11, btnSalvar);
    bindKey(Qt::Key_F12, btnDesistir);
    enterAsTab();
    grdCutOff->installEventFilter(this);
    carregaData();
    DataExame->setFocus();
}

// Unposted edits are cancelled, and rows posted but never saved are rolled back. Exceptions are
// swallowed because this runs in a destructor.
TfrmTabCutOff::~TfrmTabCutOff()
{
    qrCutOff.cancel();
    qrCutOff.close();
    if (m_alterado && DM) {
        try {
            DM->Transacao1.rollbackRetaining();
        } catch (const std::exception &) {
        }
    }
}

// Returns true when there is nothing to post or the post succeeds. On any error it shows the
// message and cancels the edit, so the dataset never stays in edit state after a failure.
bool TfrmTabCutOff::postaLinha()
{
    if (!qrCutOff.isEditing())
        return true;
    try {
        qrCutOff.post();
        return true;
    } catch (const db::DbError &e) {
        msgAlerta(dbErrorMessage(e, kMsgErroProcessar));
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    }
    qrCutOff.cancel();
    return false;
}

void TfrmTabCutOff::carregaData()
{
    // Its result is ignored: a failed edit has already been cancelled and reported, and the reload
    // goes ahead.
    postaLinha();
    try {
        qrCutOff.setParam(QStringLiteral("xData"), DataExame->date());
        qrCutOff.open();
        // Fetching every row makes rowCount complete, which btnGerarClick relies on to tell
        // whether the date already has rows.
        qrCutOff.fetchAll();
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    if (qrCutOff.rowCount() > 0)
        grdCutOff->setCurrentIndex(m_modelo->index(0, ColValor));
}

void TfrmTabCutOff::btnGerarClick()
{
    const QDate data = DataExame->date();
    // Any loaded row for the date stops the generation. The not-exists clause below also keeps an
    // exam that already has a row on that date from getting a second one.
    if (qrCutOff.isOpen() && qrCutOff.rowCount() > 0)
        return; // the date has its rows
    guardedWrite(DM->Transacao1, kMsgErroProcessar, [&] {
        // one row per exam in use
        db::Query q(DM->Transacao1, QStringLiteral(
            "insert into CUTOFF (CODCUTOFF, DATA, CODSOROLOGIA, VLRCO) "
            "select gen_id(CODCUTOFF, 1), :xData, s.CODSOROLOGIA, 0 from SOROLOGIA s where s.SITUACAO = 'A' "
            "and not exists (select 1 from CUTOFF c where c.DATA = :xData and c.CODSOROLOGIA = s.CODSOROLOGIA)"));
        q.bind(QStringLiteral("xData"), data).exec();
    });
    carregaData();
    grdCutOff->setFocus();
}

void TfrmTabCutOff::btnSalvarClick()
{
    const bool ok = guardedWrite(DM->Transacao1, kMsgErroProcessar, [this] {
        if (qrCutOff.isEditing())
            qrCutOff.post();
    });
    // On failure the open edit is dropped and the date is reloaded, so the grid shows what the
    // database holds. The change flag is cleared in both cases.
    if (!ok) {
        qrCutOff.cancel();
        carregaData(); // what is stored
    }
    m_alterado = false;
    DataExame->setFocus();
}

void TfrmTabCutOff::btnDesistirClick()
{
    discardEdits();
    close();
}

// Adds the rows posted into the transaction but not yet saved to the base class's own check.
bool TfrmTabCutOff::hasPendingEdits() const { return WindowBase::hasPendingEdits() || m_alterado; }

void TfrmTabCutOff::discardEdits()
{
    WindowBase::discardEdits();
    try {
        // Undoes every row posted since the last save. A rollback error is shown, and the flag is
        // still cleared.
        DM->Transacao1.rollbackRetaining();
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    }
    m_alterado = false;
}

bool TfrmTabCutOff::eventFilter(QObject *object, QEvent *event)
{
    if (object == grdCutOff && event->type() == QEvent::KeyPress && grdCutOff->hasFocus()) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (digitaNaCelula(grdCutOff, k))
            return true;
        // Plain Enter or keypad Enter moves to the next row's value cell. The key is consumed even
        // on the last row, where nothing moves. An Enter with Shift or Ctrl falls through to the
        // base filter.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier)) {
            const QModelIndex i = grdCutOff->currentIndex();
            if (i.isValid() && i.row() + 1 < m_modelo->rowCount())
                grdCutOff->setCurrentIndex(m_modelo->index(i.row() + 1, ColValor));
            return true;
        }
    }
    return WindowBase::eventFilter(object, event);
}
