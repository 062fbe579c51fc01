/*
 * A window that lists the donations eligible for a donor card and prints cards and companion
 * letters for the ticked lines. The list comes from one base selection. It is narrowed either to
 * unissued cards of a date period or to one bag number, run by abreCarteiras and copied by
 * preencheLista into check-list items. Each item keeps the donation, donor, issue flag and bag as
 * item data. Printing cards first claims the ticked donations on the shared transaction under a
 * WriteGuard, then prints each one, and commits the claim only after the user confirms the print.
 */
#include "Carteiras.h"
#include "CarteirasBanco.h"
#include "RegrasCarteira.h"

#include "core/DataModule.h"
#include "core/Menu.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "core/Ui.h"
#include "db/DbError.h"
#include "db/WriteGuard.h"
#include "db/Query.h"

#include <QDateEdit>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Donations whose card may be issued: screening, typing and serology passed and
// the serology released.
const QString kSelectCarteiras = QStringLiteral(
    "select Doacoes.Controle, Doacoes.DataDoacao, Doacoes.NBolsa, PacienteDoador.Nome, PacienteDoador.RG, "
    "PacienteDoador.DataNasc, coalesce(nullif(Doacoes.EmitidoCarteira, ''), 'N') as EmitidoCarteira, "
    "Doacoes.CodDoador, Doacoes.DFraco, GrupoSanguineo.Descricao as GS, FatorRH.Descricao as RH "
    "from Doacoes "
    "inner join PacienteDoador on PacienteDoador.Controle = Doacoes.CodDoador "
    "inner join GrupoSanguineo on GrupoSanguineo.Controle = Doacoes.GrupoSanguineo "
    "inner join FatorRH on FatorRH.Controle = Doacoes.FatorRH "
    "where Doacoes.STriagem = 'L' and Doacoes.STipagem = 'L' and Doacoes.SSorologia = 'L' "
    "and Doacoes.SoroLib = 1 and Doacoes.NBolsa like :xNBolsa "
    "and coalesce(nullif(Doacoes.EmitidoCarteira, ''), 'N') like :xEmitidoCarteira ");

// Appended after any extra condition, which is why the base selection ends with a space and each
// condition starts with "and". The selection reads an empty or null EmitidoCarteira as 'N', so
// pattern 'N' also lists cards never marked and '%' lists every card.
const QString kOrdem = QStringLiteral(" Order By Doacoes.NBolsa");

// data kept with each line of the list
enum Papel { RoleControle = Qt::UserRole, RoleDoador, RoleEmitido, RoleBolsa };

QPushButton *botao(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QDateEdit *campoData(QWidget *parent, const QString &name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Both period fields start at the system date held by DM, so a refresh before either is
    // changed covers that single day.
    d->setDate(DM->DataSistema);
    return d;
}

// Reads run inside the window's slots: a database error is shown, never thrown on.
template <typename F>
bool protegido(F &&f)
{
    // Only std::exception is caught. The false return lets the calling slot stop at that point.
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return false;
    }
}

} // namespace

