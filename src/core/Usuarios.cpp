/*
 * Two windows over the users table. TfrmUsuarios edits DM->qrUsuarios through SearchDataWindow's
 * two pages: panLoc lists and filters the users, and panDados shows one user with a check list of
 * the menu commands he may open. The password fields are not bound to the dataset, so a save
 * writes hashSenha of the typed text only when a password is due. The permission list passes
 * through DM->EmbaralhaTexto both when it is read and when it is written. TfrmUsuario_Coleta is a
 * dialog with its own dataset in Transacao2 that lists the users marked for collection, checks the
 * chosen user's password and records his code in DM->CodUsuarioColeta; it cannot be dismissed
 * until that succeeds.
 */
#include "Usuarios.h"
#include "Acesso.h"
#include "DataBinding.h"
#include "DataModule.h"
#include "Funcoes.h"
#include "GuardedWrite.h"
#include "Menu.h"
#include "Messages.h"
#include "Senha.h"
#include "TextoErro.h"
#include "Ui.h"
#include "db/DatasetModel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

// The sectors offered by cboSetor, in this order; a save only asks that one of them be chosen.
const QStringList kSetores = {QStringLiteral("Administração"), QStringLiteral("Recepção"), QStringLiteral("Triagem"),
                              QStringLiteral("Coleta"), QStringLiteral("Imunohematologia"),
                              QStringLiteral("Fracionamento"), QStringLiteral("Sorologia"),
                              QStringLiteral("Transfusional"), QStringLiteral("Outros")};

