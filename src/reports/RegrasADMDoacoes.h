#pragma once
#include <QString>
#include <optional>

namespace db {
class Transaction;
}

// Administration of donations: one processing step of a donation is undone (its
// statuses back to awaiting, "AG") so that the step can be done again, or a donation
// not yet screened is deleted; and the number of the next bag is set.
//
// Each undo is decided on the statuses the user saw. The write re-reads the donation,
// checks that the statuses the rule looks at are still those and that the rule still
// allows it, and writes only the step's own columns with the expected values in the
// WHERE; a donation changed meanwhile by another workstation changes no row and the
// undo throws db::DbError::staleRow (the caller rolls back and says so).

enum class Desfazer { Triagem, Coleta, Tipagem, Fracionamento, Sorologia, Exclusao };

// The statuses of a donation that the undo rules read.
struct EstadoDoacao {
    QString sTriagem;
    QString sColeta;
    QString sTipagem;
    QString sFracionamento;
    QString sSorologia;
    QString segundaAmostra;
    QString status;
    bool operator==(const EstadoDoacao &) const = default;
};

// Empty when the undo is allowed on these statuses, else the text that refuses it.
QString recusaDesfazer(Desfazer passo, const EstadoDoacao &e);
// The question asked before the undo.
QString confirmacaoDesfazer(Desfazer passo);

// Undoing fractionation or serology is refused while a component of the donation has
// left stock (used, reserved, transferred, or on a transfusion), or has been moved between
// units at all: a movement logged for it, or held by another transfusion unit than the
// donation's other components.
extern const QString kMsgComponenteForaEstoque;
bool passoOlhaEstoque(Desfazer passo);

// The donation as the database holds it now; none when it no longer exists.
std::optional<EstadoDoacao> LeEstadoDoacao(db::Transaction &tr, int controle);

// Whether a component made from the donation has left stock.
bool ComponenteForaDoEstoque(db::Transaction &tr, int controle);

// Runs the undo inside the caller's write (nothing is committed here). 'visto' is what the
// user saw when deciding. Throws staleRow when the donation changed or vanished meanwhile,
// DbError::mensagem(kMsgComponenteForaEstoque) when a component left stock.
void DesfazPasso(db::Transaction &tr, Desfazer passo, int controle, const EstadoDoacao &visto);

// ------------------------------------------------------------------ next bag number

extern const QString kMsgBolsaInvalidaNumero;   // the typed text is not a whole number above 0
extern const QString kMsgBolsaMenorQueColetada; // followed by the highest bag number collected

// The typed number when it is a whole number above 0 (blanks around it allowed).
std::optional<int> leNumeroBolsa(const QString &digitado);
// Empty when 'numero' may be the next bag number: above the highest bag already collected.
QString recusaProximaBolsa(int numero, int maiorBolsa);

int MaiorBolsaColetada(db::Transaction &tr);
// Sets generator NBolsa so that the next bag drawn gets 'numero'. Re-checks the highest
// bag first and throws DbError::mensagem when it is not above it.
void DefineProximaBolsa(db::Transaction &tr, int numero);
