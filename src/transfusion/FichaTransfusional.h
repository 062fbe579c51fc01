#pragma once
#include "db/Dataset.h"
#include "reports/DatasetPipeline.h"

// The transfusion form: the pipeline "Ficha_Transfusional" (the record with the patient,
// insurance, hospital and its city, physician, tests and procedures) and
// "Ficha_Transfusional_Itens" (the bags issued: of this record, or of every record of the
// patient, returned ones left out), printed on "Ficha_Transfusional.rtm".
class TFichaTransfusional {
public:
    TFichaTransfusional();
    ~TFichaTransfusional();
    TFichaTransfusional(const TFichaTransfusional &) = delete;
    TFichaTransfusional &operator=(const TFichaTransfusional &) = delete;

    db::Dataset qrFicha;
    db::Dataset qrItens;
    DatasetPipeline Ficha_Transfusional;
    DatasetPipeline Ficha_Transfusional_Itens;

    // Opens the record and its items; false when the record lacks insurance, physician,
    // hospital or the hospital's city (nothing is printed then).
    bool abre(int codTransfusao, bool todas);
    // Loads the template; with todas, ppRegiaoTwo and ppRegiaoThree are hidden.
    bool prepara(bool todas);
    // Opens, loads and shows it on screen with the print dialog.
    bool imprime(int codTransfusao, bool todas);
};
