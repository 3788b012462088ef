/*
 * Builds and checks the "Sayilar" count table and the SQLite triggers that keep it current. For
 * each table it keeps one row with empty Alan and Onek for the table's row count. For each search
 * field it keeps one row per prefix of length 1 to MaxPrefixLength, counted from the table's
 * search-key table. createStatements returns the table first and the triggers after it. ensure
 * adds them once to a whole catalogue, recount rebuilds the triggers and refills the counts from
 * expected(), and sound compares stored counts with that same query.
 */
#include "ResultCounts.h"

#include "Schema.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

namespace {
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Single quotes are doubled, so O'Neil becomes 'O''Neil'.
QString literal(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

const QString Counts = QStringLiteral("\"Sayilar\"");

// Adds delta to the count of (table, field, prefix) when cond holds.
QString bump(const QString& table, const QString& field, const QString& prefix, const QString& cond,
             int delta) {
    // The SELECT .. WHERE cond inserts a row only when cond holds; an existing row is incremented
    // instead of duplicated.
    if (delta > 0)
        return QStringLiteral("INSERT INTO %1 (Tablo, Alan, Onek, Sayi) SELECT %2, %3, %4, 1 WHERE %5 "
                              "ON CONFLICT (Tablo, Alan, Onek) DO UPDATE SET Sayi = Sayi + 1;")
            .arg(Counts, literal(table), literal(field), prefix, cond);
    // A decrement never deletes its row, so counts can sit at 0; expected() and sound() therefore
    // skip rows with Sayi 0 on both sides.
    return QStringLiteral(
               "UPDATE %1 SET Sayi = Sayi - 1 WHERE Tablo = %2 AND Alan = %3 AND Onek = %4 AND %5;")
        .arg(Counts, literal(table), literal(field), prefix, cond);
}

// The counting of one search field's prefixes of one row (row: "new" or "old").
QString bumpPrefixes(const TableDef& t, const QString& field, const QString& row, int delta) {
    QString body;
    const QString key = row + QLatin1Char('.') + quoted(field);
    // For field Ad of row new with MaxPrefixLength 2, the key "ab" bumps prefixes "a" and "ab",
    // and "a" bumps only "a". A NULL key bumps none, since length(NULL) >= n is not true.
    for (int len = 1; len <= ResultCounts::MaxPrefixLength; ++len)
        body += bump(t.name, field, QStringLiteral("substr(%1, 1, %2)").arg(key).arg(len),
                     QStringLiteral("length(%1) >= %2").arg(key).arg(len), delta);
    return body;
}

// What the counts should be, as rows (Tablo, Alan, Onek, Sayi).
QString expected() {
    QStringList parts;
    for (const TableDef* t : Schema::tables()) {
        // The whole-table row uses empty Alan and Onek, as the insert and delete triggers below
        // do.
        parts << QStringLiteral("SELECT %1 AS Tablo, '' AS Alan, '' AS Onek, count(*) AS Sayi FROM %2")
                     .arg(literal(t->name), quoted(t->name));
        for (const QString& f : t->searchFields)
            for (int len = 1; len <= ResultCounts::MaxPrefixLength; ++len)
                parts << QStringLiteral("SELECT %1, %2, substr(%3, 1, %4), count(*) FROM %5 WHERE length(%3) "
                                        ">= %4 GROUP BY 3")
                             .arg(literal(t->name), literal(f), quoted(f))
                             .arg(len)
                             .arg(quoted(t->searchTable()));
    }
    return QStringLiteral("SELECT * FROM (%1) WHERE Sayi <> 0")
        .arg(parts.join(QStringLiteral(" UNION ALL ")));
}

bool exists(sqlite3* db, const QString& name) {
    SqliteStatement s(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    s.bindText(1, name);
    return s.step();
}
} // namespace

QStringList ResultCounts::createStatements() {
    // This entry must stay first: recount runs every entry from index 1 on, skipping the table.
    QStringList out{
        QStringLiteral("CREATE TABLE %1 (Tablo TEXT NOT NULL, Alan TEXT NOT NULL, Onek TEXT NOT "
                       "NULL, Sayi INTEGER NOT NULL, PRIMARY KEY (Tablo, Alan, Onek)) WITHOUT ROWID")
            .arg(Counts)};
    for (const TableDef* t : Schema::tables()) {
        const QString trigger = QStringLiteral("Sayilar_") + t->name;
        // The condition "1" always holds and the field name is empty, so every row added or
        // deleted moves the table count.
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                   .arg(quoted(trigger + QStringLiteral("_ekle")), quoted(t->name),
                        bump(t->name, {}, QStringLiteral("''"), QStringLiteral("1"), 1));
        out << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                   .arg(quoted(trigger + QStringLiteral("_sil")), quoted(t->name),
                        bump(t->name, {}, QStringLiteral("''"), QStringLiteral("1"), -1));
        if (t->searchFields.isEmpty())
            continue;
        const QString keys = t->searchTable();
        QString added, removed;
        for (const QString& f : t->searchFields) {
            added += bumpPrefixes(*t, f, QStringLiteral("new"), 1);
            removed += bumpPrefixes(*t, f, QStringLiteral("old"), -1);
            // IS NOT treats NULL as a value, so an update from or to NULL also fires, and an
            // update to the same key does not.
            out << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN old.%2 IS NOT new.%2 "
                                  "BEGIN %4 %5 END")
                       .arg(quoted(QStringLiteral("Sayilar_%1_%2").arg(keys, f)), quoted(f), quoted(keys),
                            bumpPrefixes(*t, f, QStringLiteral("old"), -1),
                            bumpPrefixes(*t, f, QStringLiteral("new"), 1));
        }
        // One insert trigger and one delete trigger on the key table cover all its search fields
        // at once.
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                   .arg(quoted(QStringLiteral("Sayilar_%1_ekle").arg(keys)), quoted(keys), added);
        out << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                   .arg(quoted(QStringLiteral("Sayilar_%1_sil").arg(keys)), quoted(keys), removed);
    }
    return out;
}

bool ResultCounts::counted(const QString& foldedPrefix) {
    // Letters are counted as code points, so a character outside the BMP is one letter; an empty
    // prefix is never counted.
    const qsizetype letters = foldedPrefix.toUcs4().size();
    return letters >= 1 && letters <= MaxPrefixLength;
}

void ResultCounts::ensure(sqlite3* db) {
    if (!db || exists(db, tableName()))
        return;
    for (const TableDef* t : Schema::tables())
        if (!exists(db, t->name) || (!t->searchFields.isEmpty() && !exists(db, t->searchTable())))
            return; // not a whole catalogue: its record sets count their results themselves
    // BEGIN IMMEDIATE takes the write lock before the second check, so two programs cannot both
    // create the table.
    SqliteStatement::exec(db, "BEGIN IMMEDIATE");
    try {
        // Another program may have added them while this one waited for the write lock.
        if (!exists(db, tableName())) {
            SqliteStatement::exec(db, createStatements());
            recount(db);
        }
        SqliteStatement::exec(db, "COMMIT");
    } catch (...) {
        // Any failure rolls back and rethrows, so a half-made table or a partly filled count is
        // never committed.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void ResultCounts::recount(sqlite3* db) {
    SqliteStatement::inTransaction(db, [&] {
        // The triggers are made anew too: a count left wrong usually means one was dropped.
        QStringList triggers;
        SqliteStatement names(db,
                              QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name "
                                             "LIKE 'Sayilar\\_%' ESCAPE '\\'"));
        while (names.step())
            triggers << names.column(0, true).toString();
        // The listing is reset before the drops, so its read of sqlite_master is finished while
        // the schema changes.
        names.reset();
        for (const QString& t : triggers)
            SqliteStatement::exec(db, QStringLiteral("DROP TRIGGER %1").arg(quoted(t)).toUtf8().constData());
        const QStringList create = createStatements();
        for (qsizetype i = 1; i < create.size(); ++i) // all but the table itself
            SqliteStatement::exec(db, create[i].toUtf8().constData());
        // Every stored count is removed and refilled from what the tables hold now.
        SqliteStatement::exec(db, "DELETE FROM \"Sayilar\"");
        SqliteStatement fill(
            db, QStringLiteral("INSERT INTO %1 (Tablo, Alan, Onek, Sayi) %2").arg(Counts, expected()));
        fill.run();
    });
}

bool ResultCounts::sound(sqlite3* db) {
    if (!exists(db, tableName()))
        return true; // a catalogue made before the counts: they are made when the program opens it
    const QString stored =
        QStringLiteral("SELECT Tablo, Alan, Onek, Sayi FROM %1 WHERE Sayi <> 0").arg(Counts);
    // Rows only in stored plus rows only in expected; a count of 0 means both sets are equal.
    SqliteStatement s(db, QStringLiteral("SELECT count(*) FROM (SELECT * FROM (%1 EXCEPT %2) UNION ALL "
                                         "SELECT * FROM (%2 EXCEPT %1))")
                              .arg(stored, expected()));
    return s.step() && s.columnInt(0) == 0;
}
