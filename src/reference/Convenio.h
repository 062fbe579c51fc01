/*
 * Declares the health plans window and its editable dataset reference qrConvenio.
 */
#pragma once
#include "Cadastro.h"

// Health plans.
class TfrmConvenio : public TfrmListaSimples {
    Q_OBJECT
public:
    explicit TfrmConvenio(QWidget *parent = nullptr);
    db::Dataset &qrConvenio;
};
