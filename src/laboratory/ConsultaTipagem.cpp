/*
 * Lists the donors who have a donation of a chosen blood group and Rh factor, and opens the person
 * window on one of them. The two combos are filled once in the constructor from lookup datasets of
 * DM, each item holding its CONTROLE as data. btnApresentarClick binds those two values as the
 * xGrupo and xFatorRH parameters and reopens qrConsulta, which a DatasetModel shows in the grid.
 * The grid's current row is copied into the dataset, so abrePaciente, reached by a double-click or
 * by Enter through eventFilter, reads the CONTROLE of the row the user sees.
 */
#include "ConsultaTipagem.h"
#include "Permissao.h"

#include "core/DataModule.h"
#include "core/Janelas.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"
#include "reception/Paciente.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Each item shows DESCRICAO and carries CONTROLE as its data, the value btnApresentarClick later
// binds as a query parameter; a closed list leaves the combo empty.
void preencheLista(QComboBox *c, db::Dataset &lista)
{
    c->clear();
    if (!lista.isOpen())
        return;
    lista.fetchAll();
    const int k = lista.fieldIndex(QStringLiteral("CONTROLE")), d = lista.fieldIndex(QStringLiteral("DESCRICAO"));
    for (int r = 0; r < lista.rowCount(); ++r)
        c->addItem(lista.valueAt(r, d).toString(), lista.valueAt(r, k).toInt());
    // No item is chosen at first, so btnApresentarClick refuses to run until the user picks both a
    // group and a factor.
    c->setCurrentIndex(-1);
}

// The person window with its "Matricula" search filled in; the user starts the search.
void preparaBusca(TfrmPaciente *p, int matricula)
{
    p->rbMatricula->setChecked(true);
    p->edtLocMatricula->setText(QString::number(matricula));
    p->edtLocMatricula->setFocus();
}
} // namespace

TfrmConsultaTipagem::TfrmConsultaTipagem(QWidget *parent) : WindowBase(parent), qrConsulta(DM->Transacao2)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmConsultaTipagem"));
    setWindowTitle(QStringLiteral("Consulta de Pacientes por ImunoHematologia"));
    qrConsulta.setObjectName(QStringLiteral("qrConsulta"));
    // Donations are tested with exists rather than joined, so a donor with several donations of
    // that group and Rh still comes out as a single row; only rows with Doador = 'S' are listed.
    qrConsulta.setSelectSql(QStringLiteral(
        "select p.Controle, p.Nome as Doador, p.DDD, p.Celular, p.Telefone1, p.Telefone2, p.Reconvocavel, "
        "p.DataLiberado from PacienteDoador p where p.Doador = 'S' and exists (select 1 from Doacoes d "
        "where d.CodDoador = p.Controle and d.GrupoSanguineo = :xGrupo and d.FatorRH = :xFatorRH) "
        "order by p.Nome"));

    cboGrupo = new QComboBox(this);
    cboGrupo->setObjectName(QStringLiteral("cboGrupo"));
    cboFatorRH = new QComboBox(this);
    cboFatorRH->setObjectName(QStringLiteral("cboFatorRH"));
    // Filled only here: the combos are not refreshed while this window stays open.
    preencheLista(cboGrupo, DM->qrCboGrupoSanguineo);
    preencheLista(cboFatorRH, DM->qrCboFatorRH);
    btnApresentar = new QPushButton(QStringLiteral("Apresentar"), this);
    btnApresentar->setObjectName(QStringLiteral("btnApresentar"));
    btnApresentar->setAutoDefault(true);
    btnSair = botaoComando(QStringLiteral("ALT+F4 - Sair"), 2, this, QStringLiteral("btnSair"));
    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Grupo Sanguineo"), this));
    topo->addWidget(cboGrupo);
    topo->addSpacing(12);
    topo->addWidget(new QLabel(QStringLiteral("Fator RH"), this));
    topo->addWidget(cboFatorRH);
    topo->addSpacing(12);
    topo->addWidget(btnApresentar);
    topo->addStretch();
    topo->addWidget(btnSair);

    grdDoadores = new QTableView(this);
    grdDoadores->setObjectName(QStringLiteral("grdDoadores"));
    m_model = new db::DatasetModel(&qrConsulta, this);
    m_model->setColumns({{QStringLiteral("CONTROLE"), QStringLiteral("Matricula")},
                         {QStringLiteral("DOADOR"), QStringLiteral("Doador")},
                         {QStringLiteral("DDD"), QStringLiteral("DDD")},
                         {QStringLiteral("CELULAR"), QStringLiteral("Celular")},
                         {QStringLiteral("TELEFONE1"), QStringLiteral("Tel. 1")},
                         {QStringLiteral("TELEFONE2"), QStringLiteral("Tel. 2")},
                         {QStringLiteral("RECONVOCAVEL"), QStringLiteral("Rec.")},
                         {QStringLiteral("DATALIBERADO"), QStringLiteral("Data Liberado")}});
    grdDoadores->setModel(m_model);
    configuraGrade(grdDoadores);
    grdDoadores->verticalHeader()->setDefaultSectionSize(22);
    // Seven widths for eight columns: the last one, Data Liberado, keeps the header's default
    // width.
    const int larguras[] = {80, 330, 45, 110, 110, 110, 45};
    for (int i = 0; i < 7; ++i)
        grdDoadores->horizontalHeader()->resizeSection(i, larguras[i]);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(topo);
    lay->addWidget(grdDoadores, 1);
    resize(980, 520);
    setTabOrder(cboGrupo, cboFatorRH);
    setTabOrder(cboFatorRH, btnApresentar);
    setTabOrder(btnApresentar, grdDoadores);

    connect(btnApresentar, &QPushButton::clicked, this, &TfrmConsultaTipagem::btnApresentarClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(grdDoadores, &QTableView::doubleClicked, this, &TfrmConsultaTipagem::abrePaciente);
    // Keeps the dataset's current row on the grid's current row, so value() in abrePaciente reads
    // the donor the user selected; a row that is already current is not set again.
    connect(grdDoadores->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        if (i.isValid() && i.row() != qrConsulta.currentRow())
            qrConsulta.setCurrentRow(i.row());
    });
    enterAsTab();
    // Return and Enter pressed on the grid reach eventFilter here, which opens the person window.
    grdDoadores->installEventFilter(this);
    cboGrupo->setFocus();
}

