/*
 * Runs the special fractionation of one bag. The operator picks cryoprecipitate, washed red cells
 * or paediatric and types the stock code; btnFiltrarClick reads the bag with LeFonteEsp and checks
 * it with recusaFonteEsp against the server time. An accepted bag is kept in m_fonte and opens
 * either the weight panel, whose volume calculaVolume derives, or the paediatric volume panel.
 * btnSalvarClick builds an EntradaEsp, gets a PlanoEsp from planejaFracEsp, writes it in
 * Transacao1 through GravaFracionamentoEsp and prints one label per created code. m_aceita marks
 * an accepted bag, m_ocupado keeps filter, save and give-up from running inside one another, and
 * reinicia returns everything to the empty state.
 */
#include "FracionamentoEsp.h"
#include "EtiqLiberacao.h"
#include "FracionamentoEspBanco.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/Log.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {
QLineEdit *leitura(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QLineEdit *numero(QWidget *pai, const QString &nome, int maximo)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setValidator(new QIntValidator(0, maximo, e));
    e->setMaximumWidth(120);
    return e;
}

QRadioButton *radio(const QString &texto, QWidget *pai, const QString &nome)
{
    auto *r = new QRadioButton(texto, pai);
    r->setObjectName(nome);
    return r;
}

// Rounds a volume to whole millilitres for display: 249.6 gives "250".
QString ml(double v) { return QString::number(qRound(v)); }
} // namespace

