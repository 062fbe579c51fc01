#pragma once
#include "AmbulatorioBanco.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
namespace db { class DatasetModel; }

// Ambulatory care: a donor's follow-up. The donor found by bag, RG, name or number; every
// donation of the history with its steps; the donation's products with their receivers, its
// serology and typing; the notes and the release date; the collection incident; the
// administrator's release of a held donation; the printout. The writes live in
// AmbulatorioBanco.
class TfrmAtendeAmbulatorio : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmAtendeAmbulatorio(QWidget *parent = nullptr);
    ~TfrmAtendeAmbulatorio() override;

    bool hasPendingEdits() const override;
    void discardEdits() override;

    int codDoador() const { return m_codDoador; }
    int codDoacao() const { return m_codDoacao; }

    // the donor, the history (P_Historico), the donation shown, its products and serology
    db::Dataset qrDoador, qrHistorico, qrDoacao, qrFracionamento, qrSorologia;

    // finding
    QGroupBox *grpLocalizar = nullptr;
    QRadioButton *rbBolsa = nullptr, *rbRG = nullptr, *rbNome = nullptr, *rbMatricula = nullptr;
    QLineEdit *edtBolsa = nullptr, *edtRG = nullptr, *edtMatricula = nullptr;
    QComboBox *cboNome = nullptr;
    QPushButton *btnLocalizar = nullptr;
    // the donor
    QGroupBox *grpDoador = nullptr;
    QLabel *lblNome = nullptr, *lblRG = nullptr, *lblNasc = nullptr, *lblMatricula = nullptr;
    // grids
    QTableView *grdHistorico = nullptr, *grdSorologia = nullptr, *grdFracionamento = nullptr;
    QTabWidget *pgcLateral = nullptr;
    QLabel *lblGS = nullptr, *lblAC1 = nullptr, *lblAC2 = nullptr, *lblDFraco = nullptr, *lblSolubilidade = nullptr,
           *lblTipo = nullptr;
    // the care
    QTabWidget *pgcAtendimento = nullptr;
    QLineEdit *edtDataLiberado = nullptr;
    QPlainTextEdit *memObservacoes = nullptr, *memObservacoes2 = nullptr, *memIntercorrencia = nullptr;
    QComboBox *cboIntercorrencia1 = nullptr, *cboIntercorrencia2 = nullptr, *cboIntercorrencia3 = nullptr;
    QPushButton *btnIntercorrencia = nullptr;
    // commands
    QPushButton *btnLiberar = nullptr, *btnVoltar = nullptr, *btnSalvar = nullptr, *btnImprimir = nullptr,
                *btnSair = nullptr;

    // commands (also run by their buttons)
    bool localizar();
    void voltar();
    void salvar();
    void liberar();
    void intercorrencia();
    void imprimir();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void abreDoacaoDaLinha(int row);
    void mostraDoacao();
    void limpaDoacao();
    NotasDoacao notasNaTela() const;
    bool dataLiberadoValida() const;
    void procuraNomes(const QString &inicio);

    int m_codDoador = 0;
    int m_codDoacao = 0;
    QString m_statusLido;
    NotasDoacao m_notasLidas;
    bool m_carregando = false;
    db::DatasetModel *m_modHistorico = nullptr, *m_modSorologia = nullptr, *m_modFracionamento = nullptr;
};
