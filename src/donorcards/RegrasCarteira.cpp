/*
 * Holds the card window's rules. It decides which state of a donation still stops its card,
 * checking in a fixed order where the first match wins. It also builds the fixed-width text of the
 * list lines and of their title row.
 */
#include "RegrasCarteira.h"
#include "core/Funcoes.h"

#include <QStringList>

QString bloqueioCarteira(const SituacaoCarteira &s)
{
    const QString sim = QStringLiteral("S");
    // Sorology "ID" stops every card. With any state other than "L", a third sample is reported
    // before a second one that is still uncollected.
    if (s.sSorologia == QLatin1String("ID"))
        return QStringLiteral("Laudo.");
    if (s.sSorologia != QLatin1String("L")) {
        // serology not released yet: only a pending sample stops the card
        if (s.terceiraAmostra == sim)
            return QStringLiteral("3o Amostra.");
        if (s.segundaAmostra == sim && !s.segundaAmostraColetada)
            return QStringLiteral("2o Amostra.");
    }
    // solubility test
    if (s.testeSolubilidade == QLatin1String("Positivo") && s.sTipagem == QLatin1String("AG"))
        return QStringLiteral("Laudo TS");
    // Reached only when nothing above matched. For example, sorology "L", no TS report and soroLib
    // 0 give "Aguardando Liberação.".
    if (s.soroLib == 0)
        return QStringLiteral("Aguardando Liberação.");
    return QString();
}

namespace {
const QString kSep = QStringLiteral(" | ");
const QString kEspaco = QStringLiteral(" ");
} // namespace

QString linhaCarteira(const QDate &dataDoacao, const QString &nBolsa, const QString &nome, const QString &rg,
                      const QString &gs, const QString &rh, const QString &emitido)
{
    QStringList partes;
    // Widths follow the header: bag 8, name cut to 36, RG 11, group-Rh 12; the date is always 10
    // characters.
    partes << dataDoacao.toString(QStringLiteral("dd/MM/yyyy"))
           << CompletaValor(kEspaco, 8, nBolsa, QStringLiteral("N"), QStringLiteral("E"))
           << CompletaValor(kEspaco, 36, nome.left(36), QStringLiteral("N"), QStringLiteral("D"))
           << CompletaValor(kEspaco, 11, rg, QStringLiteral("N"), QStringLiteral("E"))
           << CompletaValor(kEspaco, 12, gs + QStringLiteral("-") + rh, QStringLiteral("N"), QStringLiteral("D"))
           << emitido;
    return partes.join(kSep);
}

QString tituloCarteiras()
{
    // each title over its column (the column's width plus its separator)
    const QString n = QStringLiteral("N"), d = QStringLiteral("D"), e = QStringLiteral("E");
    // The 10-character date takes 13, the name 36 + 3 = 39, and group-Rh 12 + 3 = 15. Bag and RG
    // keep their own width, and three spaces are appended after each.
    return CompletaValor(kEspaco, 13, QStringLiteral("Data Doação"), n, d)
         + CompletaValor(kEspaco, 8, QStringLiteral("Nº Bolsa"), n, e) + QStringLiteral("   ")
         + CompletaValor(kEspaco, 39, QStringLiteral("Doador"), n, d)
         + CompletaValor(kEspaco, 11, QStringLiteral("RG"), n, e) + QStringLiteral("   ")
         + CompletaValor(kEspaco, 15, QStringLiteral("G.S."), n, d)
         + QStringLiteral("Cart. Emitida");
}