TfrmUsuarios::TfrmUsuarios(QWidget *parent) : SearchDataWindow(parent)
{
    setObjectName(QStringLiteral("TfrmUsuarios"));
    setWindowTitle(QStringLiteral("Usuários"));
    db::Dataset &ds = DM->qrUsuarios;
    usaDados(ds);
    const Campos c = campos();

    // search view
    auto *locLay = new QVBoxLayout(panLoc);
    auto *locRow = new QHBoxLayout;
    locRow->addWidget(new QLabel(QStringLiteral("Localizar"), panLoc));
    edtLocalizar = new QLineEdit(panLoc);
    edtLocalizar->setObjectName(QStringLiteral("edtLocalizar"));
    locRow->addWidget(edtLocalizar);
    locLay->addLayout(locRow);
    grdUsuarios = gradeBusca(panLoc, QStringLiteral("grdUsuarios"),
                             {{QStringLiteral("USUARIO"), QStringLiteral("Usuário")},
                              {QStringLiteral("SETOR"), QStringLiteral("Setor")}});
    locLay->addWidget(grdUsuarios);
    auto *locButtons = new QHBoxLayout;
    // Tag 2 marks buttons that btnEstado(0) leaves enabled. btnNovoLoc and btnNovo both take F5,
    // and WindowBase runs whichever of them is shown on the current page.
    btnNovoLoc = botao(QStringLiteral("F5 - Novo"), 2, panLoc, QStringLiteral("btnNovoLoc"), Qt::Key_F5);
    btnSairLoc = botao(QStringLiteral("Alt + F4 - Sair"), 2, panLoc, QStringLiteral("btnSairLoc"));
    locButtons->addStretch();
    locButtons->addWidget(btnNovoLoc);
    locButtons->addWidget(btnSairLoc);
    locLay->addLayout(locButtons);
    localizaAoDigitar(edtLocalizar, QStringLiteral("USUARIO"));

    // data view
    auto *dadosLay = new QVBoxLayout(panDados);
    auto *form = new QFormLayout;
    edtUsuario = c.texto(panDados, QStringLiteral("USUARIO"), QStringLiteral("edtUsuario"), 35, true);
    // Both password fields stay outside the binding. They are emptied for every user shown, and
    // only btnSalvarClick turns their text into the stored SENHA.
    edtSenha = new QLineEdit(panDados);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtConfirmar = new QLineEdit(panDados);
    edtConfirmar->setObjectName(QStringLiteral("edtConfirmar"));
    edtConfirmar->setEchoMode(QLineEdit::Password);
    cboSetor = c.textos(panDados, QStringLiteral("SETOR"), QStringLiteral("cboSetor"), kSetores);
    form->addRow(QStringLiteral("Usuário"), edtUsuario);
    form->addRow(QStringLiteral("Senha"), edtSenha);
    form->addRow(QStringLiteral("Confirmar"), edtConfirmar);
    form->addRow(QStringLiteral("Setor"), cboSetor);
    dadosLay->addLayout(form);
    auto *grp = new QGroupBox(QStringLiteral("Opções do Sistema"), panDados);
    auto *grpLay = new QVBoxLayout(grp);
    lstOpcoes = new QListWidget(grp);
    lstOpcoes->setObjectName(QStringLiteral("lstOpcoes"));
    // fonteFixa is the font Ui.h provides for lists laid out in columns, so the lines of the
    // option list stay aligned.
    lstOpcoes->setFont(fonteFixa());
    grpLay->addWidget(lstOpcoes);
    // ADMINISTRADOR is stored as 1 or 0 and COLETA as "S" or "N". Only users whose COLETA is 'S'
    // appear in TfrmUsuario_Coleta's list.
    chkAdministrador = c.marca(grp, QStringLiteral("ADMINISTRADOR"), QStringLiteral("chkAdministrador"),
                               QStringLiteral("Administrador"), 1, 0);
    chkColeta = c.marca(grp, QStringLiteral("COLETA"), QStringLiteral("chkColeta"), QStringLiteral("Coleta"),
                        QStringLiteral("S"), QStringLiteral("N"));
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkAdministrador);
    checks->addWidget(chkColeta);
    checks->addStretch();
    grpLay->addLayout(checks);
    dadosLay->addWidget(grp);
    auto *buttons = new QHBoxLayout;
    // Tag 1 buttons also stay enabled under btnEstado(0). Salvar and Desistir carry tag 0, so
    // btnEstado(0, this) disables them while nothing is being edited.
    btnNovo = botao(QStringLiteral("F5 - Novo"), 1, panDados, QStringLiteral("btnNovo"), Qt::Key_F5);
    btnExcluir = botao(QStringLiteral("F6 - Excluir"), 1, panDados, QStringLiteral("btnExcluir"), Qt::Key_F6);
    btnLocalizar = botao(QStringLiteral("F7 - Localizar"), 1, panDados, QStringLiteral("btnLocalizar"), Qt::Key_F7);
    btnSalvar = botao(QStringLiteral("F11 - Salvar"), 0, panDados, QStringLiteral("btnSalvar"), Qt::Key_F11);
    btnDesistir = botao(QStringLiteral("F12 - Desistir"), 0, panDados, QStringLiteral("btnDesistir"), Qt::Key_F12);
    btnSair = botao(QStringLiteral("Sair"), 2, panDados, QStringLiteral("btnSair"));
    for (QPushButton *b : {btnNovo, btnExcluir, btnLocalizar, btnSalvar, btnDesistir, btnSair})
        buttons->addWidget(b);
    dadosLay->addLayout(buttons);
    resize(560, 520);

    // what a save checks, in this order
    auto trocaSenha = [this] {
        // an existing user keeps his stored password while both fields stay empty
        return dados().state() == db::Dataset::Insert || !edtSenha->text().isEmpty()
            || !edtConfirmar->text().isEmpty();
    };
    // Each condition returns true when the input is wrong, and the message goes with the widget
    // given first.
    validacao(edtUsuario, QStringLiteral("Digite o nome do Usuario!"),
              [this] { return edtUsuario->text().trimmed().isEmpty(); });
    validacao(cboSetor, QStringLiteral("Selecione um Setor!"), [this] { return cboSetor->currentIndex() < 0; });
    // For example, an existing user with both fields empty passes both password checks. With "abc"
    // typed only in Senha, the first check passes and the second fails, because "abc" differs from
    // "".
    validacao(edtSenha, QStringLiteral("Digite uma Senha!"),
              [this, trocaSenha] { return trocaSenha() && edtSenha->text().isEmpty(); });
    validacao(edtSenha, QStringLiteral("Senha e Confirmação de Senha Diferentes!"),
              [this, trocaSenha] { return trocaSenha() && edtSenha->text() != edtConfirmar->text(); });
    // This check has no widget to point at. It fails unless at least one command line is ticked.
    validacao(nullptr, QStringLiteral("Não há opcçoes de menu selecionadas!"),
              [this] { return opcoesMarcadas().isEmpty(); });

    connect(btnNovoLoc, &QPushButton::clicked, this, &TfrmUsuarios::btnNovoClick);
    connect(btnSairLoc, &QPushButton::clicked, this, &QWidget::close);
    connect(btnNovo, &QPushButton::clicked, this, &TfrmUsuarios::btnNovoClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfrmUsuarios::btnExcluirClick);
    connect(btnLocalizar, &QPushButton::clicked, this, &TfrmUsuarios::btnLocalizarClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmUsuarios::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmUsuarios::btnDesistirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    // enterAsTab is called here because every field exists by now, which WindowBase requires.
    enterAsTab();

    // Opening the dataset fills the search grid. The first row is preselected, and btnEstado(0)
    // disables Salvar and Desistir.
    ds.open();
    if (ds.rowCount() > 0)
        grdUsuarios->selectRow(0);
    btnEstado(0, this);
}

