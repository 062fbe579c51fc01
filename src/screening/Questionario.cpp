/*
 * The questionnaire window for one donation. It shows the answers from qrRespQuest as one panel
 * per row, the donor from qrTriagemDoador, the physical exam bound to the current qrTriagem row,
 * and the earlier donations in a grid. DadosTriagem must have these datasets open and positioned
 * before construction, because the constructor reads them only once. Each edited answer goes
 * straight into qrRespQuest. Salvar asks TfrmQResultado for the result, commits both transactions
 * and prints. Desistir and closing roll back Transacao2. m_fechando tells closeEvent that the save
 * or give-up path has already run, so WindowBase::closeEvent is skipped.
 */
#include "Questionario.h"
#include "ApoioTriagem.h"
#include "DadosTriagem.h"
#include "QResultado.h"
#include "RegrasTriagem.h"
#include "RelQuestionario.h"
#include "TriagemBanco.h"

#include "core/DataBinding.h"
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"
#include "db/WriteGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// With kPaineisVisiveis, the answer area is 16 × 34 = 544 pixels tall, plus its frame.
constexpr int kAlturaPainel = 34; // two lines of a long question
constexpr int kPaineisVisiveis = 16;

// Without focus, these fields are skipped when Enter or Tab moves between inputs.
QLineEdit *somenteLeitura(QWidget *parent, const QString &nome)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The window binds no function key: its buttons are reached by Tab and run by Enter or Space.
QPushButton *botao(const QString &texto, QWidget *parent, const QString &nome)
{
    QPushButton *b = botaoComando(texto, 2, parent, nome);
    // TabFocus: a mouse click does not move focus onto the button, so focus stays on the field
    // being edited.
    b->setFocusPolicy(Qt::TabFocus);
    b->setAutoDefault(true);
    return b;
}

// the exam columns the screener may correct here
const QStringList &colunasExame()
{
    // hasPendingEdits checks only these columns. Values that the result dialog or the save itself
    // writes into the row are not counted.
    static const QStringList c = {QStringLiteral("PESO"), QStringLiteral("ALTURA"), QStringLiteral("PRESSAO"),
                                  QStringLiteral("PULSO"), QStringLiteral("TEMPERATURA"), QStringLiteral("HT"),
                                  QStringLiteral("OBSERVACOES")};
    return c;
}
} // namespace

// Each answer has either a combo or a line edit, never both; this returns whichever one is set.
QWidget *TfrmQuestionario::Resposta::campo() const
{
    return lista ? static_cast<QWidget *>(lista) : static_cast<QWidget *>(texto);
}

