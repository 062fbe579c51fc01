// The analyser XML parser (the serology and the typing imports read files through it) on
// arbitrary bytes: it never crashes, hangs or reads out of bounds, and it either accepts
// the file within its documented limits or refuses it whole, naming the file. Run with the
// default limits and with tight ones, so the limit refusals are reached too.
#include "Confere.h"
#include "laboratory/ArquivoAnalisador.h"

#include <QByteArray>

#include <cstdint>

namespace {

const QString kNome = QStringLiteral("fuzz.xml");

void confereLeitura(const LeituraAnalisador &l, const LimitesArquivoAnalisador &lim)
{
    if (!l.ok) {
        CONFERE(l.erro.startsWith(prefixoRecusaAnalisador(kNome) + QStringLiteral("\r")));
        return;
    }
    CONFERE(l.erro.isEmpty());
    const ArquivoAnalisador &a = l.arquivo;
    CONFERE(a.rotina.size() <= 10 && a.area.size() <= 4 && a.responsavel.size() <= 16 && a.dataHoraLib.size() <= 19
            && a.pedido.size() <= 6);
    CONFERE(a.amostras.size() <= lim.amostrasMaximas);
    for (const AmostraAnalisador &s : a.amostras) {
        CONFERE(!s.id.isEmpty() && s.id.size() <= 10);
        CONFERE(s.exames.size() <= lim.examesPorAmostra);
        int nBolsa = 0;
        if (numeroBolsaAmostra(s.id, &nBolsa))
            CONFERE(nBolsa > 0);
        CONFERE(codigoUnidadeAmostra(s.id).size() <= 3);
        for (const ExameAnalisador &e : s.exames) {
            CONFERE(!e.id.isEmpty() && e.id.size() <= 30);
            CONFERE(e.leitura.size() <= 20 && e.corte.size() <= 20 && e.rdar.size() <= 3);
            CONFERE(e.resultado.size() <= 60 && e.interpretacao.size() <= 60);
        }
    }
    // the run date as the imports read it
    (void)dataRotina(a.rotina);
    (void)dataRotina(a.dataHoraLib.left(10));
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
    const LimitesArquivoAnalisador padrao;
    const LeituraAnalisador l = leConteudoAnalisador(bytes, kNome, padrao);
    CONFERE(l.ok || !exigeAceite());
    confereLeitura(l, padrao);
    LimitesArquivoAnalisador apertados;
    apertados.tamanhoMaximo = 2048;
    apertados.profundidadeMaxima = 3;
    apertados.amostrasMaximas = 2;
    apertados.examesPorAmostra = 2;
    confereLeitura(leConteudoAnalisador(bytes, kNome, apertados), apertados);
    return 0;
}
