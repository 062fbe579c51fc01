#pragma once
#include "RelLaudos.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class DataBinder;
namespace db {
class DatasetModel;
}

// Immunohematology: the bags awaiting typing, the typing form of one bag (group, Rh,
// readings, screenings, weak D, solubility, phenotype, antigens, hemolysins), the
// typing status the solubility test decides, the solubility letter, and the import of
// an analyser's typing results.
class TfrmTipagem : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmTipagem(QWidget *parent = nullptr);
    ~TfrmTipagem() override;

    // The bags of the list and the bag being typed (Transacao1).
    db::Dataset qrTipagem;

    QStackedWidget *pages;
    QWidget *panGrade, *panDados;
    QToolButton *btnAtualizar, *btnFiltrar, *btnSalvar, *btnDesistir, *btnSair, *SpeedButton5;

    // list panel
    QTableView *grdTipagem;
    QRadioButton *F1, *F2;
    QLineEdit *NBolsa;
    QDateEdit *DataInicial, *DataFinal;

    // entry panel
    QLineEdit *edtNome, *edtNBolsa;
    QComboBox *cboGrupo, *cboFatorRH, *cboDireta, *cboReversa;
    QComboBox *cboAnticorpo1, *cboAnticorpo2, *cboDFraco;
    QComboBox *cboTesteSolubilidade, *cboTipoSolubilidade;
    QLineEdit *edtK, *edtE1, *edtC1, *edtE2, *edtC2;
    QPlainTextEdit *memObservacoes;
    QComboBox *cboAntigenoC, *cboAntigenoE, *cboHemolisinas;

    bool emDados() const;

    // The file chooser of "Importar ImunoLab" (tests replace it): the chosen path, or empty.
    using EscolheArquivo = std::function<QString(QWidget *parent, const QString &pasta)>;
    static EscolheArquivo escolheArquivo;

    bool hasPendingEdits() const override;

public slots:
    void btnAtualizarClick();
    void btnFiltrarClick();
    void btnSalvarClick();
    void btnDesistirClick();
    void SpeedButton5Click();
    void abreBolsa();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montaLista();
    void montaDados();
    void abreLista(const QString &condicao, bool mensagemSeVazia);
    void modoLista();
    void modoDados(bool editavel);
    void propoeTipagemAnterior();
    QList<QPair<QString, QVariant>> alteracoes() const;
    void focaCampo(int campo);

    DataBinder *m_binder = nullptr;
    db::DatasetModel *m_model = nullptr;
    QHash<QComboBox *, QString> m_camposCombo;
    std::unique_ptr<RelLaudos> m_laudos;
};
