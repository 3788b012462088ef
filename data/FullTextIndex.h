#pragma once

#include "FullTextQuery.h"
#include "Schema.h"
#include "SqliteStatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct sqlite3;

// The full-text index of the disease and plant catalogues: one FTS5 table beside each (HastalikAlanMetin,
// BitkilerAlanMetin) over every text and memo field, in two folded forms: Turkish case folding (columns
// ad, metin) and the same without diacritics (ad_a, metin_a). Each field has a row of its own, the name
// fields one together (rowid = Id * Slots + slot; slot 0 the names in ad, ad_a; slot k the k-th other text
// field in metin, metin_a; an empty field no row), so a save re-tokenizes only the fields it changed; a
// search joins a record's rows (FullTextSearch). Folding is done here, not by the engine, so any SQLite
// tool can still read and write the catalogue: a delete anywhere removes the record's index rows through
// a plain SQL trigger; a row written by another tool is indexed again by rebuild().
class FullTextIndex {
public:
    enum class Catalogue { Both, Diseases, Plants };

    // Matches of a catalogue beyond which a search ranks only the records whose names match, then lists
    // the rest in catalogue order: ranking scores every match, so its cost grows with them.
    static constexpr int RankedMatches = 20000;

    struct Hit {
        const TableDef* table = nullptr;
        qint64 id = 0;
        QString name;    // GenelAdi
        double rank = 0; // bm25: lower is better
        FullTextQuery::Snippet snippet;
        // The record's index rows the words were found in (bit k: slot k), so the snippet need look only
        // there; all of them when not known.
        quint32 slots = ~0u;
    };

    // Rows a record may have in the index: rowid / Slots is the record's Id.
    static constexpr qint64 Slots = 16;
    static qint64 recordOf(qint64 rowid) { return rowid / Slots; }
    static int slotOfRow(qint64 rowid) { return int(rowid % Slots); }

    static bool covers(const TableDef& table); // diseases and plants
    static QString tableName(const TableDef& table);
    // The index as kept before the fields had rows of their own (one row per record, rowid = Id); a
    // catalogue that has it gets the present index on open.
    static QString olderTableName(const TableDef& table);
    // The index of the name fields alone (columns ad, ad_a), for ranking a word found nearly everywhere.
    static QString namesTableName(const TableDef& table);

    // A save does not write the rows it changed into FTS5 at once: FTS5 writes a new segment, its structure
    // record and a share of merges at every commit, twice the pages of the save itself. It lists their rowids
    // in a plain table beside the index (queueTableName; its row 0 counts every change of the list), and the
    // save that lists more than QueuedRows writes them all to FTS5 in one go. A listed row's words are its
    // record's, which a search reads instead of FTS5's stale row (FullTextSearch), so the index never lags a
    // save: the list is part of it, written in the same transaction.
    static constexpr int QueuedRows = 32;
    static QString queueTableName(const TableDef& table);
    // Writes every listed row of both catalogues to FTS5 and empties the lists, in the caller's transaction
    // if one is open.
    static void flush(sqlite3* db);
    // The column weights of the index's rank (bm25): names ten times a memo.
    static const char* rankWeights();
    // The FTS5 arguments of the index (names: of the names' index): columns, tokenizer, prefixes.
    static QString definition(bool names);
    // The indexed fields in declared order, names first (they are first in both tables).
    static QStringList textFields(const TableDef& table);
    // The row of a record that holds textFields()[i]: 0 for every name field, then one per other field.
    static int slotOf(const TableDef& table, int i);
    // The statements that create the index of an empty catalogue (part of Schema::createStatements).
    static QStringList createStatements();
    static QStringList createStatements(const TableDef& table);

    // Creates and fills the index of a catalogue made before it existed, or before the fields had rows of
    // their own (the older index is dropped), in one transaction; does nothing when it is there. Costs one
    // read of every text of both catalogues, once.
    static void ensure(sqlite3* db);
    // Makes the index anew from the tables, in the caller's transaction if one is open.
    static void rebuild(sqlite3* db);
    // Merges each index into one segment, in the caller's transaction. For writers of many rows, at the
    // end: the segments a bulk write leaves half merged would otherwise be merged a few pages at a time
    // by the saves that follow (several times a save's own pages, for the first thousands of saves).
    static void optimize(sqlite3* db);

