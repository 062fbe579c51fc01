#pragma once
#include "RegrasLiberacao.h"
#include "db/Dataset.h"
#include "reports/DatasetPipeline.h"
#include "reportengine/ReportRunner.h"

// The release row (qrLiberacao: the donation, its stock row, donor, group, reason, product
// and the patient of a directed donation) read by bag number and stock code, its serology
// lines, and the release label "EtiqLiberacao.rtm" over the pipeline "Liberacao". Before
// the first band the label receives the solution text and the exam lists of the donation.
class TEtiqLiberacao {
public:
    explicit TEtiqLiberacao(db::Transaction &tr);   // binds its pipeline to the report data module
    ~TEtiqLiberacao();
    TEtiqLiberacao(const TEtiqLiberacao &) = delete;
    TEtiqLiberacao &operator=(const TEtiqLiberacao &) = delete;

    db::Dataset qrLiberacao;
    QList<LinhaSorologia> sorologia;   // qrSorol of the row read

    // Reads the row of the collection bag number and the stock code with its serology
    // lines; false when there is none.
    bool abre(int nBolsa, int codEstoque);
    void fecha();
    // The row read as the release rules see it.
    LinhaLiberacao linha() const;
    // The label of the row read, on screen with the print dialog (dialogo) or straight on
    // the device given; false when the template could not be loaded (message shown).
    bool imprime(ReportRunner::Device device = ReportRunner::Device::Screen, bool dialogo = true);

private:
    class Pipeline;
    Pipeline *m_pipeline;
    db::Transaction &m_tr;
};
