#pragma once
#include "SearchDataWindow.h"

#include <QDialog>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QComboBox;
class QCheckBox;
class QListWidget;
class QTableView;

extern const QStringList kSetores;

// The users window: a search view over the users and a data view of one user
// with the check list of menu commands he may open. A user opened from the list
// is in edit at once; closing asks first only when something was changed.
class TfrmUsuarios : public SearchDataWindow {
    Q_OBJECT
public:
    explicit TfrmUsuarios(QWidget *parent = nullptr);

    bool hasPendingEdits() const override;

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
    void abreDados() override { abreUsuario(); }

private:
    void montaOpcoes(const QString &permissoes);
    QString opcoesMarcadas() const;   // the permission list of the ticked lines
    QString m_opcoesAbertas;          // ... as they were when the user was shown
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
