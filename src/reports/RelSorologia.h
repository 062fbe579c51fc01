#pragma once
// Serology reports: positive serology, released serology and the serology map.
#include "RelCatalogo.h"
#include "db/Dataset.h"

// "SorolPositivas.rtm": result lines that are not negative.
class RelSorolPositiva {
public:
    enum class Base { DataSorologia, DataDoacao };
    enum class Opcao { Todas, AguardandoSegunda, PrimeirasAmostras };
    struct Filtro {
        QDate d1, d2;
        Base base = Base::DataSorologia;
        Opcao opcao = Opcao::Todas;
        int exame = 0; // 0: every exam
    };
    static PlanoCatalogo plano(const Filtro &f);
    // The filter text printed: only for the bags awaiting their second sample.
    static QString textoFiltro(Opcao opcao);
    // Bags listed: the changes of bag number along the rows (ordered by bag); leaves the
    // dataset on its first row.
    static int totalBolsas(db::Dataset &ds);

};

// "SorolLiberedas.rtm": donations whose serology was released in the period.
class RelSorolLib {
public:
    static PlanoCatalogo plano(const QDate &d1, const QDate &d2);
};

// The serology map: the sheet to fill in, or the filled / provisional map of a sample.
class RelMapaSorologico {
public:
    enum class Opcao { LancarDados, Preenchido, Provisorio };
    struct Filtro {
        Opcao opcao = Opcao::Provisorio;
        QDate data;
        int amostra = 1;          // 1 or 2
        bool porBolsas = false;   // basis "Intervalo de Bolsas"
        int bolsaInicial = 0, bolsaFinal = 0;
    };
    static PlanoCatalogo plano(const Filtro &f);
    static QString textoDataDoacao(const Filtro &f);
};
