/*
 * Shows a rendered report one page at a time in a dialog, with toolbar commands for printing,
 * exporting, page navigation and zoom. The dialog holds the state (m_page, m_zoom, m_fit), and
 * every change goes through refresh(), which updates the toolbar controls and calls
 * PageView::update() to drop the cached image and resize the view. PageView renders lazily: on
 * paint it asks the report for the current page at screen DPI times zoom times device pixel ratio,
 * and keeps that image until the page changes or update() clears it. The two fit modes compute the
 * zoom from the scroll viewport and run again on every resize until an explicit zoom is chosen.
 */
#include "ReportPreview.h"

#include "core/Messages.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// zoomStep() searches this list up and down, so it must stay in ascending order; the zoom combo
// box lists the same values.
const QList<int> kZoomSteps = {25, 50, 75, 95, 100, 125, 150, 200, 300, 400};
// The drop shadow's offset in pixels; the fit computations also subtract it on both sides.
constexpr int kShadow = 4;
}

class ReportPreview::PageView : public QWidget {
public:
    explicit PageView(ReportPreview *owner) : QWidget(), m_owner(owner)
    {
        // Not opaque, because paintEvent paints only the page and its shadow and the background
        // must show around them.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    // Falls back to 96 when the logical DPI is not positive, so the page size never collapses to
    // zero.
    double screenDpi() const { return logicalDpiX() > 0 ? logicalDpiX() : 96; }

    // Converts the page size from millimetres to pixels as mm / 25.4 * dpi; for example, a 210 mm
    // width at 96 dpi and 100% gives about 794 px, and at 50% about 397 px. qMax keeps each side
    // at least one pixel.
    QSize pagePixels() const
    {
        const RenderedReport &r = m_owner->report();
        const double dpi = screenDpi() * m_owner->zoom() / 100.0;
        return QSize(qMax(1, qRound(r.pageSize.width() / 25.4 * dpi)), qMax(1, qRound(r.pageSize.height() / 25.4 * dpi)));
    }

    // QWidget::update is not virtual, so only calls made through a PageView pointer, as refresh()
    // makes, clear the cache. The fixed size adds the shadow on both sides plus 20 px, matching
    // the 10 px top offset of the page rectangle.
    void update()
    {
        m_cache = QImage();
        const QSize s = pagePixels();
        setFixedSize(s.width() + 2 * kShadow + 20, s.height() + 2 * kShadow + 20);
        QWidget::update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QSize s = pagePixels();
        // The page is centred horizontally and placed 10 px from the top.
        const QRect pageRect((width() - s.width()) / 2, 10, s.width(), s.height());
        // Renders again only after update() has cleared the cache (a zoom change goes through it)
        // or when the page has changed.
        if (m_cache.isNull() || m_cachePage != m_owner->currentPage()) {
            const qreal ratio = devicePixelRatioF();
            // Renders at device pixels so the page is sharp on high-DPI screens, then sets the
            // ratio so it paints at logical size; for example, 96 dpi at 100% with ratio 2 renders
            // at 192 dpi.
            const double dpi = screenDpi() * m_owner->zoom() / 100.0 * ratio;
            m_cache = m_owner->report().pageImage(m_owner->currentPage(), dpi);
            m_cache.setDevicePixelRatio(ratio);
            m_cachePage = m_owner->currentPage();
        }
        p.fillRect(pageRect.translated(kShadow, kShadow), QColor(0, 0, 0, 70));
        p.drawImage(QRectF(pageRect), m_cache); // scaled up where the zoom passes the image limit
        p.setPen(QColor(120, 120, 120));
        // Shrunk by one pixel so the border falls inside pageRect.
        p.drawRect(pageRect.adjusted(0, 0, -1, -1));
    }

private:
    ReportPreview *m_owner;
    QImage m_cache;
    int m_cachePage = -1;
};

ReportPreview::ReportPreview(std::shared_ptr<const RenderedReport> report,
                             const ReportExport::PrintOptions &printOptions, QWidget *parent)
    : QDialog(parent), m_report(std::move(report)), m_printOptions(printOptions)
{
    // Uses the report's name when it has no title.
    setWindowTitle(QStringLiteral("Visualização - %1").arg(m_report->title.isEmpty() ? m_report->name : m_report->title));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);

