/*
 * Loads a report template by name from a folder, keeps named pipelines and band hooks for it,
 * renders it with ReportEngine, and sends the result to a preview window, a printer or a file.
 * load or loadFile must come first: render, print and exportToFile give null or false without a
 * template, and each load replaces the template, its warnings and all band hooks, so hooks must be
 * set after loading. Pipelines are keyed by lower-case name and stay bound across loads. Every
 * render builds a new engine from the current bindings and hooks, and failures are logged and
 * shown with msgAlerta.
 */
#include "ReportRunner.h"

#include "ReportPreview.h"
#include "TemplateReader.h"

#include "core/Messages.h"
#include "db/Log.h"

#include <QDir>
#include <QFileInfo>

ReportRunner::ReportRunner(QObject *parent) : QObject(parent) {}

ReportRunner::~ReportRunner() = default;

QString ReportRunner::templatePath(const QString &name) const
{
    // The folder is used as configured, separators and all.
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".rtm");
}

bool ReportRunner::load(const QString &name)
{
    QString path = templatePath(name);
    // The case-insensitive search runs only when the exact path is missing, and the first matching
    // entry wins; when nothing matches, loadFile receives the original path and reports the
    // failure.
    if (!QFileInfo::exists(path)) {
        // Files copied from other systems may differ in case only.
        const QDir dir(m_folder);
        // every kind of entry, so that a folder or a device by that name is refused by name
        const QStringList files = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString wanted = name + QStringLiteral(".rtm");
        for (const QString &f : files)
            if (f.compare(wanted, Qt::CaseInsensitive) == 0) {
                path = dir.filePath(f);
                break;
            }
    }
    return loadFile(path);
}

bool ReportRunner::loadFile(const QString &path)
{
    // The old template is dropped before reading, so a failed load leaves none; the hooks go too,
    // since their indexes and names referred to the old template.
    m_template.reset();
    m_templateWarnings.clear();
    clearBandHooks();
    TemplateReader reader;
    m_template = reader.readFile(path);
    if (!m_template) {
        qCWarning(lcReport).noquote() << "template refused:" << reader.error();
        msgAlerta(reader.error());
        return false;
    }
    m_templateWarnings = reader.warnings();
    return true;
}

void ReportRunner::bindPipeline(ReportPipeline *pipeline, const QString &name)
{
    // An empty name takes the pipeline's own name, and a null pipeline with a name unbinds it; a
    // null pipeline with no name does nothing. Keys are lower-case, so lookups ignore case.
    const QString key = (name.isEmpty() && pipeline ? pipeline->name() : name).toLower();
    if (key.isEmpty())
        return;
    if (pipeline)
        m_pipelines.insert(key, pipeline);
    else
        m_pipelines.remove(key);
}

void ReportRunner::unbindPipeline(const QString &name) { m_pipelines.remove(name.toLower()); }

ReportPipeline *ReportRunner::pipeline(const QString &name) const { return m_pipelines.value(name.toLower()); }

// Hooks are appended, not replaced, so two hooks for the same band both reach the engine; they are
// resolved to bands only at render time.
void ReportRunner::setBeforeBand(int bandIndex, BandHook hook) { m_indexHooks.append({bandIndex, std::move(hook)}); }

void ReportRunner::setBeforeBand(const QString &bandName, BandHook hook)
{
    m_namedHooks.append({bandName, std::move(hook)});
}

void ReportRunner::clearBandHooks()
{
    m_indexHooks.clear();
    m_namedHooks.clear();
}

void ReportRunner::setElementText(const QString &element, const QString &text)
{
    // Does nothing without a template; the change is made on the loaded template, so it lasts for
    // later renders until the next load.
    if (m_template)
        m_template->setElementText(element, text);
}

void ReportRunner::setElementVisible(const QString &element, bool visible)
{
    if (m_template)
        m_template->setElementVisible(element, visible);
}

ReportPreview *ReportRunner::lastPreview() const { return m_lastPreview.data(); }

std::shared_ptr<RenderedReport> ReportRunner::render()
{
    // Reset first, so a failed render leaves no stale warnings or page count.
    m_lastWarnings.clear();
    m_lastPageCount = 0;
    if (!m_template)
        return nullptr;
    ReportEngine engine(*m_template);
    for (auto it = m_pipelines.constBegin(); it != m_pipelines.constEnd(); ++it)
        engine.setPipeline(it.key(), it.value());
    for (const auto &h : m_indexHooks)
        engine.addBandHook(m_template->bandAt(h.first), h.second);
    for (const auto &h : m_namedHooks)
        engine.addBandHook(m_template->findBand(h.first), h.second);
    std::unique_ptr<RenderedReport> out = engine.run();
    if (!out) {
        qCWarning(lcReport).noquote() << "report failed:" << engine.error();
        msgAlerta(engine.error());
        return nullptr;
    }
    // The template's warnings come before those of the run.
    out->warnings = m_templateWarnings + out->warnings;
    m_lastWarnings = out->warnings;
    m_lastPageCount = out->pageCount();
    // Converted to shared ownership so a preview can hold the report after this call returns.
    return std::shared_ptr<RenderedReport>(std::move(out));
}

ReportExport::PrintOptions ReportRunner::printOptions() const
{
    ReportExport::PrintOptions o;
    o.printerName = m_printerName;
    o.showDialog = m_showPrintDialog;
    o.pdfFolder = m_pdfFolder;
    return o;
}

bool ReportRunner::print()
{
    m_lastFiles.clear();
    if (!m_template)
        return false;
    std::shared_ptr<RenderedReport> report = render();
    if (!report)
        return false;
    // On the Screen device, printing happens from the preview, and m_lastFiles is filled later by
    // its printed signal; this returns true once the preview is shown, whether or not the user
    // prints.
    if (m_device == Device::Screen) {
        auto *preview = new ReportPreview(report, printOptions(), m_parentWidget);
        // The dialog deletes itself when closed.
        preview->setAttribute(Qt::WA_DeleteOnClose);
        connect(preview, &ReportPreview::printed, this, [this](const QString &file) {
            if (!file.isEmpty())
                m_lastFiles.append(file);
        });
        preview->setWindowState(preview->windowState() | Qt::WindowMaximized);
        // An explicit zoom, which also leaves any fit mode.
        preview->setZoom(95);
        m_lastPreview = preview;
        if (m_previewHook)
            m_previewHook(preview);
        if (m_previewModal)
            preview->exec();
        else
            preview->show();
        return true;
    }
    QString error, written;
    const auto result = ReportExport::print(*report, printOptions(), m_parentWidget, &error, &written);
    if (result == ReportExport::PrintResult::Failed) {
        msgAlerta(error);
        return false;
    }
    if (!written.isEmpty())
        m_lastFiles.append(written);
    // A cancelled print returns false without an alert, but any file already written is still
    // recorded.
    return result == ReportExport::PrintResult::Printed;
}

bool ReportRunner::exportToFile(const QString &path)
{
    m_lastFiles.clear();
    if (!m_template)
        return false;
    std::shared_ptr<RenderedReport> report = render();
    if (!report)
        return false;
    QString error;
    // PNG output is handled apart from other formats: writePng renders at 150 dpi and may write
    // several files, and all of them are recorded in m_lastFiles.
    if (QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
        const QStringList files = ReportExport::writePng(*report, path, 150, &error);
        if (files.isEmpty()) {
            msgAlerta(error);
            return false;
        }
        m_lastFiles = files;
        return true;
    }
    if (!ReportExport::writeFile(*report, path, &error)) {
        msgAlerta(error);
        return false;
    }
    m_lastFiles.append(path);
    return true;
}
