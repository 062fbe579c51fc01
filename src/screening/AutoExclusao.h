#pragma once
#include "core/WindowBase.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
struct MenuCommand;

// The self-exclusion vote, on a workstation of its own: the donor presses the blue
// button (Enter), sees his name and the question, and answers on the numeric keypad:
// left column (1, 4, 7) "Sim", his blood may be given; right column (3, 6, 9) "Não",
// he excludes it. Closing the window ends the program.
class TfrmAutoExclusao : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmAutoExclusao(QWidget *parent = nullptr);
    ~TfrmAutoExclusao() override;

    // For the window registry: closing the window closes the main window (the owner),
    // which ends the program.
    static QWidget *cria(QWidget *owner, const MenuCommand &command);

    QStackedWidget *pages;
    // start view
    QWidget *panInicio;
    QLabel *lblPressione, *lblAzul, *lblIniciar;
    // vote view
    QWidget *panVoto;
    QLabel *lblDoador;
    QPlainTextEdit *memPergunta;
    QLabel *lblSim, *lblNao;
    QLineEdit *edtResposta;

    bool emVoto() const;
    // the donation being voted (0 on the start view)
    int doacaoEmVoto() const { return m_controle; }

signals:
    // The window closed: the program must end.
    void encerrarPrograma();

public slots:
    void iniciaVoto();                   // Enter on the start view
    void registraVoto(const QString &voto);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void mostraInicio();
    int m_controle = 0;
    bool m_encerrado = false;
};
