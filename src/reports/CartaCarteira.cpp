/*
 * Builds the donor-card letter's query and binds its pipeline to the shared report when
 * constructed; abre then sets both keys and opens the query.
 */
#include "CartaCarteira.h"
#include "DataRel.h"
#include "core/DataModule.h"

CartaCarteira::CartaCarteira(TDMRel &rel)
    : qrCartaCart(DM->Transacao1), CartaCart(QStringLiteral("CartaCart"), &qrCartaCart)
{
    // a donor's address with one of his donations
    qrCartaCart.setSelectSql(QStringLiteral(
        "select p.NOME, p.ENDERECO, p.CEP, p.BAIRRO, "
        "trim(coalesce(m.DESCRICAO, '') || coalesce(' - ' || e.SIGLA, '')) as CIDADE, "
        "p.DDD, p.TELEFONE1, d.DATADOACAO, d.NBOLSA "
        "from PACIENTEDOADOR p join DOACOES d on d.CODDOADOR = p.CONTROLE "
        "left join MUNICIPIOS m on m.CONTROLE = p.MUNICIPIO left join ESTADO e on e.CONTROLE = m.CODESTADO "
        "where p.CONTROLE = :xCodDoador and d.CONTROLE = :xCodDoacao"));
    rel.Relatorio.bindPipeline(&CartaCart);
}

bool CartaCarteira::abre(int codDoador, int codDoacao)
{
    qrCartaCart.setParam(QStringLiteral("xCodDoador"), codDoador);
    qrCartaCart.setParam(QStringLiteral("xCodDoacao"), codDoacao);
    qrCartaCart.open();
    // The join needs the donation to belong to that donor, so a mismatched pair of codes gives no
    // row and false.
    return !qrCartaCart.isEmpty();
}
