#pragma once
#include "RegrasTriagem.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class MedidasBinder;

// The result of the clinical screening, asked when the questionnaire is saved: the donor
// approved with the volume to collect, or rejected with a reason of the rejection table,
// temporarily (until a release date) or definitively. Closing it writes the result into
// the screening row being edited; the questionnaire window then saves it.
class TfrmQResultado : public WindowBase {
    Q_OBJECT
public:
    // qrTriagem: the screening list's dataset, on the donation being screened.
    explicit TfrmQResultado(db::Dataset &qrTriagem, QWidget *parent = nullptr);
    ~TfrmQResultado() override;

    // "Select Controle, Descricao, Tipo From TabelaRejeicao" of the screening sector (Transacao2).
    db::Dataset qrCboRejeicaoTriagem;

    QRadioButton *rbAprovado, *rbReprovado;
    QComboBox *cboMotivo;
    QPushButton *btnCadMotivo;
    QDateEdit *dtpLiberacao;
    QLineEdit *edtVolume;
    QPushButton *btnOK;

    OpcaoResultado opcao() const;

public slots:
    void rbAprovadoClick();
    void rbReprovadoClick();
    void cboMotivoClick();
    void btnCadMotivoClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void abreMotivos();
    QString tipoDoMotivo() const;
    bool aplica();
    db::Dataset &m_triagem;
    MedidasBinder *m_volume;
};
