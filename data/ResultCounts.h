#pragma once

#include <QString>
#include <QStringList>

struct TableDef;
struct sqlite3;

// Row counts kept beside the tables ("Sayilar"), so a record set learns the size of its result without
// walking it: the whole table's count, and for each search field the count of folded keys beginning with
// each one- and two-letter prefix. Triggers keep them, so every writer (ours or another tool) does.
// Longer prefixes are counted on the key index: they match few rows.
class ResultCounts {
public:
    static constexpr int MaxPrefixLength = 2;

    static QStringList createStatements();
    // A catalogue made before the counts gets them here, once (one pass over each table's keys).
    static void ensure(sqlite3* db);
    // Counts every table anew, inside the caller's transaction or its own.
    static void recount(sqlite3* db);
    // True when the stored counts equal the rows and keys they count.
    static bool sound(sqlite3* db);

    static QString tableName() { return QStringLiteral("Sayilar"); }
    // Whether a folded prefix of this length is counted in the table.
    static bool counted(const QString& foldedPrefix);
};
