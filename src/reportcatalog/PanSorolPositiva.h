/*
 * Declares the positive-serology panel, which besides filters and a plan overrides textosDosDados
 * so that a total drawn from the main dataset can be shown on the report.
 */
#pragma once
#include "Relatorio.h"

// "Bolsas Sorologia Positiva": result lines that are not negative ("SorolPositivas.rtm").
class PanSorolPositiva : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Bolsas com Sorologia Positiva"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override { return {QStringLiteral("SorolPositivas")}; }
    PlanoRelatorio plano(const Filtros &f) const override;
    void textosDosDados(const Filtros &f, db::Dataset &principal, Textos &textos) const override;
};
