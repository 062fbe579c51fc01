#pragma once
#include "Relatorio.h"

// "Bolsas Fracionadas": the products fractionated in a period, by the date of the fractionation
// or of the entry in stock ("BolsasFracionadas.rtm"), or the fractionation map of the period
// through mapa_fracionamento ("Mapa_Fracionamento.rtm").
class PanBolsasFrac : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Bolsas Fracionadas"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override;
    void escolheModelo(Filtros &f, const QString &modelo) const override;
    bool habilitado(const QString &chave, const Filtros &f) const override;
    PlanoRelatorio plano(const Filtros &f) const override;
};
