#pragma once
#include "RegrasEstoque.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QListWidget;
class QPushButton;

// The write-off of expired units: every candidate listed and ticked; the ticked ones are
// written off by their numbers; the list prints as "BxEstoque.rtm".
class TfrmBxEstoque : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmBxEstoque(QWidget *parent = nullptr);
    ~TfrmBxEstoque() override;

    QListWidget *lstBaixa;
    QPushButton *btnImprimir, *btnBaixar, *btnSair;
    db::Dataset qrBxEstoque;   // the printout's rows: every candidate, ticked or not

public slots:
    void imprime();
    void baixa();

private:
    void carrega();
    QList<estoque::CandidataBaixa> m_candidatas;
};
