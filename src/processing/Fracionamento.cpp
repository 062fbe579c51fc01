/*
 * A window that takes a bag number, loads the donation and its stock rows, and lets the operator
 * choose a split. The split writes the component rows in Transacao3; saving then concludes the
 * donation and prints the labels. btnFiltrarClick fills bolsa and the read-only collection fields.
 * divide checks the tray, the extractor and the split rules, builds a PedidoFracionamento and
 * calls FracionaDoacao, setting m_pendente. btnSalvarClick runs the claim and the conclusion
 * through guardedWrite. btnDesistirClick and discardEdits roll Transacao3 back. estadoFiltro and
 * estadoComponentes switch the enabled buttons between reading a bag and working on its
 * components.
 */
#include "Fracionamento.h"
#include "core/LeituraBolsa.h"
#include "FracionamentoBanco.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"
#include "db/Log.h"
#include "db/Query.h"
#include "laboratory/LaboratorioBanco.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kMsgBolsaInvalida =
    QStringLiteral("Num. de Bolsa invalido, ou bolsa não disponível para triagem!");
const QString kMsgNaoRecepcionada =
    QStringLiteral("Atenção! Bolsa não recepcionada pelo setor!\rNão será possível prosseguir.");
const QString kMsgErroSalvar = QStringLiteral("Erro ao salvar dados! Favor tentar novamente.");

// The field is read-only and takes no focus, so keyboard focus never stops on the collection
// display.
QLineEdit *leitura(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}
} // namespace

