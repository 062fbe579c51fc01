/*
 * Loads one stock row by its code, shows its donor and bag, lets the operator enter a weight and a
 * visual note, derives the volume from the weight, and stores the three values through Transacao5.
 * The flow is filter (btnFiltrarClick fills componente and the fields), then weigh (leaving PESO
 * runs calculaVolume), then save or give up. Each of these ends in fechaRegistro, which empties
 * the form. m_carregando marks fills made by the code so change handlers ignore them. m_editando,
 * set by editando, locks the filter until the row is saved or discarded, and it is what
 * hasPendingEdits reports.
 */
#include "Fracionamento2.h"
#include "FracionamentoBanco.h"
#include "RegrasFracionamento.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/Log.h"
#include "db/Query.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kMsgBolsaInvalida =
    QStringLiteral("Num. de Bolsa invalido, ou bolsa não disponível para Fracionamento!");
const QString kMsgErroSalvar = QStringLiteral("Erro ao salvar dados! Favor tentar novamente.");
// Longest visual note btnSalvarClick accepts, counted in QString characters; a 501-character note
// is refused with a message before anything is written.
constexpr int kMaxAvaliacao = 500;   // AVALIACAO_VISUAL VARCHAR(500)

// Builds a display-only field: read-only and out of the focus chain, so Tab and Enter pass over
// it.
QLineEdit *leitura(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}
} // namespace

