/*
 * Lists the stock items given their second release inside the period, one row per item with bag,
 * donor, product, blood group text and both releasing users.
 */
#include "PanLiberacoes.h"

QList<FiltroRelatorio> PanLiberacoes::filtros() const { return {rel::periodo()}; }

PlanoRelatorio PanLiberacoes::plano(const Filtros &f) const
{
    PlanoRelatorio p;
    p.modelo = QStringLiteral("RelLiberacoes");
    // Only items with LIBERACAO2 = 1 whose DATALIB falls between the two bound dates count. Inner
    // joins drop an item that lacks its donation, donor or product row. The user, group and factor
    // joins are left joins, so a missing operator or group only leaves a null. %1 is filled with
    // rel::sqlGS(), and G and F appear in no other clause of this text.
    p.fontes = {{QStringLiteral("Liberacoes"),
                 QStringLiteral("select E.DATALIB, D.NBOLSA, P.NOME as DOADOR, PR.SIGLA as PRODUTO, E.SITUACAO, "
                                "E.VOLUME, E.VALIDADE, %1 as GS, U1.USUARIO as USUARIO_LIBERACAO, "
                                "U2.USUARIO as USUARIO_LIBERACAO2, E.CODESTOQUE "
                                "from ESTOQUE E join DOACOES D on D.CONTROLE = E.CODDOACAO "
                                "join PACIENTEDOADOR P on P.CONTROLE = D.CODDOADOR "
                                "join PRODUTOS PR on PR.CODPRODUTO = E.CODPRODUTO "
                                "left join GRUPOSANGUINEO G on G.CONTROLE = D.GRUPOSANGUINEO "
                                "left join FATORRH F on F.CONTROLE = D.FATORRH "
                                "left join USUARIOS U1 on U1.CODUSUARIO = E.OP_LIBERACAO "
                                "left join USUARIOS U2 on U2.CODUSUARIO = E.OP_LIBERACAO2 "
                                "where E.LIBERACAO2 = 1 and E.DATALIB between :xData1 and :xData2 "
                                "order by D.NBOLSA, PR.SIGLA, E.CODESTOQUE")
                     .arg(rel::sqlGS()),
                 {{QStringLiteral("xData1"), f.value(QStringLiteral("d1")).toDate()},
                  {QStringLiteral("xData2"), f.value(QStringLiteral("d2")).toDate()}},
                 true}};
    p.textos = {{QStringLiteral("ppPeriodo"), rel::periodo(f)}};
    p.vazio = kMsgSemDadosPeriodo;
    return p;
}
