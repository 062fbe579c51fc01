/*
 * Window that puts a bag of this transfusion unit into storage equipment, moves it to another
 * piece of equipment, or takes it out. The constructor builds the operation radio group, the two
 * number fields and the read-only display groups. It loads the unit's equipment into the combo and
 * wires the signals. executa reads the bag by its two numbers and shows it, then lets
 * decideManutencao accept or refuse the chosen operation. After a confirmation it runs
 * MovimentaArmazenamento inside gravaComErro. limpa blanks the display after a successful write
 * and whenever the operation changes.
 */
#include "ManutencaoEstoque.h"
#include "EstoqueBanco.h"
#include "PainelBolsa.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/Log.h"
#include "db/Query.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace estoque;

TfrmManutencao_Estoque::TfrmManutencao_Estoque(QWidget *parent) : WindowBase(parent)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmManutencao_Estoque"));
    setWindowTitle(QStringLiteral("Manutenção de Estoque"));
    auto *lay = new QVBoxLayout(this);

    auto *topo = new QHBoxLayout;
    auto *grpOp = new QGroupBox(QStringLiteral("Operação"), this);
    auto *lo = new QHBoxLayout(grpOp);
    rbEntrada = new QRadioButton(QStringLiteral("Entrada"), grpOp);
    rbTransferencia = new QRadioButton(QStringLiteral("Transferência"), grpOp);
    rbSaida = new QRadioButton(QStringLiteral("Saída"), grpOp);
    rbEntrada->setObjectName(QStringLiteral("rbEntrada"));
    rbTransferencia->setObjectName(QStringLiteral("rbTransferencia"));
    rbSaida->setObjectName(QStringLiteral("rbSaida"));
    auto *grupoOp = new QButtonGroup(this);
    for (QRadioButton *r : {rbEntrada, rbTransferencia, rbSaida}) {
        grupoOp->addButton(r);
        lo->addWidget(r);
    }
    rbEntrada->setChecked(true);
    topo->addWidget(grpOp);

    auto *grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
    auto *lf = new QHBoxLayout(grpFiltro);
    BolsaProduto = campoNumero(grpFiltro, QStringLiteral("BolsaProduto"));
    BolsaColeta = campoNumero(grpFiltro, QStringLiteral("BolsaColeta"));
    btnExecutar = new QPushButton(grpFiltro);
    btnExecutar->setObjectName(QStringLiteral("btnExecutar"));
    btnExecutar->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    btnExecutar->setToolTip(QStringLiteral("Localizar e executar"));
    lf->addWidget(new QLabel(QStringLiteral("Bolsa Produto"), grpFiltro));
    lf->addWidget(BolsaProduto);
    lf->addWidget(new QLabel(QStringLiteral("Bolsa Coleta"), grpFiltro));
    lf->addWidget(BolsaColeta);
    lf->addWidget(btnExecutar);
    topo->addWidget(grpFiltro);
    lay->addLayout(topo);

    auto *grpBolsa = new QGroupBox(QStringLiteral("Bolsa"), this);
    auto *gb = new QGridLayout(grpBolsa);
    // Each entry is "label|objectName": section 0 becomes the label text and section 1 the field's
    // object name.
    const std::pair<QString, QLineEdit **> campos[] = {
        {QStringLiteral("Nº Bolsa|NBOLSA"), &NBOLSA},     {QStringLiteral("Descrição|DESCRICAO"), &DESCRICAO},
        {QStringLiteral("Validade|VALIDADE"), &VALIDADE}, {QStringLiteral("Volume|VOLUME"), &VOLUME},
        {QStringLiteral("Seq.|SEQFRACIONA"), &SEQFRACIONA}, {QStringLiteral("Situação|SITUACAO"), &SITUACAO}};
    int i = 0;
    for (const auto &[r, alvo] : campos) {
        *alvo = campoLeitura(grpBolsa, r.section(QLatin1Char('|'), 1));
        // Fields go two per grid row. Example: i=3 lands at row 1, label in column 2, field in
        // column 3.
        gb->addWidget(new QLabel(r.section(QLatin1Char('|'), 0, 0), grpBolsa), i / 2, (i % 2) * 2);
        gb->addWidget(*alvo, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    lay->addWidget(grpBolsa);
    auto *grpArm = new QGroupBox(QStringLiteral("Armazenamento"), this);
    auto *ga = new QGridLayout(grpArm);
    EQUIPAMENTO = campoLeitura(grpArm, QStringLiteral("EQUIPAMENTO"));
    ENTRADA = campoLeitura(grpArm, QStringLiteral("ENTRADA"));
    SAIDA = campoLeitura(grpArm, QStringLiteral("SAIDA"));
    ga->addWidget(new QLabel(QStringLiteral("Equipamento"), grpArm), 0, 0);
    ga->addWidget(EQUIPAMENTO, 0, 1, 1, 3);
    ga->addWidget(new QLabel(QStringLiteral("Entrada"), grpArm), 1, 0);
    ga->addWidget(ENTRADA, 1, 1);
    ga->addWidget(new QLabel(QStringLiteral("Saída"), grpArm), 1, 2);
    ga->addWidget(SAIDA, 1, 3);
    lay->addWidget(grpArm);

    auto *linhaEq = new QHBoxLayout;
    listaEquipamento = new QComboBox(this);
    listaEquipamento->setObjectName(QStringLiteral("listaEquipamento"));
    listaEquipamento->setMinimumWidth(260);
    linhaEq->addWidget(new QLabel(QStringLiteral("Equipamento"), this));
    linhaEq->addWidget(listaEquipamento);
    linhaEq->addStretch();
    btnSair = botaoComando(QStringLiteral("Sair"), 1, this, QStringLiteral("btnSair"));
    linhaEq->addWidget(btnSair);
    lay->addLayout(linhaEq);
    resize(640, 420);

    // the equipment of this installation's unit, by name
    listaEquipamento->addItem(QString());
    // If the query fails, the error is only logged and the window still opens, with just the blank
    // entry in the combo.
    try {
        db::Query q(DM->Transacao1, QStringLiteral("select ID_EQUIPAMENTO, EQUIPAMENTO, BOLSA_TIPO from EQUIPAMENTO_ESTOQUE "
                                                   "where ID_UND_TRANSF = :xUnd order by EQUIPAMENTO"));
        q.bind(QStringLiteral("xUnd"), DM->IdUnidadeTransfusional);
        for (q.open(); !q.eof(); q.next()) {
            // The equipment id is stored as the item's Qt::UserRole data and BOLSA_TIPO under
            // UserRole+1. executa reads both back into EquipamentoEscolhido.
            listaEquipamento->addItem(q.value(1).toString(), q.value(0).toInt());
            listaEquipamento->setItemData(listaEquipamento->count() - 1, q.value(2).toString(), Qt::UserRole + 1);
        }
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "maintenance equipment:" << e.text();
    }

    // buttonToggled fires for the button being unchecked and for the one being checked, so testing
    // on makes limpa run once per change.
    connect(grupoOp, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (on)
            limpa();
    });
    connect(btnExecutar, &QPushButton::clicked, this, &TfrmManutencao_Estoque::executa);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    enterAsTab();
    // Starts with blank displays and both numbers at "0".
    limpa();
}

