/*
 * Receives a bag's samples for one sector, chosen once in the constructor as m_setor. Leaving
 * NBolsa with a positive number runs NBolsaExit. It clears the last bag, asks for the weight if
 * the sector needs one, and opens qrAmostras for that collected bag. It rejects unknown or already
 * received bags, then shows the bag and a timestamp taken from the server. btnRecepcionarClick
 * records the reception through RegistraRecepcao inside guardedWrite and resets the form.
 * m_processando stops NBolsaExit from running again while its own dialogs and focus changes are in
 * progress.
 */
#include "RecepcaoAmostras.h"
#include "LaboratorioBanco.h"

#include "core/DataModule.h"
#include "core/Funcoes.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kMsgPesoInvalido =
    QStringLiteral("Valor para peso invalido!\rPor favor faça a recepção da bolsa novamente.");
const QString kMsgBolsaInvalida = QStringLiteral("Número de Bolsa invalido!");
const QString kMsgJaRecepcionada = QStringLiteral("Bolsa já recepcionada!");
const QString kMsgErroGravar = QStringLiteral("Erro ao gravar no banco de dados!");
// kVazio is the placeholder every value label shows until a bag is found; limpa puts it back.
const QString kVazio = QStringLiteral("-");

// Builds one bold value label that starts at the placeholder and carries the given object name, so
// it can be looked up by name.
QLabel *valor(QWidget *parent, const QString &nome)
{
    auto *l = new QLabel(kVazio, parent);
    l->setObjectName(nome);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setMinimumWidth(150);
    return l;
}
} // namespace

// qrAmostras is bound to DM->Transacao1, the same transaction btnRecepcionarClick writes through.
// An unknown sector number leaves m_setor at its defaults (number 0, empty names, no weight), but
// cria refuses such numbers before construction.
TfrmRecepcaoAmostras::TfrmRecepcaoAmostras(int setor, QWidget *parent) : WindowBase(parent), qrAmostras(DM->Transacao1)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmRecepcaoAmostras"));
    setWindowTitle(QStringLiteral("Recepção de Amostras"));
    if (const SetorRecepcao *s = setorRecepcao(setor))
        m_setor = *s;
    qrAmostras.setObjectName(QStringLiteral("qrAmostras"));
    // Only donations with SColeta 'L' are returned, so a bag in any other state reads as invalid.
    // The three reception columns let NBolsaExit test the sector's own column by its name.
    qrAmostras.setSelectSql(QStringLiteral(
        "select d.Controle, d.DataDoacao, p.Nome, d.NBolsa, d.RECEPCAO_IMUNO, d.RECEPCAO_FRACIONAMENTO, "
        "d.RECEPCAO_SOROLOGIA from Doacoes d inner join PacienteDoador p on p.Controle = d.CodDoador "
        "where d.SColeta = 'L' and d.NBolsa = :xNBolsa"));

    // the sector this window receives for, always in sight
    lblTitulo = new QLabel(m_setor.nome, this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont ft = lblTitulo->font();
    ft.setPointSize(ft.pointSize() + 4);
    ft.setBold(true);
    lblTitulo->setFont(ft);
    lblTitulo->setStyleSheet(QStringLiteral("color: #8b0000"));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Three columns and at most one row, since mostraAmostra empties the model before adding the
    // found bag.
    m_grade = new QStandardItemModel(0, 3, this);
    m_grade->setHorizontalHeaderLabels(
        {QStringLiteral("Data Doação"), QStringLiteral("No Bolsa"), QStringLiteral("Iniciais Doador")});
    DBGrid1->setModel(m_grade);
    configuraGrade(DBGrid1);
    // TabFocus keeps a click on the grid from taking focus, so the grid cannot be focused by a
    // click.
    DBGrid1->setFocusPolicy(Qt::TabFocus);
    DBGrid1->horizontalHeader()->resizeSection(0, 110);
    DBGrid1->horizontalHeader()->resizeSection(1, 110);
    DBGrid1->setMaximumHeight(90);

    auto *g = new QGridLayout;
    lblSetor = valor(this, QStringLiteral("lblSetor"));
    lblDataHora = valor(this, QStringLiteral("lblDataHora"));
    lblPeso = valor(this, QStringLiteral("lblPeso"));
    lblResponsavel = valor(this, QStringLiteral("lblResponsavel"));
    g->addWidget(new QLabel(QStringLiteral("Setor:"), this), 0, 0);
    g->addWidget(lblSetor, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Data/Hora Recepção:"), this), 0, 2);
    g->addWidget(lblDataHora, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Peso Bolsa (Gr.)"), this), 1, 0);
    g->addWidget(lblPeso, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Responsável:"), this), 1, 2);
    g->addWidget(lblResponsavel, 1, 3);
    g->setColumnStretch(3, 1);

    NBolsa = new QLineEdit(QStringLiteral("0"), this);
    NBolsa->setObjectName(QStringLiteral("NBolsa"));
    // The validator admits only 0 to 999999999. NBolsaExit still treats 0 or an empty field as
    // nothing to look up.
    NBolsa->setValidator(new QIntValidator(0, 999999999, NBolsa));
    NBolsa->setAlignment(Qt::AlignRight);
    NBolsa->setMaximumWidth(140);
    QFont fb = NBolsa->font();
    fb.setPointSize(fb.pointSize() + 3);
    NBolsa->setFont(fb);
    btnRecepcionar = new QPushButton(QStringLiteral("Recepcionar"), this);
    btnRecepcionar->setObjectName(QStringLiteral("btnRecepcionar"));
    btnRecepcionar->setAutoDefault(true); // Enter or Space on it receives the bag
    // Stays disabled until NBolsaExit has found a receivable bag; limpa disables it again.
    btnRecepcionar->setEnabled(false);
    BitBtn1 = botaoComando(QStringLiteral("Alt + F4 - Sair"), 2, this, QStringLiteral("BitBtn1"));
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("No Bolsa:"), this));
    linha->addWidget(NBolsa);
    linha->addSpacing(12);
    linha->addWidget(btnRecepcionar);
    linha->addStretch();
    linha->addWidget(BitBtn1);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lblTitulo);
    lay->addWidget(DBGrid1);
    lay->addLayout(g);
    lay->addLayout(linha);
    resize(560, 260);
    // Tab from the number goes to the button, which NBolsaExit also focuses after a successful
    // lookup.
    setTabOrder(NBolsa, btnRecepcionar);
    setTabOrder(btnRecepcionar, DBGrid1);

    connect(btnRecepcionar, &QPushButton::clicked, this, &TfrmRecepcaoAmostras::btnRecepcionarClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    enterAsTab();
    // This filter is what turns leaving the field into a call to NBolsaExit.
    NBolsa->installEventFilter(this);
    NBolsa->setFocus();
}

TfrmRecepcaoAmostras::~TfrmRecepcaoAmostras() { qrAmostras.close(); }

QWidget *TfrmRecepcaoAmostras::cria(QWidget *owner, const MenuCommand &command)
{
    bool ok = false;
    // Example: option "2" opens the fractionation window, while "4" or a non-numeric option gives
    // nullptr and no window.
    const int setor = command.option.toInt(&ok);
    if (!ok || !setorRecepcao(setor))
        return nullptr;
    return new TfrmRecepcaoAmostras(setor, owner);
}

bool TfrmRecepcaoAmostras::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NBolsa && event->type() == QEvent::FocusOut) {
        // leaving the field (Tab, Enter, a click elsewhere in the window), not another window coming up
        const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            NBolsaExit();
    }
    // The event is always passed on; the filter never consumes the focus-out.
    return WindowBase::eventFilter(watched, event);
}