TfrmQuestionario::TfrmQuestionario(DadosTriagem &dados, QWidget *parent) : WindowBase(parent), m_dados(dados)
{
    setObjectName(QStringLiteral("TfrmQuestionario"));
    setWindowTitle(QStringLiteral("Questionario de Doação"));

    // the answers
    scrRespostas = new QScrollArea(this);
    scrRespostas->setObjectName(QStringLiteral("scrRespostas"));
    scrRespostas->setWidgetResizable(true);
    scrRespostas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Built first so that respostas is already filled when the constructor's last step focuses the
    // first answer.
    montaRespostas();

    // the donor
    grpDoador = new QGroupBox(QStringLiteral("Doador"), this);
    edtDoador = somenteLeitura(grpDoador, QStringLiteral("edtDoador"));
    edtRG = somenteLeitura(grpDoador, QStringLiteral("edtRG"));
    edtNascimento = somenteLeitura(grpDoador, QStringLiteral("edtNascimento"));
    auto *fd = new QFormLayout(grpDoador);
    fd->addRow(QStringLiteral("Doador"), edtDoador);
    fd->addRow(QStringLiteral("Registro Geral"), edtRG);
    fd->addRow(QStringLiteral("Nascimento"), edtNascimento);
    const db::Dataset &doador = m_dados.qrTriagemDoador;
    // If the donor is not open or has no row, the three fields stay empty.
    if (doador.isOpen() && doador.rowCount() > 0) {
        edtDoador->setText(doador.value(QStringLiteral("NOME")).toString());
        edtRG->setText(doador.value(QStringLiteral("RG")).toString());
        edtNascimento->setText(doador.text(QStringLiteral("DATANASC")));
    }

    // the physical exam, on the screening row
    grpExame = new QGroupBox(QStringLiteral("Exame Físico"), this);
    // Both binders write into the same current row of qrTriagem that TfrmQResultado later edits
    // and btnSalvarClick saves.
    m_binder = new DataBinder(m_dados.qrTriagem, this);
    m_medidas = new MedidasBinder(m_dados.qrTriagem, this);
    const CamposExameFisico exame = CriaCamposExameFisico(grpExame, m_binder, m_medidas);
    edtPeso = exame.peso;
    edtAltura = exame.altura;
    edtPressao = exame.pressao;
    edtPulso = exame.pulso;
    edtTemperatura = exame.temperatura;
    edtHT = exame.ht;
    edtObservacoes = exame.observacoes;
    auto *fe = new QFormLayout(grpExame);
    fe->addRow(QStringLiteral("Peso"), edtPeso);
    fe->addRow(QStringLiteral("Altura"), edtAltura);
    fe->addRow(QStringLiteral("Pressão"), edtPressao);
    fe->addRow(QStringLiteral("Pulso"), edtPulso);
    fe->addRow(QStringLiteral("Temperatura"), edtTemperatura);
    fe->addRow(QStringLiteral("HT/HB"), edtHT);
    fe->addRow(QStringLiteral("Observações"), edtObservacoes);
    m_binder->load();

    // the earlier donations
    grdHistorico = new QTableView(this);
    grdHistorico->setObjectName(QStringLiteral("grdHistorico"));
    m_historico = new db::DatasetModel(&m_dados.qrHistoricoTriagem, this);
    m_historico->setColumns({{QStringLiteral("DATADOACAO"), QStringLiteral("Data Doação")},
                             {QStringLiteral("MOTIVODOACAO"), QStringLiteral("Motivo Doação")},
                             {QStringLiteral("NBOLSA"), QStringLiteral("Nº Bolsa")},
                             {QStringLiteral("GRUPOSANGUINEO"), QStringLiteral("G.S.")},
                             {QStringLiteral("TRIAGEM"), QStringLiteral("Triagem")},
                             {QStringLiteral("REJ_TRIAGEM"), QStringLiteral("Rejeição Triagem")},
                             {QStringLiteral("COLETA"), QStringLiteral("Coleta")},
                             {QStringLiteral("REJ_COLETA"), QStringLiteral("Coleta Intercorrência")},
                             {QStringLiteral("SOROLOGIA"), QStringLiteral("Sorologia")},
                             {QStringLiteral("STATUS"), QStringLiteral("Status")},
                             {QStringLiteral("DATALIBERADO"), QStringLiteral("Data Lib.")}});
    grdHistorico->setModel(m_historico);
    configuraGrade(grdHistorico);
    grdHistorico->setFocusPolicy(Qt::NoFocus);
    grdHistorico->setMaximumHeight(150);
    grdHistorico->resizeColumnsToContents();
    // Selects the row that abreHistorico's last() left current, which is the latest earlier
    // donation.
    if (m_dados.qrHistoricoTriagem.isOpen() && m_dados.qrHistoricoTriagem.rowCount() > 0)
        grdHistorico->selectRow(m_dados.qrHistoricoTriagem.currentRow());

    btnSalvar = botao(QStringLiteral("F11 - Salvar"), this, QStringLiteral("btnSalvar"));
    btnDesistir = botao(QStringLiteral("F12 - Desistir"), this, QStringLiteral("btnDesistir"));
    btnSair = botao(QStringLiteral("ALT+F4 - Sair"), this, QStringLiteral("btnSair"));

    auto *direita = new QVBoxLayout;
    direita->addWidget(grpDoador);
    direita->addWidget(grpExame);
    direita->addStretch();
    auto *barra = new QHBoxLayout;
    barra->addWidget(btnSalvar);
    barra->addWidget(btnDesistir);
    barra->addWidget(btnSair);
    direita->addLayout(barra);
    auto *cima = new QHBoxLayout;
    cima->addWidget(scrRespostas, 1);
    cima->addLayout(direita);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(cima, 1);
    lay->addWidget(grdHistorico);
    resize(1180, 760);

    connect(btnSalvar, &QPushButton::clicked, this, &TfrmQuestionario::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmQuestionario::btnDesistirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    enterAsTab();
    // Focus goes to the first answer; with no answers, focus is left where it is.
    if (!respostas.isEmpty())
        respostas.first().campo()->setFocus();
}

TfrmQuestionario::~TfrmQuestionario() = default;

void TfrmQuestionario::montaRespostas()
{
    auto *conteudo = new QWidget(scrRespostas);
    conteudo->setObjectName(QStringLiteral("panRespostas"));
    auto *lay = new QVBoxLayout(conteudo);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    db::Dataset &ds = m_dados.qrRespQuest;
    // Fetching everything makes rowCount complete and makes panel r match dataset row r.
    // respostaAlterada relies on that match.
    if (ds.isOpen())
        ds.fetchAll();
    // A closed dataset produces no panels, and the fieldIndex lookups below are then never used.
    const int linhas = ds.isOpen() ? ds.rowCount() : 0;
    const int nPergunta = ds.fieldIndex(QStringLiteral("DNPERGUNTA"));
    const int descricao = ds.fieldIndex(QStringLiteral("DDESCRICAO"));
    const int tipo = ds.fieldIndex(QStringLiteral("DTIPOPERGUNTA"));
    const int resposta = ds.fieldIndex(QStringLiteral("RESPOSTA"));
    for (int r = 0; r < linhas; ++r) {
        Resposta item;
        auto *painel = new QFrame(conteudo);
        painel->setObjectName(QStringLiteral("panResposta%1").arg(r + 1));
        painel->setFrameShape(QFrame::StyledPanel);
        painel->setFixedHeight(kAlturaPainel);
        auto *h = new QHBoxLayout(painel);
        h->setContentsMargins(4, 1, 4, 1);
        auto *numero = new QLabel(ds.valueAt(r, nPergunta).toString(), painel);
        numero->setMinimumWidth(22);
        numero->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *pergunta = new QLabel(ds.valueAt(r, descricao).toString(), painel);
        pergunta->setWordWrap(true);
        h->addWidget(numero);
        h->addWidget(new QLabel(QStringLiteral("-"), painel));
        h->addWidget(pergunta, 1);
        const QString valor = ds.valueAt(r, resposta).toString();
        // Type "C" gets a Sim/Não combo; any other type gets a free text field of up to 250
        // characters.
        if (ds.valueAt(r, tipo).toString() == QLatin1String("C")) {
            item.lista = new QComboBox(painel);
            item.lista->addItems({QStringLiteral("Sim"), QStringLiteral("Não")});
            // findText returns -1 for a stored answer that is neither Sim nor Não, so the combo
            // starts blank.
            item.lista->setCurrentIndex(item.lista->findText(valor));
            item.lista->setFixedWidth(80);
            // The lambda captures the row r. By the time the user can pick a value, respostas[r]
            // has been appended below.
            connect(item.lista, &QComboBox::activated, this,
                    [this, r](int i) { respostaAlterada(r, respostas[r].lista->itemText(i)); });
        } else {
            item.texto = new QLineEdit(valor, painel);
            item.texto->setMaxLength(250);
            item.texto->setFixedWidth(260);
            // textEdited fires only on user edits, not on the initial text, so loading the answers
            // marks nothing as changed.
            connect(item.texto, &QLineEdit::textEdited, this, [this, r](const QString &t) { respostaAlterada(r, t); });
        }
        item.campo()->setObjectName(QStringLiteral("edtResposta%1").arg(r + 1));
        h->addWidget(item.campo());
        item.painel = painel;
        lay->addWidget(painel);
        respostas << item;
    }
    lay->addStretch();
    scrRespostas->setWidget(conteudo);
    // sixteen answers in view; the others scroll
    scrRespostas->setFixedHeight(kPaineisVisiveis * kAlturaPainel + 2 * scrRespostas->frameWidth());
    // the panel of the focused answer is scrolled into view
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        for (const Resposta &item : std::as_const(respostas))
            if (agora && item.painel->isAncestorOf(agora))
                scrRespostas->ensureWidgetVisible(item.painel, 0, 0);
    });
}