    QStyle *st = style();
    // Icons come from the desktop theme when it has them, otherwise from the style's standard
    // icons.
    m_printAction = bar->addAction(QIcon::fromTheme(QStringLiteral("document-print"), st->standardIcon(QStyle::SP_DialogSaveButton)),
                                   QStringLiteral("Imprimir"));
    m_printAction->setShortcut(QKeySequence::Print);
    m_printAction->setToolTip(QStringLiteral("Imprimir (Ctrl+P)"));
    connect(m_printAction, &QAction::triggered, this, [this] { printReport(); });
    m_exportAction = bar->addAction(QIcon::fromTheme(QStringLiteral("document-save-as"), st->standardIcon(QStyle::SP_DriveFDIcon)),
                                    QStringLiteral("Exportar..."));
    m_exportAction->setToolTip(QStringLiteral("Gravar em PDF, imagem%1")
                                   .arg(m_report->table.isEmpty() ? QString() : QStringLiteral(", planilha, CSV ou HTML")));
    connect(m_exportAction, &QAction::triggered, this, [this] { exportWithDialog(); });
    bar->addSeparator();

    m_first = bar->addAction(st->standardIcon(QStyle::SP_MediaSkipBackward), QString());
    m_first->setToolTip(QStringLiteral("Primeira página"));
    connect(m_first, &QAction::triggered, this, [this] { setPage(0); });
    m_prev = bar->addAction(st->standardIcon(QStyle::SP_MediaSeekBackward), QString());
    m_prev->setToolTip(QStringLiteral("Página anterior (Page Up)"));
    connect(m_prev, &QAction::triggered, this, [this] { setPage(m_page - 1); });
    bar->addWidget(new QLabel(QStringLiteral(" Página "), bar));
    m_pageBox = new QSpinBox(bar);
    // The lower bound of 1 keeps the range valid even for a report with no pages.
    m_pageBox->setRange(1, qMax(1, pageCount()));
    // Without keyboard tracking, valueChanged fires only on Enter or focus loss, so typing "12"
    // does not first jump to page 1.
    m_pageBox->setKeyboardTracking(false);
    // The spin box counts pages from 1, while m_page counts from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setPage(v - 1); });
    bar->addWidget(m_pageBox);
    m_pageOf = new QLabel(QStringLiteral(" de %1 ").arg(pageCount()), bar);
    bar->addWidget(m_pageOf);
    m_next = bar->addAction(st->standardIcon(QStyle::SP_MediaSeekForward), QString());
    m_next->setToolTip(QStringLiteral("Próxima página (Page Down)"));
    connect(m_next, &QAction::triggered, this, [this] { setPage(m_page + 1); });
    m_last = bar->addAction(st->standardIcon(QStyle::SP_MediaSkipForward), QString());
    m_last->setToolTip(QStringLiteral("Última página"));
    connect(m_last, &QAction::triggered, this, [this] { setPage(pageCount() - 1); });
    bar->addSeparator();

