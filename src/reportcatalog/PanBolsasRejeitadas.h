#pragma once
#include "Relatorio.h"

// "Bolsas Descartadas": the products discarded in a period, by reason and product
// ("BolsasRejeitadas.rtm").
class PanBolsasRejeitadas : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatórios de Bolsas Descartadas por Período:"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override { return {QStringLiteral("BolsasRejeitadas")}; }
    PlanoRelatorio plano(const Filtros &f) const override;
};
