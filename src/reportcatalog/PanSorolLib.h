#pragma once
#include "Relatorio.h"

// "Bolsas Sorol. Liberada": donations whose serology was released in the period ("SorolLiberedas.rtm").
class PanSorolLib : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Bolsas com Sorologia Liberada"); }
    QList<FiltroRelatorio> filtros() const override { return {rel::periodo(QStringLiteral("Data Liberação"))}; }
    QStringList modelos() const override { return {QStringLiteral("SorolLiberedas")}; }
    PlanoRelatorio plano(const Filtros &f) const override;
};
