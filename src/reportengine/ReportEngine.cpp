/*
 * Lays out a report template as pages of drawing items in millimetres, plus a table of the printed
 * list rows for export. run() checks that every data source the template names has been supplied,
 * then runScope walks the rows of the main list, printing title, header, group headers and
 * footers, detail and summary bands, and recurses into sub-reports with the current row as master.
 * Each band is turned into items in band coordinates by layoutBand; printBand then breaks the page
 * when the band does not fit, fills aggregate variables and moves the items onto the last page.
 * Aggregates are VarState objects shared across scopes through m_vars and reset per scope run,
 * group or page. newPage and finishPage place the page header, the repeated list headers and the
 * page footer at fixed positions.
 */
#include "ReportEngine.h"

#include "Barcode.h"
#include "ReportFormat.h"

#include <QFontMetricsF>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Every measurement is taken at this resolution and pxToMm/mmToPx convert with it, so 1200 px is
// 25.4 mm; kEps is the tolerance in mm that keeps rounding from forcing a page break, a shift or a
// clip.
constexpr double kMeasureDpi = 1200.0;
constexpr double kEps = 0.001;

// Texts are measured once, on a fixed high-resolution device, so every output breaks lines alike.
const QPaintDevice *measureDevice()
{
    // Static local, built on the first call and reused; dots per metre come from 1200 dpi (1200 /
    // 0.0254, about 47244), so font pixel sizes resolve the same way on every call.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(kMeasureDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

// Example: a 12 mm width is 12 * 1200 / 25.4, about 566.9 px, and 566.9 px converts back to 12 mm.
double pxToMm(double px) { return px * 25.4 / kMeasureDpi; }
double mmToPx(double mm) { return mm * kMeasureDpi / 25.4; }

// Result of breakText: the lines in drawing order, the spacing of one line in mm, and tooWide when
// a line kept whole is wider than the width.
struct TextBlock {
    QStringList lines;
    double lineHeight = 0; // mm
    bool tooWide = false;
};

// Cache keyed by QFont::key(), so fonts alike in every attribute share one metrics object; entries
// are allocated once and kept, so the returned reference stays valid for later calls.
const QFontMetricsF &metricsFor(const QFont &font)
{
    // Building metrics is dear next to using them; a report has few fonts.
    static QHash<QString, QFontMetricsF *> cache;
    const QString key = font.key();
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return **it;
    return **cache.insert(key, new QFontMetricsF(font, measureDevice()));
}

// Splits the text at '\n' into paragraphs, each giving one or more lines. With wrap off, and for
// an empty paragraph, the paragraph stays one line and is only flagged tooWide. With wrap on, a
// paragraph that fits stays whole; otherwise QTextLayout breaks it at word boundaries, or inside a
// word that alone is too wide. An empty text yields one empty line, so the result never has zero
// lines.
TextBlock breakText(const QString &text, const QFont &font, double widthMm, bool wrap)
{
    TextBlock b;
    const QFontMetricsF &fm = metricsFor(font);
    // lineSpacing is the full distance between baselines; for example 60 px at 1200 dpi gives 1.27
    // mm per line.
    b.lineHeight = pxToMm(fm.lineSpacing());
    const double widthPx = mmToPx(widthMm);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        if (!wrap || para.isEmpty()) {
            b.lines.append(para);
            // Half a pixel of slack (about 0.01 mm) keeps a text that just fills its width from
            // being flagged and clipped by rounding.
            if (!para.isEmpty() && fm.horizontalAdvance(para) > widthPx + 0.5)
                b.tooWide = true;
            continue;
        }
        // A paragraph that already fits skips the layout pass.
        if (fm.horizontalAdvance(para) <= widthPx) {
            b.lines.append(para);
            continue;
        }
        // QTextLayout takes a non-const device; it measures on the same device as metricsFor, so
        // its breaks agree with the widths checked above.
        QTextLayout layout(para, font, const_cast<QPaintDevice *>(measureDevice()));
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(widthPx);
            QString piece = para.mid(line.textStart(), line.textLength());
            // Trailing spaces at a break are cut, so right-aligned and centred lines are not
            // pushed left by the space the break fell on.
            while (piece.endsWith(QLatin1Char(' ')))
                piece.chop(1);
            b.lines.append(piece);
        }
        layout.endLayout();
    }
    return b;
}

// borders is a set of side flags: zero adds nothing, the BorderAll value adds one Box item (its
// fill left invalid, so only the outline), and any other combination adds one Line item per
// flagged side, whose rect runs from the side's start point to its end point.
void addBorders(QVector<RenderItem> &items, const QRectF &r, int borders, const QColor &color, double pen)
{
    if (!borders)
        return;
    if (borders == BorderAll) {
        RenderItem box;
        box.kind = RenderItem::Box;
        box.rect = r;
        box.color = color;
        box.pen = pen;
        items.append(box);
        return;
    }
    auto line = [&](QPointF a, QPointF b) {
        RenderItem l;
        l.kind = RenderItem::Line;
        l.rect = QRectF(a, b);
        l.color = color;
        l.pen = pen;
        items.append(l);
    };
    if (borders & BorderLeft) line(r.topLeft(), r.bottomLeft());
    if (borders & BorderTop) line(r.topLeft(), r.topRight());
    if (borders & BorderRight) line(r.topRight(), r.bottomRight());
    if (borders & BorderBottom) line(r.bottomLeft(), r.bottomRight());
}

// Collects, depth first, every Variable element whose calc is an aggregate, descending into the
// children of every element, so aggregates inside regions are found too.
QList<const ReportElement *> aggregateVars(const std::vector<std::unique_ptr<ReportElement>> &elements)
{
    QList<const ReportElement *> out;
    for (const auto &e : elements) {
        if (e->kind == ElementKind::Variable
            && (e->calc == CalcKind::Sum || e->calc == CalcKind::Count || e->calc == CalcKind::Avg
                || e->calc == CalcKind::Min || e->calc == CalcKind::Max))
            out.append(e.get());
        // Children are searched whatever the element's kind, not only for regions.
        out += aggregateVars(e->children);
    }
    return out;
}

