#pragma once
#include "RegrasEstoque.h"

#include <QWidget>

// The stock card as a picture: one bar per blood type, stacked by product, with the count
// over each bar and a legend of the products. It shows what the card's grid shows.
class GraficoEstoque : public QWidget {
    Q_OBJECT
public:
    explicit GraficoEstoque(QWidget *parent = nullptr);
    void setDados(const QList<estoque::LinhaResumo> &linhas);
    const QList<estoque::LinhaResumo> &dados() const { return m_linhas; }
    QSize sizeHint() const override { return {360, 240}; }
    QSize minimumSizeHint() const override { return {260, 180}; }

    // The colour of the i-th product of the legend.
    static QColor cor(int i);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<estoque::LinhaResumo> m_linhas;
};
