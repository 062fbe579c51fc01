#pragma once
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The serology conference: a range of bags whose serology is decided is checked by a second
// person and conferred in one step.
class TfrmLibSorologia : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmLibSorologia(QWidget *parent = nullptr);
    ~TfrmLibSorologia() override;

    db::Dataset qrLibSorol; // Transacao1

    QLineEdit *BolsaInicial, *BolsaFinal;
    QPushButton *btnFiltrar, *btnLiberar, *btnSair;
    QTableView *DBGrid1;
    QLabel *lblTotal;

public slots:
    void btnFiltrarClick();
    void btnLiberarClick();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void fecha();
};
