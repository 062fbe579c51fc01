/*
 * Sets up the donations panel: a single period, defaulting to a window that ends a week before the
 * system date. The plan reads DoacoesPeriodo over that period.
 */
#include "PanDoacoes.h"

QList<FiltroRelatorio> PanDoacoes::filtros() const { return {rel::periodo()}; }

Filtros PanDoacoes::padroes(const QDate &dataSistema) const
{
    // the last month that is most likely complete: from 37 to 7 days back
    Filtros f = Relatorio::padroes(dataSistema);
    // The base defaults come first and only the two dates are replaced; for day 100 of a year, d1
    // is day 63 and d2 day 93.
    f.insert(QStringLiteral("d1"), dataSistema.addDays(-37));
    f.insert(QStringLiteral("d2"), dataSistema.addDays(-7));
    return f;
}

PlanoRelatorio PanDoacoes::plano(const Filtros &f) const
{
    PlanoRelatorio p;
    p.modelo = QStringLiteral("RelDoacoes");
    p.fontes = {{QStringLiteral("RelDoacoes"),
                 QStringLiteral("select DATADOACAO, NBOLSA, MOTIVO, DOADOR, RG, DATANASC, GS, PACIENTE, HOSPITAL, "
                                "CAMPANHA, STATUS from DoacoesPeriodo(:xData1, :xData2)"),
                 {{QStringLiteral("xData1"), f.value(QStringLiteral("d1")).toDate()},
                  {QStringLiteral("xData2"), f.value(QStringLiteral("d2")).toDate()}}}};
    p.textos = {{QStringLiteral("ppPeriodo"), rel::periodo(f)}};
    p.vazio = kMsgSemDadosPeriodo;
    return p;
}
