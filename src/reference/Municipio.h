#pragma once
#include "Cadastro.h"

#include <QVariant>

// Towns with their state. The state of the last town saved is offered for the
// next new town while the window stays open.
class TfrmMunicipio : public TfrmCadastro {
    Q_OBJECT
public:
    explicit TfrmMunicipio(QWidget *parent = nullptr);
    db::Dataset &qrMunicipio;
    QLineEdit *edtDescricao;
    QComboBox *cboEstado;
    QPushButton *btnEstados;   // opens the states window

public slots:
    void btnEstadosClick();

protected:
    void depoisDeIncluir() override;
    void depoisDeGravar() override;
    void aoLocalizar() override;

private:
    QVariant m_ultimoEstado;
};
