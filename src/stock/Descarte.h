#pragma once
#include "PainelBolsa.h"
#include "core/WindowBase.h"

#include <QVariantHash>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// Discard of a unit with a reason: the unit is found by its two numbers, checked, and
// discarded by the user on "F11 - Descartar".
class TfrmDescarte : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmDescarte(QWidget *parent = nullptr);
    ~TfrmDescarte() override;

    QGroupBox *grpFiltro;
    QLineEdit *BolsaProduto, *BolsaColeta;
    QPushButton *btnFiltrar, *btnDescartar, *btnDesistir, *btnSair;
    QComboBox *cboMotivo;
    estoque::PainelBolsa painel;

public slots:
    void localiza();
    void descarta();
    void desiste();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focaProduto();
    QVariantHash m_bolsa;
    bool m_localizando = false;
};
