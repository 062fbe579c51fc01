#pragma once
#include "Menu.h"

#include <QMainWindow>

class QLabel;
class QAction;
class QTimer;

// The main window: the menu every window is opened from, the user and a clock.
class TfrmMenuPrincipal : public QMainWindow {
    Q_OBJECT
public:
    // pedirLogin: show the login window when first shown (tests drive the login themselves)
    explicit TfrmMenuPrincipal(bool pedirLogin = true, QWidget *parent = nullptr);

    static QString caption();

    QLabel *lblUsuario;
    QLabel *hora;

    // every command, in menu order
    QList<QAction *> comandos() const { return m_comandos; }
    QAction *comando(const QString &title) const;
    const MenuCommand &definicao(QAction *action) const;

    void desabilitaComandos();
    // enables exactly the commands whose tags are in the list
    void aplicaPermissoes(const QString &lista);

    // shows a fresh login window; false when the program must end
    bool mostraLogin();
    // "Mudar de Usuário": closes the previous user's windows (asking before pending
    // changes are dropped), then a fresh login. False when the change did not happen.
    bool mudaUsuario();
    // Closes every window but this one; false (windows kept) when the user keeps his
    // pending changes or a window refuses to close.
    bool fechaJanelas();
    // Changes not saved in any window: asks once (kMsgDescartarAlteracoes) and, on
    // "Yes", drops them all. False when the user keeps them.
    bool descartaAlteracoes();

signals:
    // "Sair do Sistema", the main window closed, the login given up: the program ends
    // (the first two ask first when changes are pending, and end nothing on "No")
    void encerrarPrograma();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void abrir(QAction *action);
    void encerra();
    void atualizaRelogio();
    bool m_pedirLogin;
    bool m_primeiraVez = true;
    bool m_encerrando = false;
    QList<QAction *> m_comandos;
    QTimer *m_relogio;
};