// Lists Field and Variable elements with their position relative to the band, descending only into
// Region children and adding each region's top-left so nested positions stay in band coordinates.
void collectDataElements(const std::vector<std::unique_ptr<ReportElement>> &elements, QPointF origin,
                         QVector<QPair<QPointF, const ReportElement *>> &out)
{
    for (const auto &e : elements) {
        if (e->kind == ElementKind::Field || e->kind == ElementKind::Variable)
            out.append({origin + e->geometry.topLeft(), e.get()});
        if (e->kind == ElementKind::Region)
            collectDataElements(e->children, origin + e->geometry.topLeft(), out);
    }
}

} // namespace

// Running aggregate of one variable element: sum and count serve Sum, Count and Avg, and min and
// max mean something only once any is true. There is one VarState per element for the whole run,
// held in m_varStore and found through m_vars, so a scope run again for the next master row reuses
// and resets the same object.
struct ReportEngine::VarState {
    const ReportElement *element = nullptr;
    double sum = 0;
    qint64 count = 0;
    double min = 0;
    double max = 0;
    bool any = false;

    // After a reset Avg, Min and Max print an empty value, since count is 0 and any is false.
    void reset()
    {
        sum = 0;
        count = 0;
        min = max = 0;
        any = false;
    }
};

// State of one running list, the main body or a sub-report: row is the current row as captured,
// read by hooks and data elements; x is added to every element's position; vars are the aggregates
// declared in the scope's bands.
struct ReportEngine::ScopeRun {
    const ReportScope *scope = nullptr;
    ReportPipeline *pipe = nullptr;
    double x = 0;           // mm from the page's left edge
    ReportRow row;
    // Set after the title and header are printed; newPage prints the Header band again only for
    // active scopes with started set.
    bool started = false;   // header printed: repeat it on new pages
    bool isMain = false;
    QVector<VarState *> vars;
};

// One band laid out with y measured from the band's top; placeItems later shifts the items onto
// the page.
struct ReportEngine::BandLayout {
    QVector<RenderItem> items;
    double height = 0;
    struct Pending {
        int item;
        const ReportElement *element;
    };
    // Variable texts left empty until fillVariables, which printBand calls after accumulate, so a
    // variable in a detail band already includes that row.
    QVector<Pending> variables;
    QVector<const ReportElement *> subreports;
    QHash<const ReportElement *, double> subShift; // sub-reports moved down by texts that grew
    QHash<const ReportElement *, QPair<QVariant, QString>> printed; // data elements: value and text
};

// Outside a run, with no engine attached, the page number is 0.
int ReportContext::pageNumber() const { return m_engine ? m_engine->pageNumber() : 0; }

ReportEngine::ReportEngine(ReportTemplate &reportTemplate) : m_t(reportTemplate) {}

ReportEngine::~ReportEngine() = default;

// Pipelines are stored and looked up by lower-cased name, so template names match without regard
// to case; a null pipeline removes the binding.
void ReportEngine::setPipeline(const QString &name, ReportPipeline *pipeline)
{
    if (pipeline)
        m_pipelines.insert(name.toLower(), pipeline);
    else
        m_pipelines.remove(name.toLower());
}

// A band can have several hooks, called in the order added each time the band comes up for
// printing, even when it is invisible; printBand and printFixed read the visible flag only after
// the hooks have run.
void ReportEngine::addBandHook(const ReportBand *band, BandHook hook)
{
    if (band && hook)
        m_hooks[band].append(std::move(hook));
}

// Returns null with m_error set when a named data source has no binding; otherwise resets the
// per-run state, prints the main scope and hands over the report, leaving m_out empty. m_main
// points to a local ScopeRun and is cleared before returning, so it is valid only during the run.
std::unique_ptr<RenderedReport> ReportEngine::run()
{
    m_error.clear();
    for (const QString &name : m_t.pipelineNames()) {
        if (!m_pipelines.contains(name.toLower())) {
            // The message names the template's file path, or its name when the path is empty.
            m_error = QStringLiteral("O relatório %1 usa a fonte de dados \"%2\", que não foi informada.")
                          .arg(m_t.filePath.isEmpty() ? m_t.name : m_t.filePath, name);
            return nullptr;
        }
    }
    m_out = std::make_unique<RenderedReport>();
    m_out->name = m_t.name;
    m_out->title = m_t.title;
    m_out->pageSize = m_t.page.size;
    // The clock is read once per run, so Date, Time and DateTime variables print the same instant
    // on every page.
    m_now = QDateTime::currentDateTime();
    m_pageNo = 0;
    m_vars.clear();
    m_varStore.clear();
    m_active.clear();
    m_tableReady = false;
    m_tableColumns.clear();

    ScopeRun main;
    main.scope = &m_t.body;
    main.pipe = m_t.body.pipeline.isEmpty() ? nullptr : m_pipelines.value(m_t.body.pipeline.toLower());
    main.x = m_t.page.margins.left();
    main.isMain = true;
    m_main = &main;
    setupTable();

    // finishPage here places the footer of the last page; newPage places the footers of all
    // earlier pages.
    runScope(main, ReportRow()); // opens the first page once the first row is read
    finishPage();
    m_main = nullptr;
    return std::move(m_out);
}

