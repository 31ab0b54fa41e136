#pragma once

#include <QString>

namespace lanora::operators {

// Operator secrets are kept only as salted libsodium password hashes (Argon2id with the
// interactive limits), in the encoded text form that carries its own salt and parameters.

// The hash of a password. Throws std::runtime_error when libsodium cannot start or runs out
// of memory.
QString hashPassword(const QString& password);
// The hash of a random code the program drew itself (a ticket's password), in the same form
// with lighter limits: a code's strength is its length and alphabet, not the hash's cost, and
// a batch of hundreds of tickets must not stall the server for minutes.
QString hashDrawnCode(const QString& code);
// True when the password matches the stored hash. An empty or malformed hash matches nothing.
bool verifyPassword(const QString& storedHash, const QString& password);

// A hint answer is compared upper-cased and trimmed, so that is what gets hashed. An answer
// that is empty after trimming gives an empty hash (no reminder possible) and never matches.
QString hashHintAnswer(const QString& answer);
bool verifyHintAnswer(const QString& storedHash, const QString& answer);

} // namespace lanora::operators
