/*
 * Runs the haematological screening window: a list of donations whose TRIAGEM_HEMATOLOGICA is 'N'
 * and, for the chosen one, a form for the donor's physical measures. Both views sit on one
 * QStackedWidget and read the same dataset on Transacao1: the grid through a DatasetModel and the
 * form through a DataBinder and a MedidasBinder on its current row. Saving sets the flag to 'S'
 * and records the operator, then writes the changed columns only while the flag is still 'N' and
 * commits. The edit is then cancelled and the list reloaded, so a donor already recorded by
 * another station drops out.
 */
#include "TriagemHema.h"
#include "ApoioTriagem.h"
#include "TriagemBanco.h"

#include "core/DataBinding.h"
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"
#include "db/WriteGuard.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// This is asked before every save. Answering no returns with the typed values still in the form.
const QString kMsgConfirmaHema = QStringLiteral(
    "Atenção! Os dados lançados estão corretos, favor revisar antes de salvar.\rDeseja realmente registrar?");

// A button of the data view: reached by Tab and run by Enter or Space (the window binds no key to it).
QPushButton *botaoDados(const QString &texto, int tag, QWidget *parent, const QString &nome)
{
    // With Tab-only focus, a click on the button does not take focus from the field being typed
    // in. Auto-default lets Enter run the button once Tab has reached it.
    QPushButton *b = botaoComando(texto, tag, parent, nome);
    b->setFocusPolicy(Qt::TabFocus);
    b->setAutoDefault(true);
    return b;
}
} // namespace

