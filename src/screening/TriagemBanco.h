#pragma once
#include "db/Dataset.h"

#include <QString>
#include <QStringList>
#include <optional>

// Reads and writes of the screening that are not tied to a window.

// The self-exclusion gate: whether some approved donation dated after 31/07/2007 still
// lacks the donor's vote (then no questionnaire may start, for anyone).
bool AutoExclusaoPendente(db::Transaction &tr);

// Opens the answers of a donation in qrRespQuest; a donation without answers gets one
// per question of the questionnaire, every one "Não", written (not committed) in the
// dataset's transaction, and the answers are opened again.
void PreparaQuestionario(db::Dataset &qrRespQuest, int codDoacao, int codQuestionario);

// The donation waiting for its self-exclusion vote: the oldest approved donation dated
// after 31/07/2007 without a vote, with its donor's name.
struct VotoPendente {
    int controle = 0;
    QString nome;
};
std::optional<VotoPendente> LocalizaVotoPendente(db::Transaction &tr);

// Records the vote ("S" or "N") on the donation, only while it has none. Throws
// db::DbError: staleRow when the donation was voted (or its screening undone) meanwhile,
// an update conflict while another workstation is recording its vote.
void RegistraVoto(db::Transaction &tr, int controle, const QString &voto);

// Writes the columns of 'colunas' changed in the dataset's current edit to its table,
// by its CONTROLE, only while 'condicao' (a fixed SQL condition on the row) still holds.
// Throws db::DbError::staleRow when no row was changed. The edit stays pending in the
// dataset: the caller cancels it once the transaction is committed.
void GravaAlteracoesSe(db::Dataset &ds, const QStringList &colunas, const QString &condicao);

// Deletes a donation still waiting for its clinical screening; staleRow when it was
// screened or removed meanwhile.
void ExcluiDoacaoAguardandoTriagem(db::Transaction &tr, int controle);

// The columns the screening windows write on Doacoes.
const QStringList &ColunasTriagemHematologica();
const QStringList &ColunasTriagem();
