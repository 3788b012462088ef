/*
 * Checks a new user's name and password and writes the user row, the password passing through
 * PasswordHash before it reaches the Kullanici table; each check returns Turkish text, and an
 * empty result means the value is acceptable.
 */
#include "UserRules.h"

#include "DatabaseError.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "UserNames.h"

#include <QSqlError>
#include <QSqlQuery>

QString UserRules::nameProblem(const QString& name) {
    const QString problem = UserNames::formProblem(name); // the one rule, shared with the user grid
    // An empty result is returned as it is; a shared phrase gets a full stop so it reads as a
    // sentence.
    return problem.isEmpty() ? problem : problem + QLatin1Char('.');
}

QString UserRules::passwordProblem(const QString& password) {
    if (password.size() > PasswordHash::MaxPasswordLength)
        return QStringLiteral(
                   "parola %1 karakter; en çok %2 karakter olabilir, çünkü giriş penceresinin şifre "
                   "alanı daha uzununu alamaz.")
            .arg(password.size())
            .arg(PasswordHash::MaxPasswordLength);
    return {};
}

void UserRules::insert(QSqlDatabase& db, const QString& name, const QString& password) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Kullanici (\"User\", Pass) VALUES (?, ?)"));
    q.addBindValue(name);
    const QString stored = PasswordHash::hash(password);
    // An empty hash is bound as a null value, not as empty text.
    q.addBindValue(stored.isEmpty() ? QVariant() : QVariant(stored));
    if (!q.exec())
        throw DatabaseError(QStringLiteral("Kullanıcı %1 yazılamadı: %2").arg(name, q.lastError().text()));
}