// Both queries share DM->Transacao1, so the card report runs inside the same transaction that
// holds the claim. The RelCarteiras pipeline reads from qrRelCarteiras.
TfrmCarteiras::TfrmCarteiras(QWidget *parent)
    : WindowBase(parent, Qt::Window), qrCarteiras(DM->Transacao1), qrRelCarteiras(DM->Transacao1),
      RelCarteiras(QStringLiteral("RelCarteiras"), &qrRelCarteiras)
{
    setObjectName(QStringLiteral("TfrmCarteiras"));
    setWindowTitle(QStringLiteral("Emissão de Carteiras"));
    qrCarteiras.setObjectName(QStringLiteral("qrCarteiras"));
    qrCarteiras.setSelectSql(kSelectCarteiras + kOrdem);
    qrRelCarteiras.setObjectName(QStringLiteral("qrRelCarteiras"));
    qrRelCarteiras.setSelectSql(QStringLiteral("select * from emitir_carteira(:xCodDoacao)"));
    if (DMRel)
        DMRel->registraPipeline(&RelCarteiras);

    // command bar
    btnSair = botao(QStringLiteral("ALT+F4 - Sair"), this, QStringLiteral("btnSair"));
    btnAtualizar = botao(QStringLiteral("F2 - Atualizar"), this, QStringLiteral("btnAtualizar"));
    btnAtualizar->setToolTip(QStringLiteral("F2 - Lista as carteiras não emitidas do período"));
    btnFiltrar = botao(QStringLiteral("F4 - Filtrar"), this, QStringLiteral("btnFiltrar"));
    btnFiltrar->setToolTip(QStringLiteral("F4 - Filtra pelo nº da bolsa"));
    btnImpCarteira = botao(QStringLiteral("Imp. Carteira"), this, QStringLiteral("btnImpCarteira"));
    btnImpCarta = botao(QStringLiteral("Imp. Carta Comp."), this, QStringLiteral("btnImpCarta"));
    NumBolsa = new QLineEdit(this);
    NumBolsa->setObjectName(QStringLiteral("NumBolsa"));
    // At most nine digits, so the later toInt cannot overflow: 999999999 is below the int limit of
    // 2147483647.
    NumBolsa->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), NumBolsa));
    NumBolsa->setMaximumWidth(90);
    DataInicial = campoData(this, QStringLiteral("DataInicial"));
    DataFinal = campoData(this, QStringLiteral("DataFinal"));

    auto *barra = new QHBoxLayout;
    for (QPushButton *b : {btnSair, btnAtualizar, btnFiltrar, btnImpCarteira, btnImpCarta})
        barra->addWidget(b);
    barra->addSpacing(12);
    auto *lblBolsa = new QLabel(QStringLiteral("Nº Bolsa"), this);
    lblBolsa->setBuddy(NumBolsa);
    barra->addWidget(lblBolsa);
    barra->addWidget(NumBolsa);
    barra->addSpacing(12);
    barra->addWidget(new QLabel(QStringLiteral("Período"), this));
    barra->addWidget(DataInicial);
    barra->addWidget(new QLabel(QStringLiteral("à"), this));
    barra->addWidget(DataFinal);
    barra->addStretch();

    // the check list, in a fixed-pitch font with the titles over its columns
    const QFont fixa = fonteFixa();
    clbCarteiras = new QListWidget(this);
    clbCarteiras->setObjectName(QStringLiteral("clbCarteiras"));
    clbCarteiras->setFont(fixa);
    clbCarteiras->setUniformItemSizes(true);
    lblTitulos = new QLabel(tituloCarteiras(), this);
    lblTitulos->setObjectName(QStringLiteral("lblTitulos"));
    QFont titulo = fixa;
    titulo.setBold(true);
    lblTitulos->setFont(titulo);
    // line the titles up with the text after the check boxes
    const int recuo = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, clbCarteiras)
                    + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, clbCarteiras)
                    + clbCarteiras->frameWidth() + 4;
    lblTitulos->setContentsMargins(recuo, 0, 0, 0);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(barra);
    lay->addWidget(lblTitulos);
    lay->addWidget(clbCarteiras, 1);
    resize(1000, 560);

    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmCarteiras::btnAtualizarClick);
    connect(btnFiltrar, &QPushButton::clicked, this, &TfrmCarteiras::btnFiltrarClick);
    connect(btnImpCarteira, &QPushButton::clicked, this, &TfrmCarteiras::btnImpCarteiraClick);
    connect(btnImpCarta, &QPushButton::clicked, this, &TfrmCarteiras::btnImpCartaClick);
}

