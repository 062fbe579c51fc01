/*
 * A modal dialog that asks for approval or rejection and writes the result into the screening row
 * it is given. The constructor puts that row in edit, proposes kVolumeAprovado, and fills
 * cboMotivo with the rejection reasons: CONTROLE as item data and TIPO under UserRole+1. The radio
 * buttons and the combo enable the matching inputs and reset VOLUMEINDICADO. Every way of closing
 * (OK, Enter, the window frame) goes through closeEvent and aplica, which hands the inputs to
 * DecideResultado and either keeps the dialog open with a warning or writes the returned column
 * values. Nothing is posted here; the caller reads opcao() afterwards.
 */
#include "QResultado.h"
#include "ApoioTriagem.h"

#include "core/DataModule.h"
#include "core/Janelas.h"
#include "core/Messages.h"
#include "core/Ui.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// m_triagem is a reference to the caller's dataset, so the dialog must not outlive it. The reason
// list runs on Transacao2.
TfrmQResultado::TfrmQResultado(db::Dataset &qrTriagem, QWidget *parent)
    : WindowBase(parent), qrCboRejeicaoTriagem(DM->Transacao2), m_triagem(qrTriagem)
{
    setObjectName(QStringLiteral("TfrmQResultado"));
    setWindowTitle(QStringLiteral("Resultado"));
    setWindowFlag(Qt::Dialog);
    qrCboRejeicaoTriagem.setObjectName(QStringLiteral("qrCboRejeicaoTriagem"));
    qrCboRejeicaoTriagem.setSelectSql(QStringLiteral(
        "Select Controle, Descricao, Tipo From TabelaRejeicao Where Setor = 'TRI' Order By Descricao"));

    auto *grpResultado = new QGroupBox(this);
    auto *lr = new QHBoxLayout(grpResultado);
    rbAprovado = new QRadioButton(QStringLiteral("Aprovado"), grpResultado);
    rbAprovado->setObjectName(QStringLiteral("rbAprovado"));
    rbReprovado = new QRadioButton(QStringLiteral("Reprovado"), grpResultado);
    rbReprovado->setObjectName(QStringLiteral("rbReprovado"));
    // The group makes the two radios exclusive. Neither starts checked, so opcao() returns Nenhuma
    // until one is clicked.
    auto *grupo = new QButtonGroup(this);
    grupo->addButton(rbAprovado);
    grupo->addButton(rbReprovado);
    lr->addWidget(rbAprovado);
    lr->addWidget(rbReprovado);
    lr->addStretch();

    auto *g = new QGridLayout;
    cboMotivo = new QComboBox(this);
    cboMotivo->setObjectName(QStringLiteral("cboMotivo"));
    cboMotivo->setMinimumWidth(280);
    btnCadMotivo = new QPushButton(QStringLiteral("Cad. Motivo Rejeição"), this);
    btnCadMotivo->setObjectName(QStringLiteral("btnCadMotivo"));
    btnCadMotivo->setAutoDefault(false);
    dtpLiberacao = new QDateEdit(this);
    dtpLiberacao->setObjectName(QStringLiteral("dtpLiberacao"));
    dtpLiberacao->setCalendarPopup(true);
    dtpLiberacao->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edtVolume = new QLineEdit(this);
    edtVolume->setObjectName(QStringLiteral("edtVolume"));
    edtVolume->setMaximumWidth(90);
    // The volume field is bound to VOLUMEINDICADO of the same row the dialog edits.
    m_volume = new MedidasBinder(qrTriagem, this);
    m_volume->bind(edtVolume, QStringLiteral("VOLUMEINDICADO"), QStringLiteral("Volume Indicado"));
    auto *lblMotivo = new QLabel(QStringLiteral("Motivo Rejeição"), this);
    lblMotivo->setBuddy(cboMotivo);
    auto *lblData = new QLabel(QStringLiteral("Data Liberação"), this);
    lblData->setBuddy(dtpLiberacao);
    auto *lblVolume = new QLabel(QStringLiteral("Volume Indicado:"), this);
    lblVolume->setBuddy(edtVolume);
    g->addWidget(lblMotivo, 0, 0);
    g->addWidget(cboMotivo, 0, 1);
    g->addWidget(btnCadMotivo, 0, 2);
    g->addWidget(lblData, 1, 0);
    g->addWidget(dtpLiberacao, 1, 1, Qt::AlignLeft);
    auto *volume = new QHBoxLayout;
    volume->addWidget(edtVolume);
    volume->addWidget(new QLabel(QStringLiteral("ml."), this));
    volume->addStretch();
    g->addWidget(lblVolume, 2, 0);
    g->addLayout(volume, 2, 1);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false);
    auto *barra = new QHBoxLayout;
    barra->addStretch();
    barra->addWidget(btnOK);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grpResultado);
    lay->addLayout(g);
    lay->addLayout(barra);

    connect(rbAprovado, &QRadioButton::clicked, this, &TfrmQResultado::rbAprovadoClick);
    connect(rbReprovado, &QRadioButton::clicked, this, &TfrmQResultado::rbReprovadoClick);
    connect(cboMotivo, &QComboBox::activated, this, &TfrmQResultado::cboMotivoClick);
    connect(btnCadMotivo, &QPushButton::clicked, this, &TfrmQResultado::btnCadMotivoClick);
    // OK only closes the dialog. The check and the write happen in closeEvent, so every way of
    // closing takes the same path.
    connect(btnOK, &QPushButton::clicked, this, &QWidget::close);

    // the donation being screened: 450 ml proposed, the reasons, tomorrow as the release date
    try {
        // The row may already be in edit from the questionnaire's exam fields, so edit is called
        // only when it is not.
        if (!m_triagem.isEditing())
            m_triagem.edit();
        m_triagem.setValue(QStringLiteral("VOLUMEINDICADO"), kVolumeAprovado);
        // Inside the try: if the reason select fails, the user gets an alert and the dialog still
        // opens, with an empty list.
        abreMotivos();
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
    }
    // Loaded after the try, so the field shows the proposed volume, or the previous value if
    // setValue failed.
    m_volume->load();
    dtpLiberacao->setDate(DM->DataSistema.addDays(1));
    // At first no reason is chosen, and both the reason and the date stay disabled until Reprovado
    // is clicked.
    cboMotivo->setCurrentIndex(-1);
    cboMotivo->setEnabled(false);
    dtpLiberacao->setEnabled(false);
    // the rejection table is opened only by users who may open it from the menu
    btnCadMotivo->setEnabled(PermitidoPeloMenu(QStringLiteral("TfrmTabRejeicao")));

    // The filter is installed on the dialog and on every child that exists now, so Enter is seen
    // whichever field has focus.
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    resize(520, 200);
}