TfrmConsultaTipagem::~TfrmConsultaTipagem() { qrConsulta.close(); }

void TfrmConsultaTipagem::btnApresentarClick()
{
    // An index of -1 is the state preencheLista leaves; focus returns to the combo still missing
    // its choice.
    if (cboGrupo->currentIndex() < 0) {
        msgAviso(QStringLiteral("Selecione o Grupo Sanguineo!"));
        cboGrupo->setFocus();
        return;
    }
    if (cboFatorRH->currentIndex() < 0) {
        msgAviso(QStringLiteral("Selecione o Fator RH!"));
        cboFatorRH->setFocus();
        return;
    }
    try {
        // The previous result is closed first; if any later step throws, the database's text is
        // shown and qrConsulta stays closed.
        qrConsulta.close();
        qrConsulta.setParam(QStringLiteral("xGrupo"), cboGrupo->currentData().toInt());
        qrConsulta.setParam(QStringLiteral("xFatorRH"), cboFatorRH->currentData().toInt());
        qrConsulta.open();
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
        return;
    }
    if (qrConsulta.isEmpty()) {
        msgAviso(QStringLiteral("Não ha dados para apresentar!"));
        return;
    }
    // The first donor is selected and the grid focused, so Enter opens that donor at once.
    grdDoadores->selectRow(0);
    grdDoadores->setFocus();
}

void TfrmConsultaTipagem::abrePaciente()
{
    // Nothing to open before a query has been run or when it returned no rows.
    if (!qrConsulta.isOpen() || qrConsulta.isEmpty())
        return;
    const QModelIndex atual = grdDoadores->currentIndex();
    if (atual.isValid())
        qrConsulta.setCurrentRow(atual.row());
    const int matricula = qrConsulta.value(QStringLiteral("CONTROLE")).toInt();
    const QString janela = QStringLiteral("TfrmPaciente");
    // Without permission for the person window nothing is opened.
    if (!verificaPermissaoJanela(janela))
        return;
    if (auto *aberta = qobject_cast<TfrmPaciente *>(windowSlot(janela))) {
        // already open from the menu: brought forward with the search filled in
        preparaBusca(aberta, matricula);
        openWindow(janela, this, OpenMode::Modal);
        return;
    }
    // Posted with a delay of zero before openWindow, this runs only once control returns to the
    // event loop, and then looks the slot up again: if a TfrmPaciente is there its search is
    // filled, otherwise nothing happens. With this window as context, it is dropped if this window
    // is destroyed first.
    QTimer::singleShot(0, this, [janela, matricula] {
        if (auto *p = qobject_cast<TfrmPaciente *>(windowSlot(janela)))
            preparaBusca(p, matricula);
    });
    openWindow(janela, this, OpenMode::Modal);
}

bool TfrmConsultaTipagem::eventFilter(QObject *watched, QEvent *event)
{
    // Return and Enter on the grid are consumed here and do not reach the base class; every other
    // key and object goes on to WindowBase.
    if (watched == grdDoadores && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            abrePaciente();
            return true;
        }
    }
    return WindowBase::eventFilter(watched, event);
}
