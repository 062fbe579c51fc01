/*
 * Builds an administration window that lists blood donations from a joined query and lets the user
 * undo one processing step on the current donation, delete it, or set the next bag number. A
 * search option is chosen either by clicking a radio button or by focusing that option's field.
 * btnFiltrarClick turns the choice into a Where clause and a parameter map and stores both in
 * m_filtro and m_parametros. abreLista then reopens qrADMDoacoes with them. Every write runs on
 * DM->Transacao1 after a window permission check, and each undo reloads the list with the stored
 * filter.
 */
#include "ADMDoacoes.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/DatasetModel.h"
#include "db/Log.h"
#include "laboratory/Permissao.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Serves as both the window's object name and the key passed to verificaPermissaoJanela, so
// changing it changes which permission is checked.
const QString kJanela = QStringLiteral("TfrmADMDoacoes");
const QString kMsgErroOperacao = QStringLiteral("Erro !  Operação cancelada.");
const QString kMsgSucesso = QStringLiteral("Operação realizada com sucesso!");

// Base query with no Where or Order By, which abreLista appends. The left joins keep donations
// that have no blood group or RH factor. GS coalesces each part to empty so one null does not null
// the whole column; for example, group 'A ' trimmed plus sigla '+' gives 'A+'. The inner joins
// drop donations with no matching motive or donor row.
const QString kSelect = QStringLiteral(
    "Select Doacoes.*, MotivoDoacao.Descricao as Motivo, PacienteDoador.Nome as Doador, PacienteDoador.DataNasc, "
    "Trim(coalesce(GrupoSanguineo.Descricao, '')) || coalesce(FatorRH.Sigla, '') as GS From Doacoes "
    "Inner Join MotivoDoacao On MotivoDoacao.Controle = Doacoes.CodMotivoDoacao "
    "Inner Join PacienteDoador On PacienteDoador.Controle = Doacoes.CodDoador "
    "Left Join GrupoSanguineo On GrupoSanguineo.Controle = Doacoes.GrupoSanguineo "
    "Left Join FatorRH On FatorRH.Controle = Doacoes.FatorRH");

// The validator limits input to digits up to the int maximum, so later toInt calls cannot
// overflow. An empty field still passes and reads as 0.
QLineEdit *campoNumero(QWidget *parent, const QString &nome)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setValidator(new QIntValidator(0, 2147483647, e));
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(120);
    return e;
}

QPushButton *botao(const QString &texto, QWidget *parent, const QString &nome)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nome);
    b->setAutoDefault(true); // Enter or Space runs it
    return b;
}
} // namespace

