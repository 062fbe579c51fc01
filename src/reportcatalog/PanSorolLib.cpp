/*
 * Hands the chosen period's start and end dates to RelSorolLib and converts its plan for the
 * catalog.
 */
#include "PanSorolLib.h"
#include "PlanoDoCatalogo.h"
#include "reports/RelSorologia.h"

PlanoRelatorio PanSorolLib::plano(const Filtros &f) const
{
    return catalogo::paraPlano(
        RelSorolLib::plano(f.value(QStringLiteral("d1")).toDate(), f.value(QStringLiteral("d2")).toDate()));
}
