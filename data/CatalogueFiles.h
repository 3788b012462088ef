#pragma once

#include <QString>

// The files of every catalogue this process has open through the engine: the database and its -wal,
// -shm and -journal. Closing any descriptor of such a file drops every POSIX lock the process holds on
// it, SQLite's included, and another program would then remove the log this process still writes into.
// So code outside the engine asks here before it opens a file the user named; the check only stats.
namespace CatalogueFiles {

void opened(const QString& databasePath); // the engine has opened it (counted: one call per connection)
void closed(const QString& databasePath);

// True when path is, or will be, one of the open catalogues' files (same file on disk, or the same
// name while it does not exist yet).
bool isInUse(const QString& path);

// Throws DatabaseError, saying which file it is and what to do, when isInUse(path). `use` says what the
// file was wanted for, as in "resim olarak" or "şablon olarak".
void refuseInUse(const QString& path, const QString& use);

} // namespace CatalogueFiles
