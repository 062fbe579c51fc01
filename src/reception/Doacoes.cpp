/*
 * A dialog where reception opens a new donation row (qrDoacoes) for a donor or edits an existing
 * one, with a second page that shows why a new donation is blocked. Built with a TfrmPaciente
 * owner, it starts a new donation at once; EditaDoacao calls editaDoacao instead, and both run
 * before the window is shown. A new donation is checked against the donor's last one by
 * PortaoDoacao when opened, and again inside the save by ReservaDoadorParaDoacao, so a donation
 * opened meanwhile at another desk still blocks it. m_alterada records whether the user changed
 * anything since the row was opened, and mostraPaciente keeps the patient combo in step with
 * CODPACIENTE.
 */
#include "Doacoes.h"
#include "Paciente.h"
#include "RecepcaoBanco.h"

#include "core/Campos.h"
#include "core/DataBinding.h"
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Janelas.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "core/Ui.h"
#include "db/Query.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const QString kMsgErroGravar = QStringLiteral("Erro ao gravar no banco de dados!");
} // namespace

// qrDoacoes runs on DM->Transacao1, the transaction used by the donor, patient and gate queries
// below and by the write in btnSalvarClick.
TfrmDoacoes::TfrmDoacoes(QWidget *owner) : WindowBase(owner, Qt::Dialog), qrDoacoes(DM->Transacao1)
{
    setObjectName(QStringLiteral("TfrmDoacoes"));
    setWindowTitle(QStringLiteral("Doação"));
    qrDoacoes.setObjectName(QStringLiteral("qrDoacoes"));
    // novaDoacao sets the key parameter to null and editaDoacao sets it to the donation's number.
    qrDoacoes.setSelectSql(QStringLiteral("select * from Doacoes where Controle = :xCodDoacao"));
    qrDoacoes.setTable(QStringLiteral("DOACOES"), {QStringLiteral("CONTROLE")});
    // donation numbers share the campaigns' generator
    qrDoacoes.setKeyGenerator(QStringLiteral("CONTROLE"), QStringLiteral("CAMPANHA"));
    // The field object exists only once the dataset is open, so the date mask is set again on each
    // open.
    connect(&qrDoacoes, &db::Dataset::afterOpen, this,
            [this] { qrDoacoes.field(QStringLiteral("DATACAMPANHA")).editMask = QStringLiteral("99/99/9999"); });
    // Campos builds widgets already bound through m_binder, so the binder must exist before any
    // campos call.
    m_binder = new DataBinder(qrDoacoes, this);
    watchDataset(&qrDoacoes);
    const Campos campos(*m_binder);

    pages = new QStackedWidget(this);

    // blocked view
    panBloqueio = new QWidget(pages);
    auto *lb = new QVBoxLayout(panBloqueio);
    lblBloqueada = new QLabel(QStringLiteral("Doação Bloqueada!"), panBloqueio);
    lblBloqueada->setObjectName(QStringLiteral("lblBloqueada"));
    QFont fb = lblBloqueada->font();
    fb.setPointSize(20);
    fb.setBold(true);
    lblBloqueada->setFont(fb);
    lblBloqueada->setStyleSheet(QStringLiteral("color: red;"));
    lblBloqueada->setAlignment(Qt::AlignCenter);
    lblStatus = new QLabel(panBloqueio);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    QFont fs = lblStatus->font();
    fs.setPointSize(13);
    fs.setBold(true);
    lblStatus->setFont(fs);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblLiberacao = new QLabel(QStringLiteral("Data Liberação : 11/11/1111"), panBloqueio);
    lblLiberacao->setObjectName(QStringLiteral("lblLiberacao"));
    lblLiberacao->setFont(fs);
    lblLiberacao->setAlignment(Qt::AlignCenter);
    btnSairBloqueio = botaoComando(QStringLiteral("Sair"), 2, panBloqueio, QStringLiteral("btnSairBloqueio"));
    lb->addStretch();
    lb->addWidget(lblBloqueada);
    lb->addWidget(lblStatus);
    lb->addWidget(lblLiberacao);
    lb->addStretch();
    lb->addWidget(btnSairBloqueio, 0, Qt::AlignCenter);
    pages->addWidget(panBloqueio);

    // data view
    panDados = new QWidget(pages);
    auto *ld = new QVBoxLayout(panDados);
    auto *barra = new QHBoxLayout;
    btnSalvar = botaoComando(QStringLiteral("F11 - Salvar"), 0, panDados, QStringLiteral("btnSalvar"));
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, panDados, QStringLiteral("btnDesistir"));
    bindKey(Qt::Key_F11, btnSalvar);
    bindKey(Qt::Key_F12, btnDesistir);
    btnSair = botaoComando(QStringLiteral("ALT+F4 - Sair"), 2, panDados, QStringLiteral("btnSair"));
    barra->addWidget(btnSalvar);
    barra->addWidget(btnDesistir);
    barra->addWidget(btnSair);
    barra->addStretch();
    ld->addLayout(barra);

    auto *grpDoador = new QGroupBox(QStringLiteral("Doador"), panDados);
    auto *gd = new QGridLayout(grpDoador);
    edtDoador = new QLineEdit(grpDoador);
    edtDoador->setObjectName(QStringLiteral("edtDoador"));
    // The donor's name and birth date are filled by leDoador, not bound, and never take focus.
    edtDoador->setReadOnly(true);
    edtDoador->setFocusPolicy(Qt::NoFocus);
    edtDataNasc = new QLineEdit(grpDoador);
    edtDataNasc->setObjectName(QStringLiteral("edtDataNasc"));
    edtDataNasc->setReadOnly(true);
    edtDataNasc->setFocusPolicy(Qt::NoFocus);
    gd->addWidget(new QLabel(QStringLiteral("Nome"), grpDoador), 0, 0);
    gd->addWidget(edtDoador, 0, 1);
    gd->addWidget(new QLabel(QStringLiteral("Data Nasc."), grpDoador), 0, 2);
    gd->addWidget(edtDataNasc, 0, 3);
    gd->setColumnStretch(1, 1);
    ld->addWidget(grpDoador);

    auto *grpDoacao = new QGroupBox(QStringLiteral("Doação"), panDados);
    auto *g = new QGridLayout(grpDoacao);
    cboMotivo = campos.lista(grpDoacao, QStringLiteral("CODMOTIVODOACAO"), QStringLiteral("cboMotivo"),
                             DM->qrCboMotivoDoacao, QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"));
    chkCampanha = campos.marca(grpDoacao, QStringLiteral("DOACAOCAMPANHA"), QStringLiteral("chkCampanha"),
                               QStringLiteral("Doação em Campanha"), QStringLiteral("S"), QStringLiteral("N"));
    cboCampanha = campos.lista(grpDoacao, QStringLiteral("CODCAMPANHA"), QStringLiteral("cboCampanha"),
                               DM->qrComboCampanha, QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"));
    edtDataCampanha = campos.data(grpDoacao, QStringLiteral("DATACAMPANHA"), QStringLiteral("edtDataCampanha"));
    // The patients are many: typing a name lists those that start with it, and one is picked
    // from that list (arrow keys or the drop-down), instead of loading every patient.
    cboPaciente = new QComboBox(grpDoacao);
    cboPaciente->setObjectName(QStringLiteral("cboPaciente"));
    cboPaciente->setEditable(true);
    // With NoInsert, typed text is never added as an item. With no completer, the only names
    // offered are the ones listaPacientes fetched.
    cboPaciente->setInsertPolicy(QComboBox::NoInsert);
    cboPaciente->setCompleter(nullptr);
    edtDataDoacao = new QLineEdit(grpDoacao);
    edtDataDoacao->setObjectName(QStringLiteral("edtDataDoacao"));
    // The donation date is bound but read-only: it is set from the system date on insert and from
    // the campaign date on save.
    m_binder->bindDate(edtDataDoacao, QStringLiteral("DATADOACAO"));
    edtDataDoacao->setReadOnly(true);
    edtDataDoacao->setFocusPolicy(Qt::NoFocus);
    chkPrimeiraVez = campos.marca(grpDoacao, QStringLiteral("PRIMEIRAVEZ"), QStringLiteral("chkPrimeiraVez"),
                                  QStringLiteral("Primeira Vez"), QStringLiteral("S"), QStringLiteral("N"));
    // No motive or campaign shows as selected until the dataset supplies one.
    for (QComboBox *c : {cboMotivo, cboCampanha})
        c->setCurrentIndex(-1);
    g->addWidget(new QLabel(QStringLiteral("Motivo"), grpDoacao), 0, 0);
    g->addWidget(cboMotivo, 0, 1, 1, 3);
    g->addWidget(chkCampanha, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Campanha"), grpDoacao), 2, 0);
    g->addWidget(cboCampanha, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Data"), grpDoacao), 2, 2);
    g->addWidget(edtDataCampanha, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("Paciente"), grpDoacao), 3, 0);
    g->addWidget(cboPaciente, 3, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Data"), grpDoacao), 4, 0);
    g->addWidget(edtDataDoacao, 4, 1);
    g->addWidget(chkPrimeiraVez, 4, 3);
    g->setColumnStretch(1, 1);
    ld->addWidget(grpDoacao);
    ld->addStretch();
    pages->addWidget(panDados);
    // The campaign and patient fields start disabled. cboMotivoClick, chkCampanhaClick and
    // editaDoacao enable them from the row's values.
    cboCampanha->setEnabled(false);
    edtDataCampanha->setEnabled(false);
    cboPaciente->setEnabled(false);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pages);
    resize(620, 360);

    // defaults of a new donation
    connect(&qrDoacoes, &db::Dataset::afterInsert, this, [this] {
        // Every appended row gets the system date, the donor stored by novaDoacao and no campaign,
        // and is marked as not a first donation. Every step flag and STATUS are set to AG, and
        // serology is not released.
        db::Dataset &d = qrDoacoes;
        d.setValue(QStringLiteral("DATADOACAO"), DM->DataSistema);
        d.setValue(QStringLiteral("HORADOACAO"), QTime::currentTime()); // the workstation's clock
        d.setValue(QStringLiteral("CODDOADOR"), m_codDoador);
        d.setValue(QStringLiteral("DOACAOCAMPANHA"), QStringLiteral("N"));
        d.setValue(QStringLiteral("CODCAMPANHA"), 0); // no campaign
        d.setValue(QStringLiteral("PRIMEIRAVEZ"), QStringLiteral("N"));
        for (const char *f : {"STRIAGEM", "SCOLETA", "STIPAGEM", "SFRACIONAMENTO", "SSOROLOGIA"})
            d.setValue(QString::fromLatin1(f), QStringLiteral("AG"));
        d.setValue(QStringLiteral("SOROLIB"), 0);
        d.setValue(QStringLiteral("STATUS"), QStringLiteral("AG"));
    });
    // btnEstado gets 1 while the row is being edited or inserted, and 0 after a post or a cancel.
    for (auto sig : {&db::Dataset::afterEdit, &db::Dataset::afterInsert})
        connect(&qrDoacoes, sig, this, [this] { btnEstado(1, this); });
    for (auto sig : {&db::Dataset::afterPost, &db::Dataset::afterCancel})
        connect(&qrDoacoes, sig, this, [this] { btnEstado(0, this); });
    // what the receptionist chooses (not the defaults of a new donation: see novaDoacao)
    connect(&qrDoacoes, &db::Dataset::fieldChanged, this, [this] { m_alterada = true; });

    connect(btnSalvar, &QPushButton::clicked, this, &TfrmDoacoes::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmDoacoes::btnDesistirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(btnSairBloqueio, &QPushButton::clicked, this, &QWidget::close);
    connect(cboMotivo, &QComboBox::activated, this, &TfrmDoacoes::cboMotivoClick);
    connect(chkCampanha, &QCheckBox::clicked, this, &TfrmDoacoes::chkCampanhaClick);
    // Only typing (textEdited) starts a search; text set by code does not.
    connect(cboPaciente->lineEdit(), &QLineEdit::textEdited, this, &TfrmDoacoes::listaPacientes);
    // Picking a listed patient writes its key into CODPACIENTE, putting the row into edit first. A
    // negative index or a closed dataset is ignored.
    connect(cboPaciente, &QComboBox::activated, this, [this](int i) {
        if (i < 0 || !qrDoacoes.isOpen())
            return;
        const QVariant codPaciente = cboPaciente->itemData(i);
        if (!qrDoacoes.isEditing())
            qrDoacoes.edit();
        qrDoacoes.setValue(QStringLiteral("CODPACIENTE"), codPaciente);
    });
    // text typed but no patient picked: once the focus leaves the field (not for its own
    // list), it shows the patient stored again
    connect(&qrDoacoes, &db::Dataset::fieldChanged, this, [this](const QString &f) {
        // Every change of CODPACIENTE redraws the combo, whether it comes from the picker or from
        // cboMotivoClick clearing it.
        if (f.compare(QLatin1String("CODPACIENTE"), Qt::CaseInsensitive) == 0)
            mostraPaciente();
    });
    // The combo is also redrawn on each of these state changes of the row.
    for (auto sig : {&db::Dataset::afterOpen, &db::Dataset::afterInsert, &db::Dataset::afterEdit,
                     &db::Dataset::afterCancel, &db::Dataset::afterPost})
        connect(&qrDoacoes, sig, this, &TfrmDoacoes::mostraPaciente);

    enterAsTab();
    btnEstado(0, this);
    pages->setCurrentWidget(panDados);

    // Opened from the patient window, a new donation starts at once for that person, with the time
    // he entered reception.
    if (auto *frm = qobject_cast<TfrmPaciente *>(owner))
        novaDoacao(frm->codigoPessoa(), frm->HoraEntradaAtendimento);
}

TfrmDoacoes::~TfrmDoacoes()
{
    // a new row not saved is dropped
    qrDoacoes.cancel();
    qrDoacoes.close();
}

void TfrmDoacoes::AbreNovaDoacao(TfrmPaciente *frmPaciente)
{
    // A registered window is opened through openWindow with the patient form as owner. Otherwise
    // the window is built here, and WA_DeleteOnClose frees it once closed.
    if (isWindowRegistered(QStringLiteral("TfrmDoacoes"))) {
        openWindow(QStringLiteral("TfrmDoacoes"), frmPaciente, OpenMode::Modal);
        return;
    }
    auto *w = new TfrmDoacoes(frmPaciente);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->execModal();
}

void TfrmDoacoes::EditaDoacao(int codDoacao, QWidget *owner)
{
    auto *w = new TfrmDoacoes(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // A missing donation or a failed open deletes the window before it is ever shown.
    if (!w->editaDoacao(codDoacao)) {
        delete w;
        return;
    }
    w->execModal();
}

bool TfrmDoacoes::bloqueada() const { return pages->currentWidget() == panBloqueio; }

// Counts as pending only while the row is in edit or insert and something changed since it was
// opened or appended.
bool TfrmDoacoes::hasPendingEdits() const { return qrDoacoes.isEditing() && m_alterada; }

void TfrmDoacoes::leDoador(int codDoador)
{
    db::Query q(DM->Transacao1, QStringLiteral("select Nome, DataNasc from PacienteDoador where Controle = :xCodDoador"));
    q.bind(QStringLiteral("xCodDoador"), codDoador).open();
    // A donor who is not found leaves both fields empty, and so does a null birth date.
    edtDoador->setText(q.eof() ? QString() : q.value(0).toString());
    const QDate nasc = q.eof() ? QDate() : q.value(1).toDate();
    edtDataNasc->setText(nasc.isValid() ? nasc.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

void TfrmDoacoes::mostraBloqueio(const DecisaoPortao &d)
{
    // Fills the blocked page with the gate's labels and focuses its exit button.
    lblStatus->setText(d.rotuloStatus);
    lblLiberacao->setText(d.rotuloLiberacao);
    pages->setCurrentWidget(panBloqueio);
    btnSairBloqueio->setFocus();
}

void TfrmDoacoes::novaDoacao(int codDoador, const QTime &horaEntradaAtendimento)
{
    m_codDoador = codDoador;
    m_horaEntrada = horaEntradaAtendimento;
    try {
        leDoador(codDoador);
        // The gate compares the donor's last donation with the system date. When it blocks, the
        // dataset is never opened and the data page is never shown.
        const DecisaoPortao d = PortaoDoacao(LeUltimaDoacao(DM->Transacao1, codDoador), DM->DataSistema);
        if (!d.permitida) {
            mostraBloqueio(d);
            return;
        }
        pages->setCurrentWidget(panDados);
        // A null key matches no row, so the dataset opens empty and append adds the only row.
        qrDoacoes.setParam(QStringLiteral("xCodDoacao"), QVariant());
        qrDoacoes.open();
        qrDoacoes.append();
        // Cleared after append so the defaults written in afterInsert do not count as the user's
        // changes.
        m_alterada = false;
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        // Any error leaves the window on the blocked page with empty labels, so no donation can be
        // typed.
        mostraBloqueio({});
        return;
    }
    cboPaciente->setEnabled(false);
    cboCampanha->setEnabled(false);
    edtDataCampanha->setEnabled(false);
    cboMotivo->setFocus();
}

bool TfrmDoacoes::editaDoacao(int codDoacao)
{
    try {
        qrDoacoes.setParam(QStringLiteral("xCodDoacao"), codDoacao);
        qrDoacoes.open();
        if (qrDoacoes.isEmpty())
            return false;
        m_codDoador = qrDoacoes.value(QStringLiteral("CODDOADOR")).toInt();
        leDoador(m_codDoador);
        qrDoacoes.edit();
        m_alterada = false;
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return false;
    }
    pages->setCurrentWidget(panDados);
    // The patient and campaign fields are enabled to match the stored motive and campaign flag.
    cboPaciente->setEnabled(especificaPaciente(qrDoacoes.value(QStringLiteral("CODMOTIVODOACAO"))));
    const bool campanha = qrDoacoes.value(QStringLiteral("DOACAOCAMPANHA")).toString() == QLatin1String("S");
    cboCampanha->setEnabled(campanha);
    edtDataCampanha->setEnabled(campanha);
    cboMotivo->setFocus();
    return true;
}

bool TfrmDoacoes::especificaPaciente(const QVariant &codMotivo, QString *descricao) const
{
    if (descricao)
        descricao->clear();
    db::Dataset &l = DM->qrCboMotivoDoacao;
    // A null motive or a closed motive list means no patient is required.
    if (codMotivo.isNull() || !l.isOpen())
        return false;
    const int k = l.fieldIndex(QStringLiteral("CONTROLE"));
    const int e = l.fieldIndex(QStringLiteral("ESPECIFICAPACIENTE"));
    const int d = l.fieldIndex(QStringLiteral("DESCRICAO"));
    // Fetches the whole motive list and scans it for the code. A code that is not found gives
    // false and an empty description.
    l.fetchAll();
    for (int r = 0; r < l.rowCount(); ++r)
        if (l.valueAt(r, k).toInt() == codMotivo.toInt()) {
            if (descricao)
                *descricao = l.valueAt(r, d).toString();
            return l.valueAt(r, e).toString() == QLatin1String("S");
        }
    return false;
}

void TfrmDoacoes::listaPacientes(const QString &texto)
{
    // Names are matched from their start, in upper case. A blank text only empties the list.
    const QString prefixo = texto.trimmed().toUpper();
    // Blocking the combo's signals keeps clear and addItem from firing activated, which would
    // write a patient into the row.
    QSignalBlocker bloqueio(cboPaciente);
    cboPaciente->clear();
    if (!prefixo.isEmpty()) {
        try {
            // At most 50 patients are listed, in name order.
            db::Query q(DM->Transacao1, QStringLiteral("select first 50 Controle, Nome from PacienteDoador "
                                                       "where Paciente = 'S' and Nome starting with :xNome "
                                                       "order by Paciente, Nome"));
            q.bind(QStringLiteral("xNome"), prefixo).open();
            for (; !q.eof(); q.next())
                cboPaciente->addItem(q.value(1).toString(), q.value(0).toInt());
        } catch (const std::exception &e) {
            msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        }
    }
    // clear() also wipes the edit text, so nothing is left selected and the typed text is put
    // back.
    cboPaciente->setCurrentIndex(-1);
    cboPaciente->setEditText(texto);
}

void TfrmDoacoes::mostraPaciente()
{
    QSignalBlocker bloqueio(cboPaciente);
    const QVariant cod = qrDoacoes.isOpen() ? qrDoacoes.value(QStringLiteral("CODPACIENTE")) : QVariant();
    // When the current item already holds the stored patient, nothing is reloaded and no query
    // runs.
    const int atual = cboPaciente->currentIndex() >= 0 ? cboPaciente->currentData().toInt() : -1;
    if (cod.toInt() > 0 && atual == cod.toInt())
        return;
    // Otherwise the list is rebuilt with just the stored patient. When the key is 0 or null, the
    // list stays empty with no text.
    cboPaciente->clear();
    if (cod.toInt() > 0) {
        try {
            db::Query q(DM->Transacao1, QStringLiteral("select Nome from PacienteDoador where Controle = :xCodPaciente"));
            q.bind(QStringLiteral("xCodPaciente"), cod.toInt()).open();
            if (!q.eof())
                cboPaciente->addItem(q.value(0).toString(), cod.toInt());
        } catch (const std::exception &e) {
            msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        }
    }
    cboPaciente->setCurrentIndex(cboPaciente->count() > 0 ? 0 : -1);
    if (cboPaciente->count() == 0)
        cboPaciente->setEditText(QString());
}

void TfrmDoacoes::cboMotivoClick()
{
    if (!qrDoacoes.isOpen())
        return;
    // A motive that requires a patient only enables the picker. Any other motive writes 0 to
    // CODPACIENTE and disables it, and fieldChanged then clears the combo.
    if (especificaPaciente(qrDoacoes.value(QStringLiteral("CODMOTIVODOACAO")))) {
        cboPaciente->setEnabled(true);
        return;
    }
    if (!qrDoacoes.isEditing())
        qrDoacoes.edit();
    qrDoacoes.setValue(QStringLiteral("CODPACIENTE"), 0);
    cboPaciente->setEnabled(false);
}

void TfrmDoacoes::chkCampanhaClick()
{
    if (!qrDoacoes.isOpen())
        return;
    // Checking only enables the campaign fields and leaves their values to the user. Unchecking
    // sets the campaign code to 0 and the date to null.
    if (chkCampanha->isChecked()) {
        cboCampanha->setEnabled(true);
        edtDataCampanha->setEnabled(true);
        return;
    }
    if (!qrDoacoes.isEditing())
        qrDoacoes.edit();
    qrDoacoes.setValue(QStringLiteral("CODCAMPANHA"), 0);
    qrDoacoes.setValue(QStringLiteral("DATACAMPANHA"), QVariant());
    cboCampanha->setEnabled(false);
    edtDataCampanha->setEnabled(false);
}

bool TfrmDoacoes::camposValidos()
{
    const db::Dataset &d = qrDoacoes;
    DadosDoacao dd;
    const QVariant motivo = d.value(QStringLiteral("CODMOTIVODOACAO"));
    // The row's values are gathered into DadosDoacao for VerificaDoacao. On a refusal its message
    // is shown and focus goes to the field it names.
    dd.temMotivo = !motivo.isNull();
    dd.motivoEspecificaPaciente = especificaPaciente(motivo, &dd.descricaoMotivo);
    dd.codPaciente = d.value(QStringLiteral("CODPACIENTE")).toInt();
    dd.codDoador = d.value(QStringLiteral("CODDOADOR")).toInt();
    dd.campanha = d.value(QStringLiteral("DOACAOCAMPANHA")).toString() == QLatin1String("S");
    dd.codCampanha = d.value(QStringLiteral("CODCAMPANHA")).toInt();
    dd.temDataCampanha = !d.value(QStringLiteral("DATACAMPANHA")).isNull();
    const VerificacaoDoacao v = VerificaDoacao(dd);
    if (v.ok())
        return true;
    msgAviso(v.mensagem);
    switch (v.campo) {
    case CampoDoacao::Motivo: cboMotivo->setFocus(); break;
    case CampoDoacao::Paciente: cboPaciente->setFocus(); break;
    case CampoDoacao::Campanha: cboCampanha->setFocus(); break;
    case CampoDoacao::DataCampanha: edtDataCampanha->setFocus(); break;
    case CampoDoacao::Nenhum: break;
    }
    return false;
}

void TfrmDoacoes::btnSalvarClick()
{
    db::Dataset &d = qrDoacoes;
    // Nothing is saved outside edit or insert, or when a field is refused.
    if (!d.isEditing() || !camposValidos())
        return;
    // Read before post, because post leaves the insert state.
    const bool nova = d.state() == db::Dataset::Insert;
    DecisaoPortao portao;
    // Starts as permitted, so a write that fails for any reason other than the gate does not show
    // the blocked page.
    portao.permitida = true;
    const bool gravou = guardedWrite(DM->Transacao1, kMsgErroGravar, [&] {
        try {
            // a campaign donation is dated on the campaign day
            if (d.value(QStringLiteral("DOACAOCAMPANHA")).toString() == QLatin1String("S"))
                d.setValue(QStringLiteral("DATADOACAO"), d.value(QStringLiteral("DATACAMPANHA")));
            else if (d.value(QStringLiteral("CODCAMPANHA")).isNull())
                d.setValue(QStringLiteral("CODCAMPANHA"), 0); // outside campaigns the campaign is 0
            // Only a new donation stamps the creating user and reserves the donor; an edit is
            // posted directly.
            if (nova) {
                d.setValue(QStringLiteral("OP_INCLUSAO"), DM->CodUsuarioLogado);
                // Another desk may have opened a donation for this donor since the gate was read:
                // hold the person's row while stamping his reception times and decide again.
                portao = ReservaDoadorParaDoacao(DM->Transacao1, m_codDoador, m_horaEntrada, DM->HoraServidor(),
                                                 DM->DataSistema);
                // A refused gate abandons the write through db::Abort. The decision stays in
                // portao for the checks after guardedWrite returns.
                if (!portao.permitida)
                    throw db::Abort();
            }
            d.post();
        } catch (const db::DbError &e) {
            // another desk is saving a donation for this donor right now
            if (!e.isUpdateConflict())
                throw;
            // An update conflict shows the save error and becomes db::Abort. Any other database
            // error has already been rethrown to guardedWrite.
            msgAlerta(kMsgErroGravar);
            throw db::Abort();
        }
    });
    // When refused at save, the unsaved row is cancelled and the blocked page takes its place.
    if (!portao.permitida) {
        d.cancel();
        mostraBloqueio(portao);
        return;
    }
    // The window closes only when the write went through; otherwise the row stays open for another
    // try.
    if (gravou)
        close();
}

void TfrmDoacoes::btnDesistirClick()
{
    // Drops any pending edit or unsaved new row before closing.
    qrDoacoes.cancel();
    close();
}

bool TfrmDoacoes::eventFilter(QObject *o, QEvent *e)
{
    // Both the combo and its line edit are watched, since focus and keys can land on either.
    const bool noPaciente = o == cboPaciente || o == cboPaciente->lineEdit();
    if (e->type() == QEvent::FocusOut && noPaciente) {
        // opening its own list is no leaving; going elsewhere drops a text that picked nobody
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(e)->reason();
        // Focus is not counted as leaving when it goes to a popup, to another window being
        // activated, to the combo's own list, or to the combo itself from its line edit.
        if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason
            && !cboPaciente->view()->isVisible() && !cboPaciente->hasFocus())
            mostraPaciente();
        // Returning false lets the focus event still reach its widget.
        return false;
    }
    if (e->type() == QEvent::KeyPress && noPaciente) {
        auto *k = static_cast<QKeyEvent *>(e);
        // A plain Enter, with names listed and none picked, opens the list and is consumed here.
        // Any other key goes on to WindowBase.
        if (!(k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
            && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && cboPaciente->currentIndex() < 0
            && cboPaciente->count() > 0) {
            // names listed but none picked yet: Enter opens the list to pick from
            cboPaciente->showPopup();
            return true;
        }
    }
    return WindowBase::eventFilter(o, e);
}

void TfrmDoacoes::keyPressEvent(QKeyEvent *e)
{
    // Esc closes the window, as a dialog does
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & ~Qt::KeypadModifier)) {
        close();
        return;
    }
    // Esc with any modifier other than the keypad flag goes on to WindowBase, as does every other
    // key.
    WindowBase::keyPressEvent(e);
}
