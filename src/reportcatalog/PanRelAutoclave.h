#pragma once
#include "Relatorio.h"

// "Bolsas Autoclavadas": the products autoclaved in a period, both end days whole
// ("BolsasAutoclavadas.rtm").
class PanRelAutoclave : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatórios de Bolsas Autoclavadas por Período:"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override { return {QStringLiteral("BolsasAutoclavadas")}; }
    PlanoRelatorio plano(const Filtros &f) const override;
};
