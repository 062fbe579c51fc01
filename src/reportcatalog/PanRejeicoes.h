#pragma once
#include "Relatorio.h"

// "Rejeições por Período": the donors refused at screening in a period ("DRejeitadas.rtm").
class PanRejeicoes : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatórios de Rejeições por Período:"); }
    QList<FiltroRelatorio> filtros() const override;
    Filtros padroes(const QDate &dataSistema) const override;
    QStringList modelos() const override { return {QStringLiteral("DRejeitadas")}; }
    PlanoRelatorio plano(const Filtros &f) const override;
};
