#pragma once
#include <QString>

// Stored passwords are Argon2id hashes ("$argon2id$..."). Older databases kept
// the password scrambled; such a value is recognised and accepted once, and the
// caller then replaces it with a hash.
QString hashSenha(const QString &senha);
bool isHashSenha(const QString &stored);

enum class ResultadoSenha { Invalida, Valida, ValidaLegada };
// scramble: the installation's scrambler, for stored values of the old form.
// Every answer costs one hash verification, so the time taken tells nothing about
// what was stored (an old scrambled value or none at all).
ResultadoSenha verificaSenha(const QString &stored, const QString &typed, const QString &scramblerKey);

// Spends the time of one verification on a hash nobody's password matches: a login
// for an unknown user takes as long as one with a wrong password.
void verificaSenhaFicticia(const QString &typed);
// The hash verificaSenhaFicticia checks against (same cost settings as hashSenha).
QString hashFicticio();
