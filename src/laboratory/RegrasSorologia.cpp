/*
 * Serology rules over result texts compared exactly. Each result is classed as reactive or
 * inconclusive, with different texts for exams that exame::deLista marks and for the rest.
 * ContaResultados counts a bag's lines, and the outcome, its warning header and the autologous
 * outcome are derived from those lines. DecideAlteracao turns a conference decision into the flags
 * of the columns to change. Range checks, the third-sample rule, the discard reason and the
 * discard date follow, each a stateless function.
 */
#include "RegrasSorologia.h"
#include "InterpretacaoSorologia.h"

namespace {

bool reagente(int cod, const QString &r)
{
    // For list exams, reactive means Positivo, "SS", or a text whose first eight characters equal
    // resultado::Reagente; other exams accept only Reagente or Detectavel exactly.
    if (exame::deLista(cod))
        return r == resultado::Positivo || r == QLatin1String("SS") || r.left(8) == resultado::Reagente;
    return r == resultado::Reagente || r == resultado::Detectavel;
}

bool inconclusivo(int cod, const QString &r)
{
    if (exame::deLista(cod))
        return r == resultado::Indeterminado;
    // Exams not from a list also count FracamenteReativo and Inconclusivo as inconclusive, besides
    // Indeterminado.
    return r == resultado::Inconclusivo || r == resultado::FracamenteReativo || r == resultado::Indeterminado;
}

} // namespace

ContagemSorologia ContaResultados(const QList<LinhaResultado> &linhas)
{
    ContagemSorologia c;
    for (const LinhaResultado &l : linhas) {
        // Every line is counted once. A result that is blank after trimming is also counted as
        // empty, and every result is still tested for reactive and inconclusive.
        ++c.linhas;
        if (l.resultado.trimmed().isEmpty())
            ++c.vazios;
        if (reagente(l.codExame, l.resultado))
            ++c.reagentes;
        if (inconclusivo(l.codExame, l.resultado))
            ++c.inconclusivos;
    }
    return c;
}

// A bag with no lines, or with any blank result, is incomplete.
bool LancamentoIncompleto(const ContagemSorologia &c) { return c.linhas == 0 || c.vazios > 0; }

DesfechoSorologia DesfechoDaContagem(const ContagemSorologia &c)
{
    // One reactive line outranks any number of inconclusive ones.
    if (c.reagentes >= 1)
        return DesfechoSorologia::Reagente;
    if (c.inconclusivos >= 1)
        return DesfechoSorologia::Inconclusivo;
    return DesfechoSorologia::Liberado;
}

QString CabecalhoDesfecho(DesfechoSorologia d)
{
    switch (d) {
    case DesfechoSorologia::Reagente: return QStringLiteral("Atenção! Sorologia com Resultado(s) Reagente(s)");
    case DesfechoSorologia::Inconclusivo: return QStringLiteral("Atenção! Sorologia com Resultado(s) Inconclusivo(s)");
    case DesfechoSorologia::Liberado: break;
    }
    // Liberado has no header and yields an empty string.
    return QString();
}

// Only lines with proibeAutologa count. The first reactive one returns at once, while an
// inconclusive one is only remembered. Here list exams match Positivo or text starting with
// Reagente, and other exams match Reagente or Detectavel for reactive and Inconclusivo or
// FracamenteReativo for inconclusive.
DesfechoSorologia DesfechoAutologo(const QList<LinhaResultado> &linhas)
{
    DesfechoSorologia d = DesfechoSorologia::Liberado;
    for (const LinhaResultado &l : linhas) {
        if (!l.proibeAutologa)
            continue;
        const QString &r = l.resultado;
        if (exame::deLista(l.codExame)) {
            if (r == resultado::Positivo || r.startsWith(resultado::Reagente))
                return DesfechoSorologia::Reagente;
            if (r == resultado::Indeterminado)
                d = DesfechoSorologia::Inconclusivo;
        } else {
            if (r == resultado::Reagente || r == resultado::Detectavel)
                return DesfechoSorologia::Reagente;
            if (r == resultado::Inconclusivo || r == resultado::FracamenteReativo)
                d = DesfechoSorologia::Inconclusivo;
        }
    }
    return d;
}

