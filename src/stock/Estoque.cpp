/*
 * Builds the stock card window and drives its two queries. filtra turns the filter controls into a
 * FiltroResumo, fetches the summary rows through ResumoEstoque, keeps them in m_linhas and fills
 * the grid model, the chart and the totals bar from that one list. A click or Enter on a grid cell
 * calls mostraDetalhe, which maps the row back to m_linhas by index and the column to a blood type
 * by its header title, then reopens qrDetalhe with those parameters. The equipment list depends on
 * the chosen unit: changing the unit empties it, and entering the field reloads it.
 */
#include "Estoque.h"
#include "EstoqueBanco.h"
#include "GraficoEstoque.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Janelas.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"
#include "db/Log.h"
#include "db/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace estoque;

namespace {
// "Totais:" and the nine totals, each under its column of the summary grid.
class LinhaTotais : public QWidget {
public:
    // Keeps a label under each grid column by following the header: a resized section or a change
    // in the header's geometry repositions the labels, as do the bar's own resize and show events.
    LinhaTotais(QTableView *grade, QWidget *pai) : QWidget(pai), m_grade(grade)
    {
        m_rotulo = new QLabel(QStringLiteral("Totais:"), this);
        // One text line plus 8 pixels of padding; every label takes this full height.
        setFixedHeight(fontMetrics().height() + 8);
        QHeaderView *h = grade->horizontalHeader();
        connect(h, &QHeaderView::sectionResized, this, [this] { posiciona(); });
        connect(h, &QHeaderView::geometriesChanged, this, [this] { posiciona(); });
    }
    // Filled by the owner after construction; label i is placed under grid column i + 1, because
    // column 0 holds the "Totais:" caption.
    QList<QLabel *> valores;

protected:
    void resizeEvent(QResizeEvent *) override { posiciona(); }
    void showEvent(QShowEvent *) override { posiciona(); }

private:
    // Mirrors the header's layout. x is the section's position in the viewport, so the labels
    // follow horizontal scrolling, shifted by the frame width because the viewport sits inside the
    // frame. Each width is the section's width less a small margin, clamped at 0 for narrow
    // columns. Example: frame 1 and column 1 at viewport position 200, 46 wide, put label 0 at x
    // 201, 42 wide.
    void posiciona()
    {
        QHeaderView *h = m_grade->horizontalHeader();
        const int x0 = m_grade->frameWidth();
        m_rotulo->setGeometry(x0 + 4, 0, qMax(0, h->sectionSize(0) - 8), height());
        for (int i = 0; i < valores.size(); ++i) {
            const int c = i + 1;
            valores[i]->setGeometry(x0 + h->sectionViewportPosition(c), 0, qMax(0, h->sectionSize(c) - 4), height());
        }
    }
    QTableView *m_grade;
    QLabel *m_rotulo;
};
} // namespace

