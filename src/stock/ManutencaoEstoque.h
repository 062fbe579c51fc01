#pragma once
#include "RegrasEstoque.h"
#include "core/WindowBase.h"

#include <QVariantHash>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Storage maintenance: a unit of this transfusion unit goes into a storage equipment,
// moves to another one, or comes out.
class TfrmManutencao_Estoque : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmManutencao_Estoque(QWidget *parent = nullptr);
    ~TfrmManutencao_Estoque() override;

    QRadioButton *rbEntrada, *rbTransferencia, *rbSaida;
    QLineEdit *BolsaProduto, *BolsaColeta;
    QPushButton *btnExecutar, *btnSair;
    QLineEdit *NBOLSA, *DESCRICAO, *VALIDADE, *VOLUME, *SEQFRACIONA, *SITUACAO;
    QLineEdit *EQUIPAMENTO, *ENTRADA, *SAIDA;
    QComboBox *listaEquipamento;

    estoque::Operacao operacao() const;

public slots:
    void executa();

private:
    void mostra(const QVariantHash &b);
    void limpa();
};
