#include "ArquivoMatrix.h"

#include "core/Funcoes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace {

struct Recusa {
    QString texto;
};

// Columns counted from 1, trimmed of blanks.
QString colunas(const QString &linha, int de, int ate) { return linha.mid(de - 1, ate - de + 1).trimmed(); }

double valorPonto(const QString &texto, int nLinha)
{
    double v = 0;
    try {
        v = ConverteValorPonto(texto);
    } catch (const ConversionError &e) {
        throw Recusa {QStringLiteral("Valor inválido na linha %1: '%2'").arg(nLinha).arg(texto)};
    }
    if (!std::isfinite(v))
        throw Recusa {QStringLiteral("Valor inválido na linha %1: '%2'").arg(nLinha).arg(texto)};
    return v;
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
    LeituraMatrix r;
    int bolsa = 0;
    auto recusa = [&](const QString &motivo) {
        r.ok = false;
        r.resultados.clear();
        r.erro = motivo + QStringLiteral(" - Bolsa:[%1] ").arg(bolsa);
        return r;
    };
    const QFileInfo info(caminho);
    if (info.isSymLink() || !info.isFile())
        return recusa(QStringLiteral("Não é um arquivo comum"));
    if (info.size() > lim.maxBytes)
        return recusa(QStringLiteral("Arquivo grande demais (%1 bytes; o limite é %2)").arg(info.size()).arg(lim.maxBytes));
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return recusa(QStringLiteral("Não foi possível abrir o arquivo"));
    // read one byte past the limit, so a file that grew after the check is refused too
    const QByteArray bytes = f.read(lim.maxBytes + 1);
    if (bytes.size() > lim.maxBytes)
        return recusa(QStringLiteral("Arquivo grande demais (o limite é %1 bytes)").arg(lim.maxBytes));
    if (bytes.contains('\0'))
        return recusa(QStringLiteral("Arquivo binário: não é um arquivo do leitor"));

    const QStringList linhas = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    if (linhas.size() > lim.maxLinhas)
        return recusa(QStringLiteral("Linhas demais (%1; o limite é %2)").arg(linhas.size()).arg(lim.maxLinhas));

    int exame = 0;
    double ultimoCO = 0, ultimoDO = 0;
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
            } else if (tipo == QLatin1String("21")) {
                const QString nome = colunas(l, 3, 10);
                const QString tipoValor = colunas(l, 11, 18);
                const QString valor = colunas(l, 19, 26);
                const int cod = exameMatrix(nome);
                // a name outside the reader's exams would file its values under another exam
                if (cod == 0)
                    throw Recusa {QStringLiteral("Exame desconhecido na linha %1: '%2'").arg(n).arg(nome)};
                exame = cod;
                if (tipoValor == QLatin1String("CUTOFF")) {
                    ultimoCO = valorPonto(valor, n);
                } else if (tipoValor == QLatin1String("DO")) {
                    ultimoDO = valorPonto(valor, n);
                } else if (tipoValor == QLatin1String("RES")) {
                    if (bolsa > 0)
                        r.resultados << ResultadoMatrix {bolsa, exame, ultimoDO, ultimoCO, n};
                } else {
                    throw Recusa {QStringLiteral("Tipo de valor desconhecido na linha %1: '%2'").arg(n).arg(tipoValor)};
                }
            }
            // blank lines and other records are not the reader's results
        }
    } catch (const Recusa &e) {
        return recusa(e.texto);
    }
    r.ok = true;
    return r;
}
