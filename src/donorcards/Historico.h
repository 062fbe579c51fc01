#pragma once
#include "db/Dataset.h"

#include "core/WindowBase.h"

#include <QWidget>

class QAction;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
struct MenuCommand;
namespace db { class DatasetModel; }

// A donor's donations at a glance, one line per donation with the outcome of
// each step; administrators also see the donation's observations. From a line,
// the donor card of its bag can be issued.
class TfrmHistorico : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmHistorico(QWidget *parent = nullptr);
    ~TfrmHistorico() override;

    // For the window registry: the option is the donor's code (PacienteDoador.Controle).
    static QWidget *cria(QWidget *owner, const MenuCommand &command);

    db::Dataset qrHistorico;   // P_Historico of the donor (Transacao1)
    void abreHistorico(int codDoador);

    QGroupBox *grpDoador, *grpDoacoes, *grpObservacoes;
    QLineEdit *edtDoador, *edtRG, *edtDataNasc;
    QPushButton *btnSair, *btnEtiqueta;
    QTableView *grdHistorico;
    QAction *mnuEmitirCarteira;
    QPlainTextEdit *memObservacoes, *memObservacoes2;

public slots:
    // "Emitir Carteira" and "Etiqueta": the card window on the selected line's bag.
    void EmitirCarteiraClick();

private:
    void mostraLinha();
    db::DatasetModel *m_model;
};