// etiquetas works on Transacao3, the transaction the split writes into, so its stock query sees
// rows that are not yet committed.
TfrmFracionamento::TfrmFracionamento(QWidget *parent) : WindowBase(parent), etiquetas(DM->Transacao3)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmFracionamento"));
    setWindowTitle(QStringLiteral("Fracionamento - Rotina 1"));

    // filter
    auto *grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
    auto *gf = new QHBoxLayout(grpFiltro);
    rbNBolsa = new QRadioButton(QStringLiteral("No Bolsa"), grpFiltro);
    rbNBolsa->setObjectName(QStringLiteral("rbNBolsa"));
    rbNBolsa->setChecked(true);
    rbNBolsa->setFocusPolicy(Qt::NoFocus);
    NBolsa = new QLineEdit(grpFiltro);
    NBolsa->setObjectName(QStringLiteral("NBolsa"));
    // Accepts digits only, from 0 to 999999999, so any typed value fits in an int.
    NBolsa->setValidator(new QIntValidator(0, 999999999, NBolsa));
    aceitaIdentificacaoBolsa(NBolsa);
    NBolsa->setMaximumWidth(140);
    btnFiltrar = botaoComando(QStringLiteral("Filtrar"), 1, grpFiltro, QStringLiteral("btnFiltrar"));
    btnFiltrar->setToolTip(QStringLiteral("F4 - Filtrar"));
    gf->addWidget(new QLabel(QStringLiteral("Nº Bolsa:"), grpFiltro));
    gf->addWidget(NBolsa);
    gf->addWidget(rbNBolsa);
    gf->addWidget(btnFiltrar);
    gf->addStretch();

    // the collection
    auto *grpInfo = new QGroupBox(QStringLiteral("Informações da Coleta"), this);
    auto *gi = new QGridLayout(grpInfo);
    edtDoador = leitura(grpInfo, QStringLiteral("edtDoador"));
    edtSegBolsa = leitura(grpInfo, QStringLiteral("edtSegBolsa"));
    edtCadeira = leitura(grpInfo, QStringLiteral("edtCadeira"));
    edtHemomix = leitura(grpInfo, QStringLiteral("edtHemomix"));
    edtNumSerie = leitura(grpInfo, QStringLiteral("edtNumSerie"));
    gi->addWidget(new QLabel(QStringLiteral("Doador:"), grpInfo), 0, 0);
    gi->addWidget(edtDoador, 0, 1, 1, 5);
    gi->addWidget(new QLabel(QStringLiteral("Seg. Bolsa:"), grpInfo), 1, 0);
    gi->addWidget(edtSegBolsa, 1, 1);
    gi->addWidget(new QLabel(QStringLiteral("Cadeira:"), grpInfo), 1, 2);
    gi->addWidget(edtCadeira, 1, 3);
    gi->addWidget(new QLabel(QStringLiteral("Hemomix:"), grpInfo), 2, 0);
    gi->addWidget(edtHemomix, 2, 1);
    gi->addWidget(new QLabel(QStringLiteral("Nº Serie:"), grpInfo), 2, 2);
    gi->addWidget(edtNumSerie, 2, 3);

    // the components
    auto *grpFrac = new QGroupBox(QStringLiteral("Fracionamento"), this);
    auto *gfr = new QGridLayout(grpFrac);
    lstOpcoes = new QListWidget(grpFrac);
    lstOpcoes->setObjectName(QStringLiteral("lstOpcoes"));
    lstOpcoes->setFocusPolicy(Qt::NoFocus);
    // A failed product query is only logged, so the window still opens. The options list then
    // keeps whatever items were added before the error.
    try {
        if (!DM->qrProdutos.isOpen())
            DM->qrProdutos.open();
        // All rows are fetched before rowCount is read. The PRODUTO column index is looked up
        // once, outside the loop.
        DM->qrProdutos.fetchAll();
        const int col = DM->qrProdutos.fieldIndex(QStringLiteral("PRODUTO"));
        for (int i = 0; i < DM->qrProdutos.rowCount(); ++i)
            lstOpcoes->addItem(DM->qrProdutos.valueAt(i, col).toString());
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "product list:" << e.text();
    }
    grdProdutos = new QTableView(grpFrac);
    grdProdutos->setObjectName(QStringLiteral("grdProdutos"));
    // The grid reads etiquetas.qrFracEstoque directly, so its rows are whatever the last
    // etiquetas.abre loaded.
    m_modelo = new db::DatasetModel(&etiquetas.qrFracEstoque, this);
    m_modelo->setColumns({{QStringLiteral("CODESTOQUE"), QStringLiteral("Código")},
                          {QStringLiteral("PRODUTOS"), QStringLiteral("Produto")},
                          {QStringLiteral("SITUACAO"), QStringLiteral("Situação")},
                          {QStringLiteral("VALIDADE"), QStringLiteral("Validade")}});
    grdProdutos->setModel(m_modelo);
    configuraGrade(grdProdutos);
    grdProdutos->setFocusPolicy(Qt::NoFocus);
    grdProdutos->horizontalHeader()->setStretchLastSection(true);
    gfr->addWidget(new QLabel(QStringLiteral("Opções"), grpFrac), 0, 0);
    gfr->addWidget(new QLabel(QStringLiteral("Produtos"), grpFrac), 0, 1);
    gfr->addWidget(lstOpcoes, 1, 0);
    gfr->addWidget(grdProdutos, 1, 1);
    gfr->setColumnStretch(1, 2);

    // the splits
    auto *grpOpcoes = new QGroupBox(QStringLiteral("Opções"), this);
    auto *go = new QGridLayout(grpOpcoes);
    btnSangueTotal = botaoComando(QStringLiteral("F5 - Sangue Total"), 1, grpOpcoes, QStringLiteral("btnSangueTotal"));
    btnChPf = botaoComando(QStringLiteral("F6 - CH + PF"), 1, grpOpcoes, QStringLiteral("btnChPf"));
    btnChPfCp = botaoComando(QStringLiteral("F7 - CH + PF + CP"), 1, grpOpcoes, QStringLiteral("btnChPfCp"));
    btnCpAferese = botaoComando(QStringLiteral("F8 - CP p/ Aférese"), 1, grpOpcoes, QStringLiteral("btnCpAferese"));
    Quant_Plaquetas = new QSpinBox(grpOpcoes);
    Quant_Plaquetas->setObjectName(QStringLiteral("Quant_Plaquetas"));
    // The platelet count for a split is 1 or 2. divide puts it back to 1 after an apheresis split.
    Quant_Plaquetas->setRange(1, 2);
    Quant_Plaquetas->setValue(1);
    go->addWidget(btnSangueTotal, 0, 0);
    go->addWidget(btnChPf, 0, 1);
    go->addWidget(btnChPfCp, 1, 0);
    go->addWidget(btnCpAferese, 1, 1);
    go->addWidget(Quant_Plaquetas, 1, 2);

    auto *grpCacapa = new QGroupBox(QStringLiteral("Caçapa / Extrator"), this);
    auto *gc = new QHBoxLayout(grpCacapa);
    edtCacapa = new QSpinBox(grpCacapa);
    edtCacapa->setObjectName(QStringLiteral("edtCacapa"));
    // Tray 0 means none is chosen. divide refuses to run until a value from 1 to 4 is set.
    edtCacapa->setRange(0, 4);
    listaExtrador = new QListWidget(grpCacapa);
    listaExtrador->setObjectName(QStringLiteral("listaExtrador"));
    listaExtrador->addItems({QStringLiteral("Automático"), QStringLiteral("Manual")});
    listaExtrador->setMaximumHeight(52);
    gc->addWidget(edtCacapa);
    gc->addWidget(listaExtrador, 1);

    auto *barra = new QHBoxLayout;
    btnSalvar = botaoComando(QStringLiteral("F11 - Salvar"), 0, this, QStringLiteral("btnSalvar"));
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, this, QStringLiteral("btnDesistir"));
    btnSair = botaoComando(QStringLiteral("ALT+F4 - Sair"), 1, this, QStringLiteral("btnSair"));
    // The command buttons take no focus. They are reached by mouse or by the keys bound below, so
    // Enter-driven field navigation never lands on them.
    for (QPushButton *b : {btnSalvar, btnDesistir, btnSair}) {
        b->setFocusPolicy(Qt::NoFocus);
        barra->addWidget(b);
    }
    barra->addStretch();
    for (QPushButton *b : {btnFiltrar, btnSangueTotal, btnChPf, btnChPfCp, btnCpAferese})
        b->setFocusPolicy(Qt::NoFocus);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grpFiltro);
    lay->addWidget(grpInfo);
    lay->addWidget(grpFrac, 1);
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(grpOpcoes, 2);
    baixo->addWidget(grpCacapa, 1);
    lay->addLayout(baixo);
    lay->addLayout(barra);
    resize(760, 560);

    bindKey(Qt::Key_F5, btnSangueTotal);
    bindKey(Qt::Key_F6, btnChPf);
    bindKey(Qt::Key_F7, btnChPfCp);
    bindKey(Qt::Key_F11, btnSalvar);
    bindKey(Qt::Key_F12, btnDesistir);
    connect(btnFiltrar, &QPushButton::clicked, this, &TfrmFracionamento::btnFiltrarClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmFracionamento::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmFracionamento::btnDesistirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(btnSangueTotal, &QPushButton::clicked, this, [this] { divide(Divisao::SangueTotal); });
    connect(btnChPf, &QPushButton::clicked, this, [this] { divide(Divisao::ChPf); });
    connect(btnChPfCp, &QPushButton::clicked, this, [this] { divide(Divisao::ChPfCp); });
    connect(btnCpAferese, &QPushButton::clicked, this, [this] { divide(Divisao::CpAferese); });

    enterAsTab();
    // Enter in NBolsa is handled by eventFilter, which runs the filter.
    NBolsa->installEventFilter(this);
    estadoFiltro();
    // The field starts as "0", all selected, so the first digit typed replaces it.
    NBolsa->setText(QStringLiteral("0"));
    NBolsa->selectAll();
    NBolsa->setFocus();
}