TfrmCarteiras::~TfrmCarteiras()
{
    // Unbinds only when the report still holds this window's pipeline. Another window that
    // registered the same name since then keeps its binding.
    if (DMRel && DMRel->Relatorio.pipeline(RelCarteiras.name()) == &RelCarteiras)
        DMRel->Relatorio.unbindPipeline(RelCarteiras.name());
    qrRelCarteiras.close();
    qrCarteiras.close();
    // Restores the plain selection, dropping any condition abreCarteiras added.
    qrCarteiras.setSelectSql(kSelectCarteiras + kOrdem);
}

QWidget *TfrmCarteiras::cria(QWidget *owner, const MenuCommand &command)
{
    auto *w = new TfrmCarteiras(owner);
    // A menu option is taken as a bag number and filtered at once, with the same checks as the
    // button.
    if (!command.option.isEmpty())
        w->filtraBolsa(command.option);
    return w;
}

void TfrmCarteiras::filtraBolsa(const QString &nBolsa)
{
    NumBolsa->setText(nBolsa);
    btnFiltrarClick();
}

// Runs the base selection with a condition and lists what it finds. Nothing found
// (or an error, already shown) leaves the list as it was.
TfrmCarteiras::Achou TfrmCarteiras::abreCarteiras(const QString &condicao, const QString &nBolsa, const QString &emitido,
                                  const QVariantHash &extras)
{
    bool achou = false;
    const bool ok = protegido([&] {
        // Closed before its SQL is replaced. The extras supply the parameters of the added
        // condition.
        qrCarteiras.close();
        qrCarteiras.setSelectSql(kSelectCarteiras + condicao + kOrdem);
        qrCarteiras.setParam(QStringLiteral("xNBolsa"), nBolsa);
        qrCarteiras.setParam(QStringLiteral("xEmitidoCarteira"), emitido);
        for (auto i = extras.cbegin(); i != extras.cend(); ++i)
            qrCarteiras.setParam(i.key(), i.value());
        qrCarteiras.open();
        // Every row is fetched so that rowCount counts the whole result.
        qrCarteiras.fetchAll();
        achou = qrCarteiras.rowCount() > 0;
        if (achou)
            preencheLista();
    });
    // Erro when protegido caught an error, which is already shown. Sim when rows came back, Nada
    // otherwise. Only Sim has refilled the list.
    return !ok ? Achou::Erro : achou ? Achou::Sim : Achou::Nada;
}

void TfrmCarteiras::preencheLista()
{
    clbCarteiras->clear();
    // Every row becomes a ticked item, so printing right after a refresh covers all listed cards
    // unless the user unticks some.
    for (int r = 0; r < qrCarteiras.rowCount(); ++r) {
        qrCarteiras.setCurrentRow(r);
        // Field names are upper case, as the engine names unquoted aliases.
        const auto v = [this](const char *f) { return qrCarteiras.value(QLatin1String(f)); };
        const QString emitido = v("EMITIDOCARTEIRA").toString();
        auto *item = new QListWidgetItem(
            linhaCarteira(v("DATADOACAO").toDate(), v("NBOLSA").toString(), v("NOME").toString(), v("RG").toString(),
                          v("GS").toString(), v("RH").toString(), emitido),
            clbCarteiras);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
        item->setData(RoleControle, v("CONTROLE"));
        item->setData(RoleDoador, v("CODDOADOR"));
        item->setData(RoleEmitido, emitido);
        item->setData(RoleBolsa, v("NBOLSA"));
    }
    if (qrCarteiras.rowCount() > 0)
        qrCarteiras.first();
}

// Cards not yet issued, by period.
void TfrmCarteiras::btnAtualizarClick()
{
    const QVariantHash periodo {{QStringLiteral("xDataInicial"), DataInicial->date()},
                                {QStringLiteral("xDataFinal"), DataFinal->date()}};
    // '%' matches any bag and 'N' only unissued cards. The between condition includes both dates.
    // An error was already shown, so only Nada gets this message.
    if (abreCarteiras(QStringLiteral("and (Doacoes.DataDoacao between :xDataInicial and :xDataFinal)"),
                      QStringLiteral("%"), QStringLiteral("N"), periodo)
        == Achou::Nada)
        msgAviso(QStringLiteral("Não há carteiras para emitir!"));
}

