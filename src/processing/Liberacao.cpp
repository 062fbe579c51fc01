/*
 * Builds the two release windows and runs their checks. In each window bag numbers go into integer
 * fields, and focus leaving the collection field queues verifica. verifica opens the unit through
 * the window's TEtiqLiberacao, shows it in the read-only groups, takes a decision from a rule
 * function and writes through the LiberacaoBanco functions inside guardedWrite on DM->Transacao1.
 * Routine 1 passes the marks it read to its writes, so a unit changed meanwhile is left alone.
 * Except for a refusal that keeps the unit shown or a bag not found, every outcome ends in
 * fechaRegistro, which resets the window for the next bag.
 */
#include "Liberacao.h"
#include "core/LeituraBolsa.h"
#include "EtiqLiberacao.h"
#include "LiberacaoBanco.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/Log.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {
// Shown by guardedWrite when a release or discard write fails.
const QString kMsgErroGravar = QStringLiteral("Erro ao salvar dados! Favor tentar novamente.");

// Numeric entry field; it starts at "0", which the checks treat as not yet read, and its validator
// keeps input to integers from 0 to 999999999.
QLineEdit *numero(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setValidator(new QIntValidator(0, 999999999, e));
    e->setMaximumWidth(140);
    e->setText(QStringLiteral("0"));
    return e;
}

// Display field that never takes focus, so focus moves only between the entry fields.
QLineEdit *leitura(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The three read-only groups, added to the layout.
GruposLiberacao criaGrupos(QWidget *pai, QVBoxLayout *lay)
{
    GruposLiberacao g;
    // Each entry is "caption|objectName": text before the bar labels the field, text after it
    // names it. Fields fill the grid two per row; the fourth entry (i = 3) lands in row 1 with its
    // caption in column 2 and the field in column 3.
    auto grupo = [&](const QString &titulo, const QList<std::pair<QString, QLineEdit **>> &campos) {
        auto *box = new QGroupBox(titulo, pai);
        auto *gl = new QGridLayout(box);
        int i = 0;
        for (const auto &[rotulo, alvo] : campos) {
            const QString nome = rotulo.section(QLatin1Char('|'), 1);
            *alvo = leitura(box, nome);
            gl->addWidget(new QLabel(rotulo.section(QLatin1Char('|'), 0, 0), box), i / 2, (i % 2) * 2);
            gl->addWidget(*alvo, i / 2, (i % 2) * 2 + 1);
            ++i;
        }
        lay->addWidget(box);
    };
    grupo(QStringLiteral("Imunohematologia"), {{QStringLiteral("Grupo/Rh|GS"), &g.GS},
                                               {QStringLiteral("D Fraco|DFRACO"), &g.DFRACO},
                                               {QStringLiteral("P.A.I. I|ANTICORPO1"), &g.ANTICORPO1},
                                               {QStringLiteral("P.A.I. II|ANTICORPO2"), &g.ANTICORPO2}});
    grupo(QStringLiteral("Bolsa"), {{QStringLiteral("Produto|PRODUTO"), &g.PRODUTO},
                                    {QStringLiteral("Validade|VALIDADE"), &g.VALIDADE},
                                    {QStringLiteral("Peso|PESO"), &g.PESO},
                                    {QStringLiteral("Volume|VOLUME"), &g.VOLUME},
                                    {QStringLiteral("Seq.|SEQFRACIONA"), &g.SEQFRACIONA},
                                    {QStringLiteral("Situação|SITUACAO"), &g.SITUACAO}});
    grupo(QStringLiteral("Doação"), {{QStringLiteral("Nº Bolsa|NBOLSA"), &g.NBOLSA},
                                     {QStringLiteral("Doador|NOME"), &g.NOME},
                                     {QStringLiteral("RG|RG"), &g.RG},
                                     {QStringLiteral("Tipo Doação|TIPODOACAO"), &g.TIPODOACAO},
                                     {QStringLiteral("Tipo Bolsa|TIPOBOLSA"), &g.TIPOBOLSA},
                                     {QStringLiteral("Data Doação|DATADOACAO"), &g.DATADOACAO},
                                     {QStringLiteral("Vol. Coletado|COLVOLUME"), &g.COLVOLUME}});
    return g;
}

// Fills every group field from the row read, or clears them all when ds is null.
void mostra(const GruposLiberacao &g, const db::Dataset *ds)
{
    const std::pair<QLineEdit *, const char *> campos[] = {
        {g.GS, "GS"},         {g.DFRACO, "DFRACO"},   {g.ANTICORPO1, "ANTICORPO1"}, {g.ANTICORPO2, "ANTICORPO2"},
        {g.PRODUTO, "PRODUTO"}, {g.PESO, "PESO"},     {g.VOLUME, "VOLUME"},         {g.SEQFRACIONA, "SEQFRACIONA"},
        {g.SITUACAO, "SITUACAO"}, {g.NBOLSA, "NBOLSA"}, {g.NOME, "NOME"},            {g.RG, "RG"},
        {g.TIPODOACAO, "TIPODOACAO"}, {g.TIPOBOLSA, "TIPOBOLSA"}, {g.COLVOLUME, "COLVOLUME"}};
    for (const auto &[e, f] : campos)
        e->setText(ds ? ds->value(QLatin1String(f)).toString() : QString());
    // Validity and donation date are formatted instead of shown raw; validity keeps the time, the
    // donation date shows only the day.
    g.VALIDADE->setText(ds ? ds->value(QStringLiteral("VALIDADE")).toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"))
                           : QString());
    g.DATADOACAO->setText(ds ? ds->value(QStringLiteral("DATADOACAO")).toDate().toString(QStringLiteral("dd/MM/yyyy"))
                             : QString());
}

// True only when campo loses focus for a reason other than window activation, a popup or
// OtherFocusReason, so switching windows or opening a menu does not start a check.
bool saindo(QObject *watched, QEvent *event, QLineEdit *campo)
{
    if (watched != campo || event->type() != QEvent::FocusOut)
        return false;
    const auto r = static_cast<QFocusEvent *>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::OtherFocusReason;
}

// Captures the situation and both release marks as read; routine 1's writes require the row to
// still hold exactly these.
MarcasLidas marcas(const db::Dataset &ds)
{
    return MarcasLidas {ds.value(QStringLiteral("SITUACAO")).toString(), ds.value(QStringLiteral("LIBERACAO")).toInt(),
                        ds.value(QStringLiteral("LIBERACAO2")).toInt()};
}
} // namespace

