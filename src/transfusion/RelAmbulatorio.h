#pragma once
#include "reports/DatasetPipeline.h"

class TfrmAtendeAmbulatorio;

// The ambulatory care printout "AtendimentoAmbulatorial.rtm": the window's datasets as the
// pipelines AAHistorico (the history), AADoacoes (the donation shown), AADoador (the donor),
// AASorologia (its serology) and AAFracionamento (its products), as they stand.
class TRelAmbulatorio {
public:
    explicit TRelAmbulatorio(TfrmAtendeAmbulatorio *janela);
    ~TRelAmbulatorio();
    TRelAmbulatorio(const TRelAmbulatorio &) = delete;
    TRelAmbulatorio &operator=(const TRelAmbulatorio &) = delete;

    DatasetPipeline AAHistorico, AADoacoes, AADoador, AASorologia, AAFracionamento;

    // Loads the template with the pipelines; false when it cannot be read.
    bool prepara();
    // Shows it on screen with the print dialog.
    bool imprime();

private:
    QList<DatasetPipeline *> pipelines();
};