// One bag, issued or not, once its results allow a card.
void TfrmCarteiras::btnFiltrarClick()
{
    // Empty or non-numeric text gives 0 and is refused with the same message as a missing number.
    const int nBolsa = NumBolsa->text().trimmed().toInt();
    if (nBolsa < 1) {
        msgAviso(QStringLiteral("Digite o Nº da Bolsa!"));
        NumBolsa->setFocus();
        return;
    }
    QString bloqueio;
    const bool lido = protegido([&] {
        db::Query q(DM->Transacao1, QStringLiteral(
            "select SSorologia, TerceiraAmostra, SegundaAmostra, DataCol_2Amostra, TesteSolubilidade, STipagem, "
            "SoroLib from Doacoes where NBolsa = :xNBolsa"));
        q.bind(QStringLiteral("xNBolsa"), nBolsa).open();
        // An absent bag leaves bloqueio empty and lido true. abreCarteiras then runs, finds
        // nothing and shows the no-cards message.
        if (q.eof())
            return; // no such bag: the selection below says so
        SituacaoCarteira s;
        s.sSorologia = q.value(QStringLiteral("SSOROLOGIA")).toString();
        s.terceiraAmostra = q.value(QStringLiteral("TERCEIRAAMOSTRA")).toString();
        s.segundaAmostra = q.value(QStringLiteral("SEGUNDAAMOSTRA")).toString();
        s.segundaAmostraColetada = !q.value(QStringLiteral("DATACOL_2AMOSTRA")).isNull();
        s.testeSolubilidade = q.value(QStringLiteral("TESTESOLUBILIDADE")).toString();
        s.sTipagem = q.value(QStringLiteral("STIPAGEM")).toString();
        s.soroLib = q.value(QStringLiteral("SOROLIB")).toInt();
        // A non-empty result is shown as a warning and stops the filter before the list is
        // touched.
        bloqueio = bloqueioCarteira(s);
    });
    if (!lido)
        return;
    if (!bloqueio.isEmpty()) {
        msgAviso(bloqueio);
        return;
    }
    // the bag's number also goes in as an exact condition, so the bag index is used
    if (abreCarteiras(QStringLiteral("and (Doacoes.NBolsa = :xBolsa)"), QString::number(nBolsa), QStringLiteral("%"),
                      {{QStringLiteral("xBolsa"), nBolsa}})
        == Achou::Nada)
        msgAviso(QStringLiteral("Não há carteiras para nº de bolsa informado!"));
}

void TfrmCarteiras::btnImpCarteiraClick()
{
    if (clbCarteiras->count() == 0) {
        msgAviso(QStringLiteral("Não há carteiras para Imprimir!"));
        return;
    }
    if (!msgConfirma(QStringLiteral("Deseja realmente imprimir carteiras selecionadas?")))
        return;
    // A report that fails to load stops before anything is claimed.
    if (!DMRel || !DMRel->carrega(QStringLiteral("EtiqCarteira")))
        return; // the runner has shown why
    // Registered again after the report is loaded and before any card prints.
    DMRel->registraPipeline(&RelCarteiras);
    QString erro;
    const bool baixa = imprimeCarteiras(erro);
    // the claim was released when it did not go through: told after that
    if (!erro.isEmpty())
        msgAlerta(QStringLiteral("Erro durante processamento de Baixa!\rErro: ") + erro);
    if (!baixa)
        return;
    msgAviso(QStringLiteral("Baixa realizada com sucesso!"));
    // The list and query are dropped after the issue, so the same lines cannot be printed again.
    clbCarteiras->clear();
    qrCarteiras.close();
}

