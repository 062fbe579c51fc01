/*
 * Declares the skin colours window and its editable dataset reference qrCordaPele.
 */
#pragma once
#include "Cadastro.h"

// Skin colours.
class TfrmCordaPele : public TfrmListaSimples {
    Q_OBJECT
public:
    explicit TfrmCordaPele(QWidget *parent = nullptr);
    db::Dataset &qrCordaPele;
};