TfrmFracionamento2::TfrmFracionamento2(QWidget *parent) : WindowBase(parent)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmFracionamento2"));
    setWindowTitle(QStringLiteral("Fracionamento - Rotina 2"));

    auto *grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
    auto *gf = new QHBoxLayout(grpFiltro);
    CodProduto = new QLineEdit(grpFiltro);
    CodProduto->setObjectName(QStringLiteral("CodProduto"));
    // Only digits up to 999999999 can be typed, so toInt in btnFiltrarClick sees a non-negative
    // number, or an empty text that gives 0 and is refused.
    CodProduto->setValidator(new QIntValidator(0, 999999999, CodProduto));
    CodProduto->setMaximumWidth(140);
    btnFiltrar = botaoComando(QStringLiteral("Filtrar"), 1, grpFiltro, QStringLiteral("btnFiltrar"));
    btnFiltrar->setToolTip(QStringLiteral("F4 - Filtrar"));
    btnFiltrar->setFocusPolicy(Qt::NoFocus);
    gf->addWidget(new QLabel(QStringLiteral("Código"), grpFiltro));
    gf->addWidget(CodProduto);
    gf->addWidget(btnFiltrar);
    gf->addStretch();

    auto *grpDoador = new QGroupBox(QStringLiteral("Doador"), this);
    auto *gd = new QGridLayout(grpDoador);
    edtNBolsa = leitura(grpDoador, QStringLiteral("edtNBolsa"));
    edtDoador = leitura(grpDoador, QStringLiteral("edtDoador"));
    edtProduto = leitura(grpDoador, QStringLiteral("edtProduto"));
    edtTipoBolsa = leitura(grpDoador, QStringLiteral("edtTipoBolsa"));
    gd->addWidget(new QLabel(QStringLiteral("Nº Bolsa:"), grpDoador), 0, 0);
    gd->addWidget(edtNBolsa, 0, 1);
    gd->addWidget(new QLabel(QStringLiteral("Doador:"), grpDoador), 1, 0);
    gd->addWidget(edtDoador, 1, 1, 1, 3);
    gd->addWidget(new QLabel(QStringLiteral("Produto:"), grpDoador), 2, 0);
    gd->addWidget(edtProduto, 2, 1);
    gd->addWidget(new QLabel(QStringLiteral("Tipo Bolsa:"), grpDoador), 2, 2);
    gd->addWidget(edtTipoBolsa, 2, 3);

    auto *grpDados = new QGroupBox(QStringLiteral("Dados"), this);
    auto *gdd = new QGridLayout(grpDados);
    PESO = new QLineEdit(grpDados);
    PESO->setObjectName(QStringLiteral("PESO"));
    PESO->setMaxLength(9);
    PESO->setMaximumWidth(110);
    VOLUME = leitura(grpDados, QStringLiteral("VOLUME"));
    VOLUME->setMaximumWidth(110);
    // The grey background marks the volume as computed rather than typed.
    VOLUME->setStyleSheet(QStringLiteral("QLineEdit { background: #e4e4e4; }"));
    AVALIACAO_VISUAL = new QPlainTextEdit(grpDados);
    AVALIACAO_VISUAL->setObjectName(QStringLiteral("AVALIACAO_VISUAL"));
    // Tab moves focus out of the note instead of inserting a tab character.
    AVALIACAO_VISUAL->setTabChangesFocus(true);
    gdd->addWidget(new QLabel(QStringLiteral("Peso:"), grpDados), 0, 0);
    gdd->addWidget(PESO, 0, 1);
    gdd->addWidget(new QLabel(QStringLiteral("gr."), grpDados), 0, 2);
    gdd->addWidget(new QLabel(QStringLiteral("Volume:"), grpDados), 1, 0);
    gdd->addWidget(VOLUME, 1, 1);
    gdd->addWidget(new QLabel(QStringLiteral("ml."), grpDados), 1, 2);
    gdd->addWidget(new QLabel(QStringLiteral("Avaliação Visual"), grpDados), 2, 0, 1, 3);
    gdd->addWidget(AVALIACAO_VISUAL, 3, 0, 1, 4);
    gdd->setColumnStretch(3, 1);

    auto *barra = new QHBoxLayout;
    btnSalvar = botaoComando(QStringLiteral("F11 - Salvar"), 0, this, QStringLiteral("btnSalvar"));
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, this, QStringLiteral("btnDesistir"));
    btnSair = botaoComando(QStringLiteral("ALT+F4 - Sair"), 1, this, QStringLiteral("btnSair"));
    for (QPushButton *b : {btnSalvar, btnDesistir, btnSair}) {
        b->setFocusPolicy(Qt::NoFocus);
        barra->addWidget(b);
    }
    barra->addStretch();

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grpFiltro);
    lay->addWidget(grpDoador);
    lay->addWidget(grpDados, 1);
    lay->addLayout(barra);
    resize(560, 440);

    bindKey(Qt::Key_F11, btnSalvar);
    bindKey(Qt::Key_F12, btnDesistir);
    connect(btnFiltrar, &QPushButton::clicked, this, &TfrmFracionamento2::btnFiltrarClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmFracionamento2::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmFracionamento2::btnDesistirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    // Typing in the note counts as an edit only once a row is loaded and outside the fills done by
    // fechaRegistro and btnFiltrarClick, which also emit textChanged.
    connect(AVALIACAO_VISUAL, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_carregando && componente.lido)
            editando();
    });

    // Enter moves focus like Tab; the filters installed next take over Enter on CodProduto and
    // focus loss on PESO.
    enterAsTab();
    CodProduto->installEventFilter(this);
    PESO->installEventFilter(this);
    // Starts empty: no row loaded, with code 0 selected and focused.
    fechaRegistro();
}

TfrmFracionamento2::~TfrmFracionamento2()
{
    // Closing with unsaved changes rolls Transacao5 back.
    if (m_editando)
        discardEdits();
}

void TfrmFracionamento2::discardEdits()
{
    // A failed rollback is only logged, because this runs from the destructor, where a thrown
    // exception must not escape; the flag is cleared either way.
    try {
        DM->Transacao5.rollback();
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "rollback:" << e.text();
    }
    m_editando = false;
}

bool TfrmFracionamento2::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the code field runs the filter only while the button is enabled, and is swallowed
    // in every case so it never moves focus; while editing, Enter here does nothing.
    if (watched == CodProduto && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (btnFiltrar->isEnabled())
                btnFiltrarClick();
            return true;
        }
    }
    // leaving the weight (Enter moves on like Tab) computes the volume
    if (watched == PESO && event->type() == QEvent::FocusOut && componente.lido && !m_carregando) {
        // Focus lost because another window or a popup became active does not compute, including
        // the alert calculaVolume itself may open; nor does an empty or "0" weight, which
        // btnSalvarClick refuses on its own.
        const auto razao = static_cast<QFocusEvent *>(event)->reason();
        const QString t = PESO->text().trimmed();
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason && !t.isEmpty()
            && t != QLatin1String("0"))
            calculaVolume();
    }
    return WindowBase::eventFilter(watched, event);
}

