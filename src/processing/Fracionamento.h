#pragma once
#include "EtiqFraciona.h"
#include "RegrasFracionamento.h"
#include "core/WindowBase.h"

#include <QDate>
#include <QDateTime>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
namespace db {
class DatasetModel;
}

// Fractionation routine 1: reads a received bag, splits it into components (one stock row
// each, with its expiry), claims the donation's fractionation, saves and prints the
// component labels.
class TfrmFracionamento : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmFracionamento(QWidget *parent = nullptr);
    ~TfrmFracionamento() override;

    // The bag read (qrFracionamento).
    struct Bolsa {
        bool lida = false;
        int controle = 0;
        int nBolsa = 0;
        QDate dataDoacao;
        QDateTime dataColeta;
        int codMotivoDoacao = 0;
        bool autoExcluida = false;
        bool segundaAmostra = false;
        QString sFracionamento;
        bool recebida = false;
    };
    Bolsa bolsa;
    TEtiqFraciona etiquetas;   // qrFracEstoque and the label pipeline

    QLineEdit *NBolsa;
    QRadioButton *rbNBolsa;
    QPushButton *btnFiltrar;
    QLineEdit *edtDoador, *edtSegBolsa, *edtCadeira, *edtHemomix, *edtNumSerie;
    QListWidget *lstOpcoes;
    QTableView *grdProdutos;
    QPushButton *btnSangueTotal, *btnChPf, *btnChPfCp, *btnCpAferese;
    QSpinBox *Quant_Plaquetas, *edtCacapa;
    QListWidget *listaExtrador;
    QPushButton *btnSalvar, *btnDesistir, *btnSair;

    bool hasPendingEdits() const override;
    void discardEdits() override;

public slots:
    void btnFiltrarClick();
    void btnSalvarClick();
    void btnDesistirClick();
    void divide(Divisao d);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fechaBolsa();
    void estadoFiltro();
    void estadoComponentes();
    void imprimeEtiquetas();

    db::DatasetModel *m_modelo = nullptr;
    bool m_pendente = false;   // components created in the open transaction
};
