/*
 * Lists the collection incidents dated inside the chosen period, with the donor's name and up to
 * three incident descriptions, through one query bound to the period's two dates.
 */
#include "PanIntercorrencias.h"

QList<FiltroRelatorio> PanIntercorrencias::filtros() const { return {rel::periodo()}; }

PlanoRelatorio PanIntercorrencias::plano(const Filtros &f) const
{
    PlanoRelatorio p;
    p.modelo = QStringLiteral("RelIntercorrencias");
    // Left joins keep an incident when its donor or any of its three incident codes has no
    // matching row; those columns then come back null. TABELAREJEICAO is joined three times, as T1
    // to T3, so each code gets its own description. Rows sort by date, then by bag.
    p.fontes = {{QStringLiteral("Rel_Intercorrencias"),
                 QStringLiteral("select I.DATA, I.BOLSA, I.ID_DOADOR, P.NOME, I.DOACAO_CONCLUIDA, "
                                "T1.DESCRICAO as INTERCORRENCIA1, T2.DESCRICAO as INTERCORRENCIA2, "
                                "T3.DESCRICAO as INTERCORRENCIA3, I.DATA_LIBERACAO, I.DESCRICAO "
                                "from INTERCORRENCIAS I left join PACIENTEDOADOR P on P.CONTROLE = I.ID_DOADOR "
                                "left join TABELAREJEICAO T1 on T1.CONTROLE = I.ID_INTERCORRENCIA1 "
                                "left join TABELAREJEICAO T2 on T2.CONTROLE = I.ID_INTERCORRENCIA2 "
                                "left join TABELAREJEICAO T3 on T3.CONTROLE = I.ID_INTERCORRENCIA3 "
                                "where I.DATA between :xData1 and :xData2 "
                                "order by I.DATA, I.BOLSA"),
                 {{QStringLiteral("xData1"), f.value(QStringLiteral("d1")).toDate()},
                  {QStringLiteral("xData2"), f.value(QStringLiteral("d2")).toDate()}},
                 true}};
    p.textos = {{QStringLiteral("ppPeriodo"), rel::periodo(f)}};
    p.vazio = kMsgSemDadosPeriodo;
    return p;
}