TfrmQResultado::~TfrmQResultado() { qrCboRejeicaoTriagem.close(); }

OpcaoResultado TfrmQResultado::opcao() const
{
    if (rbAprovado->isChecked())
        return OpcaoResultado::Aprovado;
    if (rbReprovado->isChecked())
        return OpcaoResultado::Reprovado;
    return OpcaoResultado::Nenhuma;
}

// Keeps the chosen reason across a reload. It reads the selected CONTROLE, refills the combo, and
// reselects it with findData. Example: id 12 was chosen and now sits in row 3, so index 3 is
// selected. If id 12 is gone, findData returns -1 and nothing is selected.
void TfrmQResultado::abreMotivos()
{
    const QVariant escolhido = cboMotivo->currentIndex() >= 0 ? cboMotivo->currentData() : QVariant();
    qrCboRejeicaoTriagem.close();
    qrCboRejeicaoTriagem.open();
    // All rows are fetched so that rowCount covers the whole table before the loop.
    qrCboRejeicaoTriagem.fetchAll();
    cboMotivo->clear();
    const int k = qrCboRejeicaoTriagem.fieldIndex(QStringLiteral("CONTROLE"));
    const int d = qrCboRejeicaoTriagem.fieldIndex(QStringLiteral("DESCRICAO"));
    const int t = qrCboRejeicaoTriagem.fieldIndex(QStringLiteral("TIPO"));
    for (int r = 0; r < qrCboRejeicaoTriagem.rowCount(); ++r) {
        cboMotivo->addItem(qrCboRejeicaoTriagem.valueAt(r, d).toString(), qrCboRejeicaoTriagem.valueAt(r, k).toInt());
        // The combo was cleared, so item r matches dataset row r. TIPO is stored under UserRole+1,
        // where tipoDoMotivo reads it.
        cboMotivo->setItemData(r, qrCboRejeicaoTriagem.valueAt(r, t).toString(), Qt::UserRole + 1);
    }
    cboMotivo->setCurrentIndex(escolhido.isValid() ? cboMotivo->findData(escolhido) : -1);
}