void TfrmFracionamento2::editando()
{
    // Once the weight or note changes, the filter is locked so another row cannot replace this
    // one, and Salvar and Desistir become available.
    m_editando = true;
    btnFiltrar->setEnabled(false);
    CodProduto->setEnabled(false);
    btnSalvar->setEnabled(true);
    btnDesistir->setEnabled(true);
}

void TfrmFracionamento2::fechaRegistro()
{
    // Clearing the note emits textChanged; m_carregando keeps that from counting as an edit.
    m_carregando = true;
    // A default Componente has lido false, which turns off the focus-out calculation and makes
    // Salvar return at once.
    componente = Componente();
    m_editando = false;
    for (QLineEdit *e : {edtNBolsa, edtDoador, edtProduto, edtTipoBolsa, PESO, VOLUME})
        e->clear();
    AVALIACAO_VISUAL->clear();
    PESO->setEnabled(false);
    AVALIACAO_VISUAL->setEnabled(false);
    btnFiltrar->setEnabled(true);
    btnSalvar->setEnabled(false);
    btnDesistir->setEnabled(false);
    CodProduto->setEnabled(true);
    // "0" is selected so the first keystroke replaces it.
    CodProduto->setText(QStringLiteral("0"));
    CodProduto->selectAll();
    CodProduto->setFocus();
    m_carregando = false;
}

void TfrmFracionamento2::btnFiltrarClick()
{
    // An empty text gives 0, which is refused below like a missing row.
    const int cod = CodProduto->text().trimmed().toInt();
    try {
        db::Query q(DM->Transacao5,
                    QStringLiteral("select d.NBolsa, p.Nome, p.RG, p.DataNasc, e.CodEstoque, e.CodProduto, "
                                   "pr.Descricao, pr.MinVolume, e.Situacao, e.Volume, e.Peso, e.Avaliacao_Visual, "
                                   "d.TipoBolsa, d.CodMotivoDoacao from Estoque e "
                                   "join Doacoes d on d.Controle = e.CodDoacao "
                                   "join PacienteDoador p on p.Controle = d.CodDoador "
                                   "left join Produtos pr on pr.CodProduto = e.CodProduto "
                                   "where e.CodEstoque = :xCodEstoque"));
        // The query runs even for code 0; that case and a missing row end in the same message and
        // an empty form.
        q.bind(QStringLiteral("xCodEstoque"), cod).open();
        if (cod <= 0 || q.eof()) {
            msgAviso(kMsgBolsaInvalida);
            fechaRegistro();
            return;
        }
        // Set before the fields are filled so setPlainText on the note is not taken as an edit.
        m_carregando = true;
        componente.lido = true;
        componente.codEstoque = q.value(QStringLiteral("CODESTOQUE")).toInt();
        componente.codProduto = q.value(QStringLiteral("CODPRODUTO")).toInt();
        componente.tipoBolsa = q.value(QStringLiteral("TIPOBOLSA")).toString();
        componente.codMotivoDoacao = q.value(QStringLiteral("CODMOTIVODOACAO")).toInt();
        // Kept as a QVariant so a null minimum, as the left join gives for a missing product,
        // stays distinct from 0.
        componente.minVolume = q.value(QStringLiteral("MINVOLUME"));
        edtNBolsa->setText(q.value(QStringLiteral("NBOLSA")).toString());
        edtDoador->setText(q.value(QStringLiteral("NOME")).toString());
        edtProduto->setText(q.value(QStringLiteral("DESCRICAO")).toString());
        edtTipoBolsa->setText(componente.tipoBolsa);
        const QVariant peso = q.value(QStringLiteral("PESO"));
        const QVariant volume = q.value(QStringLiteral("VOLUME"));
        // Stored values are shown rounded to whole units, for example 452.6 becomes "453"; a null
        // value leaves the field empty.
        PESO->setText(peso.isNull() ? QString() : QString::number(qRound(peso.toDouble())));
        VOLUME->setText(volume.isNull() ? QString() : QString::number(qRound(volume.toDouble())));
        AVALIACAO_VISUAL->setPlainText(q.value(QStringLiteral("AVALIACAO_VISUAL")).toString());
        PESO->setEnabled(true);
        AVALIACAO_VISUAL->setEnabled(true);
        // Cleared before PESO gets focus, so leaving it afterwards can compute.
        m_carregando = false;
        PESO->setFocus();
        PESO->selectAll();
    } catch (const db::DbError &e) {
        m_carregando = false;
        qCWarning(lcDb) << "weighing read:" << e.text();
        msgAlerta(dbErrorMessage(e, kMsgBolsaInvalida));
        fechaRegistro();
    }
}

