#pragma once
// Database reads and writes of the stock windows, not tied to a window. Every write that
// moves a unit states, in its WHERE, the unit and what was read of it (situation, owning
// unit, storage columns); a unit changed meanwhile by another workstation changes no row
// and throws DbError::staleRow. Nothing is committed here.
#include "RegrasEstoque.h"
#include "db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>

namespace estoque {

// What a window read of a unit before acting on it, stated again in the write: the
// situation and the transfusion unit holding it.
struct EstadoLido {
    QString situacao;
    int unidade = 0;
};

// The stock card: the procedure's rows for the filter, summed by product and situation.
// Unit and equipment 0 mean any.
struct FiltroResumo {
    QString situacao;
    bool somenteAferese = false;
    int unidade = 0;
    int equipamento = 0;
};
QList<LinhaResumo> ResumoEstoque(db::Transaction &tr, const FiltroResumo &f);

// The bag list behind a cell of the stock card (for the dataset of the detail grid).
// Parameters: xSituacao, xUnidade (0 any), xProduto, xGrupo, xRh, xMotivo.
QString sqlDetalheEstoque();

// The write-off candidates: units of the write-off situations whose expiry lies before the day.
QString sqlBaixaEstoque();   // parameter xData (the day, as a timestamp at 00:00)
QList<CandidataBaixa> CandidatasBaixa(db::Transaction &tr, const QDate &dataSistema);

// Writes off one unit: "Descartado" with DTBAIXA, only while it is still in the
// situation read, held by the unit read and expired before the day.
void BaixaVencida(db::Transaction &tr, int codEstoque, const EstadoLido &lido, const QDate &dataSistema);

// What the maintenance window read of a unit's storage.
struct ArmazenamentoLido {
    int idUnidade = 0;
    QString situacao;
    QVariant equipamento;   // null when not stored
    QDateTime entrada;
    QDateTime saida;
};
// Entry, transfer to another equipment, exit (see the state table of the storage columns).
void MovimentaArmazenamento(db::Transaction &tr, Operacao op, int codEstoque, const ArmazenamentoLido &lido,
                            int equipamento, const QDateTime &agora);

// A confirmed movement to an agency: the log row and the unit's change, the latter only
// while the unit is still as read (situation, owning unit, taken out of storage).
struct MovimentoTransferencia {
    int codEstoque = 0;
    Agencia agencia;
    QString operacao;
    QString situacaoLida;
    int unidadeLida = 0;
    QVariant equipamentoLido;
    int operador = 0;
    QDate data;
};
void RegistraTransferencia(db::Transaction &tr, const MovimentoTransferencia &m);

// Discards a unit with a reason, only while it is in the situation read, held by the
// unit read and out of storage.
void DescartaBolsa(db::Transaction &tr, int codEstoque, const EstadoLido &lido, int motivo, int operador,
                   const QDate &data);

// The autoclaving batch of a discard date: units "Descartado" that day, not yet autoclaved.
QString sqlAutoclave();   // parameter xData
// A unit of the batch as listed: its number and the transfusion unit holding it.
struct BolsaAutoclave {
    int codEstoque = 0;
    int unidade = 0;
};
// Stamps the units of the batch, each only while it is still discarded that day, not
// autoclaved and held by the unit listed.
void Autoclava(db::Transaction &tr, const QList<BolsaAutoclave> &lote, const QDate &dataDescarte,
               const QDateTime &instante, int operador);

} // namespace estoque
