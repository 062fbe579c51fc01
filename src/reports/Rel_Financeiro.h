#pragma once
#include "core/WindowBase.h"
#include "db/Dataset.h"

#include <QDate>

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
    QPushButton *btnVisualizar, *btnImprimir;
    QTableView *DBGrid1;

public slots:
    void btnVisualizarClick();
    // The listed quantities on paper ("RelFinanceiro.rtm", pipeline RelFinanceiro).
    void btnImprimirClick();

private:
    db::DatasetModel *m_modelo = nullptr;
    QDate m_inicial, m_final;
};
