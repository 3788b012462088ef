#pragma once

#include "FullTextIndex.h"
#include "SqliteStatement.h"

#include <functional>
#include <map>
#include <vector>

struct sqlite3;

// Searches the full-text index of one connection, keystroke after keystroke: its statements stay prepared
// between searches (as a record set's do), and each search reads inside one read transaction, so the
// engine takes its read lock once rather than once per statement. Statements are reset after every search,
// so nothing holds a snapshot between keystrokes.
class FullTextSearch {
public:
    explicit FullTextSearch(sqlite3* db) : db_(db) {}
    sqlite3* db() const { return db_; }

    // What the window and the command say on a server catalogue, which keeps no full-text index yet.
    static QString notOnServer();

    // See FullTextIndex::search and FullTextIndex::count.
    QList<FullTextIndex::Hit> search(const QString& typed, FullTextIndex::Catalogue catalogue, int limit,
                                     int rankedMatches = FullTextIndex::RankedMatches,
                                     int rankedNames = FullTextIndex::RankedMatches);
    qint64 count(const QString& typed, FullTextIndex::Catalogue catalogue, qint64 cap = -1);

    // What the last search() saw of the matches on its way: their number, and whether that is all of
    // them (it stops looking past the ranking bound). Saves a second pass for the result count.
    qint64 matchesSeen() const { return matchesSeen_; }
    bool sawAllMatches() const { return sawAll_; }

    // Matches of a catalogue up to which a search of several words scores each matching record on its
    // own (a query per record); past it, the names are ranked and the rest follow in catalogue order.
    static constexpr int ScoredMatches = 2000;
    // The rank of a named record listed unranked (its word is in too many names to rank): after every
    // ranked one (bm25 is negative), before the records that hold the word elsewhere (0).
    static constexpr double UnrankedName = -1e-300;

private:
    // copy: one more statement of the same text, for another word of the same search.
    SqliteStatement& statement(const QString& sql, int copy = 0);
    void resetAll();
    // Calls found(id) for every record whose rows, taken together, match every phrase, in Id order, until
    // it returns false.
    void matches(const QString& fts, const QStringList& phrases, const std::function<bool(qint64)>& found);
    // Appends the best limit of the records found, scored by the sum of their rows' ranks.
    void rank(const TableDef& table, const QStringList& phrases, const std::vector<qint64>& found, int limit,
              QList<FullTextIndex::Hit>& hits);

    sqlite3* db_;
    qint64 matchesSeen_ = 0;
    bool sawAll_ = true;
    // Per catalogue, the last text found in too few names for the page to come from the names alone (with
    // the bounds it was searched with); empty when unknown.
    std::map<const TableDef*, QString> fewNames_;
    // by SQL text and copy; the typed words are always bound
    std::map<std::pair<QString, int>, SqliteStatement> statements_;
};
