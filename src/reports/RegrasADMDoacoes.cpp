/*
 * Holds the rules and database steps of the donation administration. recusaDesfazer judges from
 * the donation's statuses whether a step may be undone. DesfazPasso reads the state again, checks
 * stock, runs a single update or delete guarded by the whole state the caller saw, and then
 * adjusts stock and serology rows. The caller must pass the EstadoDoacao it read with
 * LeEstadoDoacao and showed the user. The next-bag path parses the typed text, checks it against
 * the highest bag collected and sets the generator.
 */
#include "RegrasADMDoacoes.h"

#include "db/Database.h"
#include "db/Query.h"

namespace {
// "AG" is the status of a step not yet done, as in the screening filter of the registration card.
const QString AG = QStringLiteral("AG");

bool ag(const QString &s) { return s == AG; }

// Stock units that have left the bank's stock: their donation's steps can no longer be
// taken back. Besides the situations and a transfusion line, a unit sent to another
// transfusion unit of the network keeps "Liberada" and only changes hands: any movement
// logged for it (a transfer, a reservation, a return), or a holder other than that of the
// donation's other units, counts as having left.
const char *const kForaEstoque =
    "Select First 1 e.CodEstoque From Estoque e Where e.CodDoacao = :xControle and "
    "(e.Situacao in ('Utilizado', 'Reservado', 'RInterna', 'RExterna', 'Transferido') "
    "or exists (Select 1 From Trans_Produto t Where t.CodEstoque = e.CodEstoque) "
    "or exists (Select 1 From Transferencias m Where m.CodEstoque = e.CodEstoque) "
    "or exists (Select 1 From Estoque o Where o.CodDoacao = e.CodDoacao "
    "and o.Id_Und_Transf is distinct from e.Id_Und_Transf))";

// Every statement run here carries the full seen state in its where clause, so zero rows means the
// donation changed or vanished; it is raised as a stale row.
void exigeUmaLinha(db::Query &q)
{
    q.exec();
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow();
}
} // namespace

const QString kMsgComponenteForaEstoque = QStringLiteral(
    "Operação não permitida: um componente desta doação já saiu do estoque (utilizado, reservado ou transferido).");
// Shown when the typed next-bag number is not a positive integer.
const QString kMsgBolsaInvalidaNumero =
    QStringLiteral("Nº de Bolsa inválido! Digite um número inteiro maior que zero.");
// The highest bag number already collected and a full stop are appended to this text.
const QString kMsgBolsaMenorQueColetada =
    QStringLiteral("O próximo Nº de Bolsa deve ser maior que o da última bolsa já coletada: ");

// Returns an empty string when the step may be undone, otherwise the refusal text. Example: a
// screened donation whose collection is still "AG" may have screening undone, but once collection
// is done it is refused.
QString recusaDesfazer(Desfazer passo, const EstadoDoacao &e)
{
    switch (passo) {
    case Desfazer::Triagem:
        if (!ag(e.sTriagem) && ag(e.sColeta))
            return {};
        return QStringLiteral("Doação não passou pela Triagem ou já foi passou pela Coleta!");
    case Desfazer::Coleta:
        if (!ag(e.sColeta) && ag(e.sTipagem) && ag(e.sFracionamento) && ag(e.sSorologia))
            return {};
        return QStringLiteral(
            "Doação não passou pela Coleta ou já foi lançada sua Tipagem/Fracionamento/Sorologia!");
    case Desfazer::Tipagem:
        if (!ag(e.sTipagem))
            return {};
        return QStringLiteral("Doação não passou pela Tipagem ou esta Fracionada!");
    case Desfazer::Fracionamento:
        if (!ag(e.sFracionamento))
            return {};
        return QStringLiteral("Doação não passou pelo Fracionamento ou já lançou Sorologia!");
    case Desfazer::Sorologia:
        // Serology can be undone once it is done, or at any time while the second sample is marked
        // "S".
        if (!ag(e.sSorologia) || e.segundaAmostra == QLatin1String("S"))
            return {};
        return QStringLiteral("Doação não passou pelo Sorologia!");
    case Desfazer::Exclusao:
        if (ag(e.sTriagem))
            return {};
        return QStringLiteral("Doação já passou pela Triagem!");
    }
    return {};
}

