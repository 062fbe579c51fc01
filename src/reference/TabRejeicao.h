#pragma once
#include "Cadastro.h"

// Rejection, incident and discard reasons. A reason's code is always its key.
class TfrmTabRejeicao : public TfrmCadastro {
    Q_OBJECT
public:
    explicit TfrmTabRejeicao(QWidget *parent = nullptr);
    db::Dataset &qrTabRejeicao;
    QLineEdit *edtDescricao, *edtCodigo;
    QComboBox *cboSetor, *cboTipo;
    QLineEdit *edtLocalizarCodigo;   // second search field, by code
    QPushButton *btnImprimir;   // the list of reasons, "MotivoRejeicao.rtm"

public slots:
    void btnImprimirClick();

protected:
    void antesDeGravar() override;
    void depoisDeExcluir() override;
};
