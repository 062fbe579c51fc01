#pragma once
#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportPipeline.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class ReportPreview;

// Runs report templates: loads a template by name from the report folder, binds the named
// pipelines, runs hooks and sends the result to the screen, the printer or a file.
//
//   ReportRunner runner;
//   runner.setTemplateFolder(CaminhoRelatorios);
//   runner.bindPipeline(&rejeicoes);                  // by its name(), or bindPipeline(p, "Rejeicoes")
//   if (runner.load("MotivoRejeicao")) {               // shows the message and returns false on failure
//       runner.setBeforeBand(0, [&](ReportContext &c) { c.setText("ppPeriodo", periodo); });
//       runner.setDevice(ReportRunner::Device::Screen);
//       runner.print();
//   }
class ReportRunner : public QObject {
    Q_OBJECT
public:
    enum class Device { Screen, Printer };
    using PreviewHook = std::function<void(ReportPreview *)>;

    explicit ReportRunner(QObject *parent = nullptr);
    ~ReportRunner() override;

    // The report folder. A template's file is the folder, "/", the name and ".rtm".
    void setTemplateFolder(const QString &folder) { m_folder = folder; }
    QString templateFolder() const { return m_folder; }
    QString templatePath(const QString &name) const;

    // Loads a template by name (or a file by path). On failure shows a message naming the
    // file, leaves no template loaded (print() then does nothing) and returns false.
    // Loading drops the band hooks and the texts set on the previous template.
    bool load(const QString &name);
    bool loadFile(const QString &path);
    bool isLoaded() const { return bool(m_template); }
    ReportTemplate *reportTemplate() const { return m_template.get(); }
    QStringList templateWarnings() const { return m_templateWarnings; }

    // Pipelines stay bound across templates. Not owned; nullptr unbinds.
    void bindPipeline(ReportPipeline *pipeline, const QString &name = QString());
    void unbindPipeline(const QString &name);
    ReportPipeline *pipeline(const QString &name) const;

    // Hooks run before a band prints, with the band's current row. Bands are counted in the
    // order the template declares them (0 = the first); a name also finds bands of sub-reports.
    // A band that the template does not have is ignored. Dropped when a template is loaded.
    void setBeforeBand(int bandIndex, BandHook hook);
    void setBeforeBand(const QString &bandName, BandHook hook);
    void clearBandHooks();

    // Set texts and visibility of named elements now (case-insensitive; a missing one is ignored).
    void setElementText(const QString &element, const QString &text);
    void setElementVisible(const QString &element, bool visible);

    // The preview hook stays for every later run once set.
    void setPreviewHook(PreviewHook hook) { m_previewHook = std::move(hook); }
    // A modal preview (the default) returns from print() when it is closed.
    void setPreviewModal(bool modal) { m_previewModal = modal; }
    ReportPreview *lastPreview() const;
    void setParentWidget(QWidget *parent) { m_parentWidget = parent; }

    void setDevice(Device device) { m_device = device; }
    Device device() const { return m_device; }
    void setShowPrintDialog(bool show) { m_showPrintDialog = show; }
    bool showPrintDialog() const { return m_showPrintDialog; }
    void setPrinterName(const QString &name) { m_printerName = name; }
    // Installation setting: everything meant for a printer goes to PDF files in this folder.
    void setPdfFolder(const QString &folder) { m_pdfFolder = folder; }
    QString pdfFolder() const { return m_pdfFolder; }

    // Runs the loaded template on the device. False when nothing was shown or printed
    // (no template, a missing pipeline, a print dialog cancelled, a printer error).
    bool print();

    // Runs the loaded template into files; the format follows the extension
    // (.pdf, .png, .xlsx, .csv, .html). Errors are shown and return false.
    bool exportToFile(const QString &path);
    // Lays the loaded template out without output (nullptr, with the message shown, on failure).
    std::shared_ptr<RenderedReport> render();

    // The files written by the last print() or exportToFile(); warnings of the last run.
    QStringList lastFiles() const { return m_lastFiles; }
    QStringList lastWarnings() const { return m_lastWarnings; }
    int lastPageCount() const { return m_lastPageCount; }

private:
    ReportExport::PrintOptions printOptions() const;

    QString m_folder;
    std::unique_ptr<ReportTemplate> m_template;
    QStringList m_templateWarnings;
    QHash<QString, ReportPipeline *> m_pipelines;
    QList<QPair<int, BandHook>> m_indexHooks;
    QList<QPair<QString, BandHook>> m_namedHooks;
    PreviewHook m_previewHook;
    bool m_previewModal = true;
    QPointer<ReportPreview> m_lastPreview;
    QPointer<QWidget> m_parentWidget;
    Device m_device = Device::Screen;
    bool m_showPrintDialog = true;
    QString m_printerName;
    QString m_pdfFolder;
    QStringList m_lastFiles;
    QStringList m_lastWarnings;
    int m_lastPageCount = 0;
};