void TfrmRecepcaoAmostras::limpa()
{
    // Closing qrAmostras makes btnRecepcionarClick's isOpen test fail after a reset, so a bag
    // shown earlier cannot be recorded by a late click.
    qrAmostras.close();
    m_grade->removeRows(0, m_grade->rowCount());
    btnRecepcionar->setEnabled(false);
    for (QLabel *l : {lblSetor, lblDataHora, lblPeso, lblResponsavel})
        l->setText(kVazio);
    // An invalid timestamp also blocks btnRecepcionarClick until the next successful lookup.
    m_dataHora = QDateTime();
    m_peso = 0;
}

bool TfrmRecepcaoAmostras::pedePeso(int *gramas)
{
    QInputDialog dlg(this);
    dlg.setObjectName(QString::fromLatin1(kNomeDialogoPeso));
    dlg.setWindowTitle(QStringLiteral("Digite o peso da bolsa em GR"));
    dlg.setLabelText(QStringLiteral("Peso Bolsa"));
    dlg.setTextValue(QString());
    // Text mode rather than integer mode, so the raw text goes through lePesoBolsa: cancelling, or
    // typing "12,5", returns false.
    dlg.setInputMode(QInputDialog::TextInput);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    return lePesoBolsa(dlg.textValue(), gramas);
}

