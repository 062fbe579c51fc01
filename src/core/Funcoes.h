#pragma once
#include <QDate>
#include <QString>
#include <stdexcept>

// Text and number services shared by every window.

// Upper-case initials of a name, skipping the particles DOS, DE, DA and DO.
QString IniciaisdoNome(const QString &name);

// Brings value to width with copies of fill. decimal "S" first removes the third
// character from the end (12,50 -> 1250). side "E" fills on the left, anything
// else on the right. A value as long as the width or longer is never cut.
QString CompletaValor(const QString &fill, int width, QString value, const QString &decimal, const QString &side);

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Trims, turns every "." into "," and reads the number with the decimal comma, the same
// way whatever the machine's locale; empty text gives 0. Throws ConversionError (its text
// in Portuguese, for the user: "'1.x' não é um número válido") on anything else, an
// infinite or not-a-number value included.
double ConverteValorPonto(const QString &text);

// Check digits of the Brazilian tax numbers, on masked texts
// (999.999.999-99 and 99.999.999/9999-99).
bool ValidaCPF(const QString &cpf);
bool ValidaCNPJ(const QString &cnpj);

// The last count characters of a text.
QString DireitaTexto(const QString &text, int count);

// The reversible scrambler of the permission lists (and of old stored passwords):
// scrambling twice gives the text back.
QString EmbaralhaTexto(const QString &text, const QString &key);

// Whether tag is one of the "|"-separated entries of list (entries trimmed).
bool PertenceLista(const QString &list, const QString &tag);

// A date typed as DD/MM/YYYY into a masked field. vazia tells whether no digit was typed at
// all; the date returned is invalid for anything but a whole, real date.
QDate LeDataDigitada(const QString &text, bool *vazia = nullptr);
