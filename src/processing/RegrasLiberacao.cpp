/*
 * Decides whether a blood component may be released, in two readings. decideLiberacao1 walks the
 * donation's step flags, the serology conference, the weighing, the blood group, the discard
 * causes and the unit's situation in a fixed order, and returns the first outcome that applies.
 * decideLiberacao2 checks the row of the second reading, and etiquetasCoincidem compares the bag
 * numbers of the two labels. resultadoProblema drives listaProblemas, which feeds the refusal
 * texts. textosEtiqLiberacao builds the label's solution and exam lines from its own list of
 * reactive results.
 */
#include "RegrasLiberacao.h"

#include "processing/RegrasFracionamento.h"

namespace {
const QString kL = QStringLiteral("L");

QString inapta(const QList<LinhaSorologia> &s, const QString &senaoVazia)
{
    // only reached with serology lines; an empty list of problems gives the other text
    const QString lista = listaProblemas(s);
    return lista.isEmpty() ? senaoVazia : QStringLiteral("Bolsa Inapta na Sorologia:\r") + lista;
}

// Builds a decision that does not release; motivoDescarte stays 0 unless the caller sets it.
DecisaoLiberacao recusa(const QString &m, DecisaoLiberacao::Acao a = DecisaoLiberacao::Acao::Recusa)
{
    DecisaoLiberacao d;
    d.acao = a;
    d.mensagem = m;
    return d;
}
} // namespace

bool resultadoProblema(const QString &r)
{
    static const QStringList exatos = {QStringLiteral("Reagente"),      QStringLiteral("DETECTÁVEL"),
                                       QStringLiteral("Positivo"),      QStringLiteral("SS"),
                                       QStringLiteral("Inconclusivo"),  QStringLiteral("Fracamente Reativo"),
                                       QStringLiteral("Indeterminado")};
    // An exact match on the listed texts (case included), or any text that begins with Reagente,
    // stops the bag. Anything else does not, an empty result included.
    return exatos.contains(r) || r.startsWith(QLatin1String("Reagente"));
}

QString listaProblemas(const QList<LinhaSorologia> &linhas)
{
    QString out;
    for (const LinhaSorologia &l : linhas)
        if (resultadoProblema(l.resultado))
            out += QStringLiteral("Amostra: ") + l.amostra + QStringLiteral(" Exame: ") + l.exame
                   + QStringLiteral(" Resultado: ") + l.resultado + QLatin1Char('\r');
    return out;
}

DecisaoLiberacao decideLiberacao1(const LinhaLiberacao &l, const QList<LinhaSorologia> &s)
{
    using A = DecisaoLiberacao::Acao;
    // a donation not passed as a whole (STATUS) is never released, whatever its steps say
    if (!(l.sTriagem == kL && l.sFracionamento == kL && l.sSorologia == kL && l.status == kL)) {
        // When serology awaits a second sample or is marked ID and result lines exist, the refusal
        // lists the problem lines. Any other donation not passed as a whole gets the generic
        // message.
        const bool aguardaOuInapta = (l.sSorologia == QLatin1String("AG") && l.segundaAmostra == QLatin1String("S"))
                                     || l.sSorologia == QLatin1String("ID");
        if (aguardaOuInapta && !s.isEmpty())
            return recusa(inapta(s, QStringLiteral("Bolsa aguardando Sorologia.\rFavor Consultar Histórico da Doação")));
        return recusa(QStringLiteral("Bolsa não liberada!\rFavor Consultar Histórico da Doação"));
    }
    // The checks run in this order and the first failing one is returned: serology conference,
    // weighing from routine 2, blood group, then the discard causes and the situation.
    if (l.soroLib == 0)
        return recusa(s.isEmpty() ? QStringLiteral("Conferência de Sorologia não realizada!")
                                  : inapta(s, QStringLiteral("Conferência de Sorologia não realizada!")));
    if (!(l.peso > 0))
        return recusa(QStringLiteral("Rotina 2 do Fracionamento não realizada!"));
    if (l.gs.trimmed().isEmpty())
        return recusa(QStringLiteral("Bolsa sem lançar na ImunoHematologia!"));
    // only a unit still in the release flow can be discarded here: a unit already discarded,
    // split or issued keeps its situation and gets the situation's message below
    const bool noFluxo = l.situacao == QLatin1String("Pendente") || l.situacao == QLatin1String("Liberada");
    if (noFluxo && l.autoExclusao == QLatin1String("S")) {
        DecisaoLiberacao d = recusa(QStringLiteral("Atenção! Produto será Descartado.\rBolsa com Auto-Exclusão. Confirma?"),
                                    A::ConfirmaDescarte);
        d.motivoDescarte = kMotivoDescarteAutoExclusao;
        return d;
    }
    // Only platelets and plasma are discarded for an irregular antibody, and any value other than
    // exactly Negativo triggers it. Red cells go on to the situation checks.
    if (noFluxo && l.anticorpo1 != QLatin1String("Negativo") && (l.codProduto == produto::CP || l.codProduto == produto::PF)) {
        DecisaoLiberacao d = recusa(QStringLiteral(
                                        "Atenção! Produto será Descartado.\rPesquisa de Anticorpo Irregular com resultado Positivo. Confirma?"),
                                    A::ConfirmaDescarte);
        d.motivoDescarte = kMotivoDescarteAnticorpo;
        return d;
    }
    if (l.situacao == QLatin1String("Descartado"))
        return recusa(QStringLiteral("Atenção! Produto Descartado."));
    if (l.situacao == QLatin1String("Fracionada"))
        return recusa(QStringLiteral("Atenção! Produto Fracionado."));
    // Any situation other than the four handled keeps the numbers on screen.
    if (l.situacao != QLatin1String("Pendente") && l.situacao != QLatin1String("Liberada"))
        return recusa(QStringLiteral(
                          "Atenção! Produto não pode ser liberado, Situação direfente de Pendente ou Liberada\rConsulte o Histórico em Atendimento Ambulatórial."),
                      A::RecusaMantem);
    DecisaoLiberacao d;
    d.acao = A::Libera;
    return d;
}

