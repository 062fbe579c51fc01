#pragma once
#include "CartaCarteira.h"
#include "DatasetPipeline.h"
#include "FichaCadastral.h"
#include "reportengine/ReportRunner.h"

#include <QObject>
#include <QWidget>

// The report data module: the one report object of the program, the shared preview
// hook, and one small object per printout it prints (its queries, pipelines and steps).
class TDMRel : public QObject {
    Q_OBJECT
public:
    explicit TDMRel(QObject *parent = nullptr);
    ~TDMRel() override;

    ReportRunner Relatorio;

    // Loads "<report folder>/<name>.rtm" with the shared preview hook; false (message shown) on failure.
    bool carrega(const QString &nome);
    // Prints what is loaded: preview with the print dialog, or straight to the printer.
    bool imprime(ReportRunner::Device device = ReportRunner::Device::Screen, bool dialogo = true);

    // Keeps a window-owned pipeline bound under its name.
    void registraPipeline(ReportPipeline *pipeline) { Relatorio.bindPipeline(pipeline); }

    // The printouts (built after Relatorio, whose pipelines they bind)
    FichaCadastral fichaCadastral; // "FichaCadastral.rtm"
    CartaCarteira cartaCarteira;   // "CarteiraCarta.rtm"
};

extern TDMRel *DMRel;
