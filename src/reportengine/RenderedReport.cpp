/*
 * Paints one page of a laid-out report, whose items are in millimetres, onto any QPainter at a
 * given resolution. It also renders a page to an image whose pixel count is capped, and extracts a
 * page's text. paintPage converts millimetres to device pixels with dpi / 25.4. Fonts are rescaled
 * when the device's logical DPI differs from dpi. Page-count marks are replaced with the total
 * number of pages at draw time.
 */
#include "RenderedReport.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kMmPerInch = 25.4;
}

void RenderedReport::paintPage(QPainter *p, int pageIndex, double dpi) const
{
    // An out-of-range page paints nothing.
    if (pageIndex < 0 || pageIndex >= pages.size())
        return;
    // For example, 300 dpi gives about 11.8 pixels per mm, so an item 10 mm wide becomes about 118
    // pixels.
    const double s = dpi / kMmPerInch; // device pixels per mm
    auto px = [s](const QRectF &r) { return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s); };

    // Fonts are in points; scale them when the device counts a different resolution.
    const int deviceDpi = p->device() ? p->device()->logicalDpiY() : int(dpi);
    // Scaling by dpi / deviceDpi keeps text in proportion to the page: painting at 300 dpi on a
    // device that reports 96 enlarges each font by 300/96.
    QVector<QFont> deviceFonts = fonts;
    for (QFont &f : deviceFonts)
        f.setPointSizeF(f.pointSizeF() * dpi / deviceDpi);

    const QString count = QString::number(pages.size());
    p->save();
    for (const RenderItem &it : pages.at(pageIndex).items) {
        switch (it.kind) {
        case RenderItem::Text: {
            // A text item with no font index or no lines is skipped.
            if (it.font < 0 || it.lines.isEmpty())
                break;
            p->setFont(deviceFonts.at(it.font));
            p->setPen(it.color);
            const QRectF box = px(it.rect);
            if (it.clip) {
                p->save();
                p->setClipRect(box, Qt::IntersectClip);
            }
            int flags = it.align | Qt::AlignTop | Qt::TextSingleLine;
            if (!it.clip)
                flags |= Qt::TextDontClip;
            for (int i = 0; i < it.lines.size(); ++i) {
                QString line = it.lines.at(i);
                if (it.pageCount)
                    line.replace(pageCountMark(), count);
                // Each line gets its own box, starting at textTop and stepping by lineHeight in
                // millimetres. Line i of an item with textTop 20 and lineHeight 5 starts at 35 mm
                // for i = 3.
                const QRectF lr(box.x(), (it.textTop + i * it.lineHeight) * s, box.width(), it.lineHeight * s);
                p->drawText(lr, flags, line);
            }
            if (it.clip)
                p->restore();
            break;
        }
        case RenderItem::Line: {
            QPen pen(it.color);
            // Pen widths never go below one device pixel, so thin rules stay visible at low
            // resolutions.
            pen.setWidthF(qMax(it.pen * s, 1.0));
            pen.setCapStyle(Qt::FlatCap);
            p->setPen(pen);
            // The line runs from the rect's top-left to its bottom-right corner, so a flat rect
            // gives a horizontal rule.
            p->drawLine(QPointF(it.rect.left() * s, it.rect.top() * s), QPointF(it.rect.right() * s, it.rect.bottom() * s));
            break;
        }
        case RenderItem::Box: {
            const QRectF r = px(it.rect);
            if (it.fill.isValid())
                p->fillRect(r, it.fill);
            // A box with pen 0 is only filled, with no outline.
            if (it.pen > 0) {
                QPen pen(it.color);
                pen.setWidthF(qMax(it.pen * s, 1.0));
                pen.setJoinStyle(Qt::MiterJoin);
                p->setPen(pen);
                p->setBrush(Qt::NoBrush);
                p->drawRect(r);
            }
            break;
        }
        case RenderItem::Image:
            if (!it.image.isNull()) {
                p->save();
                p->setRenderHint(QPainter::SmoothPixmapTransform, true);
                p->drawImage(px(it.rect), it.image);
                p->restore();
            }
            break;
        case RenderItem::Bars: {
            p->save();
            // All bars are filled as a single path with antialiasing off, so adjacent bars have no
            // blended edges. Bar offsets are relative to the item's top-left, in the same units as
            // rect.
            p->setRenderHint(QPainter::Antialiasing, false);
            p->setPen(Qt::NoPen);
            p->setBrush(it.color);
            const QPointF o = it.rect.topLeft();
            QPainterPath path;
            for (const QRectF &b : it.bars)
                path.addRect(QRectF((o.x() + b.x()) * s, (o.y() + b.y()) * s, b.width() * s, b.height() * s));
            p->drawPath(path);
            p->restore();
            break;
        }
        }
    }
    p->restore();
}

// Lowers dpi until width × height in pixels fits within kMaxImagePixels, since the pixel count
// grows with dpi squared. A page without a positive size, or a non-positive dpi, just gets a dpi
// of at least 1.
double RenderedReport::boundedDpi(double dpi) const
{
    const double w = pageSize.width() / kMmPerInch, h = pageSize.height() / kMmPerInch; // inches
    if (w <= 0 || h <= 0 || dpi <= 0)
        return qMax(dpi, 1.0);
    const double limit = std::sqrt(double(kMaxImagePixels) / (w * h));
    return qMin(dpi, limit);
}

QImage RenderedReport::pageImage(int page, double dpi) const
{
    dpi = boundedDpi(dpi);
    QSize size(qMax(1, qRound(pageSize.width() / kMmPerInch * dpi)), qMax(1, qRound(pageSize.height() / kMmPerInch * dpi)));
    // Rounding both sides up can push the pixel count just past the limit. Truncating instead
    // stays within it.
    if (qint64(size.width()) * size.height() > kMaxImagePixels) // rounded up past the limit
        size = QSize(qMax(1, int(pageSize.width() / kMmPerInch * dpi)), qMax(1, int(pageSize.height() / kMmPerInch * dpi)));
    QImage img(size, QImage::Format_RGB32);
    // The image records its resolution in dots per metre: 96 dpi becomes 3780.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // RGB32 images start uninitialised, so the page background is painted white first.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    paintPage(&p, page, dpi);
    p.end();
    return img;
}

// Gives one string per text item in paint order, with its lines joined by spaces. The page count
// is substituted whether or not the item has its pageCount flag set.
QStringList RenderedReport::pageTexts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pages.size())
        return out;
    const QString count = QString::number(pages.size());
    for (const RenderItem &it : pages.at(page).items) {
        if (it.kind != RenderItem::Text)
            continue;
        QString t = it.lines.join(QLatin1Char(' '));
        t.replace(pageCountMark(), count);
        out.append(t);
    }
    return out;
}
