/*
 * Prints the serology result letters from two datasets opened on one transaction. abreLaudos and
 * abreLaudoNeg run their queries for a donation. imprime binds their pipelines on the shared
 * report object for one print, loads the named model, previews it, and then puts back whatever
 * pipelines held those names before. imprimeLaudoGeral also installs a first-band hook that writes
 * the result tables' texts into the letter's elements.
 */
#include "ImpressaoSorologia.h"

LaudosSorologia::LaudosSorologia(db::Transaction &tr)
    : qrLaudos(tr), qrLaudoNeg(tr), Laudos(QStringLiteral("Laudos"), &qrLaudos),
      LaudoNeg(QStringLiteral("LaudoNeg"), &qrLaudoNeg)
{
    // The left joins keep a donation whose donor has no municipality, state, group or factor.
    // CIDADE drops the dash when the state is missing: ' - ' joined to a null SIGLA is null and
    // coalesces to empty, so a municipality with a state gives "name - UF" and one without gives
    // just the name.
    qrLaudos.setSelectSql(QStringLiteral(
        "select d.CONTROLE, d.DATADOACAO, d.NBOLSA, d.DFRACO, d.TESTESOLUBILIDADE, d.HT, d.DATASOROLIB, "
        "p.NOME, p.RG, p.DATANASC, p.ENDERECO, p.CEP, p.BAIRRO, m.DESCRICAO as MUNICIPIO, e.SIGLA as UF, "
        "trim(coalesce(m.DESCRICAO, '') || coalesce(' - ' || e.SIGLA, '')) as CIDADE, "
        "g.DESCRICAO as GS, rh.SIGLA as RH "
        "from DOACOES d join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
        "left join MUNICIPIOS m on m.CONTROLE = p.MUNICIPIO left join ESTADO e on e.CONTROLE = m.CODESTADO "
        "left join GRUPOSANGUINEO g on g.CONTROLE = d.GRUPOSANGUINEO left join FATORRH rh on rh.CONTROLE = d.FATORRH "
        "where d.CONTROLE = :xCodDoacao"));
    qrLaudoNeg.setSelectSql(QStringLiteral("select * from LAUDO_NEGATIVO(:xCodDoacao)"));
}

bool LaudosSorologia::abreLaudos(int codDoacao)
{
    qrLaudos.setParam(QStringLiteral("xCodDoacao"), codDoacao);
    qrLaudos.open();
    return !qrLaudos.isEmpty();
}

bool LaudosSorologia::abreLaudoNeg(int codDoacao)
{
    qrLaudoNeg.setParam(QStringLiteral("xCodDoacao"), codDoacao);
    qrLaudoNeg.open();
    return !qrLaudoNeg.isEmpty();
}

bool LaudosSorologia::imprime(const QString &modelo, const std::function<void()> &ganchos)
{
    ReportRunner &r = DMRel->Relatorio;
    // The earlier bindings are read before ours replace them, and they are restored below whether
    // loading or printing succeeded or not.
    ReportPipeline *antesLaudos = r.pipeline(Laudos.name());
    ReportPipeline *antesNeg = r.pipeline(LaudoNeg.name());
    r.bindPipeline(&Laudos);
    r.bindPipeline(&LaudoNeg);
    bool ok = false;
    if (DMRel->carrega(modelo)) {
        // The hooks run only after the model has loaded.
        if (ganchos)
            ganchos();
        ok = DMRel->imprime(ReportRunner::Device::Screen, true);
    }
    // the report object outlives this letter
    auto devolve = [&r](const QString &nome, ReportPipeline *antes) {
        if (antes)
            r.bindPipeline(antes, nome);
        else
            r.unbindPipeline(nome);
    };
    devolve(Laudos.name(), antesLaudos);
    devolve(LaudoNeg.name(), antesNeg);
    return ok;
}

bool LaudosSorologia::imprimeLaudoGeral(int codDoacao, const TabelasLaudo &tabelas)
{
    if (!abreLaudos(codDoacao))
        return false;
    const QList<QPair<QString, QString>> elementos = ElementosLaudo(tabelas);
    // elementos is captured by value because the band hook is handed to the shared report object,
    // so it must not refer to this function's locals.
    return imprime(QStringLiteral("Laudo_Geral"), [elementos] {
        DMRel->Relatorio.setBeforeBand(0, [elementos](ReportContext &c) {
            for (const auto &e : elementos)
                c.setText(e.first, e.second);
        });
    });
}

bool LaudosSorologia::imprimeLaudoNegativo(int codDoacao)
{
    // The negative letter needs both the donation row and at least one row of laudo_negativo;
    // otherwise no model is loaded and false is returned.
    if (!abreLaudos(codDoacao) || !abreLaudoNeg(codDoacao))
        return false;
    return imprime(QStringLiteral("LaudoNegativo"), {});
}