// Export columns are the Field and Variable elements of the main Detail band, ordered as a reader
// scans them: positions within 2 mm vertically count as one row and are ordered left to right,
// otherwise top to bottom. For example elements at y 10.0 and 11.5 are ordered by x, while y 10
// and 13 are ordered by y. Nothing is set up without a Detail band or a body pipeline.
void ReportEngine::setupTable()
{
    ReportBand *detail = m_t.body.band(BandKind::Detail);
    if (!detail || m_t.body.pipeline.isEmpty())
        return;
    QVector<QPair<QPointF, const ReportElement *>> data;
    collectDataElements(detail->elements, QPointF(), data);
    std::stable_sort(data.begin(), data.end(), [](const auto &a, const auto &b) {
        if (qAbs(a.first.y() - b.first.y()) > 2.0)
            return a.first.y() < b.first.y();
        return a.first.x() < b.first.x();
    });
    // Headings: the caption, else the fixed text above the column in a heading band.
    QVector<QPair<QRectF, QString>> headings;
    // Only Text elements with visible characters, in the page header, header and title bands of
    // the body, are heading candidates.
    for (BandKind k : {BandKind::PageHeader, BandKind::Header, BandKind::Title}) {
        if (ReportBand *b = m_t.body.band(k))
            for (const auto &e : b->elements)
                if (e->kind == ElementKind::Text && !e->text.trimmed().isEmpty())
                    headings.append({e->geometry, e->text.simplified()});
    }
    for (const auto &d : data) {
        const ReportElement *e = d.second;
        m_tableColumns.append(e);
        // An explicit caption wins over any heading found by position.
        QString heading = e->caption;
        if (heading.isEmpty()) {
            const double x0 = d.first.x(), x1 = x0 + e->geometry.width();
            double best = 0;
            for (const auto &h : headings) {
                const double overlap = qMin(x1, h.first.right()) - qMax(x0, h.first.left());
                // a heading stands mostly over its column (a title across the page does not)
                const double need = 0.5 * h.first.width();
                // A heading is taken only if it overlaps the column by at least half its own
                // width, and the largest such overlap wins. Example: column 20–50 mm and heading
                // 25–45 mm overlap 20 mm, at least 10, so it is used; a title spanning 0–190 mm
                // overlaps 30 mm, below 95, and is ignored.
                if (overlap >= need && overlap > best) {
                    best = overlap;
                    heading = h.second;
                }
            }
        }
        // Without caption or heading, a Field falls back to its field name and a Variable to its
        // name, or its field when unnamed.
        if (heading.isEmpty())
            heading = e->kind == ElementKind::Field ? e->field : (e->name.isEmpty() ? e->field : e->name);
        m_out->table.headers.append(heading);
    }
    // Rows are captured only when at least one column was found.
    m_tableReady = !m_tableColumns.isEmpty();
}

// Adds one export row per printed main detail band, in column order; a column whose element was
// not printed in this band gets an invalid value and an empty text, so every row keeps the length
// of the headers.
void ReportEngine::captureTableRow(const BandLayout &layout)
{
    if (!m_tableReady)
        return;
    QVector<QVariant> values;
    QStringList texts;
    for (const ReportElement *e : m_tableColumns) {
        const auto it = layout.printed.constFind(e);
        if (it == layout.printed.constEnd()) {
            values.append(QVariant());
            texts.append(QString());
        } else {
            values.append(it->first);
            texts.append(it->second);
        }
    }
    m_out->table.values.append(values);
    m_out->table.texts.append(texts);
}

// Registers and resets the aggregates of the scope's bands, positions the pipeline on the first
// row whose detail field equals the master's value, and skips a sub-report with no rows unless
// printWhenEmpty is set. The main scope always prints, opening the first page here. Then title and
// header print, and for each row the group footers and headers for the groups that changed, the
// detail band, and finally the last footers and the summary.
void ReportEngine::runScope(ScopeRun &s, const ReportRow &master)
{
    const ReportScope &sc = *s.scope;
    for (const auto &b : sc.bands)
        for (const ReportElement *e : aggregateVars(b->elements)) {
            VarState *v = m_vars.value(e);
            if (!v) {
                m_varStore.push_back(std::make_unique<VarState>());
                v = m_varStore.back().get();
                v->element = e;
                m_vars.insert(e, v);
            }
            v->reset();
            s.vars.append(v);
        }

    // Without a master field every row matches; otherwise the key is read once from the master row
    // and each detail row is compared with it.
    const bool linked = !sc.masterField.isEmpty();
    const QVariant masterKey = linked ? master.value(sc.masterField) : QVariant();
    auto matches = [&]() {
        return !linked || reportValuesEqual(s.pipe->value(sc.detailField), masterKey);
    };
    bool has = true;
    // A scope without a pipeline has no rows to loop over; for a sub-report with printWhenEmpty it
    // still prints its fixed bands.
    if (s.pipe) {
        if (!s.isMain)
            s.pipe->masterChanged(master);
        has = s.pipe->first();
        while (has && !matches())
            has = s.pipe->next();
        if (has)
            s.row = ReportRow::capture(*s.pipe);
    }
    if (!s.isMain && !has && !sc.printWhenEmpty)
        return;
    if (s.isMain)
        newPage();

    m_active.append(&s);
    printBand(s, sc.band(BandKind::Title));
    printBand(s, sc.band(BandKind::Header));
    s.started = true;

    ReportBand *detail = sc.band(BandKind::Detail);
    const int groupCount = sc.groups.size();
    ReportRow prev;
    bool firstRow = true;
    while (has) {
        const ReportRow row = s.pipe ? ReportRow::capture(*s.pipe, prev) : ReportRow();
        int level = groupCount;
        if (firstRow) {
            level = 0;
        } else {
            // level becomes the outermost group whose value changed; it stays at groupCount when
            // none changed, so no footer or header prints. Example with groups [country, city]: a
            // new city alone gives level 1, printing the city footer and city header; a new
            // country gives level 0, printing footers city then country, then headers country then
            // city.
            for (int i = 0; i < groupCount; ++i) {
                if (!reportValuesEqual(row.value(sc.groups.at(i)), prev.value(sc.groups.at(i)))) {
                    level = i;
                    break;
                }
            }
            // Footers print with the previous row as current, so they show the values of the group
            // that just ended.
            s.row = prev;
            for (int i = groupCount - 1; i >= level; --i)
                printBand(s, sc.groupBand(BandKind::GroupFooter, sc.groups.at(i)));
        }
        s.row = row;
        // A group header keeps with the detail band and every visible inner group header, so it is
        // not left alone at a page's foot. Example: detail 5 mm and one inner header 8 mm make the
        // outer header need its own height plus 13 mm.
        double below = detail && detail->visible ? detail->height : 0;
        for (int i = level; i < groupCount; ++i) {
            resetVars(s, ResetScope::Group, sc.groups.at(i));
            ReportBand *gh = sc.groupBand(BandKind::GroupHeader, sc.groups.at(i));
            if (!gh)
                continue;
            // Breaks only if the page already has content, and never before the first row, which
            // follows the list's title and header.
            if (gh->newPage && !firstRow)
                breakPageIfUsed();
            double keep = below;
            for (int j = i + 1; j < groupCount; ++j)
                if (ReportBand *inner = sc.groupBand(BandKind::GroupHeader, sc.groups.at(j)); inner && inner->visible)
                    keep += inner->height;
            printBand(s, gh, false, keep);
        }
        if (detail) {
            if (detail->newPage && !firstRow)
                breakPageIfUsed();
            printBand(s, detail, true);
        } else {
            // Without a Detail band each row is still counted into the aggregates.
            accumulate(s, row);
        }
        prev = row;
        firstRow = false;
        // Rows that do not match the master key are skipped until one matches or the pipeline
        // ends.
        has = false;
        if (s.pipe) {
            has = s.pipe->next();
            while (has && !matches())
                has = s.pipe->next();
        }
    }
    // Closing footers print only when at least one row was read, with the last row current.
    if (!firstRow) {
        s.row = prev;
        for (int i = groupCount - 1; i >= 0; --i)
            printBand(s, sc.groupBand(BandKind::GroupFooter, sc.groups.at(i)));
    }
    ReportBand *summary = sc.band(BandKind::Summary);
    // The summary's own newPage flag is honoured only when it is visible, and again only on a page
    // with content.
    if (summary && summary->visible && summary->newPage)
        breakPageIfUsed();
    printBand(s, summary);
    // Removing the scope stops newPage from repeating its header on later pages.
    m_active.removeAll(&s);
}

