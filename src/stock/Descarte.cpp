/*
 * Runs the discard of a single blood unit. The product and collection numbers in the filter locate
 * it, decideDescarte judges whether its situation and stock exit allow a discard, and
 * DescartaBolsa writes it with a reason from TABELAREJEICAO. The window alternates between two
 * states: the filter visible with the discard buttons off, or the filter hidden with m_bolsa
 * holding the unit read. m_localizando stops a second lookup while one runs, and desiste returns
 * to the filter state after every discard attempt.
 */
#include "Descarte.h"
#include "EstoqueBanco.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/Log.h"
#include "db/Query.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>

using namespace estoque;

TfrmDescarte::TfrmDescarte(QWidget *parent) : WindowBase(parent)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmDescarte"));
    setWindowTitle(QStringLiteral("Descarte de Bolsa"));
    auto *lay = new QVBoxLayout(this);
    grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
    auto *gf = new QHBoxLayout(grpFiltro);
    BolsaProduto = campoNumero(grpFiltro, QStringLiteral("BolsaProduto"));
    BolsaColeta = campoNumero(grpFiltro, QStringLiteral("BolsaColeta"));
    btnFiltrar = new QPushButton(grpFiltro);
    btnFiltrar->setObjectName(QStringLiteral("btnFiltrar"));
    btnFiltrar->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnFiltrar->setToolTip(QStringLiteral("F4 - Filtrar"));
    // With no focus, clicking the button or pressing F4 leaves focus in the number fields.
    btnFiltrar->setFocusPolicy(Qt::NoFocus);
    gf->addWidget(new QLabel(QStringLiteral("Bolsa Produto"), grpFiltro));
    gf->addWidget(BolsaProduto);
    gf->addWidget(new QLabel(QStringLiteral("Bolsa Coleta"), grpFiltro));
    gf->addWidget(BolsaColeta);
    gf->addWidget(btnFiltrar);
    gf->addStretch();
    lay->addWidget(grpFiltro);
    painel.cria(this, lay, true);

    auto *grpDescartar = new QGroupBox(QStringLiteral("Descartar"), this);
    auto *gd = new QHBoxLayout(grpDescartar);
    cboMotivo = new QComboBox(grpDescartar);
    cboMotivo->setObjectName(QStringLiteral("cboMotivo"));
    cboMotivo->setMinimumWidth(280);
    btnDescartar = botaoComando(QStringLiteral("F11 - Descartar"), 0, grpDescartar, QStringLiteral("btnDescartar"));
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, grpDescartar, QStringLiteral("btnDesistir"));
    gd->addWidget(new QLabel(QStringLiteral("Motivo Descarte"), grpDescartar));
    gd->addWidget(cboMotivo, 1);
    gd->addWidget(btnDescartar);
    gd->addWidget(btnDesistir);
    lay->addWidget(grpDescartar);
    auto *barra = new QHBoxLayout;
    btnSair = botaoComando(QStringLiteral("Alt + F4 - Sair"), 1, this, QStringLiteral("btnSair"));
    barra->addStretch();
    barra->addWidget(btnSair);
    lay->addLayout(barra);
    resize(660, 580);

    connect(btnFiltrar, &QPushButton::clicked, this, &TfrmDescarte::localiza);
    connect(btnDescartar, &QPushButton::clicked, this, &TfrmDescarte::descarta);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmDescarte::desiste);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    bindKey(Qt::Key_F4, btnFiltrar);
    bindKey(Qt::Key_F11, btnDescartar);
    bindKey(Qt::Key_F12, btnDesistir);
    enterAsTab();
    // The collection field is watched so that leaving it with both numbers filled starts the
    // lookup.
    BolsaColeta->installEventFilter(this);
    // desiste sets the initial state: filter shown, buttons off, focus on the product field.
    desiste();
    // Both numbers start at 0, which fails the eventFilter's greater-than-zero test, so no lookup
    // runs until both are typed.
    BolsaProduto->setText(QStringLiteral("0"));
    BolsaColeta->setText(QStringLiteral("0"));
}

TfrmDescarte::~TfrmDescarte() = default;

