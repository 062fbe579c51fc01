#pragma once
#include "EstoqueBanco.h"
#include "core/WindowBase.h"

#include <QDateTime>

class QDateEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// Autoclaving: the units discarded on a date and not yet autoclaved are listed, and
// stamped as one batch with the time shown when they were listed.
class TfrmAutoclave : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmAutoclave(QWidget *parent = nullptr);
    ~TfrmAutoclave() override;

    QDateEdit *dtDescarte;
    QPushButton *btnMostrar, *btnAutoclavar, *btnSair;
    QLabel *lblSetor, *lblDataHora, *lblResponsavel, *lblTotal;
    QTableView *grdBolsas;
    QStandardItemModel *mdAutoclave;   // the batch listed: the donor by initials only

public slots:
    void mostraDados();
    void autoclava();

private:
    void limpa();
    QDateTime m_instante;
    QDate m_data;
    QList<estoque::BolsaAutoclave> m_lote;   // the units listed, with the unit holding each
};
