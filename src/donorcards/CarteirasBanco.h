#pragma once
#include "db/Database.h"

#include <QList>
#include <QString>
#include <exception>

// Writes of the card window that are not tied to its widgets.

// A card to be marked issued, as the list showed it.
struct CarteiraListada {
    int controle = 0;
    QString nBolsa;
    QString emitido;   // the issued flag the line was listed with ("N" or "S")
};

// Marks every card issued in the open transaction, all or nothing (nothing is committed
// here). Each mark states the value the line was listed with: a card another workstation
// marked meanwhile changes no row, and one it is marking right now is held by it; either
// throws (db::DbError::staleRow or the update conflict). bolsaRecusada: the bag of the card
// that stopped the run.
void ReservaCarteiras(db::Transaction &tr, const QList<CarteiraListada> &cartoes, QString *bolsaRecusada = nullptr);

// What the card window says when ReservaCarteiras failed with 'e' on the card of 'bolsa'.
QString textoErroReserva(const std::exception &e, const QString &bolsa);
