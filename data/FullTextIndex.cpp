#include "FullTextIndex.h"

#include "DatabaseError.h"
#include "FullTextSearch.h"
#include "PgFullTextIndex.h"
#include "RecordValues.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>
#include <vector>

using RecordValues::quoted;

namespace {
// Names weigh more than a word somewhere in a memo.
constexpr const char* RankWeights = "10.0, 1.0, 10.0, 1.0";

bool tableExists(sqlite3* db, const QString& name) {
    SqliteStatement s(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1"));
    s.bindText(1, name);
    return s.step();
}

// all: the index of the names and the list of rows not written yet count too.
bool indexExists(sqlite3* db, bool all = true) {
    for (const TableDef* t : {&Schema::diseases(), &Schema::plants()})
        if (!tableExists(db, FullTextIndex::tableName(*t)) ||
            (all && (!tableExists(db, FullTextIndex::namesTableName(*t)) ||
                     !tableExists(db, FullTextIndex::queueTableName(*t)))))
            return false;
    return true;
}
} // namespace

bool FullTextIndex::covers(const TableDef& table) {
    return &table == &Schema::diseases() || &table == &Schema::plants();
}

QString FullTextIndex::tableName(const TableDef& table) {
    return table.name + QStringLiteral("AlanMetin");
}

QString FullTextIndex::olderTableName(const TableDef& table) {
    return table.name + QStringLiteral("Metin");
}

QString FullTextIndex::namesTableName(const TableDef& table) {
    return table.name + QStringLiteral("AdMetin");
}

QString FullTextIndex::queueTableName(const TableDef& table) {
    return table.name + QStringLiteral("MetinSirasi");
}

const char* FullTextIndex::rankWeights() {
    return RankWeights;
}

QString FullTextIndex::definition(bool names) {
    // Diacritics stay: the columns hold the folded forms we want, the tokenizer only splits and keeps
    // them. Prefixes of two and three letters are indexed for the first keystrokes.
    return names ? QStringLiteral("ad, ad_a, tokenize = 'unicode61 remove_diacritics 0', prefix = '2 3'")
                 : QStringLiteral("ad, metin, ad_a, metin_a, tokenize = 'unicode61 remove_diacritics 0', "
                                  "prefix = '2 3'");
}

QStringList FullTextIndex::textFields(const TableDef& table) {
    QStringList out;
    for (const FieldDef& f : table.fields)
        if (f.type == FieldType::Text || f.type == FieldType::Memo)
            out << f.name;
    return out;
}

int FullTextIndex::slotOf(const TableDef& table, int i) {
    const int names = int(table.searchFields.size());
    return i < names ? 0 : i - names + 1;
}

namespace {
// The delete trigger: a record deleted by any SQLite tool takes its index rows along, listed ones too
// (counted as a change of the list when there were any).
QString triggerStatement(const TableDef& t) {
    const QString fts = FullTextIndex::tableName(t);
    return QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN "
                          "DELETE FROM %3 WHERE rowid BETWEEN old.Id * %6 AND old.Id * %6 + %7; "
                          "DELETE FROM %4 WHERE rowid = old.Id; "
                          "UPDATE %5 SET n = n + 1 WHERE rowid = 0 AND EXISTS (SELECT 1 FROM %5 WHERE rowid "
                          "BETWEEN old.Id * %6 AND old.Id * %6 + %7); "
                          "DELETE FROM %5 WHERE rowid BETWEEN old.Id * %6 AND old.Id * %6 + %7; END")
        .arg(quoted(fts + QStringLiteral("_sil")), quoted(t.name), quoted(fts),
             quoted(FullTextIndex::namesTableName(t)), quoted(FullTextIndex::queueTableName(t)))
        .arg(FullTextIndex::Slots)
        .arg(FullTextIndex::Slots - 1);
}

// The list of rows a save changed and FTS5 does not hold yet; row 0 counts its changes, and each row keeps
// the count it was listed at (a search copies a row again only when that moved).
QStringList queueStatements(const TableDef& t) {
    const QString queue = quoted(FullTextIndex::queueTableName(t));
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (rowid INTEGER PRIMARY KEY, n INTEGER)").arg(queue),
            QStringLiteral("INSERT OR IGNORE INTO %1 (rowid, n) VALUES (0, 0)").arg(queue)};
}