// --- routine 1 ------------------------------------------------------------------------

TfrmLiberacao::TfrmLiberacao(QWidget *parent)
    : WindowBase(parent), etiqueta(std::make_unique<TEtiqLiberacao>(DM->Transacao1))
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmLiberacao"));
    setWindowTitle(QStringLiteral("Liberação de Bolsas -  Rotina 1"));

    auto *lay = new QVBoxLayout(this);
    auto *grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
    auto *gf = new QHBoxLayout(grpFiltro);
    BolsaProduto = numero(grpFiltro, QStringLiteral("BolsaProduto"));
    BolsaColeta = numero(grpFiltro, QStringLiteral("BolsaColeta"));
    // The collection field also accepts a bag identification; verifica reads it through
    // numeroBolsaLido.
    aceitaIdentificacaoBolsa(BolsaColeta);
    btnFiltrar = botaoComando(QStringLiteral("Filtrar"), 1, grpFiltro, QStringLiteral("btnFiltrar"));
    btnFiltrar->setToolTip(QStringLiteral("F4 - Filtrar"));
    // With no focus policy a click does not move focus out of the collection field, so the button
    // runs verifica without also setting off the focus-out check.
    btnFiltrar->setFocusPolicy(Qt::NoFocus);
    gf->addWidget(new QLabel(QStringLiteral("Bolsa Produto"), grpFiltro));
    gf->addWidget(BolsaProduto);
    gf->addWidget(new QLabel(QStringLiteral("Bolsa Coleta"), grpFiltro));
    gf->addWidget(BolsaColeta);
    gf->addWidget(btnFiltrar);
    gf->addStretch();
    lay->addWidget(grpFiltro);
    g = criaGrupos(this, lay);
    btnDesistir = botaoComando(QStringLiteral("Desistir"), 1, this, QStringLiteral("btnDesistir"));
    btnDesistir->setFocusPolicy(Qt::NoFocus);
    auto *barra = new QHBoxLayout;
    barra->addStretch();
    barra->addWidget(btnDesistir);
    lay->addLayout(barra);
    resize(620, 480);

    // Filtrar and leaving the collection field both reach verifica; m_verificando keeps it to one
    // run at a time.
    connect(btnFiltrar, &QPushButton::clicked, this, &TfrmLiberacao::verifica);
    connect(btnDesistir, &QPushButton::clicked, this, &QWidget::close);
    enterAsTab();
    BolsaColeta->installEventFilter(this);
    // Starts cleared, both fields at "0", with focus on the product field.
    fechaRegistro();
}

TfrmLiberacao::~TfrmLiberacao() = default;

