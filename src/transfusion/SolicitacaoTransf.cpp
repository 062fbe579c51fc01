/*
 * Edits one patient's transfusion and reservation requests: abre fills a grid with the rows read,
 * and mostra shows the chosen row in the form below. A three-state machine (Consulta, Insercao,
 * Edicao) drives the buttons: incluir clears the form into Insercao, alterado moves to Edicao on
 * the first user change to a shown row, and salvar validates, writes inside guardedWrite and
 * reloads. The m_carregando flag marks programmatic filling so it does not count as an edit.
 * Updates write only the columns that differ from the values read, through AtualizaAlteradas.
 */
#include "SolicitacaoTransf.h"
#include "TransfusaoBanco.h"

#include "core/Campos.h"
#include "core/DataModule.h"
#include "core/Funcoes.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/Ui.h"
#include "db/Query.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Day-first format used both for the grid and for the masked edit, whose 99/99/9999 mask has the
// same shape, so a date shown by mostra fits the mask exactly.
const QString kFmtData = QStringLiteral("dd/MM/yyyy");
// Editable columns; the same names key the hash from valores(), bind the insert parameters and are
// the columns AtualizaAlteradas compares, so a new editable column must appear both here and in
// valores().
const QStringList kColunas = {"TIPO", "CODHOSPITAL", "CODMEDICO", "DATASOLICITADA", "PRODUTOS"};

// Builds a lookup combo from a two-column query: column 0 becomes the item data (the key) and
// column 1 the visible text. The blank first item carries an invalid QVariant, so "no choice" can
// be shown and saved as null.
QComboBox *comboConsulta(const QString &sql, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->addItem(QString(), QVariant());
    db::Query q(DM->Transacao1, sql);
    for (q.open(); !q.eof(); q.next())
        c->addItem(q.value(1).toString(), q.value(0));
    return c;
}

// Yields the selected key, or a null QVariant when nothing is selected or the blank first item is
// chosen, so the column is written as null.
QVariant dado(const QComboBox *c)
{
    const QVariant v = c->currentData();
    return (c->currentIndex() < 0 || !v.isValid() || v.isNull()) ? QVariant() : v;
}

// Comparer given to AtualizaAlteradas. Two nulls are equal, and null against non-null differs. If
// either side is a date, both compare by day, so a stored date-time matches the QDate typed in.
// Otherwise the values compare as text, e.g. int 5 and string "5" are equal.
bool iguais(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.metaType().id() == QMetaType::QDate || b.metaType().id() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString() == b.toString();
}

} // namespace

