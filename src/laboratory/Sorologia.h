#pragma once
#include "RegrasSorologia.h"
#include "SorologiaBanco.h"

#include "core/WindowBase.h"
#include "db/Dataset.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class ModeloDoacoes;
class ModeloLinhas;
class EditorValor;

// The possible results of a list exam, picked by Enter or a double-click.
class TfrmResultadosPossiveis : public QDialog {
    Q_OBJECT
public:
    explicit TfrmResultadosPossiveis(QWidget *parent = nullptr);
    ~TfrmResultadosPossiveis() override;

    // Lists the exam's results and waits for a pick; false when none was picked (or the
    // exam has no list, which is told to the user).
    static bool escolhe(int codExame, QWidget *parent, int *idResultado, QString *resultado);

    db::Dataset qrLista_Resultados;
    QTableView *grdResultados;

private:
    void escolheLinha(const QModelIndex &index);
    int m_id = 0;
    QString m_resultado;
};

// Serology: the donations awaiting serology, the result lines of a sample with their
// interpretation, and the decision (released, second or third sample, definitive result).
class TfrmSorologia : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmSorologia(QWidget *parent = nullptr);
    ~TfrmSorologia() override;

    db::Dataset qrSorologia;   // donations (Transacao4)
    db::Dataset qrResultado;   // result lines of the open donation and sample (Transacao4)

    QStackedWidget *pages;
    QPushButton *btnAtualizar, *btnFiltrar, *btnSalvar, *btnDesistir, *btnSair;
    // list panel
    QWidget *panGrade;
    QTableView *grdSorologia;
    QRadioButton *rbNBolsa, *rbNomeDoador;
    QLineEdit *NBolsa, *edtNomeDoador;
    QRadioButton *A1, *A2, *A3;
    QPushButton *btnImportar, *SpeedButton5; // "Importar Matrix", "Importar ImunoLab": the file imports
    // entry panel
    QWidget *panDados;
    QLabel *lblIniciais, *lblNBolsa, *lblAmostra;
    QTableView *grdDados;
    QPushButton *btnExamesOVRA, *btnExamesImunoLab;
    QGroupBox *grpRecusado;
    QPushButton *btnCartaComparec, *btnImprimirLaudos, *btnLaudoNegativo;
    QGroupBox *opcao;
    QRadioButton *opcSegunda, *opcTerceira, *opcDefinitivo;

    // The bag filter: the donation of that bag whatever its serology; true when found
    // (the grid then has it current). The file imports run it to position the donation.
    bool filtraBolsa(int nBolsa);
    // The file chooser of "Importar ImunoLab" (tests replace it): the chosen path, or empty.
    using EscolheArquivo = std::function<QString(QWidget *parent, const QString &pasta)>;
    static EscolheArquivo escolheArquivo;
    // The sample chosen under "Opções".
    int amostraEscolhida() const;
    // The sample whose lines are open (0 in the list view).
    int amostraAberta() const { return m_amostraAberta; }
    bool emDados() const;
    // The interpreted result of a line of the grid, as it stands.
    QString statusLinha(int linha) const;

public slots:
    void btnAtualizarClick();
    void btnFiltrarClick();
    // "Importar Matrix": every reader file of the configured folder (docs/arquivo-matrix.md).
    void btnImportarClick();
    // "Importar ImunoLab": an analyser's serology run for the sample chosen under "Opções".
    void SpeedButton5Click();
    void btnSalvarClick();
    void btnDesistirClick();
    void abreBolsa();
    void btnCartaComparecClick();
    void btnImprimirLaudosClick();
    void btnLaudoNegativoClick();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    bool hasPendingEdits() const override;
    void discardEdits() override;

private:
    void montaTela();
    void modoLista();
    void abreLinhas();
    bool postaLinha();
    bool postaTodasLinhas();
    void criaLinhas(const QString &origem);
    void escolheResultado(int linha);
    void avancaCelula(int tecla);
    void gravaDecisao(Decisao decisao, DesfechoSorologia desfechoAutologo, int motivoDescarte);
    QList<LinhaResultado> linhasAtuais() const;
    int soroLibAtual();

    ModeloDoacoes *m_modeloLista = nullptr;
    ModeloLinhas *m_modeloLinhas = nullptr;
    EditorValor *m_editorDO = nullptr;
    sorologia::DoacaoLida m_lida;
    int m_codDoador = 0;
    int m_motivoDoacao = 0;
    QString m_testeSolubilidade;
    int m_amostraAberta = 0;
    bool m_linhasAlteradas = false;
};
