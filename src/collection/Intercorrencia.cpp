/*
 * A modal window for the incident record of one donation in INTERCORRENCIAS. The first existing
 * row is opened for edit; otherwise a new one is appended with the server's date, the donor, the
 * donation and the bag. The three reason combos and the outcome radio buttons are not data-bound:
 * their handlers write the reason ids and DOACAO_CONCLUIDA into the row, and carrega copies the
 * row back to them after each dataset event. The release date is enabled only while a chosen
 * reason has type 'P'. Saving checks the row, posts and commits, then closes, and Abre blocks in a
 * local event loop until the window is destroyed.
 */
#include "Intercorrencia.h"

#include "core/DataBinding.h"
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

const QString kMsgIntercorrenciaPrincipal = QStringLiteral("Preencha o campo intercorrência principal.");
const QString kMsgDemaisIntercorrencias = QStringLiteral("Preencha o campo Demais interrconrências acima.");

namespace {
const QString kMsgErroGravar = QStringLiteral("Erro ao gravar a intercorrência!");
constexpr int kTamanhoHistorico = 2000; // INTERCORRENCIAS.DESCRICAO
// Column names of the three reasons, indexed by campo 0 to 2 through campoMotivo.
const char *const kCampos[] = {"ID_INTERCORRENCIA1", "ID_INTERCORRENCIA2", "ID_INTERCORRENCIA3"};

// Read-only and left out of the tab chain, for values that are shown but never typed.
QLineEdit *somenteLeitura(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}
} // namespace