TfrmSolicitacao_Transf::TfrmSolicitacao_Transf(int codPaciente, QWidget *parent)
    : WindowBase(parent), m_codPaciente(codPaciente)
{
    setObjectName(QStringLiteral("frmSolicitacao_Transf"));
    setWindowTitle(QStringLiteral("Solicitção de Transfusão/Reserva"));
    // The window frees itself when closed, e.g. through btnSair.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *l = new QVBoxLayout(this);
    grdSolicitacoes = new QTableWidget(0, 4, this);
    grdSolicitacoes->setHorizontalHeaderLabels({QStringLiteral("Data Solicitada"), QStringLiteral("Tipo Socilitação"),
                                                QStringLiteral("Hospital"), QStringLiteral("Quant./Produtos")});
    grdSolicitacoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSolicitacoes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSolicitacoes->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSolicitacoes->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(grdSolicitacoes, 1);

    auto *grp = new QGroupBox(QStringLiteral("Dados Solicitação"), this);
    auto *f = new QFormLayout(grp);
    edtData = new QLineEdit(grp);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->setInputMask(QStringLiteral("99/99/9999;_"));
    mascaraDoInicio(edtData);
    btnCalendario = botaoCalendario(edtData, QStringLiteral("Selecione a Data"));
    auto *data = new QHBoxLayout;
    data->setContentsMargins(0, 0, 0, 0);
    data->addWidget(edtData);
    data->addWidget(btnCalendario);
    data->addStretch(1);
    cboTipo = new QComboBox(grp);
    // The blank first item has null data, so mostra maps a null TIPO to index 0. The other items
    // use their text as data because mostra looks TIPO up with findData.
    cboTipo->addItem(QString(), QVariant());
    cboTipo->addItem(QStringLiteral("Transfusao"), QStringLiteral("Transfusao"));
    cboTipo->addItem(QStringLiteral("Reserva"), QStringLiteral("Reserva"));
    cboHospital = comboConsulta(QStringLiteral("select Controle, Hospital from Hospital order by Hospital"), grp);
    cboMedico = comboConsulta(QStringLiteral("select Controle, Medico from Medicos order by Medico"), grp);
    memProdutos = new QPlainTextEdit(grp);
    memProdutos->setTabChangesFocus(true);
    memProdutos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    f->addRow(QStringLiteral("Data Solicitada"), data);
    f->addRow(QStringLiteral("Tipo Solicitação"), cboTipo);
    f->addRow(QStringLiteral("Hospital"), cboHospital);
    f->addRow(QStringLiteral("Médico"), cboMedico);
    f->addRow(QStringLiteral("Quant./Produtos"), memProdutos);
    l->addWidget(grp);

    auto *botoes = new QHBoxLayout;
    // Creates each command button with its tooltip and appends it to the button row in call order.
    // StrongFocus lets the actions move focus onto these buttons.
    auto botao = [&](const QString &hint, const QString &nome, const QString &simbolo) {
        auto *b = botaoComando(simbolo, 0, this, nome);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::StrongFocus);
        botoes->addWidget(b);
        return b;
    };
    btnIncluir = botao(QStringLiteral("Incluir Produto"), QStringLiteral("btnIncluir"), QStringLiteral("+"));
    btnSalvar = botao(QStringLiteral("Salvar Produto"), QStringLiteral("btnSalvar"), QStringLiteral("✓"));
    btnCancelar = botao(QStringLiteral("Calcelar Alterações"), QStringLiteral("btnCancelar"), QStringLiteral("↶"));
    btnExcluir = botao(QStringLiteral("Excluir Produto"), QStringLiteral("btnExcluir"), QStringLiteral("−"));
    botoes->addStretch(1);
    btnSair = botaoComando(QStringLiteral("Alt+ F4 - Sair"), 0, this, QStringLiteral("btnSair"));
    botoes->addWidget(btnSair);
    l->addLayout(botoes);

    connect(btnIncluir, &QPushButton::clicked, this, &TfrmSolicitacao_Transf::incluir);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmSolicitacao_Transf::salvar);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmSolicitacao_Transf::cancelar);
    connect(btnExcluir, &QPushButton::clicked, this, &TfrmSolicitacao_Transf::excluir);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    // Moving the grid cursor shows the new row only while browsing; during insert or edit the form
    // keeps the typed values.
    connect(grdSolicitacoes, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (m_estado == Estado::Consulta)
            mostra(row);
    });
    // Every user change funnels into alterado. The date uses textEdited, which setText does not
    // emit, while the combos and the memo do fire on programmatic changes, which is why mostra and
    // incluir set m_carregando.
    for (QComboBox *c : {cboTipo, cboHospital, cboMedico})
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmSolicitacao_Transf::alterado);
    connect(edtData, &QLineEdit::textEdited, this, &TfrmSolicitacao_Transf::alterado);
    connect(memProdutos, &QPlainTextEdit::textChanged, this, &TfrmSolicitacao_Transf::alterado);

    abre();
    enterAsTab();
    resize(720, 520);
}

// Reloads all of the patient's requests, newest date first, keeping each row's raw values in
// m_linhas at the same index as its grid row. Grid signals are blocked during insertion so
// currentCellChanged cannot call mostra on a half-built list. The row whose CODSOLICITACAO equals
// selecionar becomes current; with the default 0, or no match, the first row does.
void TfrmSolicitacao_Transf::abre(int selecionar)
{
    m_carregando = true;
    grdSolicitacoes->blockSignals(true);
    grdSolicitacoes->setRowCount(0);
    m_linhas.clear();
    db::Query q(DM->Transacao1, QStringLiteral(
        "select s.CODSOLICITACAO, s.TIPO, s.CODHOSPITAL, s.CODMEDICO, s.DATASOLICITADA, s.PRODUTOS, h.Hospital "
        "from Solicitacao_Transf s left join Hospital h on h.Controle = s.CodHospital "
        "where s.CodPaciente = :p order by s.CodPaciente, s.DataSolicitada desc"));
    q.bind(QStringLiteral("p"), m_codPaciente);
    int sel = 0;
    for (q.open(); !q.eof(); q.next()) {
        QVariantHash v;
        v["CODSOLICITACAO"] = q.value(0);
        v["TIPO"] = q.value(1);
        v["CODHOSPITAL"] = q.value(2);
        v["CODMEDICO"] = q.value(3);
        v["DATASOLICITADA"] = q.value(4);
        v["PRODUTOS"] = q.value(5);
        const int r = grdSolicitacoes->rowCount();
        grdSolicitacoes->insertRow(r);
        grdSolicitacoes->setItem(r, 0, new QTableWidgetItem(q.value(4).toDate().toString(kFmtData)));
        grdSolicitacoes->setItem(r, 1, new QTableWidgetItem(q.value(1).toString()));
        grdSolicitacoes->setItem(r, 2, new QTableWidgetItem(q.value(6).toString()));
        // Multi-line product text is collapsed onto one line for the grid; the form shows it
        // unchanged.
        grdSolicitacoes->setItem(r, 3, new QTableWidgetItem(q.value(5).toString().simplified()));
        if (q.value(0).toInt() == selecionar)
            sel = r;
        m_linhas << v;
    }
    grdSolicitacoes->blockSignals(false);
    m_carregando = false;
    // With no rows, m_atual of -1 makes alterado ignore changes and excluir do nothing.
    if (!m_linhas.isEmpty()) {
        grdSolicitacoes->setCurrentCell(sel, 0);
        mostra(sel);
    } else {
        m_atual = -1;
        mostra(-1);
    }
}