TfrmFracionamento::~TfrmFracionamento()
{
    // Components split but not saved are rolled back when the window is destroyed.
    if (m_pendente)
        discardEdits();
    etiquetas.fecha();
}

bool TfrmFracionamento::hasPendingEdits() const { return m_pendente; }

void TfrmFracionamento::discardEdits()
{
    // The stock rows are closed before the rollback, so the grid does not keep showing rows the
    // rollback undoes.
    etiquetas.fecha();
    try {
        DM->Transacao3.rollback();
    } catch (const db::DbError &e) {
        // A failing rollback is only logged. m_pendente is cleared either way.
        qCWarning(lcDb) << "rollback:" << e.text();
    }
    m_pendente = false;
}

bool TfrmFracionamento::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NBolsa && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed even when filtering is disabled, so it never moves focus away from
        // NBolsa.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (btnFiltrar->isEnabled())
                btnFiltrarClick();
            return true;
        }
    }
    return WindowBase::eventFilter(watched, event);
}

void TfrmFracionamento::estadoFiltro()
{
    btnFiltrar->setEnabled(true);
    btnSalvar->setEnabled(false);
    btnDesistir->setEnabled(false);
    NBolsa->setEnabled(true);
}

void TfrmFracionamento::estadoComponentes()
{
    btnFiltrar->setEnabled(false);
    btnSalvar->setEnabled(true);
    btnDesistir->setEnabled(true);
}