// The dataset runs on Transacao1, the same transaction the save's WindowWriteGuard covers, so the
// form's edit and the update share it.
TfrmTriagemHema::TfrmTriagemHema(QWidget *parent) : WindowBase(parent), qrTriagemHematologica(DM->Transacao1)
{
    setObjectName(QStringLiteral("TfrmTriagemHema"));
    setWindowTitle(QStringLiteral("Triagem Hematológica"));
    qrTriagemHematologica.setObjectName(QStringLiteral("qrTriagemHematologica"));
    qrTriagemHematologica.setSelectSql(QStringLiteral(
        "select d.CONTROLE, d.DATADOACAO, d.HORADOACAO, d.CODDOADOR, p.NOME, d.PESO, d.ALTURA, d.TEMPERATURA, "
        "d.PULSO, d.HT, d.PRESSAO, d.OBSERVACOES, d.STATUS, m.DESCRICAO as MOTIVODOACAO, d.TRIAGEM_HEMATOLOGICA, "
        "d.ID_USUARIO_HEMA from DOACOES d join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
        "left join MOTIVODOACAO m on m.CONTROLE = d.CODMOTIVODOACAO "
        "where d.TRIAGEM_HEMATOLOGICA = 'N' order by d.DATADOACAO, d.HORADOACAO, d.CONTROLE"));
    // Naming DOACOES with key CONTROLE gives GravaAlteracoesSe the table it updates and the key
    // column it matches on.
    qrTriagemHematologica.setTable(QStringLiteral("DOACOES"), {QStringLiteral("CONTROLE")});
    // The hour is shown as hours and minutes. The format is set again after every open, and each
    // refresh reopens the dataset.
    connect(&qrTriagemHematologica, &db::Dataset::afterOpen, this, [this] {
        qrTriagemHematologica.field(QStringLiteral("HORADOACAO")).displayFormat = QStringLiteral("HH:mm");
    });
    watchDataset(&qrTriagemHematologica);

    pages = new QStackedWidget(this);

    // list view
    panLista = new QWidget(pages);
    auto *ll = new QVBoxLayout(panLista);
    grdTriagem = new QTableView(panLista);
    grdTriagem->setObjectName(QStringLiteral("grdTriagem"));
    m_model = new db::DatasetModel(&qrTriagemHematologica, this);
    // The grid shows only these four columns. The measures are reached through the form, not the
    // grid.
    m_model->setColumns({{QStringLiteral("DATADOACAO"), QStringLiteral("Data")},
                         {QStringLiteral("HORADOACAO"), QStringLiteral("Hora")},
                         {QStringLiteral("NOME"), QStringLiteral("Doador")},
                         {QStringLiteral("MOTIVODOACAO"), QStringLiteral("Tipo Doação")}});
    grdTriagem->setModel(m_model);
    configuraGrade(grdTriagem);
    // The indexes follow setColumns: 0 is Data, 1 is Hora, 2 is Doador. Tipo Doação keeps the
    // grid's width.
    grdTriagem->horizontalHeader()->resizeSection(0, 90);
    grdTriagem->horizontalHeader()->resizeSection(1, 60);
    grdTriagem->horizontalHeader()->resizeSection(2, 360);
    auto *barraLista = new QHBoxLayout;
    btnAtualizar = botaoComando(QStringLiteral("F2 - Atualizar"), 2, panLista, QStringLiteral("btnAtualizar"));
    btnSair = botaoComando(QStringLiteral("Sair"), 2, panLista, QStringLiteral("btnSair"));
    barraLista->addWidget(btnAtualizar);
    barraLista->addStretch();
    barraLista->addWidget(btnSair);
    ll->addWidget(grdTriagem, 1);
    ll->addLayout(barraLista);
    pages->addWidget(panLista);

    // data view
    panDados = new QWidget(pages);
    auto *ld = new QVBoxLayout(panDados);
    lblDoador = new QLabel(panDados);
    lblDoador->setObjectName(QStringLiteral("lblDoador"));
    QFont fd = lblDoador->font();
    fd.setPointSize(18);
    fd.setBold(true);
    lblDoador->setFont(fd);
    lblDoador->setWordWrap(true);
    ld->addWidget(lblDoador);
    grpExame = new QGroupBox(QStringLiteral("Exame Físico"), panDados);
    auto *g = new QGridLayout(grpExame);
    m_binder = new DataBinder(qrTriagemHematologica, this);
    m_medidas = new MedidasBinder(qrTriagemHematologica, this);
    // The shared builder receives both binders, so each field is tied to its column. m_medidas
    // also checks the measures when saving.
    const CamposExameFisico exame = CriaCamposExameFisico(grpExame, m_binder, m_medidas);
    edtPeso = exame.peso;
    edtAltura = exame.altura;
    edtPressao = exame.pressao;
    edtPulso = exame.pulso;
    edtTemperatura = exame.temperatura;
    edtHT = exame.ht;
    edtObservacoes = exame.observacoes;
    const QList<QPair<QString, QLineEdit *>> campos = {
        {QStringLiteral("Peso"), edtPeso},       {QStringLiteral("Altura"), edtAltura},
        {QStringLiteral("Pressão"), edtPressao}, {QStringLiteral("Pulso"), edtPulso},
        {QStringLiteral("Temperatura"), edtTemperatura}, {QStringLiteral("HT/HB"), edtHT}};
    // Each measure gets its own column, with its label on row 0 and its edit on row 1. Observações
    // spans all six columns on rows 2 and 3.
    for (int i = 0; i < campos.size(); ++i) {
        auto *rotulo = new QLabel(campos[i].first, grpExame);
        rotulo->setBuddy(campos[i].second);
        g->addWidget(rotulo, 0, i);
        g->addWidget(campos[i].second, 1, i);
    }
    g->addWidget(new QLabel(QStringLiteral("Observações"), grpExame), 2, 0, 1, 6);
    g->addWidget(edtObservacoes, 3, 0, 1, 6);
    ld->addWidget(grpExame);
    ld->addStretch();
    auto *barraDados = new QHBoxLayout;
    btnSalvar = botaoDados(QStringLiteral("F11 - Salvar"), 0, panDados, QStringLiteral("btnSalvar"));
    btnDesistir = botaoDados(QStringLiteral("F12 -Desistir"), 0, panDados, QStringLiteral("btnDesistir"));
    barraDados->addStretch();
    barraDados->addWidget(btnSalvar);
    barraDados->addWidget(btnDesistir);
    ld->addLayout(barraDados);
    pages->addWidget(panDados);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pages);
    resize(760, 460);

    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmTriagemHema::btnAtualizarClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmTriagemHema::btnSalvarClick);
    connect(btnDesistir, &QPushButton::clicked, this, &TfrmTriagemHema::btnDesistirClick);
    connect(grdTriagem, &QTableView::doubleClicked, this, &TfrmTriagemHema::abreDoacao);
    // The grid moves the dataset row only when the two differ and no edit is pending. Selecting in
    // the grid therefore cannot jump away from an open edit.
    connect(grdTriagem->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        if (i.isValid() && i.row() != qrTriagemHematologica.currentRow() && !qrTriagemHematologica.isEditing())
            qrTriagemHematologica.setCurrentRow(i.row());
    });
    bindKey(Qt::Key_F2, btnAtualizar);
    enterAsTab();
    grdTriagem->installEventFilter(this); // after Enter-as-Tab: Enter on the grid opens the donation

    pages->setCurrentWidget(panLista);
    // The window opens on the list, loaded at once.
    btnAtualizarClick();
}