QString confirmacaoDesfazer(Desfazer passo)
{
    switch (passo) {
    case Desfazer::Triagem: return QStringLiteral("Deseja realmente desfazer Triagem?");
    case Desfazer::Coleta: return QStringLiteral("Deseja realmente desfazer Coleta?");
    case Desfazer::Tipagem: return QStringLiteral("Deseja realmente desfazer Tipagem?");
    case Desfazer::Fracionamento: return QStringLiteral("Deseja realmente desfazer o Fracionamento?");
    case Desfazer::Sorologia: return QStringLiteral("Deseja realmente desfazer o Sorologia?");
    case Desfazer::Exclusao: return QStringLiteral("Deseja realmente desfazer Excluir Doação?");
    }
    return {};
}

// Only these two steps change stock units, so only they need the out-of-stock check.
bool passoOlhaEstoque(Desfazer passo) { return passo == Desfazer::Fracionamento || passo == Desfazer::Sorologia; }

std::optional<EstadoDoacao> LeEstadoDoacao(db::Transaction &tr, int controle)
{
    db::Query q(tr, QStringLiteral("Select STriagem, SColeta, STipagem, SFracionamento, SSorologia, SegundaAmostra, "
                                   "Status From Doacoes Where Controle = :xControle"));
    q.bind(QStringLiteral("xControle"), controle).open();
    // A missing donation gives nullopt, which DesfazPasso treats as a stale row.
    if (q.eof())
        return std::nullopt;
    EstadoDoacao e;
    e.sTriagem = q.value(0).toString();
    e.sColeta = q.value(1).toString();
    e.sTipagem = q.value(2).toString();
    e.sFracionamento = q.value(3).toString();
    e.sSorologia = q.value(4).toString();
    e.segundaAmostra = q.value(5).toString();
    e.status = q.value(6).toString();
    return e;
}

bool ComponenteForaDoEstoque(db::Transaction &tr, int controle)
{
    db::Query q(tr, QString::fromLatin1(kForaEstoque));
    q.bind(QStringLiteral("xControle"), controle).open();
    // Any qualifying unit returns a row, so one unit out of stock is enough to refuse.
    return !q.eof();
}