// The query is bound to DM->Transacao1, the same transaction every write in this window uses.
TfrmADMDoacoes::TfrmADMDoacoes(QWidget *parent) : WindowBase(parent), qrADMDoacoes(DM->Transacao1)
{
    setWindowFlag(Qt::Window);
    setObjectName(kJanela);
    setWindowTitle(QStringLiteral("Administração - Doações"));
    qrADMDoacoes.setObjectName(QStringLiteral("qrADMDoacoes"));
    qrADMDoacoes.setSelectSql(kSelect);

    auto *parametros = new QGroupBox(QStringLiteral("Parâmetros"), this);
    rbDoacao = new QRadioButton(QStringLiteral("Nº Doação"), parametros);
    rbDoacao->setObjectName(QStringLiteral("rbDoacao"));
    rbBolsa = new QRadioButton(QStringLiteral("Nº Bolsa"), parametros);
    rbBolsa->setObjectName(QStringLiteral("rbBolsa"));
    rbPeriodo = new QRadioButton(QStringLiteral("Período"), parametros);
    rbPeriodo->setObjectName(QStringLiteral("rbPeriodo"));
    // none chosen when the window opens
    for (QRadioButton *r : {rbDoacao, rbBolsa, rbPeriodo})
        r->setAutoExclusive(false);
    edtDoacao = campoNumero(parametros, QStringLiteral("edtDoacao"));
    edtBolsa = campoNumero(parametros, QStringLiteral("edtBolsa"));
    dtInicial = new QDateEdit(parametros);
    dtInicial->setObjectName(QStringLiteral("dtInicial"));
    dtFinal = new QDateEdit(parametros);
    dtFinal->setObjectName(QStringLiteral("dtFinal"));
    for (QDateEdit *d : {dtInicial, dtFinal}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        // Both dates start at the system date held in DM, so a period search straight after
        // opening covers that single day.
        d->setDate(DM->DataSistema);
    }
    btnFiltrar = botao(QStringLiteral("F2 - Filtrar"), parametros, QStringLiteral("btnFiltrar"));
    btnLimpar = botao(QStringLiteral("F3 - Limpar"), parametros, QStringLiteral("btnLimpar"));
    auto *gp = new QGridLayout(parametros);
    gp->addWidget(rbDoacao, 0, 0);
    gp->addWidget(edtDoacao, 0, 1);
    gp->addWidget(rbBolsa, 1, 0);
    gp->addWidget(edtBolsa, 1, 1);
    gp->addWidget(rbPeriodo, 2, 0);
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(dtInicial);
    periodo->addWidget(new QLabel(QStringLiteral("à"), parametros));
    periodo->addWidget(dtFinal);
    periodo->addStretch();
    gp->addLayout(periodo, 2, 1, 1, 2);
    auto *bf = new QVBoxLayout;
    bf->addWidget(btnFiltrar);
    bf->addWidget(btnLimpar);
    bf->addStretch();
    // The button column spans the three option rows at column 3, and column 2 takes the spare
    // width to push the buttons right.
    gp->addLayout(bf, 0, 3, 3, 1);
    gp->setColumnStretch(2, 1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model reads rows from qrADMDoacoes; the keys are the upper-case field names, and their
    // order sets the grid's column order.
    m_modelo = new db::DatasetModel(&qrADMDoacoes, this);
    m_modelo->setColumns({{QStringLiteral("CONTROLE"), QStringLiteral("Nº Doação")},
                          {QStringLiteral("NBOLSA"), QStringLiteral("Nº Bolsa")},
                          {QStringLiteral("DATADOACAO"), QStringLiteral("Data Doação")},
                          {QStringLiteral("DOADOR"), QStringLiteral("Doador")},
                          {QStringLiteral("DATANASC"), QStringLiteral("Data Nasc.")},
                          {QStringLiteral("STRIAGEM"), QStringLiteral("Triagem")},
                          {QStringLiteral("SCOLETA"), QStringLiteral("Coleta")},
                          {QStringLiteral("STIPAGEM"), QStringLiteral("Tipagem")},
                          {QStringLiteral("GS"), QStringLiteral("GS")},
                          {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("Fraciona.")},
                          {QStringLiteral("SSOROLOGIA"), QStringLiteral("Sorologia")},
                          {QStringLiteral("SOROLIB"), QStringLiteral("Lib.")},
                          {QStringLiteral("STATUS"), QStringLiteral("Status")}});
    DBGrid1->setModel(m_modelo);
    configuraGrade(DBGrid1);
    // Section 3 is the Doador column, the fourth entry given to setColumns.
    DBGrid1->horizontalHeader()->resizeSection(3, 220);

    btnDesfazTriagem = botao(QStringLiteral("Desfazer Triagem"), this, QStringLiteral("btnDesfazTriagem"));
    btnDesfazColeta = botao(QStringLiteral("Desfazer Coleta"), this, QStringLiteral("btnDesfazColeta"));
    btnDesfazTipagem = botao(QStringLiteral("Desfazer Tipagem"), this, QStringLiteral("btnDesfazTipagem"));
    btnDesfazFraciona = botao(QStringLiteral("Desfazer Fraciona."), this, QStringLiteral("btnDesfazFraciona"));
    btnDesfazSorologia = botao(QStringLiteral("Desfazer Sorologia"), this, QStringLiteral("btnDesfazSorologia"));
    btnExcluir = botao(QStringLiteral("Excluir Doação"), this, QStringLiteral("btnExcluir"));
    auto *comandos = new QHBoxLayout;
    for (QPushButton *b : {btnDesfazTriagem, btnDesfazColeta, btnDesfazTipagem, btnDesfazFraciona, btnDesfazSorologia,
                           btnExcluir})
        comandos->addWidget(b);
    comandos->addStretch();

    auto *grupoBolsa = new QGroupBox(QStringLiteral("Nº de Bolsa"), this);
    edtProximaBolsa = campoNumero(grupoBolsa, QStringLiteral("edtProximaBolsa"));
    btnProximaBolsa = botao(QStringLiteral("Alterar"), grupoBolsa, QStringLiteral("btnProximaBolsa"));
    auto *gb = new QHBoxLayout(grupoBolsa);
    gb->addWidget(new QLabel(QStringLiteral("Próximo Nº "), grupoBolsa));
    gb->addWidget(edtProximaBolsa);
    gb->addWidget(btnProximaBolsa);
    gb->addStretch();

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(parametros);
    lay->addWidget(DBGrid1, 1);
    lay->addLayout(comandos);
    lay->addWidget(grupoBolsa);
    resize(1000, 560);

    // entering a field chooses its search
    for (QWidget *w : {static_cast<QWidget *>(edtDoacao), static_cast<QWidget *>(edtBolsa),
                       static_cast<QWidget *>(dtInicial), static_cast<QWidget *>(dtFinal)})
        w->installEventFilter(this);
    // Makes the three buttons exclusive by hand, since auto-exclusivity is off. Clicking an
    // already checked button toggles it off and this lambda checks it again, so it stays chosen.
    auto escolhe = [this](QRadioButton *r) {
        for (QRadioButton *o : {rbDoacao, rbBolsa, rbPeriodo})
            o->setChecked(o == r);
    };
    for (QRadioButton *r : {rbDoacao, rbBolsa, rbPeriodo})
        connect(r, &QRadioButton::clicked, this, [escolhe, r] { escolhe(r); });

    connect(btnFiltrar, &QPushButton::clicked, this, &TfrmADMDoacoes::btnFiltrarClick);
    connect(btnLimpar, &QPushButton::clicked, this, &TfrmADMDoacoes::btnLimparClick);
    connect(btnProximaBolsa, &QPushButton::clicked, this, &TfrmADMDoacoes::btnProximaBolsaClick);
    // Each undo button passes its step to desfaz; Exclusao deletes the donation instead of undoing
    // a step.
    connect(btnDesfazTriagem, &QPushButton::clicked, this, [this] { desfaz(Desfazer::Triagem); });
    connect(btnDesfazColeta, &QPushButton::clicked, this, [this] { desfaz(Desfazer::Coleta); });
    connect(btnDesfazTipagem, &QPushButton::clicked, this, [this] { desfaz(Desfazer::Tipagem); });
    connect(btnDesfazFraciona, &QPushButton::clicked, this, [this] { desfaz(Desfazer::Fracionamento); });
    connect(btnDesfazSorologia, &QPushButton::clicked, this, [this] { desfaz(Desfazer::Sorologia); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] { desfaz(Desfazer::Exclusao); });
    enterAsTab();
}

// Closes the query before the members are destroyed.
TfrmADMDoacoes::~TfrmADMDoacoes() { qrADMDoacoes.close(); }

// Focusing a search field checks the matching radio button, so Filtrar uses the field the user is
// typing in. The base filter's result is always returned, so its own handling of every widget's
// events still applies.
bool TfrmADMDoacoes::eventFilter(QObject *watched, QEvent *event)
{
    // the window's key filter sees every widget: only the search fields choose their option
    const bool campoBusca = watched == edtDoacao || watched == edtBolsa || watched == dtInicial || watched == dtFinal;
    if (event->type() == QEvent::FocusIn && campoBusca) {
        // Anything among the four fields that is neither number edit is one of the date edits, so
        // both dates map to Período.
        QRadioButton *r = watched == edtDoacao ? rbDoacao : watched == edtBolsa ? rbBolsa : rbPeriodo;
        for (QRadioButton *o : {rbDoacao, rbBolsa, rbPeriodo})
            o->setChecked(o == r);
    }
    return WindowBase::eventFilter(watched, event);
}

// Closes first so the new SQL and the parameters take effect on reopen; the SQL is rebuilt each
// time from the stored filter.
void TfrmADMDoacoes::abreLista()
{
    qrADMDoacoes.close();
    qrADMDoacoes.setSelectSql(kSelect + m_filtro + QStringLiteral(" Order By Doacoes.NBolsa"));
    for (auto i = m_parametros.cbegin(); i != m_parametros.cend(); ++i)
        qrADMDoacoes.setParam(i.key(), i.value());
    try {
        qrADMDoacoes.open();
        // Marks the four columns that come from the joins as not required.
        for (const char *f : {"MOTIVO", "DOADOR", "DATANASC", "GS"})
            qrADMDoacoes.field(QString::fromLatin1(f)).required = false;
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "donation list failed:" << e.codes();
        msgAlerta(textoErro(e));
    }
}

// If no option is checked, the filter and parameters stay empty, so the list shows every donation
// ordered by bag number.
void TfrmADMDoacoes::btnFiltrarClick()
{
    QString filtro;
    QVariantMap parametros;
    if (rbDoacao->isChecked()) {
        const int n = edtDoacao->text().trimmed().toInt();
        // toInt gives 0 for empty or unparsable text, so blank and zero both bring the warning;
        // for example, "  12 " trims to 12 and filters Controle = 12.
        if (n <= 0) {
            msgAviso(QStringLiteral("Digite o Nº da Doação!"));
            edtDoacao->setFocus();
            return;
        }
        filtro = QStringLiteral(" Where Doacoes.Controle = :xControle");
        parametros.insert(QStringLiteral("xControle"), n);
    } else if (rbBolsa->isChecked()) {
        const int n = edtBolsa->text().trimmed().toInt();
        if (n <= 0) {
            msgAviso(QStringLiteral("Digite o Nº da Bolsa!"));
            edtBolsa->setFocus();
            return;
        }
        filtro = QStringLiteral(" Where Doacoes.NBolsa = :xNBolsa");
        parametros.insert(QStringLiteral("xNBolsa"), n);
    } else if (rbPeriodo->isChecked()) {
        filtro = QStringLiteral(" Where Doacoes.DataDoacao Between :xDataInicial and :xDataFinal");
        parametros.insert(QStringLiteral("xDataInicial"), dtInicial->date());
        parametros.insert(QStringLiteral("xDataFinal"), dtFinal->date());
    }
    // Stored so that abreLista, when called again after an undo, repeats the same search.
    m_filtro = filtro;
    m_parametros = parametros;
    abreLista();
}

// Resets both dates to the system date, selects Período and filters, which shows that day's
// donations.
void TfrmADMDoacoes::btnLimparClick()
{
    dtInicial->setDate(DM->DataSistema);
    dtFinal->setDate(DM->DataSistema);
    for (QRadioButton *o : {rbDoacao, rbBolsa, rbPeriodo})
        o->setChecked(o == rbPeriodo);
    btnFiltrarClick();
}

// Acts on the current row of qrADMDoacoes, in this order: checks, refusal rules, stock check,
// confirmation, write, then reload.
void TfrmADMDoacoes::desfaz(Desfazer passo)
{
    // Nothing to act on without an open list that has rows; this also runs before the permission
    // check.
    if (!qrADMDoacoes.isOpen() || qrADMDoacoes.isEmpty())
        return;
    if (!verificaPermissaoJanela(kJanela))
        return;
    const int controle = qrADMDoacoes.value(QStringLiteral("CONTROLE")).toInt();
    // Captures the status columns as the user saw them, and the same values go to both
    // recusaDesfazer and DesfazPasso.
    EstadoDoacao visto;
    visto.sTriagem = qrADMDoacoes.value(QStringLiteral("STRIAGEM")).toString();
    visto.sColeta = qrADMDoacoes.value(QStringLiteral("SCOLETA")).toString();
    visto.sTipagem = qrADMDoacoes.value(QStringLiteral("STIPAGEM")).toString();
    visto.sFracionamento = qrADMDoacoes.value(QStringLiteral("SFRACIONAMENTO")).toString();
    visto.sSorologia = qrADMDoacoes.value(QStringLiteral("SSOROLOGIA")).toString();
    visto.segundaAmostra = qrADMDoacoes.value(QStringLiteral("SEGUNDAAMOSTRA")).toString();
    visto.status = qrADMDoacoes.value(QStringLiteral("STATUS")).toString();

    // A non-empty message means the step cannot be undone from this state; it is shown as given
    // and nothing is written.
    const QString recusa = recusaDesfazer(passo, visto);
    if (!recusa.isEmpty()) {
        msgAviso(recusa);
        return;
    }
    // Only steps for which passoOlhaEstoque is true query stock. A database error there stops the
    // method before the user is asked to confirm.
    if (passoOlhaEstoque(passo)) {
        bool fora = false;
        try {
            fora = ComponenteForaDoEstoque(DM->Transacao1, controle);
        } catch (const db::DbError &e) {
            msgAlerta(textoErro(e));
            return;
        }
        if (fora) {
            msgAviso(kMsgComponenteForaEstoque);
            return;
        }
    }
    if (!msgConfirma(confirmacaoDesfazer(passo)))
        return;
    // Exclusao is passed as a Delete write and every other step as a Save; feito reports whether
    // the write went through.
    const bool feito = guardedWrite(DM->Transacao1, kMsgErroOperacao,
                                    [&] { DesfazPasso(DM->Transacao1, passo, controle, visto); },
                                    passo == Desfazer::Exclusao ? WriteKind::Delete : WriteKind::Save);
    // the list shows the donations as they are now, whatever happened
    abreLista();
    // The success message appears only when the write succeeded, after the list is already
    // reloaded.
    if (feito)
        msgAviso(kMsgSucesso);
}

// Checks permission, parses the number, compares it with the largest collected bag, asks for
// confirmation, then writes it in guardedWrite.
void TfrmADMDoacoes::btnProximaBolsaClick()
{
    if (!verificaPermissaoJanela(kJanela))
        return;
    const std::optional<int> numero = leNumeroBolsa(edtProximaBolsa->text());
    // leNumeroBolsa returns an empty optional for text it rejects, and focus returns to the field
    // for correction.
    if (!numero) {
        msgAviso(kMsgBolsaInvalidaNumero);
        edtProximaBolsa->setFocus();
        return;
    }
    QString recusa;
    try {
        // MaiorBolsaColetada runs inside the try, so its database error shows an alert and stops
        // before any confirmation.
        recusa = recusaProximaBolsa(*numero, MaiorBolsaColetada(DM->Transacao1));
    } catch (const db::DbError &e) {
        msgAlerta(textoErro(e));
        return;
    }
    if (!recusa.isEmpty()) {
        msgAviso(recusa);
        edtProximaBolsa->setFocus();
        return;
    }
    if (!msgConfirma(QStringLiteral("Atenção! Deseja realmente alterar nº da Última Bolsa?")))
        return;
    // Unlike desfaz, this does not reload the donation list.
    if (guardedWrite(DM->Transacao1, QStringLiteral("Erro durante a operação!"),
                     [&] { DefineProximaBolsa(DM->Transacao1, *numero); }))
        msgAviso(kMsgSucesso);
}
