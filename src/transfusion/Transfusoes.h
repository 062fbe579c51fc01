#pragma once
#include "RegrasTransfusao.h"
#include "core/WindowBase.h"

#include <QVariantHash>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

// The transfusion record: finding the patient, the record with its clinical data and
// pre-transfusion tests, the bags issued line by line, finishing and reopening, the labels
// and the transfusion form. The decisions live in RegrasTransfusao, the shared writes in
// TransfusaoBanco.
class TfrmTransfusoes : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmTransfusoes(QWidget *parent = nullptr);

    enum class Estado { Consulta, Insercao, Edicao };

    int codPessoa() const { return m_codPessoa; }
    int codTransfusao() const { return m_codTransfusao; }
    Estado estadoFicha() const { return m_estado; }
    Estado estadoLinha() const { return m_estadoLinha; }

    bool hasPendingEdits() const override;
    void discardEdits() override;

    // tabs
    QTabWidget *pages = nullptr;
    QWidget *tabConsulta = nullptr, *tabTransfusao = nullptr, *tabProdutos = nullptr;
    // commands
    QPushButton *btnSair = nullptr, *btnNovo = nullptr, *btnSalvar = nullptr, *btnDesistir = nullptr,
                *btnFinalizar = nullptr, *btnDesfazer = nullptr, *btnEtiqueta = nullptr, *btnFicha = nullptr,
                *btnExportar = nullptr;
    QCheckBox *chkTodas = nullptr;
    // finding the patient
    QRadioButton *rbMatricula = nullptr, *rbRG = nullptr, *rbNome = nullptr;
    QLineEdit *edtMatricula = nullptr, *edtRG = nullptr;
    QComboBox *cboNome = nullptr;
    QPushButton *btnLocalizar = nullptr, *btnLimpar = nullptr;
    QTableWidget *grdTransfusoes = nullptr;
    // the record
    QLabel *lblNome = nullptr, *lblRG = nullptr, *lblNasc = nullptr, *lblNumero = nullptr, *lblGS = nullptr;
    QComboBox *cboHospital = nullptr, *cboConvenio = nullptr, *cboMedico = nullptr;
    QLineEdit *edtEnfermaria = nullptr, *edtProntuario = nullptr, *edtMatriculaConv = nullptr,
              *edtValidadeConv = nullptr, *edtCID = nullptr, *edtDataTransf = nullptr, *edtIAI = nullptr;
    QLabel *lblCRM = nullptr, *lblSituacao = nullptr, *lblDataLanc = nullptr;
    QComboBox *cboAnticorpo1 = nullptr, *cboAnticorpo2 = nullptr;
    QCheckBox *chkReacoes = nullptr;
    QSpinBox *spnCH = nullptr, *spnCP = nullptr, *spnPF = nullptr, *spnCRIO = nullptr, *spnAferese = nullptr;
    QButtonGroup *rgTipo = nullptr, *rgTipo2 = nullptr;
    QPlainTextEdit *memObs = nullptr;
    QComboBox *cboMaeGS = nullptr, *cboMaeRh = nullptr, *cboMaeDFraco = nullptr, *cboMaeAC1 = nullptr,
              *cboMaeAC2 = nullptr;
    QCheckBox *chkFracRN = nullptr, *chkLavagem = nullptr, *chkFiltrada = nullptr;
    QLineEdit *edtK = nullptr, *edtE1 = nullptr, *edtC1 = nullptr, *edtE2 = nullptr, *edtC2 = nullptr;
    // the product lines
    QGroupBox *grpProdutos = nullptr, *panEntrada = nullptr;
    QTableWidget *grdProdutos = nullptr;
    QLineEdit *edtBolsaProduto = nullptr, *edtBolsaColeta = nullptr, *edtDataPC = nullptr;
    QLabel *lblBolsaProduto = nullptr, *lblBolsaColeta = nullptr, *lblProduto = nullptr;
    QComboBox *cboProva = nullptr, *cboHemolise = nullptr, *cboSituacaoLinha = nullptr, *cboRespPC = nullptr,
              *cboRespTransf = nullptr, *cboRespLib = nullptr;
    QCheckBox *chkPool = nullptr;
    QPushButton *btnIncluirProd = nullptr, *btnSalvarProd = nullptr, *btnCancelarProd = nullptr,
                *btnExcluirProd = nullptr;

    // commands (also run by their buttons)
    bool localizar();
    void limpar();
    void novo();
    bool salvar();
    void desistir();
    void finalizar();
    void desfazerFinalizacao();
    void incluirProduto();
    void verificaBolsa();   // leaving "Bolsa Coleta"
    bool salvarProduto();
    void cancelarProduto();
    void excluirProduto();
    void imprimirEtiqueta();
    void fichaTransfusional();
    void exportar();   // "Exportar p/ Smart"

    // The save dialog of the export (tests replace it): the path chosen from the proposed one, or empty.
    using EscolheArquivo = std::function<QString(QWidget *parent, const QString &proposto)>;
    static EscolheArquivo escolheArquivo;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void montaConsulta();
    void montaTransfusao();
    void montaProdutos();
    void abreTransfusoes(int selecionar = 0);
    void carregaFicha(int controle);
    void limpaFicha();
    void mudaEstado(Estado e);
    void atualizaComandos();
    void mudouAba(int index);
    void campoAlterado();
    QVariantHash valoresFicha() const;
    void focaCampoFicha(CampoFicha c);
    void carregaLinhas();
    void mostraLinha(int row);
    void entraNaGrade();
    int tipoTransfusao() const;
    void preencheUsuarios();

    int m_codPessoa = 0;
    int m_codTransfusao = 0;
    QString m_situacao;
    QDate m_dataSolicitacao;
    Estado m_estado = Estado::Consulta;
    QVariantHash m_original;   // the record as read (or as started)
    bool m_carregando = false;

    Estado m_estadoLinha = Estado::Consulta;
    struct Linha {
        int codTransProd = 0;
        int codEstoque = 0;
        int nBolsa = 0;
        QString situacao;      // as saved
        QVariantHash valores;
    };
    QList<Linha> m_linhas;
    int m_linhaAtual = -1;
    std::optional<BolsaEstoque> m_bolsa; // the product found for the line being entered
    std::optional<ConfirmacaoABORh> m_aboRhConfirmado; // ABO/Rh disagreement the user accepted for this line
    bool m_situacaoLivre = true;         // the bag is not held by another record
};
