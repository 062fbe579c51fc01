#pragma once
// Serology reports: positive serology, released serology and the serology map.
#include "RelCatalogo.h"

// "SorolPositivas.rtm": result lines that are not negative.
class RelSorolPositiva : public DadosRelatorio {
public:
    enum class Base { DataSorologia, DataDoacao };
    enum class Opcao { Todas, AguardandoSegunda, PrimeirasAmostras };
    struct Filtro {
        QDate d1, d2;
        Base base = Base::DataSorologia;
        Opcao opcao = Opcao::Todas;
        int exame = 0; // 0: every exam
    };
    RelSorolPositiva();
    PedidoRelatorio abre(const Filtro &f);
    // The filter text printed: only for the bags awaiting their second sample.
    static QString textoFiltro(Opcao opcao);

private:
    db::Dataset &m_qr;
};

// "SorolLiberedas.rtm": donations whose serology was released in the period.
class RelSorolLib : public DadosRelatorio {
public:
    RelSorolLib();
    PedidoRelatorio abre(const QDate &d1, const QDate &d2);

private:
    db::Dataset &m_qr;
};

// The serology map: the sheet to fill in, or the filled / provisional map of a sample.
class RelMapaSorologico : public DadosRelatorio {
public:
    enum class Opcao { LancarDados, Preenchido, Provisorio };
    struct Filtro {
        Opcao opcao = Opcao::Provisorio;
        QDate data;
        int amostra = 1;          // 1 or 2
        bool porBolsas = false;   // basis "Intervalo de Bolsas"
        int bolsaInicial = 0, bolsaFinal = 0;
    };
    RelMapaSorologico();
    PedidoRelatorio abre(const Filtro &f);
    static QString textoDataDoacao(const Filtro &f);

private:
    db::Dataset &m_mapa;
    db::Dataset &m_mapaP;
};
