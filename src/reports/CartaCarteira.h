#pragma once
#include "DatasetPipeline.h"

class TDMRel;

// The letter sent with a donor card ("CarteiraCarta.rtm"): the donor's address and one of
// his donations, pipeline CartaCart.
class CartaCarteira {
public:
    explicit CartaCarteira(TDMRel &rel);

    db::Dataset qrCartaCart; // Transacao1
    DatasetPipeline CartaCart;

    // Opens the letter's data; false when the donor has no such donation.
    bool abre(int codDoador, int codDoacao);
};
