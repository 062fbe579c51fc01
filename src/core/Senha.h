#pragma once
#include <QString>

// Stored passwords are Argon2id hashes ("$argon2id$..."). Older databases kept
// the password scrambled; such a value is recognised and accepted once, and the
// caller then replaces it with a hash.
QString hashSenha(const QString &senha);
bool isHashSenha(const QString &stored);

enum class ResultadoSenha { Invalida, Valida, ValidaLegada };
// scramble: the installation's scrambler, for stored values of the old form
ResultadoSenha verificaSenha(const QString &stored, const QString &typed, const QString &scramblerKey);