void TfrmFracionamento::fechaBolsa()
{
    // Resetting bolsa sets lida to false, so divide does nothing until another bag is read.
    bolsa = Bolsa();
    etiquetas.fecha();
    for (QLineEdit *e : {edtDoador, edtSegBolsa, edtCadeira, edtHemomix, edtNumSerie})
        e->clear();
    NBolsa->setEnabled(true);
    NBolsa->setText(QStringLiteral("0"));
    NBolsa->selectAll();
    NBolsa->setFocus();
}

void TfrmFracionamento::btnFiltrarClick()
{
    // The tray goes back to 0 on every filter, forcing a new tray choice for each bag.
    edtCacapa->setValue(0);
    const int nBolsa = numeroBolsaLido(NBolsa->text());
    try {
        // Donations with SColeta 'AG' are excluded, so such a bag reads as invalid. The left join
        // keeps bags that have no Hemomix.
        db::Query q(DM->Transacao3,
                    QStringLiteral("select d.*, p.Nome, h.Hemomix, h.Numero_Serie from Doacoes d "
                                   "inner join PacienteDoador p on p.Controle = d.CodDoador "
                                   "left join Hemomix h on h.Id_Hemomix = d.Id_Hemomix "
                                   "where d.SColeta <> 'AG' and d.NBolsa = :xNBolsa"));
        q.bind(QStringLiteral("xNBolsa"), nBolsa).open();
        // A number of zero or less and a missing row both show the invalid-bag message and close
        // the bag. The query still runs in the first case.
        if (nBolsa <= 0 || q.eof()) {
            msgAviso(kMsgBolsaInvalida);
            fechaBolsa();
            return;
        }
        bolsa = Bolsa();
        bolsa.lida = true;
        bolsa.controle = q.value(QStringLiteral("CONTROLE")).toInt();
        bolsa.nBolsa = q.value(QStringLiteral("NBOLSA")).toInt();
        bolsa.dataDoacao = q.value(QStringLiteral("DATADOACAO")).toDate();
        bolsa.dataColeta = q.value(QStringLiteral("DATA_COLETA")).toDateTime();
        bolsa.codMotivoDoacao = q.value(QStringLiteral("CODMOTIVODOACAO")).toInt();
        // Both flags are true only for exactly "S". Any other text, or null, gives false.
        bolsa.autoExcluida = q.value(QStringLiteral("AUTOEXCLUSAO")).toString() == QLatin1String("S");
        bolsa.segundaAmostra = q.value(QStringLiteral("SEGUNDAAMOSTRA")).toString() == QLatin1String("S");
        bolsa.sFracionamento = q.value(QStringLiteral("SFRACIONAMENTO")).toString();
        // Any non-null reception stamp counts as received.
        bolsa.recebida = !q.value(QStringLiteral("RECEPCAO_FRACIONAMENTO")).isNull();
        edtDoador->setText(q.value(QStringLiteral("NOME")).toString());
        edtSegBolsa->setText(q.value(QStringLiteral("BOLSASEGUIMENTO")).toString());
        edtCadeira->setText(q.value(QStringLiteral("COLCADEIRA")).toString());
        edtHemomix->setText(q.value(QStringLiteral("HEMOMIX")).toString());
        edtNumSerie->setText(q.value(QStringLiteral("NUMERO_SERIE")).toString());
        q.close();

        // Only a bag with fractionation status "AG" must have been received. Every other status
        // skips this check.
        if (bolsa.sFracionamento == QLatin1String("AG") && !bolsa.recebida) {
            msgAlerta(kMsgNaoRecepcionada);
            fechaBolsa();
            return;
        }
        // The stock rows are loaded before the status branch, so the grid shows existing
        // components. Whether rows exist decides whether Save and Cancel are enabled. With no
        // rows, both stay disabled until divide runs.
        const bool temEstoque = etiquetas.abre(bolsa.controle);
        // Any status other than "L" keeps the bag open for a split, with the filter and the number
        // field locked. "L" only offers the label reprint below.
        if (bolsa.sFracionamento != QLatin1String("L")) {
            btnFiltrar->setEnabled(false);
            NBolsa->setEnabled(false);
            if (temEstoque)
                estadoComponentes();
            edtCacapa->setFocus();
            return;
        }
        // already fractionated: only its labels again
        if (msgConfirma(QStringLiteral("Atenção! Fracionamento já lançado para Bolsa nº [") + QString::number(nBolsa)
                        + QStringLiteral("].") + QStringLiteral("\r") + QStringLiteral("Deseja Re-Imprimir Etiquetas?")))
            imprimeEtiquetas();
        // Whatever the reprint answer, the bag is closed afterwards and the window returns to
        // reading a number.
        fechaBolsa();
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "fractionation bag:" << e.text();
        // On a database error the message text comes from dbErrorMessage, with the invalid-bag
        // message as its fallback. The window then returns fully to the filter phase.
        msgAlerta(dbErrorMessage(e, kMsgBolsaInvalida));
        fechaBolsa();
        estadoFiltro();
    }
}

