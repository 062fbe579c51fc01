#pragma once
#include "ColetaBanco.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class DataBinder;

// The incident of one donation: up to three collection reasons, whether the donation was
// concluded (its bag used) or not (its bag discarded), the donor's release date and a
// history. One incident per donation: the first opening creates it, later ones edit it.
// Saving commits it at once.
class TfrmIntercorrencia : public WindowBase {
    Q_OBJECT
public:
    // Ambulatorio: a new incident is preset "concluded" and the choice is locked.
    enum class Origem { Coleta, Ambulatorio };

    TfrmIntercorrencia(int codDoador, int codDoacao, int nBolsa, Origem origem = Origem::Coleta,
                       QWidget *parent = nullptr);
    ~TfrmIntercorrencia() override;

    // Opens the donation's incident modally and returns when the window has closed.
    static void Abre(QWidget *owner, int codDoador, int codDoacao, int nBolsa, Origem origem = Origem::Coleta);

    // The incident row could be read (or started) and is being edited.
    bool aberto() const;

    db::Dataset qrIntercorrencia;

    QLineEdit *edtData, *edtBolsa;
    QComboBox *cboMotivo1, *cboMotivo2, *cboMotivo3;
    QPlainTextEdit *memHistorico;
    QRadioButton *rbConcluida, *rbNaoConcluida;
    QLineEdit *edtDataLiberacao;
    QPushButton *btnSalvar, *btnDesistir;

public slots:
    void btnSalvarClick();
    void btnDesistirClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QComboBox *combo(int campo) const;
    QString campoMotivo(int campo) const;
    void escolheMotivo(int campo, const QVariant &controle);
    void carrega();
    bool temMotivoProvisorio() const;
    void atualizaDataLiberacao();

    QList<MotivoColeta> m_motivos;
    DataBinder *m_binder = nullptr;
    QButtonGroup *m_grupo = nullptr;
    Origem m_origem;
    bool m_redirecionando = false;
};

extern const QString kMsgIntercorrenciaPrincipal;
extern const QString kMsgDemaisIntercorrencias;
