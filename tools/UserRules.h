#pragma once

#include <QSqlDatabase>
#include <QString>

// What makes a user's name and password acceptable, for every way a user is made (kelvora-db user, a new
// catalogue's first user in the program's first-run assistant). Problems are Turkish sentences.
namespace UserRules {
// Empty when name can stand on its own (UserNames::formProblem, as a sentence).
QString nameProblem(const QString& name);
// Empty when password fits the login window's password field.
QString passwordProblem(const QString& password);
// Inserts a user with the password stored as a hash (an empty password stays empty). Throws DatabaseError.
void insert(QSqlDatabase& db, const QString& name, const QString& password);
} // namespace UserRules