// The context points at this engine, the template, the band, the current row and the scope's
// pipeline, and is passed to every hook of the band in turn.
void ReportEngine::runHooks(ScopeRun &s, ReportBand *band)
{
    const auto it = m_hooks.constFind(band);
    if (it == m_hooks.constEnd())
        return;
    ReportContext ctx;
    ctx.m_engine = this;
    ctx.m_template = &m_t;
    ctx.m_band = band;
    ctx.m_row = &s.row;
    ctx.m_pipeline = s.pipe;
    for (const BandHook &hook : it.value())
        hook(ctx);
}

// Lays out the band, starts a new page when the band plus keepWith would pass m_bottom on a page
// that already has content, then places it at m_y. Sub-reports run after the band, ordered by
// their y: each starts at the later of where the one above ended and its own position (plus any
// shift from grown texts). A null or invisible detail band still counts its row.
void ReportEngine::printBand(ScopeRun &s, ReportBand *band, bool detailRow, double keepWith)
{
    if (!band) {
        if (detailRow)
            accumulate(s, s.row);
        return;
    }
    runHooks(s, band);
    if (!band->visible) {
        if (detailRow)
            accumulate(s, s.row);
        return;
    }
    BandLayout layout;
    layoutBand(s, *band, layout);
    // Example: m_y 250, band 12, keepWith 5, bottom 265 gives 267 > 265, so a new page starts; on
    // an empty page the band prints even if it is taller than the space.
    if (m_y + layout.height + keepWith > m_bottom + kEps && m_contentOnPage)
        newPage();
    // Counting before fillVariables makes the band's own totals include the row it prints.
    if (detailRow)
        accumulate(s, s.row);
    fillVariables(s, layout);
    const double top = m_y;
    const int page = m_pageNo;
    placeItems(layout, top);
    m_y = top + layout.height;
    m_contentOnPage = true;
    // Only detail rows of the main list go into the export table.
    if (detailRow && s.isMain)
        captureTableRow(layout);

    if (layout.subreports.isEmpty())
        return;
    QVector<const ReportElement *> subs = layout.subreports;
    std::stable_sort(subs.begin(), subs.end(),
                     [](const ReportElement *a, const ReportElement *b) { return a->geometry.y() < b->geometry.y(); });
    const ReportRow master = s.row;
    double flow = top; // where the sub-report above ended
    for (const ReportElement *sub : subs) {
        // Positions inside the band only mean something while still on the band's page; after a
        // sub-report broke the page, the next one flows on from m_y.
        if (m_pageNo == page)
            m_y = qMax(flow, top + sub->geometry.y() + layout.subShift.value(sub));
        ScopeRun child;
        child.scope = sub->sub.get();
        child.pipe = m_pipelines.value(sub->sub->pipeline.toLower());
        child.x = s.x + sub->geometry.x();
        runScope(child, master);
        flow = m_y;
    }
    // Back on the same page the band still takes at least its own laid-out height.
    if (m_pageNo == page)
        m_y = qMax(m_y, top + layout.height);
}

// Places a band at a fixed y with no page-break check and no accumulation; m_y is only raised, so
// bands placed in sequence at m_y stack below each other.
void ReportEngine::printFixed(ScopeRun &s, ReportBand *band, double y)
{
    if (!band)
        return;
    runHooks(s, band);
    if (!band->visible)
        return;
    BandLayout layout;
    layoutBand(s, *band, layout);
    fillVariables(s, layout);
    placeItems(layout, y);
    m_y = qMax(m_y, y + layout.height);
}

// Items move from band coordinates to the page by adding y to both the rect and the text baseline
// start; they are moved out, leaving the layout empty.
void ReportEngine::placeItems(BandLayout &layout, double y)
{
    RenderPage &page = m_out->pages.last();
    for (RenderItem &it : layout.items) {
        it.rect.translate(0, y);
        it.textTop += y;
        page.items.append(std::move(it));
    }
    layout.items.clear();
}

