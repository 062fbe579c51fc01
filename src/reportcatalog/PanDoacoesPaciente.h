#pragma once
#include "Relatorio.h"

// "Doações por Paciente": the donations meant for patients in a period, through DOACOESPACIENTE
// ("DoacoesPaciente.rtm"); every patient when none is chosen.
class PanDoacoesPaciente : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatórios de Doações por Paciente"); }
    QList<FiltroRelatorio> filtros() const override;
    Filtros padroes(const QDate &dataSistema) const override;
    QStringList modelos() const override { return {QStringLiteral("DoacoesPaciente")}; }
    PlanoRelatorio plano(const Filtros &f) const override;
};
