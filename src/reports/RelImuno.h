#pragma once
// Immunohaematology map: the work sheet of the period, the filled map, the groups per day,
// and the reagent lots printed on the sheet.
#include "RelCatalogo.h"

#include <array>

namespace db {
class Transaction;
}

// The one row of Reagentes: lot and expiry (month/year) of each reagent.
struct Reagentes {
    struct Reagente {
        const char *nome;     // as the window labels it
        const char *colLote;  // column of the lot
        const char *colValid; // column of the expiry
        const char *elLote;   // element of the sheet (none for Anti-AB)
        const char *elValid;
    };
    static constexpr int kQtd = 10;
    static const std::array<Reagente, kQtd> &lista();

    std::array<QString, kQtd> lote, validade;

    // Reads row 1 (all empty when there is none).
    static Reagentes le(db::Transaction &tr);
    // Writes the fields changed since 'antes' to row 1 (the row is created when missing)
    // and commits; on an error shows "Erro: " and the reason, rolls back and returns false.
    bool salva(db::Transaction &tr, const Reagentes &antes) const;
    bool operator==(const Reagentes &o) const { return lote == o.lote && validade == o.validade; }
};

class RelMapaImuno {
public:
    enum class Opcao { LancarDados, Preenchido, ImunoGS };
    enum class Modelo { Automatico, Manual };
    struct Filtro {
        QDate d1, d2;
        Opcao opcao = Opcao::LancarDados;
        Modelo modelo = Modelo::Automatico;
        Reagentes reagentes;
        QString fabricante = QStringLiteral("FRESENIUS KABI");
    };
    static PlanoCatalogo plano(const Filtro &f);
};
