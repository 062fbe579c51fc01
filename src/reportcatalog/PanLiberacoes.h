#pragma once
#include "Relatorio.h"

// "Liberação de Bolsas": the products released by the second release in a period
// ("RelLiberacoes.rtm").
class PanLiberacoes : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatório de Liberações de Bolsa"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override { return {QStringLiteral("RelLiberacoes")}; }
    PlanoRelatorio plano(const Filtros &f) const override;
};
