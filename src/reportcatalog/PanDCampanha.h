#pragma once
#include "Relatorio.h"

// "Doações por Campanha": the donations of one campaign on one date ("DCampanha.rtm").
class PanDCampanha : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatórios de Doações por Campanha"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override { return {QStringLiteral("DCampanha")}; }
    void textosDosDados(const Filtros &f, db::Dataset &principal, Textos &textos) const override;
    PlanoRelatorio plano(const Filtros &f) const override;
};
