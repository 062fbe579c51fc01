#pragma once
#include "db/Dataset.h"
#include "reports/DataRel.h"

#include "core/WindowBase.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
struct MenuCommand;

// Donor cards: lists the donations whose card is due (by period, or one bag),
// prints the ticked cards and letters and, once the user confirms the printing,
// marks them issued.
class TfrmCarteiras : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmCarteiras(QWidget *parent = nullptr);
    ~TfrmCarteiras() override;

    // For the window registry: with an option (a bag number, from the donor
    // history) the window starts filtered on that bag.
    static QWidget *cria(QWidget *owner, const MenuCommand &command);

    db::Dataset qrCarteiras;        // the cards listed (Transacao1)
    db::Dataset qrRelCarteiras;     // one card's data, from emitir_carteira
    DatasetPipeline RelCarteiras;

    QPushButton *btnSair, *btnAtualizar, *btnFiltrar, *btnImpCarteira, *btnImpCarta;
    QLineEdit *NumBolsa;
    QDateEdit *DataInicial, *DataFinal;
    QLabel *lblTitulos;
    QListWidget *clbCarteiras;

    // Writes the bag number into its field and filters by it.
    void filtraBolsa(const QString &nBolsa);

public slots:
    void btnAtualizarClick();
    void btnFiltrarClick();
    void btnImpCarteiraClick();
    void btnImpCartaClick();

private:
    enum class Achou { Sim, Nada, Erro };
    Achou abreCarteiras(const QString &condicao, const QString &nBolsa, const QString &emitido,
                       const QVariantHash &extras);
    void preencheLista();
    bool imprimeCarteiras(QString &erro);
    QString reservaCarteiras();
};
