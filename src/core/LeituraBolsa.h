#pragma once
#include "Isbt128.h"

class QLineEdit;

// This installation's ISBT 128 setting ([Instalacao] ISBT128 and CodigoEstabelecimento).
isbt128::Config configIsbt128();

// The collection bag number a reader field holds: a bare number, or (setting on) the
// scanned or typed identification of a bag of this facility. 0 when it is neither.
int numeroBolsaLido(const QString &lido);

// Lets a bag number field take a scanned identification as well as digits.
void aceitaIdentificacaoBolsa(QLineEdit *campo);