    QAction *out = bar->addAction(QStringLiteral("−"));
    out->setToolTip(QStringLiteral("Diminuir (Ctrl+-)"));
    out->setShortcut(QKeySequence::ZoomOut);
    connect(out, &QAction::triggered, this, [this] { zoomStep(-1); });
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setEditable(true);
    for (int z : kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z));
    m_zoomBox->addItem(QStringLiteral("Largura da página"));
    m_zoomBox->addItem(QStringLiteral("Página inteira"));
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    connect(m_zoomBox, &QComboBox::textActivated, this, [this](const QString &t) {
        if (t == QStringLiteral("Largura da página"))
            fitWidth();
        else if (t == QStringLiteral("Página inteira"))
            fitPage();
        else {
            bool ok = false;
            // Accepts entries such as "150%", " 150 " or "87,5" by dropping the percent sign and
            // turning a decimal comma into a point, so "87,5%" becomes 87.5; text that does not
            // parse is replaced by the current zoom through refresh().
            const double z = QString(t).remove(QLatin1Char('%')).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (ok)
                setZoom(z);
            else
                refresh();
        }
    });
    bar->addWidget(m_zoomBox);
    QAction *in = bar->addAction(QStringLiteral("+"));
    in->setToolTip(QStringLiteral("Aumentar (Ctrl++)"));
    in->setShortcut(QKeySequence::ZoomIn);
    connect(in, &QAction::triggered, this, [this] { zoomStep(1); });
    bar->addSeparator();
    QAction *close = bar->addAction(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Fechar"));
    // Closing accepts the dialog.
    connect(close, &QAction::triggered, this, &QDialog::accept);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Created without a parent; setWidget hands it to the scroll area, which then owns it.
    m_view = new PageView(this);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);
    m_status = new QLabel(this);
    m_status->setContentsMargins(6, 2, 6, 2);
    // Stays hidden until a print to PDF or an export reports a file.
    m_status->hide();
    layout->addWidget(m_status);

    resize(900, 700);
    // Syncs the controls and sizes the view for page 0 at the default zoom before the dialog is
    // shown.
    refresh();
}

ReportPreview::~ReportPreview() = default;

QString ReportPreview::statusText() const { return m_status->text(); }

void ReportPreview::setPage(int page)
{
    // Clamps the page to 0..pageCount-1, or to 0 when there are no pages, and returns early only
    // when neither the page nor the spin box would change.
    page = qBound(0, page, qMax(0, pageCount() - 1));
    if (page == m_page && m_pageBox->value() == page + 1)
        return;
    m_page = page;
    refresh();
    // A newly shown page starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double percent)
{
    // An explicit zoom ends fit mode, so later resizes leave it alone; the value is kept between
    // 10% and 800%.
    m_fit = Fit::None;
    m_zoom = qBound(10.0, percent, 800.0);
    refresh();
}

void ReportPreview::fitWidth()
{
    m_fit = Fit::Width;
    // The zoom is the available width divided by the page width at 100%; for example, an 800 px
    // viewport with a 210 mm page at 96 dpi gives (800 - 8 - 24) / 793.7, about 96.8%.
    const double avail = m_scroll->viewport()->width() - 2 * kShadow - 24;
    m_zoom = qBound(10.0, avail / (m_report->pageSize.width() / 25.4 * m_view->screenDpi()) * 100.0, 800.0);
    refresh();
}

void ReportPreview::fitPage()
{
    m_fit = Fit::Page;
    const double w = m_scroll->viewport()->width() - 2 * kShadow - 24;
    const double h = m_scroll->viewport()->height() - 2 * kShadow - 24;
    const double dpi = m_view->screenDpi();
    // The smaller of the width and height ratios lets the whole page fit; for example, with a 768
    // px width ratio of 0.968 and a 668 px height against 1122.5 px for 297 mm, the height ratio
    // of 0.595 wins and the zoom is 59.5%.
    const double zw = w / (m_report->pageSize.width() / 25.4 * dpi);
    const double zh = h / (m_report->pageSize.height() / 25.4 * dpi);
    m_zoom = qBound(10.0, qMin(zw, zh) * 100.0, 800.0);
    refresh();
}

void ReportPreview::zoomStep(int direction)
{
    // Moves to the next listed step above or below the current zoom, and a zoom within half a
    // point of a step counts as being on it: from 97, up gives 100 and down gives 95. Past either
    // end the target stays the current zoom, and setZoom() still ends fit mode.
    double target = m_zoom;
    if (direction > 0) {
        for (int z : kZoomSteps)
            if (z > m_zoom + 0.5) {
                target = z;
                break;
            }
    } else {
        for (int i = kZoomSteps.size() - 1; i >= 0; --i)
            if (kZoomSteps.at(i) < m_zoom - 0.5) {
                target = kZoomSteps.at(i);
                break;
            }
    }
    setZoom(target);
}

void ReportPreview::refresh()
{
    {
        // Blocking signals keeps setValue from re-entering setPage() through valueChanged.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(m_page + 1);
    }
    m_first->setEnabled(m_page > 0);
    m_prev->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pageCount());
    m_last->setEnabled(m_page + 1 < pageCount());
    // Only the edit text changes, so an unlisted zoom such as 96.8 shows as "97%".
    m_zoomBox->setEditText(QStringLiteral("%1%").arg(qRound(m_zoom)));
    // Calls PageView::update(), which resizes the view and drops the cached image.
    m_view->update();
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    // In a fit mode the zoom is recomputed on every resize; an explicit zoom is kept as it is.
    QDialog::resizeEvent(event);
    if (m_fit == Fit::Width)
        fitWidth();
    else if (m_fit == Fit::Page)
        fitPage();
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        setPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        setPage(m_page - 1);
        return;
    case Qt::Key_Home:
        // Home and End without Ctrl fall through to QDialog's default handling.
        if (event->modifiers() & Qt::ControlModifier) {
            setPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            setPage(pageCount() - 1);
            return;
        }
        break;
    default:
        break;
    }
    // Keys not handled above go to QDialog, which for example closes the dialog on Escape.
    QDialog::keyPressEvent(event);
}

