/*
 * Implements the report data module. The constructor installs one preview hook on the shared
 * ReportRunner. carrega points the runner at the configured template and PDF folders, loads a
 * template and picks a printer queue from its page size. imprime then sets the device and dialog
 * and prints, so carrega must come first.
 */
#include "DataRel.h"
#include "Impressoras.h"
#include "core/DataModule.h"
#include "reportengine/ReportPreview.h"

#include <QWidget>

TDMRel *DMRel = nullptr;

TDMRel::TDMRel(QObject *parent) : QObject(parent), fichaCadastral(*this), cartaCarteira(*this)
{
    // the shared preview hook: maximised, zoom 95 percent
    Relatorio.setPreviewHook([](ReportPreview *preview) {
        preview->setZoom(95);
        preview->setWindowState(preview->windowState() | Qt::WindowMaximized);
    });
}

TDMRel::~TDMRel()
{
    // The global is cleared only while it points to this object, so destroying another instance
    // leaves it alone.
    if (DMRel == this)
        DMRel = nullptr;
}

bool TDMRel::carrega(const QString &nome)
{
    Relatorio.setTemplateFolder(DM->CaminhoRelatorios);
    Relatorio.setPdfFolder(DM->config.pastaImpressao);
    if (!Relatorio.load(nome))
        return false;
    // printed without the dialog: the workstation's queue for this kind of page
    Relatorio.setPrinterName(filaPara(Relatorio.reportTemplate()->page.size, leImpressoras(DM->config.iniPath)));
    return true;
}

bool TDMRel::imprime(ReportRunner::Device device, bool dialogo)
{
    Relatorio.setDevice(device);
    Relatorio.setShowPrintDialog(dialogo);
    return Relatorio.print();
}
