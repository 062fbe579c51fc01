/*
 * Writes laboratory steps on DOACOES through guarded updates: each update states in its WHERE
 * clause the state it expects, and the affected-row count tells the caller whether it won.
 * Reception claims a sector's stamp. GravaTipagem saves the typing columns and then, in the same
 * transaction, calls ConcluiDoacao or MarcaDoacaoInaptaDefinitiva according to the new typing
 * status. TipagemAnteriorDoDoador reads the donor's previous typing.
 */
#include "LaboratorioBanco.h"
#include "db/Query.h"

QDateTime carimboRecepcao(const QDateTime &servidor)
{
    QDateTime t = servidor;
    // Rebuilding the time from hour, minute and second drops the milliseconds, so the stored value
    // equals the one shown.
    t.setTime(QTime(servidor.time().hour(), servidor.time().minute(), servidor.time().second()));
    return t;
}

ResultadoRecepcao RegistraRecepcao(db::Transaction &tr, const SetorRecepcao &setor, int controle,
                                   const QDateTime &quando, int operador, int pesoGramas)
{
    // the column names come from the fixed table of sectors
    QString sql = QStringLiteral("update Doacoes set %1 = :xRecepcao, %2 = :xOperador").arg(setor.colunaData, setor.colunaOperador);
    if (setor.pedePeso)
        sql += QStringLiteral(", ColPeso = :xColPeso");
    sql += QStringLiteral(" where Controle = :xControle and %1 is null and SColeta = 'L'").arg(setor.colunaData);
    db::Query qrRegistra(tr, sql);
    qrRegistra.bind(QStringLiteral("xRecepcao"), quando).bind(QStringLiteral("xOperador"), operador);
    if (setor.pedePeso)
        qrRegistra.bind(QStringLiteral("xColPeso"), pesoGramas);
    qrRegistra.bind(QStringLiteral("xControle"), controle);
    qrRegistra.exec();
    // Zero rows means either the stamp was already set or the bag is not a collected one; the read
    // below tells which.
    if (qrRegistra.rowsAffected() == 1)
        return ResultadoRecepcao::Recepcionada;
    db::Query q(tr, QStringLiteral("select %1 from Doacoes where Controle = :xControle and SColeta = 'L'").arg(setor.colunaData));
    q.bind(QStringLiteral("xControle"), controle).open();
    // A collected row with a stamp is JaRecepcionada. A missing row, or one whose stamp is still
    // null, is BolsaInvalida.
    return !q.eof() && !q.value(0).isNull() ? ResultadoRecepcao::JaRecepcionada : ResultadoRecepcao::BolsaInvalida;
}

void GravaTipagem(db::Transaction &tr, int controle, const QList<QPair<QString, QVariant>> &alteracoes,
                  const QString &statusNovo, const QDate &dataSistema, int operador)
{
    QStringList sets;
    int n = 0;
    for (const auto &a : alteracoes) {
        // Each column name is checked before it is pasted into the SQL, so only typing columns can
        // be written. One outside the list throws before any statement runs.
        if (!colunasTipagem().contains(a.first))
            throw db::DbError(QStringLiteral("Coluna fora da tipagem: %1").arg(a.first));
        // Parameters are numbered by position (V_0, V_1, ...) and bound below in the same loop
        // order, so each value lines up with its column.
        sets << QStringLiteral("%1 = :V_%2").arg(a.first).arg(n++);
    }
    sets << QStringLiteral("STIPAGEM = :xStatus") << QStringLiteral("OP_TIPAGEM = :xOperador")
         << QStringLiteral("DATAIMUNO = coalesce(DATAIMUNO, :xData)");
    db::Query q(tr, QStringLiteral("update Doacoes set %1 where Controle = :xControle and STIPAGEM = 'AG'")
                        .arg(sets.join(QStringLiteral(", "))));
    n = 0;
    for (const auto &a : alteracoes)
        q.setParam(QStringLiteral("V_%1").arg(n++), a.second);
    q.bind(QStringLiteral("xStatus"), statusNovo).bind(QStringLiteral("xOperador"), operador);
    q.bind(QStringLiteral("xData"), dataSistema).bind(QStringLiteral("xControle"), controle);
    q.exec();
    // The update matches only while STIPAGEM is 'AG', so a bag typed meanwhile or deleted changes
    // no row.
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow(QStringLiteral("A bolsa não está mais aguardando tipagem."));
    if (statusNovo == QLatin1String(kStatusLiberado))
        ConcluiDoacao(tr, controle);
    else if (statusNovo == QLatin1String(kStatusInaptoDefinitivo))
        MarcaDoacaoInaptaDefinitiva(tr, controle);
}

bool ConcluiDoacao(db::Transaction &tr, int controle)
{
    db::Query q(tr, QStringLiteral("update Doacoes set STATUS = 'L' where Controle = :xControle and STATUS = 'AG' "
                                   "and SCOLETA = 'L' and STIPAGEM = 'L' and SFRACIONAMENTO = 'L' "
                                   "and SSOROLOGIA = 'L'"));
    q.bind(QStringLiteral("xControle"), controle).exec();
    return q.rowsAffected() == 1;
}

bool MarcaDoacaoInaptaDefinitiva(db::Transaction &tr, int controle)
{
    db::Query q(tr, QStringLiteral("update Doacoes set STATUS = 'ID' where Controle = :xControle and STATUS = 'AG'"));
    q.bind(QStringLiteral("xControle"), controle).exec();
    return q.rowsAffected() == 1;
}

std::optional<TipagemAnterior> TipagemAnteriorDoDoador(db::Transaction &tr, int codDoador, int controle)
{
    db::Query q(tr, QStringLiteral("select first 1 GRUPOSANGUINEO, FATORRH, DFRACO, TESTESOLUBILIDADE, "
                                   "TIPOSOLUBILIDADE from Doacoes where CodDoador = :xCodDoador "
                                   "and Controle < :xControle and SColeta = 'L' order by Controle desc"));
    q.bind(QStringLiteral("xCodDoador"), codDoador).bind(QStringLiteral("xControle"), controle).open();
    if (q.eof())
        return std::nullopt;
    return TipagemAnterior {q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
}
