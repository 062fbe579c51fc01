#pragma once
#include "RegrasFracionamento.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QTime>

// Writes of fractionation that are not tied to a window.

// One split of a donation, as the operator chose it.
struct PedidoFracionamento {
    int controle = 0;
    QString sFracionamentoLido;   // the fractionation status read with the bag
    int operador = 0;
    QDate dataSistema;            // DATALANC, DATAFRAC (and DTBAIXA of a discarded component)
    QTime horaServidor;           // HORA_LANC
    QDate base;                   // base of the expiry dates (donation or collection date)
    QList<int> produtos;
    int cacapa = 0;
    QString extrator;
    QString situacao;             // kSituacaoPendente or kSituacaoDescartado
};

// SFRACIONAMENTO moves from the value read to "L" with the user and date; no row changed
// (fractionated or changed by another workstation) throws DbError::staleRow.
void ReivindicaFracionamento(db::Transaction &tr, int controle, const QString &lido, int operador, const QDate &data);

// Claims the donation's fractionation (SFRACIONAMENTO moves from the value read to "L",
// with the user and date) and inserts one stock row per component, in order, keys from
// the generator. Nothing is committed. Throws DbError::staleRow when the donation's
// fractionation was done or changed meanwhile (another workstation), or the update
// conflict of a claim another workstation holds; the caller rolls back. Returns the
// stock codes created.
QList<int> FracionaDoacao(db::Transaction &tr, const PedidoFracionamento &p);

// Stock rows of a donation (any situation).
int QuantidadeEstoque(db::Transaction &tr, int controle);

// Routine 2: stores the measurements of one stock row (only these columns).
void GravaPesagem(db::Transaction &tr, int codEstoque, int peso, int volume, const QVariant &avaliacaoVisual);
