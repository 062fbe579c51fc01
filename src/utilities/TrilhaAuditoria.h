#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace db {
class Transaction;
}

// The audit trail of a collection bag as the database's triggers recorded it: every
// change of the donation's step statuses and of its stock units' situations.
struct LinhaTrilha {
    QDateTime quando;
    int codDoacao = 0;
    int codEstoque = 0;       // 0: the donation itself
    QString produto;          // the stock unit's product
    QString campo;            // column as recorded (SCOLETA, SITUACAO...)
    QString anterior, novo;   // anterior empty: the unit was created
    QString usuario;
    QString janela;           // window class or command as recorded
    QString estacao;
};

struct TrilhaBolsa {
    int nBolsa = 0;
    int codDoacao = 0;   // the latest donation with this bag number (0: none)
    QDate dataDoacao;
    QString iniciaisDoador;
    QList<LinhaTrilha> linhas;   // oldest first
};

// The trail of the bag number; codDoacao 0 when no donation has it. At most 'limite'
// rows are read (oldest first).
TrilhaBolsa leTrilha(db::Transaction &tr, int nBolsa, int limite = 5000);

// What a user reads for a recorded column ("SCOLETA" -> "Coleta") and for a recorded
// window (its menu command, e.g. "TfrmColeta" -> "Coleta de Sangue"; otherwise as recorded).
QString descricaoCampo(const QString &campo);
QString descricaoJanela(const QString &janela);
// A recorded status or situation as read ("L" -> "L - Liberado"); the rest as recorded.
QString descricaoValor(const QString &campo, const QString &valor);
