/*
 * Declares the professions window and its editable dataset reference qrProfissao.
 */
#pragma once
#include "Cadastro.h"

// Professions.
class TfrmProfissao : public TfrmListaSimples {
    Q_OBJECT
public:
    explicit TfrmProfissao(QWidget *parent = nullptr);
    db::Dataset &qrProfissao;
};
