#pragma once
#include "RegrasFracionamento.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

// Rules of the special fractionation, free of widgets: which released component each
// process accepts, the volume of a weighed cryoprecipitate or washed bag, the expiry of
// the new components (never beyond their source) and the rows a process writes.

namespace produto {
constexpr int PlasmaPosCrio = 5;   // plasma left after the cryoprecipitate (born discarded)
constexpr int Crio = 6;            // cryoprecipitate
constexpr int CHLavadas = 7;       // washed red cells
}

constexpr int kMotivoDescartePlasmaCrio = 153;
constexpr int kTaraFracEsp = 30;   // grams, whatever the product

enum class OpcaoEsp { Crio, Lavadas, Pediatrico };

extern const QString kMsgBolsaInvalidaEsp;
extern const QString kMsgFonteVencida;
extern const QString kMsgFonteSemValidade;
extern const QString kMsgProblemaPesoVolume;
extern const QString kMsgDigiteVolume;
extern const QString kMsgFracNaoRealizado;
extern const QString kMsgFracRealizado;

// The source component as read (qrFracEsp).
struct FonteEsp {
    int codEstoque = 0;
    int codDoacao = 0;
    int nBolsa = 0;
    int codProduto = 0;
    QString situacao;
    double peso = 0;
    double volume = 0;
    QDateTime validade;
    QString sistema;
    int codMotivoDoacao = 0;
    QDate dataDoacao;
    QDateTime dataColeta;
    double minVolume = 0;
    QDate dataLib;
    QVariant opLiberacao, opLiberacao2;
    QString nome;      // donor
    QString produto;   // description of the component
};

// Empty when the option accepts the source; otherwise the refusal shown. A source
// without validity or past it (at the server's date and time) is refused too.
QString recusaFonteEsp(OpcaoEsp op, const FonteEsp &f, const QDateTime &agoraServidor);

// Weight factor of the source product (the weight is multiplied by it).
double fatorFracEsp(int codProduto);

// Volume of the typed weight: whole part of (weight - 30) x factor. valido false with
// the message to show when the weight is not above 0 or the volume is below 10 ml.
struct VolumeEsp {
    bool valido = false;
    int volume = 0;
    QString mensagem;
};
VolumeEsp volumeFracEsp(int peso, int codProdutoFonte, double minVolume);

// Expiry counted from a date: the donation date, or the collection of an apheresis
// donation, plus the days; at 23:59 except for apheresis, which keeps the collection's
// time. Never after the source's own expiry.
QDateTime validadeDiasEsp(int dias, const FonteEsp &f);

// Expiry of a washed or split component: closed system keeps the source's; open system
// counts from the server's date and time (platelets 4 hours, others 24 hours), never
// after the source's own expiry.
QDateTime validadeHorasEsp(int codProduto, bool sistemaFechado, const FonteEsp &f, const QDateTime &agoraServidor);

// A row a process inserts. seqFraciona 0: 2 + the donation's earlier splits of the
// source's product, counted when written.
struct NovaLinhaEsp {
    int codProduto = 0;
    QString situacao;
    QDateTime validade;
    QString sistema;
    int seqFraciona = 0;
    double peso = 0;
    double volume = 0;
    bool descartada = false;   // DTBAIXA, MOTIVODESCARTE 153, OP_DESCARTE
};

// What a process writes, or why it is refused.
struct PlanoEsp {
    bool ok = false;
    QString mensagem;
    bool fonteRecusada = false;      // the source itself is refused (expired meanwhile...)
    bool focoPeso = false;           // the refusal sends the focus to the weight
    QList<NovaLinhaEsp> novas;
    // the source row afterwards
    QString situacaoFonte;           // "Fracionada" or "Liberada"
    double pesoFonte = 0, volumeFonte = 0;
    bool mudaValidadeFonte = false;  // pediatric: validity and system follow the split
    QDateTime validadeFonte;
    QString sistemaFonte;
    bool etiquetaFonteAntes = false; // pediatric: the source's label, then the new one
};

// The typed entry: the weight and its computed volume for cryoprecipitate and washing,
// the typed volume for a pediatric split.
struct EntradaEsp {
    bool sistemaFechado = false;
    int peso = 0;
    VolumeEsp calculado;
    int volumePediatrico = 0;
};

PlanoEsp planejaFracEsp(OpcaoEsp op, const FonteEsp &f, const EntradaEsp &e, const QDateTime &agoraServidor);

// "Atenção! Frac. Crio, Deseja relamente Salvar" and the others.
QString confirmacaoFracEsp(OpcaoEsp op);