// Fills the form from m_linhas[row], or clears it for any row outside the list, e.g. -1.
// m_carregando stays set throughout, so the signals fired by setCurrentIndex and setPlainText do
// not switch the state to Edicao.
void TfrmSolicitacao_Transf::mostra(int row)
{
    m_carregando = true;
    m_atual = row;
    const QVariantHash v = row >= 0 && row < m_linhas.size() ? m_linhas[row] : QVariantHash();
    edtData->setText(v.value("DATASOLICITADA").isNull() ? QString() : v.value("DATASOLICITADA").toDate().toString(kFmtData));
    // TIPO is trimmed so a value with trailing blanks still matches the item data. With no match,
    // findData gives -1 and the combo shows no selection.
    cboTipo->setCurrentIndex(v.value("TIPO").isNull() ? 0 : cboTipo->findData(v.value("TIPO").toString().trimmed()));
    cboHospital->setCurrentIndex(v.value("CODHOSPITAL").isNull() ? 0 : cboHospital->findData(v.value("CODHOSPITAL")));
    cboMedico->setCurrentIndex(v.value("CODMEDICO").isNull() ? 0 : cboMedico->findData(v.value("CODMEDICO")));
    memProdutos->setPlainText(v.value("PRODUTOS").toString());
    m_carregando = false;
}

// Turns browsing into editing on the first real user change to a shown row. It ignores changes
// made during programmatic fills, during insertion, or with no row shown.
void TfrmSolicitacao_Transf::alterado()
{
    if (!m_carregando && m_estado == Estado::Consulta && m_atual >= 0)
        m_estado = Estado::Edicao;
}

// Collects the form into column-to-value pairs keyed like kColunas. A blank choice, an unreadable
// date and text that is only whitespace all become null.
QVariantHash TfrmSolicitacao_Transf::valores() const
{
    QVariantHash v;
    v["TIPO"] = dado(cboTipo);
    v["CODHOSPITAL"] = dado(cboHospital);
    v["CODMEDICO"] = dado(cboMedico);
    const QDate d = LeDataDigitada(edtData->text());
    v["DATASOLICITADA"] = d.isValid() ? QVariant(d) : QVariant();
    const QString p = memProdutos->toPlainText();
    v["PRODUTOS"] = p.trimmed().isEmpty() ? QVariant() : QVariant(p); // its size is checked before any write
    return v;
}

// While inserting or editing, Incluir only moves focus to Salvar, so the typed data is kept.
// Otherwise it clears the form, proposes the server date and type Reserva, and enters Insercao.
void TfrmSolicitacao_Transf::incluir()
{
    if (m_estado != Estado::Consulta) {
        btnSalvar->setFocus();
        return;
    }
    mostra(-1);
    m_carregando = true;
    edtData->setText(DM->DataServidor().toString(kFmtData));
    cboTipo->setCurrentIndex(cboTipo->findData(QStringLiteral("Reserva")));
    m_carregando = false;
    m_estado = Estado::Insercao;
    edtData->setFocus();
}

