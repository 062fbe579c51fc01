/*
 * Builds the texts of the general serology letter. MontaTabelasLaudo spreads the result lines over
 * three 30-slot tables indexed by exam code minus one. ElementosLaudo then reads those tables into
 * element-name and text pairs, choosing for each exam triple between its two codes.
 */
#include "LaudoSorologia.h"

#include <QLocale>

bool TabelasLaudo::slot(int codExame, int *indice)
{
    // Code 1 maps to index 0 and code 30 to index 29.
    if (codExame < 1 || codExame > Slots)
        return false;
    *indice = codExame - 1;
    return true;
}

TabelasLaudo MontaTabelasLaudo(const QList<LinhaLaudo> &linhas, const QString &testeSolubilidade)
{
    TabelasLaudo t;
    for (const LinhaLaudo &l : linhas) {
        int i = 0;
        if (!TabelasLaudo::slot(l.codExame, &i))
            continue;
        t.resultado[i] = l.resultado;
        t.vlrDO[i] = l.vlrDO;
        t.vlrCO[i] = l.vlrCO;
    }
    int hbs = 0;
    TabelasLaudo::slot(26, &hbs);
    if (t.resultado[hbs].isEmpty())
        t.resultado[hbs] = testeSolubilidade;
    return t;
}

namespace {

QString valor(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    // Values use four decimals in Brazilian format, so 0.3 gives "0,3000"; a null value gives an
    // empty text.
    return br.toString(v.toDouble(), 'f', 4);
}

struct Trinca {
    const char *elemento;
    int primeiro;
    int segundo;
};

// The exam of each triple of the letter, by its in-house code and its analyser code.
constexpr Trinca kTrincas[] = {
    {"ppSifilis", 3, 25},  {"ppChagas", 6, 23},    {"ppAgHBs", 8, 27}, {"ppAntiHBc", 10, 29},
    {"ppHepatiteC", 9, 28}, {"ppHTLV", 1, 21},     {"ppHIVII", 11, 20},
};

} // namespace

QList<QPair<QString, QString>> ElementosLaudo(const TabelasLaudo &t)
{
    QList<QPair<QString, QString>> out;
    for (const Trinca &tr : kTrincas) {
        int i = 0;
        TabelasLaudo::slot(tr.primeiro, &i);
        int s = 0;
        TabelasLaudo::slot(tr.segundo, &s);
        // When both codes have a result, the second code wins, and its D.O. and C.O. come from the
        // same slot as the result.
        if (!t.resultado[s].isEmpty())
            i = s;
        const QString nome = QString::fromLatin1(tr.elemento);
        out.append({nome, t.resultado[i]});
        out.append({nome + QStringLiteral("DO"), valor(t.vlrDO[i])});
        out.append({nome + QStringLiteral("CO"), valor(t.vlrCO[i])});
    }
    // Indexes 11 to 13 are exam codes 12 to 14, and index 25 is code 26, the haemoglobin S slot.
    out.append({QStringLiteral("ppNATHIV"), t.resultado[11]});
    out.append({QStringLiteral("ppNATHCV"), t.resultado[12]});
    out.append({QStringLiteral("ppNATHBC"), t.resultado[13]});
    out.append({QStringLiteral("ppTRIAHEMO"), t.resultado[25]});
    return out;
}