// Finishes the previous page, appends a page and bumps the number, resets page-scoped aggregates
// and sets m_bottom above the footer. Then the page header and the headers of running lists are
// stacked from the top margin.
void ReportEngine::newPage()
{
    if (!m_out->pages.isEmpty())
        finishPage();
    m_out->pages.append(RenderPage());
    ++m_pageNo;
    for (auto &v : m_varStore)
        if (v->element->reset == ResetScope::Page)
            v->reset();
    const PageSetup &ps = m_t.page;
    m_y = ps.margins.top();
    ReportBand *footer = m_t.body.band(BandKind::PageFooter);
    // Example: a 297 mm page with a 10 mm bottom margin and a 15 mm footer gives a bottom of 272
    // mm.
    m_bottom = ps.size.height() - ps.margins.bottom() - (footer && footer->visible ? footer->height : 0);
    ReportBand *header = m_t.body.band(BandKind::PageHeader);
    // The page header skips page 1 unless its firstPage flag is set.
    if (header && (m_pageNo > 1 || header->firstPage))
        printFixed(*m_main, header, m_y);
    // Headings of the lists still running continue on the new page.
    for (ScopeRun *s : m_active)
        if (s->started)
            if (ReportBand *h = s->scope->band(BandKind::Header))
                printFixed(*s, h, m_y);
    // Headers just placed do not count as content, so breakPageIfUsed on this page does nothing.
    m_contentOnPage = false;
}

// The footer is placed at its fixed position above the bottom margin; m_y is restored so the
// footer does not move where content continues.
void ReportEngine::finishPage()
{
    ReportBand *footer = m_t.body.band(BandKind::PageFooter);
    if (!footer || !footer->visible)
        return;
    const PageSetup &ps = m_t.page;
    const double y = ps.size.height() - ps.margins.bottom() - footer->height;
    const double keep = m_y;
    printFixed(*m_main, footer, y);
    m_y = keep;
}

// Avoids a blank page when a forced break comes right after a page change.
void ReportEngine::breakPageIfUsed()
{
    if (m_contentOnPage)
        newPage();
}

// Count with no field counts every row; with a field it counts rows whose value is valid, not null
// and not empty text. Other aggregates take numbers directly and parse text; values that do not
// parse are skipped and not counted. Example: 4, "" and "7" give sum 11, count 2, average 5.5, min
// 4 and max 7.
void ReportEngine::accumulate(ScopeRun &s, const ReportRow &row)
{
    for (VarState *v : s.vars) {
        const ReportElement *e = v->element;
        if (e->calc == CalcKind::Count) {
            if (e->field.isEmpty()) {
                ++v->count;
            } else {
                const QVariant val = row.value(e->field);
                if (val.isValid() && !val.isNull() && !val.toString().isEmpty())
                    ++v->count;
            }
            continue;
        }
        const QVariant val = row.value(e->field);
        if (!val.isValid() || val.isNull())
            continue;
        bool ok = false;
        const double d = isNumericValue(val) ? val.toDouble(&ok) : val.toString().trimmed().toDouble(&ok);
        if (!ok)
            continue;
        v->sum += d;
        ++v->count;
        if (!v->any || d < v->min)
            v->min = d;
        if (!v->any || d > v->max)
            v->max = d;
        v->any = true;
    }
}

// Resets only this scope's aggregates whose reset scope matches; for Group the group name must
// also match, ignoring case.
void ReportEngine::resetVars(ScopeRun &s, ResetScope scope, const QString &group)
{
    for (VarState *v : s.vars)
        if (v->element->reset == scope && (scope != ResetScope::Group
                                           || v->element->resetGroup.compare(group, Qt::CaseInsensitive) == 0))
            v->reset();
}

// The resolved font index is cached per element; the element's font is resolved against the
// template's default font.
int ReportEngine::fontIndex(const ReportElement &e)
{
    const auto it = m_fonts.constFind(&e);
    if (it != m_fonts.constEnd())
        return it.value();
    // Calls the QFont overload, which adds the font to the report's list when it is new.
    const int idx = fontIndex(e.font.resolve(m_t.font));
    m_fonts.insert(&e, idx);
    return idx;
}

// Returns the index of an equal font in the report's list, appending it on first use.
int ReportEngine::fontIndex(const QFont &f)
{
    const QString key = f.key();
    int idx = m_fontByKey.value(key, -1);
    // A stored index is reused only if it is in range and the font there still has the same key;
    // otherwise the font is appended and the map updated.
    if (idx < 0 || idx >= m_out->fonts.size() || m_out->fonts.at(idx).key() != key) {
        idx = m_out->fonts.size();
        m_out->fonts.append(f);
        m_fontByKey.insert(key, idx);
    }
    return idx;
}

// An element bound to no pipeline, or to its scope's own, reads the scope's current row; one bound
// to another pipeline reads that pipeline's current value directly, and an unbound name gives an
// invalid value. A missing field is warned about once per element.
QVariant ReportEngine::fieldValue(ScopeRun &s, const ReportElement &e)
{
    const bool own = e.pipeline.isEmpty() || (s.scope->pipeline.compare(e.pipeline, Qt::CaseInsensitive) == 0);
    if (own) {
        // A null row (a list with no rows) raises no warning.
        if (!s.row.isNull() && !s.row.contains(e.field) && !m_warned.contains(&e)) {
            m_warned.insert(&e);
            m_out->warnings.append(QStringLiteral("Campo \"%1\" não existe na fonte de dados \"%2\" (linha %3)")
                                       .arg(e.field, s.scope->pipeline).arg(e.sourceLine));
        }
        return s.row.value(e.field);
    }
    ReportPipeline *p = m_pipelines.value(e.pipeline.toLower());
    if (!p)
        return {};
    if (!m_warned.contains(&e) && !p->hasField(e.field)) {
        m_warned.insert(&e);
        m_out->warnings.append(QStringLiteral("Campo \"%1\" não existe na fonte de dados \"%2\" (linha %3)")
                                   .arg(e.field, e.pipeline).arg(e.sourceLine));
    }
    return p->value(e.field);
}

