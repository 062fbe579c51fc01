#pragma once
#include "reception/RegrasRecepcao.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// Rules of fractionation, free of widgets: the components of each split, their
// expiry, the situation a new component starts in, and the volume of a weighed bag.

namespace produto {
constexpr int SangueTotal = 1;
constexpr int CH = 2;   // red cell concentrate
constexpr int CP = 3;   // platelet concentrate
constexpr int PF = 4;   // fresh plasma
}

// kMotivoAutologa (2) and kMotivoAferese (5): the reasons of donation

// The four splits of routine 1 (F5 to F8).
enum class Divisao { SangueTotal, ChPf, ChPfCp, CpAferese };

// The product codes a split creates, in order. The apheresis split makes one or two
// platelet units (quantPlaquetas is kept between 1 and 2).
QList<int> produtosDaDivisao(Divisao d, int quantPlaquetas = 1);

// Days of validity added to the base date; 0 for a product this routine does not make.
int diasValidade(int codProduto);

// The date the expiry counts from: the collection date for apheresis donations and for
// the apheresis split, the donation date otherwise. Invalid when the donation has none.
QDate dataBaseValidade(Divisao d, int codMotivoDoacao, const QDate &dataDoacao, const QDateTime &dataColeta);

// Base date + days of the product, at 23:59 of that day. Invalid when the base date is
// invalid or the product has no validity here.
QDateTime validadeComponente(int codProduto, const QDate &base);

// "Descartado" when a second sample was asked and the first sample's HIV result is not
// negative; otherwise "Pendente".
QString situacaoInicial(bool segundaAmostra, bool hivAlterado);
extern const char *const kSituacaoPendente;
extern const char *const kSituacaoDescartado;
// The discard reason of a component discarded for a positive HIV first sample.
constexpr int kMotivoDescarteHIV = 157;

// What a split does once bucket, extractor and bag are set.
struct DecisaoDivisao {
    bool recusada = false;        // refused with mensagem (warning)
    bool perguntaAutologa = false; // ask kMsgAutologa first; "No" stops
    QString aviso;                // information box shown before going on (may be empty)
    Divisao efetiva = Divisao::SangueTotal;
    QString mensagem;             // the refusal
};
DecisaoDivisao decideDivisao(Divisao d, int codMotivoDoacao, bool autoExcluida);

extern const QString kMsgAutologa;
extern const QString kMsgAutoExclusaoSangueTotal;
extern const QString kMsgAutoExclusaoFracione;
extern const QString kMsgApenasAferese;

// Routine 2: tare in grams and density of a component kind.
struct TaraDensidade {
    int tara = 30;
    double densidade = 1.0;
};
TaraDensidade taraDensidade(int codProduto, const QString &tipoBolsa, int codMotivoDoacao);

// Volume from a typed weight. ok with the whole millilitres, or the message that
// refuses it: not a whole number, not above 0, or not above the tare.
struct ResultadoVolume {
    bool ok = false;
    int volume = 0;
    QString mensagem;
};
ResultadoVolume volumeDoPeso(const QString &peso, int codProduto, const QString &tipoBolsa, int codMotivoDoacao);

extern const QString kMsgDigitePeso;
extern const QString kMsgErroCalculo;
QString msgPesoAbaixoTara(int tara);
// The warning of a volume below the product's indicated minimum.
QString msgVolumeMinimo(double minVolume);
