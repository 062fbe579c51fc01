/*
 * Builds and writes the results file for the outside NAT system. le runs the procedure
 * GSM_NAT_EXP_SOROLOGIA once per day of the range. monta turns the samples into a header, a column
 * line, one line per sample and a trailer, each passed through linhaUnida, which converts to
 * Windows-1252 and appends the modulo-256 check. grava saves the bytes atomically, and exporta
 * strings these together with the window's messages and its two callbacks.
 */
#include "ExportaGsmNat.h"

#include "core/Messages.h"
#include "db/Query.h"
#include "db/Database.h"

#include <QFileInfo>
#include <QSaveFile>

namespace gsmnat {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five codes the page leaves undefined
constexpr char16_t kFaixa80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char byteWin1252(char16_t c)
{
    // ASCII and 0xA0..0xFF keep the same value as a Windows-1252 byte, so the code unit is the
    // byte itself.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // Any other character is looked up in the table; a hit at index i becomes byte 0x80 + i, and
    // the zero entries mark gaps that never match.
    for (int i = 0; i < 32; ++i)
        if (kFaixa80[i] != 0 && kFaixa80[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QByteArray paraWin1252(const QString &texto)
{
    QByteArray out;
    out.reserve(texto.size());
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // A valid surrogate pair is stepped over as one unit so it yields a single "?"; a lone
        // surrogate also becomes "?".
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate())
            ++i; // one character outside the page: one "?"
        out.append(c.isSurrogate() ? '?' : byteWin1252(c.unicode()));
    }
    return out;
}

QString modulo256(const QByteArray &bytes)
{
    unsigned soma = 0;
    for (const char b : bytes)
        soma += static_cast<unsigned char>(b);
    // Example: bytes 0x41 0x42 sum to 131 = 0x83 and give "83"; a sum of 10 gives "0A", padded to
    // two digits.
    return QStringLiteral("%1").arg(soma % 256, 2, 16, QLatin1Char('0')).toUpper();
}

namespace {

// a line already joined by ";": then ";" and its check value, CR LF
QByteArray linhaUnida(const QString &unida)
{
    const QByteArray corpo = paraWin1252(unida);
    // The check is taken over the converted bytes, so a character replaced by "?" is summed as
    // "?".
    return corpo + ';' + modulo256(corpo).toLatin1() + "\r\n";
}

} // namespace

QByteArray linha(const QStringList &campos)
{
    return linhaUnida(campos.join(QLatin1Char(';')));
}

QByteArray monta(const QDateTime &servidor, const QString &usuario, const QList<Amostra> &amostras)
{
    QByteArray out;
    // The header and the column line are already joined and go straight to linhaUnida; sample
    // lines go through linha.
    out += linhaUnida(QStringLiteral("DATA;") + servidor.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                      + QStringLiteral(";SERVIÇO;00 - BA - VALDORIM;OPERADOR;") + usuario);
    out += linhaUnida(QStringLiteral("ID_AMOSTRA;ANTI_HIV;ANTI_HCV;HBsAg;ANTI_HBC"));
    for (const Amostra &a : amostras)
        out += linha({QString::number(a.idAmostra), a.antiHiv.trimmed(), a.antiHcv.trimmed(), a.hbsag.trimmed(),
                      a.antiHbc.trimmed()});
    // The trailer has eleven dashes, independent of the five data columns.
    out += linhaUnida(QStringLiteral("-;-;-;-;-;-;-;-;-;-;-"));
    return out;
}

QList<Amostra> le(db::Transaction &tr, const QDate &d1, const QDate &d2)
{
    QList<Amostra> out;
    // Each day is queried on its own and appended, so samples come ordered by date and then by id.
    // An invalid d1, or d1 after d2, gives an empty list.
    for (QDate d = d1; d.isValid() && d <= d2; d = d.addDays(1)) {
        db::Query q(tr, QStringLiteral("select ID_AMOSTRA, ANTI_HIV, ANTI_HCV, HBSAG, ANTI_HBC "
                                       "from GSM_NAT_EXP_SOROLOGIA(:pData_Sorologia) order by ID_AMOSTRA"));
        q.bind(QStringLiteral("pData_Sorologia"), d);
        for (q.open(); !q.eof(); q.next()) {
            Amostra a;
            a.idAmostra = q.value(QStringLiteral("ID_AMOSTRA")).toLongLong();
            a.antiHiv = q.value(QStringLiteral("ANTI_HIV")).toString();
            a.antiHcv = q.value(QStringLiteral("ANTI_HCV")).toString();
            a.hbsag = q.value(QStringLiteral("HBSAG")).toString();
            a.antiHbc = q.value(QStringLiteral("ANTI_HBC")).toString();
            out << a;
        }
    }
    return out;
}

bool grava(const QString &arquivo, const QByteArray &conteudo, QString *erro)
{
    // QSaveFile writes to a temporary file; only commit replaces the target.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) {
        if (erro)
            *erro = QStringLiteral("%1: %2").arg(arquivo, f.errorString());
        return false;
    }
    // A short write and a failed commit both report the device's error; cancelWriting discards the
    // temporary.
    if (f.write(conteudo) != conteudo.size() || !f.commit()) {
        if (erro)
            *erro = QStringLiteral("%1: %2").arg(arquivo, f.errorString());
        f.cancelWriting();
        return false;
    }
    return true;
}

QString nomeProposto(const QDateTime &agora)
{
    return QStringLiteral("Exp_GSM_NAT_") + agora.toString(QStringLiteral("ddMMyyyyHHmmss")) + QStringLiteral(".TXT");
}

bool exporta(db::Transaction &tr, const QDate &d1, const QDate &d2, const QString &usuario,
             const std::function<QDateTime()> &dataHoraServidor,
             const std::function<QString(const QString &proposto)> &escolheArquivo)
{
    try {
        const QList<Amostra> amostras = le(tr, d1, d2);
        // When the range has no samples, nothing is asked and nothing is written.
        if (amostras.isEmpty()) {
            msgAviso(QString::fromUtf8(kMsgSemDados));
            return false;
        }
        // The proposed name uses the local clock. The header's time comes from the server
        // callback, which is called only after a path was chosen.
        const QString arquivo = escolheArquivo(nomeProposto(QDateTime::currentDateTime()));
        if (arquivo.isEmpty())
            return false;
        const QByteArray conteudo = monta(dataHoraServidor(), usuario, amostras);
        QString erro;
        if (!grava(arquivo, conteudo, &erro)) {
            msgAlerta(QStringLiteral("Erro: ") + erro);
            return false;
        }
        msgAviso(QString::fromUtf8(kMsgGerado));
        return true;
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace gsmnat
