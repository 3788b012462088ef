/*
 * Hashes, checks and renews stored passwords with libsodium's Argon2 string form. cost() reads the
 * parameters a stored string names; verify() uses them to refuse over-costly hashes before any
 * hashing runs, and needsRenewal() compares them with currentCost(). ensureSodium() runs before
 * any libsodium hashing call.
 */
#include "PasswordHash.h"

#include "DatabaseError.h"

#include <QByteArray>
#include <QRegularExpression>
#include <sodium.h>

namespace {
void ensureSodium() {
    // The static is set once, on the first call; a failed sodium_init() is remembered, so every
    // later call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DatabaseError(QStringLiteral("Parola kitaplığı (libsodium) başlatılamadı."));
}
} // namespace

PasswordHash::Cost PasswordHash::currentCost() {
    // The memory limit is in bytes; dividing by 1024 gives KiB, the unit of a hash string's m=
    // field.
    return {crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024, crypto_pwhash_OPSLIMIT_INTERACTIVE, 1};
}

std::optional<PasswordHash::Cost> PasswordHash::cost(const QString& stored) {
    // Anchored at the start and read only up to the parameters. At most 12 digits each, so
    // toULongLong cannot overflow: "$argon2id$v=19$m=65536,t=2,p=1$..." gives 65536, 2, 1.
    static const QRegularExpression re(
        QStringLiteral(R"(^\$argon2id?\$v=\d{1,3}\$m=(\d{1,12}),t=(\d{1,12}),p=(\d{1,12})\$)"));
    const auto m = re.match(stored);
    if (!m.hasMatch())
        return std::nullopt;
    return Cost{m.captured(1).toULongLong(), m.captured(2).toULongLong(), m.captured(3).toULongLong()};
}

QString PasswordHash::hash(const QString& password) {
    if (password.isEmpty())
        return QString();
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DatabaseError(QStringLiteral("Parola saklanamadı: bellek yetersiz."));
    return QString::fromLatin1(out);
}

bool PasswordHash::isHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2"));
}

bool PasswordHash::verify(const QString& stored, const QString& typed) {
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!isHash(stored))
        return false; // a clear-text value never lets anyone in
    const auto c = cost(stored);
    if (!c)
        return false; // not a hash libsodium could read either
    // Checked before ensureSodium() and the verify call, so a refused hash costs no memory or
    // passes.
    if (c->memoryKiB > MaxMemoryKiB || c->passes > MaxPasses || c->lanes > MaxLanes)
        throw DatabaseError(
            QStringLiteral(
                "Bu kullanıcının saklanan parolası olağan dışı değerlerle (%1 MiB bellek, %2 geçiş, "
                "%3 iş parçacığı) kaydedilmiş; güvenlik için denetlenmedi. Parolayı yeniden "
                "belirleyin: kelvora-db user passwd KULLANICI")
                .arg(c->memoryKiB / 1024)
                .arg(c->passes)
                .arg(c->lanes));
    ensureSodium();
    const QByteArray h = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool PasswordHash::needsRenewal(const QString& stored) {
    const auto c = cost(stored);
    if (!c)
        return false;
    const Cost now = currentCost();
    // Renews a lower memory or pass count, or any argon2i string; lanes are not compared, and
    // unreadable strings are never renewed.
    return c->memoryKiB < now.memoryKiB || c->passes < now.passes ||
           !stored.startsWith(QLatin1String("$argon2id$"));
}
