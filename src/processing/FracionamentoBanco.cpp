/*
 * Holds the database writes of fractionation, each run inside the caller's transaction and none
 * committing. FracionaDoacao first claims the donation with ReivindicaFracionamento, an update
 * guarded by the status read earlier, then inserts one Estoque row per chosen product.
 * GravaPesagem updates the measurements of one stock row, and QuantidadeEstoque counts a
 * donation's stock rows.
 */
#include "FracionamentoBanco.h"
#include "core/DataModule.h"
#include "db/Query.h"

// lido is the SFRACIONAMENTO value read with the bag; the update matches only while the row still
// holds it.
void ReivindicaFracionamento(db::Transaction &tr, int controle, const QString &lido, int operador, const QDate &data)
{
    db::Query q(tr, QStringLiteral("update Doacoes set SFRACIONAMENTO = 'L', OP_FRACIONAMENTO = :xOperador, "
                                   "DATAFRAC = :xData where Controle = :xControle and SFRACIONAMENTO = :xAnterior"));
    q.bind(QStringLiteral("xOperador"), operador)
        .bind(QStringLiteral("xData"), data)
        .bind(QStringLiteral("xControle"), controle)
        .bind(QStringLiteral("xAnterior"), lido)
        .exec();
    // Exactly one row must change: zero means the status no longer matches the value read, or the
    // donation is gone.
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow();
}

QList<int> FracionaDoacao(db::Transaction &tr, const PedidoFracionamento &p)
{
    // The claim comes first, so a stale donation throws before any stock row is inserted.
    ReivindicaFracionamento(tr, p.controle, p.sFracionamentoLido, p.operador, p.dataSistema);
    // Only discarded components get the write-off date, discard reason and discard operator; the
    // others get nulls in those columns.
    const bool descartado = p.situacao == QLatin1String(kSituacaoDescartado);
    QList<int> codigos;
    // Codes are returned in the order of p.produtos; an empty list leaves only the claim and
    // returns no codes.
    for (int codProduto : p.produtos) {
        const int cod = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
        db::Query q(tr, QStringLiteral(
                            "insert into Estoque (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, DTBAIXA, MOTIVODESCARTE, "
                            "OP_DESCARTE, SEQFRACIONA, DATALANC, HORA_LANC, VALIDADE, CACAPA, EXTRATOR) values "
                            "(:xCod, :xDoacao, :xProduto, :xSituacao, :xBaixa, :xMotivo, :xOpDescarte, 1, :xData, "
                            ":xHora, :xValidade, :xCacapa, :xExtrator)"));
        q.bind(QStringLiteral("xCod"), cod)
            .bind(QStringLiteral("xDoacao"), p.controle)
            .bind(QStringLiteral("xProduto"), codProduto)
            .bind(QStringLiteral("xSituacao"), p.situacao)
            .bind(QStringLiteral("xBaixa"), descartado ? QVariant(p.dataSistema) : QVariant())
            .bind(QStringLiteral("xMotivo"), descartado ? QVariant(kMotivoDescarteHIV) : QVariant())
            .bind(QStringLiteral("xOpDescarte"), descartado ? QVariant(p.operador) : QVariant())
            .bind(QStringLiteral("xData"), p.dataSistema)
            .bind(QStringLiteral("xHora"), p.horaServidor)
            .bind(QStringLiteral("xValidade"), validadeComponente(codProduto, p.base))
            .bind(QStringLiteral("xCacapa"), p.cacapa)
            .bind(QStringLiteral("xExtrator"), p.extrator)
            .exec();
        codigos << cod;
    }
    return codigos;
}

int QuantidadeEstoque(db::Transaction &tr, int controle)
{
    db::Query q(tr, QStringLiteral("select count(*) from Estoque where CodDoacao = :xCodDoacao"));
    q.bind(QStringLiteral("xCodDoacao"), controle).open();
    // count(*) always returns one row, 0 when the donation has no stock.
    return q.value(0).toInt();
}

void GravaPesagem(db::Transaction &tr, int codEstoque, int peso, int volume, const QVariant &avaliacaoVisual)
{
    db::Query q(tr, QStringLiteral("update Estoque set PESO = :xPeso, VOLUME = :xVolume, "
                                   "AVALIACAO_VISUAL = :xAvaliacao where CODESTOQUE = :xCodEstoque"));
    q.bind(QStringLiteral("xPeso"), peso)
        .bind(QStringLiteral("xVolume"), volume)
        .bind(QStringLiteral("xAvaliacao"), avaliacaoVisual)
        .bind(QStringLiteral("xCodEstoque"), codEstoque)
        .exec();
    // Zero rows means the stock code no longer exists.
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow();
}