// A catalogue indexed before saves listed their rows gets the list, and the trigger that empties it.
void addQueue(sqlite3* db, const TableDef& t) {
    SqliteStatement::exec(db, queueStatements(t) + QStringList{QStringLiteral("DROP TRIGGER IF EXISTS %1")
                                                                   .arg(quoted(FullTextIndex::tableName(t) +
                                                                               QStringLiteral("_sil"))),
                                                               triggerStatement(t)});
}

// The small index of the names alone: a word found in most records is ranked among the names that hold it,
// and picking those out of the whole index would read every place the word occurs.
QStringList namesStatements(const TableDef& t) {
    const QString names = quoted(FullTextIndex::namesTableName(t));
    return {
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2)").arg(names, FullTextIndex::definition(true)),
        QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('automerge', 8)").arg(names)};
}

// A catalogue indexed before the names had their own index gets it from the names alone, which is quick
// beside remaking the whole index.
void addNamesIndex(sqlite3* db, const TableDef& t) {
    SqliteStatement::exec(db, namesStatements(t));
    addQueue(db, t);
    QStringList cols;
    for (const QString& f : t.searchFields)
        cols << quoted(f);
    SqliteStatement read(
        db, QStringLiteral("SELECT Id, %1 FROM %2").arg(cols.join(QLatin1Char(',')), quoted(t.name)));
    SqliteStatement insert(db, QStringLiteral("INSERT INTO %1 (rowid, ad, ad_a) VALUES (?1, ?2, ?3)")
                                   .arg(quoted(FullTextIndex::namesTableName(t))));
    QStringList names;
    while (read.step()) {
        names.clear();
        for (int i = 0; i < cols.size(); ++i)
            names << read.column(i + 1, true).toString();
        const QString joined = names.join(QLatin1Char('\n'));
        insert.reset();
        insert.bindInt(1, read.columnInt(0));
        insert.bindText(2, FullTextQuery::turkish(joined));
        insert.bindText(3, FullTextQuery::ascii(joined));
        insert.run();
    }
}
} // namespace

QStringList FullTextIndex::createStatements(const TableDef& t) {
    const QString fts = tableName(t);
    return QStringList{
               QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2)").arg(quoted(fts), definition(false)),
               QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('rank', 'bm25(%2)')")
                   .arg(quoted(fts), QLatin1String(RankWeights)),
               // Every save writes a small segment, which merges rewrite once per level it climbs;
               // merging sixteen at a time rather than four climbs fewer levels: 13 to 17 pages per
               // save on 100,000 plants against 17 to 25 with eight (38 with four, when a record was
               // one row), for a few more segments for a search to look into.
               QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('automerge', 16)").arg(quoted(fts))} +
           namesStatements(t) + queueStatements(t) + QStringList{triggerStatement(t)};
}

QStringList FullTextIndex::createStatements() {
    return createStatements(Schema::diseases()) + createStatements(Schema::plants());
}

sqlite3* FullTextIndex::handle(QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("Metin dizini yalnızca SQLite kataloglarında kullanılabilir"));
    return *static_cast<sqlite3* const*>(v.data());
}

