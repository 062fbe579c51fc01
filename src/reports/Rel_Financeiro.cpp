/*
 * Window that lists the rows of sp_rel_financeiro for a date range in a grid and prints them.
 * Visualizar closes the dataset, sets both dates as parameters and opens it; Imprimir is enabled
 * only after that open succeeds. Any date change, new listing or close of the dataset disables
 * Imprimir again through afterClose. The printed period comes from the dates stored at the last
 * successful open, not from the current editors.
 */
#include "Rel_Financeiro.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"
#include "db/Log.h"
#include "reports/DataRel.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmRel_Financeiro::TfrmRel_Financeiro(QWidget *parent) : WindowBase(parent), qrRelFinanceiro(DM->Transacao2)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmRel_Financeiro"));
    setWindowTitle(QStringLiteral("Relatório Financeiro"));
    qrRelFinanceiro.setObjectName(QStringLiteral("qrRelFinanceiro"));
    qrRelFinanceiro.setSelectSql(QStringLiteral(
        "Select codigo, descricao, quantidade, convenio From sp_rel_financeiro(:pdata_inicial, :pdata_final)"));

    auto *filtros = new QGroupBox(QStringLiteral("Filtros"), this);
    dtInicial = new QDateEdit(filtros);
    dtInicial->setObjectName(QStringLiteral("dtInicial"));
    dtFinal = new QDateEdit(filtros);
    dtFinal->setObjectName(QStringLiteral("dtFinal"));
    for (QDateEdit *d : {dtInicial, dtFinal}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        // Both dates start at the system date from the data module, so the first listing covers a
        // single day.
        d->setDate(DM->DataSistema);
    }
    btnVisualizar = new QPushButton(QStringLiteral("Visualizar"), filtros);
    btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
    btnVisualizar->setAutoDefault(true);
    auto *lf = new QHBoxLayout(filtros);
    lf->addWidget(dtInicial);
    lf->addWidget(new QLabel(QStringLiteral("à"), filtros));
    lf->addWidget(dtFinal);
    lf->addSpacing(12);
    lf->addWidget(btnVisualizar);
    btnImprimir = new QPushButton(QStringLiteral("Imprimir"), filtros);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnImprimir->setAutoDefault(true);
    // Imprimir stays disabled until a listing opens; btnVisualizarClick enables it.
    btnImprimir->setEnabled(false);
    lf->addWidget(btnImprimir);
    lf->addStretch();

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    m_modelo = new db::DatasetModel(&qrRelFinanceiro, this);
    m_modelo->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código")},
                          {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                          {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade")},
                          {QStringLiteral("CONVENIO"), QStringLiteral("Convênio")}});
    DBGrid1->setModel(m_modelo);
    configuraGrade(DBGrid1);
    // Section widths follow the setColumns order (code 120, description 380, quantity 90), and the
    // insurance column stretches.
    DBGrid1->horizontalHeader()->resizeSection(0, 120);
    DBGrid1->horizontalHeader()->resizeSection(1, 380);
    DBGrid1->horizontalHeader()->resizeSection(2, 90);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(filtros);
    lay->addWidget(DBGrid1, 1);
    resize(820, 460);

    // a changed date empties the list until it is asked for again
    connect(dtInicial, &QDateEdit::dateChanged, this, [this] { qrRelFinanceiro.close(); });
    connect(dtFinal, &QDateEdit::dateChanged, this, [this] { qrRelFinanceiro.close(); });
    // Every close, whether from a date change, a new listing or the destructor, disables printing,
    // so Imprimir is enabled only while the listing on screen matches the stored period.
    connect(&qrRelFinanceiro, &db::Dataset::afterClose, this, [this] { btnImprimir->setEnabled(false); });
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmRel_Financeiro::btnImprimirClick);
    connect(btnVisualizar, &QPushButton::clicked, this, &TfrmRel_Financeiro::btnVisualizarClick);
    enterAsTab();
}

TfrmRel_Financeiro::~TfrmRel_Financeiro() { qrRelFinanceiro.close(); }

void TfrmRel_Financeiro::btnVisualizarClick()
{
    // Closing first also disables Imprimir through afterClose, and it is enabled again only if
    // open succeeds.
    qrRelFinanceiro.close();
    qrRelFinanceiro.setParam(QStringLiteral("pdata_inicial"), dtInicial->date());
    qrRelFinanceiro.setParam(QStringLiteral("pdata_final"), dtFinal->date());
    try {
        qrRelFinanceiro.open();
        // what is printed is the period listed
        m_inicial = dtInicial->date();
        m_final = dtFinal->date();
        btnImprimir->setEnabled(true);
    } catch (const db::DbError &e) {
        // On a database error, Imprimir stays disabled, m_inicial and m_final keep their previous
        // values, and the error codes are logged before the message is shown.
        qCWarning(lcDb) << "financial report failed:" << e.codes();
        msgAlerta(textoErro(e));
    }
}

void TfrmRel_Financeiro::btnImprimirClick()
{
    // Nothing is printed without the report data module or an open listing.
    if (!DMRel || !qrRelFinanceiro.isOpen())
        return;
    // The pipeline exists only during this call, so it is registered before the template loads and
    // unbound at the end even when carrega fails.
    DatasetPipeline pipeline(QStringLiteral("RelFinanceiro"), &qrRelFinanceiro);
    DMRel->registraPipeline(&pipeline);
    if (DMRel->carrega(QStringLiteral("RelFinanceiro"))) {
        const QString f = QStringLiteral("dd/MM/yyyy");
        DMRel->Relatorio.setElementText(QStringLiteral("ppPeriodo"), QStringLiteral("Período: %1 à %2")
                                                                          .arg(m_inicial.toString(f), m_final.toString(f)));
        DMRel->imprime(ReportRunner::Device::Screen, true);
    }
    DMRel->Relatorio.unbindPipeline(QStringLiteral("RelFinanceiro"));
}
