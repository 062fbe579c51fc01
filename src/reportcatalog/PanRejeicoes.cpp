/*
 * Lists the donors refused at screening in a period that starts, by default, a week before the
 * system date, through one query over donations and donors.
 */
#include "PanRejeicoes.h"

QList<FiltroRelatorio> PanRejeicoes::filtros() const { return {rel::periodo()}; }

Filtros PanRejeicoes::padroes(const QDate &dataSistema) const
{
    Filtros f = Relatorio::padroes(dataSistema);
    // Only d1 is replaced; any other default stays as Relatorio::padroes left it.
    f.insert(QStringLiteral("d1"), dataSistema.addDays(-7));
    return f;
}

PlanoRelatorio PanRejeicoes::plano(const Filtros &f) const
{
    PlanoRelatorio p;
    p.modelo = QStringLiteral("DRejeitadas");
    // A positive REJEICAOTRIAGEM marks the refusal. A donation with no donor row drops out of the
    // inner join.
    p.fontes = {{QStringLiteral("DRecusadas"),
                 QStringLiteral("select D.DATADOACAO, P.NOME, P.RG, P.DATANASC "
                                "from DOACOES D join PACIENTEDOADOR P on P.CONTROLE = D.CODDOADOR "
                                "where D.REJEICAOTRIAGEM > 0 and D.DATADOACAO between :xData1 and :xData2 "
                                "order by D.DATADOACAO, P.NOME"),
                 {{QStringLiteral("xData1"), f.value(QStringLiteral("d1")).toDate()},
                  {QStringLiteral("xData2"), f.value(QStringLiteral("d2")).toDate()}}}};
    p.textos = {{QStringLiteral("ppPeriodo"), rel::periodo(f)}};
    p.vazio = kMsgSemDadosPeriodo;
    return p;
}
