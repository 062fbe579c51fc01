/*
 * Kiosk window for the self-exclusion vote, with two pages in a stack: a start page that waits for
 * Enter and a vote page that shows the donor's name and the question. Enter on the start page
 * looks up a pending vote with LocalizaVotoPendente and, if one exists, keeps its key in
 * m_controle and switches to the vote page. An answer key in the answer field records the vote
 * through RegistraVoto inside guardedWrite and returns to the start page. m_controle is 0 whenever
 * the start page shows, which keeps registraVoto from writing. An accepted close emits
 * encerrarPrograma once, and cria wires that signal to closing the main menu.
 */
#include "AutoExclusao.h"
#include "RegrasTriagem.h"
#include "TriagemBanco.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Menu.h"
#include "core/MenuPrincipal.h"
#include "core/Messages.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
QLabel *marca(const QString &texto, const QString &cor, QWidget *parent, const QString &nome)
{
    auto *l = new QLabel(texto, parent);
    l->setObjectName(nome);
    l->setAlignment(Qt::AlignCenter);
    // A fixed 150 by 150 label with a 75-pixel radius, half its side, is drawn as a circle.
    l->setFixedSize(150, 150);
    QFont f = l->font();
    f.setPointSize(24);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 75px; }").arg(cor));
    return l;
}

QLabel *texto(const QString &t, int pontos, QWidget *parent, const QString &nome)
{
    auto *l = new QLabel(t, parent);
    l->setObjectName(nome);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(pontos);
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

TfrmAutoExclusao::TfrmAutoExclusao(QWidget *parent) : WindowBase(parent)
{
    setObjectName(QStringLiteral("TfrmAutoExclusao"));
    setWindowTitle(QStringLiteral("Voto de Auto Exclusão"));
    pages = new QStackedWidget(this);

    // start view
    panInicio = new QWidget(pages);
    panInicio->setObjectName(QStringLiteral("panInicio"));
    panInicio->setFocusPolicy(Qt::StrongFocus);
    lblPressione = texto(QStringLiteral("Pressione o Botão"), 28, panInicio, QStringLiteral("lblPressione"));
    lblAzul = marca(QStringLiteral("Azul"), QStringLiteral("#1f4fbf"), panInicio, QStringLiteral("lblAzul"));
    lblIniciar = texto(QStringLiteral("para iniciar o voto de Auto-Exclusão"), 28, panInicio, QStringLiteral("lblIniciar"));
    auto *li = new QVBoxLayout(panInicio);
    li->addStretch();
    li->addWidget(lblPressione);
    li->addSpacing(20);
    li->addWidget(lblAzul, 0, Qt::AlignCenter);
    li->addSpacing(20);
    li->addWidget(lblIniciar);
    li->addStretch();
    pages->addWidget(panInicio);

    // vote view
    panVoto = new QWidget(pages);
    panVoto->setObjectName(QStringLiteral("panVoto"));
    lblDoador = texto(QString(), 22, panVoto, QStringLiteral("lblDoador"));
    memPergunta = new QPlainTextEdit(panVoto);
    memPergunta->setObjectName(QStringLiteral("memPergunta"));
    memPergunta->setReadOnly(true);
    // The question never takes focus, so keys stay with the answer field.
    memPergunta->setFocusPolicy(Qt::NoFocus);
    memPergunta->setFrameShape(QFrame::NoFrame);
    QFont fm = memPergunta->font();
    fm.setPointSize(18);
    fm.setBold(true);
    memPergunta->setFont(fm);
    memPergunta->setPlainText(QStringLiteral("VOTO DE AUTO-EXCLUSÃO\n\n"
                                             "NOS ÚLTIMOS 12 MESES, VOCÊ:\n"
                                             "* ESTEVE PRESO\n"
                                             "* USOU DROGAS INJETÁVEIS\n"
                                             "* FEZ SEXO COM VÁRIOS PARCEIRO(A)S\n\n"
                                             "DIANTE DISTO, RESPONDA:\n"
                                             "OUTRA PESSOAS PODE RECEBER SEU SANGUE COM SEGURANÇA?"));
    lblSim = marca(QStringLiteral("Sim"), QStringLiteral("#1e8a2e"), panVoto, QStringLiteral("lblSim"));
    lblNao = marca(QStringLiteral("Não"), QStringLiteral("#c0201e"), panVoto, QStringLiteral("lblNao"));
    // the keys typed are never shown: the vote is secret
    edtResposta = new QLineEdit(panVoto);
    edtResposta->setObjectName(QStringLiteral("edtResposta"));
    // The field takes one character at most, though the event filter consumes every unmodified key
    // press before the field can show it.
    edtResposta->setMaxLength(1);
    edtResposta->setFixedWidth(40);
    edtResposta->setAlignment(Qt::AlignCenter);
    edtResposta->setContextMenuPolicy(Qt::NoContextMenu);
    auto *marcas = new QHBoxLayout;
    marcas->addStretch();
    marcas->addWidget(lblSim);
    marcas->addStretch();
    marcas->addWidget(edtResposta, 0, Qt::AlignBottom);
    marcas->addStretch();
    marcas->addWidget(lblNao);
    marcas->addStretch();
    auto *lv = new QVBoxLayout(panVoto);
    lv->addWidget(lblDoador);
    lv->addWidget(memPergunta, 1);
    lv->addLayout(marcas);
    pages->addWidget(panVoto);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pages);
    resize(900, 640);
    // Key, input-method and drop events for the answer field all pass through eventFilter first.
    edtResposta->installEventFilter(this);
    mostraInicio();
}

