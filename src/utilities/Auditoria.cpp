/*
 * Shows the audit trail of one bag. The constructor builds the bag number field, an eight-column
 * read-only grid and the Localizar, Imprimir and Sair buttons, with F2 and F8 bound to the first
 * two. btnLocalizarClick turns the typed or scanned text into a number, loads the trail with
 * leTrilha on DM->Transacao2 into m_trilha, and fills the label and the grid from it.
 * btnImprimirClick sends that same m_trilha to the "TrilhaAuditoria" report through an in-memory
 * pipeline. Imprimir is enabled only after a search that found a donation, and it is disabled
 * again on any edit of the number.
 */
#include "Auditoria.h"

#include "core/DataModule.h"
#include "core/LeituraBolsa.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "core/Ui.h"
#include "db/Log.h"
#include "reports/DataRel.h"
#include "reportengine/ReportPipeline.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Shown when the search finds no donation for the number, that is, when codDoacao stays 0. The
// header also exports it.
const QString kMsgBolsaSemTrilha = QStringLiteral("Bolsa não encontrada!");

TfrmAuditoria::TfrmAuditoria(QWidget *parent) : WindowBase(parent)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmAuditoria"));
    setWindowTitle(QStringLiteral("Trilha de Auditoria"));

    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Bolsa Coleta"), this));
    edtBolsa = new QLineEdit(this);
    edtBolsa->setObjectName(QStringLiteral("edtBolsa"));
    // The validator limits typed input to whole numbers from 0 to 999999999.
    edtBolsa->setValidator(new QIntValidator(0, 999999999, edtBolsa));
    aceitaIdentificacaoBolsa(edtBolsa);
    edtBolsa->setMaximumWidth(200);
    topo->addWidget(edtBolsa);
    btnLocalizar = botaoComando(QStringLiteral("F2 - Localizar"), -1, this, QStringLiteral("btnLocalizar"));
    btnImprimir = botaoComando(QStringLiteral("F8 - Imprimir"), -1, this, QStringLiteral("btnImprimir"));
    btnSair = botaoComando(QStringLiteral("Alt + F4 - Sair"), -1, this, QStringLiteral("btnSair"));
    // Printing needs a loaded trail, so this button stays disabled until a search succeeds.
    btnImprimir->setEnabled(false);
    topo->addWidget(btnLocalizar);
    topo->addWidget(btnImprimir);
    topo->addStretch();
    topo->addWidget(btnSair);

    lblDoacao = new QLabel(this);
    lblDoacao->setObjectName(QStringLiteral("lblDoacao"));

    grdTrilha = new QTableWidget(0, 8, this);
    grdTrilha->setObjectName(QStringLiteral("grdTrilha"));
    grdTrilha->setHorizontalHeaderLabels({QStringLiteral("Data/Hora"), QStringLiteral("Bolsa Produto"),
                                          QStringLiteral("Produto"), QStringLiteral("Etapa"),
                                          QStringLiteral("Anterior"), QStringLiteral("Novo"),
                                          QStringLiteral("Usuário"), QStringLiteral("Janela")});
    grdTrilha->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTrilha->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTrilha->verticalHeader()->hide();
    grdTrilha->horizontalHeader()->setStretchLastSection(true);
    // Column 0 (Data/Hora) gets 130 pixels, and columns 2 and 3 (Produto, Etapa) get 150 each. The
    // last column, Janela, stretches to fill the rest.
    for (int c : {0, 2, 3})
        grdTrilha->setColumnWidth(c, c == 0 ? 130 : 150);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(topo);
    lay->addWidget(lblDoacao);
    lay->addWidget(grdTrilha, 1);
    resize(980, 520);

    bindKey(Qt::Key_F2, btnLocalizar);
    bindKey(Qt::Key_F8, btnImprimir);
    connect(btnLocalizar, &QPushButton::clicked, this, &TfrmAuditoria::btnLocalizarClick);
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmAuditoria::btnImprimirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    // Enter in the field runs the same search as F2.
    connect(edtBolsa, &QLineEdit::returnPressed, this, &TfrmAuditoria::btnLocalizarClick);
    // Any change to the number disables printing, so a trail can't be printed under a number it
    // wasn't searched for without searching again.
    connect(edtBolsa, &QLineEdit::textEdited, this, [this] { btnImprimir->setEnabled(false); });
}