    // Writes the rows of a record new to the index; texts in textFields() order. Inside the caller's
    // transaction, beside the name search keys.
    static void write(sqlite3* db, const TableDef& table, qint64 id, const QStringList& texts);
    static void write(QSqlDatabase& db, const TableDef& table, qint64 id, const QStringList& texts);

    // Up to limit records of the catalogue(s), best first. Never throws for anything typed; an empty or
    // unsearchable text finds nothing. Past rankedMatches matches only the named records are ranked, and
    // past rankedNames named ones they too come in catalogue order. Prepares its statements anew: a search
    // per keystroke keeps a FullTextSearch instead.
    static QList<Hit> search(sqlite3* db, const QString& typed, Catalogue catalogue, int limit,
                             int rankedMatches = RankedMatches, int rankedNames = RankedMatches);
    // How many records match in all (the result count shown beside the first results); with cap >= 0 it
    // stops counting past cap (and returns cap + 1).
    static qint64 count(sqlite3* db, const QString& typed, Catalogue catalogue, qint64 cap = -1);
    // The same on either engine's index (a server's: PgFullTextSearch).
    static QList<Hit> search(Backend& backend, const QString& typed, Catalogue catalogue, int limit,
                             int rankedMatches = RankedMatches, int rankedNames = RankedMatches);
    static qint64 count(Backend& backend, const QString& typed, Catalogue catalogue, qint64 cap = -1);

    static sqlite3* handle(QSqlDatabase& db);

    // Prepared statements, for writers of many rows (generator, import, rebuild) and of one save.
    class Writer {
    public:
        Writer(sqlite3* db, const TableDef& table);
        // Through a backend: a SqliteBackend, whose kept statements spare a save compiling them again, or
        // a server's, whose index (PgFullTextIndex) keeps the same rows as vectors.
        Writer(Backend& backend, const TableDef& table);
        // Every row of a record new to the index (texts in textFields() order).
        void write(qint64 id, const QStringList& texts);
        // Only the rows that hold the changed texts (indexes into texts): a changed name rewrites the
        // names' row, a changed memo its own row; a field emptied loses its row. On SQLite they are listed
        // (QueuedRows), and all listed rows written once the list is long enough.
        void write(qint64 id, const QStringList& texts, const QList<int>& changed);
        // Writes every listed row and empties the list.
        void flush();
        // Into the tables index and names instead, never listing (a search's own copy of the listed rows).
        Writer(sqlite3* db, const TableDef& table, const QString& index, const QString& names);
        // The row of rowid as its record has it now; false, writing nothing, when the record is gone.
        bool writeFromRecord(qint64 rowid, bool replacing);

    private:
        using Prepare = std::function<std::unique_ptr<BackendStatement>(const QString&)>;
        Writer(const Prepare& prepare, const TableDef& table, bool server, const QString& index,
               const QString& names, bool queued);
        void writeRow(qint64 id, int slot, const QString& text, bool replacing);
        QString slotText(int slot, const QStringList& texts) const; // texts in textFields() order
        BackendStatement& prepared(std::unique_ptr<BackendStatement>& s, const QString& sql);
        // Lists the row; false when this catalogue has no list (made by an older version, not opened yet).
        bool queue(qint64 rowid);

        Prepare prepare_;
        const TableDef& table_;
        int names_;
        bool server_;        // one vector a row (PgFullTextIndex), no index of the names apart
        QString queueTable_; // empty: rows go straight to FTS5
        std::unique_ptr<BackendStatement> insert_;
        std::unique_ptr<BackendStatement> remove_;
        std::unique_ptr<BackendStatement> insertNames_;
        std::unique_ptr<BackendStatement> removeNames_;
        std::unique_ptr<BackendStatement> queue_;
        std::unique_ptr<BackendStatement> queued_; // how many are listed
        std::unique_ptr<BackendStatement> listed_;
        std::unique_ptr<BackendStatement> unlist_;
        std::unique_ptr<BackendStatement> record_;
        QString namesTable_;
    };

    // The tables a search of c covers, diseases first.
    static QList<const TableDef*> catalogues(Catalogue c);
};