TfrmAutoExclusao::~TfrmAutoExclusao() = default;

QWidget *TfrmAutoExclusao::cria(QWidget *owner, const MenuCommand &)
{
    auto *w = new TfrmAutoExclusao(owner);
    // The signal is wired only when the owner's window is the main menu. The connection is queued,
    // so the menu closes after the current close event has finished.
    if (auto *menu = qobject_cast<TfrmMenuPrincipal *>(owner ? owner->window() : nullptr))
        connect(w, &TfrmAutoExclusao::encerrarPrograma, menu, &QWidget::close, Qt::QueuedConnection);
    return w;
}

bool TfrmAutoExclusao::emVoto() const { return pages->currentWidget() == panVoto; }

void TfrmAutoExclusao::mostraInicio()
{
    // A zero control key makes registraVoto ignore answers until a new vote starts.
    m_controle = 0;
    edtResposta->clear();
    lblDoador->clear();
    pages->setCurrentWidget(panInicio);
    panInicio->setFocus();
}

void TfrmAutoExclusao::iniciaVoto()
{
    // Enter while already voting does not look up another donor.
    if (emVoto())
        return;
    std::optional<VotoPendente> pendente;
    try {
        pendente = LocalizaVotoPendente(DM->Transacao1);
    } catch (const db::DbError &) {
        msgAlerta(kMsgErroVoto);
        return;
    }
    if (!pendente)
        return; // nobody waiting to vote
    m_controle = pendente->controle;
    lblDoador->setText(pendente->nome);
    edtResposta->clear();
    pages->setCurrentWidget(panVoto);
    edtResposta->setFocus();
}

void TfrmAutoExclusao::registraVoto(const QString &voto)
{
    if (!emVoto() || m_controle <= 0)
        return;
    bool outraEstacao = false;
    // The inner catch records whether the failure was a concurrent change and rethrows, so
    // guardedWrite still handles and reports it.
    const bool gravado = guardedWrite(DM->Transacao1, kMsgErroVoto, [&] {
        try {
            RegistraVoto(DM->Transacao1, m_controle, voto);
        } catch (const db::DbError &e) {
            outraEstacao = isConcurrentChange(e);
            throw;
        }
    });
    // voted here or, meanwhile, at another station: the next donor starts afresh;
    // any other failure keeps the question on the screen
    if (gravado || outraEstacao)
        mostraInicio();
}

void TfrmAutoExclusao::keyPressEvent(QKeyEvent *e)
{
    // Enter on the start page starts a vote. On the vote page the answer field's filter takes the
    // keys, and anything else goes on to WindowBase.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && !emVoto()) {
        iniciaVoto();
        return;
    }
    WindowBase::keyPressEvent(e);
}

bool TfrmAutoExclusao::eventFilter(QObject *o, QEvent *e)
{
    if (o == edtResposta && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false; // Alt+F4 still closes the window
        // only the six answer keys count; every other key is dropped
        if (const auto voto = VotoDaTecla(k->text()))
            registraVoto(*voto);
        // Even rejected keys are consumed, so nothing is ever typed into the field.
        return true;
    }
    // Input-method text and drops are blocked as well, so no character reaches the field by those
    // routes.
    if (o == edtResposta && (e->type() == QEvent::InputMethod || e->type() == QEvent::Drop))
        return true;
    return WindowBase::eventFilter(o, e);
}

void TfrmAutoExclusao::closeEvent(QCloseEvent *e)
{
    // The base class decides whether the close is accepted. Only an accepted close emits, and
    // m_encerrado stops a later close from emitting again.
    WindowBase::closeEvent(e);
    if (!e->isAccepted() || m_encerrado)
        return;
    m_encerrado = true;
    emit encerrarPrograma();
}
