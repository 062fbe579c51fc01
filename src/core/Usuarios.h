#pragma once
#include <QDialog>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QComboBox;
class QCheckBox;
class QListWidget;
class QTableView;
class QStackedWidget;
class DataBinder;
namespace db { class DatasetModel; }

extern const QStringList kSetores;

// The users window: a search view over the users and a data view of one user
// with the check list of menu commands he may open.
class TfrmUsuarios : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUsuarios(QWidget *parent = nullptr);
    ~TfrmUsuarios() override;

    QStackedWidget *pages;
    QWidget *panLoc, *panDados;
    QTableView *grdUsuarios;
    QLineEdit *edtLocalizar;
    QPushButton *btnNovoLoc, *btnSairLoc;
    QLineEdit *edtUsuario, *edtSenha, *edtConfirmar;
    QComboBox *cboSetor;
    QListWidget *lstOpcoes;
    QCheckBox *chkAdministrador, *chkColeta;
    QPushButton *btnNovo, *btnExcluir, *btnLocalizar, *btnSalvar, *btnDesistir, *btnSair;

public slots:
    void btnNovoClick();
    void btnExcluirClick();
    void btnLocalizarClick();
    void btnSalvarClick();
    void btnDesistirClick();
    void abreUsuario();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void montaOpcoes(const QString &permissoes);
    void mostraDados();
    void atualizaBotoes();
    db::DatasetModel *m_model;
    DataBinder *m_binder;
};

// Confirms the collection user with his password before a collection.
class TfrmUsuario_Coleta : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUsuario_Coleta(QWidget *parent = nullptr);
    ~TfrmUsuario_Coleta() override;

    QTableView *grdUsuarios;
    QLineEdit *edtSenha;
    QCheckBox *chkIntercorrencia;
    QPushButton *btnLogin;

public slots:
    void btnLoginClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    class Lista;
    Lista *m_lista;
};
