#include "RelCatalogo.h"
#include "DataRel.h"
#include "core/DataModule.h"
#include "core/Messages.h"

QString PedidoRelatorio::elemento(const QString &nome) const
{
    for (const auto &e : elementos)
        if (e.first.compare(nome, Qt::CaseInsensitive) == 0)
            return e.second;
    return {};
}

void PedidoRelatorio::defineElemento(const QString &nome, const QString &texto)
{
    for (auto &e : elementos)
        if (e.first.compare(nome, Qt::CaseInsensitive) == 0) {
            e.second = texto;
            return;
        }
    elementos.append({nome, texto});
}

QString textoPeriodo(const QDate &d1, const QDate &d2)
{
    const QString f = QStringLiteral("dd/MM/yyyy");
    return d1.toString(f) + QStringLiteral(" à ") + d2.toString(f);
}

QString padraoCodigo(int codigo)
{
    return codigo > 0 ? QString::number(codigo) : QStringLiteral("%");
}

namespace {

template <typename F>
bool executa(TDMRel &rel, const PedidoRelatorio &pedido, F &&faz)
{
    if (pedido.vazio) {
        msgAviso(pedido.msgVazio);
        return false;
    }
    for (ReportPipeline *p : pedido.pipelines)
        rel.registraPipeline(p);
    bool ok = false;
    if (rel.carrega(pedido.modelo)) {
        for (const auto &e : pedido.elementos)
            rel.Relatorio.setElementText(e.first, e.second);
        ok = faz();
    }
    for (ReportPipeline *p : pedido.pipelines)
        if (rel.Relatorio.pipeline(p->name()) == p)
            rel.Relatorio.unbindPipeline(p->name());
    return ok;
}

} // namespace

bool imprimeRelatorio(TDMRel &rel, const PedidoRelatorio &pedido, ReportRunner::Device device)
{
    return executa(rel, pedido, [&] { return rel.imprime(device, true); });
}

bool exportaRelatorio(TDMRel &rel, const PedidoRelatorio &pedido, const QString &arquivo)
{
    return executa(rel, pedido, [&] { return rel.Relatorio.exportToFile(arquivo); });
}

db::Dataset &DadosRelatorio::novaConsulta(const QString &nomePipeline, bool iniciais)
{
    m_consultas.push_back(std::make_unique<db::Dataset>(DM->Transacao2));
    db::Dataset &ds = *m_consultas.back();
    ds.setObjectName(QStringLiteral("qr") + nomePipeline);
    m_pipelines.push_back(std::make_unique<DatasetPipeline>(nomePipeline, &ds, iniciais));
    return ds;
}

DatasetPipeline *DadosRelatorio::pipeline(const QString &nome) const
{
    for (const auto &p : m_pipelines)
        if (p->name() == nome)
            return p.get();
    return nullptr;
}

PedidoRelatorio DadosRelatorio::abre(const PlanoCatalogo &plano)
{
    PedidoRelatorio p;
    p.modelo = plano.modelo;
    p.elementos = plano.elementos;
    if (!plano.erro.isEmpty()) {
        p.msgVazio = plano.erro;
        return p;
    }
    p.msgVazio = plano.msgVazio;
    DatasetPipeline *pipe = pipeline(plano.pipeline);
    if (!pipe)
        novaConsulta(plano.pipeline, plano.iniciais);
    pipe = pipeline(plano.pipeline);
    db::Dataset &ds = *pipe->dataset();
    ds.close();
    ds.setSelectSql(plano.sql);
    for (auto it = plano.params.cbegin(); it != plano.params.cend(); ++it)
        ds.setParam(it.key(), it.value());
    ds.open();
    p.vazio = ds.isEmpty();
    p.pipelines << pipe;
    return p;
}
