#include "FullTextIndex.h"

#include "DatabaseError.h"
#include "FullTextSearch.h"
#include "PgFullTextIndex.h"
#include "RecordValues.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

using RecordValues::quoted;

namespace {
// Names weigh more than a word somewhere in a memo.
constexpr const char* RankFunction = "bm25(10.0, 1.0, 10.0, 1.0)";

bool tableExists(sqlite3* db, const QString& name) {
    SqliteStatement s(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1"));
    s.bindText(1, name);
    return s.step();
}

// names: the index of the names counts too.
bool indexExists(sqlite3* db, bool names = true) {
    for (const TableDef* t : {&Schema::diseases(), &Schema::plants()})
        if (!tableExists(db, FullTextIndex::tableName(*t)) ||
            (names && !tableExists(db, FullTextIndex::namesTableName(*t))))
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
// The delete trigger: a record deleted by any SQLite tool takes its index rows along.
QString triggerStatement(const TableDef& t) {
    const QString fts = FullTextIndex::tableName(t);
    return QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN "
                          "DELETE FROM %3 WHERE rowid BETWEEN old.Id * %5 AND old.Id * %5 + %6; "
                          "DELETE FROM %4 WHERE rowid = old.Id; END")
        .arg(quoted(fts + QStringLiteral("_sil")), quoted(t.name), quoted(fts),
             quoted(FullTextIndex::namesTableName(t)))
        .arg(FullTextIndex::Slots)
        .arg(FullTextIndex::Slots - 1);
}

// The small index of the names alone: a word found in most records is ranked among the names that hold it,
// and picking those out of the whole index would read every place the word occurs.
QStringList namesStatements(const TableDef& t) {
    const QString names = quoted(FullTextIndex::namesTableName(t));
    return {QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(ad, ad_a, "
                           "tokenize = 'unicode61 remove_diacritics 0', prefix = '2 3')")
                .arg(names),
            QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('automerge', 8)").arg(names)};
}

// A catalogue indexed before the names had their own index gets it from the names alone, which is quick
// beside remaking the whole index.
void addNamesIndex(sqlite3* db, const TableDef& t) {
    for (const QString& s :
         QStringList{QStringLiteral("DROP TRIGGER IF EXISTS %1")
                         .arg(quoted(FullTextIndex::tableName(t) + QStringLiteral("_sil")))} +
             namesStatements(t) + QStringList{triggerStatement(t)})
        SqliteStatement::exec(db, s.toUtf8().constData());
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
    // Diacritics stay: the columns hold the folded forms we want, the tokenizer only splits and keeps
    // them. Prefixes of two and three letters are indexed for the first keystrokes.
    return QStringList{
               QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(ad, metin, ad_a, metin_a, "
                              "tokenize = 'unicode61 remove_diacritics 0', prefix = '2 3')")
                   .arg(quoted(fts)),
               QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('rank', '%2')")
                   .arg(quoted(fts), QLatin1String(RankFunction)),
               // Every save writes a small segment, which merges rewrite once per level it climbs;
               // merging sixteen at a time rather than four climbs fewer levels: 13 to 17 pages per
               // save on 100,000 plants against 17 to 25 with eight (38 with four, when a record was
               // one row), for a few more segments for a search to look into.
               QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('automerge', 16)").arg(quoted(fts))} +
           namesStatements(t) + QStringList{triggerStatement(t)};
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
        for (const TableDef* t : {&Schema::diseases(), &Schema::plants()})
            if (!tableExists(db, namesTableName(*t)))
                addNamesIndex(db, *t);
        SqliteStatement::exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void FullTextIndex::rebuild(sqlite3* db) {
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (own)
        SqliteStatement::exec(db, "BEGIN IMMEDIATE");
    try {
        for (const TableDef* t : {&Schema::diseases(), &Schema::plants()}) {
            // Made anew rather than emptied: faster than deleting every row, and it mends a damaged index.
            // The index as an older version kept it goes too.
            QStringList drop;
            for (const QString& fts : {olderTableName(*t), tableName(*t)})
                drop << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoted(fts + QStringLiteral("_sil")))
                     << QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(fts));
            drop << QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(namesTableName(*t)));
            for (const QString& s : drop + createStatements(*t))
                SqliteStatement::exec(db, s.toUtf8().constData());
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
        if (own)
            SqliteStatement::exec(db, "COMMIT");
    } catch (...) {
        if (own)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void FullTextIndex::optimize(sqlite3* db) {
    for (const TableDef* t : {&Schema::diseases(), &Schema::plants()})
        for (const QString& fts : {tableName(*t), namesTableName(*t)})
            if (tableExists(db, fts))
                SqliteStatement::exec(db, QStringLiteral("INSERT INTO %1 (%1) VALUES ('optimize')")
                                              .arg(quoted(fts))
                                              .toUtf8()
                                              .constData());
}

FullTextIndex::Writer::Writer(sqlite3* db, const TableDef& table)
    : Writer([db](const QString& sql) { return std::make_unique<SqliteStatement>(db, sql); }, table, false) {}

FullTextIndex::Writer::Writer(Backend& backend, const TableDef& table)
    : Writer([&backend](const QString& sql) { return backend.prepare(sql); }, table,
             backend.engine() != Backend::Engine::Sqlite) {}

FullTextIndex::Writer::Writer(const Prepare& prepare, const TableDef& table, bool server)
    : table_(table), names_(int(table.searchFields.size())), server_(server) {
    Q_ASSERT(textFields(table).size() - names_ < Slots);
    if (server) { // PgFullTextIndex: names lower-case, as the server spells them unquoted
        const QString index = tableName(table).toLower();
        insert_ = prepare(QStringLiteral("INSERT INTO %1 (rowid, metin) VALUES (?1, CAST(?2 AS tsvector)) "
                                         "ON CONFLICT (rowid) DO UPDATE SET metin = excluded.metin")
                              .arg(index));
        remove_ = prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(index));
        return;
    }
    insert_ = prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (rowid, ad, metin, ad_a, metin_a) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5)")
                          .arg(quoted(tableName(table))));
    remove_ = prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoted(tableName(table))));
    insertNames_ = prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (rowid, ad, ad_a) VALUES (?1, ?2, ?3)")
                               .arg(quoted(namesTableName(table))));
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

