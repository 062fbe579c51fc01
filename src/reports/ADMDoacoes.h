#pragma once
#include "RegrasADMDoacoes.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
namespace db {
class DatasetModel;
}

// Administration of donations: find donations by number, bag or period, undo one
// processing step of the selected donation, delete one not yet screened, and set the
// number of the next bag. Every command is administrator work: it checks the window's
// menu permission again before acting.
class TfrmADMDoacoes : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmADMDoacoes(QWidget *parent = nullptr);
    ~TfrmADMDoacoes() override;

    db::Dataset qrADMDoacoes;   // Transacao1

    QRadioButton *rbDoacao, *rbBolsa, *rbPeriodo;
    QLineEdit *edtDoacao, *edtBolsa;
    QDateEdit *dtInicial, *dtFinal;
    QPushButton *btnFiltrar, *btnLimpar;
    QTableView *DBGrid1;
    QPushButton *btnDesfazTriagem, *btnDesfazColeta, *btnDesfazTipagem, *btnDesfazFraciona, *btnDesfazSorologia,
        *btnExcluir;
    QLineEdit *edtProximaBolsa;
    QPushButton *btnProximaBolsa;

public slots:
    void btnFiltrarClick();
    void btnLimparClick();
    void btnProximaBolsaClick();
    void desfaz(Desfazer passo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void abreLista();
    db::DatasetModel *m_modelo = nullptr;
    QString m_filtro;            // the condition of the last search
    QVariantMap m_parametros;    // and its values
};