void TfrmFracionamento::divide(Divisao d)
{
    // The tray and extractor checks run before the bag check, so their messages appear even when
    // no bag is loaded.
    if (edtCacapa->value() == 0) {
        msgAlerta(QStringLiteral("Por favor, Selecione uma caçapa."));
        edtCacapa->setFocus();
        return;
    }
    // A current item alone is not enough: it must also be selected.
    if (!listaExtrador->currentItem() || !listaExtrador->currentItem()->isSelected()) {
        msgAlerta(QStringLiteral("Por favor, Selecione um Extator."));
        listaExtrador->setFocus();
        return;
    }
    if (!bolsa.lida)
        return;
    // Expiry base and product list are built from dec.efetiva, not from d. d itself only decides
    // whether the platelet count is reset afterwards.
    const DecisaoDivisao dec = decideDivisao(d, bolsa.codMotivoDoacao, bolsa.autoExcluida);
    if (dec.recusada) {
        msgAlerta(dec.mensagem);
        return;
    }
    if (dec.perguntaAutologa && !msgConfirma(kMsgAutologa))
        return;
    if (!dec.aviso.isEmpty())
        msgAviso(dec.aviso);

    PedidoFracionamento p;
    try {
        // A positive QuantidadeEstoque for the donation ends the split here, with no message and
        // no write.
        if (QuantidadeEstoque(DM->Transacao3, bolsa.controle) > 0)
            return;
        p.controle = bolsa.controle;
        p.sFracionamentoLido = bolsa.sFracionamento;
        p.operador = DM->CodUsuarioLogado;
        p.dataSistema = DM->DataSistema;
        p.horaServidor = DM->HoraServidor();
        p.base = dataBaseValidade(dec.efetiva, bolsa.codMotivoDoacao, bolsa.dataDoacao, bolsa.dataColeta);
        p.produtos = produtosDaDivisao(dec.efetiva, Quant_Plaquetas->value());
        p.cacapa = edtCacapa->value();
        p.extrator = listaExtrador->currentItem()->text();
        // Because of the && short-circuit, ExameHIVAlterado is queried only for second-sample
        // bags.
        p.situacao = situacaoInicial(bolsa.segundaAmostra,
                                     bolsa.segundaAmostra && DM->ExameHIVAlterado(bolsa.controle));
    } catch (const db::DbError &e) {
        msgAlerta(dbErrorMessage(e, kMsgErroSalvar));
        return;
    }
    if (!p.base.isValid()) {
        // an apheresis bag without its collection time has no base for the expiry
        msgAlerta(QStringLiteral("Atenção! Bolsa sem data de coleta: não é possível calcular a validade dos "
                                 "componentes."));
        return;
    }
    try {
        // pending until "Salvar" commits it, but the trail names this window for it now
        JanelaDeclarada janela(DM->Transacao3);
        // m_pendente becomes true only after FracionaDoacao returns without throwing. The stock
        // rows are then reloaded so the grid shows the new components.
        FracionaDoacao(DM->Transacao3, p);
        m_pendente = true;
        etiquetas.abre(bolsa.controle);
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "fractionation:" << e.text();
        // On failure, discardEdits rolls the transaction back, and the window returns to the
        // filter phase with the bag closed.
        discardEdits();
        msgAlerta(dbErrorMessage(e, kMsgErroSalvar));
        fechaBolsa();
        estadoFiltro();
        return;
    }
    estadoComponentes();
    if (d == Divisao::CpAferese)
        Quant_Plaquetas->setValue(1);
    // Save follows at once, so every split goes straight to the save confirmation. Declining it
    // leaves the components pending, with Save and Cancel enabled.
    btnSalvarClick();
}

