#pragma once
#include "Relatorio.h"

// "Rel. de Intercorrências": the collection incidents of a period ("RelIntercorrencias.rtm").
class PanIntercorrencias : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatório de Intercorrência por Período"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override { return {QStringLiteral("RelIntercorrencias")}; }
    PlanoRelatorio plano(const Filtros &f) const override;
};
