#pragma once
#include "Relatorio.h"

// "Mapa Sorológico": the sheet to fill in ("MapaSorologico.rtm"), the filled and the
// provisional map of a sample ("MapaSorologico2.rtm", "MapaSorologico3.rtm"); the window adds
// the NAT export of the date ("Exp. GSM NAT").
class PanMapaSorologico : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Mapa Sorologico"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override;
    void escolheModelo(Filtros &f, const QString &modelo) const override;
    PlanoRelatorio plano(const Filtros &f) const override;
    bool habilitado(const QString &chave, const Filtros &f) const override;
};
