#pragma once
#include "db/Dataset.h"
#include "reports/DataRel.h"

// The stock rows of one donation (qrFracEstoque): the list "Produtos" of routine 1 and
// the pipeline "EtiqFraciona" of the component labels, one label per row.
class TEtiqFraciona {
public:
    explicit TEtiqFraciona(db::Transaction &tr);  // binds its pipeline to the report data module
    ~TEtiqFraciona();
    TEtiqFraciona(const TEtiqFraciona &) = delete;
    TEtiqFraciona &operator=(const TEtiqFraciona &) = delete;

    db::Dataset qrFracEstoque;
    DatasetPipeline EtiqFraciona;

    // Opens the donation's stock rows of one fractionation sequence ("%": all). False when none.
    bool abre(int codDoacao, const QString &seq = QStringLiteral("%"));
    void fecha();
    // Prints the loaded rows with "EtiqFraciona.rtm" straight on the printer, without the
    // print dialog. False when the template could not be printed (message shown).
    bool imprime();
};
