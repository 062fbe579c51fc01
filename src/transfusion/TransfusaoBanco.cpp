/*
 * Database routines that issue stock bags to transfusions and close transfusion records, all run
 * on a transaction the caller passes in. Reads map a joined stock, donation and product row into
 * BolsaEstoque. Each write is an update whose WHERE repeats the expected state, and exigeUmaLinha
 * turns anything but exactly one affected row into a staleRow error. A change made meanwhile at
 * another station therefore fails the caller's write instead of being overwritten.
 * AtualizaAlteradas builds an update of only the changed columns.
 */
#include "TransfusaoBanco.h"

#include "db/Query.h"

namespace {

const QString kMsgBolsaOutraEstacao =
    QStringLiteral("A situação da bolsa foi alterada em outra estação. Não é possível gravar o produto.");
const QString kMsgFichaOutraEstacao =
    QStringLiteral("A situação da transfusão foi alterada em outra estação.");

// Shared select prefix ending in a space; callers append only the Where clause. leBolsa reads the
// columns by position 0 to 13, so their order must not change.
const char *kSelectBolsa =
    "Select e.CodEstoque, d.NBolsa, d.CodMotivoDoacao, d.CodDoador, e.Liberacao2, e.Situacao, e.Saida_Estoque, "
    "e.Validade, e.Id_Und_Transf, e.CodTransfusao, d.GrupoSanguineo, d.FatorRh, p.Sigla, p.Descricao "
    "From Estoque e Join Doacoes d On d.Controle = e.CodDoacao "
    "Left Join Produtos p On p.CodProduto = e.CodProduto ";

// Opens the bound query and maps the first row, or returns nullopt when there is none. Null dates
// become invalid QDateTime values that callers can test with isValid; other nulls become 0 or an
// empty string.
std::optional<BolsaEstoque> leBolsa(db::Query &q)
{
    q.open();
    if (q.eof())
        return std::nullopt;
    BolsaEstoque b;
    b.codEstoque = q.value(0).toInt();
    b.nBolsa = q.value(1).toInt();
    b.codMotivoDoacao = q.value(2).toInt();
    b.codDoador = q.value(3).toInt();
    b.liberacao2 = q.value(4).toInt();
    b.situacao = q.value(5).toString().trimmed();
    b.saidaEstoque = q.value(6).isNull() ? QDateTime() : q.value(6).toDateTime();
    b.validade = q.value(7).isNull() ? QDateTime() : q.value(7).toDateTime();
    b.idUndTransf = q.value(8).toInt();
    b.codTransfusao = q.value(9).toInt();
    b.grupo = q.value(10).toInt();
    b.rh = q.value(11).toInt();
    b.sigla = q.value(12).toString().trimmed();
    b.descricao = q.value(13).toString();
    return b;
}

// The message passed in becomes the error text. Zero rows means the guarded WHERE no longer
// matched.
void exigeUmaLinha(db::Query &q, const QString &texto)
{
    q.exec();
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow(texto);
}

} // namespace

// Requires both the bag number and the stock code to match, so a stock code belonging to another
// bag yields nullopt.
std::optional<BolsaEstoque> LeBolsaEstoque(db::Transaction &tr, int nBolsa, int codEstoque)
{
    db::Query q(tr, QString::fromLatin1(kSelectBolsa) + QStringLiteral("Where d.NBolsa = :xNBolsa and e.CodEstoque = :xCodEstoque"));
    q.bind(QStringLiteral("xNBolsa"), nBolsa).bind(QStringLiteral("xCodEstoque"), codEstoque);
    return leBolsa(q);
}

std::optional<BolsaEstoque> LeBolsaEstoque(db::Transaction &tr, int codEstoque)
{
    db::Query q(tr, QString::fromLatin1(kSelectBolsa) + QStringLiteral("Where e.CodEstoque = :xCodEstoque"));
    q.bind(QStringLiteral("xCodEstoque"), codEstoque);
    return leBolsa(q);
}

// Returns {0, 0} when no patient row exists.
std::pair<int, int> LeGrupoPaciente(db::Transaction &tr, int codPaciente)
{
    db::Query q(tr, QStringLiteral("Select GrupoSanguineo, FatorRh From PacienteDoador Where Controle = :xControle"));
    q.bind(QStringLiteral("xControle"), codPaciente).open();
    if (q.eof())
        return {0, 0};
    return {q.value(0).toInt(), q.value(1).toInt()};
}

// Bag numbers of this person's released donations that still have a released stock item. Distinct
// lists a bag only once even when it has several such stock rows.
QList<int> BolsasAutologasDisponiveis(db::Transaction &tr, int codPessoa)
{
    db::Query q(tr, QStringLiteral(
        "Select Distinct d.NBolsa From Doacoes d Join Estoque e On e.CodDoacao = d.Controle "
        "Where d.CodDoador = :xPessoa and d.Status = 'L' and e.Situacao = 'Liberada' Order By d.NBolsa"));
    q.bind(QStringLiteral("xPessoa"), codPessoa);
    QList<int> r;
    for (q.open(); !q.eof(); q.next())
        r << q.value(0).toInt();
    return r;
}