TfrmFracionamentoEsp::TfrmFracionamentoEsp(QWidget *parent)
    : WindowBase(parent), etiqueta(std::make_unique<TEtiqLiberacao>(DM->Transacao1))
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmFracionamentoEsp"));
    setWindowTitle(QStringLiteral("Fracionamento Rotina Especial"));

    auto *grpOpcoes = new QGroupBox(QStringLiteral("Opções"), this);
    auto *go = new QVBoxLayout(grpOpcoes);
    op1 = radio(QStringLiteral("Crioprecipitado"), grpOpcoes, QStringLiteral("op1"));
    op2 = radio(QStringLiteral("Conc. Hemácias Lavadas"), grpOpcoes, QStringLiteral("op2"));
    op3 = radio(QStringLiteral("Pediátrico"), grpOpcoes, QStringLiteral("op3"));
    for (QRadioButton *r : {op1, op2, op3})
        go->addWidget(r);
    // Cryoprecipitate is the default option, and opcao falls back to it.
    op1->setChecked(true);

    auto *grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
    auto *gf = new QHBoxLayout(grpFiltro);
    CodProduto = numero(grpFiltro, QStringLiteral("CodProduto"), 999999999);
    CodProduto->setMaximumWidth(140);
    btnFiltrar = botaoComando(QStringLiteral("Filtrar"), 1, grpFiltro, QStringLiteral("btnFiltrar"));
    btnFiltrar->setToolTip(QStringLiteral("F4 - Filtrar"));
    btnFiltrar->setFocusPolicy(Qt::NoFocus);
    gf->addWidget(new QLabel(QStringLiteral("Produto"), grpFiltro));
    gf->addWidget(CodProduto);
    gf->addWidget(btnFiltrar);
    gf->addStretch();

    auto *grpDoador = new QGroupBox(QStringLiteral("Doador"), this);
    auto *gd = new QGridLayout(grpDoador);
    edtNBolsa = leitura(grpDoador, QStringLiteral("edtNBolsa"));
    edtDoador = leitura(grpDoador, QStringLiteral("edtDoador"));
    PRODUTO = leitura(grpDoador, QStringLiteral("PRODUTO"));
    VOLUME = leitura(grpDoador, QStringLiteral("VOLUME"));
    VOLUME->setMaximumWidth(110);
    gd->addWidget(new QLabel(QStringLiteral("Nº Bolsa:"), grpDoador), 0, 0);
    gd->addWidget(edtNBolsa, 0, 1);
    gd->addWidget(new QLabel(QStringLiteral("Doador:"), grpDoador), 1, 0);
    gd->addWidget(edtDoador, 1, 1, 1, 3);
    gd->addWidget(new QLabel(QStringLiteral("Produto:"), grpDoador), 2, 0);
    gd->addWidget(PRODUTO, 2, 1);
    gd->addWidget(new QLabel(QStringLiteral("Volume:"), grpDoador), 2, 2);
    gd->addWidget(VOLUME, 2, 3);
    gd->setColumnStretch(1, 1);

    auto *grpTipo = new QGroupBox(QStringLiteral("Tipo"), this);
    auto *gt = new QHBoxLayout(grpTipo);
    S1 = radio(QStringLiteral("Sistema Aberto"), grpTipo, QStringLiteral("S1"));
    S2 = radio(QStringLiteral("Sistema Fechado"), grpTipo, QStringLiteral("S2"));
    gt->addWidget(S1);
    gt->addWidget(S2);
    gt->addStretch();

    pnlDados = new QGroupBox(QStringLiteral("Dados"), this);
    pnlDados->setObjectName(QStringLiteral("pnlDados"));
    auto *gdd = new QGridLayout(pnlDados);
    // Weight and paediatric volume accept whole numbers from 0 to 99999.
    edtPeso = numero(pnlDados, QStringLiteral("edtPeso"), 99999);
    edtVolume = leitura(pnlDados, QStringLiteral("edtVolume"));
    edtVolume->setMaximumWidth(120);
    edtVolume->setStyleSheet(QStringLiteral("QLineEdit { background: #e4e4e4; }"));
    gdd->addWidget(new QLabel(QStringLiteral("Peso:"), pnlDados), 0, 0);
    gdd->addWidget(edtPeso, 0, 1);
    gdd->addWidget(new QLabel(QStringLiteral("gr."), pnlDados), 0, 2);
    gdd->addWidget(new QLabel(QStringLiteral("Volume:"), pnlDados), 1, 0);
    gdd->addWidget(edtVolume, 1, 1);
    gdd->addWidget(new QLabel(QStringLiteral("ml."), pnlDados), 1, 2);
    gdd->setColumnStretch(3, 1);

    pnlDados2 = new QGroupBox(QStringLiteral("Dados"), this);
    pnlDados2->setObjectName(QStringLiteral("pnlDados2"));
    auto *gd2 = new QGridLayout(pnlDados2);
    edtVolume2 = numero(pnlDados2, QStringLiteral("edtVolume2"), 99999);
    gd2->addWidget(new QLabel(QStringLiteral("Volume:"), pnlDados2), 0, 0);
    gd2->addWidget(edtVolume2, 0, 1);
    gd2->addWidget(new QLabel(QStringLiteral("ml."), pnlDados2), 0, 2);
    gd2->setColumnStretch(3, 1);

    auto *barra = new QHBoxLayout;
    btnSalvar = botaoComando(QStringLiteral("F11 - Salvar"), 0, this, QStringLiteral("btnSalvar"));
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, this, QStringLiteral("btnDesistir"));
    btnSair = botaoComando(QStringLiteral("ALT+F4 - Sair"), 1, this, QStringLiteral("btnSair"));
    for (QPushButton *b : {btnSalvar, btnDesistir, btnSair}) {
        b->setFocusPolicy(Qt::NoFocus);
        barra->addWidget(b);
    }
    barra->addStretch();

    auto *topo = new QHBoxLayout;
    topo->addWidget(grpOpcoes);
    auto *direita = new QVBoxLayout;
    direita->addWidget(grpFiltro);
    direita->addWidget(grpTipo);
    topo->addLayout(direita, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(topo);
    lay->addWidget(grpDoador);
    lay->addWidget(pnlDados);
    lay->addWidget(pnlDados2);
    lay->addStretch();
    lay->addLayout(barra);
    resize(580, 420);

    // keys: the captions name them
    bindKey(Qt::Key_F4, btnFiltrar);
    bindKey(Qt::Key_F11, btnSalvar);
    bindKey(Qt::Key_F12, btnDesistir);
    connect(btnFiltrar, &QPushButton::clicked, this, &TfrmFracionamentoEsp::btnFiltrarClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmFracionamentoEsp::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmFracionamentoEsp::btnDesistirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);

    // weight, then the system, then back to the product
    setTabOrder(op1, CodProduto);
    setTabOrder(CodProduto, edtPeso);
    setTabOrder(edtPeso, edtVolume2);
    setTabOrder(edtVolume2, S1);
    setTabOrder(S1, S2);
    enterAsTab();
    CodProduto->installEventFilter(this);
    edtPeso->installEventFilter(this);
    reinicia();
}

TfrmFracionamentoEsp::~TfrmFracionamentoEsp() = default;

