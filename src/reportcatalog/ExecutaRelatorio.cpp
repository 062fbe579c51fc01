/*
 * Turns a report's plan into open queries and a run of its template. Each source becomes a dataset
 * on the first transaction and a pipeline registered with rel. The first source alone decides the
 * empty case, and every pipeline is unbound once the run ends, whether it printed or failed.
 */
#include "ExecutaRelatorio.h"

#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "db/Log.h"
#include "reports/DataRel.h"

#include <deque>

ResultadoRelatorio executaRelatorio(TDMRel &rel, const Relatorio &r, const Filtros &f, const QString &arquivo)
{
    const PlanoRelatorio plano = r.plano(f);
    // A plan error means a missing filter: the warning is shown and no query is opened.
    if (!plano.erro.isEmpty()) {
        msgAviso(plano.erro);
        return ResultadoRelatorio::Recusado;
    }
    // Returns Falhou with no message of its own.
    if (plano.fontes.isEmpty() || plano.modelo.isEmpty())
        return ResultadoRelatorio::Falhou;

    // A deque never relocates its elements on emplace_back, so the &ds handed to each pipeline
    // stays valid as later sources are added.
    std::deque<db::Dataset> datasets;
    std::deque<DatasetPipeline> pipelines;
    Textos textos = plano.textos;
    try {
        for (const FonteRelatorio &fonte : plano.fontes) {
            db::Dataset &ds = datasets.emplace_back(DM->Transacao1);
            ds.setObjectName(QStringLiteral("qr") + fonte.pipeline);
            ds.setSelectSql(fonte.sql);
            for (auto it = fonte.params.cbegin(); it != fonte.params.cend(); ++it)
                ds.setParam(it.key(), it.value());
            ds.open();
            pipelines.emplace_back(fonte.pipeline, &ds, fonte.iniciais);
        }
        // Only the first, main source is tested for rows.
        if (datasets.front().isEmpty()) {
            msgAviso(plano.vazio);
            return ResultadoRelatorio::SemDados;
        }
        // textosDosDados may move the main cursor (PanDCampanha calls first() and reads a row), so
        // the cursor is rewound afterwards, before printing.
        r.textosDosDados(f, datasets.front(), textos);
        datasets.front().first();
    } catch (const db::DbError &e) {
        qCWarning(lcReport) << "report" << plano.modelo << "query failed:" << e.codes();
        msgAlerta(textoErro(e));
        return ResultadoRelatorio::Falhou;
    }

    for (DatasetPipeline &p : pipelines)
        rel.registraPipeline(&p);
    bool ok = rel.carrega(plano.modelo);
    if (ok) {
        // The handler stays on the report after this call returns, so it copies textos rather than
        // referring to the local.
        rel.Relatorio.setBeforeBand(0, [textos](ReportContext &c) {
            for (const auto &[elemento, texto] : textos)
                c.setText(elemento, texto);
        });
        ok = arquivo.isEmpty() ? rel.imprime(ReportRunner::Device::Screen, true)
                               : rel.Relatorio.exportToFile(arquivo);
    }
    // the pipelines die with this call: nothing of them stays bound
    for (DatasetPipeline &p : pipelines)
        rel.Relatorio.unbindPipeline(p.name());
    return ok ? ResultadoRelatorio::Impresso : ResultadoRelatorio::Falhou;
}