bool etiquetasCoincidem(int bolsaColeta, int bolsaEtiqueta) { return bolsaColeta == bolsaEtiqueta; }

DecisaoLiberacao decideLiberacao2(int liberacao, const QString &situacao, const QString &statusDoacao)
{
    using A = DecisaoLiberacao::Acao;
    // A unit routine 1 has not released, or a donation not passed, clears the numbers. The
    // situation refusals below keep them.
    if (liberacao == 0)
        return recusa(QStringLiteral("Bolsa sem liberação da Rotina 1!"));
    if (statusDoacao != kL)
        return recusa(QStringLiteral("Bolsa não liberada!\rFavor Consultar Histórico da Doação"));
    if (situacao == QLatin1String("Descartado"))
        return recusa(QStringLiteral("Atenção! Produto Descartado."), A::RecusaMantem);
    if (situacao == QLatin1String("Liberada"))
        return recusa(QStringLiteral("Atenção! Produto já Liberado."), A::RecusaMantem);
    if (situacao != QLatin1String("Pendente"))
        return recusa(QStringLiteral("Atenção! Produto não pode ser liberado. Situação Diferente de Pendente."),
                      A::RecusaMantem);
    DecisaoLiberacao d;
    d.acao = A::Libera;
    return d;
}

TextosEtiqLiberacao textosEtiqLiberacao(const QDate &dataDoacao, const QList<LinhaSorologia> &sorologia)
{
    TextosEtiqLiberacao t;
    // The solution line depends only on whether the donation precedes a fixed cut-off date.
    t.solucao = dataDoacao < QDate(2020, 2, 19) ? QStringLiteral("Vol. Sol. CPDA1: 63 ml")
                                                : QStringLiteral("Vol. Sol. CPD:63ml - SAG-M:100ml");
    // This list is narrower than resultadoProblema: four exact texts and no prefix match. A
    // Positivo, SS or Indeterminado line is therefore listed among the non-reactive exams.
    static const QStringList reagentes = {QStringLiteral("Reagente"), QStringLiteral("DETECTÁVEL"),
                                          QStringLiteral("Inconclusivo"), QStringLiteral("Fracamente Reativo")};
    QStringList todos, reativos;
    for (const LinhaSorologia &l : sorologia) {
        todos << l.exame;
        if (reagentes.contains(l.resultado))
            reativos << l.exame;
    }
    // With any reactive exam the label names only those; otherwise it names every exam, in the
    // order of the lines given.
    if (!reativos.isEmpty()) {
        t.exameTitulo = QStringLiteral("Atenção! Exames reagentes para:");
        t.exameTexto = reativos.join(QStringLiteral(" - "));
    } else {
        t.exameTitulo = QStringLiteral("Exames não reagentes para:");
        t.exameTexto = todos.join(QStringLiteral(" - "));
    }
    return t;
}
