#pragma once
#include "db/Dataset.h"
#include "reportengine/ReportRunner.h"
#include "reports/DataRel.h"

#include <QString>

// The answered questionnaire of a donation ("Questionario.rtm"): the answers with the
// donor, the measures and the screening result (pipeline "Questionario"), and the
// donor's donations before it (pipeline "HistoricoTriagem"). Its pipelines are bound
// to the report object while it exists.
class RelQuestionario {
public:
    RelQuestionario();
    ~RelQuestionario();
    RelQuestionario(const RelQuestionario &) = delete;
    RelQuestionario &operator=(const RelQuestionario &) = delete;

    db::Dataset qrQuestionario;
    db::Dataset qrHistorico;

    // Opens the donation's questionnaire and history; false when it has no answers.
    bool abre(int codDoacao);
    QString doador() const;
    // Prints "Questionario.rtm" with the print dialog.
    bool imprime(ReportRunner::Device device, QWidget *parent);

private:
    DatasetPipeline m_questionario;
    DatasetPipeline m_historico;
};
