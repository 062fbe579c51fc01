/*
 * Runs the serology check-and-release window. The user enters a bag-number range, and the filter
 * validates it, loads every donation in the range and asks RecusaConferencia whether the set may
 * be released; only then is the release button enabled. Releasing rebuilds the same list from the
 * loaded rows and hands it to sorologia::ConfereBolsas inside guardedWrite on Transacao1. fecha
 * returns the window to its unchecked state, and editing either range field after a successful
 * check calls it, so an edited range must be filtered again.
 */
#include "LibSorologia.h"
#include "GradeSorologia.h"
#include "RegrasSorologia.h"
#include "SorologiaBanco.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "core/Ui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QLineEdit *campoBolsa(QWidget *parent, const QString &nome)
{
    // The field starts at "0" and accepts at most nine digits, so toInt stays within int range and
    // an empty field reads as 0.
    auto *e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(nome);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), e));
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(110);
    return e;
}
} // namespace

TfrmLibSorologia::TfrmLibSorologia(QWidget *parent) : WindowBase(parent), qrLibSorol(DM->Transacao1)
{
    setObjectName(QStringLiteral("TfrmLibSorologia"));
    setWindowTitle(QStringLiteral("Conferência de Sorologia"));
    qrLibSorol.setObjectName(QStringLiteral("qrLibSorol"));
    qrLibSorol.setSelectSql(QStringLiteral(
        "select d.CONTROLE, d.NBOLSA, d.DATADOACAO, d.SSOROLOGIA, d.SOROLIB, d.DATASOROLOGIA, d.DATASOROLOGIA2, "
        "d.DATASOROLIB, p.NOME from DOACOES d join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
        "where d.NBOLSA between :xBolsa1 and :xBolsa2 order by d.NBOLSA"));
    qrLibSorol.setTable(QStringLiteral("DOACOES"), {QStringLiteral("CONTROLE")});

    auto *grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
    BolsaInicial = campoBolsa(grpFiltro, QStringLiteral("BolsaInicial"));
    BolsaFinal = campoBolsa(grpFiltro, QStringLiteral("BolsaFinal"));
    btnFiltrar = botaoComando(QStringLiteral("F2 - Filtrar"), 0, grpFiltro, QStringLiteral("btnFiltrar"));
    auto *lblIni = new QLabel(QStringLiteral("Bolsa Inicial:"), grpFiltro);
    lblIni->setBuddy(BolsaInicial);
    auto *lblFim = new QLabel(QStringLiteral("Bolsa Final:"), grpFiltro);
    lblFim->setBuddy(BolsaFinal);
    auto *gf = new QHBoxLayout(grpFiltro);
    gf->addWidget(lblIni);
    gf->addWidget(BolsaInicial);
    gf->addSpacing(12);
    gf->addWidget(lblFim);
    gf->addWidget(BolsaFinal);
    gf->addSpacing(12);
    gf->addWidget(btnFiltrar);
    gf->addStretch();

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    configuraGrade(DBGrid1);
    DBGrid1->setModel(new ModeloDoacoes(&qrLibSorol,
                                        {{QStringLiteral("NBOLSA"), QStringLiteral("Nº Bolsa")},
                                         {QStringLiteral("DATADOACAO"), QStringLiteral("Doação")},
                                         {QStringLiteral("INICIAISDOADOR"), QStringLiteral("Iniciais")},
                                         {QStringLiteral("SSOROLOGIA"), QStringLiteral("Situação")},
                                         {QStringLiteral("DATASOROLOGIA"), QStringLiteral("1º Amostra")},
                                         {QStringLiteral("DATASOROLOGIA2"), QStringLiteral("2º Amostra")}},
                                        {3}, DBGrid1));
    DBGrid1->setColumnWidth(0, 90);
    DBGrid1->setColumnWidth(1, 90);
    DBGrid1->setColumnWidth(2, 90);
    DBGrid1->setColumnWidth(3, 70);
    DBGrid1->setColumnWidth(4, 90);

    lblTotal = new QLabel(QStringLiteral("0"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    QFont negrito = lblTotal->font();
    negrito.setBold(true);
    lblTotal->setFont(negrito);
    btnLiberar = botaoComando(QStringLiteral("F11 - Liberar"), 0, this, QStringLiteral("btnLiberar"));
    btnLiberar->setEnabled(false);
    btnSair = botaoComando(QStringLiteral("Alt + F4 - Sair"), 0, this, QStringLiteral("btnSair"));
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(new QLabel(QStringLiteral("Total Bolsa: "), this));
    rodape->addWidget(lblTotal);
    rodape->addStretch();
    rodape->addWidget(btnLiberar);
    rodape->addWidget(btnSair);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grpFiltro);
    lay->addWidget(DBGrid1, 1);
    lay->addLayout(rodape);
    resize(620, 440);

    connect(btnFiltrar, &QPushButton::clicked, this, &TfrmLibSorologia::btnFiltrarClick);
    connect(btnLiberar, &QPushButton::clicked, this, &TfrmLibSorologia::btnLiberarClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    // a range changed after its check must be checked again
    for (QLineEdit *e : {BolsaInicial, BolsaFinal})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (btnLiberar->isEnabled())
                fecha();
        });
    bindKey(Qt::Key_F2, btnFiltrar);
    bindKey(Qt::Key_F11, btnLiberar);
    enterAsTab();
    // after the Enter-as-Tab filter, so this one sees Enter first
    BolsaFinal->installEventFilter(this);
    BolsaInicial->setFocus();
    BolsaInicial->selectAll();
}

