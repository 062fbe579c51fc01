#pragma once
#include "Cadastro.h"

// Federal states; also opened modally from the towns window.
class TfrmEstado : public TfrmCadastro {
    Q_OBJECT
public:
    explicit TfrmEstado(QWidget *parent = nullptr);
    db::Dataset &qrEstado;
    QLineEdit *edtSigla, *edtDescricao;
};
