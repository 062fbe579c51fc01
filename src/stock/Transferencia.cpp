/*
 * Runs the window that sends one unit to an agency as a transfer, reservation or return.
 * verificaFiltroTransferencia checks the filter (agency and operation) before anything is read.
 * leBolsa then reads the bag into m_bolsa, the panel shows it, and verificaBolsaTransferencia
 * decides whether it may move. An accepted bag locks the filter and enables Confirmar. confirma
 * asks, builds a MovimentoTransferencia from the combos and the values read, and hands it to
 * RegistraTransferencia; desiste brings back the empty filter. confirma does nothing until
 * localiza has filled m_bolsa.
 */
#include "Transferencia.h"
#include "EstoqueBanco.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/Log.h"
#include "db/Query.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace estoque;

TfrmTransferencia::TfrmTransferencia(QWidget *parent) : WindowBase(parent)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmTransferencia"));
    setWindowTitle(QStringLiteral("Transferência de Estoque"));
    auto *lay = new QVBoxLayout(this);

    grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
    auto *gf = new QGridLayout(grpFiltro);
    BolsaProduto = campoNumero(grpFiltro, QStringLiteral("BolsaProduto"));
    BolsaColeta = campoNumero(grpFiltro, QStringLiteral("BolsaColeta"));
    cboAgencia = new QComboBox(grpFiltro);
    cboAgencia->setObjectName(QStringLiteral("cboAgencia"));
    cboAgencia->setMinimumWidth(240);
    cboOperacao = new QComboBox(grpFiltro);
    cboOperacao->setObjectName(QStringLiteral("cboOperacao"));
    // The blank first entry stands for no operation chosen; the texts after it are the ones
    // verificaFiltroTransferencia and verificaBolsaTransferencia receive.
    cboOperacao->addItem(QString());
    cboOperacao->addItems(operacoesTransferencia());
    btnLocalizar = botaoComando(QStringLiteral("F2 - Localizar"), 1, grpFiltro, QStringLiteral("btnLocalizar"));
    gf->addWidget(new QLabel(QStringLiteral("Bolsa Produto"), grpFiltro), 0, 0);
    gf->addWidget(BolsaProduto, 0, 1);
    gf->addWidget(new QLabel(QStringLiteral("Bolsa Coleta"), grpFiltro), 0, 2);
    gf->addWidget(BolsaColeta, 0, 3);
    gf->addWidget(new QLabel(QStringLiteral("Agência"), grpFiltro), 1, 0);
    gf->addWidget(cboAgencia, 1, 1, 1, 3);
    gf->addWidget(new QLabel(QStringLiteral("Tipo Opereção"), grpFiltro), 2, 0);
    gf->addWidget(cboOperacao, 2, 1);
    gf->addWidget(btnLocalizar, 2, 3);
    lay->addWidget(grpFiltro);
    painel.cria(this, lay, false);

    auto *barra = new QHBoxLayout;
    btnConfirmar = botaoComando(QStringLiteral("Confirmar"), 0, this, QStringLiteral("btnConfirmar"));
    btnConfirmar->setFocusPolicy(Qt::StrongFocus);
    btnDesistir = botaoComando(QStringLiteral("Desistir"), 0, this, QStringLiteral("btnDesistir"));
    barra->addStretch();
    barra->addWidget(btnConfirmar);
    barra->addWidget(btnDesistir);
    lay->addLayout(barra);
    resize(660, 560);

    // the shared list of agencies, by name
    cboAgencia->addItem(QString(), 0);
    // Each agency item carries CODAGENCIA as its data and ID_UND_TRANSF under UserRole + 1, which
    // agencia() reads back. The blank first item gives code 0 and, having no UserRole + 1 data,
    // unit 0, meaning none chosen.
    db::Dataset &ag = DM->qrCboAgencias;
    try {
        // An already open dataset is reopened, so a list shared with other windows shows the
        // agencies as they are now.
        ag.isOpen() ? ag.reopen() : ag.open();
        ag.fetchAll();
        for (int r = 0; r < ag.rowCount(); ++r) {
            const int i = ag.fieldIndex(QStringLiteral("CODAGENCIA"));
            cboAgencia->addItem(ag.valueAt(r, ag.fieldIndex(QStringLiteral("AGENCIA"))).toString(), ag.valueAt(r, i));
            cboAgencia->setItemData(cboAgencia->count() - 1, ag.valueAt(r, ag.fieldIndex(QStringLiteral("ID_UND_TRANSF"))),
                                    Qt::UserRole + 1);
        }
    } catch (const db::DbError &e) {
        // A failed read is only logged, and the window still opens with just the blank agency
        // entry.
        qCWarning(lcDb) << "transfer agencies:" << e.text();
    }

    connect(btnLocalizar, &QPushButton::clicked, this, &TfrmTransferencia::localiza);
    connect(btnConfirmar, &QPushButton::clicked, this, &TfrmTransferencia::confirma);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmTransferencia::desiste);
    bindKey(Qt::Key_F2, btnLocalizar);
    enterAsTab();
    // Leaving Bolsa Coleta can start the search by itself; see eventFilter.
    BolsaColeta->installEventFilter(this);
    // Starts in the empty-filter state: numbers at 0, Confirmar and Desistir off.
    desiste();
}

