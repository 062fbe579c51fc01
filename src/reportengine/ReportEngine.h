#pragma once
#include "RenderedReport.h"
#include "ReportPipeline.h"
#include "ReportTemplate.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <memory>

class ReportEngine;

// What a hook sees: the band about to print and the current row of its pipeline.
class ReportContext {
public:
    const ReportBand &band() const { return *m_band; }
    // The row the band prints (for group footers and the summary, the last row of the group
    // or report); empty for a report without a pipeline.
    const ReportRow &row() const { return *m_row; }
    QVariant value(const QString &field) const { return m_row->value(field); }
    // The pipeline the band runs over (nullptr when none). For group footers and the summary
    // it has already moved past the row above.
    ReportPipeline *pipeline() const { return m_pipeline; }
    int pageNumber() const;
    ReportTemplate &reportTemplate() const { return *m_template; }
    // Case-insensitive; a missing element is ignored.
    void setText(const QString &element, const QString &text) { m_template->setElementText(element, text); }
    void setVisible(const QString &element, bool visible) { m_template->setElementVisible(element, visible); }

private:
    friend class ReportEngine;
    const ReportEngine *m_engine = nullptr;
    ReportTemplate *m_template = nullptr;
    const ReportBand *m_band = nullptr;
    const ReportRow *m_row = nullptr;
    ReportPipeline *m_pipeline = nullptr;
};

using BandHook = std::function<void(ReportContext &)>;

// Lays a template out over its pipelines. Hooks may change the template's elements while it runs.
class ReportEngine {
public:
    explicit ReportEngine(ReportTemplate &reportTemplate);
    ~ReportEngine();

    // Pipelines by name (case-insensitive); not owned.
    void setPipeline(const QString &name, ReportPipeline *pipeline);
    void addBandHook(const ReportBand *band, BandHook hook);

    // nullptr with error() set when a pipeline the template reads is not bound.
    std::unique_ptr<RenderedReport> run();
    QString error() const { return m_error; }
    int pageNumber() const { return m_pageNo; }

private:
    struct ScopeRun;
    struct VarState;
    struct BandLayout;

    void runScope(ScopeRun &s, const ReportRow &master);
    void printBand(ScopeRun &s, ReportBand *band, bool detailRow = false, double keepWith = 0);
    void printFixed(ScopeRun &s, ReportBand *band, double y);
    void runHooks(ScopeRun &s, ReportBand *band);
    void layoutBand(ScopeRun &s, const ReportBand &band, BandLayout &out);
    void layoutElements(ScopeRun &s, const std::vector<std::unique_ptr<ReportElement>> &elements, QPointF origin,
                        BandLayout &out);
    double layoutTextual(ScopeRun &s, const ReportElement &e, QRectF rect, BandLayout &out);
    void fillVariables(ScopeRun &s, BandLayout &out);
    void placeItems(BandLayout &out, double y);
    void newPage();
    void finishPage();
    void breakPageIfUsed();
    void accumulate(ScopeRun &s, const ReportRow &row);
    void resetVars(ScopeRun &s, ResetScope scope, const QString &group = QString());
    QVariant fieldValue(ScopeRun &s, const ReportElement &e);
    QString variableText(const ReportElement &e, bool *pageCount);
    int fontIndex(const ReportElement &e);
    int fontIndex(const QFont &f);
    void captureTableRow(const BandLayout &layout);
    void setupTable();

    ReportTemplate &m_t;
    QHash<QString, ReportPipeline *> m_pipelines;
    QHash<const ReportBand *, QVector<BandHook>> m_hooks;
    std::unique_ptr<RenderedReport> m_out;
    QString m_error;

    QDateTime m_now;
    int m_pageNo = 0;
    double m_y = 0;
    double m_bottom = 0;
    bool m_contentOnPage = false;
    double m_bandNominal = 0;
    bool m_inFixedBand = false;
    ScopeRun *m_main = nullptr;
    QVector<ScopeRun *> m_active;
    QHash<const ReportElement *, VarState *> m_vars;
    std::vector<std::unique_ptr<VarState>> m_varStore;
    QHash<const ReportElement *, int> m_fonts;
    QHash<QString, int> m_fontByKey;
    QSet<const ReportElement *> m_warned;
    QVector<const ReportElement *> m_tableColumns;
    bool m_tableReady = false;
};