// The detail dataset works on DM->Transacao1, the same transaction that every other query of this
// window uses.
TfrmEstoque::TfrmEstoque(QWidget *parent) : WindowBase(parent), qrDetalhe(DM->Transacao1)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmEstoque"));
    setWindowTitle(QStringLiteral("Estoque"));

    auto *lay = new QVBoxLayout(this);
    auto *grpResumo = new QGroupBox(QStringLiteral("Resumo Estoque"), this);
    auto *lr = new QVBoxLayout(grpResumo);
    auto *filtros = new QHBoxLayout;
    ListaSituacao = new QComboBox(grpResumo);
    ListaSituacao->setObjectName(QStringLiteral("ListaSituacao"));
    // Editable so a situation can be typed as well as picked. NoInsert keeps typed text out of the
    // list, and the 15-character limit matches the width to which ResumoEstoque cuts the
    // situation.
    ListaSituacao->setEditable(true);
    ListaSituacao->setInsertPolicy(QComboBox::NoInsert);
    ListaSituacao->addItems(situacoesFicha());
    ListaSituacao->setCurrentText(QStringLiteral("Liberada"));
    ListaSituacao->lineEdit()->setMaxLength(15);
    ListaUnd_Transf = new QComboBox(grpResumo);
    ListaUnd_Transf->setObjectName(QStringLiteral("ListaUnd_Transf"));
    ListaUnd_Transf->setMinimumWidth(220);
    ListaEquipamentos = new QComboBox(grpResumo);
    ListaEquipamentos->setObjectName(QStringLiteral("ListaEquipamentos"));
    ListaEquipamentos->setMinimumWidth(160);
    chkMotivoDoacao = new QCheckBox(QStringLiteral("Exibir somente Aférese"), grpResumo);
    chkMotivoDoacao->setObjectName(QStringLiteral("chkMotivoDoacao"));
    btnFiltrar = botaoComando(QStringLiteral("F2 - Filtrar"), 1, grpResumo, QStringLiteral("btnFiltrar"));
    btnBaixa = botaoComando(QStringLiteral("F6 - Baixa de Estoque"), 1, grpResumo, QStringLiteral("btnBaixa"));
    filtros->addWidget(new QLabel(QStringLiteral("Situação"), grpResumo));
    filtros->addWidget(ListaSituacao);
    filtros->addWidget(new QLabel(QStringLiteral("Unidade Transfusional"), grpResumo));
    filtros->addWidget(ListaUnd_Transf);
    filtros->addWidget(new QLabel(QStringLiteral("Equipamento"), grpResumo));
    filtros->addWidget(ListaEquipamentos);
    filtros->addWidget(chkMotivoDoacao);
    filtros->addStretch();
    filtros->addWidget(btnFiltrar);
    filtros->addWidget(btnBaixa);
    lr->addLayout(filtros);

    // Ten columns: the product, one per blood-type title, and the row total. The nine numeric
    // columns get a fixed width, while the product column takes the rest.
    resumo = new QStandardItemModel(0, 10, this);
    QStringList titulos {QStringLiteral("Produto/Tipo Sangüíneo")};
    titulos << titulosTipagem() << QStringLiteral("Total");
    resumo->setHorizontalHeaderLabels(titulos);
    grdResumo = new QTableView(grpResumo);
    grdResumo->setObjectName(QStringLiteral("grdResumo"));
    grdResumo->setModel(resumo);
    grdResumo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResumo->setSelectionMode(QAbstractItemView::SingleSelection);
    grdResumo->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdResumo->verticalHeader()->hide();
    grdResumo->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 10; ++c)
        grdResumo->setColumnWidth(c, 46);
    grafico = new GraficoEstoque(grpResumo);
    auto *lado = new QSplitter(Qt::Horizontal, grpResumo);
    auto *colunaGrade = new QWidget(lado);
    auto *lg = new QVBoxLayout(colunaGrade);
    lg->setContentsMargins(0, 0, 0, 0);
    lg->addWidget(grdResumo, 1);
    // the totals under their own columns
    auto *barraTotais = new LinhaTotais(grdResumo, colunaGrade);
    // Eight type totals and the grand total, with tooltips repeating the header titles they sit
    // under.
    for (int i = 0; i < 9; ++i) {
        auto *l = new QLabel(QStringLiteral("0"), barraTotais);
        l->setObjectName(QStringLiteral("lblTotal%1").arg(i));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setToolTip(i < 8 ? titulosTipagem()[i] : QStringLiteral("Total"));
        lblTotais << l;
    }
    barraTotais->valores = lblTotais;
    lg->addWidget(barraTotais);
    lado->addWidget(colunaGrade);
    lado->addWidget(grafico);
    lado->setStretchFactor(0, 3);
    lado->setStretchFactor(1, 2);
    lr->addWidget(lado, 1);
    lay->addWidget(grpResumo, 3);

    auto *grpDetalhe = new QGroupBox(QStringLiteral("Detalhe Estoque"), this);
    auto *ld = new QVBoxLayout(grpDetalhe);
    auto *cab = new QHBoxLayout;
    auto rotulo = [&](const QString &texto, const QString &nome) {
        cab->addWidget(new QLabel(texto, grpDetalhe));
        auto *l = new QLabel(grpDetalhe);
        l->setObjectName(nome);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        cab->addWidget(l);
        cab->addSpacing(16);
        return l;
    };
    lblEstoque = rotulo(QStringLiteral("Estoque:"), QStringLiteral("lblEstoque"));
    lblProduto = rotulo(QStringLiteral("Produto.:"), QStringLiteral("lblProduto"));
    lblTipagem = rotulo(QStringLiteral("Tipagem Sangüínea:"), QStringLiteral("lblTipagem"));
    cab->addStretch();
    ld->addLayout(cab);
    qrDetalhe.setSelectSql(sqlDetalheEstoque());
    mdDetalhe = new db::DatasetModel(&qrDetalhe, this);
    mdDetalhe->setColumns({{QStringLiteral("NBOLSA"), QStringLiteral("Nº Bolsa")},
                           {QStringLiteral("CONTROLE"), QStringLiteral("Nº Doação")},
                           {QStringLiteral("DATADOACAO"), QStringLiteral("Data Doação")},
                           {QStringLiteral("VALIDADE"), QStringLiteral("Venc.")},
                           {QStringLiteral("EQUIPAMENTO"), QStringLiteral("Localização")},
                           {QStringLiteral("ENTRADA_ESTOQUE"), QStringLiteral("Entrada")},
                           {QStringLiteral("SAIDA_ESTOQUE"), QStringLiteral("Saída")}});
    grdDetalhe = new QTableView(grpDetalhe);
    grdDetalhe->setObjectName(QStringLiteral("grdDetalhe"));
    grdDetalhe->setModel(mdDetalhe);
    configuraGrade(grdDetalhe);
    ld->addWidget(grdDetalhe);
    lay->addWidget(grpDetalhe, 2);
    resize(980, 640);

    // the units, loaded once
    ListaUnd_Transf->addItem(QString(), 0);
    // A failed read is only logged: the window still opens, with the blank entry as the only unit.
    try {
        db::Query q(DM->Transacao1, QStringLiteral("select ID_UND_TRANSF, SIGLA, UND_TRANSF from UNIDADE_TRANSFUSIONAL "
                                                   "order by ID_UND_TRANSF"));
        for (q.open(); !q.eof(); q.next())
            ListaUnd_Transf->addItem(q.value(1).toString() + QStringLiteral(" - ") + q.value(2).toString(),
                                     q.value(0).toInt());
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "stock card units:" << e.text();
    }
    // Holds only the blank entry until a unit is chosen and the field is entered.
    ListaEquipamentos->addItem(QString(), 0);

    connect(btnFiltrar, &QPushButton::clicked, this, &TfrmEstoque::filtra);
    connect(btnBaixa, &QPushButton::clicked, this, &TfrmEstoque::abreBaixa);
    // Emptying the equipment list on every unit change keeps an equipment of the former unit from
    // staying in the filter.
    connect(ListaUnd_Transf, &QComboBox::currentIndexChanged, this, [this] {
        ListaEquipamentos->clear();
        ListaEquipamentos->addItem(QString(), 0);
    });
    connect(grdResumo, &QTableView::clicked, this,
            [this](const QModelIndex &i) { mostraDetalhe(i.row(), i.column()); });
    bindKey(Qt::Key_F2, btnFiltrar);
    bindKey(Qt::Key_F6, btnBaixa);
    enterAsTab();
    // Through eventFilter, the equipment list loads on focus and the summary grid reacts to Enter.
    ListaEquipamentos->installEventFilter(this);
    grdResumo->installEventFilter(this);
}