void DesfazPasso(db::Transaction &tr, Desfazer passo, int controle, const EstadoDoacao &visto)
{
    // what the user decided on must still hold, and the rule still allow it
    const std::optional<EstadoDoacao> agora = LeEstadoDoacao(tr, controle);
    // The donation must still exist, equal what the user saw and still pass the rule; otherwise
    // nothing is written.
    if (!agora || !(*agora == visto) || !recusaDesfazer(passo, *agora).isEmpty())
        throw db::DbError::staleRow();
    // Checked before any write, so a refusal for stock leaves the donation untouched.
    if (passoOlhaEstoque(passo) && ComponenteForaDoEstoque(tr, controle))
        throw db::DbError::mensagem(kMsgComponenteForaEstoque);

    // every statement names the statuses its rule read, as they were read
    const QString mesmoEstado = QStringLiteral(
        " Where Controle = :xControle and STriagem is not distinct from :vTriagem and SColeta is not distinct from "
        ":vColeta and STipagem is not distinct from :vTipagem and SFracionamento is not distinct from :vFraciona "
        "and SSorologia is not distinct from :vSorologia and SegundaAmostra is not distinct from :vSegunda "
        "and Status is not distinct from :vStatus");
    // The parameters are the seen values, not those just reread, so the guard matches the state
    // the user confirmed.
    auto liga = [&](db::Query &q) {
        q.bind(QStringLiteral("xControle"), controle);
        q.bind(QStringLiteral("vTriagem"), visto.sTriagem).bind(QStringLiteral("vColeta"), visto.sColeta);
        q.bind(QStringLiteral("vTipagem"), visto.sTipagem).bind(QStringLiteral("vFraciona"), visto.sFracionamento);
        q.bind(QStringLiteral("vSorologia"), visto.sSorologia).bind(QStringLiteral("vSegunda"), visto.segundaAmostra);
        q.bind(QStringLiteral("vStatus"), visto.status);
    };

    QString sql;
    switch (passo) {
    case Desfazer::Triagem:
        sql = QStringLiteral("Update Doacoes Set RejeicaoTriagem = null, STriagem = 'AG'");
        break;
    case Desfazer::Coleta:
        sql = QStringLiteral("Update Doacoes Set RejeicaoColeta = null, ColInicio = null, ColTermino = null, "
                             "ColVolume = 0, ColCadeira = 0, NBolsa = 0, SColeta = 'AG', TempoFluxo = 0, "
                             "BolsaFabricacao = '', BolsaSeguimento = ''");
        break;
    case Desfazer::Tipagem:
        sql = QStringLiteral("Update Doacoes Set GrupoSanguineo = 0, FatorRH = 0, STipagem = 'AG', Status = 'AG'");
        break;
    case Desfazer::Fracionamento:
        sql = QStringLiteral("Update Doacoes Set SFracionamento = 'AG', Status = 'AG'");
        break;
    case Desfazer::Sorologia:
        sql = QStringLiteral("Update Doacoes Set SSorologia = 'AG', Status = 'AG', SegundaAmostra = 'N', SoroLib = 0");
        break;
    case Desfazer::Exclusao:
        sql = QStringLiteral("Delete From Doacoes");
        break;
    }
    // Every step, the delete included, gets the same guard appended.
    db::Query q(tr, sql + mesmoEstado);
    liga(q);
    exigeUmaLinha(q);

    // Undoing fractionation removes all stock units of the donation, after the guarded update
    // succeeded.
    if (passo == Desfazer::Fracionamento) {
        db::Query e(tr, QStringLiteral("Delete From Estoque Where CodDoacao = :xControle"));
        try {
            e.bind(QStringLiteral("xControle"), controle).exec();
        } catch (const db::DbError &erro) {
            // a unit that another workstation is putting on a transfusion right now (its line
            // not yet committed) holds the unit: that workstation acted first
            if (erro.isForeignKeyViolation())
                throw db::DbError::staleRow();
            throw;
        }
    } else if (passo == Desfazer::Sorologia) {
        // units still in the bank wait for the new serology: pending, and every release
        // mark taken back so that both release routines check them again; discarded and
        // split units stay as they are
        db::Query e(tr, QStringLiteral(
            "Update Estoque Set Situacao = 'Pendente', Liberacao = 0, Op_Liberacao = null, Liberacao2 = 0, "
            "Op_Liberacao2 = null, DataLib = null Where CodDoacao = :xControle "
            "and Situacao in ('Pendente', 'Liberada', 'Disponivel')"));
        e.bind(QStringLiteral("xControle"), controle).exec();
        // The serology answers are deleted so the new serology starts empty.
        db::Query r(tr, QStringLiteral("Delete From SorologiaResposta Where CodDoacao = :xControle"));
        r.bind(QStringLiteral("xControle"), controle).exec();
    }
    // a unit that left stock meanwhile (its claim not yet visible above) is caught here
    if (passoOlhaEstoque(passo) && ComponenteForaDoEstoque(tr, controle))
        throw db::DbError::mensagem(kMsgComponenteForaEstoque);
}

std::optional<int> leNumeroBolsa(const QString &digitado)
{
    const QString t = digitado.trimmed();
    // QChar::isDigit also accepts digits of other scripts, hence the ASCII test. Example: " 0042 "
    // gives 42; "4a", "-5", "0" and any value beyond int give nullopt.
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

QString recusaProximaBolsa(int numero, int maiorBolsa)
{
    if (numero <= 0)
        return kMsgBolsaInvalidaNumero;
    // Example: with 1500 as the highest bag, 1500 is refused and 1501 is accepted.
    if (numero <= maiorBolsa)
        return kMsgBolsaMenorQueColetada + QString::number(maiorBolsa) + QLatin1Char('.');
    return {};
}

int MaiorBolsaColetada(db::Transaction &tr)
{
    db::Query q(tr, QStringLiteral("Select Max(NBolsa) From Doacoes"));
    q.open();
    // Max over no rows is null and reads as 0, so any positive number passes on an empty table.
    return q.eof() ? 0 : q.value(0).toInt();
}

void DefineProximaBolsa(db::Transaction &tr, int numero)
{
    const QString recusa = recusaProximaBolsa(numero, MaiorBolsaColetada(tr));
    if (!recusa.isEmpty())
        throw db::DbError::mensagem(recusa);
    // the statement takes a number, never typed text
    tr.database().executeImmediate(QStringLiteral("Set Generator NBolsa To ") + QString::number(qint64(numero) - 1), tr);
}
