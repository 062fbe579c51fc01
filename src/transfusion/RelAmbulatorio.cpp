/*
 * Binds the ambulatory care window's datasets to the report template as five named pipelines,
 * registered only after the template loads. The destructor unbinds only the pipelines the report
 * still holds under their names, so a report that has since rebound the same names keeps its own.
 */
#include "RelAmbulatorio.h"
#include "AtendeAmbulatorio.h"

#include "reports/DataRel.h"

TRelAmbulatorio::TRelAmbulatorio(TfrmAtendeAmbulatorio *janela)
    : AAHistorico(QStringLiteral("AAHistorico"), &janela->qrHistorico),
      AADoacoes(QStringLiteral("AADoacoes"), &janela->qrDoacao),
      AADoador(QStringLiteral("AADoador"), &janela->qrDoador),
      AASorologia(QStringLiteral("AASorologia"), &janela->qrSorologia),
      AAFracionamento(QStringLiteral("AAFracionamento"), &janela->qrFracionamento)
{
}

TRelAmbulatorio::~TRelAmbulatorio()
{
    for (DatasetPipeline *p : pipelines())
        if (DMRel && DMRel->Relatorio.pipeline(p->name()) == p)
            DMRel->Relatorio.unbindPipeline(p->name());
}

QList<DatasetPipeline *> TRelAmbulatorio::pipelines()
{
    return {&AAHistorico, &AADoacoes, &AADoador, &AASorologia, &AAFracionamento};
}

bool TRelAmbulatorio::prepara()
{
    if (!DMRel || !DMRel->carrega(QStringLiteral("AtendimentoAmbulatorial")))
        return false;
    for (DatasetPipeline *p : pipelines())
        DMRel->registraPipeline(p);
    return true;
}

bool TRelAmbulatorio::imprime()
{
    // Short-circuits, so printing never runs when the template failed to load.
    return prepara() && DMRel->imprime();
}
