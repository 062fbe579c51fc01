#pragma once
#include "RegrasLaboratorio.h"
#include "db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>
#include <optional>

// Reads and writes of the laboratory sectors that are not tied to a window. Every
// write that moves a status or claims a step states the value it expects in its
// WHERE clause and checks that a row changed.

// The outcome of a sample reception.
enum class ResultadoRecepcao {
    Recepcionada,     // the sector's stamp, user (and weight) were written
    JaRecepcionada,   // the sector had already received the bag (another workstation was first)
    BolsaInvalida     // no collected bag with that donation any more
};

// Claims the reception of a bag by a sector: writes the timestamp shown to the user,
// the receiving user and, for the sector that weighs, the weight, only while the
// sector's stamp is still empty and the collection is "L".
ResultadoRecepcao RegistraRecepcao(db::Transaction &tr, const SetorRecepcao &setor, int controle,
                                   const QDateTime &quando, int operador, int pesoGramas);

// The reception timestamp as the window shows it and stores it: to the second.
QDateTime carimboRecepcao(const QDateTime &servidor);

// Saves a typing on a bag that still awaits it: the changed columns (from
// colunasTipagem() only), the new typing status, the user, and the typing date when
// it has none. Throws db::DbError::staleRow when the bag is no longer awaiting typing
// (typed meanwhile by another workstation) or is gone. Then applies the donation's
// overall status: "L" when every step passed, "ID" from "AG" on an unfit typing.
void GravaTipagem(db::Transaction &tr, int controle, const QList<QPair<QString, QVariant>> &alteracoes,
                  const QString &statusNovo, const QDate &dataSistema, int operador);

// STATUS becomes "L" when it is "AG" and collection, typing, fractionation and
// serology are all "L" on the row as it is now. True when the donation changed.
bool ConcluiDoacao(db::Transaction &tr, int controle);

// STATUS becomes "ID" when it is "AG". True when the donation changed.
bool MarcaDoacaoInaptaDefinitiva(db::Transaction &tr, int controle);

// The typing of the donor's latest collected donation before this one, proposed
// when a new typing starts empty.
struct TipagemAnterior {
    QVariant grupo, fatorRh, dFraco, testeSolubilidade, tipoSolubilidade;
};
std::optional<TipagemAnterior> TipagemAnteriorDoDoador(db::Transaction &tr, int codDoador, int controle);
