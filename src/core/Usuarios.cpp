#include "Usuarios.h"
#include "Acesso.h"
#include "DataBinding.h"
#include "DataModule.h"
#include "Funcoes.h"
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

const QStringList kSetores = {QStringLiteral("Administração"), QStringLiteral("Recepção"), QStringLiteral("Triagem"),
                              QStringLiteral("Coleta"), QStringLiteral("Imunohematologia"),
                              QStringLiteral("Fracionamento"), QStringLiteral("Sorologia"),
                              QStringLiteral("Transfusional"), QStringLiteral("Outros")};

TfrmUsuarios::TfrmUsuarios(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TfrmUsuarios"));
    setWindowTitle(QStringLiteral("Usuários"));
    db::Dataset &ds = DM->qrUsuarios;
    m_binder = new DataBinder(ds, this);
    pages = new QStackedWidget(this);

    // search view
    panLoc = new QWidget(pages);
    auto *locLay = new QVBoxLayout(panLoc);
    auto *locRow = new QHBoxLayout;
    locRow->addWidget(new QLabel(QStringLiteral("Localizar"), panLoc));
    edtLocalizar = new QLineEdit(panLoc);
    edtLocalizar->setObjectName(QStringLiteral("edtLocalizar"));
    locRow->addWidget(edtLocalizar);
    locLay->addLayout(locRow);
    grdUsuarios = new QTableView(panLoc);
    grdUsuarios->setObjectName(QStringLiteral("grdUsuarios"));
    m_model = new db::DatasetModel(&ds, this);
    m_model->setColumns({{QStringLiteral("USUARIO"), QStringLiteral("Usuário")},
                         {QStringLiteral("SETOR"), QStringLiteral("Setor")}});
    grdUsuarios->setModel(m_model);
    configuraGrade(grdUsuarios);
    grdUsuarios->installEventFilter(this);
    locLay->addWidget(grdUsuarios);
    auto *locButtons = new QHBoxLayout;
    btnNovoLoc = botaoComando(QStringLiteral("F5 - Novo"), 2, panLoc);
    btnSairLoc = botaoComando(QStringLiteral("Alt + F4 - Sair"), 2, panLoc);
    locButtons->addStretch();
    locButtons->addWidget(btnNovoLoc);
    locButtons->addWidget(btnSairLoc);
    locLay->addLayout(locButtons);
    pages->addWidget(panLoc);

    // data view
    panDados = new QWidget(pages);
    auto *dadosLay = new QVBoxLayout(panDados);
    auto *form = new QFormLayout;
    edtUsuario = m_binder->bind(new QLineEdit(panDados), QStringLiteral("USUARIO"), true);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    edtUsuario->setMaxLength(35);
    edtSenha = new QLineEdit(panDados);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtConfirmar = new QLineEdit(panDados);
    edtConfirmar->setObjectName(QStringLiteral("edtConfirmar"));
    edtConfirmar->setEchoMode(QLineEdit::Password);
    cboSetor = new QComboBox(panDados);
    cboSetor->setObjectName(QStringLiteral("cboSetor"));
    cboSetor->addItems(kSetores);
    m_binder->bind(cboSetor, QStringLiteral("SETOR"));
    form->addRow(QStringLiteral("Usuário"), edtUsuario);
    form->addRow(QStringLiteral("Senha"), edtSenha);
    form->addRow(QStringLiteral("Confirmar"), edtConfirmar);
    form->addRow(QStringLiteral("Setor"), cboSetor);
    dadosLay->addLayout(form);
    auto *grp = new QGroupBox(QStringLiteral("Opções do Sistema"), panDados);
    auto *grpLay = new QVBoxLayout(grp);
    lstOpcoes = new QListWidget(grp);
    lstOpcoes->setObjectName(QStringLiteral("lstOpcoes"));
    lstOpcoes->setFont(fonteFixa());
    grpLay->addWidget(lstOpcoes);
    chkAdministrador = m_binder->bind(new QCheckBox(QStringLiteral("Administrador"), grp), QStringLiteral("ADMINISTRADOR"), 1, 0);
    chkColeta = m_binder->bind(new QCheckBox(QStringLiteral("Coleta"), grp), QStringLiteral("COLETA"),
                               QStringLiteral("S"), QStringLiteral("N"));
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkAdministrador);
    checks->addWidget(chkColeta);
    checks->addStretch();
    grpLay->addLayout(checks);
    dadosLay->addWidget(grp);
    auto *buttons = new QHBoxLayout;
    btnNovo = botaoComando(QStringLiteral("F5 - Novo"), 1, panDados);
    btnExcluir = botaoComando(QStringLiteral("F6 - Excluir"), 1, panDados);
    btnLocalizar = botaoComando(QStringLiteral("F7 - Localizar"), 1, panDados);
    btnSalvar = botaoComando(QStringLiteral("F11 - Salvar"), 0, panDados);
    btnDesistir = botaoComando(QStringLiteral("F12 - Desistir"), 0, panDados);
    btnSair = botaoComando(QStringLiteral("Sair"), 2, panDados);
    for (QPushButton *b : {btnNovo, btnExcluir, btnLocalizar, btnSalvar, btnDesistir, btnSair})
        buttons->addWidget(b);
    dadosLay->addLayout(buttons);
    pages->addWidget(panDados);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pages);
    resize(560, 520);

    connect(btnNovoLoc, &QPushButton::clicked, this, &TfrmUsuarios::btnNovoClick);
    connect(btnSairLoc, &QPushButton::clicked, this, &QWidget::close);
    connect(btnNovo, &QPushButton::clicked, this, &TfrmUsuarios::btnNovoClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfrmUsuarios::btnExcluirClick);
    connect(btnLocalizar, &QPushButton::clicked, this, &TfrmUsuarios::btnLocalizarClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmUsuarios::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmUsuarios::btnDesistirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(grdUsuarios, &QTableView::doubleClicked, this, &TfrmUsuarios::abreUsuario);
    connect(edtLocalizar, &QLineEdit::textChanged, this, [this, &ds](const QString &t) {
        if (!t.isEmpty() && ds.locate(QStringLiteral("USUARIO"), t, true))
            grdUsuarios->selectRow(ds.currentRow());
    });
    connect(grdUsuarios->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [&ds](const QModelIndex &i) {
                if (i.isValid() && !ds.isEditing() && i.row() != ds.currentRow())
                    ds.setCurrentRow(i.row());
            });
    for (auto sig : {&db::Dataset::afterEdit, &db::Dataset::afterInsert})
        connect(&ds, sig, this, [this] { btnEstado(1, this); });
    for (auto sig : {&db::Dataset::afterPost, &db::Dataset::afterCancel})
        connect(&ds, sig, this, [this] { btnEstado(0, this); });
    new EnterAsTab(this);

    ds.open();
    if (ds.rowCount() > 0)
        grdUsuarios->selectRow(0);
    btnEstado(0, this);
}

