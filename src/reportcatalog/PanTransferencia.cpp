/*
 * Collects a period, an optional transfusion agency and an operation type into a RelTransferencia
 * filter, then converts the resulting plan for the catalog.
 */
#include "PanTransferencia.h"
#include "PlanoDoCatalogo.h"
#include "reports/RelTransfusao.h"

QList<FiltroRelatorio> PanTransferencia::filtros() const
{
    // no operation chosen at first: every one
    return {rel::periodo(QStringLiteral("Período Transferência")),
            rel::lista(QStringLiteral("agencia"), QStringLiteral("Agência Transfusional"),
                       QStringLiteral("select CODAGENCIA, AGENCIA from AGENCIAS order by AGENCIA")),
            rel::opcoes(QStringLiteral("operacao"), QStringLiteral("Tipo Opereção"),
                        {QStringLiteral("Transferencia"), QStringLiteral("Reserva"), QStringLiteral("Devolucao"),
                         QStringLiteral("Todos")},
                        QString())};
}

PlanoRelatorio PanTransferencia::plano(const Filtros &f) const
{
    RelTransferencia::Filtro r;
    r.d1 = f.value(QStringLiteral("d1")).toDate();
    r.d2 = f.value(QStringLiteral("d2")).toDate();
    // No agency chosen gives code 0, for which nomeDe returns an empty name without a query.
    r.agencia = catalogo::codigo(f, QStringLiteral("agencia"));
    r.nomeAgencia = catalogo::nomeDe("select AGENCIA from AGENCIAS where CODAGENCIA = :xCodigo", r.agencia);
    // The operation text passes as is; it is empty until one is picked.
    r.operacao = f.value(QStringLiteral("operacao")).toString();
    return catalogo::paraPlano(RelTransferencia::plano(r));
}
