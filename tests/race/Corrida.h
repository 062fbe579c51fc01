#pragma once
// The race between workstations: every claim a window makes on a shared row, tried by
// several processes at once on the same target. One line of the table in
// Reivindicacoes.cpp per claim; the coordinator (tst_race) prepares each round's target
// and checks the database afterwards, the workers (race_worker) run the window's own code.
#include "db/Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <any>
#include <functional>

class TDM;

namespace corrida {

// Codes of the workers' users: worker k writes as user kOperadorBase + k.
constexpr int kOperadorBase = 901;

// What the coordinator knows of the database it prepares rounds on.
struct Base {
    db::Transaction *tr = nullptr;
    int doador = 0;     // a donor every donation hangs on
    int paciente = 0;   // a typed patient (O+) for the transfusion records
    int novoId(const char *gerador) const;
    // A donation with these columns (Controle, donor, date and kind are filled); returns it.
    int novaDoacao(const QVariantHash &colunas) const;
    // A stock unit of the donation with these columns; returns its product number.
    int novoEstoque(int doacao, const QVariantHash &colunas) const;
    void exec(const QString &sql, const QVariantHash &params = {}) const;
    QVariant valor(const QString &sql, const QVariantHash &params = {}) const;
};

// What a worker answers for one attempt.
struct Tentativa {
    bool venceu = false;
    QString mensagem;   // what the window told a loser (empty for the winner)
};

struct Reivindicacao {
    QString nome;
    // Coordinator, before round r: the target, as one argument per worker.
    std::function<QStringList(const Base &, int rodada, int trabalhadores)> prepara;
    // Worker: what the window read when the user opened the target (kept until the click).
    std::function<std::any(int trabalhador, const QString &arg)> le;
    // Worker: the click, through the window's own write; the outcome as the user saw it.
    std::function<Tentativa(int trabalhador, const QString &arg, const std::any &lido)> grava;
    // Coordinator, after the round: whether the database holds the winner's write and
    // nothing of any loser's (each worker writes as its own user, with its own values);
    // false with the fault in *falha.
    std::function<bool(const Base &, const QStringList &args, int vencedor, QString *falha)> confere;
    // The messages a loser may be shown ('*' stands for any text, e.g. a bag number).
    QStringList mensagensDoPerdedor;
    // In a line where the workers of even and odd number do different things: further
    // messages an even-numbered loser may be shown.
    QStringList mensagensDosPares = {};
    // When the two kinds of workstation each meet the other's write not yet committed, both
    // are refused (never both winners): a round may then end with no winner, the database as
    // it was before the round and every user told; most rounds must still have one.
    bool todosPodemPerder = false;
};

const QList<Reivindicacao> &reivindicacoes();

// A message recorder standing in for the message boxes of a worker.
void instalaMensagens();
QString ultimaMensagem();
void limpaMensagens();

} // namespace corrida
