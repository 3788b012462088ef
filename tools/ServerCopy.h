#pragma once

#include <QMap>
#include <QString>

class PgBackend;
struct sqlite3;

// Copies a whole catalogue between DATA.tnv and a server, row for row: users with their hashes, both
// catalogues with their Ids and pictures, the search keys and the history. The kept counts are made by
// the receiving side's triggers; the full-text index (DATA.tnv's or the server's) is made from the copied
// texts.
namespace ServerCopy {
// Rows copied, per table (the catalogue's spelling).
using Rows = QMap<QString, qint64>;

// Into the server's catalogue, which must be empty (it is created when the database has none), in one
// transaction: all or nothing. Throws DatabaseError (nothing written) when it is not empty.
Rows push(sqlite3* source, PgBackend& server);
// From the server's catalogue (one consistent snapshot) into target, a new DATA.tnv with its schema,
// inside the caller's transaction.
Rows pull(PgBackend& server, sqlite3* target);
} // namespace ServerCopy