QString TfrmQResultado::tipoDoMotivo() const
{
    // Returns an empty string when no reason is selected, so the release date can never be enabled
    // in that state.
    return cboMotivo->currentIndex() >= 0 ? cboMotivo->currentData(Qt::UserRole + 1).toString() : QString();
}

void TfrmQResultado::rbAprovadoClick()
{
    // The combo keeps its selection while disabled. aplica still passes that selection on, and
    // DecideResultado decides what to use.
    cboMotivo->setEnabled(false);
    dtpLiberacao->setEnabled(false);
    try {
        if (!m_triagem.isEditing())
            m_triagem.edit();
        m_triagem.setValue(QStringLiteral("VOLUMEINDICADO"), kVolumeAprovado);
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
    }
}

void TfrmQResultado::rbReprovadoClick()
{
    cboMotivo->setEnabled(true);
    // The release date is enabled only when the chosen reason has TIPO "P". Any other type, or no
    // reason at all, leaves it disabled.
    dtpLiberacao->setEnabled(tipoDoMotivo() == QLatin1String("P"));
    try {
        if (!m_triagem.isEditing())
            m_triagem.edit();
        m_triagem.setValue(QStringLiteral("VOLUMEINDICADO"), kVolumeReprovado);
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
    }
}

void TfrmQResultado::cboMotivoClick() { dtpLiberacao->setEnabled(tipoDoMotivo() == QLatin1String("P")); }

void TfrmQResultado::btnCadMotivoClick()
{
    // Checked again here because the button's enabled state was set only once, in the constructor.
    if (!PermitidoPeloMenu(QStringLiteral("TfrmTabRejeicao")))
        return;
    // A rejection-table window already open from the menu is reused: it is hidden and shown again
    // modally over this dialog.
    if (QWidget *aberta = windowSlot(QStringLiteral("TfrmTabRejeicao"))) {
        // already open from the menu: modal over this dialog until it is closed
        aberta->hide();
        MostraModal(aberta);
    } else {
        openWindow(QStringLiteral("TfrmTabRejeicao"), this, OpenMode::Modal);
    }
    try {
        // Runs after the modal window has closed, so reasons added or edited there appear in the
        // list. cboMotivoClick then re-checks the date against the possibly changed TIPO.
        abreMotivos();
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
    }
    cboMotivoClick();
}

// Returns false to keep the dialog open. When DecideResultado rejects the inputs, aplica warns and
// moves focus to the volume field or the reason combo, as r.campo says. An empty value list closes
// the dialog without writing anything. A database error while writing also keeps the dialog open.
bool TfrmQResultado::aplica()
{
    EntradaResultado e;
    e.opcao = opcao();
    e.volumeTexto = edtVolume->text();
    e.motivo = cboMotivo->currentIndex() >= 0 ? cboMotivo->currentData() : QVariant();
    e.tipoMotivo = tipoDoMotivo();
    e.dataLiberacao = dtpLiberacao->date();
    const ResultadoTriagem r = DecideResultado(e);
    if (!r.ok()) {
        msgAviso(r.mensagem);
        if (r.campo == CampoResultado::Volume)
            edtVolume->setFocus();
        else
            cboMotivo->setFocus();
        return false;
    }
    if (r.valores.isEmpty())
        return true;
    try {
        if (!m_triagem.isEditing())
            m_triagem.edit();
        for (const auto &v : r.valores)
            m_triagem.setValue(v.first, v.second);
    } catch (const db::DbError &ex) {
        msgAlerta(QStringLiteral("Erro: ") + ex.text());
        return false;
    }
    return true;
}

void TfrmQResultado::closeEvent(QCloseEvent *e)
{
    // Ignoring the event keeps the dialog on screen, with the field named by the warning focused.
    if (!aplica()) {
        e->ignore();
        return;
    }
    WindowBase::closeEvent(e);
}

bool TfrmQResultado::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Accepts both the main Return key and keypad Enter.
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter anywhere does what "OK" does, unless an open list takes it
        if (enter && !(k->modifiers() & ~Qt::KeypadModifier) && PassaCampo(this)) {
            // close runs closeEvent and therefore aplica, so Enter on invalid inputs only shows
            // the warning.
            close();
            return true;
        }
    }
    return WindowBase::eventFilter(o, e);
}
