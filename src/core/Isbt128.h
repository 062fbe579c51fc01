#pragma once
#include <QDate>
#include <QString>
#include <optional>

// ISBT 128 donation identification numbers.
// Structure: facility code (5 characters: A-N, P-Z or 1-9, then four digits), the two last
// digits of the collection year, a six-digit sequence (here: the collection bag number),
// two flag characters and, printed beside the barcode only, the ISO 7064 mod 37-2 check
// character of the first thirteen characters. The barcode carries "=" and the fifteen
// characters (no check character).
namespace isbt128 {

// The check character of the text (0-9, A-Z only; upper case); a null QChar when the text
// holds any other character or is empty.
QChar caractereVerificador(const QString &dados);

bool estabelecimentoValido(const QString &codigo);

struct Identificacao {
    QString estabelecimento;   // five characters
    int ano = 0;               // 0..99
    int sequencia = 0;         // 1..999999
    QString flags = QStringLiteral("00");

    QString dados() const;          // thirteen characters: "G123498654321"
    QChar verificador() const;
    QString codigoBarras() const;   // "=G12349865432100"
    QString textoLegivel() const;   // "G1234 98 654321 00"
};

// The identification of a collection bag, or nothing when the facility code is not valid,
// the bag number does not fit six digits or the date is not valid.
std::optional<Identificacao> daBolsa(const QString &estabelecimento, const QDate &dataDoacao, int nBolsa);

struct Config {
    bool ligado = false;
    QString estabelecimento;
};

// What a bag reader field holds, as a collection bag number: a bare number as it is;
// with the setting on, an identification of this facility, scanned ("=" and fifteen
// characters) or typed (thirteen characters, optionally the two flags, optionally the
// check character, which must then be right; blanks ignored). 0 for anything else.
int bolsaLida(const QString &lido, const Config &config);

// Characters a bag reader field may take (digits, or an identification while it is typed).
QString padraoCampoLeitura();

} // namespace isbt128
