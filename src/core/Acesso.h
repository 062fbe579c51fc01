#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class TDM;
namespace db { class Transaction; }

// Checks a login against Usuarios and, when it succeeds, leaves qrLogon open on the
// user's row and sets CodUsuarioLogado. An old scrambled password is replaced by a hash.
struct ResultadoLogin {
    bool ok = false;
    QString permissoes;          // the unscrambled permission list
    bool permissoesLegiveis = true;
};
ResultadoLogin autenticaUsuario(TDM &dm, const QString &usuario, const QString &senha);

// Replaces a user's password kept in the old scrambled form by a hash of the typed
// password (already checked against it), unless someone changed it meanwhile; commits
// on tr. A failure leaves the old form for the next login; false then.
bool trocaSenhaLegada(db::Transaction &tr, int codUsuario, const QString &antiga, const QString &senha);

// Whether a permission list reads as tags ("1 |2 |14").
bool listaPermissaoLegivel(const QString &lista);

extern const QString kMsgLoginInvalido;
extern const QString kMsgPermissaoIlegivel;

// The login window.
class TfrmAcesso : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAcesso(QWidget *parent = nullptr);

    QLineEdit *edtUsuario;
    QLineEdit *edtSenha;
    QPushButton *btnAcessar;
    QPushButton *btnDesistir;

    bool logado() const { return m_logado; }
    int falhas() const { return m_falhas; }

signals:
    // A login succeeded: the user's permission list (unscrambled) and the typed name.
    void loginEfetuado(const QString &permissoes, const QString &usuario);
    // The program must end (cancelled, closed without login, third failure).
    void encerrarPrograma();

public slots:
    void btnAcessarClick();
    void btnDesistirClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    int m_falhas = 0;
    bool m_logado = false;
    bool m_encerrado = false;
    void encerra();
};