// The password fields and the option list are not dataset fields, so they are compared directly
// before the bound fields are checked, and a new row always counts as pending. For example,
// ticking a line and then unticking it gives back m_opcoesAbertas, so it does not count.
bool TfrmUsuarios::hasPendingEdits() const
{
    const db::Dataset &ds = dados();
    if (!ds.isEditing())
        return false;
    if (ds.state() == db::Dataset::Insert || !edtSenha->text().isEmpty() || !edtConfirmar->text().isEmpty()
        || opcoesMarcadas() != m_opcoesAbertas)
        return true;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (ds.isModified(ds.field(i).name()))
            return true;
    return false;
}

// Rebuilds the check list from linhasPermissao. Heading lines are bold and cannot be ticked, and a
// command line is ticked when its tag is found in permissoes by PertenceLista. The final snapshot
// becomes the baseline for hasPendingEdits, so it is taken after every row is built and before the
// user can change anything.
void TfrmUsuarios::montaOpcoes(const QString &permissoes)
{
    lstOpcoes->clear();
    for (const LinhaPermissao &l : linhasPermissao()) {
        auto *item = new QListWidgetItem(l.texto, lstOpcoes);
        if (l.cabecalho) {
            item->setFlags(Qt::ItemIsEnabled);
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(PertenceLista(permissoes, QString::number(l.tag)) ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_opcoesAbertas = opcoesMarcadas();
}

// Only checkable items count, so headings never enter the list. The ticked item texts go to
// montaListaPermissao, and its result is both what a save stores and what hasPendingEdits
// compares.
QString TfrmUsuarios::opcoesMarcadas() const
{
    QStringList marcadas;
    for (int i = 0; i < lstOpcoes->count(); ++i) {
        const QListWidgetItem *item = lstOpcoes->item(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
            marcadas << item->text();
    }
    return montaListaPermissao(marcadas);
}

// Does nothing on an empty dataset. The stored PERMISSAO goes through DM->EmbaralhaTexto, the same
// call btnSalvarClick applies before writing. The row is put into edit at once, so the user can
// change it without pressing a button.
void TfrmUsuarios::abreUsuario()
{
    db::Dataset &ds = DM->qrUsuarios;
    if (ds.isEmpty())
        return;
    mostraDados();
    montaOpcoes(DM->EmbaralhaTexto(ds.value(QStringLiteral("PERMISSAO")).toString()));
    ds.edit();
    // a stored password is never shown: empty fields keep it
    edtSenha->clear();
    edtConfirmar->clear();
    edtUsuario->setFocus();
}

// The defaults ADMINISTRADOR 0 and COLETA "N" match unchecked boxes. binder->load runs after they
// are set, so the widgets show the new row. Calling montaOpcoes with an empty string leaves every
// command unticked, so the validation will ask for at least one.
void TfrmUsuarios::btnNovoClick()
{
    db::Dataset &ds = DM->qrUsuarios;
    mostraDados();
    ds.append();
    ds.setValue(QStringLiteral("ADMINISTRADOR"), 0);
    ds.setValue(QStringLiteral("COLETA"), QStringLiteral("N"));
    binder->load();
    montaOpcoes(QString());
    edtSenha->clear();
    edtConfirmar->clear();
    edtUsuario->setFocus();
}

// Nothing happens on an empty list or when the user declines. The delete goes through guardedWrite
// on Transacao1 as WriteKind::Delete. When guardedWrite reports failure the data page stays;
// otherwise the search page is shown.
void TfrmUsuarios::btnExcluirClick()
{
    db::Dataset &ds = DM->qrUsuarios;
    if (ds.isEmpty() || !msgConfirma(QStringLiteral("Deseja realmente excluir?")))
        return;
    if (!guardedWrite(DM->Transacao1, QStringLiteral("Erro ao Gravar no banco de Dados!"), [&ds] { ds.remove(); },
                      WriteKind::Delete, true))
        return;
    pages->setCurrentWidget(panLoc);
}

// cancel drops any pending edit before close and open re-read the users, so the grid shows what
// was saved. The first row is then selected again and the focus goes to the search field.
void TfrmUsuarios::btnLocalizarClick()
{
    db::Dataset &ds = DM->qrUsuarios;
    pages->setCurrentWidget(panLoc);
    ds.cancel();
    ds.close();
    ds.open();
    if (ds.rowCount() > 0)
        grdUsuarios->selectRow(0);
    btnEstado(0, this);
    edtLocalizar->setFocus();
}

// Does nothing unless the row is in edit or insert and every validation passes. trocaSenha follows
// the same rule as the validations and, like the permission list, is computed once before the
// write. The name is trimmed and upper-cased, so " ana " is stored as "ANA".
void TfrmUsuarios::btnSalvarClick()
{
    db::Dataset &ds = DM->qrUsuarios;
    if (!ds.isEditing() || !validaCampos())
        return;
    const bool trocaSenha = ds.state() == db::Dataset::Insert || !edtSenha->text().isEmpty()
        || !edtConfirmar->text().isEmpty();
    const QString lista = opcoesMarcadas();
    const bool gravou = guardedWrite(DM->Transacao1, QStringLiteral("Erro ao Gravar no banco de Dados!"), [&] {
        ds.setValue(QStringLiteral("USUARIO"), edtUsuario->text().trimmed().toUpper());
        if (trocaSenha)
            ds.setValue(QStringLiteral("SENHA"), hashSenha(edtSenha->text()));
        ds.setValue(QStringLiteral("PERMISSAO"), DM->EmbaralhaTexto(lista));
        ds.post();
    });
    if (!gravou)
        return;
    // After a successful write the saved list becomes the new baseline and the password fields are
    // emptied, so an untouched form no longer counts as changed.
    m_opcoesAbertas = lista;
    edtSenha->clear();
    edtConfirmar->clear();
}

// Rolls Transacao1 back while keeping it open, then returns to the search page through
// btnLocalizarClick, which cancels the edit and reloads the list.
void TfrmUsuarios::btnDesistirClick()
{
    DM->Transacao1.rollbackRetaining();
    btnLocalizarClick();
}

// ---------------------------------------------------------------- collection user

class TfrmUsuario_Coleta::Lista {
public:
    // The dialog has a dataset of its own on Transacao2, separate from DM->qrUsuarios. It holds
    // only users with COLETA 'S', sorted by name, with the code and stored password that the login
    // needs.
    Lista() : ds(DM->Transacao2)
    {
        ds.setSelectSql(QStringLiteral("select codusuario, usuario, senha from usuarios where coleta = 'S' "
                                       "order by usuario"));
    }
    db::Dataset ds;
};

TfrmUsuario_Coleta::TfrmUsuario_Coleta(QWidget *parent) : QDialog(parent), m_lista(new Lista)
{
    setObjectName(QStringLiteral("TfrmUsuario_Coleta"));
    setWindowTitle(QStringLiteral("Usuário de Coleta"));
    // Resetting DM->CodUsuarioColeta to 0 here makes reject and closeEvent refuse to close the
    // dialog until a login succeeds in it.
    DM->CodUsuarioColeta = 0;
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Usuário Coleta"), this));
    grdUsuarios = new QTableView(this);
    grdUsuarios->setObjectName(QStringLiteral("grdUsuarios"));
    auto *model = new db::DatasetModel(&m_lista->ds, this);
    model->setColumns({{QStringLiteral("CODUSUARIO"), QStringLiteral("Código")},
                       {QStringLiteral("USUARIO"), QStringLiteral("Usuário")}});
    grdUsuarios->setModel(model);
    configuraGrade(grdUsuarios);
    lay->addWidget(grdUsuarios);
    auto *form = new QFormLayout;
    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Senha"), edtSenha);
    lay->addLayout(form);
    chkIntercorrencia = new QCheckBox(QStringLiteral("Intercorrência sem Iniciar Doação"), this);
    lay->addWidget(chkIntercorrencia);
    btnLogin = new QPushButton(QStringLiteral("Login"), this);
    // With auto-default off, the dialog does not click the button on Enter. Enter in edtSenha
    // therefore runs btnLoginClick once, through returnPressed.
    btnLogin->setAutoDefault(false);
    lay->addWidget(btnLogin, 0, Qt::AlignRight);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmUsuario_Coleta::btnLoginClick);
    connect(grdUsuarios, &QTableView::clicked, this, [this] { edtSenha->setFocus(); });
    // The dataset's current row follows the grid's current row. btnLoginClick reads CODUSUARIO and
    // SENHA from the dataset's current row, so this keeps them on the selected user.
    connect(grdUsuarios->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) {
                if (i.isValid())
                    m_lista->ds.setCurrentRow(i.row());
            });
    connect(edtSenha, &QLineEdit::returnPressed, this, &TfrmUsuario_Coleta::btnLoginClick);
    m_lista->ds.open();
    if (m_lista->ds.rowCount() > 0)
        grdUsuarios->selectRow(0);
    resize(360, 320);
}

TfrmUsuario_Coleta::~TfrmUsuario_Coleta()
{
    // The dataset is closed before the Lista holding it is deleted.
    m_lista->ds.close();
    delete m_lista;
}

void TfrmUsuario_Coleta::btnLoginClick()
{
    db::Dataset &ds = m_lista->ds;
    ResultadoSenha v = ResultadoSenha::Invalida;
    // With no user listed, the typed text still goes through verificaSenhaFicticia and v stays
    // Invalida, so the login fails just as for a wrong password.
    if (!ds.isEmpty())
        v = verificaSenha(ds.value(QStringLiteral("SENHA")).toString(), edtSenha->text(), DM->config.chaveEmbaralhamento);
    else
        verificaSenhaFicticia(edtSenha->text());
    // ValidaLegada counts as success as well as the current form.
    const bool ok = v != ResultadoSenha::Invalida;
    if (v == ResultadoSenha::ValidaLegada) // as at login: the old scrambled form is replaced by a hash
        trocaSenhaLegada(DM->Transacao2, ds.value(QStringLiteral("CODUSUARIO")).toInt(),
                         ds.value(QStringLiteral("SENHA")).toString(), edtSenha->text());
    // A failure keeps DM->CodUsuarioColeta at 0, so the dialog still cannot be closed. Success
    // records the user's code and the intercorrência choice, then accepts.
    if (!ok) {
        DM->CodUsuarioColeta = 0;
        msgAlerta(QStringLiteral("Senha invalida para usuário"));
        edtSenha->setFocus();
        return;
    }
    DM->CodUsuarioColeta = ds.value(QStringLiteral("CODUSUARIO")).toInt();
    DM->IntercorrenciaSemDoacao = chkIntercorrencia->isChecked();
    accept();
}

void TfrmUsuario_Coleta::reject()
{
    // Esc, and any other path to reject, is refused while no collection user has logged in.
    if (DM->CodUsuarioColeta == 0) {
        msgAviso(QStringLiteral("Atenção! Não é possível fechar formulário sem ter usuário Logado."));
        edtSenha->setFocus();
        return;
    }
    QDialog::reject();
}

void TfrmUsuario_Coleta::closeEvent(QCloseEvent *e)
{
    // The title-bar close follows the same rule as reject; the event is ignored so the dialog
    // stays open.
    if (DM->CodUsuarioColeta == 0) {
        msgAviso(QStringLiteral("Atenção! Não é possível fechar formulário sem ter usuário Logado."));
        edtSenha->setFocus();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