TfrmTransferencia::~TfrmTransferencia() = default;

// Builds the agency from the current combo item: code, shown name and transfusion unit, each 0 for
// the blank entry.
Agencia TfrmTransferencia::agencia() const
{
    return {cboAgencia->currentData().toInt(), cboAgencia->currentText(),
            cboAgencia->currentData(Qt::UserRole + 1).toInt()};
}

// Leaving Bolsa Coleta with both numbers above zero queues localiza rather than calling it, so the
// search runs after the focus change has finished. The m_localizando flag and the enabled
// Localizar button keep it from starting while a search or its messages are under way, or after a
// bag was accepted.
bool TfrmTransferencia::eventFilter(QObject *watched, QEvent *event)
{
    if (saindoDoCampo(watched, event, BolsaColeta) && !m_localizando && btnLocalizar->isEnabled()
        && BolsaProduto->text().toInt() > 0 && BolsaColeta->text().toInt() > 0)
        QMetaObject::invokeMethod(this, &TfrmTransferencia::localiza, Qt::QueuedConnection);
    return WindowBase::eventFilter(watched, event);
}

// Takes the Foco as an int and casts it back; Nenhum leaves the focus where it is.
void TfrmTransferencia::aplicaFoco(int foco)
{
    using F = DecisaoTransferencia::Foco;
    switch (F(foco)) {
    case F::Agencia: cboAgencia->setFocus(); break;
    case F::Operacao: cboOperacao->setFocus(); break;
    case F::BolsaProduto:
        BolsaProduto->setFocus();
        BolsaProduto->selectAll();
        break;
    case F::Nenhum: break;
    }
}