TfrmLibSorologia::~TfrmLibSorologia() { qrLibSorol.close(); }

void TfrmLibSorologia::fecha()
{
    // Closing the dataset empties the grid, and with the button disabled btnLiberarClick has
    // nothing to act on until a new filter succeeds.
    qrLibSorol.close();
    lblTotal->setText(QStringLiteral("0"));
    btnLiberar->setEnabled(false);
}

void TfrmLibSorologia::btnFiltrarClick()
{
    const int inicial = BolsaInicial->text().toInt();
    const int final = BolsaFinal->text().toInt();
    const FaixaBolsas faixa = VerificaFaixa(inicial, final);
    if (!faixa.ok()) {
        fecha();
        msgAviso(faixa.mensagem);
        // A failed range names the field at fault, and that field gets the focus with its text
        // selected.
        QLineEdit *campo = faixa.campo == FaixaBolsas::Final ? BolsaFinal : BolsaInicial;
        campo->setFocus();
        campo->selectAll();
        return;
    }
    QList<BolsaConferencia> bolsas;
    try {
        qrLibSorol.setParam(QStringLiteral("xBolsa1"), inicial);
        qrLibSorol.setParam(QStringLiteral("xBolsa2"), final);
        qrLibSorol.open();
        // All rows are fetched so that rowCount covers the whole range before the list is built.
        qrLibSorol.fetchAll();
        for (int r = 0; r < qrLibSorol.rowCount(); ++r) {
            qrLibSorol.setCurrentRow(r);
            bolsas.append({qrLibSorol.value(QStringLiteral("CONTROLE")).toInt(),
                           qrLibSorol.value(QStringLiteral("NBOLSA")).toInt(),
                           qrLibSorol.value(QStringLiteral("SSOROLOGIA")).toString(),
                           qrLibSorol.value(QStringLiteral("SOROLIB")).toInt()});
        }
    } catch (const std::exception &e) {
        fecha();
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // An empty range is refused here, before RecusaConferencia sees it.
    if (bolsas.isEmpty()) {
        fecha();
        msgAviso(QStringLiteral("Não há dados Bolsas para Liberar!"));
        return;
    }
    // Any refusal text rejects the whole range, so nothing is shown and release stays off.
    const QString recusa = RecusaConferencia(bolsas);
    if (!recusa.isEmpty()) {
        fecha();
        msgAviso(recusa);
        BolsaInicial->setFocus();
        BolsaInicial->selectAll();
        return;
    }
    // The loop left the cursor on the last row, so it is moved back to the first before the grid
    // is shown.
    qrLibSorol.first();
    DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
    lblTotal->setText(QString::number(bolsas.size()));
    btnLiberar->setEnabled(true);
}

void TfrmLibSorologia::btnLiberarClick()
{
    // Returns when no checked list is loaded.
    if (!qrLibSorol.isOpen() || qrLibSorol.isEmpty())
        return;
    if (!msgConfirma(QStringLiteral("Confirma Liberação?")))
        return;
    QList<BolsaConferencia> bolsas;
    // The list is rebuilt from the rows loaded at filter time, with the same fields
    // btnFiltrarClick passed to RecusaConferencia.
    for (int r = 0; r < qrLibSorol.rowCount(); ++r)
        bolsas.append({qrLibSorol.valueAt(r, qrLibSorol.fieldIndex(QStringLiteral("CONTROLE"))).toInt(),
                       qrLibSorol.valueAt(r, qrLibSorol.fieldIndex(QStringLiteral("NBOLSA"))).toInt(),
                       qrLibSorol.valueAt(r, qrLibSorol.fieldIndex(QStringLiteral("SSOROLOGIA"))).toString(),
                       qrLibSorol.valueAt(r, qrLibSorol.fieldIndex(QStringLiteral("SOROLIB"))).toInt()});
    const bool ok = guardedWrite(DM->Transacao1, QStringLiteral("Erro ao liberar Bolsas!"),
                                 [&] { sorologia::ConfereBolsas(DM->Transacao1, bolsas, DM->DataSistema); });
    // The list is closed whether or not the write succeeded. On failure the range fields keep
    // their values, so the same bags can be filtered again.
    fecha();
    if (ok) {
        BolsaInicial->setText(QStringLiteral("0"));
        BolsaFinal->setText(QStringLiteral("0"));
    }
    BolsaInicial->setFocus();
    BolsaInicial->selectAll();
}

bool TfrmLibSorologia::eventFilter(QObject *object, QEvent *event)
{
    // Entering Bolsa Final while it is 0 copies Bolsa Inicial, so one bag is selected by typing
    // only the first number: a start of 1200 gives the range 1200 to 1200.
    if (object == BolsaFinal && event->type() == QEvent::FocusIn && BolsaFinal->text().toInt() == 0)
        BolsaFinal->setText(BolsaInicial->text().isEmpty() ? QStringLiteral("0") : BolsaInicial->text());
    if (object == BolsaFinal && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter with no modifier other than the keypad one runs the filter, and returning true
        // consumes the event so the Enter-as-Tab handling does not move the focus.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier)) {
            btnFiltrarClick();
            return true;
        }
    }
    return WindowBase::eventFilter(object, event);
}
