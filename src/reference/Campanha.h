#pragma once
#include "Cadastro.h"

// Donation campaigns (numbered by the generator that also numbers donations).
class TfrmCampanha : public TfrmListaSimples {
    Q_OBJECT
public:
    explicit TfrmCampanha(QWidget *parent = nullptr);
    db::Dataset &qrCampanha;
};
