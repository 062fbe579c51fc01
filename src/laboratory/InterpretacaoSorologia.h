#pragma once
#include <QString>
#include <QVariant>

// The result texts the serology writes and tests.
namespace resultado {
extern const QString NaoReagente;       // "Não Reagente"
extern const QString Reagente;          // "Reagente"
extern const QString Inconclusivo;      // "Inconclusivo"
extern const QString FracamenteReativo; // "Fracamente Reativo"
extern const QString Indeterminado;     // "Indeterminado"
extern const QString Positivo;          // "Positivo"
extern const QString Negativo;          // "Negativo"
extern const QString NaoReativo;        // "Não Reativo"
extern const QString Detectavel;        // "DETECTÁVEL"
extern const QString NaoDetectavel;     // "NÃO DETECTÁVEL"
} // namespace resultado

// Exam codes with rules of their own.
namespace exame {
constexpr int Sifilis = 3;             // titre exam
constexpr int AntiHBc = 10;            // inverted scale on old bags
constexpr int PrimeiroNAT = 12;        // 12, 13 and 14: nucleic-acid tests
constexpr int UltimoNAT = 14;
constexpr int PrimeiroDeLista = 20;    // 20 and above: the result is picked from a list
// Anti-HBc bags numbered below this limit were read on the inverted scale, except three.
constexpr int LimiteAntiHBcInvertido = 69357;
bool AntiHBcInvertido(int nBolsa);
inline bool deLista(int cod) { return cod >= PrimeiroDeLista; }
inline bool nat(int cod) { return cod >= PrimeiroNAT && cod <= UltimoNAT; }
} // namespace exame

// What the interpretation reads of a result line. Empty values are null.
struct ValoresLinha {
    int codExame = 0;
    QVariant vlrDO;             // measured value (D.O.)
    QVariant vlrCO;             // cut-off of the run (C.O.)
    QVariant percInconclusivo;  // half-width of the grey zone, percent of the cut-off
    QString resultadoEscolhido; // the picked result of a list exam
};

// The interpreted result of a line (empty when it cannot be read yet). The bag number
// decides the anti-HBc scale. Grey-zone limits belong to the grey zone and are compared
// with a small tolerance, so a value typed exactly on a limit is never read outside it.
QString InterpretaResultado(const ValoresLinha &linha, int nBolsa);