void FullTextIndex::ensure(sqlite3* db) {
    if (!db || indexExists(db))
        return;
    // A file without the catalogue's tables is refused elsewhere, with its own message.
    if (!tableExists(db, Schema::diseases().name) || !tableExists(db, Schema::plants().name))
        return;
    SqliteStatement::exec(db, "BEGIN IMMEDIATE");
    try {
        // Another program may have added it while this one waited for the write lock.
        if (!indexExists(db, false))
            rebuild(db);
        for (const TableDef* t : {&Schema::diseases(), &Schema::plants()}) {
            if (!tableExists(db, namesTableName(*t)))
                addNamesIndex(db, *t);
            else if (!tableExists(db, queueTableName(*t)))
                addQueue(db, *t);
        }
        SqliteStatement::exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void FullTextIndex::rebuild(sqlite3* db) {
    SqliteStatement::inTransaction(db, [&] {
        for (const TableDef* t : {&Schema::diseases(), &Schema::plants()}) {
            // Made anew rather than emptied: faster than deleting every row, and it mends a damaged index.
            // The index as an older version kept it goes too.
            QStringList drop;
            for (const QString& fts : {olderTableName(*t), tableName(*t)})
                drop << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoted(fts + QStringLiteral("_sil")))
                     << QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(fts));
            drop << QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(namesTableName(*t)));
            // The list of rows not written yet stays, emptied: its count of changes goes on, so a search
            // that copied the list before cannot take the new one for the copy it has.
            SqliteStatement::exec(
                db, drop + createStatements(*t) +
                        QStringList{
                            QStringLiteral("DELETE FROM %1 WHERE rowid > 0").arg(quoted(queueTableName(*t))),
                            QStringLiteral("UPDATE %1 SET n = n + 1 WHERE rowid = 0")
                                .arg(quoted(queueTableName(*t)))});
            const QStringList fields = textFields(*t);
            QStringList cols;
            for (const QString& f : fields)
                cols << quoted(f);
            SqliteStatement read(
                db,
                QStringLiteral("SELECT Id, %1 FROM %2").arg(cols.join(QLatin1Char(',')), quoted(t->name)));
            Writer w(db, *t);
            QStringList texts;
            while (read.step()) {
                texts.clear();
                for (int i = 0; i < fields.size(); ++i)
                    texts << read.column(i + 1, true).toString();
                w.write(read.columnInt(0), texts);
            }
        }
        optimize(db);
    });
}

void FullTextIndex::flush(sqlite3* db) {
    SqliteStatement::inTransaction(db, [&] {
        for (const TableDef* t : {&Schema::diseases(), &Schema::plants()})
            if (tableExists(db, queueTableName(*t)) && tableExists(db, tableName(*t)))
                Writer(db, *t).flush();
    });
}

void FullTextIndex::optimize(sqlite3* db) {
    flush(db);
    for (const TableDef* t : {&Schema::diseases(), &Schema::plants()})
        for (const QString& fts : {tableName(*t), namesTableName(*t)})
            if (tableExists(db, fts))
                SqliteStatement::exec(db, QStringLiteral("INSERT INTO %1 (%1) VALUES ('optimize')")
                                              .arg(quoted(fts))
                                              .toUtf8()
                                              .constData());
}

FullTextIndex::Writer::Writer(sqlite3* db, const TableDef& table)
    : Writer([db](const QString& sql) { return std::make_unique<SqliteStatement>(db, sql); }, table, false,
             tableName(table), namesTableName(table), true) {}

FullTextIndex::Writer::Writer(sqlite3* db, const TableDef& table, const QString& index, const QString& names)
    : Writer([db](const QString& sql) { return std::make_unique<SqliteStatement>(db, sql); }, table, false,
             index, names, false) {}

FullTextIndex::Writer::Writer(Backend& backend, const TableDef& table)
    : Writer([&backend](const QString& sql) { return backend.prepare(sql); }, table,
             backend.engine() != Backend::Engine::Sqlite, tableName(table), namesTableName(table), true) {}