TfrmEstoque::~TfrmEstoque() = default;

int TfrmEstoque::unidadeEscolhida() const
{
    return ListaUnd_Transf->currentData().toInt();
}

bool TfrmEstoque::eventFilter(QObject *watched, QEvent *event)
{
    // The focus event is not consumed; it still goes on to the base filter.
    if (watched == ListaEquipamentos && event->type() == QEvent::FocusIn)
        carregaEquipamentos();
    if (watched == grdResumo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter on a valid cell opens its detail as a click would. Returning true consumes the
        // key, so the base filter never sees it.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && grdResumo->currentIndex().isValid()) {
            mostraDetalhe(grdResumo->currentIndex().row(), grdResumo->currentIndex().column());
            return true;
        }
    }
    return WindowBase::eventFilter(watched, event);
}

// Reloaded each time the field is entered, and only when a unit is chosen.
void TfrmEstoque::carregaEquipamentos()
{
    // With no unit chosen, the list is left as it is, which after a unit change is only the blank
    // entry.
    const int und = unidadeEscolhida();
    if (und <= 0)
        return;
    // The current equipment id is kept so it can be restored by data after the reload. Signals are
    // blocked while the list is rebuilt, so clearing and refilling emit no index changes.
    const int atual = ListaEquipamentos->currentData().toInt();
    const QSignalBlocker bloqueio(ListaEquipamentos);
    ListaEquipamentos->clear();
    ListaEquipamentos->addItem(QString(), 0);
    try {
        db::Query q(DM->Transacao1, QStringLiteral("select ID_EQUIPAMENTO, EQUIPAMENTO from EQUIPAMENTO_ESTOQUE "
                                                   "where ID_UND_TRANSF = :xUnd order by ID_EQUIPAMENTO"));
        q.bind(QStringLiteral("xUnd"), und);
        for (q.open(); !q.eof(); q.next())
            ListaEquipamentos->addItem(q.value(1).toString(), q.value(0).toInt());
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "stock card equipment:" << e.text();
    }
    // An equipment no longer listed falls back to the blank entry: a kept id of 7 that is missing
    // from the new rows gives findData -1, so index 0 is chosen.
    const int i = ListaEquipamentos->findData(atual);
    ListaEquipamentos->setCurrentIndex(i < 0 ? 0 : i);
}

