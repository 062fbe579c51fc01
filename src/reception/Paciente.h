#pragma once
#include "core/SearchDataWindow.h"
#include "db/Dataset.h"

#include <QTime>

class QLineEdit;
class QPushButton;
class QComboBox;
class QCheckBox;
class QRadioButton;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QToolButton;

// The reception desk: finds or registers a person (donor and/or patient), checks
// the registration, and from there starts a donation, shows the donor's history,
// prints the registration card and opens a transfusion request.
class TfrmPaciente : public SearchDataWindow {
    Q_OBJECT
public:
    explicit TfrmPaciente(QWidget *parent = nullptr);

    // The person list and the shown person (Transacao1).
    db::Dataset &qrPacienteDoador;
    // Server time taken when the shown person was opened or started.
    QTime HoraEntradaAtendimento;

    // Code of the shown person (0 when none).
    int codigoPessoa() const;

    // ---- search view (panLoc)
    QTableView *grdPaciente;
    QGroupBox *grpLocalizar, *grpLocalizar2;
    QRadioButton *rbRG, *rbNome, *rbMatricula;
    QLineEdit *edtLocRG, *edtLocNome, *edtLocMatricula;
    QCheckBox *chkQualquerParte; // the name search finds any part of the name (a surname)
    QPushButton *btnLocalizar, *btnMostrarTodos;
    QLineEdit *edtLoc2Nome, *edtLoc2RG;
    QPushButton *btnIncluir, *btnSairLoc;

    // ---- data view (panDados)
    QPushButton *btnDoacao, *btnHistorico, *btnSolicitacao, *btnNovo, *btnLocalizarDados, *btnExcluir,
        *btnImprimir, *btnSalvar, *btnDesistir;
    QLineEdit *edtRG, *edtOrgaoExp, *edtNome, *edtNomePai, *edtNomeMae, *edtDataNasc;
    QComboBox *cboNaturalidade, *cboNacionalidade, *cboSexo, *cboCorDaPele, *cboEstadoCivil, *cboProfissao,
        *cboEscolaridade;
    QLineEdit *edtCep, *edtEndereco, *edtBairro, *edtPontoRef;
    QComboBox *cboMunicipio, *cboReconvocavel;
    QLineEdit *edtDDD, *edtTelefone1, *edtCelular, *edtTelefone2;
    QCheckBox *chkPaciente, *chkDoador;
    QLabel *lblMatricula;
    QTabWidget *pgcPaginas;
    QWidget *tabObservacoes, *tabDadosPaciente;
    QPlainTextEdit *memObs;
    QLineEdit *edtEmail;
    QComboBox *cboConvenio, *cboGrupoSanguineo, *cboFatorRH, *cboTipoConvenio;
    QLineEdit *edtMatriculaConvenio, *edtValidade, *edtCPF;
    QToolButton *btnCalendarioValidade;
    QRadioButton *rbInterno, *rbExterno;

public slots:
    // search view
    void btnLocalizarClick();
    void btnMostrarTodosClick();
    void btnIncluirClick();
    void abrePessoa();
    void abreDados() override { abrePessoa(); }
    // data view
    void btnDoacaoClick();
    void btnHistoricoClick();
    void btnSolicitacaoClick();
    void btnNovoClick();
    void btnLocalizarDadosClick();
    void btnExcluirClick();
    void btnImprimirClick();
    void btnSalvarClick();
    void btnDesistirClick();

    // Prints the registration card of the shown donor (as "F8 - Imprimir").
    void imprimeFichaCadastral();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    enum class Lista { Nenhuma, RG, Nome, Matricula, Todos, APartirDe, ParteDoNome };
    void montaBusca();
    void montaDados();
    void abreLista(Lista lista, const QVariant &valor);
    void mostraBusca();
    void mostraDados();
    void selecionaLinha(int row);
    void localizaNaLista(bool porNome, const QString &texto);
    void edtRGExit();
    void aplicaPaciente();
    void carregaTipoPaciente();
    bool camposValidos();
    void focaCampo(int campo);
    void reabreCboPaciente();

    Lista m_lista = Lista::Nenhuma;
    QVariant m_valorLista;
};
