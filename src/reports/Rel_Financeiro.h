#pragma once
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QDateEdit;
class QPushButton;
class QTableView;
namespace db {
class DatasetModel;
}

// The financial report: the quantities of billable services of a period, each with its
// billing code and the health plan billed, as sp_rel_financeiro counts them (Transacao2).
class TfrmRel_Financeiro : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmRel_Financeiro(QWidget *parent = nullptr);
    ~TfrmRel_Financeiro() override;

    db::Dataset qrRelFinanceiro;

    QDateEdit *dtInicial, *dtFinal;
    QPushButton *btnVisualizar;
    QTableView *DBGrid1;

public slots:
    void btnVisualizarClick();

private:
    db::DatasetModel *m_modelo = nullptr;
};
