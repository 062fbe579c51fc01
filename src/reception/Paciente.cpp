/*
 * Person window for patients and donors. A search view (panLoc) shows a grid over
 * qrPacienteDoador, and a data view (panDados) edits the current row of that same dataset. Each
 * search reopens the dataset with a different where or order piece through abreLista, which
 * remembers the list kind and value so that returning from the data view reopens the same list.
 * Dataset signals keep the matrícula label, the patient-type radios and the group/Rh fields in
 * step with the current row. Saving validates through VerificaPessoa and posts inside
 * guardedWrite, and the donation, history and transfusion buttons open other windows for the
 * current person.
 */
#include "Paciente.h"
#include "Doacoes.h"
#include "reports/DataRel.h"
#include "RecepcaoBanco.h"
#include "RegrasRecepcao.h"

#include "core/DataBinding.h"
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Janelas.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"
#include "db/Query.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// Person columns plus the names of city and state. abreLista appends a where or order piece, which
// is why the string ends in a space.
const QString kSelectPessoas = QStringLiteral(
    "select P.*, M.Descricao as Cidade, E.Descricao as Estado from PacienteDoador P "
    "left join Municipios M on M.Controle = P.Municipio "
    "left join Estado E on E.Controle = M.CodEstado ");

// Error text for a failed validation, save or delete; it is handed to guardedWrite and
// dbErrorMessage as their fallback message.
const QString kMsgErroGravar = QStringLiteral("Erro ao Gravar no banco de dados!");

// Creates an unbound search field; a maxLength of 0 keeps Qt's default limit.
QLineEdit *edit(QWidget *parent, const QString &name, int maxLength = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// E-mail is kept in lower case as it is typed.
class Minusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toLower();
        return Acceptable;
    }
};

// Flag columns hold "S" or "N"; null or any other text counts as not marked.
bool marcado(const QVariant &v) { return v.toString() == QLatin1String("S"); }

// A municipality shown with its state: "Descricao - UF".
QString municipioUF(const db::Dataset &l, int row)
{
    // Display text for municipality lists, read from the row's DESCRICAO and SIGLA. "Natal" with
    // "RN" shows "Natal - RN", and an empty SIGLA shows the name alone.
    const QString nome = l.valueAt(row, l.fieldIndex(QStringLiteral("DESCRICAO"))).toString();
    const QString uf = l.valueAt(row, l.fieldIndex(QStringLiteral("SIGLA"))).toString();
    return uf.isEmpty() ? nome : nome + QStringLiteral(" - ") + uf;
}

} // namespace

// The dataset is created with the window as its QObject parent, so it is deleted with the window;
// it reads and writes through DM->Transacao1.
TfrmPaciente::TfrmPaciente(QWidget *parent)
    : SearchDataWindow(parent), qrPacienteDoador(*new db::Dataset(DM->Transacao1, this))
{
    setObjectName(QStringLiteral("TfrmPaciente"));
    setWindowTitle(QStringLiteral("Paciente / Doador"));

    db::Dataset &ds = qrPacienteDoador;
    ds.setObjectName(QStringLiteral("qrPacienteDoador"));
    // Table and key let the dataset write rows back; a new row's CONTROLE comes from the generator
    // named PACIENTEDOADOR.
    ds.setTable(QStringLiteral("PACIENTEDOADOR"), {QStringLiteral("CONTROLE")});
    ds.setKeyGenerator(QStringLiteral("CONTROLE"), QStringLiteral("PACIENTEDOADOR"));
    // Runs before every post; the reception exit time is stamped from the server clock only when
    // it is still null, so a later save keeps the first value.
    ds.beforePost = [](db::Dataset &d) {
        if (d.value(QStringLiteral("RECEPHRSAI")).isNull())
            d.setValue(QStringLiteral("RECEPHRSAI"), DM->HoraServidor());
    };
    // Edit masks are set on each open, so they apply to the fields of whatever query was just
    // opened.
    connect(&ds, &db::Dataset::afterOpen, this, [&ds] {
        ds.field(QStringLiteral("DATANASC")).editMask = QStringLiteral("99/99/9999");
        ds.field(QStringLiteral("CEP")).editMask = QStringLiteral("99.999-999");
        ds.field(QStringLiteral("CPF")).editMask = QStringLiteral("999.999.999-99");
    });

    usaDados(ds);
    montaBusca();
    montaDados();
    layout()->setContentsMargins(4, 4, 4, 4);
    resize(980, 660);

    // defaults of a new person
    connect(&ds, &db::Dataset::afterInsert, this, [this, &ds] {
        // A new person starts as neither patient nor donor, with status AG and an entry time from
        // the server. aplicaPaciente then runs while the row is being inserted, so a cleared
        // patient box sets group and Rh to 0.
        ds.setValue(QStringLiteral("PACIENTE"), QStringLiteral("N"));
        ds.setValue(QStringLiteral("DOADOR"), QStringLiteral("N"));
        ds.setValue(QStringLiteral("RECONVOCAVEL"), QStringLiteral("Não"));
        ds.setValue(QStringLiteral("RECEPHRENT"), DM->HoraServidor());
        ds.setValue(QStringLiteral("STATUS"), QStringLiteral("AG"));
        aplicaPaciente();
    });
    // Every signal that moves the row or changes its state refreshes the label, the patient-type
    // radios and the group/Rh state. afterInsert therefore runs both this handler and the defaults
    // handler above.
    for (auto sig : {&db::Dataset::afterScroll, &db::Dataset::afterOpen, &db::Dataset::afterClose,
                     &db::Dataset::afterInsert, &db::Dataset::afterPost, &db::Dataset::afterCancel}) {
        connect(&ds, sig, this, [this] {
            // A closed dataset or a row whose CONTROLE is still null shows an empty matrícula.
            const QVariant c = qrPacienteDoador.isOpen() ? qrPacienteDoador.value(QStringLiteral("CONTROLE")) : QVariant();
            lblMatricula->setText(c.isNull() ? QString() : c.toString());
            carregaTipoPaciente();
            aplicaPaciente();
        });
    }

    enterAsTab();
    // Initial state: buttons in state 0. abreLista with Nenhuma and a null value compares RG with
    // null, which matches no row, so the grid opens empty until a search runs.
    btnEstado(0, this);
    abreLista(Lista::Nenhuma, QVariant());
    mostraBusca();
    edtLocRG->setFocus();
}

// Returns 0 when the dataset is closed or the key is null, because toInt() of a null variant is 0;
// callers treat 0 or less as no person.
int TfrmPaciente::codigoPessoa() const
{
    if (!qrPacienteDoador.isOpen())
        return 0;
    return qrPacienteDoador.value(QStringLiteral("CONTROLE")).toInt();
}

// ---------------------------------------------------------------- layout