void TfrmRecepcaoAmostras::NBolsaExit()
{
    if (m_processando)
        return;
    // Text that is not a number converts to 0. The "0" left by a reset therefore does nothing when
    // focus leaves again, which also avoids a second lookup.
    const int numero = NBolsa->text().trimmed().toInt();
    if (numero <= 0)
        return;
    m_processando = true;
    // Puts the field back to a selected "0", so the next number typed replaces it.
    auto volta = [this] {
        NBolsa->setText(QStringLiteral("0"));
        NBolsa->setFocus();
        NBolsa->selectAll();
    };
    // Clearing first means a failed lookup leaves no earlier bag or enabled button on screen.
    limpa();
    int peso = 0;
    if (m_setor.pedePeso && !pedePeso(&peso)) {
        // asked before the bag is looked up
        msgAviso(kMsgPesoInvalido);
        // On a refused weight the typed number stays in the field, so leaving it again retries the
        // whole lookup.
        NBolsa->setFocus();
        m_processando = false;
        return;
    }
    try {
        qrAmostras.setParam(QStringLiteral("xNBolsa"), numero);
        qrAmostras.open();
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
        qrAmostras.close();
        volta();
        m_processando = false;
        return;
    }
    // Empty means no collected donation has that bag number.
    if (qrAmostras.isEmpty()) {
        msgAviso(kMsgBolsaInvalida);
        qrAmostras.close();
        volta();
        m_processando = false;
        return;
    }
    // The column is the sector's own reception timestamp; any stored value means this sector
    // already received the bag.
    if (!qrAmostras.value(m_setor.colunaData).isNull()) {
        msgAviso(kMsgJaRecepcionada);
        qrAmostras.close();
        volta();
        m_processando = false;
        return;
    }
    try {
        // The time shown and later recorded is the server time passed through carimboRecepcao; if
        // reading it fails, the bag is dropped like a failed lookup.
        m_dataHora = carimboRecepcao(DM->DataHoraServidor());
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
        qrAmostras.close();
        volta();
        m_processando = false;
        return;
    }
    // Only a sector that asks for the weight records one; the others record 0.
    m_peso = m_setor.pedePeso ? peso : 0;
    mostraAmostra();
    lblSetor->setText(m_setor.nome);
    lblDataHora->setText(m_dataHora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    lblPeso->setText(QString::number(m_peso));
    lblResponsavel->setText(DM->usuarioLogado());
    btnRecepcionar->setEnabled(true);
    btnRecepcionar->setFocus();
    m_processando = false;
}

void TfrmRecepcaoAmostras::mostraAmostra()
{
    m_grade->removeRows(0, m_grade->rowCount());
    auto *data = new QStandardItem(qrAmostras.value(QStringLiteral("DATADOACAO")).toDate().toString(QStringLiteral("dd/MM/yyyy")));
    auto *bolsa = new QStandardItem(QString::number(qrAmostras.value(QStringLiteral("NBOLSA")).toInt()));
    bolsa->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only the donor's initials are shown, never the full name read by the query.
    auto *iniciais = new QStandardItem(IniciaisdoNome(qrAmostras.value(QStringLiteral("NOME")).toString()));
    iniciais->setTextAlignment(Qt::AlignCenter);
    m_grade->appendRow({data, bolsa, iniciais});
}

void TfrmRecepcaoAmostras::btnRecepcionarClick()
{
    // Requires the state a successful NBolsaExit leaves: an open, non-empty query and a valid
    // timestamp.
    if (!qrAmostras.isOpen() || qrAmostras.isEmpty() || !m_dataHora.isValid())
        return;
    const int controle = qrAmostras.value(QStringLiteral("CONTROLE")).toInt();
    ResultadoRecepcao resultado = ResultadoRecepcao::Recepcionada;
    // When RegistraRecepcao reports anything but Recepcionada, the lambda throws db::Abort to
    // leave the write. resultado keeps that outcome, so it can be reported after guardedWrite
    // returns.
    const bool gravou = guardedWrite(DM->Transacao1, kMsgErroGravar, [&] {
        resultado = RegistraRecepcao(DM->Transacao1, m_setor, controle, m_dataHora, DM->CodUsuarioLogado, m_peso);
        if (resultado != ResultadoRecepcao::Recepcionada)
            throw db::Abort(); // nothing to keep: told below
    });
    // Three outcomes: a database error with resultado still Recepcionada keeps the bag on screen;
    // a refusal shows its own warning; a success falls through silently.
    if (!gravou && resultado == ResultadoRecepcao::Recepcionada)
        return; // a database error, already shown: the labels stay for another try
    if (!gravou)
        msgAviso(resultado == ResultadoRecepcao::JaRecepcionada ? kMsgJaRecepcionada : kMsgBolsaInvalida);
    // After a success or a refusal the form is reset for the next bag number.
    limpa();
    NBolsa->setText(QStringLiteral("0"));
    NBolsa->setFocus();
    NBolsa->selectAll();
}