bool TfrmFracionamento2::calculaVolume()
{
    // volumeDoPeso applies the rules of the loaded product, bag type and donation reason to the
    // typed weight, giving ok with a volume, or a refusal message.
    const ResultadoVolume r =
        volumeDoPeso(PESO->text(), componente.codProduto, componente.tipoBolsa, componente.codMotivoDoacao);
    if (!r.ok) {
        // On refusal VOLUME and the editing state are left as they were and focus returns to the
        // weight.
        msgAlerta(r.mensagem);
        PESO->setFocus();
        PESO->selectAll();
        return false;
    }
    // A successful calculation counts as an edit even when it yields the volume already loaded.
    editando();
    VOLUME->setText(QString::number(r.volume));
    // Falling below the product's minimum only warns: with a minimum of 200 and a volume of 180,
    // the alert shows, 180 stays on screen and true is returned.
    if (!componente.minVolume.isNull() && componente.minVolume.toDouble() > r.volume)
        msgAlerta(msgVolumeMinimo(componente.minVolume.toDouble()));
    return true;
}

void TfrmFracionamento2::btnSalvarClick()
{
    // Nothing to save without a loaded row.
    if (!componente.lido)
        return;
    const QString peso = PESO->text().trimmed();
    if (peso.isEmpty() || peso == QLatin1String("0")) {
        msgAviso(kMsgDigitePeso);
        PESO->setFocus();
        return;
    }
    // Refused until the volume field holds a positive number, either loaded with the row or
    // calculated.
    if (VOLUME->text().trimmed().toInt() <= 0) {
        msgAviso(QStringLiteral("Calcule o valor para o campo Peso!"));
        PESO->setFocus();
        return;
    }
    // the volume stored is always the one of the weight stored
    const ResultadoVolume r =
        volumeDoPeso(peso, componente.codProduto, componente.tipoBolsa, componente.codMotivoDoacao);
    if (!r.ok) {
        msgAlerta(r.mensagem);
        PESO->setFocus();
        PESO->selectAll();
        return;
    }
    // The screen then shows the volume that will be written.
    VOLUME->setText(QString::number(r.volume));
    const QString avaliacao = AVALIACAO_VISUAL->toPlainText();
    // Checked before the confirmation, so the operator can shorten the note and keep the weight
    // already entered.
    if (avaliacao.size() > kMaxAvaliacao) {
        msgAlerta(QStringLiteral("A Avaliação Visual tem %1 caracteres; o máximo é %2.")
                      .arg(avaliacao.size())
                      .arg(kMaxAvaliacao));
        AVALIACAO_VISUAL->setFocus();
        return;
    }
    if (!msgConfirma(QStringLiteral("Deseja relamente Salvar")))
        return;
    const int gramas = peso.toInt();
    const int cod = componente.codEstoque;
    // guardedWrite runs GravaPesagem in Transacao5 with kMsgErroSalvar as its failure message; the
    // form is emptied afterwards whatever happened.
    guardedWrite(DM->Transacao5, kMsgErroSalvar, [&] {
        // An empty note is written as null rather than as an empty string.
        GravaPesagem(DM->Transacao5, cod, gramas, r.volume, avaliacao.isEmpty() ? QVariant() : QVariant(avaliacao));
    });
    fechaRegistro();
}

void TfrmFracionamento2::btnDesistirClick()
{
    // Rolls back Transacao5 first, then empties the form and unlocks the filter.
    discardEdits();
    fechaRegistro();
}
