/*
 * Shows one donor's history, one row per donation from the stored procedure P_Historico, with the
 * donor's name, RG and birth date taken from the result. The grid reads qrHistorico through a
 * DatasetModel. Moving the grid's current row moves the dataset's, and each scroll refills the two
 * observation memos, which only administrators see. The context menu item and the Etiqueta button
 * both open the card window for the current row's bag, modally. A card window that is already open
 * is reused.
 */
#include "Historico.h"
#include "core/Ui.h"
#include "Carteiras.h"

#include "core/DataModule.h"
#include "core/Janelas.h"
#include "core/Menu.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "db/DatasetModel.h"

#include <QAction>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Read-only, but unlike a label it can still take focus.
QLineEdit *somenteLeitura(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

QPlainTextEdit *memo(QWidget *parent, const QString &name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    return m;
}

// Shows an open window modally until it closes (it frees itself then).
void mostraModal(QWidget *w)
{
    // Qt ignores a modality change on a visible window, so it is hidden first and shown again.
    w->hide();
    w->setWindowModality(Qt::ApplicationModal);
    w->showNormal();
    w->raise();
    w->activateWindow();
    // The local loop blocks the caller until the window is destroyed; a window that only hides on
    // close would keep it waiting.
    QEventLoop loop;
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TfrmHistorico::TfrmHistorico(QWidget *parent) : WindowBase(parent, Qt::Window), qrHistorico(DM->Transacao1)
{
    setObjectName(QStringLiteral("TfrmHistorico"));
    setWindowTitle(QStringLiteral("Historico do Doador"));
    qrHistorico.setObjectName(QStringLiteral("qrHistorico"));
    // :xCodDoador is bound by abreHistorico before each open.
    qrHistorico.setSelectSql(QStringLiteral("Select * From P_Historico(:xCodDoador)"));

    // the donor
    grpDoador = new QGroupBox(QStringLiteral("Doador"), this);
    edtDoador = somenteLeitura(grpDoador, QStringLiteral("edtDoador"));
    edtRG = somenteLeitura(grpDoador, QStringLiteral("edtRG"));
    edtDataNasc = somenteLeitura(grpDoador, QStringLiteral("edtDataNasc"));
    edtRG->setMaximumWidth(140);
    edtDataNasc->setMaximumWidth(110);
    btnSair = new QPushButton(QStringLiteral("Alt + F4 - Sair"), grpDoador);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnSair->setAutoDefault(false);
    auto *doadorLay = new QHBoxLayout(grpDoador);
    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("Doador"), edtDoador);
    auto *linha2 = new QHBoxLayout;
    linha2->addWidget(edtRG);
    linha2->addSpacing(16);
    linha2->addWidget(new QLabel(QStringLiteral("Data Nasc."), grpDoador));
    linha2->addWidget(edtDataNasc);
    linha2->addStretch();
    campos->addRow(QStringLiteral("RG"), linha2);
    doadorLay->addLayout(campos, 1);
    doadorLay->addWidget(btnSair, 0, Qt::AlignTop);

    // the donations
    grpDoacoes = new QGroupBox(QStringLiteral("Doações"), this);
    grdHistorico = new QTableView(grpDoacoes);
    grdHistorico->setObjectName(QStringLiteral("grdHistorico"));
    // Columns are picked by field name from the procedure's result, in this order, with these
    // titles.
    m_model = new db::DatasetModel(&qrHistorico, this);
    m_model->setColumns({{QStringLiteral("DATADOACAO"), QStringLiteral("Data Doação")},
                         {QStringLiteral("NBOLSA"), QStringLiteral("Nº Bolsa")},
                         {QStringLiteral("MOTIVODOACAO"), QStringLiteral("Motivo Doação")},
                         {QStringLiteral("TRIAGEM"), QStringLiteral("Triagem")},
                         {QStringLiteral("CODREJ_TRIAGEM"), QStringLiteral("Rejeição")},
                         {QStringLiteral("COLETA"), QStringLiteral("Coleta")},
                         {QStringLiteral("CODREJ_COLETA"), QStringLiteral("Intercorrência")},
                         {QStringLiteral("IMUNOHEMATOLOGIA"), QStringLiteral("Imuno.")},
                         {QStringLiteral("GRUPOSANGUINEO"), QStringLiteral("G.S.")},
                         {QStringLiteral("FRACIONAMENTO"), QStringLiteral("Frac.")},
                         {QStringLiteral("SOROLOGIA"), QStringLiteral("Sorologia")},
                         {QStringLiteral("DATALIBERADO"), QStringLiteral("Data Lib.")},
                         {QStringLiteral("STATUS"), QStringLiteral("Status")}});
    grdHistorico->setModel(m_model);
    configuraGrade(grdHistorico);
    grdHistorico->setContextMenuPolicy(Qt::ActionsContextMenu);
    mnuEmitirCarteira = new QAction(QStringLiteral("Emitir Carteira"), grdHistorico);
    mnuEmitirCarteira->setObjectName(QStringLiteral("mnuEmitirCarteira"));
    grdHistorico->addAction(mnuEmitirCarteira);
    auto *doacoesLay = new QVBoxLayout(grpDoacoes);
    doacoesLay->addWidget(grdHistorico);

    // observations, for administrators only
    grpObservacoes = new QGroupBox(QStringLiteral("Observações"), this);
    grpObservacoes->setObjectName(QStringLiteral("grpObservacoes"));
    memObservacoes = memo(grpObservacoes, QStringLiteral("memObservacoes"));
    memObservacoes2 = memo(grpObservacoes, QStringLiteral("memObservacoes2"));
    btnEtiqueta = new QPushButton(QStringLiteral("Etiqueta"), grpObservacoes);
    btnEtiqueta->setObjectName(QStringLiteral("btnEtiqueta"));
    btnEtiqueta->setAutoDefault(false);
    auto *obsLay = new QHBoxLayout(grpObservacoes);
    obsLay->addWidget(memObservacoes, 1);
    obsLay->addWidget(memObservacoes2, 1);
    obsLay->addWidget(btnEtiqueta, 0, Qt::AlignTop);
    grpObservacoes->setMaximumHeight(120);
    // Only visibility depends on the role: the memos are still filled for every user.
    grpObservacoes->setVisible(DM->usuarioAdministrador());

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grpDoador);
    lay->addWidget(grpDoacoes, 1);
    lay->addWidget(grpObservacoes);
    resize(1020, 520);

    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(mnuEmitirCarteira, &QAction::triggered, this, &TfrmHistorico::EmitirCarteiraClick);
    // The menu item and the button share one slot, and both act on the current row.
    connect(btnEtiqueta, &QPushButton::clicked, this, &TfrmHistorico::EmitirCarteiraClick);
    connect(grdHistorico->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) {
                // Only a real change of row moves the dataset, so a row that is already current is
                // not set again.
                if (i.isValid() && i.row() != qrHistorico.currentRow())
                    qrHistorico.setCurrentRow(i.row());
            });
    connect(&qrHistorico, &db::Dataset::afterScroll, this, &TfrmHistorico::mostraLinha);
    // Date formats are set after every open, and only for the date fields the result actually has.
    connect(&qrHistorico, &db::Dataset::afterOpen, this, [this] {
        for (const char *f : {"DATADOACAO", "DATALIBERADO", "DATANASC"})
            if (qrHistorico.fieldIndex(QLatin1String(f)) >= 0)
                qrHistorico.field(QLatin1String(f)).displayFormat = QStringLiteral("dd/MM/yyyy");
    });
}

