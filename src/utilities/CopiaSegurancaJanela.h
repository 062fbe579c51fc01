#pragma once
#include "core/WindowBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Copia de Segurança": backs the connected database up into a file and checks the copy
// by restoring it into a temporary database, with a progress dialog.
class TfrmCopiaSeguranca : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmCopiaSeguranca(QWidget *parent = nullptr);

    QLabel *lblBanco;
    QLineEdit *edtArquivo;
    QPushButton *btnProcurar, *btnIniciar, *btnSair;

    // The file name proposed: the folder of the last copy (or the home folder) and the date.
    static QString arquivoSugerido(const QString &pasta, const QDateTime &quando);

public slots:
    void btnIniciarClick();
    void btnProcurarClick();
};

extern const QString kMsgCopiaConcluida;   // followed by the tables and rows checked
extern const QString kMsgInformeArquivo;
