/*
 * Declares the preview dialog, which shares ownership of a rendered report and keeps the print
 * options its print command starts from. setPage, setZoom, fitWidth and fitPage drive what is
 * shown, while printReport and exportTo let callers run the toolbar's commands without the
 * toolbar. The private PageView reads the report, page and zoom back through the public accessors
 * when it paints.
 */
#pragma once
#include "RenderedReport.h"
#include "ReportExport.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QAction;

// The preview window of the "Screen" device: page navigation, zoom, print and export.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(std::shared_ptr<const RenderedReport> report, const ReportExport::PrintOptions &printOptions,
                  QWidget *parent = nullptr);
    ~ReportPreview() override;

    const RenderedReport &report() const { return *m_report; }
    int pageCount() const { return m_report->pageCount(); }
    int currentPage() const { return m_page; } // 0-based
    double zoom() const { return m_zoom; }     // percent of the real size

    void setPage(int page);
    void setZoom(double percent);
    void fitWidth();
    void fitPage();

    // The toolbar's commands, callable directly.
    bool printReport();
    bool exportTo(const QString &path);

    QAction *printAction() const { return m_printAction; }
    QAction *exportAction() const { return m_exportAction; }
    QString statusText() const;

signals:
    // Emitted after a successful print with the path of the PDF written, or an empty string when
    // no file was written.
    void printed(const QString &pdfFile);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void exportWithDialog();
    void zoomStep(int direction);

    class PageView;
    std::shared_ptr<const RenderedReport> m_report;
    ReportExport::PrintOptions m_printOptions;
    // Always kept within 0..pageCount-1 by setPage().
    int m_page = 0;
    // Kept between 10 and 800 by every setter.
    double m_zoom = 95;
    // A zoom is reapplied on resize only while this is Width or Page.
    enum class Fit { None, Width, Page } m_fit = Fit::None;
    QScrollArea *m_scroll = nullptr;
    PageView *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageOf = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLabel *m_status = nullptr;
    QAction *m_first = nullptr, *m_prev = nullptr, *m_next = nullptr, *m_last = nullptr;
    QAction *m_printAction = nullptr, *m_exportAction = nullptr;
};