bool TfrmLiberacao::eventFilter(QObject *watched, QEvent *event)
{
    // verifica is queued instead of called, so it runs after the focus change completes; the
    // values are tested here too, so leaving a field still at 0 queues nothing.
    if (saindo(watched, event, BolsaColeta) && !m_verificando && BolsaProduto->text().toInt() > 0
        && numeroBolsaLido(BolsaColeta->text()) > 0)
        QMetaObject::invokeMethod(this, &TfrmLiberacao::verifica, Qt::QueuedConnection);
    // The event is always passed on; the filter never consumes it.
    return WindowBase::eventFilter(watched, event);
}

void TfrmLiberacao::fechaRegistro()
{
    // The label is closed and the groups cleared before the fields go back to "0", so the next
    // check starts from nothing.
    etiqueta->fecha();
    mostra(g, nullptr);
    BolsaProduto->setText(QStringLiteral("0"));
    BolsaColeta->setText(QStringLiteral("0"));
    BolsaProduto->setFocus();
    BolsaProduto->selectAll();
}

void TfrmLiberacao::verifica()
{
    const int produto = BolsaProduto->text().toInt();
    const int coleta = numeroBolsaLido(BolsaColeta->text());
    // A call while a check is running, or with either field not read, returns at once.
    if (m_verificando || produto <= 0 || coleta <= 0)
        return;
    m_verificando = true;
    // The guard clears the flag on every return path below, including the early ones.
    const auto fim = qScopeGuard([this] { m_verificando = false; });
    bool achou = false;
    try {
        // A database error while reading is logged, reported and clears the record; a bag not
        // found keeps the typed values and returns focus to the product field for correction.
        achou = etiqueta->abre(coleta, produto);
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "release read:" << e.text();
        msgAlerta(dbErrorMessage(e, kMsgBolsaNaoEncontrada));
        fechaRegistro();
        return;
    }
    if (!achou) {
        msgAlerta(kMsgBolsaNaoEncontrada);
        BolsaProduto->setFocus();
        BolsaProduto->selectAll();
        return;
    }
    mostra(g, &etiqueta->qrLiberacao);
    // decideLiberacao1 judges the row together with the donation's serology; only Libera falls
    // through to the write after the switch.
    const DecisaoLiberacao d = decideLiberacao1(etiqueta->linha(), etiqueta->sorologia);
    const MarcasLidas lido = marcas(etiqueta->qrLiberacao);
    using A = DecisaoLiberacao::Acao;
    switch (d.acao) {
    case A::Recusa:
        msgAlerta(d.mensagem);
        fechaRegistro();
        return;
    // The unit stays on screen and the fields keep their values.
    case A::RecusaMantem:
        msgAlerta(d.mensagem);
        return;
    case A::ConfirmaDescarte:
        // The discard is written only on confirmation, with the reason the rule chose; confirmed
        // or not, the record is cleared afterwards.
        if (msgConfirma(d.mensagem)) {
            const int op = DM->CodUsuarioLogado;
            const QDate data = DM->DataSistema;
            guardedWrite(DM->Transacao1, kMsgErroGravar,
                         [&] { DescartaNaLiberacao(DM->Transacao1, produto, lido, d.motivoDescarte, op, data); });
        }
        fechaRegistro();
        return;
    case A::Libera:
        break;
    }
    const int op = DM->CodUsuarioLogado;
    // The label prints only when guardedWrite returns true; a stale row or any other failed write
    // prints nothing and still clears the record.
    if (guardedWrite(DM->Transacao1, kMsgErroGravar, [&] { MarcaLiberacao1(DM->Transacao1, produto, lido, op); }))
        etiqueta->imprime();   // after the commit
    fechaRegistro();
}

// --- routine 2 ------------------------------------------------------------------------