// Overridden text wins over everything. Page values are built from the format with %1 (and %2 for
// page of pages); the page count is written as the mark until the total is known. Date and time
// use the run's clock. Aggregates are formatted from their VarState, and an element with no
// VarState prints nothing.
QString ReportEngine::variableText(const ReportElement &e, bool *pageCount)
{
    *pageCount = false;
    if (e.overridden)
        return e.text;
    const QString mark(RenderedReport::pageCountMark());
    switch (e.calc) {
    case CalcKind::PageNumber:
        // Example: page 3 with format "Page %1" gives "Page 3".
        return e.format.isEmpty() ? QString::number(m_pageNo) : QString(e.format).replace(QLatin1String("%1"), QString::number(m_pageNo));
    case CalcKind::PageCount:
        *pageCount = true;
        // Example: format "of %1" gives "of " followed by the mark, later replaced by the page
        // count.
        return e.format.isEmpty() ? mark : QString(e.format).replace(QLatin1String("%1"), mark);
    case CalcKind::PageOfPages: {
        *pageCount = true;
        const QString f = e.format.isEmpty() ? QStringLiteral("Página %1 de %2") : e.format;
        return QString(f).replace(QLatin1String("%1"), QString::number(m_pageNo)).replace(QLatin1String("%2"), mark);
    }
    case CalcKind::Date:
        return formatReportValue(m_now.date(), e.format);
    case CalcKind::Time:
        return formatReportValue(m_now.time(), e.format);
    case CalcKind::DateTime:
        return formatReportValue(m_now, e.format);
    default:
        break;
    }
    const VarState *v = m_vars.value(&e);
    if (!v)
        return QString();
    QVariant value;
    switch (e.calc) {
    case CalcKind::Count: value = v->count; break;
    case CalcKind::Sum: value = v->sum; break;
    // Avg with no counted values and Min or Max before any value give an invalid value rather than
    // zero.
    case CalcKind::Avg: value = v->count ? QVariant(v->sum / v->count) : QVariant(); break;
    case CalcKind::Min: value = v->any ? QVariant(v->min) : QVariant(); break;
    case CalcKind::Max: value = v->any ? QVariant(v->max) : QVariant(); break;
    default: break;
    }
    return formatReportValue(value, e.format, e.blankWhenZero);
}

// Height starts at the band's nominal height, which is also kept in m_bandNominal for
// layoutElements; elements start at the scope's x, so a sub-report's bands move right with it.
void ReportEngine::layoutBand(ScopeRun &s, const ReportBand &band, BandLayout &out)
{
    out.height = band.height;
    m_bandNominal = band.height;
    layoutElements(s, band.elements, QPointF(s.x, 0), out);
}