FullTextIndex::Writer::Writer(const Prepare& prepare, const TableDef& table, bool server,
                              const QString& index, const QString& names, bool queued)
    : prepare_(prepare), table_(table), names_(int(table.searchFields.size())), server_(server) {
    Q_ASSERT(textFields(table).size() - names_ < Slots);
    if (server) { // PgFullTextIndex: names lower-case, as the server spells them unquoted
        const QString lower = index.toLower();
        insert_ = prepare(QStringLiteral("INSERT INTO %1 (rowid, metin) VALUES (?1, CAST(?2 AS tsvector)) "
                                         "ON CONFLICT (rowid) DO UPDATE SET metin = excluded.metin")
                              .arg(lower));
        remove_ = prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(lower));
        return;
    }
    if (queued)
        queueTable_ = quoted(queueTableName(table));
    namesTable_ = names;
    insert_ = prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (rowid, ad, metin, ad_a, metin_a) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5)")
                          .arg(quoted(index)));
    remove_ = prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoted(index)));
    insertNames_ = prepare(
        QStringLiteral("INSERT OR REPLACE INTO %1 (rowid, ad, ad_a) VALUES (?1, ?2, ?3)").arg(quoted(names)));
}

BackendStatement& FullTextIndex::Writer::prepared(std::unique_ptr<BackendStatement>& s, const QString& sql) {
    if (!s)
        s = prepare_(sql);
    s->reset();
    return *s;
}

void FullTextIndex::Writer::writeRow(qint64 id, int slot, const QString& text, bool replacing) {
    const qint64 rowid = id * Slots + slot;
    if (server_ && !text.trimmed().isEmpty()) {
        insert_->reset();
        insert_->bindInt(1, rowid);
        insert_->bindText(2, PgFullTextIndex::vector(text));
        insert_->run();
        return;
    }
    const QString turkish = FullTextQuery::turkish(text), ascii = FullTextQuery::ascii(text);
    if (slot == 0 && insertNames_) { // the names' index keeps a row for every record, named or not
        insertNames_->reset();
        insertNames_->bindInt(1, id);
        insertNames_->bindText(2, turkish);
        insertNames_->bindText(3, ascii);
        insertNames_->run();
    }
    if (text.trimmed().isEmpty()) { // no words: no row
        if (replacing) {
            remove_->reset();
            remove_->bindInt(1, rowid);
            remove_->run();
        }
        return;
    }
    // The names in ad, ad_a (weighed more by the rank); any other field in metin, metin_a.
    const int column = slot == 0 ? 2 : 3;
    insert_->reset();
    insert_->bindInt(1, rowid);
    insert_->bindText(column, turkish);
    insert_->bindText(column + 2, ascii);
    insert_->run();
}

QString FullTextIndex::Writer::slotText(int slot, const QStringList& texts) const {
    // A line break keeps the last word of one name from joining the next.
    return slot == 0 ? texts.mid(0, names_).join(QLatin1Char('\n')) : texts.value(names_ + slot - 1);
}

void FullTextIndex::Writer::write(qint64 id, const QStringList& texts) {
    writeRow(id, 0, slotText(0, texts), false);
    for (int i = names_; i < texts.size(); ++i)
        writeRow(id, slotOf(table_, i), texts[i], false);
}

bool FullTextIndex::Writer::queue(qint64 rowid) {
    if (queueTable_.isEmpty())
        return false;
    if (!queue_) {
        try { // the row, listed at the change it makes, and the count of changes, in one statement
            queue_ = prepare_(
                QStringLiteral("INSERT INTO %1 (rowid, n) VALUES (?1, (SELECT n + 1 FROM %1 WHERE rowid = "
                               "0)), (0, 1) ON CONFLICT (rowid) DO UPDATE SET n = CASE WHEN rowid = 0 "
                               "THEN n + 1 ELSE excluded.n END")
                    .arg(queueTable_));
        } catch (const DatabaseError&) { // an older catalogue not opened by this version yet
            queueTable_.clear();
            return false;
        }
    }
    queue_->reset();
    queue_->bindInt(1, rowid);
    queue_->run();
    return true;
}