TfrmLiberacao2::TfrmLiberacao2(QWidget *parent)
    : WindowBase(parent), etiqueta(std::make_unique<TEtiqLiberacao>(DM->Transacao1))
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmLiberacao2"));
    setWindowTitle(QStringLiteral("Liberação de Bolsas -  Rotina 2"));

    auto *lay = new QVBoxLayout(this);
    auto *grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
    auto *gf = new QHBoxLayout(grpFiltro);
    // Order of entry: the bag number from the release label, then the product, then the collection
    // bag.
    BolsaExterna = numero(grpFiltro, QStringLiteral("BolsaExterna"));
    aceitaIdentificacaoBolsa(BolsaExterna);
    BolsaProduto = numero(grpFiltro, QStringLiteral("BolsaProduto"));
    BolsaColeta = numero(grpFiltro, QStringLiteral("BolsaColeta"));
    aceitaIdentificacaoBolsa(BolsaColeta);
    gf->addWidget(new QLabel(QStringLiteral("Etiqueta Nº Bolsa"), grpFiltro));
    gf->addWidget(BolsaExterna);
    gf->addWidget(new QLabel(QStringLiteral("Etiqueta Produto"), grpFiltro));
    gf->addWidget(BolsaProduto);
    gf->addWidget(new QLabel(QStringLiteral("Etiqueta Coleta"), grpFiltro));
    gf->addWidget(BolsaColeta);
    gf->addStretch();
    lay->addWidget(grpFiltro);
    g = criaGrupos(this, lay);
    btnDesistir = botaoComando(QStringLiteral("Desistir"), 1, this, QStringLiteral("btnDesistir"));
    btnDesistir->setFocusPolicy(Qt::NoFocus);
    auto *barra = new QHBoxLayout;
    barra->addStretch();
    barra->addWidget(btnDesistir);
    lay->addLayout(barra);
    resize(620, 480);

    connect(btnDesistir, &QPushButton::clicked, this, &QWidget::close);
    enterAsTab();
    BolsaColeta->installEventFilter(this);
    fechaRegistro();
}

TfrmLiberacao2::~TfrmLiberacao2() = default;

bool TfrmLiberacao2::eventFilter(QObject *watched, QEvent *event)
{
    // All three numbers must be read before leaving the collection field queues the check.
    if (saindo(watched, event, BolsaColeta) && !m_verificando && numeroBolsaLido(BolsaExterna->text()) > 0
        && BolsaProduto->text().toInt() > 0 && numeroBolsaLido(BolsaColeta->text()) > 0)
        QMetaObject::invokeMethod(this, &TfrmLiberacao2::verifica, Qt::QueuedConnection);
    return WindowBase::eventFilter(watched, event);
}

void TfrmLiberacao2::fechaRegistro()
{
    etiqueta->fecha();
    mostra(g, nullptr);
    // All three fields reset and focus returns to the release-label field.
    for (QLineEdit *e : {BolsaExterna, BolsaProduto, BolsaColeta})
        e->setText(QStringLiteral("0"));
    BolsaExterna->setFocus();
    BolsaExterna->selectAll();
}

void TfrmLiberacao2::verifica()
{
    const int externa = numeroBolsaLido(BolsaExterna->text());
    const int produto = BolsaProduto->text().toInt();
    const int coleta = numeroBolsaLido(BolsaColeta->text());
    if (m_verificando || externa <= 0 || produto <= 0 || coleta <= 0)
        return;
    m_verificando = true;
    const auto fim = qScopeGuard([this] { m_verificando = false; });
    // The two bag numbers are compared before any database read; a mismatch clears all three
    // fields.
    if (!etiquetasCoincidem(coleta, externa)) {
        msgAlerta(kMsgEtiquetasNaoCoincidem);
        fechaRegistro();
        return;
    }
    bool achou = false;
    try {
        achou = etiqueta->abre(coleta, produto);
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "release read:" << e.text();
        msgAlerta(dbErrorMessage(e, kMsgBolsaNaoEncontrada));
        fechaRegistro();
        return;
    }
    // A bag not found keeps the typed values and puts focus back on the release-label field.
    if (!achou) {
        msgAlerta(kMsgBolsaNaoEncontrada);
        BolsaExterna->setFocus();
        BolsaExterna->selectAll();
        return;
    }
    mostra(g, &etiqueta->qrLiberacao);
    // Routine 2 decides from the first release mark, the situation and the donation's STATUS
    // alone; no serology is consulted here.
    const DecisaoLiberacao d = decideLiberacao2(etiqueta->qrLiberacao.value(QStringLiteral("LIBERACAO")).toInt(),
                                                etiqueta->qrLiberacao.value(QStringLiteral("SITUACAO")).toString(),
                                                etiqueta->qrLiberacao.value(QStringLiteral("STATUS")).toString().trimmed());
    using A = DecisaoLiberacao::Acao;
    // Recusa clears the record; any other outcome except Libera shows its message and leaves the
    // unit shown.
    if (d.acao == A::Recusa) {
        msgAlerta(d.mensagem);
        fechaRegistro();
        return;
    }
    if (d.acao != A::Libera) {
        msgAlerta(d.mensagem);
        return;
    }
    const int op = DM->CodUsuarioLogado;
    const QDate data = DM->DataSistema;
    // No label is printed here, success is only announced; MarcaLiberacao2 checks the row's state
    // itself instead of taking the marks read.
    if (guardedWrite(DM->Transacao1, kMsgErroGravar, [&] { MarcaLiberacao2(DM->Transacao1, produto, op, data); }))
        msgAviso(QStringLiteral("Bolsa Liberada!"));
    fechaRegistro();
}
