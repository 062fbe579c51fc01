/*
 * Helpers shared by the stock windows. Two factories make the number fields and the read-only
 * fields. leBolsa fetches one bag's joined row as a hash keyed by column name. PainelBolsa builds
 * the three read-only groups into a layout with cria and fills them from that hash with mostra, so
 * cria must run before mostra. saindoDoCampo filters focus-out events for a field, and
 * gravaComErro runs a write under a guard and turns exceptions into messages.
 */
#include "PainelBolsa.h"

#include "core/Funcoes.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "db/Log.h"
#include "db/Query.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace estoque {

QLineEdit *campoNumero(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    // Limits input to non-negative integers up to 999999999, which still fits an int, so toInt on
    // the text does not overflow.
    e->setValidator(new QIntValidator(0, 999999999, e));
    e->setMaximumWidth(140);
    e->setText(QStringLiteral("0"));
    return e;
}

QLineEdit *campoLeitura(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    // NoFocus keeps these display fields out of the tab chain, so tabbing moves between the input
    // fields only.
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QVariantHash leBolsa(db::Transaction &tr, int nBolsa, int codEstoque)
{
    // The inner joins need a donation motive, a product and a donor row, or the bag is not found.
    // Blood group, Rh and equipment are left joins, so missing ones come back as nulls. GS is the
    // group description followed by the Rh sigla, each empty when absent.
    db::Query q(tr, QStringLiteral(
                        "select d.NBOLSA, d.CONTROLE, d.DATADOACAO, d.TIPOBOLSA, d.COLVOLUME, d.DFRACO, d.ANTICORPO1, "
                        "d.ANTICORPO2, d.CODMOTIVODOACAO, m.DESCRICAO as TIPODOACAO, pd.NOME, pd.RG, "
                        "coalesce(g.DESCRICAO, '') || coalesce(f.SIGLA, '') as GS, p.DESCRICAO, p.CODPRODUTO, e.PESO, "
                        "e.VOLUME, e.VALIDADE, e.SEQFRACIONA, e.SITUACAO, e.CODESTOQUE, e.LIBERACAO2, "
                        "e.ENTRADA_ESTOQUE, e.SAIDA_ESTOQUE, e.ID_UND_TRANSF, e.ID_EQUIPAMENTO_ESTOQUE, "
                        "eq.EQUIPAMENTO "
                        "from DOACOES d join ESTOQUE e on e.CODDOACAO = d.CONTROLE "
                        "join MOTIVODOACAO m on m.CONTROLE = d.CODMOTIVODOACAO "
                        "join PRODUTOS p on p.CODPRODUTO = e.CODPRODUTO "
                        "join PACIENTEDOADOR pd on pd.CONTROLE = d.CODDOADOR "
                        "left join GRUPOSANGUINEO g on g.CONTROLE = d.GRUPOSANGUINEO "
                        "left join FATORRH f on f.CONTROLE = d.FATORRH "
                        "left join EQUIPAMENTO_ESTOQUE eq on eq.ID_EQUIPAMENTO = e.ID_EQUIPAMENTO_ESTOQUE "
                        "where d.NBOLSA = :xNBolsa and e.CODESTOQUE = :xCod"));
    // bind returns the query, which lets both parameters and open chain.
    q.bind(QStringLiteral("xNBolsa"), nBolsa).bind(QStringLiteral("xCod"), codEstoque).open();
    QVariantHash h;
    // Only the first matching row is read. No match leaves the hash empty, and callers test that.
    if (!q.eof()) {
        for (int i = 0; i < q.fieldCount(); ++i)
            h.insert(q.field(i).name, q.value(i));
        // INICIAISDOADOR is derived from NOME here so panels in initials mode can show it without
        // a second query.
        h.insert(QStringLiteral("INICIAISDOADOR"), IniciaisdoNome(h.value(QStringLiteral("NOME")).toString()));
    }
    return h;
}

void PainelBolsa::cria(QWidget *pai, QVBoxLayout *lay, bool iniciais)
{
    m_iniciais = iniciais;
    // A field with an empty label is still created, so mostra can write to it, but it is hidden.
    // The grid index i advances only for shown fields, which leaves no empty cell.
    auto grupo = [&](const QString &titulo, const QList<std::pair<QString, QLineEdit **>> &campos) {
        auto *box = new QGroupBox(titulo, pai);
        auto *gl = new QGridLayout(box);
        int i = 0;
        for (const auto &[rotulo, alvo] : campos) {
            *alvo = campoLeitura(box, rotulo.section(QLatin1Char('|'), 1));
            const QString texto = rotulo.section(QLatin1Char('|'), 0, 0);
            if (!texto.isEmpty()) {
                gl->addWidget(new QLabel(texto, box), i / 2, (i % 2) * 2);
                gl->addWidget(*alvo, i / 2, (i % 2) * 2 + 1);
                ++i;
            } else {
                (*alvo)->hide();
            }
        }
        lay->addWidget(box);
    };
    grupo(QStringLiteral("Doação"),
          {{QStringLiteral("Nº Bolsa|NBOLSA"), &NBOLSA},
           {iniciais ? QStringLiteral("Iniciais do Doador|NOME") : QStringLiteral("Doador|NOME"), &NOME},
           {iniciais ? QStringLiteral("|RG") : QStringLiteral("RG|RG"), &RG},
           {QStringLiteral("Tipo Doação|TIPODOACAO"), &TIPODOACAO},
           {QStringLiteral("Tipo Bolsa|TIPOBOLSA"), &TIPOBOLSA},
           {QStringLiteral("Data Doação|DATADOACAO"), &DATADOACAO},
           {QStringLiteral("Volume Coletado|COLVOLUME"), &COLVOLUME}});
    auto *imuno = new QGroupBox(QStringLiteral("Imunohematologia"), pai);
    auto *gi = new QGridLayout(imuno);
    GS = campoLeitura(imuno, QStringLiteral("GS"));
    DFRACO = campoLeitura(imuno, QStringLiteral("DFRACO"));
    ANTICORPO1 = campoLeitura(imuno, QStringLiteral("ANTICORPO1"));
    ANTICORPO2 = campoLeitura(imuno, QStringLiteral("ANTICORPO2"));
    gi->addWidget(new QLabel(QStringLiteral("Grupo Sanguineo"), imuno), 0, 0);
    gi->addWidget(GS, 0, 1);
    gi->addWidget(new QLabel(QStringLiteral("D-Fraco"), imuno), 0, 2);
    gi->addWidget(DFRACO, 0, 3);
    gi->addWidget(new QLabel(QStringLiteral("Pesquisa de Anticorpos:"), imuno), 1, 0);
    gi->addWidget(new QLabel(QStringLiteral("I"), imuno), 1, 1, Qt::AlignRight);
    gi->addWidget(ANTICORPO1, 1, 2);
    gi->addWidget(new QLabel(QStringLiteral("II"), imuno), 2, 1, Qt::AlignRight);
    gi->addWidget(ANTICORPO2, 2, 2);
    lay->addWidget(imuno);
    grupo(QStringLiteral("Bolsa"), {{QStringLiteral("Descrição|DESCRICAO"), &DESCRICAO},
                                    {QStringLiteral("Validade|VALIDADE"), &VALIDADE},
                                    {QStringLiteral("Peso|PESO"), &PESO},
                                    {QStringLiteral("Volume|VOLUME"), &VOLUME},
                                    {QStringLiteral("Seq.|SEQFRACIONA"), &SEQFRACIONA},
                                    {QStringLiteral("Situação|SITUACAO"), &SITUACAO}});
}

void PainelBolsa::mostra(const QVariantHash &b)
{
    // NOME, VALIDADE and DATADOACAO are left out of this table because they depend on the mode or
    // need a date format.
    const std::pair<QLineEdit *, const char *> campos[] = {
        {NBOLSA, "NBOLSA"},     {RG, "RG"},           {TIPODOACAO, "TIPODOACAO"}, {TIPOBOLSA, "TIPOBOLSA"},
        {COLVOLUME, "COLVOLUME"}, {GS, "GS"},         {DFRACO, "DFRACO"},         {ANTICORPO1, "ANTICORPO1"},
        {ANTICORPO2, "ANTICORPO2"}, {DESCRICAO, "DESCRICAO"}, {PESO, "PESO"},     {VOLUME, "VOLUME"},
        {SEQFRACIONA, "SEQFRACIONA"}, {SITUACAO, "SITUACAO"}};
    for (const auto &[e, f] : campos)
        e->setText(b.value(QLatin1String(f)).toString());
    NOME->setText(b.value(m_iniciais ? QStringLiteral("INICIAISDOADOR") : QStringLiteral("NOME")).toString());
    // The loop above already wrote RG, so it is cleared afterwards in initials mode.
    if (m_iniciais)
        RG->clear();
    VALIDADE->setText(b.value(QStringLiteral("VALIDADE")).toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    DATADOACAO->setText(b.value(QStringLiteral("DATADOACAO")).toDate().toString(QStringLiteral("dd/MM/yyyy")));
}

bool saindoDoCampo(QObject *watched, QEvent *event, QLineEdit *campo)
{
    // Returns false for other objects and other events, so an event filter can pass them on
    // unchanged.
    if (watched != campo || event->type() != QEvent::FocusOut)
        return false;
    const auto r = static_cast<QFocusEvent *>(event)->reason();
    // Focus lost to a window switch, a popup or an unspecified reason (for example a message box
    // opening) does not count as leaving the field.
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::OtherFocusReason;
}

bool gravaComErro(db::Transaction &tr, const std::function<void()> &work)
{
    try {
        // commit is reached only when work returns without throwing.
        WindowWriteGuard guard(tr);
        work();
        guard.commit();
        return true;
    } catch (const db::Abort &) {
        return false;
    } catch (const db::DbError &e) {
        qCWarning(lcDb) << "stock write on" << tr.name() << "failed:" << e.codes();
        // dbErrorMessage gets the generic "Erro: " text as its second argument.
        msgAlerta(dbErrorMessage(e, QStringLiteral("Erro: ") + textoErro(e)));
        return false;
    } catch (const std::exception &e) {
        qCWarning(lcDb) << "stock write on" << tr.name() << "failed outside the database";
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return false;
    }
}

} // namespace estoque