void TfrmAuditoria::btnLocalizarClick()
{
    const int nBolsa = numeroBolsaLido(edtBolsa->text());
    // The previous result is cleared before the query, so a failed or empty search leaves nothing
    // of the last bag on screen.
    grdTrilha->setRowCount(0);
    lblDoacao->clear();
    btnImprimir->setEnabled(false);
    try {
        m_trilha = leTrilha(DM->Transacao2, nBolsa);
        // The read runs on DM->Transacao2, and commitRetaining ends that unit of work while
        // keeping the transaction usable for the next search.
        DM->Transacao2.commitRetaining();
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "audit trail failed:" << e.codes();
        msgAlerta(textoErro(e));
        return;
    }
    // leTrilha returns codDoacao 0 both for a number of 0 or less and for a number with no
    // donation, so both cases end here. The number is selected again so it can be retyped.
    if (m_trilha.codDoacao == 0) {
        msgAviso(kMsgBolsaSemTrilha);
        edtBolsa->selectAll();
        edtBolsa->setFocus();
        return;
    }
    // The heading shows the bag number, the donation's code and date (dd/MM/yyyy) and the donor's
    // initials. The printout reuses this same text.
    lblDoacao->setText(QStringLiteral("Bolsa %1 — Doação %2 de %3 — Doador: %4")
                           .arg(m_trilha.nBolsa)
                           .arg(m_trilha.codDoacao)
                           .arg(m_trilha.dataDoacao.toString(QStringLiteral("dd/MM/yyyy")), m_trilha.iniciaisDoador));
    // Each LinhaTrilha becomes one row. A codEstoque of 0 shows as an empty cell, and the field,
    // the values and the window go through the descricao* functions to become readable text.
    grdTrilha->setRowCount(int(m_trilha.linhas.size()));
    int r = 0;
    for (const LinhaTrilha &l : std::as_const(m_trilha.linhas)) {
        const QStringList celulas = {l.quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                     l.codEstoque ? QString::number(l.codEstoque) : QString(),
                                     l.produto,
                                     descricaoCampo(l.campo),
                                     descricaoValor(l.campo, l.anterior),
                                     descricaoValor(l.campo, l.novo),
                                     l.usuario,
                                     descricaoJanela(l.janela)};
        for (int c = 0; c < celulas.size(); ++c)
            grdTrilha->setItem(r, c, new QTableWidgetItem(celulas[c]));
        ++r;
    }
    btnImprimir->setEnabled(true);
    grdTrilha->setFocus();
}

void TfrmAuditoria::btnImprimirClick()
{
    // Nothing prints without a report module (DMRel null) or without a trail found by a search.
    if (!DMRel || m_trilha.codDoacao == 0)
        return;
    // The pipeline has nine fields: the grid's eight plus ESTACAO, which the grid does not show.
    // DATAHORA keeps the QDateTime, and a codEstoque of 0 becomes a null CODESTOQUE.
    InMemoryPipeline p(QStringLiteral("Trilha"), {QStringLiteral("DATAHORA"), QStringLiteral("CODESTOQUE"),
                                                  QStringLiteral("PRODUTO"), QStringLiteral("ETAPA"),
                                                  QStringLiteral("ANTERIOR"), QStringLiteral("NOVO"),
                                                  QStringLiteral("USUARIO"), QStringLiteral("JANELA"),
                                                  QStringLiteral("ESTACAO")});
    for (const LinhaTrilha &l : std::as_const(m_trilha.linhas))
        p.addRow({l.quando, l.codEstoque ? QVariant(l.codEstoque) : QVariant(), l.produto, descricaoCampo(l.campo),
                  descricaoValor(l.campo, l.anterior), descricaoValor(l.campo, l.novo), l.usuario,
                  descricaoJanela(l.janela), l.estacao});
    DMRel->registraPipeline(&p);
    // ppBolsa receives the heading only when the report loads, and the report is then previewed on
    // screen.
    if (DMRel->carrega(QStringLiteral("TrilhaAuditoria"))) {
        DMRel->Relatorio.setElementText(QStringLiteral("ppBolsa"), lblDoacao->text());
        DMRel->imprime(ReportRunner::Device::Screen, true);
    }
    // p lives only in this function, so the report's binding to it is removed whether or not the
    // report loaded.
    DMRel->Relatorio.unbindPipeline(QStringLiteral("Trilha"));
}