TfrmUsuarios::~TfrmUsuarios()
{
    if (DM) {
        DM->qrUsuarios.cancel();
        DM->qrUsuarios.close();
    }
}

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
}

void TfrmUsuarios::mostraDados()
{
    pages->setCurrentWidget(panDados);
}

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

void TfrmUsuarios::btnNovoClick()
{
    db::Dataset &ds = DM->qrUsuarios;
    mostraDados();
    ds.append();
    ds.setValue(QStringLiteral("ADMINISTRADOR"), 0);
    ds.setValue(QStringLiteral("COLETA"), QStringLiteral("N"));
    m_binder->load();
    montaOpcoes(QString());
    edtSenha->clear();
    edtConfirmar->clear();
    edtUsuario->setFocus();
}

void TfrmUsuarios::btnExcluirClick()
{
    db::Dataset &ds = DM->qrUsuarios;
    if (ds.isEmpty() || !msgConfirma(QStringLiteral("Deseja realmente excluir?")))
        return;
    try {
        ds.remove();
        DM->Transacao1.commitRetaining();
    } catch (const std::exception &e) {
        DM->Transacao1.rollbackRetaining();
        msgAlerta(QStringLiteral("Erro ao Gravar no banco de Dados!\rErro: %1").arg(textoErroExclusao(e)));
        return;
    }
    pages->setCurrentWidget(panLoc);
}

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