void TfrmPaciente::montaBusca()
{
    auto *lay = new QVBoxLayout(panLoc);
    // Grid columns over the dataset's NOME, RG, DATANASC and CIDADE, the last coming from the
    // Municipios join in kSelectPessoas.
    grdPaciente = gradeBusca(panLoc, QStringLiteral("grdPaciente"),
                             {{QStringLiteral("NOME"), QStringLiteral("Paciente/Doador")},
                              {QStringLiteral("RG"), QStringLiteral("RG")},
                              {QStringLiteral("DATANASC"), QStringLiteral("Data Nasc.")},
                              {QStringLiteral("CIDADE"), QStringLiteral("Cidade")}});
    grdPaciente->verticalHeader()->setDefaultSectionSize(22);
    grdPaciente->horizontalHeader()->resizeSection(0, 420);
    grdPaciente->horizontalHeader()->resizeSection(1, 120);
    grdPaciente->horizontalHeader()->resizeSection(2, 100);
    lay->addWidget(grdPaciente, 1);

    auto *baixo = new QHBoxLayout;
    grpLocalizar = new QGroupBox(QStringLiteral("&1. Localizar"), panLoc);
    auto *g1 = new QGridLayout(grpLocalizar);
    rbRG = new QRadioButton(QStringLiteral("RG"), grpLocalizar);
    rbRG->setObjectName(QStringLiteral("rbRG"));
    rbNome = new QRadioButton(QStringLiteral("Nome"), grpLocalizar);
    rbNome->setObjectName(QStringLiteral("rbNome"));
    rbMatricula = new QRadioButton(QStringLiteral("Matricula"), grpLocalizar);
    rbMatricula->setObjectName(QStringLiteral("rbMatricula"));
    rbRG->setChecked(true);
    edtLocRG = edit(grpLocalizar, QStringLiteral("edtLocRG"), 11);
    edtLocNome = edit(grpLocalizar, QStringLiteral("edtLocNome"), 100);
    edtLocMatricula = edit(grpLocalizar, QStringLiteral("edtLocMatricula"), 10);
    // typing into a search field chooses its option
    connect(edtLocRG, &QLineEdit::textEdited, rbRG, [this] { rbRG->setChecked(true); });
    connect(edtLocNome, &QLineEdit::textEdited, rbNome, [this] { rbNome->setChecked(true); });
    connect(edtLocMatricula, &QLineEdit::textEdited, rbMatricula, [this] { rbMatricula->setChecked(true); });
    // Upper-cases the search text as it is typed. setText only runs when the case differs and it
    // moves the cursor to the end, so the position is restored; textEdited is not emitted for
    // setText, so this does not loop.
    for (QLineEdit *e : {edtLocRG, edtLocNome, edtLocMatricula})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.toUpper()) {
                const int pos = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(pos);
            }
        });
    g1->addWidget(rbRG, 0, 0);
    g1->addWidget(edtLocRG, 0, 1);
    g1->addWidget(rbNome, 1, 0);
    g1->addWidget(edtLocNome, 1, 1);
    g1->addWidget(rbMatricula, 2, 0);
    g1->addWidget(edtLocMatricula, 2, 1);
    chkQualquerParte = new QCheckBox(QStringLiteral("Qualquer parte do nome"), grpLocalizar);
    chkQualquerParte->setObjectName(QStringLiteral("chkQualquerParte"));
    // Ticking "any part of the name" only matters for a name search, so it selects the Nome
    // option; unticking it leaves the option alone.
    connect(chkQualquerParte, &QCheckBox::toggled, rbNome, [this](bool on) {
        if (on)
            rbNome->setChecked(true);
    });
    g1->addWidget(chkQualquerParte, 3, 1);
    btnLocalizar = botao(QStringLiteral("F2 - Localizar"), 2, grpLocalizar, QStringLiteral("btnLocalizar"), Qt::Key_F2);
    btnMostrarTodos = botao(QStringLiteral("F3 - Mostrar Todos"), 2, grpLocalizar, QStringLiteral("btnMostrarTodos"),
                            Qt::Key_F3);
    g1->addWidget(btnLocalizar, 0, 2);
    g1->addWidget(btnMostrarTodos, 1, 2);
    g1->setColumnStretch(1, 1);
    baixo->addWidget(grpLocalizar, 3);

    grpLocalizar2 = new QGroupBox(QStringLiteral("&2. Localizar"), panLoc);
    auto *g2 = new QFormLayout(grpLocalizar2);
    edtLoc2Nome = edit(grpLocalizar2, QStringLiteral("edtLoc2Nome"), 100);
    edtLoc2RG = edit(grpLocalizar2, QStringLiteral("edtLoc2RG"), 11);
    g2->addRow(QStringLiteral("Nome"), edtLoc2Nome);
    g2->addRow(QStringLiteral("RG"), edtLoc2RG);
    // Starts disabled; btnMostrarTodosClick enables it, since it jumps within the loaded list.
    grpLocalizar2->setEnabled(false);
    baixo->addWidget(grpLocalizar2, 2);

    auto *grpComandos = new QGroupBox(QStringLiteral("Comandos"), panLoc);
    auto *g3 = new QVBoxLayout(grpComandos);
    btnIncluir = botao(QStringLiteral("F5 - Incluir"), 2, grpComandos, QStringLiteral("btnIncluir"), Qt::Key_F5);
    btnSairLoc = botaoComando(QStringLiteral("ALT+F4 - Sair"), 2, grpComandos, QStringLiteral("btnSairLoc"));
    g3->addWidget(btnIncluir);
    g3->addWidget(btnSairLoc);
    g3->addStretch();
    baixo->addWidget(grpComandos, 1);
    lay->addLayout(baixo);
    // Enter in these fields goes to the list
    enterVaiParaGrade(edtLoc2Nome);
    enterVaiParaGrade(edtLocRG);

    connect(btnLocalizar, &QPushButton::clicked, this, &TfrmPaciente::btnLocalizarClick);
    connect(btnMostrarTodos, &QPushButton::clicked, this, &TfrmPaciente::btnMostrarTodosClick);
    connect(btnIncluir, &QPushButton::clicked, this, &TfrmPaciente::btnIncluirClick);
    connect(btnSairLoc, &QPushButton::clicked, this, &QWidget::close);
    // Each keystroke in the second group jumps to the first match, by name or by RG.
    connect(edtLoc2Nome, &QLineEdit::textEdited, this, [this](const QString &t) { localizaNaLista(true, t); });
    connect(edtLoc2RG, &QLineEdit::textEdited, this, [this](const QString &t) { localizaNaLista(false, t); });
}

