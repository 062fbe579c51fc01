#pragma once
#include "RegrasColeta.h"
#include "db/Database.h"

#include <QDateTime>
#include <QList>

// Reads and writes of the collection room that are not tied to a window. Every claim
// (a chair, a mixer, a start, a stop, the outcome of a record) is a conditional write
// on the row as it must be now; when another workstation acted first no row changes and
// the function throws db::DbError::staleRow, so the caller rolls back and says so.
// Two seatings at the same moment meet at the database's unique indexes on the seated
// chair and on the seated mixer, and the second one is refused the same way.

// The four chairs as the database holds them now.
std::array<Cadeira, kCadeiras> LeCadeiras(db::Transaction &tr);

// The occupied chairs counted as the room always counted them.
int ContaCadeirasOcupadas(db::Transaction &tr);

struct Assento {
    int cadeira = 0;    // 0: no chair was free, nothing was written and no bag was drawn
    int nBolsa = 0;
};

// Seats a waiting donation on the first chair free now: chair, date and time of the seating
// and the collection user; a new bag number for every kind but apheresis (which keeps the
// number of its first pass, and is refused without one).
Assento SentaDoador(db::Transaction &tr, int controle, int codUsuarioColeta, const QDateTime &dataHora,
                    const QTime &hora);

// Apheresis, first pass: the sample time and user, and the bag number. Returns the bag.
int PrimeiraEtapaAferese(db::Transaction &tr, int controle, int codUsuarioColeta, const QTime &hora);

// Whether a seated donation already uses the mixer.
bool HemomixOcupado(db::Transaction &tr, int idHemomix);

// The mixer of the donation on the chair, while the chair waits for one and the mixer is free.
void AtribuiHemomix(db::Transaction &tr, int controle, int cadeira, int idHemomix);

// Start and stop of the bleeding on the chair; the stop returns the flow time it stored.
void IniciaColeta(db::Transaction &tr, int controle, int cadeira, const QTime &hora);
int FinalizaColeta(db::Transaction &tr, int controle, int cadeira, const QTime &hora);

// The outcome of the collection record: SCOLETA leaves "AG" for the outcome (and STATUS
// takes an unfit outcome). Throws staleRow when the record was already saved elsewhere.
void MoveStatusColeta(db::Transaction &tr, int controle, const QString &status);

// The donor's apheresis donations dated in the month.
int ContaAfereseNoMes(db::Transaction &tr, int codDoador, int mes, int ano);

// The incident of a donation, with the types of its reasons.
struct Intercorrencia {
    int id = 0;
    IncidenteColeta incidente;
    QString descricao;
};
std::optional<Intercorrencia> LeIntercorrencia(db::Transaction &tr, int codDoador, int codDoacao);

// The collection reasons ("COL") of the rejection table, by description.
struct MotivoColeta {
    int controle = 0;
    QString descricao;
    QString tipo;
    QString texto() const { return descricao + QStringLiteral(" - ") + tipo; }
};
QList<MotivoColeta> LeMotivosColeta(db::Transaction &tr);

// The mixers, by number.
struct Hemomix {
    int id = 0;
    QString nome;
    QString numeroSerie;
};
QList<Hemomix> LeHemomix(db::Transaction &tr);

// Whether any user may confirm a collection.
bool HaUsuarioColeta(db::Transaction &tr);

// The second-sample request of a bag; none when no donation carries the bag number.
struct SegundaAmostra {
    int controle = 0;
    QString segundaAmostra;
    QString terceiraAmostra;
};
std::optional<SegundaAmostra> LeSegundaAmostra(db::Transaction &tr, int nBolsa);
void MarcaSegundaAmostra(db::Transaction &tr, int nBolsa, const QDate &data);
