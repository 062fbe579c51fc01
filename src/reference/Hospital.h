#pragma once
#include "Cadastro.h"

// Hospitals that request transfusions. The list shows only hospitals that have a
// town, filtered by the town chosen in the search view.
class TfrmHospital : public TfrmCadastro {
    Q_OBJECT
public:
    explicit TfrmHospital(QWidget *parent = nullptr);
    db::Dataset &qrHospital;
    QComboBox *cboFiltroCidade;   // search view: hospitals of a town
    QLineEdit *edtHospital, *edtCNPJ, *edtCep, *edtEndereco, *edtBairro, *edtDDD, *edtTelefone1, *edtTelefone2,
        *edtFax, *edtContato1, *edtSetor1, *edtRamal1, *edtContato2, *edtSetor2, *edtRamal2, *edtEmail1, *edtEmail2;
    QComboBox *cboCidade;
    QPlainTextEdit *memObs;

public slots:
    void cboFiltroCidadeChange();

protected:
    void depoisDeExcluir() override {}   // stays where it is
    void aoLocalizar() override;
};
