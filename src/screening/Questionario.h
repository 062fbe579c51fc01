#pragma once
#include "core/WindowBase.h"

#include <QList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableView;
class DadosTriagem;
class DataBinder;
class MedidasBinder;
namespace db { class DatasetModel; }

// The donor questionnaire of one donation: the answers (a "Sim"/"Não" list or a text by
// the kind of question), the donor, his physical exam and his earlier donations. Saving
// asks for the screening result, stores result and answers, and prints the answered
// questionnaire. The screening list prepares the answers and the history before
// creating it.
class TfrmQuestionario : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmQuestionario(DadosTriagem &dados, QWidget *parent = nullptr);
    ~TfrmQuestionario() override;

    // one answer panel per question, in order
    struct Resposta {
        QWidget *painel = nullptr;
        QComboBox *lista = nullptr;  // questions of type "C"
        QLineEdit *texto = nullptr;  // the others
        QWidget *campo() const;
    };
    QList<Resposta> respostas;
    QScrollArea *scrRespostas;

    QGroupBox *grpDoador, *grpExame;
    QLineEdit *edtDoador, *edtRG, *edtNascimento;
    QLineEdit *edtPeso, *edtAltura, *edtPressao, *edtPulso, *edtTemperatura, *edtHT, *edtObservacoes;
    QTableView *grdHistorico;
    QPushButton *btnSalvar, *btnDesistir, *btnSair;

    bool hasPendingEdits() const override;

public slots:
    void btnSalvarClick();
    void btnDesistirClick();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void montaRespostas();
    void respostaAlterada(int linha, const QString &valor);
    void imprime(int codDoacao);

    DadosTriagem &m_dados;
    DataBinder *m_binder;
    MedidasBinder *m_medidas;
    db::DatasetModel *m_historico;
    bool m_respostasAlteradas = false;
    bool m_fechando = false;
};