void TfrmTransferencia::localiza()
{
    // Guards against re-entry: a message box shown below can take focus out of Bolsa Coleta and
    // queue another search.
    if (m_localizando || !btnLocalizar->isEnabled())
        return;
    m_localizando = true;
    // Clears the flag on every return path below.
    const auto fim = qScopeGuard([this] { m_localizando = false; });
    const Agencia ag = agencia();
    const QString op = cboOperacao->currentText();
    // The filter checks need no database, so a wrong agency or operation is reported before the
    // bag is read.
    DecisaoTransferencia d = verificaFiltroTransferencia(ag, op);
    if (d.acao != DecisaoTransferencia::Acao::Aceita) {
        msgAviso(d.mensagem);
        aplicaFoco(int(d.foco));
        return;
    }
    try {
        m_bolsa = leBolsa(DM->Transacao1, BolsaColeta->text().toInt(), BolsaProduto->text().toInt());
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "transfer read:" << e.text();
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // The panel shows or clears what was read before any verdict, so a refused bag stays on screen
    // next to its message.
    painel.mostra(m_bolsa);
    if (m_bolsa.isEmpty()) {
        msgAlerta(kMsgBolsaNaoEncontrada);
        aplicaFoco(int(DecisaoTransferencia::Foco::BolsaProduto));
        return;
    }
    // Only these five columns feed the bag checks; DM->IdUnidadeTransfusional goes in as the local
    // unit.
    const BolsaTransferencia b {m_bolsa.value(QStringLiteral("ID_UND_TRANSF")).toInt(),
                                m_bolsa.value(QStringLiteral("CODMOTIVODOACAO")).toInt(),
                                m_bolsa.value(QStringLiteral("LIBERACAO2")).toInt(),
                                m_bolsa.value(QStringLiteral("SITUACAO")).toString(),
                                m_bolsa.value(QStringLiteral("SAIDA_ESTOQUE")).toDateTime()};
    d = verificaBolsaTransferencia(ag, op, b, DM->IdUnidadeTransfusional);
    if (d.acao != DecisaoTransferencia::Acao::Aceita) {
        d.alerta ? msgAlerta(d.mensagem) : msgAviso(d.mensagem);
        // RecusaReinicia forgets the bag and resets the numbers; Recusa keeps them and moves focus
        // to the field the decision names.
        if (d.acao == DecisaoTransferencia::Acao::RecusaReinicia)
            desiste();
        else
            aplicaFoco(int(d.foco));
        return;
    }
    // Locking the filter keeps the checked agency and operation fixed, because confirma reads both
    // again from the combos.
    btnLocalizar->setEnabled(false);
    grpFiltro->setEnabled(false);
    btnConfirmar->setEnabled(true);
    btnDesistir->setEnabled(true);
    btnConfirmar->setFocus();
}

void TfrmTransferencia::confirma()
{
    if (m_bolsa.isEmpty())
        return;
    const Agencia ag = agencia();
    const QString op = cboOperacao->currentText();
    // A transfusion unit as agency adds a confirmation before the operation's own question;
    // declining either one keeps the bag selected.
    if (ag.ehUnidade() && !msgConfirma(kMsgConfirmaEntreUnidades))
        return;
    if (!msgConfirma(perguntaTransferencia(op, ag.nome)))
        return;
    // The movement carries the situation, unit and storage equipment as localiza read them, with
    // the logged-in operator and the working date.
    MovimentoTransferencia m;
    m.codEstoque = m_bolsa.value(QStringLiteral("CODESTOQUE")).toInt();
    m.agencia = ag;
    m.operacao = op;
    m.situacaoLida = m_bolsa.value(QStringLiteral("SITUACAO")).toString();
    m.unidadeLida = m_bolsa.value(QStringLiteral("ID_UND_TRANSF")).toInt();
    m.equipamentoLido = m_bolsa.value(QStringLiteral("ID_EQUIPAMENTO_ESTOQUE"));
    m.operador = DM->CodUsuarioLogado;
    m.data = DM->DataSistema;
    gravaComErro(DM->Transacao1, [&] { RegistraTransferencia(DM->Transacao1, m); });
    // After the write attempt the window goes back to the empty filter.
    desiste();
}

void TfrmTransferencia::desiste()
{
    // Resets to the start: no bag, an empty panel, the filter open, and both numbers at 0 with
    // Bolsa Produto selected so typing replaces the 0.
    m_bolsa.clear();
    painel.limpa();
    grpFiltro->setEnabled(true);
    btnLocalizar->setEnabled(true);
    btnConfirmar->setEnabled(false);
    btnDesistir->setEnabled(false);
    BolsaProduto->setText(QStringLiteral("0"));
    BolsaColeta->setText(QStringLiteral("0"));
    BolsaProduto->setFocus();
    BolsaProduto->selectAll();
}
