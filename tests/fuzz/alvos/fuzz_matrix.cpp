// The reader (".ENV") file parser on arbitrary bytes: it never crashes, hangs or reads out
// of bounds, and it either accepts the file with results a bag could hold or refuses it
// whole with a reason naming the bag. Run with the default limits and with tight ones,
// so the limit refusals are reached too.
#include "Confere.h"
#include "laboratory/ArquivoMatrix.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>

namespace {

void confereLeitura(const LeituraMatrix &l, int linhas)
{
    if (l.ok) {
        CONFERE(l.erro.isEmpty());
        for (const ResultadoMatrix &r : l.resultados) {
            CONFERE(r.nBolsa > 0);
            CONFERE(r.codExame == 1 || r.codExame == 6 || r.codExame == 8 || r.codExame == 9 || r.codExame == 10
                    || r.codExame == 11);
            CONFERE(std::isfinite(r.vlrDO) && std::isfinite(r.vlrCO));
            CONFERE(r.linha >= 1 && r.linha <= linhas);
        }
    } else {
        CONFERE(l.erro.contains(QStringLiteral(" - Bolsa:[")));
        CONFERE(l.resultados.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenciaRecusas();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    // no copy: a read past the input is caught
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    const int linhas = int(bytes.count('\n')) + 1;
    const LeituraMatrix l = leConteudoMatrix(bytes);
    CONFERE(l.ok || !exigeAceite());
    confereLeitura(l, linhas);
    LimitesArquivoMatrix apertados;
    apertados.maxBytes = 1024;
    apertados.maxLinhas = 24;
    apertados.maxColunas = 40;
    confereLeitura(leConteudoMatrix(bytes, apertados), linhas);
    return 0;
}
