/*
 * Turns one serology result line into its result text. List exams return the picked text, and
 * nucleic-acid exams only read whether the value is zero or positive. Syphilis reads titres and
 * the cut-off. Every other exam places its value against a grey zone around the cut-off, with
 * anti-HBc's two sides swapped on the bags that AntiHBcInvertido selects. Limits are compared with
 * a tolerance relative to the limit itself.
 */
#include "InterpretacaoSorologia.h"

#include <algorithm>
#include <cmath>

namespace resultado {
const QString NaoReagente = QStringLiteral("Não Reagente");
const QString Reagente = QStringLiteral("Reagente");
const QString Inconclusivo = QStringLiteral("Inconclusivo");
const QString FracamenteReativo = QStringLiteral("Fracamente Reativo");
const QString Indeterminado = QStringLiteral("Indeterminado");
const QString Positivo = QStringLiteral("Positivo");
const QString Negativo = QStringLiteral("Negativo");
const QString NaoReativo = QStringLiteral("Não Reativo");
const QString Detectavel = QStringLiteral("DETECTÁVEL");
const QString NaoDetectavel = QStringLiteral("NÃO DETECTÁVEL");
} // namespace resultado

bool exame::AntiHBcInvertido(int nBolsa)
{
    // Only bags below the limit take the inverted scale, and the three listed bag numbers keep the
    // normal one.
    return nBolsa < LimiteAntiHBcInvertido && nBolsa != 68930 && nBolsa != 69321 && nBolsa != 69353;
}

namespace {

bool vazio(const QVariant &v) { return !v.isValid() || v.isNull(); }
double numero(const QVariant &v) { return vazio(v) ? 0.0 : v.toDouble(); }

// Values are typed with at most four decimals; a limit computed from the cut-off may
// carry the binary error of its operations (0.3 + 0.03 gives 0.32999...). Differences
// below this fraction of the limit are read as equality.
double tolerancia(double limite) { return 1e-9 * std::max(1.0, std::fabs(limite)); }
bool iguais(double a, double b) { return std::fabs(a - b) <= tolerancia(b); }

QString titulo(double vDO, double vCO)
{
    // A zero value, including an empty one that numero reads as 0, is Não Reativo before any titre
    // is checked.
    if (vDO == 0)
        return resultado::NaoReativo;
    // the titres 1:2, 1:4, 1:8 and 1:16 are typed as decimals
    for (const double t : {1.2, 1.4, 1.8, 1.16})
        if (iguais(vDO, t))
            return resultado::FracamenteReativo;
    if (vDO >= vCO - tolerancia(vCO))
        return resultado::Reagente;
    return QString();
}

QString zonaCinza(double vDO, double vCO, double perc, bool invertida)
{
    if (vDO <= 0 || vCO <= 0)
        return QString();
    // Example: a cut-off of 0.3 and 10 percent give the limits 0.27 and 0.33. A value of 0.33
    // typed exactly is Inconclusivo, 0.34 is Reagente and 0.26 is Não Reagente, with the last two
    // swapped when invertida is set.
    const double inferior = vCO - vCO * perc / 100;
    const double superior = vCO * perc / 100 + vCO;
    if (vDO < inferior - tolerancia(inferior))
        return invertida ? resultado::Reagente : resultado::NaoReagente;
    if (vDO > superior + tolerancia(superior))
        return invertida ? resultado::NaoReagente : resultado::Reagente;
    return resultado::Inconclusivo;
}

} // namespace

QString InterpretaResultado(const ValoresLinha &l, int nBolsa)
{
    if (exame::deLista(l.codExame))
        return l.resultadoEscolhido;
    if (exame::nat(l.codExame)) {
        if (vazio(l.vlrDO))
            return QString();
        const double v = l.vlrDO.toDouble();
        if (v == 0)
            return resultado::NaoDetectavel;
        // A negative value gives no result.
        return v > 0 ? resultado::Detectavel : QString();
    }
    const double vDO = numero(l.vlrDO), vCO = numero(l.vlrCO);
    if (l.codExame == exame::Sifilis)
        return titulo(vDO, vCO);
    const bool invertida = l.codExame == exame::AntiHBc && exame::AntiHBcInvertido(nBolsa);
    return zonaCinza(vDO, vCO, numero(l.percInconclusivo), invertida);
}
