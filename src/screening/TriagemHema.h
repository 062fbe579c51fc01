#pragma once
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class DataBinder;
class MedidasBinder;
namespace db { class DatasetModel; }

// The haematological screening: the donations waiting for it, and the measures of the
// donor (weight, height, pressure, pulse, temperature, HT/HB) recorded and confirmed.
// No value is judged here: saving releases the donation to the clinical screening.
class TfrmTriagemHema : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmTriagemHema(QWidget *parent = nullptr);
    ~TfrmTriagemHema() override;

    // Donations with TRIAGEM_HEMATOLOGICA "N" (Transacao1).
    db::Dataset qrTriagemHematologica;

    QStackedWidget *pages;
    // list view
    QWidget *panLista;
    QTableView *grdTriagem;
    QPushButton *btnAtualizar, *btnSair;
    // data view
    QWidget *panDados;
    QLabel *lblDoador;
    QGroupBox *grpExame;
    QLineEdit *edtPeso, *edtAltura, *edtPressao, *edtPulso, *edtTemperatura, *edtHT, *edtObservacoes;
    QPushButton *btnSalvar, *btnDesistir;

    bool emLista() const;

public slots:
    void btnAtualizarClick();
    void abreDoacao();
    void btnSalvarClick();
    void btnDesistirClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void mostraLista();
    db::DatasetModel *m_model;
    DataBinder *m_binder;
    MedidasBinder *m_medidas;
};