void TfrmEstoque::filtra()
{
    // Fields in order are situation, apheresis only, unit and equipment; unit and equipment are 0
    // when the blank entries are chosen.
    FiltroResumo f {ListaSituacao->currentText(), chkMotivoDoacao->isChecked(), unidadeEscolhida(),
                    ListaEquipamentos->currentData().toInt()};
    // On a database error, the grid, chart, totals and m_linhas all keep their previous contents.
    try {
        m_linhas = ResumoEstoque(DM->Transacao1, f);
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "stock card:" << e.text();
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // Rows go in m_linhas order, so grid row i is m_linhas[i] in mostraDetalhe. The product cell
    // also stores the row's own situation under Qt::UserRole.
    resumo->removeRows(0, resumo->rowCount());
    for (const LinhaResumo &l : m_linhas) {
        QList<QStandardItem *> itens {new QStandardItem(l.produto)};
        itens.first()->setData(l.situacao, Qt::UserRole);
        for (int v : l.n) {
            itens << new QStandardItem(QString::number(v));
            itens.last()->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        // The last column is the row's total, beside its type counts.
        itens << new QStandardItem(QString::number(l.total()));
        itens.last()->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        resumo->appendRow(itens);
    }
    grafico->setDados(m_linhas);
    // no rows: the totals keep what they showed
    if (!m_linhas.isEmpty()) {
        // totais gives nine values in the order of lblTotais: the eight types, then the grand
        // total.
        const auto t = totais(m_linhas);
        for (int i = 0; i < 9; ++i)
            lblTotais[i]->setText(QString::number(t[i]));
    }
}

void TfrmEstoque::mostraDetalhe(int linha, int coluna)
{
    // With no rows, or a row outside m_linhas, nothing changes, not even the labels.
    if (m_linhas.isEmpty() || linha < 0 || linha >= m_linhas.size())
        return;
    // The column is identified by its header text, which separaTipagem splits into group and Rh.
    const QString titulo = resumo->headerData(coluna, Qt::Horizontal).toString();
    const LinhaResumo &l = m_linhas[linha];
    lblEstoque->setText(ListaSituacao->currentText());
    lblProduto->setText(l.produto);
    lblTipagem->setText(titulo);
    const Tipagem t = separaTipagem(titulo);
    // Closing first means a click on the product or total column leaves the detail empty, while
    // the labels still show the clicked cell.
    qrDetalhe.close();
    if (!titulosTipagem().contains(titulo))
        return;   // the product or total column: no blood type, no bags
    // the row's own situation: the filter may be a pattern
    qrDetalhe.setParam(QStringLiteral("xSituacao"), l.situacao);
    // Unit 0 reaches the detail SQL's ":xUnidade = 0" test, which then accepts every unit.
    qrDetalhe.setParam(QStringLiteral("xUnidade"), unidadeEscolhida());
    qrDetalhe.setParam(QStringLiteral("xProduto"), l.produto);
    qrDetalhe.setParam(QStringLiteral("xGrupo"), t.grupo);
    qrDetalhe.setParam(QStringLiteral("xRh"), t.rh);
    // The motive pattern is built from the checkbox as it is now, which may differ from its state
    // when the summary was filtered. It is matched with LIKE against the motive code cast to text.
    qrDetalhe.setParam(QStringLiteral("xMotivo"), padraoMotivo(chkMotivoDoacao->isChecked()));
    // A failed open is logged and shown; the dataset stays closed, with the labels already set.
    try {
        qrDetalhe.open();
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "stock card detail:" << e.text();
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    }
}

// Opens the write-off window modally over this one; the summary is not refreshed here when it
// closes.
void TfrmEstoque::abreBaixa()
{
    openWindow(QStringLiteral("TfrmBxEstoque"), this, OpenMode::Modal);
}
