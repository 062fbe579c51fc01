/*
 * Stock rules and texts with no widgets or database access. It holds the shared messages, the
 * fixed lists of situations, blood-type titles and transfer operations, and the aggregation and
 * totals of summary rows. Its decision functions check a bag against the maintenance, transfer and
 * discard rules in a fixed order and return the first refusal, with its message and the field to
 * focus. The windows show that message and move the focus.
 */
#include "RegrasEstoque.h"

#include <QHash>

namespace estoque {

const QString kMsgBolsaNaoEncontrada = QStringLiteral("Não foi encontrado Bolsa com as numerações especificadas!");
// \r separates the lines of the message text.
const QString kMsgOutraUnidade =
    QStringLiteral("Bolsa pertence a outra unidade transfusional.\rNão é possível realizar procedimento!");
const QString kMsgSemSaidaEstoque = QStringLiteral("Atenção! Bolsa sem registro de saída em Estoque.");

const QString kTransferencia = QStringLiteral("Transferencia");
const QString kReserva = QStringLiteral("Reserva");
const QString kDevolucao = QStringLiteral("Devolucao");
const QString kMsgConfirmaEntreUnidades = QStringLiteral("Atenção! Transferência entre unidades transfusionais.\rConfirma?");

QStringList situacoesFicha()
{
    return {QStringLiteral("Liberada"), QStringLiteral("Pendente"), QStringLiteral("Reservado"),
            QStringLiteral("Transferido"), QStringLiteral("RExterna"), QStringLiteral("RInterna"), QString()};
}

QStringList titulosTipagem()
{
    return {QStringLiteral("A+"),  QStringLiteral("A-"),  QStringLiteral("B+"), QStringLiteral("B-"),
            QStringLiteral("AB+"), QStringLiteral("AB-"), QStringLiteral("O+"), QStringLiteral("O-")};
}

int LinhaResumo::total() const
{
    // Sum of the eight blood-type counts of the row.
    int t = 0;
    for (int v : n)
        t += v;
    return t;
}

// Merges rows with the same (produto, situacao) by adding their counts, keeping the order of first
// appearance. Example: (X, Liberada, A+ 1) and later (X, Liberada, A+ 2) become one row with A+ 3.
// onde maps each key to its index in out.
QList<LinhaResumo> agrupaResumo(const QList<LinhaResumo> &linhas)
{
    QList<LinhaResumo> out;
    QHash<QPair<QString, QString>, int> onde;
    for (const LinhaResumo &l : linhas) {
        const auto chave = qMakePair(l.produto, l.situacao);
        auto it = onde.find(chave);
        if (it == onde.end()) {
            onde.insert(chave, int(out.size()));
            out << l;
            continue;
        }
        for (int i = 0; i < 8; ++i)
            out[*it].n[i] += l.n[i];
    }
    return out;
}

std::array<int, 9> totais(const QList<LinhaResumo> &linhas)
{
    std::array<int, 9> t {};
    for (const LinhaResumo &l : linhas) {
        for (int i = 0; i < 8; ++i)
            t[i] += l.n[i];
        // Index 8 holds the grand total of all rows.
        t[8] += l.total();
    }
    return t;
}

Tipagem separaTipagem(const QString &titulo)
{
    if (titulo.isEmpty())
        return {};
    // The last character is the Rh sign and the rest is the group: "AB+" gives {"AB", "+"}. An
    // empty title gives an empty Tipagem.
    return {titulo.left(titulo.size() - 1), titulo.right(1)};
}

QString padraoMotivo(bool somenteAferese)
{
    return somenteAferese ? QStringLiteral("5") : QStringLiteral("%");
}

QStringList situacoesBaixa()
{
    return {QStringLiteral("Pendente"), QStringLiteral("Disponivel"), QStringLiteral("Liberada")};
}

bool vencida(const QDateTime &validade, const QDate &dataSistema)
{
    // An invalid validity never counts as expired. Only dates are compared, so a bag whose
    // validity falls on the system date is not yet expired.
    return validade.isValid() && validade.date() < dataSistema;
}

QString itemBaixa(const CandidataBaixa &c)
{
    const QString sep = QStringLiteral(" | ");
    // Product is cut or padded to 30 characters and GS padded to 3, which gives the list
    // fixed-width columns.
    return QString::number(c.nBolsa) + sep + c.dataDoacao.toString(QStringLiteral("dd/MM/yyyy")) + sep
        + c.produto.left(30).leftJustified(30, QLatin1Char(' ')) + sep + c.gs.leftJustified(3, QLatin1Char(' ')) + sep
        + c.validade.date().toString(QStringLiteral("dd/MM/yyyy")) + sep + c.situacao;
}

DecisaoManutencao decideManutencao(Operacao op, const BolsaArmazenamento &b, const EquipamentoEscolhido &eq,
                                   int unidadeLocal)
{
    using F = DecisaoManutencao::Foco;
    // The unit check comes first, so a bag of another unit is refused before any operation rule.
    if (b.idUnidade != unidadeLocal)
        return {false, kMsgOutraUnidade, F::Nenhum};
    const QString semEntrada = QStringLiteral("Bolsa/Produto, sem registro de Entrada em Estoque!");
    const QString semEquip = QStringLiteral("Selecione o Equipamento de armazenamento!");
    const QString tipoErrado =
        QStringLiteral("Situação da Bolsa não esta adequada ao tipo de armazenamento do equipamento escolhido!");
    // Compares the first letter of the situation with the equipment's storage type, both
    // uppercased. Example: situation "Liberada" matches a bolsaTipo of "l ".
    auto tipoConfere = [&] { return b.situacao.left(1).toUpper() == eq.bolsaTipo.trimmed().toUpper(); };
    switch (op) {
    case Operacao::Entrada:
        if (eq.id <= 0)
            return {false, semEquip, F::Equipamento};
        // Entry is refused only while the bag is in storage (entered and not left). A bag with
        // both times may enter again.
        if (b.entrada.isValid() && !b.saida.isValid())
            return {false, QStringLiteral("Bolsa/Produto, já possui registro de Entrada em Estoque!"), F::Nenhum};
        if (!tipoConfere())
            return {false, tipoErrado, F::Nenhum};
        break;
    case Operacao::Transferencia:
        if (eq.id <= 0)
            return {false, semEquip, F::Equipamento};
        if (!b.entrada.isValid())
            return {false, semEntrada, F::Nenhum};
        if (!tipoConfere())
            return {false, tipoErrado, F::Nenhum};
        break;
    case Operacao::Saida:
        // Taking a bag out needs no equipment, only a recorded entry.
        if (!b.entrada.isValid())
            return {false, semEntrada, F::Nenhum};
        break;
    }
    return {true, {}, F::Nenhum};
}

QStringList operacoesTransferencia()
{
    return {kTransferencia, kReserva, kDevolucao};
}

DecisaoTransferencia verificaFiltroTransferencia(const Agencia &ag, const QString &operacao)
{
    using A = DecisaoTransferencia::Acao;
    using F = DecisaoTransferencia::Foco;
    // Checked in order: agency chosen, known operation, then no Devolucao between units.
    if (ag.cod <= 0)
        return {A::Recusa, false, QStringLiteral("Selecione uma agência!"), F::Agencia};
    if (!operacoesTransferencia().contains(operacao))
        return {A::Recusa, false, QStringLiteral("Selecione um tipo de operação!"), F::Operacao};
    if (ag.ehUnidade() && operacao == kDevolucao)
        return {A::Recusa, false,
                QStringLiteral(
                    "Não é possível utilizar a opção Devolução para transferências entre unidades transfusionais!"),
                F::Operacao};
    return {};
}

DecisaoTransferencia verificaBolsaTransferencia(const Agencia &ag, const QString &operacao,
                                                const BolsaTransferencia &b, int unidadeLocal)
{
    using A = DecisaoTransferencia::Acao;
    using F = DecisaoTransferencia::Foco;
    // Sending to the bag's own unit is refused before the check that the bag belongs to this unit.
    if (ag.ehUnidade() && b.idUnidade == ag.idUnidade)
        return {A::Recusa, false,
                QStringLiteral(
                    "Selecione outra Agencia Transfusional\rNão é possível realizar operação para a mesma Agencia de trabalho!"),
                F::Agencia};
    if (b.idUnidade != unidadeLocal)
        return {A::RecusaReinicia, false, kMsgOutraUnidade, F::BolsaProduto};
    if (b.motivoDoacao == 2)
        return {A::RecusaReinicia, true,
                QStringLiteral("Atenção! Doação tipo Autóloga, não é possível realizar transferencia."), F::BolsaProduto};
    if (b.liberacao2 == 0)
        return {A::RecusaReinicia, true, QStringLiteral("Bolsa sem liberação da Rotina 2!"), F::BolsaProduto};
    // Devolucao needs a bag in Transferido; the other operations need Liberada.
    if (operacao == kDevolucao && b.situacao != QLatin1String("Transferido"))
        return {A::RecusaReinicia, true, QStringLiteral("Atenção! Situação do Produto diferente de Transferido!"),
                F::BolsaProduto};
    if (operacao != kDevolucao && b.situacao != QLatin1String("Liberada"))
        return {A::RecusaReinicia, true, QStringLiteral("Atenção! Situação do Produto diferente de Liberada!"),
                F::BolsaProduto};
    // The bag must have a storage exit recorded before it can be transferred.
    if (!b.saida.isValid())
        return {A::RecusaReinicia, true, kMsgSemSaidaEstoque, F::BolsaProduto};
    return {};
}

EfeitoTransferencia efeitoTransferencia(const Agencia &ag, const QString &operacao)
{
    // Between units no new situation is set. Otherwise Devolucao sets Liberada and the other
    // operations set Transferido.
    if (ag.ehUnidade())
        return {true, {}};
    return {false, operacao == kDevolucao ? QStringLiteral("Liberada") : QStringLiteral("Transferido")};
}

QString perguntaTransferencia(const QString &operacao, const QString &agencia)
{
    return QStringLiteral("Atenção! Operação de [") + operacao + QStringLiteral("]") + QStringLiteral("\r")
        + QStringLiteral("Para agência [") + agencia + QStringLiteral("]") + QStringLiteral("\r")
        + QStringLiteral("Confirma?");
}

DecisaoDescarte decideDescarte(const QString &situacao, const QDateTime &saida)
{
    // Checked in order: already discarded, already used, then no storage exit recorded.
    if (situacao == QLatin1String("Descartado"))
        return {false, QStringLiteral("Atenção! Bolsa já Descartada.")};
    if (situacao == QLatin1String("Utilizado"))
        return {false, QStringLiteral("Atenção! Bolsa já Utilizada.")};
    if (!saida.isValid())
        return {false, kMsgSemSaidaEstoque};
    return {true, {}};
}

QDateTime instanteAutoclave(const QDateTime &servidor)
{
    QDateTime t = servidor;
    // Drops the milliseconds: 10:15:30.789 becomes 10:15:30.000.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

QString textoInstante(const QDateTime &t)
{
    // HH gives the 24-hour clock.
    return t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace estoque
