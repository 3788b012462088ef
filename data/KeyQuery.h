#pragma once

#include "QueryText.h"
#include "SqliteStatement.h"

#include <QString>
#include <QVariantList>
#include <map>
#include <vector>

struct sqlite3;

// What a record set reads with: its query text understood once, and the statements that read the result's
// keys and one record by key. They stay prepared from open to open (a search keystroke parses no SQL) and
// are reset after each use, so no read snapshot is held between reads.
class KeyQuery {
public:
    // Understands text (again only when it changed); false with error() when it cannot.
    bool understand(const QString& text);
    const QString& error() const { return error_; }
    const QueryText& query() const { return parsed_; }

    // Checks the table's declared fields in the file and prepares the statements, when db or the table
    // changed since the last time. Throws DatabaseError naming a missing table or field.
    void prepare(sqlite3* db);
    // The result's keys in result order: Id order, or folded name order for a prefix search.
    std::vector<qint64> keys(const QString& prefix);
    // One record by key in declared field order; false when no such record is stored.
    bool readRecord(qint64 id, QVariantList& out);

private:
    bool parsedOnce_ = false;
    QString text_;
    bool understood_ = false;
    QString error_;
    QueryText parsed_;

    sqlite3* db_ = nullptr;                         // the handle the statements below belong to
    const TableDef* checked_ = nullptr;             // their table, whose fields were found in the file
    SqliteStatement readRow_;                       // all declared fields of one record, by Id
    SqliteStatement allKeys_;                       // the whole table's keys, by Id
    std::map<QString, SqliteStatement> prefixKeys_; // by search field: a range on its folded key
};