OpcaoEsp TfrmFracionamentoEsp::opcao() const
{
    if (op2->isChecked())
        return OpcaoEsp::Lavadas;
    if (op3->isChecked())
        return OpcaoEsp::Pediatrico;
    // Any state where neither op2 nor op3 is checked counts as Crio.
    return OpcaoEsp::Crio;
}

bool TfrmFracionamentoEsp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CodProduto && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Enter always calls the filter, which returns at once while busy; the key is
            // swallowed so it does not move focus.
            btnFiltrarClick();
            return true;
        }
    }
    // leaving the weight computes the volume
    if (watched == edtPeso && event->type() == QEvent::FocusOut && m_aceita && !m_ocupado) {
        const auto r = static_cast<QFocusEvent *>(event)->reason();
        // Only focus the operator moves counts: activation of another window or popup, including
        // the alert calculaVolume opens, and OtherFocusReason, the reason plain setFocus calls
        // such as those in btnSalvarClick and reinicia use, do not compute.
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::OtherFocusReason)
            QMetaObject::invokeMethod(this, [this] {
                if (m_aceita && !m_ocupado)
                    calculaVolume();
            }, Qt::QueuedConnection);
    }
    return WindowBase::eventFilter(watched, event);
}

void TfrmFracionamentoEsp::reinicia()
{
    // Closes any label still open, then clears the bag, the computed volume and the acceptance.
    etiqueta->fecha();
    m_fonte = FonteEsp();
    m_volume = VolumeEsp();
    m_aceita = false;
    btnSalvar->setEnabled(false);
    btnDesistir->setEnabled(false);
    for (QRadioButton *r : {op1, op2, op3})
        r->setEnabled(true);
    for (QLineEdit *e : {edtNBolsa, edtDoador, PRODUTO, VOLUME})
        e->clear();
    for (QLineEdit *e : {edtPeso, edtVolume, edtVolume2})
        e->setText(QStringLiteral("0"));
    S1->setChecked(true);
    // Both data panels stay hidden until a bag is accepted; btnFiltrarClick then shows the one
    // matching the option.
    pnlDados->hide();
    pnlDados2->hide();
    CodProduto->setText(QStringLiteral("0"));
    CodProduto->setFocus();
    CodProduto->selectAll();
}

void TfrmFracionamentoEsp::recusa(const QString &mensagem)
{
    msgAlerta(mensagem);
    reinicia();
}

void TfrmFracionamentoEsp::btnFiltrarClick()
{
    if (m_ocupado)
        return;
    // The scope guard clears m_ocupado on every return, including refusals and the exception path.
    m_ocupado = true;
    const auto fim = qScopeGuard([this] { m_ocupado = false; });
    const int cod = CodProduto->text().trimmed().toInt();
    FonteEsp f;
    QString recusada;
    try {
        // A code of 0 and a missing bag are refused alike; recusa shows the message and resets the
        // form.
        if (cod <= 0 || !LeFonteEsp(DM->Transacao1, cod, f)) {
            recusa(kMsgBolsaInvalidaEsp);
            return;
        }
        // The refusal depends on the option chosen and the server's date and time; an empty string
        // means the bag is accepted.
        recusada = recusaFonteEsp(opcao(), f, DM->DataHoraServidor());
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "special fractionation read:" << e.text();
        recusa(dbErrorMessage(e, kMsgBolsaInvalidaEsp));
        return;
    }
    // The bag is shown before a refusal is reported, so the alert appears alongside the bag it
    // concerns; recusa clears the fields after the alert.
    edtNBolsa->setText(QString::number(f.nBolsa));
    edtDoador->setText(f.nome);
    PRODUTO->setText(f.produto);
    VOLUME->setText(ml(f.volume));
    if (!recusada.isEmpty()) {
        recusa(recusada);
        return;
    }
    m_fonte = f;
    m_aceita = true;
    // Writes back the parsed code, so for example "007" becomes "7".
    CodProduto->setText(QString::number(cod));
    // the process is fixed once a bag is accepted
    for (QRadioButton *r : {op1, op2, op3})
        r->setEnabled(r->isChecked());
    btnSalvar->setEnabled(true);
    btnDesistir->setEnabled(true);
    // The paediatric option takes a typed volume; the other two take a weight and compute the
    // volume.
    if (opcao() == OpcaoEsp::Pediatrico) {
        pnlDados2->show();
        edtVolume2->setFocus();
        edtVolume2->selectAll();
    } else {
        pnlDados->show();
        edtPeso->setFocus();
        edtPeso->selectAll();
    }
}