TfrmIntercorrencia::TfrmIntercorrencia(int codDoador, int codDoacao, int nBolsa, Origem origem, QWidget *parent)
    : WindowBase(parent), qrIntercorrencia(DM->Transacao1), m_origem(origem)
{
    setObjectName(QStringLiteral("TfrmIntercorrencia"));
    setWindowTitle(QStringLiteral("Intercorrências"));
    qrIntercorrencia.setObjectName(QStringLiteral("qrIntercorrencia"));
    qrIntercorrencia.setSelectSql(QStringLiteral(
        "select * from intercorrencias where id_doador = :pid_doador and id_doacao = :pdoacao "
        "order by id_intercorrencia"));
    // Writes go to INTERCORRENCIAS keyed by ID_INTERCORRENCIA, and new rows draw that key from a
    // generator of the same name.
    qrIntercorrencia.setTable(QStringLiteral("INTERCORRENCIAS"), {QStringLiteral("ID_INTERCORRENCIA")});
    qrIntercorrencia.setKeyGenerator(QStringLiteral("ID_INTERCORRENCIA"), QStringLiteral("ID_INTERCORRENCIA"));
    m_binder = new DataBinder(qrIntercorrencia, this);

    edtData = somenteLeitura(this, QStringLiteral("edtData"));
    edtBolsa = somenteLeitura(this, QStringLiteral("edtBolsa"));
    auto novoCombo = [this](const QString &name) {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        c->setMinimumWidth(320);
        return c;
    };
    cboMotivo1 = novoCombo(QStringLiteral("cboMotivo1"));
    cboMotivo2 = novoCombo(QStringLiteral("cboMotivo2"));
    cboMotivo3 = novoCombo(QStringLiteral("cboMotivo3"));
    memHistorico = m_binder->bind(new QPlainTextEdit(this), QStringLiteral("DESCRICAO"));
    memHistorico->setObjectName(QStringLiteral("memHistorico"));
    memHistorico->setTabChangesFocus(true);
    rbConcluida = new QRadioButton(QStringLiteral("Doação Concluída - Bolsa será utilizada"), this);
    rbConcluida->setObjectName(QStringLiteral("rbConcluida"));
    rbNaoConcluida = new QRadioButton(QStringLiteral("Doação não Concluída - Bolsa será descartada"), this);
    rbNaoConcluida->setObjectName(QStringLiteral("rbNaoConcluida"));
    m_grupo = new QButtonGroup(this);
    m_grupo->addButton(rbConcluida);
    m_grupo->addButton(rbNaoConcluida);
    edtDataLiberacao = new QLineEdit(this);
    edtDataLiberacao->setObjectName(QStringLiteral("edtDataLiberacao"));
    m_binder->bindDate(edtDataLiberacao, QStringLiteral("DATA_LIBERACAO"));
    edtDataLiberacao->setMaximumWidth(110);
    edtDataLiberacao->setEnabled(false);
    btnSalvar = botaoComando(QStringLiteral("F11 - Salvar"), 0, this, QStringLiteral("btnSalvar"));
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, this, QStringLiteral("btnDesistir"));

    auto *grade = new QGridLayout;
    grade->addWidget(new QLabel(QStringLiteral("Data Lançamento"), this), 0, 0);
    grade->addWidget(edtData, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Nº Bolsa"), this), 0, 2);
    grade->addWidget(edtBolsa, 0, 3);
    grade->addWidget(new QLabel(QStringLiteral("Intercorrência Principal"), this), 1, 0);
    grade->addWidget(cboMotivo1, 1, 1, 1, 3);
    grade->addWidget(new QLabel(QStringLiteral("Demais Intercorrências"), this), 2, 0);
    grade->addWidget(cboMotivo2, 2, 1, 1, 3);
    grade->addWidget(cboMotivo3, 3, 1, 1, 3);
    grade->addWidget(new QLabel(QStringLiteral("Histórico"), this), 4, 0, Qt::AlignTop);
    grade->addWidget(memHistorico, 4, 1, 1, 3);
    grade->setColumnStretch(1, 1);
    auto *grpDesfecho = new QGroupBox(this);
    auto *ld = new QVBoxLayout(grpDesfecho);
    ld->addWidget(rbConcluida);
    ld->addWidget(rbNaoConcluida);
    auto *linhaData = new QHBoxLayout;
    linhaData->addWidget(new QLabel(QStringLiteral("Data Liberação"), this));
    linhaData->addWidget(edtDataLiberacao);
    linhaData->addStretch();
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnSalvar);
    botoes->addWidget(btnDesistir);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grade);
    lay->addWidget(grpDesfecho);
    lay->addLayout(linhaData);
    lay->addLayout(botoes);
    resize(640, 420);

    setTabOrder(cboMotivo1, cboMotivo2);
    setTabOrder(cboMotivo2, cboMotivo3);
    setTabOrder(cboMotivo3, memHistorico);
    setTabOrder(memHistorico, rbConcluida);
    setTabOrder(rbConcluida, rbNaoConcluida);
    setTabOrder(rbNaoConcluida, edtDataLiberacao);

    bindKey(Qt::Key_F11, btnSalvar);
    bindKey(Qt::Key_F12, btnDesistir);
    watchDataset(&qrIntercorrencia);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmIntercorrencia::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmIntercorrencia::btnDesistirClick);
    // activated fires only on a choice the user makes, so indexes set from code in carrega do not
    // write back to the row. An index of -1 stores null.
    for (int campo = 0; campo < 3; ++campo)
        connect(combo(campo), &QComboBox::activated, this,
                [this, campo](int i) { escolheMotivo(campo, i >= 0 ? combo(campo)->itemData(i) : QVariant()); });
    // The buttons write to the row only while it is in edit or insert; otherwise a click changes
    // only the buttons.
    connect(rbConcluida, &QRadioButton::clicked, this, [this] {
        if (qrIntercorrencia.isEditing())
            qrIntercorrencia.setValue(QStringLiteral("DOACAO_CONCLUIDA"), QStringLiteral("S"));
    });
    connect(rbNaoConcluida, &QRadioButton::clicked, this, [this] {
        if (qrIntercorrencia.isEditing())
            qrIntercorrencia.setValue(QStringLiteral("DOACAO_CONCLUIDA"), QStringLiteral("N"));
    });
    // Every open, insert, edit, cancel and post refreshes the unbound widgets from the row.
    for (auto sig : {&db::Dataset::afterOpen, &db::Dataset::afterInsert, &db::Dataset::afterEdit,
                     &db::Dataset::afterCancel, &db::Dataset::afterPost})
        connect(&qrIntercorrencia, sig, this, &TfrmIntercorrencia::carrega);

    enterAsTab();
    // after Enter-as-Tab, so these filters see the events first
    for (QComboBox *c : {cboMotivo1, cboMotivo2, cboMotivo3})
        c->installEventFilter(this);
    edtDataLiberacao->installEventFilter(this);

    try {
        m_motivos = LeMotivosColeta(DM->Transacao1);
        // Each combo gets the same list, with the reason's Controle as item data, and starts with
        // nothing selected.
        for (QComboBox *c : {cboMotivo1, cboMotivo2, cboMotivo3}) {
            for (const MotivoColeta &m : std::as_const(m_motivos))
                c->addItem(m.texto(), m.controle);
            c->setCurrentIndex(-1);
        }
        qrIntercorrencia.setParam(QStringLiteral("pid_doador"), codDoador);
        qrIntercorrencia.setParam(QStringLiteral("pdoacao"), codDoacao);
        qrIntercorrencia.open();
        // An existing incident is edited rather than duplicated. Because the select is ordered by
        // id, the lowest one is taken.
        if (!qrIntercorrencia.isEmpty()) {
            qrIntercorrencia.edit();
        } else {
            const QDate hoje = DM->DataServidor();
            qrIntercorrencia.append();
            qrIntercorrencia.setValue(QStringLiteral("DATA"), hoje);
            qrIntercorrencia.setValue(QStringLiteral("ID_DOADOR"), codDoador);
            qrIntercorrencia.setValue(QStringLiteral("ID_DOACAO"), codDoacao);
            qrIntercorrencia.setValue(QStringLiteral("BOLSA"), nBolsa);
            // From the outpatient origin the donation counts as concluded, and the outcome buttons
            // are locked below.
            if (m_origem == Origem::Ambulatorio)
                qrIntercorrencia.setValue(QStringLiteral("DOACAO_CONCLUIDA"), QStringLiteral("S"));
            // Called again because afterInsert fired before the values above were set.
            carrega();
        }
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
    }
    if (m_origem == Origem::Ambulatorio) {
        rbConcluida->setEnabled(false);
        rbNaoConcluida->setEnabled(false);
    }
    btnEstado(qrIntercorrencia.isEditing() ? 1 : 0, this);
    cboMotivo1->setFocus();
}

