/*
 * Draws the stock summary as a stacked bar chart with one column per blood type. setDados stores
 * the summary rows and schedules a repaint. paintEvent adds up each of the eight type columns
 * across all rows and scales every segment against the largest column total. It stacks one
 * coloured segment per row, writes the column total above each stack and the type title below,
 * then lists as many rows in a legend as fit. cor gives each row index its colour, so a row's bar
 * segments and its legend square match.
 */
#include "GraficoEstoque.h"

#include <QPainter>
#include <QPaintEvent>

using namespace estoque;

GraficoEstoque::GraficoEstoque(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GraficoEstoque"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void GraficoEstoque::setDados(const QList<LinhaResumo> &linhas)
{
    m_linhas = linhas;
    // update only schedules a repaint, so several setDados calls before the next event-loop pass
    // produce a single paint.
    update();
}

QColor GraficoEstoque::cor(int i)
{
    static const QColor cores[] = {QColor(0xb2, 0x18, 0x2b), QColor(0xef, 0x8a, 0x62), QColor(0x67, 0xa9, 0xcf),
                                   QColor(0x1b, 0x78, 0x37), QColor(0x76, 0x2a, 0x83), QColor(0xd9, 0x5f, 0x02),
                                   QColor(0x66, 0x66, 0x66), QColor(0xe6, 0xab, 0x02)};
    // The palette wraps every eight rows: row index 8 gets the same colour as index 0.
    return cores[i % 8];
}

void GraficoEstoque::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = p.fontMetrics();
    const int linha = fm.height();
    const QStringList tipos = titulosTipagem();

    // legend: one line per product, at most as many as fit in a third of the height
    const int legendaLinhas = qMin(int(m_linhas.size()), qMax(1, height() / 3 / linha));
    const QRect area = rect().adjusted(8, 8, -8, -(legendaLinhas * linha + 10));
    const int alturaBarras = area.height() - 2 * linha - 4;
    // The bars need room for one text line above them (the totals) and one below (the type
    // titles). Below 20px nothing is drawn at all.
    if (alturaBarras < 20) return;

    std::array<int, 8> soma {};
    for (const LinhaResumo &l : m_linhas)
        for (int i = 0; i < 8; ++i)
            soma[i] += l.n[i];
    const int maior = *std::max_element(soma.begin(), soma.end());
    const int base = area.top() + linha + alturaBarras;
    const double largura = area.width() / 8.0;

    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(area.left(), base, area.right(), base);
    for (int t = 0; t < 8; ++t) {
        // Each bar sits in its eighth of the width, with an 18% margin and 64% of the slot as its
        // width. Example: a 40px slot gives a 7px offset and a 25px bar.
        const int x = area.left() + int(t * largura + largura * 0.18);
        const int w = qMax(4, int(largura * 0.64));
        int topo = base;
        for (int k = 0; k < m_linhas.size(); ++k) {
            const int n = m_linhas[k].n[t];
            // The maior check keeps the division below from running when every column is zero.
            if (n <= 0 || maior <= 0)
                continue;
            // Example: n=5, maior=20 and alturaBarras=100 give 25px. qMax keeps a small non-zero
            // count visible as at least 1px.
            const int h = qMax(1, int(double(n) / maior * alturaBarras + 0.5));
            p.fillRect(QRect(x, topo - h, w, h), cor(k));
            topo -= h;
        }
        p.setPen(palette().color(QPalette::Text));
        // topo now holds the top of the finished stack, so the total sits right above it.
        p.drawText(QRect(x - 10, topo - linha - 1, w + 20, linha), Qt::AlignHCenter | Qt::AlignBottom,
                   QString::number(soma[t]));
        QFont negrito = p.font();
        negrito.setBold(true);
        // save/restore limits the bold font to the type title; the totals and legend keep the
        // normal font.
        p.save();
        p.setFont(negrito);
        p.drawText(QRect(int(area.left() + t * largura), base + 2, int(largura), linha), Qt::AlignCenter, tipos[t]);
        p.restore();
    }
    int y = base + linha + 8;
    for (int k = 0; k < legendaLinhas; ++k, y += linha) {
        p.fillRect(QRect(area.left(), y + 3, linha - 6, linha - 6), cor(k));
        p.setPen(palette().color(QPalette::Text));
        const QString texto = QStringLiteral("%1 (%2)").arg(m_linhas[k].produto).arg(m_linhas[k].total());
        p.drawText(QRect(area.left() + linha, y, area.width() - linha, linha), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(texto, Qt::ElideRight, area.width() - linha));
    }
}
