#pragma once

struct sqlite3;

#include <QString>

#include <utility>

// bm25 for a search over the rows a save listed and FTS5 does not hold yet (FullTextIndex::QueuedRows): the
// search reads them from a twin table of its own, and FTS5's own statistics still count their old words.
// Two FTS5 functions on the connection score every row as the index will once the listed rows are written:
//   kelvora_hits(table)                 on a row of table: its rows and words (as they stand in this
//                                       transaction), then the rows each phrase of the query matches, as
//                                       text;
//   kelvora_bm25(table, stats, w1, ...) bm25 with the column weights given and the statistics of stats
//                                       ("rows words hits...", those of the index as it will be); with
//                                       stats NULL, table's own, as bm25 computes them.
class FullTextRank {
public:
    // Registers both once per connection; throws DatabaseError when the engine has no FTS5.
    static void install(sqlite3* db);
};