#pragma once

#include "FullTextIndex.h"
#include "SqliteStatement.h"

#include <map>

struct sqlite3;

// Searches the full-text index of one connection, keystroke after keystroke: its statements stay prepared
// between searches (as a record set's do), and each search reads inside one read transaction, so the
// engine takes its read lock once rather than once per statement. Statements are reset after every search,
// so nothing holds a snapshot between keystrokes.
class FullTextSearch {
public:
    explicit FullTextSearch(sqlite3* db) : db_(db) {}
    sqlite3* db() const { return db_; }

    // See FullTextIndex::search and FullTextIndex::count.
    QList<FullTextIndex::Hit> search(const QString& typed, FullTextIndex::Catalogue catalogue, int limit,
                                     int rankedMatches = FullTextIndex::RankedMatches);
    qint64 count(const QString& typed, FullTextIndex::Catalogue catalogue, qint64 cap = -1);

private:
    SqliteStatement& statement(const QString& sql);
    void resetAll();

    sqlite3* db_;
    std::map<QString, SqliteStatement> statements_; // by SQL text; the typed words are always bound
};