TfrmManutencao_Estoque::~TfrmManutencao_Estoque() = default;

Operacao TfrmManutencao_Estoque::operacao() const
{
    if (rbTransferencia->isChecked())
        return Operacao::Transferencia;
    if (rbSaida->isChecked())
        return Operacao::Saida;
    // Entrada is the fallback when neither of the other two buttons is checked.
    return Operacao::Entrada;
}

void TfrmManutencao_Estoque::mostra(const QVariantHash &b)
{
    NBOLSA->setText(b.value(QStringLiteral("NBOLSA")).toString());
    DESCRICAO->setText(b.value(QStringLiteral("DESCRICAO")).toString());
    // A missing key gives an invalid QDateTime, whose string is empty, so mostra({}) blanks every
    // field, dates included.
    VALIDADE->setText(b.value(QStringLiteral("VALIDADE")).toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    VOLUME->setText(b.value(QStringLiteral("VOLUME")).toString());
    SEQFRACIONA->setText(b.value(QStringLiteral("SEQFRACIONA")).toString());
    SITUACAO->setText(b.value(QStringLiteral("SITUACAO")).toString());
    EQUIPAMENTO->setText(b.value(QStringLiteral("EQUIPAMENTO")).toString());
    const QString f = QStringLiteral("dd/MM/yyyy hh:mm:ss");
    ENTRADA->setText(b.value(QStringLiteral("ENTRADA_ESTOQUE")).toDateTime().toString(f));
    SAIDA->setText(b.value(QStringLiteral("SAIDA_ESTOQUE")).toDateTime().toString(f));
}

void TfrmManutencao_Estoque::limpa()
{
    mostra({});
    BolsaProduto->setText(QStringLiteral("0"));
    BolsaColeta->setText(QStringLiteral("0"));
}

void TfrmManutencao_Estoque::executa()
{
    const int produto = BolsaProduto->text().toInt();
    const int coleta = BolsaColeta->text().toInt();
    QVariantHash b;
    try {
        // leBolsa takes the collection bag number first and the product number second.
        b = leBolsa(DM->Transacao1, coleta, produto);
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "maintenance read:" << e.text();
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // An empty hash means no row matched both numbers.
    if (b.isEmpty()) {
        mostra({});
        msgAlerta(kMsgBolsaNaoEncontrada);
        BolsaProduto->setFocus();
        BolsaProduto->selectAll();
        return;
    }
    mostra(b);
    ArmazenamentoLido lido;
    lido.idUnidade = b.value(QStringLiteral("ID_UND_TRANSF")).toInt();
    lido.situacao = b.value(QStringLiteral("SITUACAO")).toString();
    lido.equipamento = b.value(QStringLiteral("ID_EQUIPAMENTO_ESTOQUE"));
    lido.entrada = b.value(QStringLiteral("ENTRADA_ESTOQUE")).toDateTime();
    lido.saida = b.value(QStringLiteral("SAIDA_ESTOQUE")).toDateTime();
    // The blank first combo entry carries no data, so its id reads as 0. decideManutencao refuses
    // that for Entrada and Transferencia and asks for focus on the combo.
    const EquipamentoEscolhido eq {listaEquipamento->currentData().toInt(),
                                   listaEquipamento->currentData(Qt::UserRole + 1).toString()};
    const Operacao op = operacao();
    const DecisaoManutencao d =
        decideManutencao(op, {lido.idUnidade, lido.situacao, lido.entrada, lido.saida}, eq, DM->IdUnidadeTransfusional);
    if (!d.aceita) {
        msgAviso(d.mensagem);
        if (d.foco == DecisaoManutencao::Foco::Equipamento)
            listaEquipamento->setFocus();
        return;
    }
    if (!msgConfirma(QStringLiteral("Atenção! Confirma operação de manutenção de estoque?")))
        return;
    // The movement is written with the timestamp from DM->DataHoraServidor(). ok is true only when
    // the lambda returned normally and the guard committed.
    bool ok = gravaComErro(DM->Transacao1, [&] {
        MovimentaArmazenamento(DM->Transacao1, op, produto, lido, eq.id, DM->DataHoraServidor());
    });
    if (!ok)
        return;   // the window stays as it was
    // After a successful write the window resets for the next bag. The product number is selected
    // so typing replaces it.
    limpa();
    BolsaProduto->setFocus();
    BolsaProduto->selectAll();
}