// Gathers what the issue checks need: unit, time, the transfusion's patient and request date, and
// the patient's blood group. When the transfusion is not found, those fields keep their defaults
// and the group lookup runs with the default patient code.
ContextoEmissao ContextoDaTransfusao(db::Transaction &tr, int codTransfusao, int idUnidade, const QDateTime &agora)
{
    ContextoEmissao c;
    c.idUnidadeTransfusional = idUnidade;
    c.agora = agora;
    db::Query q(tr, QStringLiteral("Select t.CodPaciente, t.DataSolicitacao, p.Nome From Transfusoes t "
                                   "Left Join PacienteDoador p On p.Controle = t.CodPaciente Where t.Controle = :xControle"));
    q.bind(QStringLiteral("xControle"), codTransfusao).open();
    if (!q.eof()) {
        c.codPaciente = q.value(0).toInt();
        c.dataSolicitacao = q.value(1).toDate();
        c.nomePaciente = q.value(2).toString().trimmed();
    }
    q.close();
    const auto [g, rh] = LeGrupoPaciente(tr, c.codPaciente);
    c.grupoPaciente = g;
    c.rhPaciente = rh;
    return c;
}

// Applies a product line's situation change to its stock row in one of four cases, decided by
// situacaoRetemBolsa on the old and new situations. Neither holds the bag: nothing is done. Only
// the new one holds it: the bag is issued. Both hold it: the claim stays and the situation and
// date change. Only the old one holds it: the bag returns to Liberada. Refusals from the fresh
// re-check come back as a value; conflicts with other stations throw.
std::optional<RecusaEmissao> GravaSituacaoEstoque(db::Transaction &tr, int codEstoque, int codTransfusao,
                                                  const QString &situacaoAnterior, const QString &situacaoNova,
                                                  const QDate &dataBaixa, const ContextoEmissao &ctx)
{
    const bool retinha = situacaoRetemBolsa(situacaoAnterior);
    const bool retem = situacaoRetemBolsa(situacaoNova);
    if (!retinha && !retem)
        return std::nullopt; // the bag never left stock for this line

    if (!retinha) {
        // issue: the checks again on the row as it is now, then the claim
        const std::optional<BolsaEstoque> agora = LeBolsaEstoque(tr, codEstoque);
        // verificaEmissao runs on a fresh read rather than on what the screen showed, so the
        // checks see the bag as it stands now.
        if (auto recusa = verificaEmissao(agora, ctx))
            return recusa;
        // The WHERE repeats the issue conditions: released, second release set, out of stock, at
        // this unit and bound to no transfusion. If another station claims the bag between the
        // read and this update, no row matches and exigeUmaLinha throws.
        db::Query q(tr, QStringLiteral(
            "Update Estoque Set Situacao = :xSituacao, DtBaixa = :xDtBaixa, CodTransfusao = :xCodTransfusao "
            "Where CodEstoque = :xCodEstoque and Situacao = 'Liberada' and Liberacao2 = 1 "
            "and Saida_Estoque is not null and Id_Und_Transf = :xUnidade "
            "and (CodTransfusao is null or CodTransfusao = 0)"));
        q.bind(QStringLiteral("xSituacao"), situacaoNova).bind(QStringLiteral("xDtBaixa"), dataBaixa)
            .bind(QStringLiteral("xCodTransfusao"), codTransfusao).bind(QStringLiteral("xCodEstoque"), codEstoque)
            .bind(QStringLiteral("xUnidade"), ctx.idUnidadeTransfusional);
        exigeUmaLinha(q, kMsgBolsaOutraEstacao);
        return std::nullopt;
    }

    // the line held the bag: is it still this record's, in the line's situation?
    const std::optional<BolsaEstoque> agora = LeBolsaEstoque(tr, codEstoque);
    if (!agora || agora->codTransfusao != codTransfusao)
        return std::nullopt; // returned and taken by another record since: no longer this line's
    db::Query q(tr);
    // While the bag is still held, only the situation and date change; otherwise it goes back to
    // Liberada with the date and transfusion cleared.
    if (retem) {
        q.setSql(QStringLiteral(
            "Update Estoque Set Situacao = :xSituacao, DtBaixa = :xDtBaixa "
            "Where CodEstoque = :xCodEstoque and Situacao = :xAnterior and CodTransfusao = :xCodTransfusao"));
        q.bind(QStringLiteral("xSituacao"), situacaoNova).bind(QStringLiteral("xDtBaixa"), dataBaixa);
    } else {
        q.setSql(QStringLiteral(
            "Update Estoque Set Situacao = 'Liberada', DtBaixa = null, CodTransfusao = null "
            "Where CodEstoque = :xCodEstoque and Situacao = :xAnterior and CodTransfusao = :xCodTransfusao"));
    }
    // Both updates match only if the row still has the line's previous situation and this
    // transfusion, so a change made elsewhere after the read makes exigeUmaLinha throw.
    q.bind(QStringLiteral("xCodEstoque"), codEstoque).bind(QStringLiteral("xAnterior"), situacaoAnterior)
        .bind(QStringLiteral("xCodTransfusao"), codTransfusao);
    exigeUmaLinha(q, kMsgBolsaOutraEstacao);
    return std::nullopt;
}

