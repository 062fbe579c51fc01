#pragma once
#include "RegrasFracionamentoEsp.h"
#include "core/WindowBase.h"

#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TEtiqLiberacao;

// Special fractionation: a released component read by its stock code becomes
// cryoprecipitate (fresh plasma), washed red cells (red cell concentrate) or gives a
// pediatric split; the new rows are released at once and get their release labels.
class TfrmFracionamentoEsp : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmFracionamentoEsp(QWidget *parent = nullptr);
    ~TfrmFracionamentoEsp() override;

    QRadioButton *op1, *op2, *op3;       // "Opções"
    QLineEdit *CodProduto;
    QPushButton *btnFiltrar;
    QLineEdit *edtNBolsa, *edtDoador, *PRODUTO, *VOLUME;
    QRadioButton *S1, *S2;               // "Tipo"
    QGroupBox *pnlDados, *pnlDados2;
    QLineEdit *edtPeso, *edtVolume, *edtVolume2;
    QPushButton *btnSalvar, *btnDesistir, *btnSair;
    std::unique_ptr<TEtiqLiberacao> etiqueta;

    bool aceita() const { return m_aceita; }
    OpcaoEsp opcao() const;

public slots:
    void btnFiltrarClick();
    void btnSalvarClick();
    void btnDesistirClick();
    // The volume of the typed weight into edtVolume; messages as the rules give them.
    void calculaVolume();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reinicia();
    void recusa(const QString &mensagem);
    void imprimeEtiquetas(int nBolsa, const QList<int> &codigos);

    FonteEsp m_fonte;
    VolumeEsp m_volume;
    bool m_aceita = false;
    bool m_ocupado = false;
};
