/*
 * Runs the stock SQL on a transaction supplied by the caller and maps its rows to the estoque
 * types. Reads build a db::Query, bind parameters with chained calls and walk the rows with eof
 * and next; the string from sqlDetalheEstoque also serves the stock card's detail dataset, and
 * CandidatasBaixa reuses the string from sqlBaixaEstoque. Each UPDATE restates in its WHERE what
 * was read, and exigeUmaLinha follows it, so a mismatch throws before the caller can commit.
 */
#include "EstoqueBanco.h"
#include "db/Query.h"

namespace estoque {

namespace {
// Any count other than one throws staleRow; zero means the WHERE no longer matches the state that
// was read.
void exigeUmaLinha(db::Query &q)
{
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow();
}

// 5 gives "5", while 0 or a negative id gives "%", so the procedure always receives text and the
// blank choice means any.
QString chaveOuTodos(int v)
{
    return v > 0 ? QString::number(v) : QStringLiteral("%");
}
} // namespace

QList<LinhaResumo> ResumoEstoque(db::Transaction &tr, const FiltroResumo &f)
{
    db::Query q(tr, QStringLiteral("select PRODUTO, AP, AN, BP, BN, ABP, ABN, SOP, SON, SITUACAO "
                                   "from RESUMO_ESTOQUE(:xSituacao, :xMotivo, :xUnidade, :xEquipamento)"));
    q.bind(QStringLiteral("xSituacao"), f.situacao.left(15))   // the column's width
        .bind(QStringLiteral("xMotivo"), padraoMotivo(f.somenteAferese))
        .bind(QStringLiteral("xUnidade"), chaveOuTodos(f.unidade))
        .bind(QStringLiteral("xEquipamento"), chaveOuTodos(f.equipamento))
        .open();
    QList<LinhaResumo> linhas;
    // Columns 1 to 8 fill n[0] to n[7] in select order AP, AN, BP, BN, ABP, ABN, SOP, SON; column
    // 9 is the situation.
    for (; !q.eof(); q.next()) {
        LinhaResumo l;
        l.produto = q.value(0).toString();
        for (int i = 0; i < 8; ++i)
            l.n[i] = q.value(i + 1).toInt();
        l.situacao = q.value(9).toString();
        linhas << l;
    }
    // The caller gets the list as returned by agrupaResumo, not the procedure's raw rows.
    return agrupaResumo(linhas);
}

QString sqlDetalheEstoque()
{
    // Units are chosen by the cell's exact product description, group description and Rh sigla, so
    // a unit with no group or Rh never appears here. The equipment join is outer, so units not in
    // storage are still listed, with an empty location.
    return QStringLiteral(
        "select d.NBOLSA, d.CONTROLE, d.DATADOACAO, e.VALIDADE, eq.EQUIPAMENTO, e.ENTRADA_ESTOQUE, e.SAIDA_ESTOQUE, "
        "e.CODESTOQUE from ESTOQUE e "
        "join DOACOES d on d.CONTROLE = e.CODDOACAO "
        "join MOTIVODOACAO m on m.CONTROLE = d.CODMOTIVODOACAO "
        "join PRODUTOS p on p.CODPRODUTO = e.CODPRODUTO "
        "join GRUPOSANGUINEO g on g.CONTROLE = d.GRUPOSANGUINEO "
        "join FATORRH f on f.CONTROLE = d.FATORRH "
        "left join EQUIPAMENTO_ESTOQUE eq on eq.ID_EQUIPAMENTO = e.ID_EQUIPAMENTO_ESTOQUE "
        "where e.SITUACAO = :xSituacao and (:xUnidade = 0 or e.ID_UND_TRANSF = :xUnidade) "
        "and p.DESCRICAO = :xProduto and g.DESCRICAO = :xGrupo and f.SIGLA = :xRh "
        "and cast(d.CODMOTIVODOACAO as varchar(11)) like :xMotivo "
        "order by d.NBOLSA");
}

QString sqlBaixaEstoque()
{
    // The product must exist, but the type may be missing: GS falls back to the empty string for a
    // missing group or Rh.
    return QStringLiteral(
        "select e.CODESTOQUE, d.NBOLSA, d.DATADOACAO, p.DESCRICAO, "
        "coalesce(g.DESCRICAO, '') || coalesce(f.SIGLA, '') as GS, e.VALIDADE, e.SITUACAO, e.DTBAIXA, "
        "e.ID_UND_TRANSF from ESTOQUE e join DOACOES d on d.CONTROLE = e.CODDOACAO "
        "join PRODUTOS p on p.CODPRODUTO = e.CODPRODUTO "
        "left join GRUPOSANGUINEO g on g.CONTROLE = d.GRUPOSANGUINEO "
        "left join FATORRH f on f.CONTROLE = d.FATORRH "
        "where e.VALIDADE < :xData and e.SITUACAO in ('Pendente', 'Disponivel', 'Liberada') "
        "order by d.NBOLSA, e.VALIDADE");
}

QList<CandidataBaixa> CandidatasBaixa(db::Transaction &tr, const QDate &dataSistema)
{
    db::Query q(tr, sqlBaixaEstoque());
    // The day at 00:00 makes the expiry test strict. For day 10, a unit valid until 23:00 on day 9
    // qualifies, while one valid until 00:00 on day 10 does not.
    q.bind(QStringLiteral("xData"), QDateTime(dataSistema, QTime(0, 0))).open();
    QList<CandidataBaixa> out;
    for (; !q.eof(); q.next())
        out << CandidataBaixa {q.value(0).toInt(),         q.value(1).toInt(),      q.value(2).toDate(),
                               q.value(3).toString(),      q.value(4).toString(),   q.value(5).toDateTime(),
                               q.value(6).toString(),      q.value(8).toInt()};
    return out;
}

void BaixaVencida(db::Transaction &tr, int codEstoque, const EstadoLido &lido, const QDate &dataSistema)
{
    // Besides the state that was read, the WHERE repeats the candidate list's own tests, so a unit
    // whose expiry or situation changed since it was listed changes no row.
    db::Query q(tr, QStringLiteral("update ESTOQUE set SITUACAO = 'Descartado', DTBAIXA = :xData "
                                   "where CODESTOQUE = :xCod and SITUACAO = :xSituacao and ID_UND_TRANSF = :xUnd "
                                   "and SITUACAO in ('Pendente', 'Disponivel', 'Liberada') and VALIDADE < :xLimite"));
    // DTBAIXA takes the date alone, while the limit uses the same midnight timestamp as
    // CandidatasBaixa.
    q.bind(QStringLiteral("xData"), dataSistema)
        .bind(QStringLiteral("xCod"), codEstoque)
        .bind(QStringLiteral("xSituacao"), lido.situacao)
        .bind(QStringLiteral("xUnd"), lido.unidade)
        .bind(QStringLiteral("xLimite"), QDateTime(dataSistema, QTime(0, 0)))
        .exec();
    exigeUmaLinha(q);
}

void MovimentaArmazenamento(db::Transaction &tr, Operacao op, int codEstoque, const ArmazenamentoLido &lido,
                            int equipamento, const QDateTime &agora)
{
    QString set;
    // Entrada puts the unit in an equipment and clears its exit; Transferencia changes the
    // equipment and entry time but keeps the exit as read; Saida empties the equipment and stamps
    // the exit.
    switch (op) {
    case Operacao::Entrada:
        set = QStringLiteral("ID_EQUIPAMENTO_ESTOQUE = :xEquip, ENTRADA_ESTOQUE = :xAgora, SAIDA_ESTOQUE = null");
        break;
    case Operacao::Transferencia:
        set = QStringLiteral("ID_EQUIPAMENTO_ESTOQUE = :xEquip, ENTRADA_ESTOQUE = :xAgora");
        break;
    case Operacao::Saida:
        set = QStringLiteral("ID_EQUIPAMENTO_ESTOQUE = null, SAIDA_ESTOQUE = :xAgora");
        break;
    }
    // "is not distinct from" treats two nulls as equal, so a unit read with no equipment, entry or
    // exit still matches its null columns.
    db::Query q(tr, QStringLiteral("update ESTOQUE set ") + set
                        + QStringLiteral(" where CODESTOQUE = :xCod and SITUACAO = :xSituacao and ID_UND_TRANSF = :xUnd "
                                         "and ID_EQUIPAMENTO_ESTOQUE is not distinct from :xEquipLido "
                                         "and ENTRADA_ESTOQUE is not distinct from :xEntradaLida "
                                         "and SAIDA_ESTOQUE is not distinct from :xSaidaLida"));
    // Saida's SET has no :xEquip, so it is bound only for the other two operations.
    if (op != Operacao::Saida)
        q.bind(QStringLiteral("xEquip"), equipamento);
    // An invalid QDateTime in what was read stands for a null column and is bound as a null
    // QVariant.
    auto ouNulo = [](const QDateTime &t) { return t.isValid() ? QVariant(t) : QVariant(); };
    q.bind(QStringLiteral("xAgora"), agora)
        .bind(QStringLiteral("xCod"), codEstoque)
        .bind(QStringLiteral("xSituacao"), lido.situacao)
        .bind(QStringLiteral("xUnd"), lido.idUnidade)
        .bind(QStringLiteral("xEquipLido"), lido.equipamento)
        .bind(QStringLiteral("xEntradaLida"), ouNulo(lido.entrada))
        .bind(QStringLiteral("xSaidaLida"), ouNulo(lido.saida))
        .exec();
    exigeUmaLinha(q);
}

void RegistraTransferencia(db::Transaction &tr, const MovimentoTransferencia &m)
{
    // The log row is inserted first, its key drawn from the CODTRANSF generator. If the update
    // that follows finds a stale unit and throws, that insert is still pending in the transaction,
    // which the caller commits or rolls back.
    db::Query ins(tr, QStringLiteral(
                          "insert into TRANSFERENCIAS (CODTRANSF, DATA, CODAGENCIA, CODESTOQUE, TIPOMOV, OP_TRANSFERENCIA, "
                          "ID_UND_TRANSF_ORIGEM, ID_UND_TRANSF_DESTINO, ID_EQUIP_ORIGEM) values (gen_id(CODTRANSF, 1), "
                          ":xData, :xAgencia, :xCod, :xTipo, :xOp, :xOrigem, :xDestino, :xEquip)"));
    ins.bind(QStringLiteral("xData"), m.data)
        .bind(QStringLiteral("xAgencia"), m.agencia.cod)
        .bind(QStringLiteral("xCod"), m.codEstoque)
        .bind(QStringLiteral("xTipo"), m.operacao)
        .bind(QStringLiteral("xOp"), m.operador)
        .bind(QStringLiteral("xOrigem"), m.unidadeLida)
        .bind(QStringLiteral("xDestino"), m.agencia.idUnidade)
        .bind(QStringLiteral("xEquip"), m.equipamentoLido)
        .exec();

    // efeitoTransferencia picks the change: either the unit moves to the agency's transfusion unit
    // with its storage times cleared, or it takes a new situation with DTBAIXA set to the movement
    // date.
    const EfeitoTransferencia ef = efeitoTransferencia(m.agencia, m.operacao);
    const QString set = ef.mudaUnidade
        ? QStringLiteral("ID_UND_TRANSF = :xDestino, ENTRADA_ESTOQUE = null, SAIDA_ESTOQUE = null")
        : QStringLiteral("SITUACAO = :xNova, DTBAIXA = :xData");
    // Beyond the situation and owning unit, the unit must already be out of storage and have a
    // LIBERACAO2 other than 0.
    db::Query q(tr, QStringLiteral("update ESTOQUE set ") + set
                        + QStringLiteral(" where CODESTOQUE = :xCod and SITUACAO = :xSituacao and ID_UND_TRANSF = :xUnd "
                                         "and SAIDA_ESTOQUE is not null and LIBERACAO2 <> 0"));
    // Only the parameters of the chosen SET are bound.
    if (ef.mudaUnidade)
        q.bind(QStringLiteral("xDestino"), m.agencia.idUnidade);
    else
        q.bind(QStringLiteral("xNova"), ef.novaSituacao).bind(QStringLiteral("xData"), m.data);
    q.bind(QStringLiteral("xCod"), m.codEstoque)
        .bind(QStringLiteral("xSituacao"), m.situacaoLida)
        .bind(QStringLiteral("xUnd"), m.unidadeLida)
        .exec();
    exigeUmaLinha(q);
}

void DescartaBolsa(db::Transaction &tr, int codEstoque, const EstadoLido &lido, int motivo, int operador,
                   const QDate &data)
{
    // A unit read as Descartado or Utilizado can match no row here and throws staleRow. The unit
    // must also have left storage, with SAIDA_ESTOQUE set.
    db::Query q(tr, QStringLiteral("update ESTOQUE set SITUACAO = 'Descartado', DTBAIXA = :xData, "
                                   "MOTIVODESCARTE = :xMotivo, OP_DESCARTE = :xOp where CODESTOQUE = :xCod "
                                   "and SITUACAO = :xSituacao and ID_UND_TRANSF = :xUnd "
                                   "and SITUACAO not in ('Descartado', 'Utilizado') and SAIDA_ESTOQUE is not null"));
    q.bind(QStringLiteral("xData"), data)
        .bind(QStringLiteral("xMotivo"), motivo)
        .bind(QStringLiteral("xOp"), operador)
        .bind(QStringLiteral("xCod"), codEstoque)
        .bind(QStringLiteral("xSituacao"), lido.situacao)
        .bind(QStringLiteral("xUnd"), lido.unidade)
        .exec();
    exigeUmaLinha(q);
}

QString sqlAutoclave()
{
    // DTBAIXA is compared with the day by equality; the writes in this file store it from a date.
    return QStringLiteral(
        "select d.DATADOACAO, e.DTBAIXA, d.NBOLSA, pd.NOME, e.CODESTOQUE, p.DESCRICAO, e.ID_UND_TRANSF "
        "from ESTOQUE e join DOACOES d on d.CONTROLE = e.CODDOACAO "
        "join PACIENTEDOADOR pd on pd.CONTROLE = d.CODDOADOR "
        "join PRODUTOS p on p.CODPRODUTO = e.CODPRODUTO "
        "where e.DTBAIXA = :xData and e.SITUACAO = 'Descartado' and e.AUTOCLAVE is null "
        "order by e.DTBAIXA, d.NBOLSA");
}

void Autoclava(db::Transaction &tr, const QList<BolsaAutoclave> &lote, const QDate &dataDescarte,
               const QDateTime &instante, int operador)
{
    // One query is prepared for the whole batch and rebound for each unit.
    db::Query q(tr, QStringLiteral("update ESTOQUE set AUTOCLAVE = :xInstante, OP_AUTOCLAVE = :xOp "
                                   "where CODESTOQUE = :xCod and SITUACAO = 'Descartado' and AUTOCLAVE is null "
                                   "and DTBAIXA = :xData and ID_UND_TRANSF = :xUnd"));
    // An empty batch runs nothing. The first unit found already autoclaved, moved or re-dated
    // throws staleRow and stops the loop, and the units before it stay updated in the uncommitted
    // transaction.
    for (const BolsaAutoclave &b : lote) {
        q.bind(QStringLiteral("xInstante"), instante)
            .bind(QStringLiteral("xOp"), operador)
            .bind(QStringLiteral("xCod"), b.codEstoque)
            .bind(QStringLiteral("xData"), dataDescarte)
            .bind(QStringLiteral("xUnd"), b.unidade)
            .exec();
        exigeUmaLinha(q);
    }
}

} // namespace estoque
