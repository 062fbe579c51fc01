#include "ArquivoMatrix.h"

#include "core/Funcoes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

struct Recusa {
    QString texto;
};

// Columns counted from 1, trimmed of blanks.
QString colunas(const QString &linha, int de, int ate) { return linha.mid(de - 1, ate - de + 1).trimmed(); }

double valorPonto(const QString &texto, int nLinha)
{
    try {
        return ConverteValorPonto(texto); // finite, whatever the machine's locale
    } catch (const ConversionError &) {
        throw Recusa {QStringLiteral("Valor inválido na linha %1: '%2'").arg(nLinha).arg(texto)};
    }
}

// A refusal: the reason and the bag being read; no result kept.
LeituraMatrix recusada(const QString &motivo, int bolsa)
{
    LeituraMatrix r;
    r.erro = motivo + QStringLiteral(" - Bolsa:[%1] ").arg(bolsa);
    return r;
}

} // namespace

int exameMatrix(const QString &nome)
{
    static const QList<QPair<QString, int>> tabela {
        {QStringLiteral("O_HTLV"), 1}, {QStringLiteral("O_CH1"), 6},  {QStringLiteral("B_HB4"), 8},
        {QStringLiteral("O_HCV"), 9},  {QStringLiteral("O_HBC"), 10}, {QStringLiteral("B_HI3"), 11},
    };
    for (const auto &p : tabela)
        if (p.first == nome)
            return p.second;
    return 0;
}

LeituraMatrix leArquivoMatrix(const QString &caminho, const LimitesArquivoMatrix &lim)
{
    const QFileInfo info(caminho);
    if (info.isSymLink() || !info.isFile())
        return recusada(QStringLiteral("Não é um arquivo comum"), 0);
    if (info.size() > lim.maxBytes)
        return recusada(QStringLiteral("Arquivo grande demais (%1 bytes; o limite é %2)").arg(info.size()).arg(lim.maxBytes), 0);
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return recusada(QStringLiteral("Não foi possível abrir o arquivo"), 0);
    // read one byte past the limit, so a file that grew after the check is refused too
    return leConteudoMatrix(f.read(lim.maxBytes + 1), lim);
}

LeituraMatrix leConteudoMatrix(const QByteArray &bytes, const LimitesArquivoMatrix &lim)
{
    if (bytes.size() > lim.maxBytes)
        return recusada(QStringLiteral("Arquivo grande demais (o limite é %1 bytes)").arg(lim.maxBytes), 0);
    if (bytes.contains('\0'))
        return recusada(QStringLiteral("Arquivo binário: não é um arquivo do leitor"), 0);

    const QStringList linhas = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    if (linhas.size() > lim.maxLinhas)
        return recusada(QStringLiteral("Linhas demais (%1; o limite é %2)").arg(linhas.size()).arg(lim.maxLinhas), 0);

    LeituraMatrix r;
    int bolsa = 0;
    // the exam whose values are being read, and its values: they belong to that exam of
    // the current bag only, and are forgotten on the next bag or the next exam
    int exame = 0;
    double co = 0, dO = 0;
    bool temCO = false, temDO = false;
    try {
        for (int i = 0; i < linhas.size(); ++i) {
            QString l = linhas[i];
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
            const int n = i + 1;
            if (l.size() > lim.maxColunas)
                throw Recusa {QStringLiteral("Linha %1 longa demais").arg(n)};
            const QString tipo = l.left(2);
            if (tipo == QLatin1String("20")) {
                const QString texto = colunas(l, 3, 10);
                bool ok = false;
                const int v = texto.toInt(&ok);
                if (!ok || v < 0)
                    throw Recusa {QStringLiteral("Número de bolsa inválido na linha %1: '%2'").arg(n).arg(texto)};
                bolsa = v;
                exame = 0;
                temCO = temDO = false;
            } else if (tipo == QLatin1String("21")) {
                const QString nome = colunas(l, 3, 10);
                const QString tipoValor = colunas(l, 11, 18);
                const QString valor = colunas(l, 19, 26);
                const int cod = exameMatrix(nome);
                // a name outside the reader's exams would file its values under another exam
                if (cod == 0)
                    throw Recusa {QStringLiteral("Exame desconhecido na linha %1: '%2'").arg(n).arg(nome)};
                if (cod != exame) {
                    exame = cod;
                    temCO = temDO = false;
                }
                if (tipoValor == QLatin1String("CUTOFF")) {
                    co = valorPonto(valor, n);
                    temCO = true;
                } else if (tipoValor == QLatin1String("DO")) {
                    dO = valorPonto(valor, n);
                    temDO = true;
                } else if (tipoValor == QLatin1String("RES")) {
                    if (bolsa > 0) {
                        // a result is written only with the values the reader gave for it
                        if (!temCO || !temDO) {
                            const QString falta = !temCO && !temDO ? QStringLiteral("DO e CUTOFF")
                                                                   : !temDO ? QStringLiteral("DO") : QStringLiteral("CUTOFF");
                            throw Recusa {QStringLiteral("Resultado sem %1 do mesmo exame e bolsa na linha %2: '%3'")
                                              .arg(falta)
                                              .arg(n)
                                              .arg(nome)};
                        }
                        r.resultados << ResultadoMatrix {bolsa, exame, dO, co, n};
                    }
                } else {
                    throw Recusa {QStringLiteral("Tipo de valor desconhecido na linha %1: '%2'").arg(n).arg(tipoValor)};
                }
            }
            // blank lines and other records are not the reader's results
        }
    } catch (const Recusa &e) {
        return recusada(e.texto, bolsa);
    }
    r.ok = true;
    return r;
}
