/*
 * Turns passwords into libsodium Argon2id verifier strings and checks a password against a stored
 * value, which is either such a verifier or an older clear password.
 */
#include "accounts/PasswordVerifier.h"

#include "core/EngineError.h"

#include <QByteArray>
#include <sodium.h>

namespace {

void EnsureSodium() {
    // The function-local static runs sodium_init once, thread-safely, and later calls reuse its
    // outcome.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EngineError(QStringLiteral("The cryptographic library could not be initialised"));
}

} // namespace

QString MakePasswordVerifier(const QString& password) {
    EnsureSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw EngineError(
            QStringLiteral("Not enough memory to protect the password; close other programs "
                           "and try again"));
    // The verifier is plain ASCII, so Latin-1 carries it unchanged; CheckPassword turns it back
    // with toLatin1.
    return QString::fromLatin1(out);
}

bool IsPasswordVerifier(const QString& value) {
    // Argon2i strings are taken as verifiers too; crypto_pwhash_str_verify checks both kinds.
    return value.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) ||
           value.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

bool CheckPassword(const QString& stored, const QString& password) {
    EnsureSodium();
    const QByteArray given = password.toUtf8();
    if (IsPasswordVerifier(stored)) {
        const QByteArray verifier = stored.toLatin1();
        return crypto_pwhash_str_verify(verifier.constData(), given.constData(),
                                        static_cast<unsigned long long>(given.size())) == 0;
    }
    // A clear password of an older file; compared in constant time for equal lengths.
    const QByteArray clear = stored.toUtf8();
    // Lengths are compared first because sodium_memcmp needs equal lengths; only equal-length
    // comparisons take constant time.
    return clear.size() == given.size() && sodium_memcmp(clear.constData(), given.constData(),
                                                         static_cast<size_t>(clear.size())) == 0;
}