TfrmIntercorrencia::~TfrmIntercorrencia()
{
    // Cancelling before closing discards unsaved changes, including a new row that was never
    // posted.
    qrIntercorrencia.cancel();
    qrIntercorrencia.close();
}

void TfrmIntercorrencia::Abre(QWidget *owner, int codDoador, int codDoacao, int nBolsa, Origem origem)
{
    QPointer<TfrmIntercorrencia> w = new TfrmIntercorrencia(codDoador, codDoacao, nBolsa, origem, owner);
    // A window whose row could not be put into edit is deleted without being shown.
    if (!w->aberto()) {
        delete w;
        return;
    }
    // The window deletes itself on close. The local loop quits when it is destroyed, so Abre
    // returns only after the window is gone.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    loop.exec();
}

bool TfrmIntercorrencia::aberto() const { return qrIntercorrencia.isEditing(); }

QComboBox *TfrmIntercorrencia::combo(int campo) const
{
    // Any campo other than 0 or 1 maps to cboMotivo3.
    return campo == 0 ? cboMotivo1 : campo == 1 ? cboMotivo2 : cboMotivo3;
}

// campo must be 0, 1 or 2, since it indexes kCampos directly.
QString TfrmIntercorrencia::campoMotivo(int campo) const { return QString::fromLatin1(kCampos[campo]); }

