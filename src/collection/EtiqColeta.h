#pragma once
#include "db/Dataset.h"
#include "reports/DataRel.h"

// The collection labels: the pipeline "EtiqColeta" over qrEtiqColeta, one row per donation
// with its dates, bag number, the sample identifiers of the immunohaematology analyser
// (Bolsa_ImunoLab: the laboratory unit code and the bag digits) and of the nucleic-acid
// test (BolsaNAT: the facility code, the two last digits of the donation year, the bag and
// "09"), the donor's name and initials, the collection user and the mixer; with the
// ISBT 128 setting on, the bag's donation identification too (etiquetaisbt).
class TEtiqColeta {
public:
    TEtiqColeta();   // binds its pipeline to the report data module
    ~TEtiqColeta();  // and unbinds it
    TEtiqColeta(const TEtiqColeta &) = delete;
    TEtiqColeta &operator=(const TEtiqColeta &) = delete;

    // The dataset's fields plus the ISBT 128 identification of the row's bag.
    class Pipeline : public DatasetPipeline {
    public:
        using DatasetPipeline::DatasetPipeline;
        QStringList fieldNames() const override;
        QVariant value(const QString &field) const override;
    };

    db::Dataset qrEtiqColeta;
    Pipeline EtiqColeta;

    // Opens the labels of one donation (controle > 0) or of one bag (nBolsa > 0);
    // false when nothing matches (a bag number below 1 never matches).
    bool abre(int controle, int nBolsa);
    // Prints the loaded labels with a template straight on the printer, without the print
    // dialog; the identification replaces the bag number's barcode when the setting is on. False, with the reason shown, when the installation's codes are not set or
    // the template could not be printed.
    bool imprime(const QString &modelo);

    // The installation's codes are usable on a label.
    static bool codigosConfigurados();
};

extern const QString kMsgCodigosEtiqueta;