// Validates the typed text even while browsing, so Salvar reports an invalid row whether or not
// anything changed; a failure shows a warning and focuses the field at fault. In Consulta nothing
// is written. Otherwise the insert or update runs inside guardedWrite, and on success the list is
// reloaded with the saved row selected.
bool TfrmSolicitacao_Transf::salvar()
{
    const QVariantHash v = valores();
    SolicitacaoDigitada s;
    s.data = edtData->text();
    s.tipo = v["TIPO"].toString();
    s.hospital = v["CODHOSPITAL"].toString();
    s.produtos = memProdutos->toPlainText();
    s.medico = v["CODMEDICO"].toString();
    if (const auto f = validaSolicitacao(s)) {
        msgAviso(f->second);
        QWidget *campo = nullptr;
        switch (f->first) {
        case CampoSolicitacao::Data: campo = edtData; break;
        case CampoSolicitacao::Tipo: campo = cboTipo; break;
        case CampoSolicitacao::Hospital: campo = cboHospital; break;
        case CampoSolicitacao::Produtos: campo = memProdutos; break;
        case CampoSolicitacao::Medico: campo = cboMedico; break;
        case CampoSolicitacao::Nenhum: break;
        }
        if (campo)
            campo->setFocus();
        return false;
    }
    if (m_estado == Estado::Consulta) {
        btnIncluir->setFocus();
        return true;
    }
    // An edit takes its key from the row being edited; an insert gets its key from the generator
    // inside the write.
    int cod = m_estado == Estado::Edicao ? m_linhas[m_atual].value("CODSOLICITACAO").toInt() : 0;
    const bool ok = guardedWrite(DM->Transacao1, QStringLiteral("Erro ao salvar solicitação."), [&] {
        if (m_estado == Estado::Insercao) {
            cod = int(DM->GetGenID(QStringLiteral("CODSOLICITACAO")));
            db::Query q(DM->Transacao1, QStringLiteral(
                "insert into Solicitacao_Transf (CODSOLICITACAO, CODPACIENTE, TIPO, CODHOSPITAL, CODMEDICO, DATASOLICITADA, "
                "PRODUTOS) values (:xCod, :xPaciente, :TIPO, :CODHOSPITAL, :CODMEDICO, :DATASOLICITADA, :PRODUTOS)"));
            q.bind(QStringLiteral("xCod"), cod).bind(QStringLiteral("xPaciente"), m_codPaciente);
            for (const QString &c : kColunas)
                q.bind(c, v.value(c));
            q.exec();
            return;
        }
        // Only columns that differ from the values read (per iguais) are updated. If the row no
        // longer matches the key, AtualizaAlteradas throws and guardedWrite reports the error.
        AtualizaAlteradas(DM->Transacao1, QStringLiteral("Solicitacao_Transf"), QStringLiteral("CODSOLICITACAO = :xChave"),
                          cod, kColunas, v, m_linhas[m_atual], iguais);
    });
    // Focus returns to Incluir whether or not the write succeeded. On failure the state stays
    // Insercao or Edicao, so the typed data can be corrected and saved again.
    btnIncluir->setFocus();
    if (!ok)
        return false;
    m_estado = Estado::Consulta;
    // After an insert, cod holds the generated key, so the new row becomes the current one.
    abre(cod);
    btnIncluir->setFocus();
    return true;
}

// Leaves insert or edit and redisplays the grid's current row, dropping the typed values; this
// class writes only in salvar and excluir, so there is nothing to undo in the database.
void TfrmSolicitacao_Transf::cancelar()
{
    if (m_estado != Estado::Consulta) {
        m_estado = Estado::Consulta;
        mostra(grdSolicitacoes->currentRow());
    }
    btnIncluir->setFocus();
}

// Unlike cancelar, it does not redisplay the form, and it also rolls back Transacao1.
void TfrmSolicitacao_Transf::discardEdits()
{
    m_estado = Estado::Consulta;
    DM->Transacao1.rollbackRetaining();
}

// Refused while inserting or editing (focus goes to Salvar) and when no row is shown. After
// confirmation it deletes by key. Any count other than exactly one deleted row throws staleRow, so
// guardedWrite reports a Delete failure and the list is not reloaded.
void TfrmSolicitacao_Transf::excluir()
{
    if (m_estado != Estado::Consulta) {
        btnSalvar->setFocus();
        return;
    }
    if (m_atual < 0 || m_atual >= m_linhas.size())
        return;
    if (!msgConfirma(QStringLiteral("Atenção! Deseja realmente excluir Solicitação?")))
        return;
    const int cod = m_linhas[m_atual].value("CODSOLICITACAO").toInt();
    if (!guardedWrite(DM->Transacao1, QStringLiteral("Erro ao Excluir Solicitação."), [&] {
            db::Query q(DM->Transacao1, QStringLiteral("delete from Solicitacao_Transf where CODSOLICITACAO = :xCod"));
            q.bind(QStringLiteral("xCod"), cod).exec();
            if (q.rowsAffected() != 1)
                throw db::DbError::staleRow();
        }, WriteKind::Delete))
        return;
    abre();
}