bool RepeteNaProximaAmostra(const QString &r)
{
    static const QStringList repete = {resultado::Positivo,     QStringLiteral("SS"),     resultado::Indeterminado,
                                       resultado::Reagente,     resultado::Detectavel,    resultado::Inconclusivo,
                                       resultado::FracamenteReativo};
    // Any text beginning with Reagente also repeats, besides the exact texts listed.
    return repete.contains(r) || r.startsWith(resultado::Reagente);
}

bool ResultadoNegativo(const QString &r)
{
    return r == resultado::NaoReagente || r == resultado::NaoDetectavel || r == resultado::NaoReativo
        || r == resultado::Negativo;
}

AlteracaoSorologia DecideAlteracao(Decisao decisao, int amostra, bool autologa, DesfechoSorologia desfechoAutologo)
{
    AlteracaoSorologia a;
    switch (decisao) {
    case Decisao::Liberar:
        a.sSorologia = QStringLiteral("L");
        (amostra == 1 ? a.dataSorologia : a.dataSorologia2) = true;
        a.statusLiberadoSeCompleto = true;
        break;
    case Decisao::SegundaAmostra:
        a.segundaAmostra = true;
        a.dataSorologia = true;
        break;
    case Decisao::TerceiraAmostra:
        a.terceiraAmostra = true;
        a.dataSorologia2 = true;
        break;
    case Decisao::Definitivo:
        if (autologa && desfechoAutologo == DesfechoSorologia::Liberado) {
            // an autologous bag whose reactive exams all allow autologous use
            a.sSorologia = QStringLiteral("L");
            (amostra == 1 ? a.dataSorologia : a.dataSorologia2) = true;
            a.statusLiberadoSeCompleto = true;
        } else {
            a.sSorologia = QStringLiteral("ID");
            a.statusInaptoSeAguardando = true;
        }
        // Definitivo always flags dataSorologia, so an autologous release from sample 2 flags both
        // date columns.
        a.dataSorologia = true;
        break;
    }
    return a;
}

// Only while sample 2 is open.
bool TerceiraAmostraPermitida(int amostraAberta) { return amostraAberta == 2; }

int MotivoDescarteAutomatico(bool hivAlterado, bool hcvAlterado)
{
    // HIV takes precedence over HCV; 0 means neither changed.
    if (hivAlterado)
        return MotivoDescarteHIV;
    if (hcvAlterado)
        return MotivoDescarteHCV;
    return 0;
}

QDate DataBaixaDescarte(const QDate &dataDoacao, const QDate &dataSistema)
{
    // Donations dated up to the fixed cutoff get a null date. An invalid donation date falls
    // through to the system date.
    if (dataDoacao.isValid() && dataDoacao <= QDate(2003, 12, 20))
        return QDate();
    return dataSistema;
}

FaixaBolsas VerificaFaixa(int bolsaInicial, int bolsaFinal)
{
    const QString maiorQueZero = QStringLiteral("Nº da Bolsa deve ser  maior que 0!");
    // Checks run in order. A range of 10 to 5 fails on Inicial, while negative numbers pass both
    // zero checks.
    if (bolsaInicial == 0)
        return {FaixaBolsas::Inicial, maiorQueZero};
    if (bolsaFinal == 0)
        return {FaixaBolsas::Final, maiorQueZero};
    if (bolsaFinal < bolsaInicial)
        return {FaixaBolsas::Inicial, QStringLiteral("Nº Bolsa Inicial não deve ser  maior que o Nº da Bolsa Final!")};
    return {};
}

QString RecusaConferencia(const QList<BolsaConferencia> &bolsas)
{
    // Bags are checked in list order and the first offending one stops the check. For each bag,
    // soroLib 1 is tested before status "AG"; an empty result means the range may be conferred.
    for (const BolsaConferencia &b : bolsas) {
        if (b.soroLib == 1)
            return QStringLiteral("Bolsa Nº[%1] já Liberada").arg(b.nBolsa);
        if (b.sSorologia == QLatin1String("AG"))
            return QStringLiteral("Bolsa Nº[%1] não está liberada").arg(b.nBolsa) + QStringLiteral("\r")
                + QStringLiteral("Sua Situação é [%1]").arg(b.sSorologia);
    }
    return QString();
}
