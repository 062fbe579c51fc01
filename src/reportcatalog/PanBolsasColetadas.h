#pragma once
#include "Relatorio.h"

// "Bolsas Coletadas": the bags collected on a date, optionally between two bag numbers, in
// three models: collection ("BolsasColetadas1.rtm"), serology ("BolsasColetadas2.rtm") and NAT
// ("BolsasColetadas_NAT.rtm").
class PanBolsasColetadas : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatórios de Bolsas Coletadas"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override;
    void escolheModelo(Filtros &f, const QString &modelo) const override;
    // The bag interval applies only with a first bag above 0 and a last not below it.
    static bool intervaloValido(int b1, int b2) { return b1 > 0 && b2 >= b1; }
    PlanoRelatorio plano(const Filtros &f) const override;
};
