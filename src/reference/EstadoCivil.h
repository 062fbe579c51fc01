/*
 * Declares the civil states window and its editable dataset reference qrEstadoCivil.
 */
#pragma once
#include "Cadastro.h"

// Civil states.
class TfrmEstadocivil : public TfrmListaSimples {
    Q_OBJECT
public:
    explicit TfrmEstadocivil(QWidget *parent = nullptr);
    db::Dataset &qrEstadoCivil;
};
