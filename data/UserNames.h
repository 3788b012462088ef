#pragma once

#include <QString>

class Connection;
class RecordSet;

// The one rule for user names, shared by the user grid and "kelvora-db user": a name is not blank, holds
// only printable characters, fits the field, and is no other user's name compared as a Turkish reader
// would (case-insensitively, İ/i and I/ı paired, surrounding spaces ignored). A user whose stored name
// stays as it was is never refused, so users carried over from an old catalogue can still be edited.
namespace UserNames {
// Why name cannot stand on its own (blank, unprintable, too long); empty when it can.
QString formProblem(const QString& name);
// True when the two names are the same name to a reader.
bool same(const QString& a, const QString& b);
// Why user id (0 for a new user) cannot be called name in the catalogue; empty when it can. When the name
// is another user's, clashesWith receives that user's name as stored.
QString problem(Connection& connection, const QString& name, qint64 id, QString* clashesWith = nullptr);
// Makes every save of the user record set obey the rule: a refused save throws DatabaseError and leaves
// the record in its edit or insert state with everything typed.
void enforce(RecordSet& users);
} // namespace UserNames