void TfrmPaciente::montaDados()
{
    db::Dataset &ds = qrPacienteDoador;
    const Campos c = campos();
    auto *lay = new QVBoxLayout(panDados);

    // command bar
    auto *barra = new QHBoxLayout;
    btnDoacao = botao(QStringLiteral("F2 - Doação"), 1, panDados, QStringLiteral("btnDoacao"), Qt::Key_F2);
    btnHistorico = botao(QStringLiteral("F3 - Histórico do Doador"), 1, panDados, QStringLiteral("btnHistorico"), Qt::Key_F3);
    btnSolicitacao = botao(QStringLiteral("F4 - Solicitação de Transfusão"), 1, panDados, QStringLiteral("btnSolicitacao"), Qt::Key_F4);
    btnNovo = botao(QStringLiteral("F5 - Novo"), 1, panDados, QStringLiteral("btnNovo"), Qt::Key_F5);
    btnLocalizarDados = botao(QStringLiteral("F6 - Localizar"), 1, panDados, QStringLiteral("btnLocalizarDados"), Qt::Key_F6);
    btnExcluir = botao(QStringLiteral("F7 - Excluir"), 1, panDados, QStringLiteral("btnExcluir"), Qt::Key_F7);
    btnImprimir = botao(QStringLiteral("F8 - Imprimir"), 1, panDados, QStringLiteral("btnImprimir"), Qt::Key_F8);
    btnSalvar = botao(QStringLiteral("F11 - Salvar"), 0, panDados, QStringLiteral("btnSalvar"), Qt::Key_F11);
    btnDesistir = botao(QStringLiteral("F12 - Desistir"), 0, panDados, QStringLiteral("btnDesistir"), Qt::Key_F12);
    for (QPushButton *b : {btnDoacao, btnHistorico, btnSolicitacao, btnNovo, btnLocalizarDados, btnExcluir,
                           btnImprimir, btnSalvar, btnDesistir})
        barra->addWidget(b);
    barra->addStretch();
    lay->addLayout(barra);

    auto *meio = new QHBoxLayout;
    auto *esquerda = new QVBoxLayout;

    // Dados Pessoais
    auto *grpPessoais = new QGroupBox(QStringLiteral("Dados Pessoais"), panDados);
    auto *gp = new QGridLayout(grpPessoais);
    edtRG = c.texto(grpPessoais, QStringLiteral("RG"), QStringLiteral("edtRG"), 11, true);
    edtOrgaoExp = c.texto(grpPessoais, QStringLiteral("ORGAOEXP"), QStringLiteral("edtOrgaoExp"), 20, true);
    edtNome = c.texto(grpPessoais, QStringLiteral("NOME"), QStringLiteral("edtNome"), 100, true);
    edtNomePai = c.texto(grpPessoais, QStringLiteral("NOMEPAI"), QStringLiteral("edtNomePai"), 100, true);
    edtNomeMae = c.texto(grpPessoais, QStringLiteral("NOMEMAI"), QStringLiteral("edtNomeMae"), 100, true);
    // Naturalidade and Municipio share DM->qrComboMunicipio and show it through municipioUF.
    cboNaturalidade = c.lista(grpPessoais, QStringLiteral("NATURALIDADE"), QStringLiteral("cboNaturalidade"), DM->qrComboMunicipio,
                                           QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"), municipioUF);
    cboNacionalidade = c.lista(grpPessoais, QStringLiteral("NACIONALIDADE"), QStringLiteral("cboNacionalidade"), DM->qrComboNacionalidade,
                                            QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"));
    edtDataNasc = c.data(grpPessoais, QStringLiteral("DATANASC"), QStringLiteral("edtDataNasc"));
    cboSexo = c.textos(grpPessoais, QStringLiteral("SEXO"), QStringLiteral("cboSexo"),
                       {QStringLiteral("Masculino"), QStringLiteral("Feminino")});
    cboCorDaPele = c.lista(grpPessoais, QStringLiteral("CORDAPELE"), QStringLiteral("cboCorDaPele"),
                                        DM->qrComboCordaPele, QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"));
    cboEstadoCivil = c.lista(grpPessoais, QStringLiteral("ESTADOCIVIL"), QStringLiteral("cboEstadoCivil"), DM->qrComboEstadoCivil,
                                          QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"));
    cboProfissao = c.lista(grpPessoais, QStringLiteral("PROFISSAO"), QStringLiteral("cboProfissao"),
                                        DM->qrComboProfissao, QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"));
    cboEscolaridade = c.textos(
        grpPessoais, QStringLiteral("ESCOLARIDADE"), QStringLiteral("cboEscolaridade"),
        {QStringLiteral("Analfabeto"), QStringLiteral("1o Grau Incompleto"), QStringLiteral("1o Grau Completo"),
         QStringLiteral("2o Grau Incompleto"), QStringLiteral("2o Grau Completo"), QStringLiteral("Nivel Superior")});
    auto rotulo = [](const QString &t, QWidget *p) { return new QLabel(t, p); };
    gp->addWidget(rotulo(QStringLiteral("RG"), grpPessoais), 0, 0);
    gp->addWidget(edtRG, 0, 1);
    gp->addWidget(rotulo(QStringLiteral("Órgão Exp."), grpPessoais), 0, 2);
    gp->addWidget(edtOrgaoExp, 0, 3);
    gp->addWidget(rotulo(QStringLiteral("Paciente/Doador"), grpPessoais), 1, 0);
    gp->addWidget(edtNome, 1, 1, 1, 3);
    gp->addWidget(rotulo(QStringLiteral("Nome do Pai"), grpPessoais), 2, 0);
    gp->addWidget(edtNomePai, 2, 1, 1, 3);
    gp->addWidget(rotulo(QStringLiteral("Nome da Mãe"), grpPessoais), 3, 0);
    gp->addWidget(edtNomeMae, 3, 1, 1, 3);
    gp->addWidget(rotulo(QStringLiteral("Naturalidade"), grpPessoais), 4, 0);
    gp->addWidget(cboNaturalidade, 4, 1);
    gp->addWidget(rotulo(QStringLiteral("Nacionalidade"), grpPessoais), 4, 2);
    gp->addWidget(cboNacionalidade, 4, 3);
    gp->addWidget(rotulo(QStringLiteral("Nascimento"), grpPessoais), 5, 0);
    gp->addWidget(edtDataNasc, 5, 1);
    gp->addWidget(rotulo(QStringLiteral("Sexo"), grpPessoais), 5, 2);
    gp->addWidget(cboSexo, 5, 3);
    gp->addWidget(rotulo(QStringLiteral("Cor da Pele"), grpPessoais), 6, 0);
    gp->addWidget(cboCorDaPele, 6, 1);
    gp->addWidget(rotulo(QStringLiteral("Estado Civil"), grpPessoais), 6, 2);
    gp->addWidget(cboEstadoCivil, 6, 3);
    gp->addWidget(rotulo(QStringLiteral("Profissão"), grpPessoais), 7, 0);
    gp->addWidget(cboProfissao, 7, 1);
    gp->addWidget(rotulo(QStringLiteral("Escolaridade"), grpPessoais), 7, 2);
    gp->addWidget(cboEscolaridade, 7, 3);
    gp->setColumnStretch(1, 1);
    gp->setColumnStretch(3, 1);
    esquerda->addWidget(grpPessoais);

    // Endereço / Outras  Informações
    auto *grpEndereco = new QGroupBox(QStringLiteral("Endereço / Outras  Informações"), panDados);
    auto *ge = new QGridLayout(grpEndereco);
    edtCep = c.mascara(grpEndereco, QStringLiteral("CEP"), QStringLiteral("edtCep"), QStringLiteral("99.999-999"));
    edtEndereco = c.texto(grpEndereco, QStringLiteral("ENDERECO"), QStringLiteral("edtEndereco"), 100, true);
    edtBairro = c.texto(grpEndereco, QStringLiteral("BAIRRO"), QStringLiteral("edtBairro"), 60, true);
    edtPontoRef = c.texto(grpEndereco, QStringLiteral("PONTOREF"), QStringLiteral("edtPontoRef"), 100, true);
    cboMunicipio = c.lista(grpEndereco, QStringLiteral("MUNICIPIO"), QStringLiteral("cboMunicipio"),
                                        DM->qrComboMunicipio, QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"),
                                        municipioUF);
    cboReconvocavel = c.textos(grpEndereco, QStringLiteral("RECONVOCAVEL"), QStringLiteral("cboReconvocavel"),
                               {QStringLiteral("Sim"), QStringLiteral("Não")});
    ge->addWidget(rotulo(QStringLiteral("CEP"), grpEndereco), 0, 0);
    ge->addWidget(edtCep, 0, 1);
    ge->addWidget(rotulo(QStringLiteral("Reconvocável"), grpEndereco), 0, 2);
    ge->addWidget(cboReconvocavel, 0, 3);
    ge->addWidget(rotulo(QStringLiteral("Endereço"), grpEndereco), 1, 0);
    ge->addWidget(edtEndereco, 1, 1, 1, 3);
    ge->addWidget(rotulo(QStringLiteral("Bairro"), grpEndereco), 2, 0);
    ge->addWidget(edtBairro, 2, 1);
    ge->addWidget(rotulo(QStringLiteral("Município"), grpEndereco), 2, 2);
    ge->addWidget(cboMunicipio, 2, 3);
    ge->addWidget(rotulo(QStringLiteral("Ponto de Ref."), grpEndereco), 3, 0);
    ge->addWidget(edtPontoRef, 3, 1, 1, 3);
    ge->setColumnStretch(1, 1);
    ge->setColumnStretch(3, 1);
    esquerda->addWidget(grpEndereco);
    meio->addLayout(esquerda, 3);

    auto *direita = new QVBoxLayout;
    auto *grpMatricula = new QGroupBox(QStringLiteral("Matricula"), panDados);
    auto *gm = new QVBoxLayout(grpMatricula);
    lblMatricula = new QLabel(grpMatricula);
    lblMatricula->setObjectName(QStringLiteral("lblMatricula"));
    QFont fm = lblMatricula->font();
    fm.setPointSize(22);
    fm.setBold(true);
    lblMatricula->setFont(fm);
    lblMatricula->setStyleSheet(QStringLiteral("color: red;"));
    lblMatricula->setAlignment(Qt::AlignCenter);
    gm->addWidget(lblMatricula);
    direita->addWidget(grpMatricula);

    auto *grpTelefones = new QGroupBox(QStringLiteral("Telefones"), panDados);
    auto *gt = new QFormLayout(grpTelefones);
    edtDDD = c.texto(grpTelefones, QStringLiteral("DDD"), QStringLiteral("edtDDD"), 4);
    edtTelefone1 = c.texto(grpTelefones, QStringLiteral("TELEFONE1"), QStringLiteral("edtTelefone1"), 20);
    edtCelular = c.texto(grpTelefones, QStringLiteral("CELULAR"), QStringLiteral("edtCelular"), 20);
    edtTelefone2 = c.texto(grpTelefones, QStringLiteral("TELEFONE2"), QStringLiteral("edtTelefone2"), 20);
    gt->addRow(QStringLiteral("DDD"), edtDDD);
    gt->addRow(QStringLiteral("Residencial"), edtTelefone1);
    gt->addRow(QStringLiteral("Celular"), edtCelular);
    gt->addRow(QStringLiteral("Comercial"), edtTelefone2);
    direita->addWidget(grpTelefones);

    auto *grpOutras = new QGroupBox(QStringLiteral("Outras Informações"), panDados);
    auto *go = new QHBoxLayout(grpOutras);
    chkPaciente = c.marca(grpOutras, QStringLiteral("PACIENTE"), QStringLiteral("chkPaciente"),
                          QStringLiteral("Paciente?"), QStringLiteral("S"), QStringLiteral("N"));
    chkDoador = c.marca(grpOutras, QStringLiteral("DOADOR"), QStringLiteral("chkDoador"), QStringLiteral("Doador?"),
                        QStringLiteral("S"), QStringLiteral("N"));
    go->addWidget(chkPaciente);
    go->addWidget(chkDoador);
    direita->addWidget(grpOutras);
    direita->addStretch();
    meio->addLayout(direita, 1);
    lay->addLayout(meio);

    // pages
    pgcPaginas = new QTabWidget(panDados);
    pgcPaginas->setObjectName(QStringLiteral("pgcPaginas"));
    tabObservacoes = new QWidget(pgcPaginas);
    auto *fo = new QFormLayout(tabObservacoes);
    memObs = c.memo(tabObservacoes, QStringLiteral("OBS"), QStringLiteral("memObs"));
    edtEmail = c.texto(tabObservacoes, QStringLiteral("EMAIL"), QStringLiteral("edtEmail"), 100);
    // The validator lowers e-mail text as it is typed; the field is bound to EMAIL like the
    // others.
    edtEmail->setValidator(new Minusculas(edtEmail));
    fo->addRow(QStringLiteral("Observações"), memObs);
    fo->addRow(QStringLiteral("E-mail"), edtEmail);
    pgcPaginas->addTab(tabObservacoes, QStringLiteral("Observações"));

    tabDadosPaciente = new QWidget(pgcPaginas);
    auto *gd = new QGridLayout(tabDadosPaciente);
    cboConvenio = c.lista(tabDadosPaciente, QStringLiteral("CODCONVENIO"), QStringLiteral("cboConvenio"),
                                       DM->qrComboConvenio, QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"));
    edtMatriculaConvenio = c.texto(tabDadosPaciente, QStringLiteral("MATRICULA"), QStringLiteral("edtMatriculaConvenio"), 30, true);
    edtValidade = c.data(tabDadosPaciente, QStringLiteral("VALIDADE"), QStringLiteral("edtValidade"));
    btnCalendarioValidade = new QToolButton(tabDadosPaciente);
    btnCalendarioValidade->setObjectName(QStringLiteral("btnCalendarioValidade"));
    btnCalendarioValidade->setText(QStringLiteral("..."));
    btnCalendarioValidade->setFocusPolicy(Qt::NoFocus);
    setTag(btnCalendarioValidade, 2);
    cboGrupoSanguineo = c.lista(tabDadosPaciente, QStringLiteral("GRUPOSANGUINEO"), QStringLiteral("cboGrupoSanguineo"), DM->qrCboGrupoSanguineo,
                                             QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"));
    cboFatorRH = c.lista(tabDadosPaciente, QStringLiteral("FATORRH"), QStringLiteral("cboFatorRH"),
                                      DM->qrCboFatorRH, QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"));
    // This list is keyed and described by its own columns, ID_TIPO_CONVENIO and TIPO_CONVENIO, not
    // CONTROLE/DESCRICAO.
    cboTipoConvenio = c.lista(tabDadosPaciente, QStringLiteral("ID_TIPO_CONVENIO"), QStringLiteral("cboTipoConvenio"), DM->qrCboTipoConvenio,
                                           QStringLiteral("ID_TIPO_CONVENIO"), QStringLiteral("TIPO_CONVENIO"));
    edtCPF = c.mascara(tabDadosPaciente, QStringLiteral("CPF"), QStringLiteral("edtCPF"), QStringLiteral("999.999.999-99"));
    // These radios are not bound through campos(): the click handler below writes TIPOPACIENTE and
    // carregaTipoPaciente reads it.
    auto *grpTipo = new QGroupBox(QStringLiteral("Tipo de Paciente"), tabDadosPaciente);
    auto *gtp = new QHBoxLayout(grpTipo);
    rbInterno = new QRadioButton(QStringLiteral("Interno"), grpTipo);
    rbInterno->setObjectName(QStringLiteral("rbInterno"));
    rbExterno = new QRadioButton(QStringLiteral("Externo"), grpTipo);
    rbExterno->setObjectName(QStringLiteral("rbExterno"));
    gtp->addWidget(rbInterno);
    gtp->addWidget(rbExterno);
    auto *validade = new QHBoxLayout;
    validade->setContentsMargins(0, 0, 0, 0);
    validade->addWidget(edtValidade);
    validade->addWidget(btnCalendarioValidade);
    gd->addWidget(rotulo(QStringLiteral("Convênio"), tabDadosPaciente), 0, 0);
    gd->addWidget(cboConvenio, 0, 1);
    gd->addWidget(rotulo(QStringLiteral("Matrícula Convênio"), tabDadosPaciente), 0, 2);
    gd->addWidget(edtMatriculaConvenio, 0, 3);
    gd->addWidget(rotulo(QStringLiteral("Validade"), tabDadosPaciente), 0, 4);
    gd->addLayout(validade, 0, 5);
    gd->addWidget(rotulo(QStringLiteral("Grupo Sanguíneo"), tabDadosPaciente), 1, 0);
    gd->addWidget(cboGrupoSanguineo, 1, 1);
    gd->addWidget(rotulo(QStringLiteral("Fator RH"), tabDadosPaciente), 1, 2);
    gd->addWidget(cboFatorRH, 1, 3);
    gd->addWidget(rotulo(QStringLiteral("CPF"), tabDadosPaciente), 1, 4);
    gd->addWidget(edtCPF, 1, 5);
    gd->addWidget(rotulo(QStringLiteral("Tipo de Convênio"), tabDadosPaciente), 2, 0);
    gd->addWidget(cboTipoConvenio, 2, 1);
    gd->addWidget(grpTipo, 2, 2, 1, 4);
    pgcPaginas->addTab(tabDadosPaciente, QStringLiteral("Dados Paciente"));
    lay->addWidget(pgcPaginas, 1);
    pages->addWidget(panDados);

    connect(btnDoacao, &QPushButton::clicked, this, &TfrmPaciente::btnDoacaoClick);
    connect(btnHistorico, &QPushButton::clicked, this, &TfrmPaciente::btnHistoricoClick);
    connect(btnSolicitacao, &QPushButton::clicked, this, &TfrmPaciente::btnSolicitacaoClick);
    connect(btnNovo, &QPushButton::clicked, this, &TfrmPaciente::btnNovoClick);
    connect(btnLocalizarDados, &QPushButton::clicked, this, &TfrmPaciente::btnLocalizarDadosClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfrmPaciente::btnExcluirClick);
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmPaciente::btnImprimirClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmPaciente::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmPaciente::btnDesistirClick);
    connect(chkPaciente, &QCheckBox::toggled, this, &TfrmPaciente::aplicaPaciente);
    // a click on a shown person edits the row first (the binder), then clears group and Rh
    connect(chkPaciente, &QCheckBox::clicked, this, &TfrmPaciente::aplicaPaciente);
    connect(edtRG, &QLineEdit::editingFinished, this, &TfrmPaciente::edtRGExit);
    // Uses clicked, not toggled: setChecked in carregaTipoPaciente does not emit clicked, so
    // loading a row never writes back to it. A click puts the row in edit state if needed and
    // stores "1" for Interno or "0" for Externo.
    for (QRadioButton *rb : {rbInterno, rbExterno})
        connect(rb, &QRadioButton::clicked, this, [this, &ds] {
            if (!ds.isOpen())
                return;
            if (!ds.isEditing())
                ds.edit();
            ds.setValue(QStringLiteral("TIPOPACIENTE"), rbInterno->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        });
    connect(btnCalendarioValidade, &QToolButton::clicked, this, [this, &ds] {
        if (!ds.isOpen())
            return;
        // A new popup is made for each click and deleted when it closes. It opens on the stored
        // validity, or on the system date when that is empty or invalid.
        auto *cal = new QCalendarWidget(this);
        cal->setWindowFlags(Qt::Popup);
        cal->setAttribute(Qt::WA_DeleteOnClose);
        const QDate atual = ds.value(QStringLiteral("VALIDADE")).toDate();
        cal->setSelectedDate(atual.isValid() ? atual : DM->DataSistema);
        // Picking a date edits the row if needed, stores the date, closes (and so deletes) the
        // popup and returns focus to the date field.
        connect(cal, &QCalendarWidget::clicked, this, [this, cal, &ds](const QDate &d) {
            if (!ds.isEditing())
                ds.edit();
            ds.setValue(QStringLiteral("VALIDADE"), d);
            cal->close();
            edtValidade->setFocus();
        });
        // Placed just below the button, in screen coordinates.
        cal->move(btnCalendarioValidade->mapToGlobal(QPoint(0, btnCalendarioValidade->height())));
        cal->show();
    });
}

// ---------------------------------------------------------------- search view

void TfrmPaciente::abreLista(Lista lista, const QVariant &valor)
{
    db::Dataset &ds = qrPacienteDoador;
    QString filtro;
    QString param;
    switch (lista) {
    case Lista::Nenhuma:
    case Lista::RG:
        // one person at most: no order, so the RG index alone answers
        filtro = QStringLiteral("where upper(P.RG) = :xRG");
        param = QStringLiteral("xRG");
        break;
    case Lista::Nome:
    case Lista::ParteDoNome:
        // Name searches take their where clause from filtroPessoasPorNome, either for any part of
        // the name or for its start.
        filtro = filtroPessoasPorNome(lista == Lista::ParteDoNome);
        param = QStringLiteral("xNome");
        break;
    case Lista::Matricula:
        filtro = QStringLiteral("where P.Controle = :xMatricula");
        param = QStringLiteral("xMatricula");
        break;
    case Lista::Todos:
        filtro = QStringLiteral("order by upper(P.Nome)");
        break;
    case Lista::APartirDe:
        // Used by localizaNaLista: every person from a given name on, in name order.
        filtro = QStringLiteral("where upper(P.Nome) >= :xNome order by upper(P.Nome)");
        param = QStringLiteral("xNome");
        break;
    }
    // Stored before opening, so btnLocalizarDadosClick and btnNovoClick can reopen the same list
    // even when this open fails.
    m_lista = lista;
    m_valorLista = valor;
    try {
        // Cancel drops any unsaved edit of the current row before the dataset closes.
        ds.cancel();
        ds.close();
        // Running the same search again keeps the statement and only rebinds its parameter.
        if (ds.selectSql() != kSelectPessoas + filtro)
            ds.setSelectSql(kSelectPessoas + filtro);
        if (!param.isEmpty())
            ds.setParam(param, valor);
        ds.open();
    } catch (const std::exception &e) {
        // After a failure the dataset stays closed; callers test isOpen before using it.
        DM->Transacao1.rollbackRetaining();
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    }
}

void TfrmPaciente::selecionaLinha(int row)
{
    // A negative row is ignored. Otherwise the dataset row and the grid selection move together,
    // and the grid scrolls to show the row.
    if (row < 0)
        return;
    qrPacienteDoador.setCurrentRow(row);
    grdPaciente->selectRow(row);
    grdPaciente->scrollTo(grdPaciente->model()->index(row, 0));
}

void TfrmPaciente::btnLocalizarClick()
{
    if (rbNome->isChecked()) {
        // Texts are upper-cased to match the upper() used in the filters.
        abreLista(chkQualquerParte->isChecked() ? Lista::ParteDoNome : Lista::Nome, edtLocNome->text().toUpper());
    } else if (rbMatricula->isChecked()) {
        bool ok = false;
        // A matrícula that is not a number, such as "12A", binds null and so matches no one.
        const int codigo = edtLocMatricula->text().trimmed().toInt(&ok);
        abreLista(Lista::Matricula, ok ? QVariant(codigo) : QVariant());
    } else {
        abreLista(Lista::RG, edtLocRG->text().toUpper());
    }
    // When something is found, the first row is selected and the grid takes focus; otherwise focus
    // stays in the search field.
    if (qrPacienteDoador.isOpen() && !qrPacienteDoador.isEmpty()) {
        selecionaLinha(0);
        grdPaciente->setFocus();
    }
}

void TfrmPaciente::btnMostrarTodosClick()
{
    abreLista(Lista::Todos, QVariant());
    grpLocalizar2->setEnabled(true);
    if (qrPacienteDoador.isOpen() && !qrPacienteDoador.isEmpty())
        selecionaLinha(0);
}

void TfrmPaciente::localizaNaLista(bool porNome, const QString &texto)
{
    db::Dataset &ds = qrPacienteDoador;
    // Ignored for empty text, a closed list, or while a row is being edited, so a keystroke here
    // never moves away from unsaved changes.
    if (texto.isEmpty() || !ds.isOpen() || ds.isEditing())
        return;
    const QString campo = porNome ? QStringLiteral("NOME") : QStringLiteral("RG");
    const bool listaCompleta = m_lista == Lista::Todos || m_lista == Lista::APartirDe;
    // Filtered lists, and the full list once every row is fetched, are searched in memory. An
    // APartirDe list always goes to the database below.
    if (!listaCompleta || (m_lista == Lista::Todos && ds.allFetched())) {
        if (ds.locate(campo, texto, true))
            selecionaLinha(ds.currentRow());
        return;
    }
    // All persons, fetched as the grid scrolls: ask the database for the first one in
    // name order, then bring the list to him instead of reading every row before him.
    try {
        // Both queries order by name, so "first 1" returns the first person in name order; with RG
        // it is the first by name among those whose RG starts with the text.
        db::Query q(DM->Transacao1,
                    porNome ? QStringLiteral("select first 1 Controle, upper(Nome) from PacienteDoador "
                                             "where upper(Nome) starting with :xTexto order by upper(Nome)")
                            : QStringLiteral("select first 1 Controle, upper(Nome) from PacienteDoador "
                                             "where upper(RG) starting with :xTexto order by upper(Nome)"));
        q.bind(QStringLiteral("xTexto"), texto.toUpper()).open();
        if (q.eof())
            return;
        const int codigo = q.value(0).toInt();
        const QString nome = q.value(1).toString();
        const int k = ds.fieldIndex(QStringLiteral("CONTROLE"));
        // If that person is already among the loaded rows, select him without reopening the list.
        for (int r = 0; r < ds.rowCount(); ++r)
            if (ds.valueAt(r, k).toInt() == codigo) {
                selecionaLinha(r);
                return;
            }
        abreLista(Lista::APartirDe, nome);
        if (ds.locate(QStringLiteral("CONTROLE"), codigo))
            selecionaLinha(ds.currentRow());
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    }
}

void TfrmPaciente::abrePessoa()
{
    db::Dataset &ds = qrPacienteDoador;
    // Ignored on an empty or closed list. The grid's current index can differ from the dataset
    // row, so the dataset follows the grid before the data view opens.
    if (!ds.isOpen() || ds.isEmpty())
        return;
    const QModelIndex i = grdPaciente->currentIndex();
    if (i.isValid() && i.row() != ds.currentRow())
        ds.setCurrentRow(i.row());
    mostraDados();
    // The attendance entry time starts when a person is opened; it is later passed on to the
    // donation window.
    HoraEntradaAtendimento = DM->HoraServidor();
    edtRG->setFocus();
}

void TfrmPaciente::btnIncluirClick()
{
    // The data view is shown before append, so the new row is edited there.
    mostraDados();
    btnNovoClick();
}

void TfrmPaciente::mostraBusca()
{
    pages->setCurrentWidget(panLoc);
}

void TfrmPaciente::mostraDados()
{
    pages->setCurrentWidget(panDados);
    pgcPaginas->setCurrentWidget(tabObservacoes);
    // The button state follows whether the row is being edited or not.
    btnEstado(qrPacienteDoador.isEditing() ? 1 : 0, this);
    aplicaPaciente();
}

// ---------------------------------------------------------------- data view

void TfrmPaciente::carregaTipoPaciente()
{
    const db::Dataset &ds = qrPacienteDoador;
    // "1" checks Interno and "0" checks Externo; any other value, or a closed dataset, leaves both
    // unchecked.
    const QString t = ds.isOpen() ? ds.value(QStringLiteral("TIPOPACIENTE")).toString() : QString();
    // radio buttons of one group: clear both by lifting exclusivity for a moment
    rbInterno->setAutoExclusive(false);
    rbExterno->setAutoExclusive(false);
    rbInterno->setChecked(t == QLatin1String("1"));
    rbExterno->setChecked(t == QLatin1String("0"));
    rbInterno->setAutoExclusive(true);
    rbExterno->setAutoExclusive(true);
}

void TfrmPaciente::aplicaPaciente()
{
    db::Dataset &ds = qrPacienteDoador;
    // Group and Rh are enabled only for patients. For a non-patient row being edited, both are set
    // to 0, so a non-patient is saved without them; a row not in edit state is left untouched.
    const bool paciente = chkPaciente->isChecked();
    cboGrupoSanguineo->setEnabled(paciente);
    cboFatorRH->setEnabled(paciente);
    if (!paciente && ds.isEditing()) {
        ds.setValue(QStringLiteral("GRUPOSANGUINEO"), 0);
        ds.setValue(QStringLiteral("FATORRH"), 0);
    }
}

void TfrmPaciente::edtRGExit()
{
    db::Dataset &ds = qrPacienteDoador;
    // Only while a row is being edited in the data view. The duplicate RG is a warning here and
    // does not block; camposValidos checks it again on save.
    if (!ds.isEditing() || pages->currentWidget() != panDados)
        return;
    const QString rg = ds.value(QStringLiteral("RG")).toString();
    if (rg.trimmed().isEmpty())
        return;
    try {
        if (RGDuplicado(DM->Transacao1, ds.value(QStringLiteral("CONTROLE")), rg))
            msgAviso(kMsgRGDuplicado);
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    }
}

void TfrmPaciente::focaCampo(int campo)
{
    // Maps the field named by the verification to its widget; CPF lies on the Dados Paciente tab,
    // so that tab is shown first.
    switch (CampoPessoa(campo)) {
    case CampoPessoa::RG: edtRG->setFocus(); break;
    case CampoPessoa::Nome: edtNome->setFocus(); break;
    case CampoPessoa::Naturalidade: cboNaturalidade->setFocus(); break;
    case CampoPessoa::Nacionalidade: cboNacionalidade->setFocus(); break;
    case CampoPessoa::DataNasc: edtDataNasc->setFocus(); break;
    case CampoPessoa::CorDaPele: cboCorDaPele->setFocus(); break;
    case CampoPessoa::EstadoCivil: cboEstadoCivil->setFocus(); break;
    case CampoPessoa::Sexo: cboSexo->setFocus(); break;
    case CampoPessoa::Profissao: cboProfissao->setFocus(); break;
    case CampoPessoa::Endereco: edtEndereco->setFocus(); break;
    case CampoPessoa::Bairro: edtBairro->setFocus(); break;
    case CampoPessoa::Municipio: cboMunicipio->setFocus(); break;
    case CampoPessoa::Doador: chkDoador->setFocus(); break;
    case CampoPessoa::CPF:
        pgcPaginas->setCurrentWidget(tabDadosPaciente);
        edtCPF->setFocus();
        break;
    case CampoPessoa::Nenhum: break;
    }
}

bool TfrmPaciente::camposValidos()
{
    db::Dataset &ds = qrPacienteDoador;
    auto tem = [&ds](const char *f) { return !ds.value(QString::fromLatin1(f)).isNull(); };
    auto texto = [&ds](const char *f) { return ds.value(QString::fromLatin1(f)).toString(); };
    // Values come from the row, except birth date and CPF, which are read as masked text from
    // their widgets; flags count as set only when they hold "S".
    DadosPessoa d;
    d.rg = texto("RG");
    // A blank RG is never looked up. The lookup reads the database and may throw; btnSalvarClick
    // catches it.
    d.rgDuplicado = !d.rg.trimmed().isEmpty() && RGDuplicado(DM->Transacao1, ds.value(QStringLiteral("CONTROLE")), d.rg);
    d.nome = texto("NOME");
    d.temNaturalidade = tem("NATURALIDADE");
    d.temNacionalidade = tem("NACIONALIDADE");
    d.dataNascTexto = maskedText(edtDataNasc);
    d.paciente = marcado(ds.value(QStringLiteral("PACIENTE")));
    d.doador = marcado(ds.value(QStringLiteral("DOADOR")));
    d.temCorDaPele = tem("CORDAPELE");
    d.temEstadoCivil = tem("ESTADOCIVIL");
    d.sexo = texto("SEXO");
    d.temProfissao = tem("PROFISSAO");
    d.endereco = texto("ENDERECO");
    d.bairro = texto("BAIRRO");
    d.temMunicipio = tem("MUNICIPIO");
    d.cpfTexto = maskedText(edtCPF);

    Verificacao v = VerificaPessoa(d, DM->DataSistema);
    // A Pergunta result asks the user. On No, focus goes to the field and saving stops. On Yes,
    // the check runs again with true, and that second result decides.
    if (v.tipo == Verificacao::Tipo::Pergunta) {
        if (!msgConfirma(v.mensagem)) {
            focaCampo(int(v.campo));
            return false;
        }
        v = VerificaPessoa(d, DM->DataSistema, true);
    }
    if (v.ok())
        return true;
    // A failure shows as an alert or a notice according to its type, and focus goes to the field
    // it names in either case.
    if (v.tipo == Verificacao::Tipo::Alerta)
        msgAlerta(v.mensagem);
    else
        msgAviso(v.mensagem);
    focaCampo(int(v.campo));
    return false;
}

// Rereads the shared list of patients after a person is saved or deleted.
void TfrmPaciente::reabreCboPaciente()
{
    try {
        DM->qrCboPaciente.close();
        DM->qrCboPaciente.open();
    } catch (const std::exception &) {
        // the list of patients is read again by the next window that needs it
    }
}

void TfrmPaciente::btnSalvarClick()
{
    db::Dataset &ds = qrPacienteDoador;
    // Nothing to save unless the row is being edited.
    if (!ds.isEditing())
        return;
    try {
        // Validation reads the database, so its errors are caught here: a DbError gets a message
        // formatted by dbErrorMessage, and anything else gets the plain save error.
        if (!camposValidos())
            return;
    } catch (const db::DbError &e) {
        msgAlerta(dbErrorMessage(e, kMsgErroGravar));
        return;
    } catch (const std::exception &) {
        msgAlerta(kMsgErroGravar);
        return;
    }
    const bool gravou = guardedWrite(DM->Transacao1, kMsgErroGravar, [this, &ds] {
        // The logged-in user is recorded as operator just before the post, inside the guarded
        // write on Transacao1.
        ds.setValue(QStringLiteral("OPERADOR"), DM->CodUsuarioLogado);
        try {
            ds.post();
        } catch (const db::DbError &e) {
            // Only a unique-key violation is handled here; every other error is rethrown to
            // guardedWrite.
            if (!e.isUniqueViolation())
                throw;
            // the same RG saved meanwhile at another desk
            msgAviso(kMsgRGDuplicado);
            edtRG->setFocus();
            // After the RG message is shown, db::Abort ends the write.
            throw db::Abort();
        }
    });
    // The patient list is reread only when the row was saved.
    if (gravou)
        reabreCboPaciente();
}

void TfrmPaciente::btnDesistirClick()
{
    // Cancelling returns to the search view, which reopens the remembered list.
    qrPacienteDoador.cancel();
    btnLocalizarDadosClick();
}

void TfrmPaciente::btnNovoClick()
{
    db::Dataset &ds = qrPacienteDoador;
    try {
        // A new person restarts the attendance time. The list is reopened first when closed,
        // because append needs an open dataset.
        HoraEntradaAtendimento = DM->HoraServidor();
        if (!ds.isOpen())
            abreLista(m_lista, m_valorLista);
        ds.append();
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // The form opens on the Observações tab with focus on RG, as it does for an existing person.
    pgcPaginas->setCurrentWidget(tabObservacoes);
    edtRG->setFocus();
}

void TfrmPaciente::btnLocalizarDadosClick()
{
    mostraBusca();
    abreLista(m_lista, m_valorLista);
    // Reopening loses the previous position, so the first row is selected.
    if (qrPacienteDoador.isOpen() && !qrPacienteDoador.isEmpty())
        selecionaLinha(0);
    btnEstado(0, this);
    edtLocRG->setFocus();
}

void TfrmPaciente::btnExcluirClick()
{
    db::Dataset &ds = qrPacienteDoador;
    // Nothing to delete on an empty or closed list, and nothing is done without confirmation.
    if (!ds.isOpen() || ds.isEmpty())
        return;
    if (!msgConfirma(QStringLiteral("Deseja realmente excluir?")))
        return;
    // a person with donations (or other rows) cannot go
    if (!guardedWrite(DM->Transacao1, kMsgErroGravar, [&ds] { ds.remove(); }, WriteKind::Delete, true))
        return;
    // The shared patient list is reread only after a successful delete.
    reabreCboPaciente();
    // the person is gone: back to the list rather than showing whoever follows him
    btnLocalizarDadosClick();
}

void TfrmPaciente::btnDoacaoClick()
{
    db::Dataset &ds = qrPacienteDoador;
    if (!ds.isOpen() || ds.isEmpty())
        return;
    // Donations are only for persons marked as donors; otherwise focus goes to the donor box.
    if (!marcado(ds.value(QStringLiteral("DOADOR")))) {
        msgAviso(QStringLiteral("Campo Doador não marcado!"));
        chkDoador->setFocus();
        return;
    }
    // Blocks until the donation window closes.
    TfrmDoacoes::AbreNovaDoacao(this);
    // the donation stamped the reception times on the person's row
    ds.refreshRow();
    // Asked after every donation window, whether or not a donation was saved.
    if (msgConfirma(QStringLiteral("Deseja imprimir ficha cadastral?")))
        imprimeFichaCadastral();
}

void TfrmPaciente::btnImprimirClick()
{
    db::Dataset &ds = qrPacienteDoador;
    if (!ds.isOpen() || ds.isEmpty())
        return;
    if (!marcado(ds.value(QStringLiteral("DOADOR")))) {
        msgAviso(QStringLiteral("Campo Doador não marcado!"));
        chkDoador->setFocus();
        return;
    }
    imprimeFichaCadastral();
}

void TfrmPaciente::imprimeFichaCadastral()
{
    DMRel->Relatorio.setParentWidget(this);
    // Prints every donation of this person that still awaits screening; only the SemDoacoes result
    // gets a message here.
    const auto r = DMRel->fichaCadastral.imprime(FichaCadastral::Filtro::aguardandoTriagemDoDoador(codigoPessoa()),
                                                 ReportRunner::Device::Printer);
    if (r == FichaCadastral::Resultado::SemDoacoes)
        msgAviso(QStringLiteral("Não há doações Lançadas!"));
}

void TfrmPaciente::btnHistoricoClick()
{
    const int codigo = codigoPessoa();
    // No person shown, or a new row without a key, opens nothing.
    if (codigo <= 0)
        return;
    try {
        // The query only checks that a history exists, so an empty one gets a message instead of
        // an empty window.
        db::Query qrHistorico(DM->Transacao1, QStringLiteral("Select * From P_Historico(:xCodDoador)"));
        qrHistorico.bind(QStringLiteral("xCodDoador"), codigo).open();
        if (qrHistorico.eof()) {
            msgAviso(QStringLiteral("Não há doacoes para exibir!"));
            return;
        }
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // the history window reads the donor from the option
    openWindow(QStringLiteral("TfrmHistorico"), this, OpenMode::Modal, QString::number(codigo));
}

void TfrmPaciente::btnSolicitacaoClick()
{
    const db::Dataset &ds = qrPacienteDoador;
    // Transfusion requests are only for persons marked as patients; the window receives the
    // person's code as text.
    if (!ds.isOpen() || !marcado(ds.value(QStringLiteral("PACIENTE"))))
        return;
    openWindow(QStringLiteral("TfrmSolicitacao_Transf"), this, OpenMode::Modal, QString::number(codigoPessoa()));
}

// ---------------------------------------------------------------- keys

bool TfrmPaciente::eventFilter(QObject *o, QEvent *e)
{
    // Focusing a search field selects its option, as typing does. The event is then passed on to
    // the base class.
    if (e->type() == QEvent::FocusIn) {
        if (o == edtLocRG)
            rbRG->setChecked(true);
        else if (o == edtLocNome)
            rbNome->setChecked(true);
        else if (o == edtLocMatricula)
            rbMatricula->setChecked(true);
    }
    return SearchDataWindow::eventFilter(o, e);
}

void TfrmPaciente::closeEvent(QCloseEvent *e)
{
    SearchDataWindow::closeEvent(e); // asks first when the person is being edited
    if (!e->isAccepted())
        return;
    // Once the close is accepted, any unsaved edit is dropped and the dataset closed.
    qrPacienteDoador.cancel();
    qrPacienteDoador.close();
}
