/*
 * Defines the catalogue's three tables as static TableDef values and turns them into the SQL that
 * creates an empty catalogue. createStatements walks tables() in order and emits each table. For a
 * table with search fields it then adds a side table of folded keys, with its indexes and delete
 * trigger. Last come the statements of the full-text index, history and kept counts. create runs
 * all of these plus the key-format mark in one transaction. handle extracts the raw SQLite pointer
 * from a Qt connection, and writeSearchKeys uses it to write one row's keys through a short-lived
 * SqliteBackend.
 */
#include "Schema.h"

#include "DatabaseError.h"
#include "DerivedKeys.h"
#include "FullTextIndex.h"
#include "History.h"
#include "ResultCounts.h"
#include "SearchKeyFormat.h"
#include "SqliteBackend.h"
#include "TurkishText.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

// Text takes its declared size, so text("User", 50, ...) becomes VARCHAR(50); an enum value
// outside these cases yields an empty string.
QString FieldDef::sqlType() const {
    switch (type) {
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER");
    case FieldType::Text:
        return QStringLiteral("VARCHAR(%1)").arg(size);
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    }
    return {};
}

// Returns a pointer into fields, valid as long as this TableDef lives; for the Schema tables that
// is the whole run, since they are function-local statics.
const FieldDef* TableDef::field(const QString& n) const {
    for (const auto& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

namespace {
FieldDef id() {
    return {QStringLiteral("Id"), FieldType::AutoInc, 0, QStringLiteral("Id")};
}
FieldDef text(const char* n, int size, const char* label) {
    return {QString::fromLatin1(n), FieldType::Text, size, QString::fromUtf8(label)};
}
FieldDef memo(const char* n, const char* label) {
    return {QString::fromLatin1(n), FieldType::Memo, 0, QString::fromUtf8(label)};
}
// Every date field gets the same label, whatever its column name.
FieldDef date(const char* n) {
    return {QString::fromLatin1(n), FieldType::DateTime, 0, QStringLiteral("Tarih")};
}

// A failing statement throws with the engine's text as details, which lets create roll back the
// whole batch.
void exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError(QStringLiteral("Katalog tabloları oluşturulamadı"), q.lastError().text());
}
} // namespace

const TableDef& Schema::users() {
    // Pass holds an Argon2id hash string, which needs up to 128 characters.
    static const TableDef t{QStringLiteral("Kullanici"),
                            {id(), text("User", 50, "Kullanıcı"), text("Pass", 128, "Parola"),
                             text("Message", 200, "Mesaj"), text("Online", 50, "Çevrimiçi"), date("Date")},
                            {}};
    return t;
}

const TableDef& Schema::diseases() {
    static const TableDef t{QStringLiteral("Hastalik"),
                            {id(), text("GenelAdi", 255, "Genel Adı"), date("Tarih"),
                             text("LatinceAdi", 200, "Latince Adı"), memo("Formuller", "Tanımı - Makaleler"),
                             memo("HSekli", "Faydalı Droglar - Formüller"), memo("Usekli", "Uyarılar"),
                             memo("Uyari", "Notlar")},
                            {QStringLiteral("GenelAdi"), QStringLiteral("LatinceAdi")}};
    return t;
}

const TableDef& Schema::plants() {
    static const TableDef t{
        QStringLiteral("Bitkiler"),
        {id(),
         date("Tarih"),
         text("GenelAdi", 100, "Genel Adı"),
         text("LatinceAdi", 200, "Latince Adı"),
         text("YerelAdi", 200, "Yerel Adları"),
         memo("Bilesenleri", "Özellikleri"),
         memo("Faydalari", "Endiksiyonları - Faydaları"),
         memo("Kullanilis", "Hazırlanışı"),
         memo("Ohastalik", "Önerilen Hastalıklar"),
         memo("ToplamaYeri", "Toplama Zamanı ve Bulunduğu Yerler"),
         {QStringLiteral("Resim"), FieldType::Blob, 0, QStringLiteral("Resim")},
         text("Notlar", 200, "Notlar")},
        {QStringLiteral("GenelAdi"), QStringLiteral("LatinceAdi"), QStringLiteral("YerelAdi")}};
    return t;
}

// Built once on first call; this order is the order in which createStatements emits the tables.
const QList<const TableDef*>& Schema::tables() {
    static const QList<const TableDef*> all{&users(), &diseases(), &plants()};
    return all;
}

// Returns nullptr for a name no table has; matching ignores case, so "bitkiler" finds Bitkiler.
const TableDef* Schema::table(const QString& name) {
    for (const TableDef* t : tables())
        if (t->name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

QStringList Schema::createStatements() {
    QStringList out;
    for (const TableDef* t : tables()) {
        QStringList cols;
        for (const auto& f : t->fields) {
            // AutoInc becomes the rowid alias with AUTOINCREMENT, so ids of deleted rows are not
            // handed out again. For Text, the two-argument arg fills %1 and %2 and the following
            // arg(f.size) fills the remaining %3, so User gives "User" VARCHAR(50) CHECK
            // (length("User") <= 50).
            if (f.type == FieldType::AutoInc)
                cols << QStringLiteral("\"%1\" INTEGER PRIMARY KEY AUTOINCREMENT").arg(f.name);
            else if (f.type == FieldType::Text)
                // The database refuses an over-long value too, whatever wrote it.
                cols << QStringLiteral("\"%1\" %2 CHECK (length(\"%1\") <= %3)")
                            .arg(f.name, f.sqlType())
                            .arg(f.size);
            else
                cols << QStringLiteral("\"%1\" %2").arg(f.name, f.sqlType());
        }
        // Table and column names are double-quoted so they are always read as identifiers,
        // whatever their spelling.
        out << QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(t->name, cols.join(QStringLiteral(", ")));
        if (t->searchFields.isEmpty())
            continue;
        // Folded name keys live beside the table, so the table keeps exactly its declared fields.
        const QString st = t->searchTable();
        // For Hastalik this gives HastalikArama (Id INTEGER PRIMARY KEY, "GenelAdi" TEXT,
        // "LatinceAdi" TEXT); a key row shares its Id with the main row it belongs to.
        QStringList keyCols{QStringLiteral("Id INTEGER PRIMARY KEY")};
        for (const auto& f : t->searchFields)
            keyCols << QStringLiteral("\"%1\" TEXT").arg(f);
        out << QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(st, keyCols.join(QStringLiteral(", ")));
        // One index per key column, named after the side table and the column, for example
        // HastalikArama_GenelAdi.
        for (const auto& f : t->searchFields)
            out << QStringLiteral("CREATE INDEX \"%1_%2\" ON \"%1\" (\"%2\")").arg(st, f);
        // The trigger removes a row's keys when the row itself is deleted, so the side table keeps
        // no keys for an Id that is gone; the trigger handles deletes only.
        out << QStringLiteral("CREATE TRIGGER \"%1_sil\" AFTER DELETE ON \"%2\" BEGIN "
                              "DELETE FROM \"%1\" WHERE Id = old.Id; END")
                   .arg(st, t->name);
    }
    // The other modules' statements are appended after all catalogue tables and their key tables.
    out << FullTextIndex::createStatements();
    out << History::createStatements();
    out << ResultCounts::createStatements();
    return out;
}

void Schema::create(QSqlDatabase& db) {
    if (!db.transaction())
        throw DatabaseError(QStringLiteral("Katalog tabloları oluşturulamadı"), db.lastError().text());
    try {
        for (const auto& s : createStatements())
            exec(db, s);
        // The key-format mark runs inside the same transaction, so a catalogue is marked current
        // only when all of its tables were created, and SearchKeyFormat::ensure then finds nothing
        // to rewrite.
        exec(db, QString::fromLatin1(SearchKeyFormat::markStatement()));
    } catch (...) {
        // Any exception, not only DatabaseError, undoes every statement already run before it is
        // rethrown.
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw DatabaseError(QStringLiteral("Katalog tabloları oluşturulamadı"), db.lastError().text());
}

sqlite3* Schema::handle(QSqlDatabase& db) {
    // A closed connection gives an invalid QVariant, whose type name fails the comparison below. A
    // driver other than SQLite stores another type name. An open SQLite driver whose pointer is
    // null is refused as well.
    const QVariant v = db.isOpen() ? db.driver()->handle() : QVariant();
    if (qstrcmp(v.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3* const*>(v.data()))
        throw DatabaseError(QStringLiteral("Katalog SQLite bağlantısı açık değil"));
    return *static_cast<sqlite3* const*>(v.data());
}

void Schema::writeSearchKeys(QSqlDatabase& db, const TableDef& table, qint64 id, const QStringList& names) {
    // The backend wraps the handle only for this call and does not own it; its kept statements are
    // finalized when it goes out of scope at the end of the function.
    SqliteBackend backend(handle(db));
    DerivedKeys(backend, table).write(id, names);
}
