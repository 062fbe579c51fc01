#pragma once
// Stock transfers and the requests / transfusions reports.
#include "RelCatalogo.h"

// "RelTransferencia.rtm": the movements of stock units in a period.
class RelTransferencia {
public:
    struct Filtro {
        QDate d1, d2;
        int agencia = 0;        // 0: every agency
        QString nomeAgencia;    // printed in the filter line
        QString operacao;       // "Transferencia", "Reserva", "Devolucao"; empty or "Todos": every one
    };
    static PlanoCatalogo plano(const Filtro &f);
    static QString textoFiltro(const Filtro &f);
};

// "Rel. Solicitações/Transfusões": requests, or transfused units in five models.
class RelSolicTransf {
public:
    enum class Relatorio { Solicitacoes, Transfusoes };
    enum class Modelo { Geral, Interno, Resumo, Reacoes, Conferencia };
    struct Filtro {
        QDate d1, d2;
        Relatorio relatorio = Relatorio::Transfusoes;
        Modelo modelo = Modelo::Geral;
        int paciente = 0;  QString nomePaciente;
        int convenio = 0;  QString nomeConvenio;  // transfusions only
        int hospital = 0;  QString nomeHospital;
        int produto = 0;
        QString tipo;        // requests: "Transfusao", "Reserva"; empty or "Todos": both
        bool difSus = false; // transfusions without a chosen insurance: other than SUS, units used
        bool concluida = false; // record situation "Concluida" (else "Pendente")
    };
    // the insurance whose key is 26 is the public health system
    static constexpr int kConvenioSus = 26;

    // "Conferência" without a patient: plano.erro is "Selecione um Paciente!".
    static PlanoCatalogo plano(const Filtro &f);
    static QString textoFiltro(const Filtro &f);
};
