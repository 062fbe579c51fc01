#pragma once
#include "core/WindowBase.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class DadosTriagem;
namespace db { class DatasetModel; }

// The clinical screening list: the donations whose haematological screening is done
// and whose clinical screening waits. From it the screener starts the questionnaire
// (behind the self-exclusion gate), edits or deletes a donation, sees the donor's
// history and prints questionnaires and registration cards.
class TfrmTriagem : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmTriagem(QWidget *parent = nullptr);
    ~TfrmTriagem() override;

    DadosTriagem *dados;

    QTableView *grdTriagem;
    QGroupBox *grpFiltro, *grpLocalizar;
    QRadioButton *rbNormal, *rbCampanha;
    QLineEdit *edtLocDoacao;   // "No. Doação"
    QPushButton *btnSair, *btnAtualizar, *btnQuestionario, *btnEditar, *btnExcluir, *btnHistorico;
    QPushButton *btnImpQuestionario, *btnDadosCad, *btnFichaCadastral;
    QLineEdit *edtNDoacao;     // the donation number of the two printing buttons

public slots:
    void btnAtualizarClick();       // F2
    void localizaDoacao();          // Enter in "No. Doação"
    void btnQuestionarioClick();    // F3
    void btnEditarClick();          // F4
    void btnExcluirClick();         // F5
    void btnHistoricoClick();       // F6
    void btnImpQuestionarioClick(); // F8
    void btnDadosCadClick();
    void btnFichaCadastralClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void abreLista();
    void selecionaPrimeira();
    void atualizaBotoes();
    bool temLinha() const;
    int numeroDigitado() const;
    db::DatasetModel *m_model;
};
