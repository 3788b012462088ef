#pragma once

#include <QString>
#include <optional>

// Stored passwords are Argon2id hash strings (libsodium); an empty stored value means "no password".
namespace PasswordHash {
constexpr int MaxPasswordLength = 20; // the login field takes no more

// The cost a stored hash names in its parameters ($argon2id$v=19$m=KiB,t=passes,p=lanes$...).
struct Cost {
    quint64 memoryKiB = 0;
    quint64 passes = 0;
    quint64 lanes = 0;
};
// What new hashes cost: libsodium's "interactive" level (64 MiB, 2 passes, 1 lane).
Cost currentCost();
// Beyond these a stored hash is refused unread, so that a crafted catalogue cannot make a login take
// minutes or gigabytes: 256 MiB (libsodium's "moderate" level), 10 passes, 1 lane (all libsodium uses).
constexpr quint64 MaxMemoryKiB = 256 * 1024;
constexpr quint64 MaxPasses = 10;
constexpr quint64 MaxLanes = 1;

// The parameters of a stored Argon2 hash string; nothing when it is not one or cannot be read.
std::optional<Cost> cost(const QString& stored);

// Hashes a password for storage. An empty password stays empty: the account has none.
QString hash(const QString& password);
// True when typed matches stored: exact, case-sensitive. An empty stored value accepts only empty input.
// Throws DatabaseError, computing nothing, for a hash whose cost lies beyond the limits above.
bool verify(const QString& stored, const QString& typed);
// True when the value looks like one of our hash strings (so it must not be hashed again).
bool isHash(const QString& stored);
// True for a hash made at a lower cost than new ones: renewed at the next successful login.
bool needsRenewal(const QString& stored);
} // namespace PasswordHash
