#pragma once

#include <QString>

// Stored passwords are Argon2id hash strings (libsodium); an empty stored value means "no password".
namespace PasswordHash {
constexpr int MaxPasswordLength = 20; // the login field takes no more
// Hashes a password for storage. An empty password stays empty: the account has none.
QString hash(const QString& password);
// True when typed matches stored: exact, case-sensitive. An empty stored value accepts only empty input.
bool verify(const QString& stored, const QString& typed);
// True when the value looks like one of our hash strings (so it must not be hashed again).
bool isHash(const QString& stored);
} // namespace PasswordHash
