#pragma once

#include "Backend.h"
#include "FullTextIndex.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

struct TableDef;

// The one keeper of what is derived from a record and stored beside it: the Turkish-folded search keys of
// its name fields (the "...Arama" table) and, from a whole record, its full-text index row. Every writer —
// record sets, the generator, the Jet import, the demo, the repair — writes through it, inside the writer's
// own transaction, so whatever is derived next is added here once and lands atomically with the record.
// Rows deleted from the table lose their keys by trigger. Both go through any backend: the full-text
// index is FTS5 on SQLite, vectors on a server (PgFullTextIndex). The history entry
// is not derived from the record but from the change (the values it replaces): RecordWriter writes it
// (History) in the same transaction.
class DerivedKeys {
public:
    // Prepares the statements once, for many records; a table without name fields keeps nothing.
    DerivedKeys(Backend& backend, const TableDef& table);

    // The derived rows of one record, from its name fields in the table's searchFields order.
    void write(qint64 id, const QStringList& names);
    // The same from a whole record new to the table in declared field order, with its full-text index rows.
    void writeRecord(qint64 id, const QVariantList& record);
    // The same from a record's texts in FullTextIndex::textFields order (the name fields first): what
    // writers of many rows have at hand (generator, import, demo).
    void writeTexts(qint64 id, const QStringList& texts);
    // What a save changes, from the record as stored after it (declared order) and the fields it wrote
    // (declared indexes): the keys when a name changed, the index rows of the changed texts; nothing more.
    void writeChanged(qint64 id, const QVariantList& record, const QList<int>& fields);

    // The name fields of a record in declared order, as write() takes them.
    static QStringList names(const TableDef& table, const QVariantList& record);

    // Compares the stored keys with the names: rows without keys, keys that differ from their name,
    // keys without a row. With repair, rewrites them all in one transaction.
    struct Report {
        qint64 missing = 0;
        qint64 wrong = 0;
        qint64 orphaned = 0;
        bool sound() const { return missing == 0 && wrong == 0 && orphaned == 0; }
    };
    static Report check(Backend& backend, const TableDef& table, bool repair);

    // Off only for measuring what keeping the full-text index costs a save (bench): a catalogue written
    // with it off has stale index rows until `kelvora-db check --repair`. On by default.
    static void setFullTextWrites(bool on);

private:
    void write(BackendStatement& upsert, qint64 id, const QStringList& names);
    // All of a record's index rows, or only those of the changed texts (indexes into texts).
    void writeFullText(qint64 id, const QStringList& texts, const QList<int>* changed = nullptr);

    Backend& backend_;
    const TableDef& table_;
    std::unique_ptr<BackendStatement> upsert_;
    std::optional<FullTextIndex::Writer> fullText_; // the catalogues' tables only
};
