#pragma once
#include "db/Dataset.h"
#include "reports/DataRel.h"

// The data of the result letters sent to a donor ("LaudoSolubilidade.rtm" and the
// serology letters): pipeline "Laudos" over qrLaudos, one donation with its donor's
// address and typing. The pipeline is bound to the report object while this lives.
class RelLaudos {
public:
    RelLaudos();
    ~RelLaudos();
    RelLaudos(const RelLaudos &) = delete;
    RelLaudos &operator=(const RelLaudos &) = delete;

    db::Dataset qrLaudos;
    DatasetPipeline Laudos;

    // Opens the letter's data for a donation; false when there is no such donation.
    bool abre(int codDoacao);

    // The solubility letter of a donation, previewed with the print dialog. False when
    // nothing was shown (no data: message shown; template missing: message shown).
    bool imprimeLaudoSolubilidade(int codDoacao);
};

extern const QString kMsgSemDadosRelatorio;
