/*
 * Logs a user in: a dialog collects an upper-cased user name and a password, and autenticaUsuario
 * checks them against the user row read through the data module's logon dataset. A good password
 * in the legacy format is rewritten with the current hash, the user is declared for auditing, and
 * the stored permission list is decoded and kept only if readable. On success the dialog emits
 * loginEfetuado and accepts. Three failed attempts, Desistir, Escape or closing without login emit
 * encerrarPrograma once and reject.
 */
#include "Acesso.h"
#include "ContextoAuditoria.h"
#include "DataModule.h"
#include "Funcoes.h"
#include "Messages.h"
#include "Senha.h"
#include "TextoErro.h"
#include "db/Query.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

const QString kMsgLoginInvalido = QStringLiteral("Usuário e/ou Senha Invalido(s)!");
const QString kMsgPermissaoIlegivel = QStringLiteral(
    "As permissões deste usuário não puderam ser lidas!\rNenhuma opção do menu foi liberada. Procure o administrador do sistema.");

bool listaPermissaoLegivel(const QString &lista)
{
    // Digits, spaces and pipes only; an empty list matches too, while any other character makes
    // the decoded list unreadable.
    static const QRegularExpression re(QStringLiteral("^[0-9 |]*$"));
    return re.match(lista).hasMatch();
}

ResultadoLogin autenticaUsuario(TDM &dm, const QString &usuario, const QString &senha)
{
    ResultadoLogin r;
    db::Dataset &q = dm.qrLogon;
    // Closing first makes the new parameter apply on reopen; on success the dataset is left open
    // on the user's row.
    q.close();
    q.setParam(QStringLiteral("xUsuario"), usuario);
    q.open();
    if (q.isEmpty()) {
        q.close();
        verificaSenhaFicticia(senha); // as long as a wrong password: the time tells no user exists
        return r;
    }
    const QString stored = q.value(QStringLiteral("SENHA")).toString();
    const ResultadoSenha v = verificaSenha(stored, senha, dm.config.chaveEmbaralhamento);
    if (v == ResultadoSenha::Invalida) {
        q.close();
        return r;
    }
    const int cod = q.value(QStringLiteral("CODUSUARIO")).toInt();
    // The row is re-read only when the legacy hash was actually replaced; login goes on either
    // way.
    if (v == ResultadoSenha::ValidaLegada && trocaSenhaLegada(dm.Transacao1, cod, stored, senha))
        q.refreshRow();
    declaraUsuario(dm.Transacao1, cod, q.value(QStringLiteral("USUARIO")).toString()); // for the audit trail
    dm.CodUsuarioLogado = cod;
    r.ok = true;
    r.permissoes = dm.EmbaralhaTexto(q.value(QStringLiteral("PERMISSAO")).toString());
    r.permissoesLegiveis = listaPermissaoLegivel(r.permissoes);
    // An unreadable list is cleared, so the user logs in with no permissions rather than garbled
    // ones.
    if (!r.permissoesLegiveis)
        r.permissoes.clear();
    return r;
}

bool trocaSenhaLegada(db::Transaction &tr, int codUsuario, const QString &antiga, const QString &senha)
{
    try {
        // Matching the old hash too means nothing changes if the stored password changed since it
        // was read, and rowsAffected then gives false.
        db::Query up(tr, QStringLiteral("update Usuarios set SENHA = :xNova where CODUSUARIO = :xCod "
                                        "and SENHA = :xAntiga"));
        up.bind(QStringLiteral("xNova"), hashSenha(senha)).bind(QStringLiteral("xCod"), codUsuario);
        up.bind(QStringLiteral("xAntiga"), antiga).exec();
        // commitRetaining keeps the shared transaction open for later work.
        tr.commitRetaining();
        return up.rowsAffected() == 1;
    } catch (const std::exception &) {
        try {
            // A failing rollback is swallowed as well, so the caller only ever sees false.
            tr.rollbackRetaining();
        } catch (const std::exception &) {
        }
        return false;
    }
}

TfrmAcesso::TfrmAcesso(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmAcesso"));
    setWindowTitle(QStringLiteral("Acesso ao Sistema"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *form = new QFormLayout;
    edtUsuario = new QLineEdit(this);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    edtUsuario->setMaxLength(35);
    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Usuário"), edtUsuario);
    form->addRow(QStringLiteral("Senha"), edtSenha);
    btnAcessar = new QPushButton(QStringLiteral("&Acessar"), this);
    btnDesistir = new QPushButton(QStringLiteral("&Desistir"), this);
    btnAcessar->setAutoDefault(false);
    btnDesistir->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAcessar);
    buttons->addWidget(btnDesistir);
    auto *lay = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Cruorix"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: #8b0000"));
    lay->addWidget(title);
    lay->addLayout(form);
    lay->addLayout(buttons);
    // Keeps the natural height and at least 320 pixels of width, then forbids resizing.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    // user names are upper case
    connect(edtUsuario, &QLineEdit::textEdited, this, [this](const QString &t) {
        // setText moves the cursor to the end, so its position is restored; textEdited fires only
        // for user edits, so this setText does not re-enter the handler.
        const int pos = edtUsuario->cursorPosition();
        edtUsuario->setText(t.toUpper());
        edtUsuario->setCursorPosition(pos);
    });
    connect(btnAcessar, &QPushButton::clicked, this, &TfrmAcesso::btnAcessarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmAcesso::btnDesistirClick);
    edtUsuario->installEventFilter(this);
    edtSenha->installEventFilter(this);
}

bool TfrmAcesso::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == edtSenha)
                btnAcessarClick();
            else
                edtSenha->setFocus();
            // Consuming Enter keeps it from reaching the dialog's own key handling.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmAcesso::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // close() instead of QDialog's reject(), so closeEvent runs and Escape without login ends
        // the program.
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmAcesso::btnAcessarClick()
{
    ResultadoLogin r;
    try {
        if (!DM)
            throw db::DbError::notConnected(QStringLiteral("Cruorix"));
        r = autenticaUsuario(*DM, edtUsuario->text().toUpper(), edtSenha->text());
    } catch (const std::exception &e) {
        // the database could not be reached: the window stays open
        msgAlerta(QStringLiteral("Erro ao acessar o banco de dados!\rErro: %1").arg(textoErro(e)));
        return;
    }
    if (!r.ok) {
        msgAviso(kMsgLoginInvalido);
        // the password is what is usually mistyped: typing again replaces it
        edtSenha->setFocus();
        edtSenha->selectAll();
        // Pre-increment: the third failed attempt ends the program.
        if (++m_falhas > 2)
            encerra();
        return;
    }
    // Unreadable permissions still log in, after an alert, with an empty list.
    if (!r.permissoesLegiveis)
        msgAlerta(kMsgPermissaoIlegivel);
    m_logado = true;
    // Emitted before accept, with the name upper-cased as it was checked.
    emit loginEfetuado(r.permissoes, edtUsuario->text().toUpper());
    accept();
}

void TfrmAcesso::btnDesistirClick() { encerra(); }

void TfrmAcesso::encerra()
{
    // encerrarPrograma fires at most once, whichever path comes first.
    if (m_encerrado)
        return;
    m_encerrado = true;
    emit encerrarPrograma();
    reject();
}

void TfrmAcesso::closeEvent(QCloseEvent *e)
{
    // m_logado is set before accept, so a successful login never reaches encerra here.
    if (!m_logado)
        encerra();
    QDialog::closeEvent(e);
}