void TfrmFracionamentoEsp::calculaVolume()
{
    // volumeFracEsp works from the weight, product and minimum volume; an empty weight counts as
    // 0.
    m_volume = volumeFracEsp(edtPeso->text().trimmed().toInt(), m_fonte.codProduto, m_fonte.minVolume);
    // A negative computed volume is shown as 0, while m_volume keeps the value as returned.
    edtVolume->setText(QString::number(std::max(0, m_volume.volume)));
    if (!m_volume.mensagem.isEmpty())
        msgAlerta(m_volume.mensagem);
}

void TfrmFracionamentoEsp::btnSalvarClick()
{
    // Without an accepted bag, or during another filter or save, the click does nothing.
    if (!m_aceita || m_ocupado)
        return;
    m_ocupado = true;
    const auto fim = qScopeGuard([this] { m_ocupado = false; });
    const OpcaoEsp op = opcao();
    EntradaEsp e;
    // Sistema Fechado checked means a closed system; reinicia makes Sistema Aberto the default.
    e.sistemaFechado = S2->isChecked();
    if (op == OpcaoEsp::Pediatrico) {
        e.volumePediatrico = edtVolume2->text().trimmed().toInt();
    } else {
        calculaVolume();   // the volume saved is always the one of the weight on screen
        e.peso = edtPeso->text().trimmed().toInt();
        e.calculado = m_volume;
    }
    // Focus moves with OtherFocusReason, which the event filter ignores, so leaving the weight
    // here does not queue a second calculation on top of the one above.
    CodProduto->setFocus();
    if (!msgConfirma(confirmacaoFracEsp(op)))
        return;

    PlanoEsp plano;
    try {
        // planejaFracEsp reads the server time and can throw DbError, which aborts with the
        // not-performed message and a reset.
        plano = planejaFracEsp(op, m_fonte, e, DM->DataHoraServidor());
    } catch (const db::DbError &err) {
        qCWarning(lcDb) << "server clock:" << err.text();
        msgAlerta(dbErrorMessage(err, kMsgFracNaoRealizado, WriteKind::Save, true));
        reinicia();
        return;
    }
    // A refused plan either rejects the bag itself, resetting the form, or sends focus back to the
    // weight or the paediatric volume for correction.
    if (!plano.ok) {
        msgAlerta(plano.mensagem);
        if (plano.fonteRecusada) {
            reinicia();
        } else if (plano.focoPeso) {
            edtPeso->setFocus();
            edtPeso->selectAll();
        } else {
            edtVolume2->setFocus();
            edtVolume2->selectAll();
        }
        return;
    }
    // Copies are taken before writing because reinicia clears m_fonte, and the bag number is
    // needed for the labels afterwards.
    const FonteEsp fonte = m_fonte;
    const int operador = DM->CodUsuarioLogado;
    const QDate data = DM->DataSistema;
    QList<int> codigos;
    const bool gravou = guardedWrite(DM->Transacao1, kMsgFracNaoRealizado,
                                     [&] { codigos = GravaFracionamentoEsp(DM->Transacao1, fonte, plano, operador, data); },
                                     WriteKind::Save, true);
    // The form is reset whether or not the write succeeded.
    reinicia();
    if (!gravou)
        return;
    msgAviso(kMsgFracRealizado);
    imprimeEtiquetas(fonte.nBolsa, codigos);   // after the commit
    // A second reset after printing closes the label again and puts focus back on the code field.
    reinicia();
}

void TfrmFracionamentoEsp::imprimeEtiquetas(int nBolsa, const QList<int> &codigos)
{
    for (int cod : codigos) {
        try {
            // A code whose label data is not found, or whose read fails, is skipped, and the
            // remaining codes are still printed.
            if (!etiqueta->abre(nBolsa, cod))
                continue;   // not found: nothing printed
        } catch (const db::DbError &e) {
            qCWarning(lcDb) << "special fractionation label read:" << e.text();
            continue;
        }
        etiqueta->imprime();
    }
    // Closed once, after the last label.
    etiqueta->fecha();
    // back to this window for the next bag
    activateWindow();
    raise();
}

void TfrmFracionamentoEsp::btnDesistirClick()
{
    // Giving up only resets the form; this window writes only from btnSalvarClick.
    if (m_ocupado)
        return;
    reinicia();
}