// Example: answer 2 is in edit and answer 5 is typed. Row 2 is posted, row 5 becomes current and
// enters edit, and RESPOSTA takes the value. On a database error the change flag stays unset.
void TfrmQuestionario::respostaAlterada(int linha, const QString &valor)
{
    db::Dataset &ds = m_dados.qrRespQuest;
    try {
        // moving to another answer posts the one being edited, as a data grid does
        if (ds.isEditing() && ds.currentRow() != linha)
            ds.post();
        if (ds.currentRow() != linha)
            ds.setCurrentRow(linha);
        if (!ds.isEditing())
            ds.edit();
        ds.setValue(QStringLiteral("RESPOSTA"), valor);
        m_respostasAlteradas = true;
    } catch (const db::DbError &e) {
        msgAlerta(dbErrorMessage(e, kMsgErroGravarTriagem));
    }
}

// An answer counts as pending once changed, even after it was posted. On the screening row, only
// the exam columns count.
bool TfrmQuestionario::hasPendingEdits() const
{
    if (m_respostasAlteradas || m_dados.qrRespQuest.isEditing())
        return true;
    const db::Dataset &t = m_dados.qrTriagem;
    if (t.isEditing())
        for (const QString &c : colunasExame())
            if (t.isModified(c))
                return true;
    return false;
}