bool ReportPreview::printReport()
{
    ReportExport::PrintOptions opts = m_printOptions;
    // Overrides the given option: printing with a PDF folder never shows the dialog, and printing
    // without one always does.
    opts.showDialog = opts.pdfFolder.isEmpty();
    QString error, written;
    const auto result = ReportExport::print(*m_report, opts, this, &error, &written);
    if (result == ReportExport::PrintResult::Failed) {
        msgAlerta(error);
        return false;
    }
    // A cancelled print returns false without an alert.
    if (result == ReportExport::PrintResult::Cancelled)
        return false;
    if (!written.isEmpty()) {
        m_status->setText(QStringLiteral("Impresso em PDF: %1").arg(written));
        m_status->show();
    }
    // The path is empty when nothing was written to a file.
    emit printed(written);
    return true;
}

bool ReportPreview::exportTo(const QString &path)
{
    QString error;
    // writeFile chooses the format from the path; a failure is shown as an alert and the status
    // line is left unchanged.
    if (!ReportExport::writeFile(*m_report, path, &error)) {
        msgAlerta(error);
        return false;
    }
    m_status->setText(QStringLiteral("Exportado: %1").arg(path));
    m_status->show();
    return true;
}

void ReportPreview::exportWithDialog()
{
    QStringList filters = {QStringLiteral("PDF (*.pdf)"), QStringLiteral("Imagem PNG (*.png)")};
    if (!m_report->table.isEmpty())
        filters << QStringLiteral("Planilha Excel (*.xlsx)") << QStringLiteral("CSV (*.csv)")
                << QStringLiteral("Página HTML (*.html)");
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString selected = filters.first();
    // Suggests the report's name as a PDF file in the user's Documents folder.
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar relatório"),
                                                dir + QLatin1Char('/') + m_report->name + QStringLiteral(".pdf"),
                                                filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return;
    // A name typed without a suffix takes the one from the chosen filter: for "PDF (*.pdf)", "*."
    // is at 5 and ")" at 10, so mid(6, 4) gives ".pdf".
    if (QFileInfo(path).suffix().isEmpty()) {
        const int open = selected.indexOf(QLatin1String("*."));
        if (open >= 0)
            path += selected.mid(open + 1, selected.indexOf(QLatin1Char(')'), open) - open - 1);
    }
    exportTo(path);
}
