/*
 * Wraps libsodium's encoded password hashing for operator passwords, ticket codes and hint
 * answers. Every hash goes through hashWith, which starts libsodium once and returns the
 * self-describing text; verification hands that text back to libsodium, which reads salt and
 * limits from it. Hint answers are normalised the same way before hashing and before checking.
 */
#include "operators/password_hash.h"

#include <sodium.h>

#include <QByteArray>

#include <stdexcept>

namespace lanora::operators {

namespace {

void ensureSodium() {
    // sodium_init is safe to repeat, but one call per process is enough.
    static const bool ready = sodium_init() >= 0;
    // A failed start is remembered too, so every later call throws again rather than retrying.
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

QString normalisedAnswer(const QString& answer) {
    return answer.trimmed().toUpper();
}

QString hashWith(const QString& password, unsigned long long ops, size_t memory) {
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), ops, memory) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // crypto_pwhash_str writes a zero-terminated ASCII string into out, so fromLatin1 stops at the
    // terminator.
    return QString::fromLatin1(out);
}

} // namespace

QString hashPassword(const QString& password) {
    return hashWith(password, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                    crypto_pwhash_MEMLIMIT_INTERACTIVE);
}

QString hashDrawnCode(const QString& code) {
    // One pass over 1 MiB: a few milliseconds a ticket.
    return hashWith(code, 1, 1024 * 1024);
}

bool verifyPassword(const QString& storedHash, const QString& password) {
    if (storedHash.isEmpty())
        return false;
    ensureSodium();
    const QByteArray hash = storedHash.toLatin1();
    // A string of STRBYTES or more cannot be one hashWith produced, since that buffer also holds
    // the terminator; it is refused before libsodium reads it.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), quint64(bytes.size())) ==
           0;
}

QString hashHintAnswer(const QString& answer) {
    const QString normalised = normalisedAnswer(answer);
    // An empty result is what verifyPassword rejects, so such an account can never pass the
    // reminder.
    return normalised.isEmpty() ? QString() : hashPassword(normalised);
}

bool verifyHintAnswer(const QString& storedHash, const QString& answer) {
    const QString normalised = normalisedAnswer(answer);
    return !normalised.isEmpty() && verifyPassword(storedHash, normalised);
}

} // namespace lanora::operators
