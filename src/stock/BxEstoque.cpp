/*
 * Runs the write-off of expired units. CandidatasBaixa lists the candidates for the system date,
 * each shown as a checkable line that starts ticked and carries its stock code. baixa collects the
 * ticked codes, each with the situation and holding unit recorded at listing, and passes them to
 * BaixaVencida inside one guardedWrite. A failure reloads the list. imprime runs the separate
 * qrBxEstoque select for the printout, so the ticks do not affect what is printed.
 */
#include "BxEstoque.h"
#include "EstoqueBanco.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/Log.h"
#include "reports/DataRel.h"
#include "reports/DatasetPipeline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace estoque;

TfrmBxEstoque::TfrmBxEstoque(QWidget *parent) : WindowBase(parent), qrBxEstoque(DM->Transacao1)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmBxEstoque"));
    setWindowTitle(QStringLiteral("Baixa de Estoque"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Nº Bolsa | Data Doação | Produto | GS | Validade | Situação"), this));
    lstBaixa = new QListWidget(this);
    lstBaixa->setObjectName(QStringLiteral("lstBaixa"));
    // A fixed-width font lets the fields of each line sit under the header label above.
    lstBaixa->setFont(fonteFixa());
    lay->addWidget(lstBaixa);
    auto *barra = new QHBoxLayout;
    btnImprimir = botaoComando(QStringLiteral("F8 - Imprimir"), 1, this, QStringLiteral("btnImprimir"));
    btnBaixar = botaoComando(QStringLiteral("F10 - Baixar"), 1, this, QStringLiteral("btnBaixar"));
    btnSair = botaoComando(QStringLiteral("Alt + F4 - Sair "), 1, this, QStringLiteral("btnSair"));
    barra->addWidget(btnImprimir);
    barra->addWidget(btnBaixar);
    barra->addStretch();
    barra->addWidget(btnSair);
    lay->addLayout(barra);
    resize(860, 480);

    // The select is set once here and opened only while printing.
    qrBxEstoque.setSelectSql(sqlBaixaEstoque());
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmBxEstoque::imprime);
    connect(btnBaixar, &QPushButton::clicked, this, &TfrmBxEstoque::baixa);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    bindKey(Qt::Key_F8, btnImprimir);
    bindKey(Qt::Key_F10, btnBaixar);
    carrega();
}

TfrmBxEstoque::~TfrmBxEstoque() = default;

void TfrmBxEstoque::carrega()
{
    lstBaixa->clear();
    // The candidates are cleared first, so a failed read leaves an empty list and baixa has
    // nothing to write.
    m_candidatas.clear();
    try {
        m_candidatas = CandidatasBaixa(DM->Transacao1, DM->DataSistema);
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "write-off list:" << e.text();
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    }
    for (const CandidataBaixa &c : m_candidatas) {
        // Every candidate starts ticked. The stock code is kept in UserRole so baixa finds the
        // candidate by code, not by row.
        auto *item = new QListWidgetItem(itemBaixa(c), lstBaixa);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, c.codEstoque);
    }
    if (lstBaixa->count() > 0)
        lstBaixa->setCurrentRow(0);
}

void TfrmBxEstoque::imprime()
{
    if (m_candidatas.isEmpty()) {
        msgAviso(QStringLiteral("Não há dados para apresentar relatorio!"));
        return;
    }
    if (!DMRel)
        return;
    qrBxEstoque.close();
    // The parameter is the system date at midnight.
    qrBxEstoque.setParam(QStringLiteral("xData"), QDateTime(DM->DataSistema, QTime(0, 0)));
    try {
        qrBxEstoque.open();
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "write-off printout:" << e.text();
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    DatasetPipeline pipeline(QStringLiteral("BxEstoque"), &qrBxEstoque);
    DMRel->registraPipeline(&pipeline);
    if (DMRel->carrega(QStringLiteral("BxEstoque"))) {
        DMRel->Relatorio.setElementText(QStringLiteral("ppData"),
                                        QStringLiteral("Vencidas antes de ") + DM->DataSistema.toString(QStringLiteral("dd/MM/yyyy")));
        DMRel->imprime(ReportRunner::Device::Screen, true);
    }
    // The pipeline is unbound whether or not the report loaded, because it is a local that ends
    // with this method.
    DMRel->Relatorio.unbindPipeline(QStringLiteral("BxEstoque"));
    qrBxEstoque.close();
}

void TfrmBxEstoque::baixa()
{
    if (!msgConfirma(QStringLiteral("Atenção! Deseja realmente Baixar Estoque?")))
        return;
    // the ticked units, by their numbers, with the situation and the holding unit each was listed with
    QList<std::pair<int, EstadoLido>> marcadas;
    // Both bounds are checked, so the list cannot index past m_candidatas. Each ticked code is
    // matched against every candidate, so a code listed twice gives two entries.
    for (int i = 0; i < lstBaixa->count() && i < m_candidatas.size(); ++i)
        if (lstBaixa->item(i)->checkState() == Qt::Checked) {
            const int cod = lstBaixa->item(i)->data(Qt::UserRole).toInt();
            for (const CandidataBaixa &c : m_candidatas)
                if (c.codEstoque == cod)
                    marcadas.append({cod, EstadoLido {c.situacao, c.unidade}});
        }
    // The day is fixed before the write, so every unit in the batch gets the same date.
    const QDate dia = DM->DataSistema;
    if (!guardedWrite(DM->Transacao1, QStringLiteral("Erro durante processamento de Baixa!"), [&] {
            for (const auto &[cod, lido] : marcadas)
                BaixaVencida(DM->Transacao1, cod, lido, dia);
        })) {
        carrega();   // what the list shows now is what the database holds
        return;
    }
    msgAviso(QStringLiteral("Baixa realizada com sucesso!"));
    // The window closes after a successful write-off without reloading.
    close();
}