void TfrmFracionamento::btnSalvarClick()
{
    // Saving needs loaded stock rows. An open query with no rows is refused in the same way as a
    // closed one.
    if (!etiquetas.qrFracEstoque.isOpen() || etiquetas.qrFracEstoque.isEmpty()) {
        msgAviso(QStringLiteral("Campos não Preenchidos!"));
        return;
    }
    if (!msgConfirma(QStringLiteral("Atenção! Deseja relamente Salvar")))
        return;
    const int controle = bolsa.controle;
    const bool ok = guardedWrite(DM->Transacao3, kMsgErroSalvar, [&] {
        if (!m_pendente)   // components stored before without the claim: it is made now
            ReivindicaFracionamento(DM->Transacao3, controle, bolsa.sFracionamento, DM->CodUsuarioLogado,
                                    DM->DataSistema);
        ConcluiDoacao(DM->Transacao3, controle);
    });
    // m_pendente is cleared after either outcome. Labels are printed only when the write reported
    // success.
    m_pendente = false;
    if (ok) {
        // the labels of the components now stored
        try {
            // The stock rows are read again after the write, so the labels show the rows as
            // stored.
            if (etiquetas.abre(controle))
                imprimeEtiquetas();
        } catch (const db::DbError &e) {
            msgAlerta(dbErrorMessage(e, kMsgErroSalvar));
        }
    }
    // After a save, whether it succeeded or not, the bag is closed, the tray is reset and the
    // window returns to the filter phase.
    fechaBolsa();
    edtCacapa->setValue(0);
    estadoFiltro();
    NBolsa->setFocus();
}

void TfrmFracionamento::btnDesistirClick()
{
    // Cancel rolls back any pending split before clearing the bag, so closing the rows never
    // leaves uncommitted components behind.
    discardEdits();
    fechaBolsa();
    estadoFiltro();
}

void TfrmFracionamento::imprimeEtiquetas()
{
    // Printing is skipped silently when no stock rows are loaded. The result of etiquetas.imprime
    // is not checked.
    if (!etiquetas.qrFracEstoque.isOpen() || etiquetas.qrFracEstoque.isEmpty())
        return;
    etiquetas.imprime();
}