void FullTextIndex::Writer::write(qint64 id, const QStringList& texts, const QList<int>& changed) {
    QList<int> slots;
    for (int i : changed)
        if (i < texts.size() && !slots.contains(slotOf(table_, i)))
            slots << slotOf(table_, i);
    bool listed = false;
    for (int slot : slots) {
        if (!server_ && queue(id * Slots + slot)) {
            listed = true;
            continue;
        }
        writeRow(id, slot, slotText(slot, texts), true);
    }
    if (!listed)
        return;
    BackendStatement& count = prepared(queued_, QStringLiteral("SELECT count(*) FROM %1").arg(queueTable_));
    if (count.step() && count.columnInt(0) - 1 > QueuedRows)
        flush();
    count.reset();
}

bool FullTextIndex::Writer::writeFromRecord(qint64 rowid, bool replacing) {
    const QStringList fields = textFields(table_);
    QStringList cols;
    for (const QString& f : fields)
        cols << quoted(f);
    BackendStatement& read = prepared(record_, QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?1")
                                                   .arg(cols.join(QLatin1Char(',')), quoted(table_.name)));
    read.bindInt(1, recordOf(rowid));
    const bool present = read.step();
    QStringList texts;
    for (int i = 0; present && i < fields.size(); ++i)
        texts << read.column(i, true).toString();
    read.reset();
    if (present)
        writeRow(recordOf(rowid), slotOfRow(rowid), slotText(slotOfRow(rowid), texts), replacing);
    return present;
}

void FullTextIndex::Writer::flush() {
    if (server_ || queueTable_.isEmpty())
        return;
    std::vector<qint64> rows;
    BackendStatement& list = prepared(
        listed_, QStringLiteral("SELECT rowid FROM %1 WHERE rowid > 0 ORDER BY rowid").arg(queueTable_));
    while (list.step())
        rows.push_back(list.columnInt(0));
    list.reset();
    if (rows.empty())
        return;
    for (qint64 rowid : rows) {
        if (writeFromRecord(rowid, true))
            continue;
        // Deleted past the trigger: its rows go.
        remove_->reset();
        remove_->bindInt(1, rowid);
        remove_->run();
        if (slotOfRow(rowid) == 0) {
            BackendStatement& names = prepared(
                removeNames_, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoted(namesTable_)));
            names.bindInt(1, recordOf(rowid));
            names.run();
        }
    }
    BackendStatement& empty =
        prepared(unlist_, QStringLiteral("UPDATE %1 SET n = n + 1 WHERE rowid = 0").arg(queueTable_));
    empty.run();
    prepare_(QStringLiteral("DELETE FROM %1 WHERE rowid > 0").arg(queueTable_))->run();
}

void FullTextIndex::write(sqlite3* db, const TableDef& table, qint64 id, const QStringList& texts) {
    if (covers(table))
        Writer(db, table).write(id, texts);
}

void FullTextIndex::write(QSqlDatabase& db, const TableDef& table, qint64 id, const QStringList& texts) {
    write(handle(db), table, id, texts);
}

QList<const TableDef*> FullTextIndex::catalogues(Catalogue c) {
    switch (c) {
    case Catalogue::Diseases:
        return {&Schema::diseases()};
    case Catalogue::Plants:
        return {&Schema::plants()};
    case Catalogue::Both:
        break;
    }
    return {&Schema::diseases(), &Schema::plants()};
}

QList<FullTextIndex::Hit> FullTextIndex::search(sqlite3* db, const QString& typed, Catalogue catalogue,
                                                int limit, int rankedMatches, int rankedNames) {
    return FullTextSearch(db).search(typed, catalogue, limit, rankedMatches, rankedNames);
}

qint64 FullTextIndex::count(sqlite3* db, const QString& typed, Catalogue catalogue, qint64 cap) {
    return FullTextSearch(db).count(typed, catalogue, cap);
}

QList<FullTextIndex::Hit> FullTextIndex::search(Backend& backend, const QString& typed, Catalogue catalogue,
                                                int limit, int rankedMatches, int rankedNames) {
    return FullTextSearch(backend).search(typed, catalogue, limit, rankedMatches, rankedNames);
}

qint64 FullTextIndex::count(Backend& backend, const QString& typed, Catalogue catalogue, qint64 cap) {
    return FullTextSearch(backend).count(typed, catalogue, cap);
}
