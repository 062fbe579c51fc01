#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QPainter;

// A laid-out report: pages of drawing items in millimetres, ready for any device.
struct RenderItem {
    enum Kind : quint8 { Text, Line, Box, Image, Bars };
    Kind kind = Text;
    QRectF rect;              // mm on the page (a line goes from topLeft to bottomRight)
    // Text: lines already broken, drawn from textTop, one every lineHeight
    QStringList lines;
    double textTop = 0;
    double lineHeight = 0;
    int font = -1;            // index into RenderedReport::fonts
    int align = 0;            // horizontal Qt::Alignment
    bool clip = false;        // some text is wider than the element: cut at its edges
    bool pageCount = false;   // lines hold the page-count mark
    QColor color = Qt::black;
    QColor fill;              // Box: fill colour (invalid = none)
    double pen = 0.2;         // Line, Box: width in mm (0 = no outline)
    QImage image;
    QVector<QRectF> bars;     // Bars: dark rectangles in mm, relative to rect.topLeft()
};

struct RenderPage {
    QVector<RenderItem> items;
};

// The rows of a list as they were printed, for spreadsheet, CSV and HTML export.
struct ReportTable {
    QStringList headers;
    QVector<QVector<QVariant>> values;   // raw values (numbers and dates stay typed)
    QVector<QStringList> texts;          // printed texts
    bool isEmpty() const { return headers.isEmpty(); }
};

class RenderedReport {
public:
    // Marks the place of the page count in a text until the number of pages is known.
    static QChar pageCountMark() { return QChar(0xE000); }

    QString name;             // template name (file names of exports)
    QString title;
    QSizeF pageSize;          // mm
    QVector<QFont> fonts;
    QVector<RenderPage> pages;
    ReportTable table;
    QStringList warnings;

    int pageCount() const { return pages.size(); }
    // Paints a page with the painter's origin at the page's top-left corner, 'dpi' device
    // pixels per inch.
    void paintPage(QPainter *painter, int page, double dpi) const;
    // The page as an image (white background), at 'dpi' or less: an image holds at most
    // kMaxImagePixels pixels (about 160 MB), whatever the page size or zoom.
    QImage pageImage(int page, double dpi) const;
    static constexpr qint64 kMaxImagePixels = 40'000'000;
    double boundedDpi(double dpi) const;
    // Every text of a page, in drawing order (for checks and searches).
    QStringList pageTexts(int page) const;
};