bool TfrmDescarte::eventFilter(QObject *watched, QEvent *event)
{
    // The lookup is queued, so it runs after the focus change completes. The flag and the visible
    // filter keep it from starting twice.
    if (saindoDoCampo(watched, event, BolsaColeta) && !m_localizando && grpFiltro->isVisible()
        && BolsaProduto->text().toInt() > 0 && BolsaColeta->text().toInt() > 0)
        QMetaObject::invokeMethod(this, &TfrmDescarte::localiza, Qt::QueuedConnection);
    return WindowBase::eventFilter(watched, event);
}

void TfrmDescarte::focaProduto()
{
    BolsaProduto->setFocus();
    BolsaProduto->selectAll();
}

void TfrmDescarte::localiza()
{
    if (m_localizando || !grpFiltro->isVisible())
        return;
    m_localizando = true;
    // The scope guard clears the flag on every return path, early ones and exceptions included.
    const auto fim = qScopeGuard([this] { m_localizando = false; });
    try {
        // leBolsa takes the collection number first and the product number second.
        m_bolsa = leBolsa(DM->Transacao1, BolsaColeta->text().toInt(), BolsaProduto->text().toInt());
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "discard read:" << e.text();
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // The panel gets the result before it is judged, so an empty read shows there too.
    painel.mostra(m_bolsa);
    if (m_bolsa.isEmpty()) {
        msgAlerta(kMsgBolsaNaoEncontrada);
        focaProduto();
        return;
    }
    const DecisaoDescarte d = decideDescarte(m_bolsa.value(QStringLiteral("SITUACAO")).toString(),
                                             m_bolsa.value(QStringLiteral("SAIDA_ESTOQUE")).toDateTime());
    if (!d.aceita) {
        msgAlerta(d.mensagem);
        // A refused unit is forgotten so descarta cannot act on it.
        m_bolsa.clear();
        focaProduto();
        return;
    }
    // the discard reasons
    cboMotivo->clear();
    // A blank first entry with data 0 forces an explicit choice, because descarta refuses any
    // reason of 0 or less.
    cboMotivo->addItem(QString(), 0);
    try {
        db::Query q(DM->Transacao1, QStringLiteral("select CONTROLE, DESCRICAO, TIPO, CODIGO from TABELAREJEICAO "
                                                   "where SETOR = 'DES' order by DESCRICAO"));
        for (q.open(); !q.eof(); q.next())
            cboMotivo->addItem(q.value(1).toString() + QStringLiteral(" - ") + q.value(3).toString(), q.value(0).toInt());
    } catch (const db::DbError &e) {
        // A failed reason query is only logged. The combo then holds just the blank entry, which
        // descarta refuses.
        qCWarning(lcDb) << "discard reasons:" << e.text();
    }
    btnDescartar->setEnabled(true);
    btnDesistir->setEnabled(true);
    // Hiding the filter also disables localiza and the automatic lookup until desiste shows it
    // again.
    grpFiltro->hide();
    cboMotivo->setFocus();
}

void TfrmDescarte::descarta()
{
    // Nothing is discarded without a unit read and the buttons enabled, which rules out an F11
    // press in the filter state.
    if (m_bolsa.isEmpty() || !btnDescartar->isEnabled())
        return;
    const int motivo = cboMotivo->currentData().toInt();
    if (motivo <= 0) {
        msgAviso(QStringLiteral("Selecione um motivo de descarte."));
        cboMotivo->setFocus();
        return;
    }
    const int cod = m_bolsa.value(QStringLiteral("CODESTOQUE")).toInt();
    // The situation and holding unit are passed as read by this window, along with the stock code.
    const EstadoLido lido {m_bolsa.value(QStringLiteral("SITUACAO")).toString(),
                           m_bolsa.value(QStringLiteral("ID_UND_TRANSF")).toInt()};
    const int op = DM->CodUsuarioLogado;
    const QDate dia = DM->DataSistema;
    // refused or not, the unit read is forgotten: a unit changed meanwhile is read again
    guardedWrite(DM->Transacao1, QStringLiteral("Atenção! Erro ao descartar Bolsa."),
                 [&] { DescartaBolsa(DM->Transacao1, cod, lido, motivo, op, dia); });
    desiste();
}

void TfrmDescarte::desiste()
{
    // The unit read is forgotten and the filter returns, so the next discard starts with a new
    // lookup.
    m_bolsa.clear();
    grpFiltro->show();
    cboMotivo->clear();
    btnDescartar->setEnabled(false);
    btnDesistir->setEnabled(false);
    focaProduto();
}
