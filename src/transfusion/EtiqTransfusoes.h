#pragma once
#include "db/Dataset.h"
#include "reports/DatasetPipeline.h"

// The transfusion labels: the pipeline "RelTransfusoes" over qrRelTransfusoes, one row per
// bag issued to a record (its pooled or its single lines), with the patient, the bag, the
// product, the donation, both blood groups, hospital, insurance, physician, the three
// responsible users, the donor (and his initials) and the urgency texts. Band 0 of
// "EtiqTransfusoes.rtm" shows ppFiltrada, ppExtramaUrgencia and ppAferese by marcasEtiqueta.
class TEtiqTransfusoes {
public:
    TEtiqTransfusoes();   // binds its pipeline to the report data module
    ~TEtiqTransfusoes();  // and unbinds it
    TEtiqTransfusoes(const TEtiqTransfusoes &) = delete;
    TEtiqTransfusoes &operator=(const TEtiqTransfusoes &) = delete;

    db::Dataset qrRelTransfusoes;
    DatasetPipeline RelTransfusoes;

    // Opens the lines of the record with Pool = pool; false when there are none.
    bool abre(int codTransfusao, int pool);
    // Loads the template and sets its band hook; false (message shown) when it cannot be loaded.
    bool prepara(const QString &modelo);
    // Both label sets of a record on screen with the print dialog: the single lines on
    // "EtiqTransfusoes", then the pooled ones on "EtiqTransfusoes2". The number printed.
    int imprime(int codTransfusao);
};