void TfrmIntercorrencia::carrega()
{
    const bool on = qrIntercorrencia.isOpen();
    const QDate data = on ? qrIntercorrencia.value(QStringLiteral("DATA")).toDate() : QDate();
    edtData->setText(data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    const int bolsa = on ? qrIntercorrencia.value(QStringLiteral("BOLSA")).toInt() : 0;
    edtBolsa->setText(bolsa > 0 ? QString::number(bolsa) : QString());
    for (int campo = 0; campo < 3; ++campo) {
        // Signals are blocked while the index is set from the row. A null, zero or negative id, or
        // an id missing from the list (findData gives -1), leaves the combo empty.
        QSignalBlocker b(combo(campo));
        const QVariant v = on ? qrIntercorrencia.value(campoMotivo(campo)) : QVariant();
        combo(campo)->setCurrentIndex(v.isNull() || v.toInt() <= 0 ? -1 : combo(campo)->findData(v.toInt()));
    }
    const QString concluida = on ? qrIntercorrencia.value(QStringLiteral("DOACAO_CONCLUIDA")).toString().trimmed()
                                 : QString();
    // The group is made non-exclusive so that both buttons can be unchecked when DOACAO_CONCLUIDA
    // is neither 'S' nor 'N', as on a new row outside the outpatient origin.
    m_grupo->setExclusive(false);
    rbConcluida->setChecked(concluida == QLatin1String("S"));
    rbNaoConcluida->setChecked(concluida == QLatin1String("N"));
    m_grupo->setExclusive(true);
    atualizaDataLiberacao();
}

// True when any of the three ids is positive and matches a reason of type 'P'. For example,
// ID_INTERCORRENCIA2 = 12, with reason 12 typed 'P', gives true even when the first reason is not
// provisional. A closed dataset gives false.
bool TfrmIntercorrencia::temMotivoProvisorio() const
{
    if (!qrIntercorrencia.isOpen())
        return false;
    for (int campo = 0; campo < 3; ++campo) {
        const int id = qrIntercorrencia.value(campoMotivo(campo)).toInt();
        for (const MotivoColeta &m : m_motivos)
            if (id > 0 && m.controle == id && m.tipo == QLatin1String("P"))
                return true;
    }
    return false;
}

void TfrmIntercorrencia::atualizaDataLiberacao()
{
    // a provisional reason in any field asks for the donor's release date
    edtDataLiberacao->setEnabled(temMotivoProvisorio());
}

void TfrmIntercorrencia::escolheMotivo(int campo, const QVariant &controle)
{
    if (!qrIntercorrencia.isEditing())
        return;
    // Invalid or non-positive ids are stored as null, the same as an empty field.
    qrIntercorrencia.setValue(campoMotivo(campo), controle.isValid() && controle.toInt() > 0 ? controle : QVariant());
    atualizaDataLiberacao();
}

bool TfrmIntercorrencia::eventFilter(QObject *o, QEvent *e)
{
    if (o == edtDataLiberacao && e->type() == QEvent::FocusIn) {
        // the date is typed over from its start
        edtDataLiberacao->selectAll();
        // Returning false lets the line edit handle the focus event itself.
        return false;
    }
    auto *c = qobject_cast<QComboBox *>(o);
    if (!c || !qrIntercorrencia.isOpen())
        return WindowBase::eventFilter(o, e);
    if (e->type() == QEvent::FocusIn && !m_redirecionando) {
        const auto reason = static_cast<QFocusEvent *>(e)->reason();
        // Focus that returns from another window or a popup, such as the warning box or the
        // combo's own list, is not checked again.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // Null is the empty state, because escolheMotivo stores null when there is no reason.
        const bool vazio1 = qrIntercorrencia.value(campoMotivo(0)).isNull();
        const bool vazio2 = qrIntercorrencia.value(campoMotivo(1)).isNull();
        QComboBox *volta = nullptr;
        QString mensagem;
        // Entering the second reason with no principal reason, or the third with no second, sends
        // focus back to the earlier combo with a warning.
        if (c == cboMotivo2 && vazio1) {
            volta = cboMotivo1;
            mensagem = kMsgIntercorrenciaPrincipal;
        } else if (c == cboMotivo3 && vazio2) {
            volta = cboMotivo2;
            mensagem = kMsgDemaisIntercorrencias;
        }
        if (volta) {
            // the focus goes back first, so the box's closing does not enter the field again
            m_redirecionando = true;
            volta->setFocus(Qt::OtherFocusReason);
            m_redirecionando = false;
            msgAviso(mensagem);
        }
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        // Delete empties a reason
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Both Delete and Backspace clear the combo and store null. Returning true stops the key
        // from reaching the combo.
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && qrIntercorrencia.isEditing()) {
            // Only the three combos are filtered, so any combo other than the first two is the
            // third.
            const int campo = c == cboMotivo1 ? 0 : c == cboMotivo2 ? 1 : 2;
            c->setCurrentIndex(-1);
            escolheMotivo(campo, QVariant());
            return true;
        }
    }
    return false;
}

void TfrmIntercorrencia::btnSalvarClick()
{
    db::Dataset &d = qrIntercorrencia;
    if (!d.isEditing())
        return;
    // The checks run in order: an outcome of 'S' or 'N', a principal reason, a release date when a
    // reason is provisional, and the history length. Each failure warns, focuses its field and
    // leaves the row in edit.
    const QString concluida = d.value(QStringLiteral("DOACAO_CONCLUIDA")).toString().trimmed();
    if (concluida != QLatin1String("S") && concluida != QLatin1String("N")) {
        msgAviso(QStringLiteral("Indique se a bolsa será ou não utilizada!"));
        rbConcluida->setFocus();
        return;
    }
    if (d.value(campoMotivo(0)).isNull()) {
        msgAviso(QStringLiteral("Selecione uma intercorrência!"));
        cboMotivo1->setFocus();
        return;
    }
    if (temMotivoProvisorio() && d.value(QStringLiteral("DATA_LIBERACAO")).isNull()) {
        edtDataLiberacao->setEnabled(true);
        msgAviso(QStringLiteral("Preencha o campo data de Liberação!"));
        edtDataLiberacao->setFocus();
        return;
    }
    // Counted in QString characters against kTamanhoHistorico.
    if (d.value(QStringLiteral("DESCRICAO")).toString().size() > kTamanhoHistorico) {
        msgAviso(QStringLiteral("O Histórico deve ter no máximo %1 caracteres!").arg(kTamanhoHistorico));
        memHistorico->setFocus();
        return;
    }
    // saved and committed at once: the incident is the room's record of what happened
    if (!guardedWrite(DM->Transacao1, kMsgErroGravar, [&] { d.post(); }, WriteKind::Save, true))
        return;
    close();
}

void TfrmIntercorrencia::btnDesistirClick()
{
    // Pending changes are discarded before closing, so nothing is written.
    qrIntercorrencia.cancel();
    close();
}
