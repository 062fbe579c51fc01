#pragma once
#include "RegrasEstoque.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class GraficoEstoque;
namespace db {
class DatasetModel;
}

// The stock card: counts of units by product and blood type for a situation (with the
// unit, equipment and apheresis filters), as a grid with its totals and as a bar chart;
// the bags behind a cell of the grid in the detail below.
class TfrmEstoque : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmEstoque(QWidget *parent = nullptr);
    ~TfrmEstoque() override;

    QComboBox *ListaSituacao, *ListaUnd_Transf, *ListaEquipamentos;
    QCheckBox *chkMotivoDoacao;
    QPushButton *btnFiltrar, *btnBaixa;
    QTableView *grdResumo, *grdDetalhe;
    QStandardItemModel *resumo;
    QList<QLabel *> lblTotais;      // the eight types, then the grand total
    QLabel *lblEstoque, *lblProduto, *lblTipagem;
    GraficoEstoque *grafico;
    db::Dataset qrDetalhe;
    db::DatasetModel *mdDetalhe;

    const QList<estoque::LinhaResumo> &linhas() const { return m_linhas; }

public slots:
    void filtra();
    void mostraDetalhe(int linha, int coluna);
    void abreBaixa();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void carregaEquipamentos();
    int unidadeEscolhida() const;
    QList<estoque::LinhaResumo> m_linhas;
};
