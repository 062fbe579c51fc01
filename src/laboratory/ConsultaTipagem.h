#pragma once
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QComboBox;
class QPushButton;
class QTableView;
namespace db {
class DatasetModel;
}

// Donors by blood group and Rh, to call them back: one row per donor with a donation
// of that type; a row opens the person window on the donor's registration number.
class TfrmConsultaTipagem : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmConsultaTipagem(QWidget *parent = nullptr);
    ~TfrmConsultaTipagem() override;

    db::Dataset qrConsulta;    // read in the second transaction

    QComboBox *cboGrupo, *cboFatorRH;
    QPushButton *btnApresentar, *btnSair;
    QTableView *grdDoadores;

public slots:
    void btnApresentarClick();
    // Opens the person window on the donor of the current row.
    void abrePaciente();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    db::DatasetModel *m_model = nullptr;
};
