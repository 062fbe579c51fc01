#pragma once
#include "RegrasRecepcao.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"

#include <QTime>

class QLineEdit;
class QPushButton;
class QComboBox;
class QCheckBox;
class QLabel;
class QStackedWidget;
class DataBinder;
class TfrmPaciente;

// A donation at reception: the gate on the donor's latest donation decides between
// the blocked view and the data view, where the receptionist picks the kind of
// donation. Also edits an existing donation for the screening list. It opens modally;
// Esc, Alt+F4 and "Sair" close it, asking first once something was chosen.
class TfrmDoacoes : public WindowBase {
    Q_OBJECT
public:
    // Owned by the person window, it starts a new donation for the person shown there.
    explicit TfrmDoacoes(QWidget *owner = nullptr);
    ~TfrmDoacoes() override;

    // Opens the window for a new donation of the person window's donor and waits for it.
    static void AbreNovaDoacao(TfrmPaciente *frmPaciente);
    // Opens the window on an existing donation for editing and waits for it.
    static void EditaDoacao(int codDoacao, QWidget *owner);

    // Runs the gate for this donor; allowed: a new row in the data view, else the blocked view.
    void novaDoacao(int codDoador, const QTime &horaEntradaAtendimento);
    // Puts an existing donation in edit state; false when there is no such donation.
    bool editaDoacao(int codDoacao);

    bool bloqueada() const;
    // Something was chosen for the donation since it was started or opened.
    bool hasPendingEdits() const override;

    db::Dataset qrDoacoes;

    QStackedWidget *pages;
    // blocked view
    QWidget *panBloqueio;
    QLabel *lblBloqueada, *lblStatus, *lblLiberacao;
    QPushButton *btnSairBloqueio;
    // data view
    QWidget *panDados;
    QPushButton *btnSalvar, *btnDesistir, *btnSair;
    QLineEdit *edtDoador, *edtDataNasc;
    QComboBox *cboMotivo, *cboCampanha, *cboPaciente;
    QCheckBox *chkCampanha, *chkPrimeiraVez;
    QLineEdit *edtDataCampanha, *edtDataDoacao;

public slots:
    void btnSalvarClick();
    void btnDesistirClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void mostraBloqueio(const DecisaoPortao &d);
    void leDoador(int codDoador);
    void cboMotivoClick();
    void chkCampanhaClick();
    void listaPacientes(const QString &texto);
    void mostraPaciente();
    bool especificaPaciente(const QVariant &codMotivo, QString *descricao = nullptr) const;
    bool camposValidos();

    DataBinder *m_binder = nullptr;
    int m_codDoador = 0;
    QTime m_horaEntrada;
    bool m_alterada = false;
};
