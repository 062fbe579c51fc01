#pragma once
// What the report catalogue's reports share: a report's data object owns its queries and
// pipelines, opens them for a filter and says what to print (template, elements, the
// message when there is nothing).
#include "DatasetPipeline.h"
#include "reportengine/ReportRunner.h"

#include <QDate>
#include <QHash>
#include <QVariantMap>
#include <QString>
#include <memory>
#include <vector>

class TDMRel;

// One run of a report: filled by the data object's abre(), printed or exported after.
struct PedidoRelatorio {
    QString modelo;                    // template name, without ".rtm"
    QString msgVazio;                  // information shown when the main query is empty
    bool vazio = true;                 // the main query returned nothing
    QList<ReportPipeline *> pipelines; // bound while the report runs
    QList<QPair<QString, QString>> elementos; // element name, text; set before printing

    QString elemento(const QString &nome) const;
    void defineElemento(const QString &nome, const QString &texto);
};

// What a report run reads and prints, before anything is opened: the template, its main query
// (pipeline, SQL made of fixed pieces, parameter values) and the element texts.
struct PlanoCatalogo {
    QString erro;      // a filter missing: this warning is shown and nothing runs
    QString modelo;
    QString msgVazio;
    QString pipeline;
    QString sql;
    QVariantMap params;
    bool iniciais = false;
    QList<QPair<QString, QString>> elementos;
};

// "dd/MM/yyyy à dd/MM/yyyy"
QString textoPeriodo(const QDate &d1, const QDate &d2);
// An optional code as the pattern of a LIKE condition: 0 or less matches everything.
QString padraoCodigo(int codigo);

// Preview or print: when empty, the information message and false; else the template with
// its elements. Pipelines bound for the run are unbound afterwards if still the run's own.
bool imprimeRelatorio(TDMRel &rel, const PedidoRelatorio &pedido,
                      ReportRunner::Device device = ReportRunner::Device::Screen);
// The same run written to a file (.pdf, .png, .xlsx, .csv, .html): false when empty or failed
// (the message shown through the message service).
bool exportaRelatorio(TDMRel &rel, const PedidoRelatorio &pedido, const QString &arquivo);

// Base of the report data objects: datasets and their pipelines.
class DadosRelatorio {
public:
    virtual ~DadosRelatorio() = default;

    // Opens the plan's query (one dataset per pipeline name, on the second transaction).
    PedidoRelatorio abre(const PlanoCatalogo &plano);

protected:
    db::Dataset &novaConsulta(const QString &nomePipeline, bool iniciais);
    DatasetPipeline *pipeline(const QString &nome) const;

private:
    std::vector<std::unique_ptr<db::Dataset>> m_consultas;
    std::vector<std::unique_ptr<DatasetPipeline>> m_pipelines;
};
