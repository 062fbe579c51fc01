#pragma once
#include "PainelBolsa.h"
#include "RegrasEstoque.h"
#include "core/WindowBase.h"

#include <QVariantHash>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// Transfers, reservations and returns of released units to agencies: the checks in
// order, then the movement logged and the unit changed on confirmation.
class TfrmTransferencia : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmTransferencia(QWidget *parent = nullptr);
    ~TfrmTransferencia() override;

    QGroupBox *grpFiltro;
    QLineEdit *BolsaProduto, *BolsaColeta;
    QComboBox *cboAgencia, *cboOperacao;
    QPushButton *btnLocalizar, *btnConfirmar, *btnDesistir;
    estoque::PainelBolsa painel;

    estoque::Agencia agencia() const;

public slots:
    void localiza();
    void confirma();
    void desiste();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void aplicaFoco(int foco);
    QVariantHash m_bolsa;
    bool m_localizando = false;
};
