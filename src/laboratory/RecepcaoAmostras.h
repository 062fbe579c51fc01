#pragma once
#include "RegrasLaboratorio.h"
#include "core/Menu.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"

#include <QDateTime>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QStandardItemModel;

// A laboratory sector acknowledges the arrival of a bag's samples: the bag number is
// read, the bag found among the collected ones, and "Recepcionar" stamps the sector's
// reception (time shown, user and, in fractionation, the bag's weight) once.
class TfrmRecepcaoAmostras : public WindowBase {
    Q_OBJECT
public:
    // setor: 1 immunohematology, 2 fractionation, 3 serology
    explicit TfrmRecepcaoAmostras(int setor, QWidget *parent = nullptr);
    ~TfrmRecepcaoAmostras() override;

    // The registry's factory: the menu command's option is the sector number.
    static QWidget *cria(QWidget *owner, const MenuCommand &command);

    int setor() const { return m_setor.numero; }

    db::Dataset qrAmostras;      // the bag found (Transacao1)

    QTableView *DBGrid1;
    QLabel *lblTitulo;
    QLabel *lblSetor, *lblDataHora, *lblPeso, *lblResponsavel;
    QLineEdit *NBolsa;
    QPushButton *btnRecepcionar, *BitBtn1;

    // The weight dialog, while it is open (tests answer it).
    static constexpr const char *kNomeDialogoPeso = "dlgPesoBolsa";

public slots:
    void NBolsaExit();
    void btnRecepcionarClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pedePeso(int *gramas);
    void limpa();
    void mostraAmostra();

    SetorRecepcao m_setor;
    QStandardItemModel *m_grade = nullptr;
    int m_peso = 0;
    QDateTime m_dataHora;        // the reception time shown, stored as it is shown
    bool m_processando = false;
};
