/*
 * Declares the nationalities window and its editable dataset reference qrNacionalidade.
 */
#pragma once
#include "Cadastro.h"

// Nationalities.
class TfrmNacionalidade : public TfrmListaSimples {
    Q_OBJECT
public:
    explicit TfrmNacionalidade(QWidget *parent = nullptr);
    db::Dataset &qrNacionalidade;
};
