#pragma once
#include "Cadastro.h"

// Doctors, with their council registration.
class TfrmMedicos : public TfrmCadastro {
    Q_OBJECT
public:
    explicit TfrmMedicos(QWidget *parent = nullptr);
    db::Dataset &qrMedicos;
    QLineEdit *edtMedico, *edtCRM;
};