void TfrmQuestionario::btnSalvarClick()
{
    db::Dataset &triagem = m_dados.qrTriagem;
    // With no screening row there is nothing to save, and the window stays open.
    if (!triagem.isOpen() || triagem.rowCount() == 0)
        return;
    // If the exam measures fail their check, the result dialog is never shown.
    if (!m_medidas->verifica())
        return;
    OpcaoResultado opcao = OpcaoResultado::Nenhuma;
    {
        // Scoped so the dialog is destroyed, closing its reason dataset, before the confirmation
        // question.
        TfrmQResultado resultado(triagem, this);
        MostraModal(&resultado);
        opcao = resultado.opcao();
    }
    // If no option was chosen in the dialog, nothing is saved and the window stays open.
    if (opcao == OpcaoResultado::Nenhuma)
        return;
    if (!msgConfirma(QStringLiteral("Deseja realmente salvar informações?")))
        return;
    // Read before the writes and the cancel below, for printing after the commit.
    const int codDoacao = triagem.value(QStringLiteral("CONTROLE")).toInt();
    bool gravado = false;
    try {
        WindowWriteGuard guarda1(DM->Transacao1);
        WindowWriteGuard guarda2(DM->Transacao2);
        if (!triagem.isEditing())
            triagem.edit();
        // The operator and the exit time go into the row before the conditional write, so they are
        // written with the result.
        triagem.setValue(QStringLiteral("OP_TRIAGEM"), DM->CodUsuarioLogado);
        triagem.setValue(QStringLiteral("TRIHRSAI"), DM->HoraServidor());
        // the result, only while no one else screened this donation (held until the commit)
        GravaAlteracoesSe(triagem, ColunasTriagem(), QStringLiteral("STRIAGEM = 'AG'"));
        if (m_dados.qrRespQuest.isEditing())
            m_dados.qrRespQuest.post();
        // the answers first, then the result: a stored result always has its answers
        guarda2.commit();
        guarda1.commit();
        gravado = true;
    } catch (const db::DbError &e) {
        msgAlerta(dbErrorMessage(e, kMsgErroGravarTriagem));
    }
    // Both datasets leave edit whether the save worked or failed.
    triagem.cancel();
    m_dados.qrRespQuest.cancel();
    m_respostasAlteradas = false;
    // Set even after a failed save, so the window closes without the base-class close check.
    m_fechando = true;
    // printed after the commit: a printer that fails never undoes a saved screening
    if (gravado)
        imprime(codDoacao);
    close();
}

// When abre returns false, nothing is printed and no message is shown. Only std::exception is
// caught here.
void TfrmQuestionario::imprime(int codDoacao)
{
    try {
        RelQuestionario rel;
        if (rel.abre(codDoacao))
            rel.imprime(ReportRunner::Device::Printer, this);
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("A triagem foi gravada, mas o questionário não pôde ser impresso.\rErro: ")
                  + QString::fromUtf8(e.what()));
    }
}

void TfrmQuestionario::btnDesistirClick()
{
    // the answers of a new sheet disappear; they are made again next time
    m_dados.qrRespQuest.cancel();
    // Undoes the Transacao2 work, including the answer rows of this sheet.
    DM->Transacao2.rollbackRetaining();
    m_respostasAlteradas = false;
    m_fechando = true;
    close();
}

void TfrmQuestionario::closeEvent(QCloseEvent *e)
{
    // A normal close goes through WindowBase::closeEvent. If that refuses, nothing below runs and
    // every dataset stays as it was.
    if (!m_fechando) {
        WindowBase::closeEvent(e);
        if (!e->isAccepted())
            return;
    } else {
        e->accept();
    }
    // Runs on every accepted close: answer edits are dropped, the history closes, and an active
    // Transacao2 is rolled back.
    m_dados.qrRespQuest.cancel();
    m_dados.qrHistoricoTriagem.close();
    if (DM->Transacao2.isActive())
        DM->Transacao2.rollbackRetaining();
}
