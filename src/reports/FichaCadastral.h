#pragma once
#include "DatasetPipeline.h"
#include "reportengine/ReportRunner.h"

class TDMRel;

// The registration card ("FichaCadastral.rtm"): one card per donation found, with the
// patient a directed donation is meant for (SubFichaCad) and the donor's donations before
// it (HistoricoFicha: every column of the history procedure P_Historico under its own name).
class FichaCadastral {
public:
    explicit FichaCadastral(TDMRel &rel);

    struct Filtro {
        int codDoador = 0;              // 0: any donor
        int codDoacao = 0;              // 0: any donation
        bool aguardandoTriagem = false; // only donations still awaiting screening
        static Filtro aguardandoTriagemDoDoador(int codDoador);
        static Filtro daDoacao(int codDoacao);
    };
    enum class Resultado { Impresso, SemDoacoes, NaoImpresso };

    db::Dataset qrRelFichaCad;      // Transacao1
    db::Dataset qrSubFichaCad;      // Transacao1
    db::Dataset qrHistoricoTriagem; // Transacao2
    DatasetPipeline FichaCad;
    DatasetPipeline SubFichaCad;
    DatasetPipeline HistoricoFicha;

    // Opens the cards' data; false when no donation matches.
    bool abre(const Filtro &filtro);
    // SemDoacoes: nothing matched (the caller says so in its own words).
    Resultado imprime(const Filtro &filtro, ReportRunner::Device device = ReportRunner::Device::Screen);

private:
    TDMRel &m_rel;
};
