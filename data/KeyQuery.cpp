#include "KeyQuery.h"

#include "DatabaseError.h"
#include "RecordValues.h"
#include "Schema.h"
#include "TurkishText.h"

using RecordValues::quoted;

bool KeyQuery::understand(const QString& text) {
    if (!parsedOnce_ || text != text_) {
        parsedOnce_ = true;
        text_ = text;
        error_.clear();
        understood_ = QueryText::parse(text, parsed_, error_);
    }
    return understood_;
}

void KeyQuery::prepare(sqlite3* db) {
    const TableDef* table = parsed_.table;
    if (db == db_ && table == checked_)
        return;
    db_ = nullptr;
    checked_ = nullptr;
    readRow_ = SqliteStatement();
    allKeys_ = SqliteStatement();
    prefixKeys_.clear();

    // A table or declared field missing from the file makes the open fail, with a message that names it.
    SqliteStatement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table->name)));
    QStringList present;
    while (info.step())
        present << info.column(1, true).toString();
    if (present.isEmpty())
        throw DatabaseError(QStringLiteral("Veritabanında %1 tablosu yok. DATA.tnv bir Kelvora kataloğu "
                                           "olmayabilir")
                                .arg(table->name));
    for (const auto& f : table->fields)
        if (!present.contains(f.name, Qt::CaseInsensitive))
            throw DatabaseError(QStringLiteral("%1 tablosunda %2 alanı yok").arg(table->name, f.name));

    readRow_ = SqliteStatement(db, QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?")
                                       .arg(RecordValues::columnList(*table), quoted(table->name)));
    db_ = db;
    checked_ = table;
}

std::vector<qint64> KeyQuery::keys(const QString& prefix) {
    std::vector<qint64> keys;
    SqliteStatement* s = &allKeys_;
    if (parsed_.prefixField.isEmpty()) {
        if (!s->isValid())
            *s = SqliteStatement(
                db_, QStringLiteral("SELECT Id FROM %1 ORDER BY Id").arg(quoted(parsed_.table->name)));
        s->reset();
    } else {
        // Prefix search as a range on the folded key's index: one index lookup, whatever the table's size.
        auto it = prefixKeys_.find(parsed_.prefixField);
        if (it == prefixKeys_.end())
            it = prefixKeys_
                     .emplace(
                         parsed_.prefixField,
                         SqliteStatement(db_, QStringLiteral("SELECT Id FROM %1 WHERE %2 >= ?1 AND %2 < ?2 "
                                                             "ORDER BY %2, Id")
                                                  .arg(quoted(parsed_.table->searchTable()),
                                                       quoted(parsed_.prefixField))))
                     .first;
        s = &it->second;
        s->reset();
        const QString folded = TurkishText::fold(prefix);
        s->bindText(1, folded);
        s->bindText(2, TurkishText::prefixUpperBound(folded));
    }
    while (s->step()) // a failing step resets the statement itself
        keys.push_back(s->columnInt(0));
    s->reset();
    return keys;
}

bool KeyQuery::readRecord(qint64 id, QVariantList& out) {
    readRow_.reset();
    readRow_.bindInt(1, id);
    const bool found = readRow_.step();
    if (found)
        out = RecordValues::read(readRow_, *checked_);
    readRow_.reset();
    return found;
}
