#pragma once
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QDateEdit;
class QPushButton;
class QTableView;
class ModeloLinhas;

// The cut-off of each exam by run date. The values typed are kept until "F11 - Salvar".
class TfrmTabCutOff : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmTabCutOff(QWidget *parent = nullptr);
    ~TfrmTabCutOff() override;

    db::Dataset qrCutOff; // Transacao1

    QDateEdit *DataExame;
    QTableView *grdCutOff;
    QPushButton *btnGerar, *btnSalvar, *btnDesistir;

public slots:
    void carregaData();
    void btnGerarClick();
    void btnSalvarClick();
    void btnDesistirClick();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    bool hasPendingEdits() const override;
    void discardEdits() override;

private:
    bool postaLinha();
    ModeloLinhas *m_modelo = nullptr;
    bool m_alterado = false;
};