// The ticked cards are claimed before anything prints, printed, and the claim committed
// once the user says they came out right; anything short of that leaves the guard and
// releases the claim. A card another workstation is printing, or has issued since the
// list was read, is never printed here too. erro: why the database refused, if it did.
bool TfrmCarteiras::imprimeCarteiras(QString &erro)
{
    // Built first, so every return below that comes before the commit leaves the scope
    // uncommitted. The guard's destructor then rolls the claim back retaining.
    db::WriteGuard guarda(DM->Transacao1);
    erro = reservaCarteiras();
    if (!erro.isEmpty())
        return false;
    // one card per ticked donation, straight to the printer
    for (int i = 0; i < clbCarteiras->count(); ++i) {
        QListWidgetItem *item = clbCarteiras->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        bool temCarteira = false;
        if (!protegido([&] {
                qrRelCarteiras.close();
                qrRelCarteiras.setParam(QStringLiteral("xCodDoacao"), item->data(RoleControle));
                qrRelCarteiras.open();
                temCarteira = !qrRelCarteiras.isEmpty();
            }))
            return false;
        // A failed print returns at once, and the guard releases the claim on every card,
        // including those already printed.
        if (temCarteira && !DMRel->imprime(ReportRunner::Device::Printer, false))
            return false; // a card that did not print is not asked about, nor marked
    }
    if (!msgConfirma(QStringLiteral("As carteiras foram Impressas Corretamente?")))
        return false;
    try {
        // A commit that throws leaves the guard uncommitted, so its destructor still rolls back.
        // erro carries the reason to the caller's alert.
        guarda.commit();
    } catch (const std::exception &e) {
        erro = textoErro(e);
        return false;
    }
    return true;
}

// Marks every ticked card issued in the open transaction, all or nothing; the caller
// commits once the cards are printed (empty: every card claimed).
QString TfrmCarteiras::reservaCarteiras()
{
    // Each ticked line gives its donation number, its bag and the issue flag read with the list.
    // ReservaCarteiras receives them all in one call.
    QList<CarteiraListada> cartoes;
    for (int i = 0; i < clbCarteiras->count(); ++i) {
        QListWidgetItem *item = clbCarteiras->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        cartoes.append({item->data(RoleControle).toInt(), item->data(RoleBolsa).toString(),
                        item->data(RoleEmitido).toString()});
    }
    QString bolsa;
    try {
        // bolsa holds whatever ReservaCarteiras wrote to it before an error. textoErroReserva
        // builds the message from the error and that value.
        ReservaCarteiras(DM->Transacao1, cartoes, &bolsa);
        return QString();
    } catch (const std::exception &e) {
        return textoErroReserva(e, bolsa);
    }
}

void TfrmCarteiras::btnImpCartaClick()
{
    if (clbCarteiras->count() == 0) {
        msgAviso(QStringLiteral("Não há carteiras para Imprimir!"));
        return;
    }
    if (!msgConfirma(QStringLiteral("Deseja realmente imprimir Carta?")))
        return;
    if (!DMRel)
        return;
    // Each ticked donation that has a letter loads and shows its own report on screen.
    // cartaCarteira.abre reports whether the donor and donation have one.
    for (int i = 0; i < clbCarteiras->count(); ++i) {
        QListWidgetItem *item = clbCarteiras->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        bool temCarta = false;
        // An error while opening a letter, already shown, stops the remaining letters.
        if (!protegido([&] {
                temCarta = DMRel->cartaCarteira.abre(item->data(RoleDoador).toInt(), item->data(RoleControle).toInt());
            }))
            return;
        if (!temCarta)
            continue;
        // A report that fails to load ends the loop. Letters already shown are not affected.
        if (!DMRel->carrega(QStringLiteral("CarteiraCarta")))
            return;
        DMRel->imprime(ReportRunner::Device::Screen, true);
    }
}
