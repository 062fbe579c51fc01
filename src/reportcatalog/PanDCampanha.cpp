/*
 * Sets up the campaign-donations panel: one date and one campaign. plano refuses to run without a
 * chosen campaign and otherwise lists that campaign's donations for the date. textosDosDados then
 * puts the campaign's description on the template from the first row.
 */
#include "PanDCampanha.h"
#include "db/Dataset.h"

QList<FiltroRelatorio> PanDCampanha::filtros() const
{
    return {rel::umaData(QStringLiteral("data"), QStringLiteral("Data Campanha")),
            rel::lista(QStringLiteral("campanha"), QStringLiteral("Campanha"),
                       QStringLiteral("select CONTROLE, DESCRICAO from CAMPANHA order by Descricao"))};
}

PlanoRelatorio PanDCampanha::plano(const Filtros &f) const
{
    PlanoRelatorio p;
    const QVariant campanha = f.value(QStringLiteral("campanha"));
    // No selection, or a code of 0 or below, returns only erro, so the run shows the warning and
    // opens no query.
    if (campanha.isNull() || campanha.toInt() <= 0) {
        p.erro = QStringLiteral("Selecione uma Campanha!");
        return p;
    }
    p.modelo = QStringLiteral("DCampanha");
    // The date is matched against DATACAMPANHA, not DATADOACAO, and the join to CAMPANHA keeps
    // only donations of an existing campaign.
    p.fontes = {{QStringLiteral("DCampanha"),
                 QStringLiteral("select D.DATADOACAO, D.NBOLSA, P.NOME as DOADOR, P.RG, %1 as GS, "
                                "C.DESCRICAO as CAMPANHA, D.DATACAMPANHA "
                                "from DOACOES D join PACIENTEDOADOR P on P.CONTROLE = D.CODDOADOR "
                                "join CAMPANHA C on C.CONTROLE = D.CODCAMPANHA "
                                "left join GRUPOSANGUINEO G on G.CONTROLE = D.GRUPOSANGUINEO "
                                "left join FATORRH F on F.CONTROLE = D.FATORRH "
                                "where D.CODCAMPANHA = :xCampanha and D.DATACAMPANHA = :xData "
                                "order by D.NBOLSA")
                     .arg(rel::sqlGS()),
                 {{QStringLiteral("xCampanha"), campanha.toInt()},
                  {QStringLiteral("xData"), f.value(QStringLiteral("data")).toDate()}}}};
    p.vazio = QStringLiteral("Não há dados para apresentar para esta Campanha e Data!");
    return p;
}

void PanDCampanha::textosDosDados(const Filtros &, db::Dataset &principal, Textos &textos) const
{
    // Every row carries the same campaign, since the query filters by its code, so the first row
    // is enough; this runs only when the query has rows.
    principal.first();
    textos.append({QStringLiteral("ppCampanha"), principal.value(QStringLiteral("CAMPANHA")).toString()});
}
