/*
 * Runs the autoclaving window: pick a discard date, list the units that sqlAutoclave returns for
 * it, then stamp them all as one batch. mostraDados reads into local lists and fills the grid,
 * m_lote, m_data and m_instante only when rows came back. The stamp instant is read from the
 * server clock at listing time and shown to the user. autoclava passes that same batch, date and
 * instant to Autoclava inside guardedWrite, and limpa resets the window after a success, so a new
 * listing is needed before another run.
 */
#include "Autoclave.h"
#include "EstoqueBanco.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "core/Funcoes.h"
#include "db/Query.h"
#include "db/Log.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace estoque;

TfrmAutoclave::TfrmAutoclave(QWidget *parent) : WindowBase(parent)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmAutoclave"));
    setWindowTitle(QStringLiteral("Autoclavação"));
    auto *lay = new QVBoxLayout(this);
    auto *topo = new QGridLayout;
    // The date starts at the system date held by DM.
    dtDescarte = new QDateEdit(DM->DataSistema, this);
    dtDescarte->setObjectName(QStringLiteral("dtDescarte"));
    dtDescarte->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtDescarte->setCalendarPopup(true);
    btnMostrar = botaoComando(QStringLiteral("Mostrardados"), 1, this, QStringLiteral("btnMostrar"));
    btnAutoclavar = botaoComando(QStringLiteral("Autoclavar"), 0, this, QStringLiteral("btnAutoclavar"));
    topo->addWidget(new QLabel(QStringLiteral("Dta Descarte:"), this), 0, 0);
    topo->addWidget(dtDescarte, 0, 1);
    topo->addWidget(btnMostrar, 0, 2);
    topo->addWidget(btnAutoclavar, 0, 3);
    // Each information row has its caption in column 0 and a value label spanning columns 1 to 3.
    // The value label is returned so limpa and mostraDados can set it.
    auto rotulo = [&](const QString &texto, const QString &nome, int linha) {
        topo->addWidget(new QLabel(texto, this), linha, 0);
        auto *l = new QLabel(QStringLiteral("-"), this);
        l->setObjectName(nome);
        topo->addWidget(l, linha, 1, 1, 3);
        return l;
    };
    lblSetor = rotulo(QStringLiteral("Setor:"), QStringLiteral("lblSetor"), 1);
    lblDataHora = rotulo(QStringLiteral("Data/Hora Recepção:"), QStringLiteral("lblDataHora"), 2);
    lblResponsavel = rotulo(QStringLiteral("Responsável:"), QStringLiteral("lblResponsavel"), 3);
    // The empty fifth column takes the extra width, keeping the controls packed to the left.
    topo->setColumnStretch(4, 1);
    lay->addLayout(topo);

    mdAutoclave = new QStandardItemModel(0, 5, this);
    mdAutoclave->setHorizontalHeaderLabels({QStringLiteral("Doação"), QStringLiteral("Bolsa"), QStringLiteral("Iniciais"),
                                            QStringLiteral("Estoque"), QStringLiteral("Produto")});
    grdBolsas = new QTableView(this);
    grdBolsas->setObjectName(QStringLiteral("grdBolsas"));
    grdBolsas->setModel(mdAutoclave);
    configuraGrade(grdBolsas);
    lay->addWidget(grdBolsas, 1);
    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Total de Bolsas"), this));
    lblTotal = new QLabel(QStringLiteral("0"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    barra->addWidget(lblTotal);
    barra->addStretch();
    btnSair = botaoComando(QStringLiteral("Alt + F4 - Sair"), 1, this, QStringLiteral("btnSair"));
    barra->addWidget(btnSair);
    lay->addLayout(barra);
    resize(640, 460);

    connect(btnMostrar, &QPushButton::clicked, this, &TfrmAutoclave::mostraDados);
    connect(btnAutoclavar, &QPushButton::clicked, this, &TfrmAutoclave::autoclava);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    enterAsTab();
    limpa();
}

TfrmAutoclave::~TfrmAutoclave() = default;

void TfrmAutoclave::limpa()
{
    // The batch and its instant are cleared, so autoclava refuses until mostraDados lists again.
    mdAutoclave->removeRows(0, mdAutoclave->rowCount());
    m_lote.clear();
    m_instante = {};
    btnAutoclavar->setEnabled(false);
    btnMostrar->setEnabled(true);
    for (QLabel *l : {lblSetor, lblDataHora, lblResponsavel})
        l->setText(QStringLiteral("-"));
    lblTotal->setText(QStringLiteral("0"));
}

void TfrmAutoclave::mostraDados()
{
    const QDate dia = dtDescarte->date();
    // The rows are built in locals first, so a failed or empty read leaves the grid and the last
    // batch untouched.
    QList<QList<QStandardItem *>> linhas;
    QList<BolsaAutoclave> lote;
    try {
        db::Query q(DM->Transacao1, sqlAutoclave());
        q.bind(QStringLiteral("xData"), dia);
        for (q.open(); !q.eof(); q.next()) {
            // Each unit keeps its stock code and the unit holding it, in the same order as the
            // grid rows.
            lote << BolsaAutoclave {q.value(QStringLiteral("CODESTOQUE")).toInt(),
                                    q.value(QStringLiteral("ID_UND_TRANSF")).toInt()};
            linhas << QList<QStandardItem *> {
                new QStandardItem(q.value(QStringLiteral("DATADOACAO")).toDate().toString(QStringLiteral("dd/MM/yyyy"))),
                new QStandardItem(q.value(QStringLiteral("NBOLSA")).toString()),
                new QStandardItem(IniciaisdoNome(q.value(QStringLiteral("NOME")).toString())),
                new QStandardItem(q.value(QStringLiteral("CODESTOQUE")).toString()),
                new QStandardItem(q.value(QStringLiteral("DESCRICAO")).toString())};
        }
    } catch (const db::DbError &e) {
        // The error is logged with its database text before the user sees the alert.
        qCWarning(lcDb) << "autoclave list:" << e.text();
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // An empty result only warns, and any earlier listing stays in place.
    if (linhas.isEmpty()) {
        msgAviso(QStringLiteral("Não há dados para apresentar!"));
        return;
    }
    // The new items are handed to the model, which owns them once appended.
    mdAutoclave->removeRows(0, mdAutoclave->rowCount());
    for (const auto &l : linhas)
        mdAutoclave->appendRow(l);
    m_lote = lote;
    m_data = dia;
    lblTotal->setText(QString::number(lote.size()));
    // The instant is read once here from the server time and reused by autoclava. The stamp
    // written is therefore the instant shown, not the moment of the click.
    m_instante = instanteAutoclave(DM->DataHoraServidor());
    lblSetor->setText(QStringLiteral("Autoclavação"));
    lblDataHora->setText(textoInstante(m_instante));
    lblResponsavel->setText(DM->usuarioLogado());
    // Mostrar stays disabled after listing until limpa runs after a successful autoclaving.
    btnAutoclavar->setEnabled(true);
    btnMostrar->setEnabled(false);
}

void TfrmAutoclave::autoclava()
{
    // Without a listed batch and its instant there is nothing to stamp.
    if (m_lote.isEmpty() || !m_instante.isValid())
        return;
    if (!msgConfirma(QStringLiteral("Atenção! Deseja realmente processar Autoclavação?")))
        return;
    const QDateTime instante = m_instante;
    const int op = DM->CodUsuarioLogado;
    // When the write fails, the listing and the buttons stay as they are, so Autoclavar can be
    // pressed again on the same batch.
    if (!guardedWrite(DM->Transacao1, QStringLiteral("Erro ao gravar no banco de dados!"),
                      [&] { Autoclava(DM->Transacao1, m_lote, m_data, instante, op); }))
        return;
    msgAviso(QStringLiteral("Operação realizada com sucesso!"));
    limpa();
}
