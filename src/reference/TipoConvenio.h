#pragma once
#include "Cadastro.h"

// Kinds of health plan; the key is drawn as soon as a new row starts and shown.
class TfrmTipoConvenio : public TfrmCadastro {
    Q_OBJECT
public:
    explicit TfrmTipoConvenio(QWidget *parent = nullptr);
    db::Dataset &qrTipo_Convenio;
    QLineEdit *edtTipoConvenio, *edtCodigo;

protected:
    void depoisDeExcluir() override {}   // stays where it is
};
