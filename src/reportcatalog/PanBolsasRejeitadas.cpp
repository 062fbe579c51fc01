/*
 * Sets up the discarded-bags panel: a period, a discard reason limited to the 'DES' sector and a
 * product. plano lists the stock units marked 'Descartado' whose discard date falls in the period,
 * with donor, product, reason, blood group and the discarding operator.
 */
#include "PanBolsasRejeitadas.h"

QList<FiltroRelatorio> PanBolsasRejeitadas::filtros() const
{
    return {rel::periodo(),
            rel::lista(QStringLiteral("motivo"), QStringLiteral("Motivo Descarte"),
                       QStringLiteral("select CONTROLE, DESCRICAO from TABELAREJEICAO where SETOR = 'DES' order by DESCRICAO")),
            rel::lista(QStringLiteral("produto"), QStringLiteral("Produto"),
                       QStringLiteral("select CODPRODUTO, SIGLA from PRODUTOS order by SIGLA"))};
}

PlanoRelatorio PanBolsasRejeitadas::plano(const Filtros &f) const
{
    PlanoRelatorio p;
    // The left joins keep a unit listed when its reason, blood group, Rh factor or operator is
    // missing. GS is the expression from rel::sqlGS(), built over the G and F aliases, and rows
    // are ordered by discard date, bag and stock code.
    p.modelo = QStringLiteral("BolsasRejeitadas");
    // a discarded unit without a recorded reason is still listed when no reason is chosen
    p.fontes = {{QStringLiteral("BRejeitadas"),
                 QStringLiteral("select D.DATADOACAO, E.DTBAIXA, D.NBOLSA, P.NOME as DOADOR, E.CODESTOQUE, "
                                "PR.SIGLA as PRODUTO, E.MOTIVODESCARTE, T.CODIGO as CODMOTIVO, T.DESCRICAO as MOTIVO, "
                                "U.USUARIO as USUARIO_DESCARTE, %1 as GS "
                                "from ESTOQUE E join DOACOES D on D.CONTROLE = E.CODDOACAO "
                                "join PACIENTEDOADOR P on P.CONTROLE = D.CODDOADOR "
                                "join PRODUTOS PR on PR.CODPRODUTO = E.CODPRODUTO "
                                "left join TABELAREJEICAO T on T.CONTROLE = E.MOTIVODESCARTE "
                                "left join GRUPOSANGUINEO G on G.CONTROLE = D.GRUPOSANGUINEO "
                                "left join FATORRH F on F.CONTROLE = D.FATORRH "
                                "left join USUARIOS U on U.CODUSUARIO = E.OP_DESCARTE "
                                "where E.SITUACAO = 'Descartado' and E.DTBAIXA between :xData1 and :xData2 "
                                "and coalesce(cast(E.MOTIVODESCARTE as varchar(11)), '') like :xMotivo "
                                "and cast(E.CODPRODUTO as varchar(11)) like :xProduto "
                                "order by E.DTBAIXA, D.NBOLSA, E.CODESTOQUE")
                     .arg(rel::sqlGS()),
                 {{QStringLiteral("xData1"), f.value(QStringLiteral("d1")).toDate()},
                  {QStringLiteral("xData2"), f.value(QStringLiteral("d2")).toDate()},
                  {QStringLiteral("xMotivo"), rel::padraoLike(f.value(QStringLiteral("motivo")))},
                  {QStringLiteral("xProduto"), rel::padraoLike(f.value(QStringLiteral("produto")))}},
                 true}};
    p.textos = {{QStringLiteral("ppPeriodo"), rel::periodo(f)}};
    p.vazio = kMsgSemDadosPeriodo;
    return p;
}