TfrmTriagemHema::~TfrmTriagemHema()
{
    // Any pending edit is dropped before closing, so destroying the window writes nothing.
    qrTriagemHematologica.cancel();
    qrTriagemHematologica.close();
}

bool TfrmTriagemHema::emLista() const { return pages->currentWidget() == panLista; }

void TfrmTriagemHema::btnAtualizarClick()
{
    try {
        // Closing then opening runs the select again, so donations recorded elsewhere drop out and
        // new ones appear. On failure only the alert is shown and no row is selected.
        qrTriagemHematologica.close();
        qrTriagemHematologica.open();
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
        return;
    }
    // The first row, the oldest donation, is selected so that Enter opens it at once.
    if (qrTriagemHematologica.rowCount() > 0)
        grdTriagem->selectRow(0);
}

void TfrmTriagemHema::mostraLista()
{
    pages->setCurrentWidget(panLista);
    grdTriagem->setFocus();
    // The list is reloaded every time the window returns to it, after a save or after giving up.
    btnAtualizarClick();
}

void TfrmTriagemHema::abreDoacao()
{
    db::Dataset &ds = qrTriagemHematologica;
    // Without a current row there is nothing to open, so Enter on an empty grid does nothing.
    if (!ds.isOpen() || ds.rowCount() == 0 || ds.currentRow() < 0)
        return;
    lblDoador->setText(ds.value(QStringLiteral("NOME")).toString());
    // The binders copy the current dataset row, the one the grid selected, into the fields.
    m_binder->load();
    m_medidas->load();
    pages->setCurrentWidget(panDados);
    // Typing starts in the HT/HB field.
    edtHT->setFocus();
}

void TfrmTriagemHema::btnSalvarClick()
{
    db::Dataset &ds = qrTriagemHematologica;
    // Saving acts only from the data view and only with an open dataset that has rows. This keeps
    // stray clicks on the list from writing.
    if (emLista() || !ds.isOpen() || ds.rowCount() == 0)
        return;
    // The measures are checked before the confirmation is asked. A failed check leaves the form
    // open with the values as typed.
    if (!m_medidas->verifica())
        return;
    if (!msgConfirma(kMsgConfirmaHema))
        return;
    try {
        // Only guard.commit() makes the update permanent. A throw before it skips the commit.
        WindowWriteGuard guard(DM->Transacao1);
        if (!ds.isEditing())
            ds.edit();
        // The flag and the operator are set in the edit so that they count as modified and
        // GravaAlteracoesSe writes them with the measures.
        ds.setValue(QStringLiteral("TRIAGEM_HEMATOLOGICA"), QStringLiteral("S"));
        ds.setValue(QStringLiteral("ID_USUARIO_HEMA"), DM->CodUsuarioLogado);
        // another station may have recorded this donor meanwhile
        GravaAlteracoesSe(ds, ColunasTriagemHematologica(), QStringLiteral("TRIAGEM_HEMATOLOGICA = 'N'"));
        guard.commit();
    } catch (const db::DbError &e) {
        msgAlerta(dbErrorMessage(e, QStringLiteral("Erro: ") + e.text()));
    }
    // The edit is cancelled whether the save succeeded or not: the row was either written or
    // refused. The reload then shows what the database holds.
    ds.cancel();
    mostraLista();
}

void TfrmTriagemHema::btnDesistirClick()
{
    if (emLista())
        return;
    // Giving up drops the edit and closes the dataset. mostraLista reopens it.
    qrTriagemHematologica.cancel();
    qrTriagemHematologica.close();
    mostraLista();
}

bool TfrmTriagemHema::eventFilter(QObject *o, QEvent *e)
{
    if (o == grdTriagem && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Only a bare Enter or keypad Enter opens the donation. With Shift, Ctrl or Alt held, the
        // key goes on to the base filter.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier)) {
            abreDoacao();
            // Returning true consumes the key, so Enter-as-Tab does not also move focus off the
            // grid.
            return true;
        }
    }
    return WindowBase::eventFilter(o, e);
}

void TfrmTriagemHema::closeEvent(QCloseEvent *e)
{
    // The base class decides first. If it refuses the close, the dataset and any edit are left as
    // they were.
    WindowBase::closeEvent(e);
    if (!e->isAccepted())
        return;
    qrTriagemHematologica.cancel();
    qrTriagemHematologica.close();
}
