#pragma once
#include "ColetaBanco.h"
#include "EtiqColeta.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"

#include <array>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTimer;
class DataBinder;
namespace db { class DatasetModel; }

// The collection room. The list view holds the donors waiting for collection and the four
// chairs, each walking its donor through mixer and labels, start and stop; the record view
// holds the collection record of one donation, whose saving decides the outcome.
class TfrmColeta : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmColeta(QWidget *parent = nullptr);
    ~TfrmColeta() override;

    // One chair panel.
    struct PainelCadeira {
        QFrame *panel = nullptr;
        QLabel *lblInicio = nullptr, *lblDoador = nullptr, *lblNBolsa = nullptr, *lblEstado = nullptr,
               *lblTempo = nullptr;
        QComboBox *cboHemomix = nullptr;
        QPushButton *btnImprimir = nullptr, *btnStart = nullptr, *btnStop = nullptr;
    };

    db::Dataset qrColetaGrade;  // the waiting list
    db::Dataset qrColeta;       // the open collection record
    db::Dataset qrHemomix;      // the mixers of the record view
    TEtiqColeta etiquetas;

    // command bar
    QPushButton *btnSair, *btnAtualizar, *btnDesistir, *btnSalvar, *btnEtiqBolsa, *btnTesteImp, *btnSegundaAmostra;
    QLineEdit *edtNDoacao;
    QStackedWidget *pages;
    QWidget *panLista, *panDados;
    // list view
    QTableView *grdColeta;
    QRadioButton *rbNormal, *rbCampanha;
    QLineEdit *edtCodDoacao;
    std::array<PainelCadeira, kCadeiras> cadeira;
    // record view
    QLineEdit *edtNome, *edtRG, *edtNasc;
    QLineEdit *edtInicioColeta, *edtTerminoColeta, *edtVolume, *edtTempoFluxo;
    QComboBox *cboHemomix;
    QLineEdit *edtNumeroSerie;
    QLineEdit *edtFabricacao, *edtLote;
    QComboBox *cboTipoBolsa;
    QLineEdit *edtSegmento, *edtSegmentoInvertido;
    QLineEdit *edtMotivo1, *edtMotivo2, *edtMotivo3, *edtDataLiberacao;
    QPlainTextEdit *memIntercorrencia;
    QPushButton *btnIntercorrencia;

    // The chairs as last loaded from the database.
    const std::array<Cadeira, kCadeiras> &cadeiras() const { return m_cadeiras; }
    bool registroAberto() const { return qrColeta.isEditing(); }
    // "Data Liberação" of the open record (invalid when empty).
    QDate dataLiberacao() const { return m_dataLiberacao; }

public slots:
    void btnAtualizarClick();
    void btnSalvarClick();
    void btnDesistirClick();
    void btnEtiqBolsaClick();
    void btnTesteImpClick();
    void btnSegundaAmostraClick();
    void btnIntercorrenciaClick();
    // The selected donor of the waiting list sits on a chair (or passes the first apheresis stage).
    void selecionaDoador();
    // "No. Doação": the donation is looked up and selected.
    void localizaDoacao();
    // The chair's buttons and the double-click on its panel.
    void imprimirClick(int k);
    void startClick(int k);
    void stopClick(int k);
    void abreCadeira(int k);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QWidget *montaLista();
    QWidget *montaRegistro();
    QFrame *montaCadeira(int k);
    void atualizaLista(const QString &codDoacao = QString());
    void carregaCadeiras();
    // carregaCadeiras, its failure shown to the user; false when it failed
    bool recarregaCadeiras();
    void mostraCadeiras();
    void atualizaTempos();
    bool abreRegistro(int controle);
    void fechaRegistro();
    void atualizarIntercorrencia(const std::optional<Intercorrencia> &inc);
    void carregaCampos();
    void mostraMotivos();
    DadosColeta dadosDoRegistro() const;
    void focaCampo(CampoColeta campo);
    bool salvaRegistro();
    void saiTempoFluxo();
    void saiVolume();
    void estadoComandos();
    // Confirms the collection user; false when there is none to confirm.
    bool confirmaUsuarioColeta();
    void imprimeEtiquetas(int controle);

    DataBinder *m_binder = nullptr;
    db::DatasetModel *m_modelo = nullptr;
    std::array<Cadeira, kCadeiras> m_cadeiras;
    QList<Hemomix> m_hemomix;
    QList<MotivoColeta> m_motivos;
    QDate m_dataLiberacao;
    qint64 m_desvioRelogio = 0;     // server clock minus this workstation's, for the chair timers
    QTimer *m_relogio = nullptr;
    bool m_saindo = false;          // inside a field's leave handler
};

extern const QString kMsgCadeirasCheias;
extern const QString kMsgFinalizeTempo;
extern const QString kMsgHemomixUtilizado;
extern const QString kMsgSemUsuarioColeta;
