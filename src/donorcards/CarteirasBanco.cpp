/*
 * Marks the listed donor cards issued in a transaction the caller owns, one guarded update per
 * card, and words a failed mark for the card window.
 */
#include "CarteirasBanco.h"

#include "core/TextoErro.h"
#include "db/Query.h"

void ReservaCarteiras(db::Transaction &tr, const QList<CarteiraListada> &cartoes, QString *bolsaRecusada)
{
    // A null or empty flag counts as 'N', so a line listed with "N" still matches.
    db::Query q(tr, QStringLiteral(
        "update Doacoes set EmitidoCarteira = 'S' where Controle = :xControle "
        "and coalesce(nullif(EmitidoCarteira, ''), 'N') = :xEmitido"));
    for (const CarteiraListada &c : cartoes) {
        // Set before each update so that a throw names that card's bag; it is cleared only after
        // every card succeeds.
        if (bolsaRecusada)
            *bolsaRecusada = c.nBolsa;
        q.bind(QStringLiteral("xControle"), c.controle);
        q.bind(QStringLiteral("xEmitido"), c.emitido);
        q.exec();
        if (q.rowsAffected() == 0)
            throw db::DbError::staleRow();
    }
    if (bolsaRecusada)
        bolsaRecusada->clear();
}

QString textoErroReserva(const std::exception &e, const QString &bolsa)
{
    const auto *erro = dynamic_cast<const db::DbError *>(&e);
    return erro && (erro->isStaleRow() || erro->isUpdateConflict())
        ? QStringLiteral("a carteira da bolsa %1 foi emitida ou está sendo emitida em outra estação.").arg(bolsa)
        : textoErro(e);
}