// Appends items for each visible element, recording for each the range of its items and how much
// it grew. If any text grew, elements are taken in order of their top, and each one is shifted by
// the largest shift plus growth of the elements lying wholly above it. Example: A spans 0–5 mm and
// grows 4 mm; B at 6 mm moves down 4 mm, while C beside A at 0 mm stays. Each nested list is
// handled in its own call.
void ReportEngine::layoutElements(ScopeRun &s, const std::vector<std::unique_ptr<ReportElement>> &elements,
                                  QPointF origin, BandLayout &out)
{
    struct Placed {
        const ReportElement *e;
        int first, last;
        double growth;
        double shift;
    };
    QVector<Placed> placed;
    for (const auto &ptr : elements) {
        const ReportElement &e = *ptr;
        if (!e.visible)
            continue;
        const QRectF rect = e.geometry.translated(origin);
        // first and last bound the items this element adds, so they can be moved together.
        Placed pl{&e, int(out.items.size()), 0, 0, 0};
        switch (e.kind) {
        case ElementKind::Text:
        case ElementKind::Field:
        case ElementKind::Variable:
            pl.growth = layoutTextual(s, e, rect, out);
            break;
        case ElementKind::Line: {
            RenderItem it;
            it.kind = RenderItem::Line;
            it.rect = rect;
            it.color = e.color;
            it.pen = e.pen;
            out.items.append(it);
            break;
        }
        case ElementKind::Box: {
            RenderItem it;
            it.kind = RenderItem::Box;
            it.rect = rect;
            it.color = e.color;
            it.fill = e.fill;
            it.pen = e.pen;
            out.items.append(it);
            break;
        }
        case ElementKind::Region: {
            // A region draws a box only when it has a fill or borders; with no borders its outline
            // width is 0, so only the fill shows.
            if (e.fill.isValid() || e.borders) {
                RenderItem it;
                it.kind = RenderItem::Box;
                it.rect = rect;
                it.color = e.color;
                it.fill = e.fill;
                it.pen = e.borders ? e.pen : 0;
                out.items.append(it);
            }
            layoutElements(s, e.children, rect.topLeft(), out);
            break;
        }
        case ElementKind::Image: {
            QImage img = e.image;
            // A field may supply a ready image or encoded image bytes; any other value keeps the
            // element's own image, and with no image nothing is drawn.
            if (!e.field.isEmpty()) {
                const QVariant v = fieldValue(s, e);
                if (v.typeId() == QMetaType::QImage)
                    img = v.value<QImage>();
                else if (v.typeId() == QMetaType::QByteArray)
                    img = QImage::fromData(v.toByteArray());
            }
            if (img.isNull())
                break;
            QRectF target = rect;
            if (e.keepAspect) {
                // Keeping the aspect centres the scaled image in the element. Example: a 40 x 20
                // image in a 30 x 30 mm element becomes 30 x 15 mm, 7.5 mm from the top.
                QSizeF sz = QSizeF(img.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                target = QRectF(rect.x() + (rect.width() - sz.width()) / 2, rect.y() + (rect.height() - sz.height()) / 2,
                                sz.width(), sz.height());
            }
            RenderItem it;
            it.kind = RenderItem::Image;
            it.rect = target;
            it.image = img;
            out.items.append(it);
            break;
        }
        case ElementKind::Barcode: {
            QString data;
            // The barcode data is the element's text when overridden or unbound, else the field
            // value formatted without a format; blank data draws nothing.
            if (e.overridden || e.field.isEmpty())
                data = e.text;
            else
                data = formatReportValue(fieldValue(s, e), QString());
            data = data.trimmed();
            if (data.isEmpty())
                break;
            const BarcodeBars bars = encodeBarcode(e.symbology, data);
            const int fi = fontIndex(e);
            const QFontMetricsF &fm = metricsFor(m_out->fonts.at(fi));
            const double textH = e.showText ? pxToMm(fm.lineSpacing()) : 0;
            if (!bars.ok) {
                if (!m_warned.contains(&e)) {
                    m_warned.insert(&e);
                    m_out->warnings.append(QStringLiteral("Código de barras \"%1\" não pôde ser gerado: %2 (linha %3)")
                                               .arg(data, bars.error).arg(e.sourceLine));
                }
            } else {
                // Bars fill the element above the text line, but keep at least 30% of the
                // element's height.
                QRectF area(rect.x(), rect.y(), rect.width(), qMax(rect.height() - textH, rect.height() * 0.3));
                // Quiet zones inside the element (10 modules each side for bar codes, 4 for
                // matrix codes), so a scanner reads it whatever is drawn around it.
                const bool matrix = barcodeIsTwoDimensional(e.symbology);
                const double quiet = matrix ? 4 : 10;
                // A linear code stretches the modules and the quiet zones across the width: 95
                // modules in 46 mm give 46 / 115 = 0.4 mm per module and bars starting at 4 mm.
                double sx = area.width() / (bars.size.width() + 2 * quiet);
                double sy = area.height() / bars.size.height();
                QPointF offset(quiet * sx, 0);
                if (matrix) {
                    // A matrix code uses square modules, the smaller of the width and height
                    // scales with 4 quiet modules per side, and is centred. Example: 21 modules in
                    // a 29 x 29 mm area give 1 mm per module and a 4 mm offset.
                    const double sc = qMin(sx, area.height() / (bars.size.height() + 2 * quiet));
                    sx = sy = sc;
                    offset = QPointF((area.width() - bars.size.width() * sc) / 2,
                                     (area.height() - bars.size.height() * sc) / 2);
                }
                RenderItem it;
                it.kind = RenderItem::Bars;
                it.rect = area;
                it.color = e.color;
                it.bars.reserve(bars.bars.size());
                for (const QRectF &b : bars.bars)
                    it.bars.append(QRectF(offset.x() + b.x() * sx, offset.y() + b.y() * sy, b.width() * sx, b.height() * sy));
                out.items.append(it);
            }
            // The data is printed as text when asked, and also when encoding failed, so the value
            // still shows.
            if (e.showText || !bars.ok) {
                RenderItem t;
                t.kind = RenderItem::Text;
                t.font = fi;
                t.lines = QStringList(data);
                t.lineHeight = pxToMm(fm.lineSpacing());
                // The text line sits at the element's bottom, one line height tall, centred across
                // the full width.
                t.rect = QRectF(rect.x(), rect.bottom() - t.lineHeight, rect.width(), t.lineHeight);
                t.textTop = t.rect.top();
                t.align = Qt::AlignHCenter;
                t.color = e.color;
                out.items.append(t);
            }
            break;
        }
        case ElementKind::SubReport:
            out.subreports.append(&e);
            break;
        }
        pl.last = out.items.size();
        placed.append(pl);
    }

    // What lies below a text that grew moves down with it, as far as the texts above push it.
    bool grew = false;
    // With no growth nothing moves and the band keeps the height computed so far.
    for (const Placed &p : placed)
        grew = grew || p.growth > kEps;
    if (!grew)
        return;
    // A stable sort keeps document order among elements with the same top.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.e->geometry.top() < b.e->geometry.top(); });
    double most = 0;
    for (int i = 0; i < placed.size(); ++i) {
        Placed &p = placed[i];
        for (int j = 0; j < i; ++j) {
            const Placed &q = placed.at(j);
            // Only an element ending at or above this one's top pushes it; elements side by side
            // do not.
            if (q.e->geometry.bottom() <= p.e->geometry.top() + kEps)
                p.shift = qMax(p.shift, q.shift + q.growth);
        }
        // most tracks the lowest point any growth reaches, used for the band height below.
        most = qMax(most, p.shift + p.growth);
        if (p.shift <= kEps)
            continue;
        for (int k = p.first; k < p.last; ++k) {
            out.items[k].rect.translate(0, p.shift);
            out.items[k].textTop += p.shift;
        }
        if (p.e->kind == ElementKind::SubReport)
            out.subShift.insert(p.e, p.shift);
        // The band grows to cover the shifted, grown element.
        out.height = qMax(out.height, p.e->geometry.translated(origin).bottom() + p.shift + p.growth);
    }
    // Example: nominal 20 mm with an element shifted 4 mm and grown 3 mm gives at least 27 mm.
    out.height = qMax(out.height, m_bandNominal + most);
}

// Lays out a Text, Field or Variable element and returns how much taller it became (non-zero only
// after stretching). Text and Field content is broken into lines now; a Variable only reserves its
// item and is filled by fillVariables once the aggregates are current. A Field's value and text
// are recorded for the export table.
double ReportEngine::layoutTextual(ScopeRun &s, const ReportElement &e, QRectF rect, BandLayout &out)
{
    const double nominal = rect.height();
    QString text;
    QVariant raw;
    bool pageCount = false;
    const bool deferred = e.kind == ElementKind::Variable;
    if (e.kind == ElementKind::Text) {
        text = e.text;
    } else if (e.kind == ElementKind::Field) {
        if (e.overridden) {
            text = e.text;
            raw = text;
        } else {
            raw = fieldValue(s, e);
            text = formatReportValue(raw, e.format, e.blankWhenZero);
            // A value map replaces the printed text when the trimmed raw value equals a key,
            // ignoring case; the raw value kept for export is unchanged.
            if (!e.valueMap.isEmpty()) {
                const QString key = raw.toString().trimmed();
                for (const auto &m : e.valueMap)
                    if (m.first.compare(key, Qt::CaseInsensitive) == 0) {
                        text = m.second;
                        break;
                    }
            }
        }
        // The printed pair is recorded for overridden fields too, with the text as the value.
        out.printed.insert(&e, {raw, text});
    }

    const int fi = fontIndex(e);
    if (e.fill.isValid()) {
        RenderItem box;
        box.kind = RenderItem::Box;
        box.rect = rect;
        box.fill = e.fill;
        box.pen = 0;
        out.items.append(box);
    }
    RenderItem it;
    it.kind = RenderItem::Text;
    it.font = fi;
    it.align = int(e.align & Qt::AlignHorizontal_Mask);
    it.color = e.color;
    // Padding insets the text on all four sides; the fill box and the borders use the full rect.
    it.rect = rect.adjusted(e.padding, e.padding, -e.padding, -e.padding);
    const int textIndex = out.items.size();
    out.items.append(it);
    // The fill box, when present, is the item just before the text item.
    const int fillIndex = e.fill.isValid() ? textIndex - 1 : -1;

    if (deferred) {
        out.variables.append({textIndex, &e});
    } else {
        RenderItem &t = out.items[textIndex];
        TextBlock block = breakText(text, m_out->fonts.at(fi), t.rect.width(), e.wordWrap);
        // shrink=yes: a smaller font, half a point at a time, until every line fits the box
        auto fits = [&](const TextBlock &b) {
            return !b.tooWide && (b.lines.size() <= 1 || b.lines.size() * b.lineHeight <= t.rect.height() + kEps);
        };
        // Shrinking is ignored for stretching elements. The font steps down half a point at a time
        // and stops at the first size that fits, or at the last step not below the minimum, which
        // is used even if the text still does not fit. Example: a 10 pt text fitting at 8.5 pt is
        // drawn at 8.5 pt.
        if (e.shrink && !e.stretch && !fits(block)) {
            QFont smaller = m_out->fonts.at(fi);
            for (double pt = smaller.pointSizeF() - 0.5; pt >= ReportElement::kShrinkMinPoints - kEps; pt -= 0.5) {
                smaller.setPointSizeF(pt);
                block = breakText(text, smaller, t.rect.width(), e.wordWrap);
                if (fits(block) || pt - 0.5 < ReportElement::kShrinkMinPoints - kEps) {
                    t.font = fontIndex(smaller);
                    break;
                }
            }
        }
        t.lineHeight = block.lineHeight;
        t.clip = block.tooWide;
        t.pageCount = pageCount || text.contains(RenderedReport::pageCountMark());
        const double inner = t.rect.height();
        const double needed = block.lines.size() * block.lineHeight;
        // Stretching grows the text rect to fit every line, and the outer rect and fill box with
        // it; the growth is returned to layoutElements.
        if (e.stretch && needed > inner + kEps) {
            t.rect.setHeight(needed);
            rect.setHeight(needed + 2 * e.padding);
            if (fillIndex >= 0)
                out.items[fillIndex].rect = rect;
        }
        QStringList lines = block.lines;
        // Lines beyond what the height holds are dropped and the text is clipped; at least one
        // line is always kept. Example: a 9 mm box with 4 mm lines keeps 2 lines.
        int fit = block.lineHeight > 0 ? int(std::floor((t.rect.height() + kEps) / block.lineHeight)) : lines.size();
        if (fit < 1)
            fit = 1;
        if (lines.size() > fit) {
            lines = lines.mid(0, fit);
            t.clip = true;
        }
        // A single line taller than the box is clipped.
        if (block.lineHeight > t.rect.height() + kEps)
            t.clip = true;
        const double total = lines.size() * block.lineHeight;
        double top = t.rect.top();
        // Example: a 10 mm box holding 4 mm of text starts 3 mm lower when centred and 6 mm lower
        // when aligned to the bottom.
        if (e.valign & Qt::AlignVCenter)
            top += (t.rect.height() - total) / 2;
        else if (e.valign & Qt::AlignBottom)
            top += t.rect.height() - total;
        t.textTop = top;
        t.lines = lines;
        // Even without stretching, an element reaching below the band makes the band taller.
        out.height = qMax(out.height, rect.bottom());
    }
    addBorders(out.items, rect, e.borders, e.color, e.pen);
    // 0 unless stretched, since only stretching changes rect here.
    return rect.height() - nominal;
}

// Fills the deferred Variable items once their values are current. The text is measured with each
// page-count mark replaced by "999", so there is room for the count filled in later. Lines follow
// the text's own line breaks unless wrapping changed their count; lines beyond the height are
// dropped and vertical alignment is applied. Count and Sum are exported as numbers, other
// variables as their text.
void ReportEngine::fillVariables(ScopeRun &s, BandLayout &out)
{
    Q_UNUSED(s);
    for (const auto &p : out.variables) {
        bool pageCount = false;
        const QString text = variableText(*p.element, &pageCount);
        RenderItem &t = out.items[p.item];
        // Example: a page-of-pages text on page 3 is measured as if it read "... 3 ... 999".
        const QString measured = QString(text).replace(RenderedReport::pageCountMark(), QStringLiteral("999"));
        const TextBlock block = breakText(measured, m_out->fonts.at(t.font), t.rect.width(), p.element->wordWrap);
        QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.size() != block.lines.size())
            lines = block.lines; // wrapped: page marks are not wrapped apart in practice
        t.lineHeight = block.lineHeight;
        t.clip = block.tooWide;
        t.pageCount = pageCount;
        int fit = block.lineHeight > 0 ? int(std::floor((t.rect.height() + kEps) / block.lineHeight)) : lines.size();
        fit = qMax(fit, 1);
        if (lines.size() > fit) {
            lines = lines.mid(0, fit);
            t.clip = true;
        }
        const double total = lines.size() * block.lineHeight;
        double top = t.rect.top();
        if (p.element->valign & Qt::AlignVCenter)
            top += (t.rect.height() - total) / 2;
        else if (p.element->valign & Qt::AlignBottom)
            top += t.rect.height() - total;
        t.textTop = top;
        t.lines = lines;
        // An overridden variable exports its text as both value and text.
        if (!p.element->overridden) {
            QVariant raw;
            if (const VarState *v = m_vars.value(p.element)) {
                switch (p.element->calc) {
                case CalcKind::Count: raw = v->count; break;
                case CalcKind::Sum: raw = v->sum; break;
                default: raw = text; break;
                }
            } else {
                raw = text;
            }
            out.printed.insert(p.element, {raw, text});
        } else {
            out.printed.insert(p.element, {text, text});
        }
    }
}
