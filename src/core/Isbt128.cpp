/*
 * Builds and reads donation identifications. daBolsa assembles an Identificacao from a facility
 * code, collection date and bag number, and all its text forms derive from dados(). bolsaLida goes
 * the other way and turns a reader field's text back into a bag number. Both rely on
 * estabelecimentoValido for the facility pattern, and the check character comes from
 * caractereVerificador.
 */
#include "Isbt128.h"

#include <QRegularExpression>

namespace isbt128 {

namespace {
// A character's value is its index here: digits 0-9, letters 10-35, and '*' 36, which only appears
// as a result.
const QString kAlfabeto = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ*");
}

QChar caractereVerificador(const QString &dados)
{
    if (dados.isEmpty())
        return {};
    int soma = 0;
    for (const QChar c : dados) {
        const int v = kAlfabeto.indexOf(c);
        if (v < 0 || v > 35) // '*' is a result, never an input
            return {};
        // Running sum of the mod 37-2 scheme. For "1", soma becomes 2, and (38 - 2) % 37 = 36
        // gives '*'.
        soma = ((soma + v) * 2) % 37;
    }
    return kAlfabeto.at((38 - soma) % 37);
}

bool estabelecimentoValido(const QString &codigo)
{
    // First character A-N, P-Z or 1-9 (no letter O), then exactly four digits; the anchors reject
    // longer text.
    static const QRegularExpression re(QStringLiteral("^[A-NP-Z1-9][0-9]{4}$"));
    return re.match(codigo).hasMatch();
}

QString Identificacao::dados() const
{
    // Year padded to two digits and sequence to six: ano 5 and sequencia 42 give "05" then
    // "000042" after the facility.
    return estabelecimento + QStringLiteral("%1").arg(ano, 2, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(sequencia, 6, 10, QLatin1Char('0'));
}

QChar Identificacao::verificador() const { return caractereVerificador(dados()); }

QString Identificacao::codigoBarras() const { return QLatin1Char('=') + dados() + flags; }

QString Identificacao::textoLegivel() const
{
    const QString d = dados();
    return d.left(5) + QLatin1Char(' ') + d.mid(5, 2) + QLatin1Char(' ') + d.mid(7) + QLatin1Char(' ') + flags;
}

std::optional<Identificacao> daBolsa(const QString &estabelecimento, const QDate &dataDoacao, int nBolsa)
{
    const QString fin = estabelecimento.trimmed().toUpper();
    if (!estabelecimentoValido(fin) || !dataDoacao.isValid() || nBolsa <= 0 || nBolsa > 999999)
        return std::nullopt;
    Identificacao id;
    id.estabelecimento = fin;
    // Only the last two digits of the year are kept, so 2098 gives 98.
    id.ano = dataDoacao.year() % 100;
    id.sequencia = nBolsa;
    return id;
}

int bolsaLida(const QString &lido, const Config &config)
{
    QString t = lido;
    t.remove(QLatin1Char(' '));
    static const QRegularExpression numero(QStringLiteral("^[0-9]{1,9}$"));
    // A bare number of up to nine digits is taken as the bag number whatever the setting; nine
    // digits keep toInt within int.
    if (numero.match(t).hasMatch())
        return t.toInt();
    if (!config.ligado)
        return 0;
    const QString fin = config.estabelecimento.trimmed().toUpper();
    if (!estabelecimentoValido(fin))
        return 0;
    t = t.toUpper();
    const bool escaneado = t.startsWith(QLatin1Char('='));
    if (escaneado)
        t.remove(0, 1);
    // facility, year, sequence, then flags and/or check character
    static const QRegularExpression din(
        QStringLiteral("^([A-NP-Z1-9][0-9]{4})([0-9]{2})([0-9]{6})([0-9A-Z]{2})?([0-9A-Z*])?$"));
    const QRegularExpressionMatch m = din.match(t);
    // The identification must belong to this installation's facility; one from another facility
    // reads as 0.
    if (!m.hasMatch() || m.captured(1) != fin)
        return 0;
    const QString verificador = m.captured(5);
    // The optional groups split what follows the thirteen characters by length: 14 characters make
    // the last one a check character, 15 make the last two the flags, and 16 give both.
    if (escaneado && (m.captured(4).isEmpty() || !verificador.isEmpty()))
        return 0; // the barcode holds exactly the flags and no check character
    if (!verificador.isEmpty() && verificador.at(0) != caractereVerificador(m.captured(1) + m.captured(2) + m.captured(3)))
        return 0;
    // The sequence is the bag number: "G123498654321" gives 654321.
    return m.captured(3).toInt();
}

QString padraoCampoLeitura() { return QStringLiteral("[=0-9A-Za-z* ]{0,24}"); }

} // namespace isbt128