void TfrmUsuarios::btnSalvarClick()
{
    db::Dataset &ds = DM->qrUsuarios;
    const bool novo = ds.state() == db::Dataset::Insert;
    if (edtUsuario->text().trimmed().isEmpty()) {
        msgAviso(QStringLiteral("Digite o nome do Usuario!"));
        edtUsuario->setFocus();
        return;
    }
    if (cboSetor->currentIndex() < 0) {
        msgAviso(QStringLiteral("Selecione um Setor!"));
        cboSetor->setFocus();
        return;
    }
    // an existing user keeps his stored password while both fields stay empty
    const bool trocaSenha = novo || !edtSenha->text().isEmpty() || !edtConfirmar->text().isEmpty();
    if (trocaSenha && edtSenha->text().isEmpty()) {
        msgAviso(QStringLiteral("Digite uma Senha!"));
        edtSenha->setFocus();
        return;
    }
    if (trocaSenha && edtSenha->text() != edtConfirmar->text()) {
        msgAviso(QStringLiteral("Senha e Confirmação de Senha Diferentes!"));
        edtSenha->setFocus();
        return;
    }
    if (!ds.isEditing())
        return;
    QStringList marcadas;
    for (int i = 0; i < lstOpcoes->count(); ++i) {
        const QListWidgetItem *item = lstOpcoes->item(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
            marcadas << item->text();
    }
    const QString lista = montaListaPermissao(marcadas);
    if (lista.isEmpty()) {
        msgAviso(QStringLiteral("Não há opcçoes de menu selecionadas!"));
        return;
    }
    try {
        ds.setValue(QStringLiteral("USUARIO"), edtUsuario->text().trimmed().toUpper());
        if (trocaSenha)
            ds.setValue(QStringLiteral("SENHA"), hashSenha(edtSenha->text()));
        ds.setValue(QStringLiteral("PERMISSAO"), DM->EmbaralhaTexto(lista));
        ds.post();
        DM->Transacao1.commitRetaining();
    } catch (const std::exception &) {
        msgAlerta(QStringLiteral("Erro ao Gravar no banco de Dados!"));
        DM->Transacao1.rollbackRetaining();
        return;
    }
    edtSenha->clear();
    edtConfirmar->clear();
}

void TfrmUsuarios::btnDesistirClick()
{
    DM->Transacao1.rollbackRetaining();
    btnLocalizarClick();
}

bool TfrmUsuarios::eventFilter(QObject *o, QEvent *e)
{
    if (o == grdUsuarios && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            abreUsuario();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void TfrmUsuarios::keyPressEvent(QKeyEvent *e)
{
    auto run = [](QPushButton *b) {
        if (b->isEnabled())
            b->click();
    };
    if (pages->currentWidget() == panLoc) {
        if (e->key() == Qt::Key_F5)
            run(btnNovoLoc);
        else
            QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_F5: run(btnNovo); break;
    case Qt::Key_F6: run(btnExcluir); break;
    case Qt::Key_F7: run(btnLocalizar); break;
    case Qt::Key_F11: run(btnSalvar); break;
    case Qt::Key_F12: run(btnDesistir); break;
    default: QWidget::keyPressEvent(e);
    }
}

// ---------------------------------------------------------------- collection user

class TfrmUsuario_Coleta::Lista {
public:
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
    btnLogin->setAutoDefault(false);
    lay->addWidget(btnLogin, 0, Qt::AlignRight);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmUsuario_Coleta::btnLoginClick);
    connect(grdUsuarios, &QTableView::clicked, this, [this] { edtSenha->setFocus(); });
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
    m_lista->ds.close();
    delete m_lista;
}

void TfrmUsuario_Coleta::btnLoginClick()
{
    db::Dataset &ds = m_lista->ds;
    ResultadoSenha v = ResultadoSenha::Invalida;
    if (!ds.isEmpty())
        v = verificaSenha(ds.value(QStringLiteral("SENHA")).toString(), edtSenha->text(), DM->config.chaveEmbaralhamento);
    else
        verificaSenhaFicticia(edtSenha->text());
    const bool ok = v != ResultadoSenha::Invalida;
    if (v == ResultadoSenha::ValidaLegada) // as at login: the old scrambled form is replaced by a hash
        trocaSenhaLegada(DM->Transacao2, ds.value(QStringLiteral("CODUSUARIO")).toInt(),
                         ds.value(QStringLiteral("SENHA")).toString(), edtSenha->text());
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
    if (DM->CodUsuarioColeta == 0) {
        msgAviso(QStringLiteral("Atenção! Não é possível fechar formulário sem ter usuário Logado."));
        edtSenha->setFocus();
        return;
    }
    QDialog::reject();
}

void TfrmUsuario_Coleta::closeEvent(QCloseEvent *e)
{
    if (DM->CodUsuarioColeta == 0) {
        msgAviso(QStringLiteral("Atenção! Não é possível fechar formulário sem ter usuário Logado."));
        edtSenha->setFocus();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
