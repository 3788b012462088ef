#include "Schema.h"

#include "DatabaseError.h"
#include "FullTextIndex.h"
#include "TurkishText.h"

#include <QSqlError>
#include <QSqlQuery>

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

const FieldDef* TableDef::field(const QString& n) const {
    for (const auto& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

namespace {
FieldDef id() {
    return {QStringLiteral("Id"), FieldType::AutoInc, 0};
}
FieldDef text(const char* n, int size) {
    return {QString::fromLatin1(n), FieldType::Text, size};
}
FieldDef memo(const char* n) {
    return {QString::fromLatin1(n), FieldType::Memo, 0};
}
FieldDef date(const char* n) {
    return {QString::fromLatin1(n), FieldType::DateTime, 0};
}

void exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text());
}
} // namespace

const TableDef& Schema::users() {
    // Pass holds an Argon2id hash string, which needs up to 128 characters.
    static const TableDef t{
        QStringLiteral("Kullanici"),
        {id(), text("User", 50), text("Pass", 128), text("Message", 200), text("Online", 50), date("Date")},
        {}};
    return t;
}

const TableDef& Schema::diseases() {
    static const TableDef t{QStringLiteral("Hastalik"),
                            {id(), text("GenelAdi", 255), date("Tarih"), text("LatinceAdi", 200),
                             memo("Formuller"), memo("HSekli"), memo("Usekli"), memo("Uyari")},
                            {QStringLiteral("GenelAdi"), QStringLiteral("LatinceAdi")}};
    return t;
}

const TableDef& Schema::plants() {
    static const TableDef t{
        QStringLiteral("Bitkiler"),
        {id(),
         date("Tarih"),
         text("GenelAdi", 100),
         text("LatinceAdi", 200),
         text("YerelAdi", 200),
         memo("Bilesenleri"),
         memo("Faydalari"),
         memo("Kullanilis"),
         memo("Ohastalik"),
         memo("ToplamaYeri"),
         {QStringLiteral("Resim"), FieldType::Blob, 0},
         text("Notlar", 200)},
        {QStringLiteral("GenelAdi"), QStringLiteral("LatinceAdi"), QStringLiteral("YerelAdi")}};
    return t;
}

const QList<const TableDef*>& Schema::tables() {
    static const QList<const TableDef*> all{&users(), &diseases(), &plants()};
    return all;
}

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
        out << QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(t->name, cols.join(QStringLiteral(", ")));
        if (t->searchFields.isEmpty())
            continue;
        // Folded name keys live beside the table, so the table keeps exactly its declared fields.
        const QString st = t->searchTable();
        QStringList keyCols{QStringLiteral("Id INTEGER PRIMARY KEY")};
        for (const auto& f : t->searchFields)
            keyCols << QStringLiteral("\"%1\" TEXT").arg(f);
        out << QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(st, keyCols.join(QStringLiteral(", ")));
        for (const auto& f : t->searchFields)
            out << QStringLiteral("CREATE INDEX \"%1_%2\" ON \"%1\" (\"%2\")").arg(st, f);
        out << QStringLiteral("CREATE TRIGGER \"%1_sil\" AFTER DELETE ON \"%2\" BEGIN "
                              "DELETE FROM \"%1\" WHERE Id = old.Id; END")
                   .arg(st, t->name);
    }
    out << FullTextIndex::createStatements();
    return out;
}

void Schema::create(QSqlDatabase& db) {
    if (!db.transaction())
        throw DatabaseError(db.lastError().text());
    try {
        for (const auto& s : createStatements())
            exec(db, s);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw DatabaseError(db.lastError().text());
}

void Schema::writeSearchKeys(QSqlDatabase& db, const TableDef& table, qint64 id, const QStringList& names) {
    if (table.searchFields.isEmpty())
        return;
    QStringList cols{QStringLiteral("Id")}, marks{QStringLiteral("?")};
    for (const auto& f : table.searchFields) {
        cols << QStringLiteral("\"%1\"").arg(f);
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO \"%1\" (%2) VALUES (%3)")
                  .arg(table.searchTable(), cols.join(','), marks.join(',')));
    q.addBindValue(id);
    for (int i = 0; i < table.searchFields.size(); ++i)
        q.addBindValue(TurkishText::fold(names.value(i)));
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
}
