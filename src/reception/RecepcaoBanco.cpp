#include "RecepcaoBanco.h"

#include "db/Query.h"

std::optional<UltimaDoacao> LeUltimaDoacao(db::Transaction &tr, int codDoador)
{
    db::Query qrLocUltDoacao(tr, QStringLiteral("Select Max(Controle) as Controle From Doacoes "
                                                "Where (CodDoador = :xCodDoador)"));
    qrLocUltDoacao.bind(QStringLiteral("xCodDoador"), codDoador).open();
    const QVariant maximo = qrLocUltDoacao.eof() ? QVariant() : qrLocUltDoacao.value(0);
    if (maximo.isNull() || maximo.toInt() <= 0)
        return std::nullopt;
    db::Query q(tr, QStringLiteral("Select Controle, Status, DataLiberado, CodMotivoDoacao From Doacoes "
                                   "Where Controle = :xControle"));
    q.bind(QStringLiteral("xControle"), maximo.toInt()).open();
    if (q.eof())
        return std::nullopt;
    UltimaDoacao u;
    u.controle = q.value(0).toInt();
    u.status = q.value(1).toString().trimmed();
    u.dataLiberado = q.value(2).toDate();
    u.codMotivoDoacao = q.value(3).toInt();
    return u;
}

bool RGDuplicado(db::Transaction &tr, const QVariant &controle, const QString &rg)
{
    db::Query q(tr, QStringLiteral("Select Controle, Rg From pacientedoador Where (Rg = :xRG)"));
    q.bind(QStringLiteral("xRG"), rg).open();
    if (q.eof())
        return false;
    return controle.isNull() || !controle.isValid() || q.value(0).toInt() != controle.toInt();
}

DecisaoPortao ReservaDoadorParaDoacao(db::Transaction &tr, int codDoador, const QTime &entrada,
                                      const QTime &saida, const QDate &dataSistema)
{
    db::Query q(tr, QStringLiteral("Update PacienteDoador Set RecepHrEnt = :xEntrada, RecepHrSai = :xSaida "
                                   "Where Controle = :xCodDoador"));
    q.bind(QStringLiteral("xEntrada"), entrada.isValid() ? QVariant(entrada) : QVariant());
    q.bind(QStringLiteral("xSaida"), saida.isValid() ? QVariant(saida) : QVariant());
    q.bind(QStringLiteral("xCodDoador"), codDoador);
    q.exec();
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow();
    return PortaoDoacao(LeUltimaDoacao(tr, codDoador), dataSistema);
}

QString filtroPessoasPorNome(bool qualquerParte)
{
    // Any part of the name cannot use an index. Ordered by the name index, the engine would walk
    // the whole index reading each row in index order (a million random reads, ten seconds, for a
    // text that nobody's name has); the explicit collation makes the sort key an expression no
    // index answers, so the table is read once in storage order and the matches sorted: a few
    // seconds at most on a million persons, whatever is typed.
    return qualquerParte ? QStringLiteral("where P.Nome containing :xNome order by upper(P.Nome) collate WIN_PTBR")
                         : QStringLiteral("where upper(P.Nome) starting with :xNome order by upper(P.Nome)");
}
