#pragma once
#include "Relatorio.h"

// "Doações por Período": the donations of a period through DoacoesPeriodo ("RelDoacoes.rtm").
class PanDoacoes : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatórios de Doações por Período:"); }
    QList<FiltroRelatorio> filtros() const override;
    Filtros padroes(const QDate &dataSistema) const override;
    QStringList modelos() const override { return {QStringLiteral("RelDoacoes")}; }
    PlanoRelatorio plano(const Filtros &f) const override;
};
