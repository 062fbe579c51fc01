#pragma once
// Reads and writes of the transfusion record that are not tied to a window. The bag's stock
// row is shared by every workstation: issuing it, moving it with its line and giving it back
// are conditional writes on the row as it must be now; when another workstation acted first
// no row changes and the function throws db::DbError::staleRow, so the caller rolls back.
#include "RegrasTransfusao.h"
#include "db/Database.h"

#include <QList>
#include <QVariantHash>
#include <functional>

// The stock row of a bag by its bag number and product number.
std::optional<BolsaEstoque> LeBolsaEstoque(db::Transaction &tr, int nBolsa, int codEstoque);
// The same by its product number only.
std::optional<BolsaEstoque> LeBolsaEstoque(db::Transaction &tr, int codEstoque);

// The patient's ABO and Rh (0 untyped).
std::pair<int, int> LeGrupoPaciente(db::Transaction &tr, int codPaciente);

// Bags this person donated that wait in stock ("Liberada"), by bag number.
QList<int> BolsasAutologasDisponiveis(db::Transaction &tr, int codPessoa);

// The issue context of a record: patient, start date, patient's ABO/Rh, the unit's clock.
ContextoEmissao ContextoDaTransfusao(db::Transaction &tr, int codTransfusao, int idUnidade, const QDateTime &agora);

// What a saved line asks of its bag's stock row.
// situacaoAnterior: the line's situation as last saved ("" or "Pendente" for a new line).
// Issuing (a new line, or a returned one taken again) runs the issue checks again on the row
// read now: a refusal is returned and nothing is written; so is the ABO/Rh question, unless
// ctx carries the user's confirmation of that very incompatibility. The claim itself is one UPDATE
// that still finds the bag "Liberada", released by routine 2, out of storage, of this unit
// and held by no record. A line that keeps the bag moves it only from the situation the line
// had given it, held by this record. A return gives it back only while this record holds it
// in the line's situation. A bag no longer held by this record (taken again elsewhere after
// a return) is left alone.
std::optional<RecusaEmissao> GravaSituacaoEstoque(db::Transaction &tr, int codEstoque, int codTransfusao,
                                                  const QString &situacaoAnterior, const QString &situacaoNova,
                                                  const QDate &dataBaixa, const ContextoEmissao &ctx);

// A deleted line gives its bag back when this record holds it in the line's situation.
void DevolveBolsaDaLinha(db::Transaction &tr, int codEstoque, int codTransfusao, const QString &situacaoLinha);

// Finishing: "Pendente" → "Concluida" when the lines allow it (read now); reopening the reverse.
// Throw staleRow when the record is no longer in the expected situation.
Finalizacao FinalizaTransfusao(db::Transaction &tr, int codTransfusao);
void DesfazFinalizacao(db::Transaction &tr, int codTransfusao);

// The situations of a record's lines.
QStringList SituacoesDasLinhas(db::Transaction &tr, int codTransfusao);

// Writes the columns of 'novos' that 'iguais' finds changed from 'antes' with one update of
// 'tabela' limited by 'onde' (its parameter :xChave takes 'chave'); nothing when none changed.
// Throws DbError::staleRow when the update reaches no row: another workstation changed it.
void AtualizaAlteradas(db::Transaction &tr, const QString &tabela, const QString &onde, const QVariant &chave,
                       const QStringList &colunas, const QVariantHash &novos, const QVariantHash &antes,
                       const std::function<bool(const QVariant &, const QVariant &)> &iguais);