// Returns the bag a line held to Liberada. A line whose situation holds no bag, or a bag now held
// by another transfusion, is left alone.
void DevolveBolsaDaLinha(db::Transaction &tr, int codEstoque, int codTransfusao, const QString &situacaoLinha)
{
    if (!situacaoRetemBolsa(situacaoLinha))
        return;
    const std::optional<BolsaEstoque> agora = LeBolsaEstoque(tr, codEstoque);
    if (!agora || agora->codTransfusao != codTransfusao)
        return; // held by another record now
    db::Query q(tr, QStringLiteral(
        "Update Estoque Set Situacao = 'Liberada', DtBaixa = null, CodTransfusao = null "
        "Where CodEstoque = :xCodEstoque and Situacao = :xAnterior and CodTransfusao = :xCodTransfusao"));
    q.bind(QStringLiteral("xCodEstoque"), codEstoque).bind(QStringLiteral("xAnterior"), situacaoLinha)
        .bind(QStringLiteral("xCodTransfusao"), codTransfusao);
    exigeUmaLinha(q, kMsgBolsaOutraEstacao);
}

// The trimmed situations of the transfusion's lines, in line order, which podeFinalizar judges.
QStringList SituacoesDasLinhas(db::Transaction &tr, int codTransfusao)
{
    db::Query q(tr, QStringLiteral("Select Situacao From Trans_Produto Where CodTransfusao = :xC Order By CodTransProd"));
    q.bind(QStringLiteral("xC"), codTransfusao);
    QStringList r;
    for (q.open(); !q.eof(); q.next())
        r << q.value(0).toString().trimmed();
    return r;
}

// Writes only when podeFinalizar allows it, moving the record from Pendente to Concluida; any
// other answer is returned with nothing written. If the record is no longer Pendente, the update
// matches nothing and throws.
Finalizacao FinalizaTransfusao(db::Transaction &tr, int codTransfusao)
{
    const Finalizacao f = podeFinalizar(SituacoesDasLinhas(tr, codTransfusao));
    if (f != Finalizacao::Pode)
        return f;
    db::Query q(tr, QStringLiteral(
        "Update Transfusoes Set Situacao = 'Concluida' Where Controle = :xC and Situacao = 'Pendente'"));
    q.bind(QStringLiteral("xC"), codTransfusao);
    exigeUmaLinha(q, kMsgFichaOutraEstacao);
    return f;
}

// Reverses FinalizaTransfusao, moving the record back to Pendente only from Concluida, and throws
// if another station has already changed it.
void DesfazFinalizacao(db::Transaction &tr, int codTransfusao)
{
    db::Query q(tr, QStringLiteral(
        "Update Transfusoes Set Situacao = 'Pendente' Where Controle = :xC and Situacao = 'Concluida'"));
    q.bind(QStringLiteral("xC"), codTransfusao);
    exigeUmaLinha(q, kMsgFichaOutraEstacao);
}

// Compares each listed column of novos with antes using the caller's iguais, and writes only the
// columns that differ, each bound to a parameter named after its column. No differences means no
// statement at all. The clause in onde must use :xChave, which is bound to chave. For example, if
// only TIPO changed: update Solicitacao_Transf set TIPO = :TIPO where CODSOLICITACAO = :xChave.
// Any count other than exactly one updated row throws staleRow.
void AtualizaAlteradas(db::Transaction &tr, const QString &tabela, const QString &onde, const QVariant &chave,
                       const QStringList &colunas, const QVariantHash &novos, const QVariantHash &antes,
                       const std::function<bool(const QVariant &, const QVariant &)> &iguais)
{
    QStringList sets, alteradas;
    for (const QString &c : colunas)
        if (!iguais(novos.value(c), antes.value(c))) {
            sets << c + QStringLiteral(" = :") + c;
            alteradas << c;
        }
    if (sets.isEmpty())
        return;
    db::Query q(tr, QStringLiteral("update %1 set %2 where %3").arg(tabela, sets.join(QStringLiteral(", ")), onde));
    for (const QString &c : alteradas)
        q.bind(c, novos.value(c));
    q.bind(QStringLiteral("xChave"), chave).exec();
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow();
}
