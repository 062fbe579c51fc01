/*
 * Writes the release marks and the release discard on Estoque, and reads a donation's serology.
 * Each write is a single conditional update followed by exigeUmaLinha, so a row not in the state
 * the caller expects throws DbError::staleRow instead of being changed.
 */
#include "LiberacaoBanco.h"
#include "db/Query.h"

namespace {
// Correlated with the Estoque row being updated; appended to both release updates but not to the
// discard, so a unit can be discarded while its donation is not passed.
const QString kDoacaoAprovada = QStringLiteral(
    "exists (select 1 from Doacoes d where d.Controle = Estoque.CodDoacao and d.STATUS = 'L' "
    "and d.STRIAGEM = 'L' and d.SFRACIONAMENTO = 'L' and d.SSOROLOGIA = 'L' and d.SOROLIB = 1)");

// Zero changed rows means the row no longer met the update's conditions; that becomes the
// stale-row error callers handle.
void exigeUmaLinha(db::Query &q)
{
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow();
}
} // namespace

QList<LinhaSorologia> SorologiaDaDoacao(db::Transaction &tr, int controle)
{
    // Ordered by exam, then sample, so the lines of one exam come together.
    db::Query q(tr, QStringLiteral("select r.AMOSTRA, s.EXAME, r.RESULTADO from SOROLOGIARESPOSTA r "
                                   "join SOROLOGIA s on s.CODSOROLOGIA = r.CODSOROLOGIA "
                                   "where r.CODDOACAO = :xCodDoacao order by s.EXAME, r.AMOSTRA"));
    q.bind(QStringLiteral("xCodDoacao"), controle).open();
    QList<LinhaSorologia> out;
    for (; !q.eof(); q.next())
        out << LinhaSorologia {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

void MarcaLiberacao1(db::Transaction &tr, int codEstoque, const MarcasLidas &lido, int operador)
{
    // The situation must equal the one read and also be "Pendente" or "Liberada"; coalesce makes a
    // null mark compare as 0, the value a null gives when read through toInt.
    db::Query q(tr, QStringLiteral("update Estoque set LIBERACAO = 1, OP_LIBERACAO = :xOperador "
                                   "where CODESTOQUE = :xCod and SITUACAO = :xSituacao "
                                   "and SITUACAO in ('Pendente', 'Liberada') "
                                   "and coalesce(LIBERACAO, 0) = :xLib and coalesce(LIBERACAO2, 0) = :xLib2 and ")
                        + kDoacaoAprovada);
    q.bind(QStringLiteral("xOperador"), operador)
        .bind(QStringLiteral("xCod"), codEstoque)
        .bind(QStringLiteral("xSituacao"), lido.situacao)
        .bind(QStringLiteral("xLib"), lido.liberacao)
        .bind(QStringLiteral("xLib2"), lido.liberacao2)
        .exec();
    exigeUmaLinha(q);
}

void DescartaNaLiberacao(db::Transaction &tr, int codEstoque, const MarcasLidas &lido, int motivo, int operador,
                         const QDate &data)
{
    db::Query q(tr, QStringLiteral("update Estoque set SITUACAO = 'Descartado', DTBAIXA = :xData, "
                                   "MOTIVODESCARTE = :xMotivo, OP_DESCARTE = :xOperador "
                                   "where CODESTOQUE = :xCod and SITUACAO = :xSituacao "
                                   "and SITUACAO in ('Pendente', 'Liberada') "
                                   "and coalesce(LIBERACAO, 0) = :xLib and coalesce(LIBERACAO2, 0) = :xLib2"));
    q.bind(QStringLiteral("xData"), data)
        .bind(QStringLiteral("xMotivo"), motivo)
        .bind(QStringLiteral("xOperador"), operador)
        .bind(QStringLiteral("xCod"), codEstoque)
        .bind(QStringLiteral("xSituacao"), lido.situacao)
        .bind(QStringLiteral("xLib"), lido.liberacao)
        .bind(QStringLiteral("xLib2"), lido.liberacao2)
        .exec();
    exigeUmaLinha(q);
}

void MarcaLiberacao2(db::Transaction &tr, int codEstoque, int operador, const QDate &data)
{
    // The fixed state (Pendente, first release 1, second release 0 or null) replaces the marks
    // read, so a second run on a unit already released changes no row.
    db::Query q(tr, QStringLiteral("update Estoque set LIBERACAO2 = 1, SITUACAO = 'Liberada', DATALIB = :xData, "
                                   "OP_LIBERACAO2 = :xOperador where CODESTOQUE = :xCod and SITUACAO = 'Pendente' "
                                   "and LIBERACAO = 1 and coalesce(LIBERACAO2, 0) = 0 and ")
                        + kDoacaoAprovada);
    q.bind(QStringLiteral("xData"), data)
        .bind(QStringLiteral("xOperador"), operador)
        .bind(QStringLiteral("xCod"), codEstoque)
        .exec();
    exigeUmaLinha(q);
}
