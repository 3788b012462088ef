#pragma once

#include "FullTextIndex.h"
#include "SqliteStatement.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;
class PgFullTextSearch;

// Searches the full-text index of one connection, keystroke after keystroke: its statements stay prepared
// between searches (as a record set's do), and each search reads inside one read transaction, so the
// engine takes its read lock once rather than once per statement. Statements are reset after every search,
// so nothing holds a snapshot between keystrokes.
//
// On a backend, it searches whichever index stands behind it: SQLite's, or a server's (PgFullTextSearch).
class FullTextSearch {
public:
    explicit FullTextSearch(sqlite3* db);
    explicit FullTextSearch(Backend& backend);
    ~FullTextSearch();
    FullTextSearch(const FullTextSearch&) = delete;
    FullTextSearch& operator=(const FullTextSearch&) = delete;
    sqlite3* db() const { return db_; }
    // True when made on backend (by its serial: a backend made where a closed one lay is another).
    bool isOn(const Backend& backend) const { return serial_ == backend.serial(); }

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

    // The rules of a page, the same on both engines (PgFullTextSearch takes them too).
    // Whether the page of a text in namedCount names (shown: how many of them were kept) comes from the
    // names alone: past both ranking bounds, with a page of them.
    static bool pageFromNames(qint64 namedCount, size_t shown, int limit, int rankedMatches, int rankedNames);
    // Appends the records, in the order given, unranked: after every ranked one.
    static void appendUnranked(const TableDef* table, const std::vector<qint64>& ids,
                               QList<FullTextIndex::Hit>& hits);
    // After the named hits (from index before on): the first matches not among them, up to limit in all,
    // after every ranked and named one.
    static void appendOthers(const TableDef* table, const std::vector<qint64>& first, qsizetype before,
                             int limit, QList<FullTextIndex::Hit>& hits);
    // Best first, cut to limit.
    static void order(QList<FullTextIndex::Hit>& hits, int limit);
    // Whether field (textFields order) can show a word of the hit: a name, or a field whose row holds one.
    static bool shows(const TableDef& table, const FullTextIndex::Hit& hit, int field);
    // The hit's name and snippet from its record's texts (textFields order); the fields it does not show
    // are left out of the snippet's scan.
    static void describe(const FullTextQuery& query, const TableDef& table, FullTextIndex::Hit& hit,
                         QStringList& texts);

private:
    // copy: one more statement of the same text, for another word of the same search.
    SqliteStatement& statement(const QString& sql, int copy = 0);
    void resetAll();
    // Whether table has rows a save listed and FTS5 does not hold yet (FullTextIndex::QueuedRows). They are
    // then in this connection's twin tables, copied from their records: when the list changed, the rows
    // listed (or listed again) since the last copy, so a search after another program's save copies one.
    bool queued(const TableDef& table);
    // A statement over the rows of table's index (names: of its names' index) that match ?1, with where
    // and tail (ORDER BY, LIMIT) as given; columns may hold RANK, the row's bm25. With queued, FTS5's rows
    // not listed and the twin's, whose RANK takes the index's statistics from ?9 (rankStats).
    static QString rows(const TableDef& table, bool names, bool queued, const QString& columns,
                        const QString& where, const QString& tail);
    // For ?9 of such a statement: the index's statistics for the expression (NULL when no row of FTS5's
    // matches it: the twin's own are taken then).
    QVariant rankStats(const TableDef& table, bool names, const QString& expression);
    // Calls found(id) for every record whose rows, taken together, match every phrase, in Id order, until
    // it returns false.
    void matches(const TableDef& table, bool queued, const QStringList& phrases,
                 const std::function<bool(qint64)>& found);
    // Appends the best limit of the records found, scored by the sum of their rows' ranks.
    void rank(const TableDef& table, bool queued, const QStringList& phrases,
              const std::vector<qint64>& found, int limit, QList<FullTextIndex::Hit>& hits);

    sqlite3* db_ = nullptr;
    std::unique_ptr<PgFullTextSearch> server_;
    quint64 serial_ = 0;
    qint64 matchesSeen_ = 0;
    bool sawAll_ = true;
    // Per catalogue, the last text found in too few names for the page to come from the names alone (with
    // the bounds it was searched with); empty when unknown.
    std::map<const TableDef*, QString> fewNames_;
    // Per catalogue, the rowids listed (FullTextIndex::queueTableName) at the last search, sorted.
    std::map<const TableDef*, std::vector<qint64>> listed_;
    // by SQL text and copy; the typed words are always bound
    std::map<std::pair<QString, int>, SqliteStatement> statements_;
};