void FullTextIndex::Writer::write(qint64 id, const QStringList& texts) {
    // A line break keeps the last word of one name from joining the next.
    writeRow(id, 0, texts.mid(0, names_).join(QLatin1Char('\n')), false);
    for (int i = names_; i < texts.size(); ++i)
        writeRow(id, slotOf(table_, i), texts[i], false);
}

void FullTextIndex::Writer::write(qint64 id, const QStringList& texts, const QList<int>& changed) {
    bool names = false;
    for (int i : changed) {
        if (i < names_)
            names = true;
        else if (i < texts.size())
            writeRow(id, slotOf(table_, i), texts[i], true);
    }
    if (names)
        writeRow(id, 0, texts.mid(0, names_).join(QLatin1Char('\n')), true);
}

void FullTextIndex::write(sqlite3* db, const TableDef& table, qint64 id, const QStringList& texts) {
    if (covers(table))
        Writer(db, table).write(id, texts);
}

void FullTextIndex::write(QSqlDatabase& db, const TableDef& table, qint64 id, const QStringList& texts) {
    write(handle(db), table, id, texts);
}

void FullTextIndex::remove(sqlite3* db, const TableDef& table, qint64 id) {
    if (!covers(table))
        return;
    SqliteStatement rows(
        db, QStringLiteral("DELETE FROM %1 WHERE rowid BETWEEN ?1 AND ?2").arg(quoted(tableName(table))));
    rows.bindInt(1, id * Slots);
    rows.bindInt(2, id * Slots + Slots - 1);
    rows.run();
    SqliteStatement names(
        db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoted(namesTableName(table))));
    names.bindInt(1, id);
    names.run();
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
