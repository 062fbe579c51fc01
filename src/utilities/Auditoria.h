#pragma once
#include "TrilhaAuditoria.h"
#include "core/WindowBase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The audit trail of a bag: typed or scanned bag number, the changes of its donation's
// statuses and of its units' situations with who, when and from which window; printed
// on "TrilhaAuditoria.rtm".
class TfrmAuditoria : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmAuditoria(QWidget *parent = nullptr);

    QLineEdit *edtBolsa;
    QLabel *lblDoacao;
    QTableWidget *grdTrilha;
    QPushButton *btnLocalizar, *btnImprimir, *btnSair;

    const TrilhaBolsa &trilha() const { return m_trilha; }

public slots:
    void btnLocalizarClick();
    void btnImprimirClick();

private:
    TrilhaBolsa m_trilha;
};

extern const QString kMsgBolsaSemTrilha;