TfrmHistorico::~TfrmHistorico()
{
    qrHistorico.close();
}

QWidget *TfrmHistorico::cria(QWidget *owner, const MenuCommand &command)
{
    auto *w = new TfrmHistorico(owner);
    // A missing or non-numeric option converts to 0, and the history then opens for that code.
    w->abreHistorico(command.option.toInt());
    return w;
}

void TfrmHistorico::abreHistorico(int codDoador)
{
    try {
        qrHistorico.close();
        qrHistorico.setParam(QStringLiteral("xCodDoador"), codDoador);
        qrHistorico.open();
    } catch (const std::exception &e) {
        // On failure the message is shown and the donor fields keep their previous text.
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // the donor's data are on every line
    const bool vazio = qrHistorico.isEmpty();
    // An empty result blanks the donor fields; otherwise the current row after open supplies them.
    edtDoador->setText(vazio ? QString() : qrHistorico.value(QStringLiteral("DOADOR")).toString());
    edtRG->setText(vazio ? QString() : qrHistorico.value(QStringLiteral("RG")).toString());
    edtDataNasc->setText(vazio ? QString() : qrHistorico.text(QStringLiteral("DATANASC")));
    grdHistorico->resizeColumnsToContents();
    if (!vazio)
        grdHistorico->selectRow(0);
    // Called directly so the memos are also cleared when the result is empty and no row gets
    // selected.
    mostraLinha();
}

void TfrmHistorico::mostraLinha()
{
    // No open query, no rows or no current row blanks both memos.
    const bool linha = qrHistorico.isOpen() && qrHistorico.rowCount() > 0 && qrHistorico.currentRow() >= 0;
    memObservacoes->setPlainText(linha ? qrHistorico.value(QStringLiteral("OBSERVACOES")).toString() : QString());
    memObservacoes2->setPlainText(linha ? qrHistorico.value(QStringLiteral("OBSERVACOES2")).toString() : QString());
}

void TfrmHistorico::EmitirCarteiraClick()
{
    if (!qrHistorico.isOpen() || qrHistorico.isEmpty())
        return;
    const QVariant nb = qrHistorico.value(QStringLiteral("NBOLSA"));
    // A null bag number is passed as "0"; the card window filters on whatever text it gets.
    const QString bolsa = nb.isNull() ? QStringLiteral("0") : QString::number(nb.toInt());
    // windowSlot finds an existing card window by its object name; qobject_cast gives null if
    // there is none or another type is there.
    if (auto *w = qobject_cast<TfrmCarteiras *>(windowSlot(QStringLiteral("TfrmCarteiras")))) {
        // already open from the menu: filter it and bring it forward, modal over this one
        w->filtraBolsa(bolsa);
        mostraModal(w);
        return;
    }
    // Otherwise the registry creates a card window with the bag as its option, and cria starts it
    // filtered on that bag.
    openWindow(QStringLiteral("TfrmCarteiras"), this, OpenMode::Modal, bolsa);
}
