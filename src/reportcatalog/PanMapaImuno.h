#pragma once
#include "Relatorio.h"

struct Reagentes;

// "Mapa Imunohematologia": the work sheet with the reagent lots ("MapaImuno.rtm",
// "MapaImuno_Manual.rtm"), the filled map ("MapaImuno2.rtm") and the groups per day
// ("ImunoGS.rtm"). The lots typed in the window travel in the filters as lote0..lote9 and
// validade0..validade9 (the order of Reagentes::lista()); without them the saved row is used.
class PanMapaImuno : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Mapa ImunoHematologia"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override;
    void escolheModelo(Filtros &f, const QString &modelo) const override;
    PlanoRelatorio plano(const Filtros &f) const override;
    QSize tamanhoJanela() const override { return {582, 360}; }

    static void poeReagentes(Filtros &f, const Reagentes &r);
    static Reagentes reagentesDe(const Filtros &f);
};
