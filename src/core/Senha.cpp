/*
 * Hashes login passwords and checks them with libsodium's Argon2id string form, and still accepts
 * stored values of the older scrambled form through EmbaralhaTexto. Every path of verificaSenha
 * runs at least one hash verification, either against the stored hash or against hashFicticio.
 */
#include "Senha.h"
#include "Funcoes.h"

#include <sodium.h>
#include <stdexcept>

namespace {
void initSodium()
{
    // The static initialiser runs sodium_init once per process; later calls only read the saved
    // result, and they throw again if initialisation failed.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

QString hashSenha(const QString &senha)
{
    initSodium();
    const QByteArray pw = senha.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // The string that crypto_pwhash_str writes is ASCII and NUL-terminated, so Latin-1 keeps it
    // unchanged.
    return QString::fromLatin1(out);
}

bool isHashSenha(const QString &stored) { return stored.startsWith(QLatin1String("$argon2")); }

QString hashFicticio()
{
    // the hash of a random value that was thrown away
    return QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$hQ/7UoDcgPFfDcFUKGp38g$"
                          "tW9jXQ0AkkVa8H/b916oUos9weUo3695a8N/L5mq7o4");
}

void verificaSenhaFicticia(const QString &typed)
{
    initSodium();
    const QByteArray h = hashFicticio().toLatin1();
    const QByteArray pw = typed.toUtf8();
    (void)crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size()));
}

ResultadoSenha verificaSenha(const QString &stored, const QString &typed, const QString &scramblerKey)
{
    if (stored.isEmpty()) {
        // An empty stored value still pays for one verification before it fails.
        verificaSenhaFicticia(typed);
        return ResultadoSenha::Invalida;
    }
    if (isHashSenha(stored)) {
        initSodium();
        const QByteArray h = stored.toLatin1();
        const QByteArray pw = typed.toUtf8();
        return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0
            ? ResultadoSenha::Valida
            : ResultadoSenha::Invalida;
    }
    // old form: the scrambled password, compared exactly
    verificaSenhaFicticia(typed);
    // The dummy verification above makes this cheap comparison cost as much as a real check. A
    // match returns ValidaLegada so the caller can replace the value with a hash.
    return EmbaralhaTexto(typed, scramblerKey) == stored ? ResultadoSenha::ValidaLegada : ResultadoSenha::Invalida;
}
