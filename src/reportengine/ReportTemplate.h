#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The in-memory form of a report template: page, bands and named elements.
// Lengths are millimetres; positions of elements are relative to their band (or region).

// Font settings of an element; unset parts are taken from the report's font.
struct ReportFont {
    QString family;
    double size = 0;     // points; 0 = inherit
    int bold = -1;       // -1 inherit, 0 no, 1 yes
    int italic = -1;
    int underline = -1;

    QFont resolve(const ReportFont &base) const;
};

enum class ElementKind { Text, Field, Variable, Line, Box, Image, Barcode, Region, SubReport };

enum class CalcKind { None, Sum, Count, Avg, Min, Max, PageNumber, PageCount, PageOfPages, Date, Time, DateTime };

enum class ResetScope { Report, Page, Group };

enum BorderSide { BorderLeft = 1, BorderTop = 2, BorderRight = 4, BorderBottom = 8, BorderAll = 15 };

struct ReportScope;

struct ReportElement {
    static constexpr double kShrinkMinPoints = 5.0;

    ElementKind kind = ElementKind::Text;
    QString name;
    QRectF geometry;          // x, y, w, h in mm relative to the band or region
    bool visible = true;
    int sourceLine = 0;

    // Text, field, variable, barcode
    QString text;             // fixed text; for other kinds, an override set by a hook
    bool overridden = false;  // a hook set the text of a field, variable or barcode
    QString field;
    QString pipeline;         // the field's pipeline; empty = the band's pipeline
    QString format;
    QList<QPair<QString, QString>> valueMap; // stored value -> printed text
    bool blankWhenZero = false;
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft;
    Qt::Alignment valign = Qt::AlignTop;
    bool wordWrap = false;
    bool stretch = false;     // grows downwards to show all wrapped lines
    bool shrink = false;      // the font gets smaller (down to kShrinkMinPoints) until the text fits
    QColor color = Qt::black;
    QColor fill;              // invalid = transparent
    int borders = 0;          // BorderSide bits
    double pen = 0.2;         // line, box and border width
    double padding = 0.5;     // inner margin of text with borders or fill

    // Variable
    CalcKind calc = CalcKind::None;
    ResetScope reset = ResetScope::Report;
    QString resetGroup;       // group field for ResetScope::Group

    // Image
    QString file;             // resolved against the template's folder
    bool keepAspect = true;
    QImage image;             // loaded with the template

    // Barcode
    int symbology = 20;       // zint's Code 128
    bool showText = true;

    // Caption used as the column heading when a list is exported
    QString caption;

    // Region: children; sub-report: the scope it prints
    std::vector<std::unique_ptr<ReportElement>> children;
    std::unique_ptr<ReportScope> sub;

    bool isTextual() const
    {
        return kind == ElementKind::Text || kind == ElementKind::Field || kind == ElementKind::Variable;
    }
};

enum class BandKind { Title, PageHeader, Header, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

struct ReportBand {
    BandKind kind = BandKind::Detail;
    QString name;
    int index = -1;           // declaration order among the report's own bands; -1 inside sub-reports
    double height = 0;
    bool visible = true;
    QString groupField;       // group bands
    QString pipeline;         // detail band: the pipeline it runs over
    bool newPage = false;     // start on a new page (detail: each row; group header: each group)
    bool firstPage = true;    // page header: also on the first page
    int sourceLine = 0;
    std::vector<std::unique_ptr<ReportElement>> elements;
};

// The bands of the report itself or of a sub-report.
struct ReportScope {
    QString pipeline;         // the detail band's pipeline (empty: the detail band prints once)
    QString masterField;      // sub-report: rows whose detailField equals the master's masterField
    QString detailField;
    bool printWhenEmpty = false; // sub-report: print title/header/summary even without rows
    std::vector<std::unique_ptr<ReportBand>> bands;
    QStringList groups;       // group fields, outermost first

    ReportBand *band(BandKind kind) const;
    ReportBand *groupBand(BandKind kind, const QString &field) const;
};

struct PageSetup {
    QSizeF size = QSizeF(102, 76);
    QString sizeName = QStringLiteral("102x76");
    bool landscape = false;
    QMarginsF margins = QMarginsF(0, 0, 0, 0); // left, top, right, bottom
};

class ReportTemplate {
public:
    QString name;
    QString title;
    QString filePath;
    PageSetup page;
    ReportFont font;
    ReportScope body;

    // Elements, regions, sub-reports and bands by name, ignoring case; nullptr when absent.
    ReportElement *findElement(const QString &name) const;
    ReportBand *findBand(const QString &name) const;
    // The report's own bands in the order they are declared (hooks use this index).
    ReportBand *bandAt(int index) const;
    int bandCount() const { return int(body.bands.size()); }

    // Every pipeline name the template reads.
    QStringList pipelineNames() const;

    // What hooks do to named elements (also regions, sub-reports and bands). A name that is
    // not in the template is ignored: the result only tells whether it was found.
    bool setElementText(const QString &name, const QString &text);
    bool setElementVisible(const QString &name, bool visible);
};
