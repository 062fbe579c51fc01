#pragma once
#include "LaudoSorologia.h"

#include "db/Dataset.h"
#include "reports/DataRel.h"

// The serology's result letters and their data: "Laudo_Geral.rtm" (pipeline Laudos, the
// result tables placed by the hook of its first band) and "LaudoNegativo.rtm" (pipelines
// Laudos and LaudoNeg). The pipelines are bound on the report object only while a letter
// prints; a pipeline of the same name bound before is put back afterwards.
class LaudosSorologia {
public:
    explicit LaudosSorologia(db::Transaction &tr);

    // The donation, its donor's address and blood group.
    db::Dataset qrLaudos;
    // Values and cut-offs of the measured exams (procedure laudo_negativo).
    db::Dataset qrLaudoNeg;
    DatasetPipeline Laudos;
    DatasetPipeline LaudoNeg;

    bool abreLaudos(int codDoacao);
    bool abreLaudoNeg(int codDoacao);

    // Each previews the letter with the print dialog; false when nothing was shown.
    bool imprimeLaudoGeral(int codDoacao, const TabelasLaudo &tabelas);
    bool imprimeLaudoNegativo(int codDoacao);

private:
    bool imprime(const QString &modelo, const std::function<void()> &ganchos);
};
