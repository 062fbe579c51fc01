/*
 * Lists the products autoclaved in the chosen period, with donation, donor, product, discard
 * reason, operator and blood group, ordered by autoclave time.
 */
#include "PanRelAutoclave.h"

QList<FiltroRelatorio> PanRelAutoclave::filtros() const { return {rel::periodo()}; }

PlanoRelatorio PanRelAutoclave::plano(const Filtros &f) const
{
    PlanoRelatorio p;
    p.modelo = QStringLiteral("BolsasAutoclavadas");
    // both end days whole: from the first day's midnight up to, not including, the midnight
    // after the last day (so no fraction of the last second is lost)
    const QDate d1 = f.value(QStringLiteral("d1")).toDate();
    const QDate d2 = f.value(QStringLiteral("d2")).toDate();
    // The bounds form a half-open range. Choosing one day for both ends binds that day's start and
    // the next day's start, so every moment of that day falls inside. Discard reason, group,
    // factor and operator are left joins, so an item without them still appears with nulls. %1 is
    // filled by rel::sqlGS().
    p.fontes = {{QStringLiteral("RelAutoclave"),
                 QStringLiteral("select D.DATADOACAO, E.DATALANC, E.DTBAIXA, E.AUTOCLAVE, D.NBOLSA, P.NOME as DOADOR, "
                                "PR.SIGLA as PRODUTO, E.MOTIVODESCARTE, T.CODIGO as CODMOTIVO, T.DESCRICAO as MOTIVO, "
                                "U.USUARIO as USUARIO_AUTOCLAVE, %1 as GS, E.CODESTOQUE "
                                "from ESTOQUE E join DOACOES D on D.CONTROLE = E.CODDOACAO "
                                "join PACIENTEDOADOR P on P.CONTROLE = D.CODDOADOR "
                                "join PRODUTOS PR on PR.CODPRODUTO = E.CODPRODUTO "
                                "left join TABELAREJEICAO T on T.CONTROLE = E.MOTIVODESCARTE "
                                "left join GRUPOSANGUINEO G on G.CONTROLE = D.GRUPOSANGUINEO "
                                "left join FATORRH F on F.CONTROLE = D.FATORRH "
                                "left join USUARIOS U on U.CODUSUARIO = E.OP_AUTOCLAVE "
                                "where E.AUTOCLAVE >= :xInicio and E.AUTOCLAVE < :xFim "
                                "order by E.AUTOCLAVE, D.NBOLSA, E.CODESTOQUE")
                     .arg(rel::sqlGS()),
                 {{QStringLiteral("xInicio"), rel::inicioDoDia(d1)},
                  {QStringLiteral("xFim"), rel::inicioDoDia(d2.addDays(1))}},
                 true}};
    // The header shows the period as chosen, not the end bound shifted by a day.
    p.textos = {{QStringLiteral("ppPeriodo"), rel::periodo(f)}};
    p.vazio = kMsgSemDadosPeriodo;
    return p;
}
