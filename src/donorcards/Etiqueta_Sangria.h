#pragma once
#include "db/Dataset.h"
#include "reports/DataRel.h"

#include "core/WindowBase.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

// Labels for a patient's therapeutic bleeding: the patient is found by his
// "Matricula" and the labels go straight to the printer.
class TfrmEtiqueta_Sangria : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmEtiqueta_Sangria(QWidget *parent = nullptr);
    ~TfrmEtiqueta_Sangria() override;

    db::Dataset qrPaciente;      // the patient found (Transacao2)
    DatasetPipeline ppPaciente;  // the label's data

    QLineEdit *edtMatricula, *edtPaciente, *edtRG, *edtDataNasc;
    QPushButton *btnEtiqueta, *btnSair;

public slots:
    void edtMatriculaChange();
    void localizaPaciente();
    void btnEtiquetaClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostraPaciente();
};
