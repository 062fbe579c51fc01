/*
 * Keeps a workstation writing until nothing is left, for the race tests. estraga picks by tipo:
 * "fracionamento" runs fracionaTudo on Transacao3, "importacao" imports the folder through
 * Transacao1 and returns 0, and any other tipo returns 2. The int argument is not used.
 */
#include "Estragos.h"

#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "db/Query.h"
#include "laboratory/ImportaMatrix.h"
#include "laboratory/LaboratorioBanco.h"
#include "processing/FracionamentoBanco.h"

#include <QThread>

namespace corrida {

namespace {

// Reads the highest Controle with SFracionamento 'AG' and SColeta 'L', fractionates it into
// products 2, 3, 4 and 6, then concludes it in a guarded write. Returns 0 once the query finds no
// row. A db::DbError from FracionaDoacao is rolled back with rollbackRetaining and the loop
// queries again.
int fracionaTudo()
{
    db::Transaction &tr = DM->Transacao3;
    for (;;) {
        db::Query q(tr, QStringLiteral("select first 1 Controle, SFracionamento, DataDoacao from Doacoes where "
                                       "SFracionamento = 'AG' and SColeta = 'L' order by Controle desc"));
        q.open();
        if (q.eof())
            return 0;
        PedidoFracionamento p;
        p.controle = q.value(0).toInt();
        p.sFracionamentoLido = q.value(1).toString();
        p.base = q.value(2).toDate();
        // The query is closed before the fractionation writes on the same transaction.
        q.close();
        p.operador = DM->CodUsuarioLogado;
        p.dataSistema = DM->DataSistema;
        p.horaServidor = DM->HoraServidor();
        p.produtos = {2, 3, 4, 6};
        p.cacapa = 1;
        p.situacao = QStringLiteral("Pendente");
        try {
            FracionaDoacao(tr, p);
        } catch (const db::DbError &) {
            tr.rollbackRetaining();
            continue;
        }
        guardedWrite(tr, QStringLiteral("Erro ao salvar dados! Favor tentar novamente."),
                     [&] { ConcluiDoacao(tr, p.controle); });
    }
}

} // namespace

int estraga(const QString &tipo, int, const QString &pasta)
{
    if (tipo == QLatin1String("fracionamento"))
        return fracionaTudo();
    if (tipo == QLatin1String("importacao")) {
        ImportaPastaMatrix(DM->Transacao1, pasta, DM->DataSistema);
        return 0;
    }
    return 2;
}

} // namespace corrida
