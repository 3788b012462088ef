/*
 * Builds a SQLite catalogue for one test in a temporary folder over its own Qt SQL connection,
 * registers it with CatalogueFiles while it lives, and inserts or reads rows directly with SQL.
 * Inserted rows get their full-text texts or search keys through DerivedKeys or
 * Schema::writeSearchKeys. The destructor restores the directory, closes and unregisters the file
 * and drops the connection.
 */
#include "TestCatalogue.h"

#include "DerivedKeys.h"
#include "FullTextIndex.h"

#include "CatalogueFiles.h"
#include "CatalogueRecords.h"
#include "DatabaseError.h"
#include "Schema.h"
#include "SqliteBackend.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

TestCatalogue::TestCatalogue(bool enter) {
    // A UUID in the name keeps the connections of several live catalogues apart in Qt's connection
    // registry.
    connName_ = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName_);
    db_.setDatabaseName(path());
    if (!db_.open())
        throw DatabaseError(db_.lastError().text());
    CatalogueFiles::opened(path()); // an engine connection of this process, like the program's own
    Schema::create(db_);
    // Tests fill catalogues row by row: without a sync per row that takes microseconds, not tens of ms.
    QSqlQuery(db_).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    QSqlQuery(db_).exec(QStringLiteral("PRAGMA synchronous=OFF"));
    if (enter) {
        oldCwd_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
}

TestCatalogue::~TestCatalogue() {
    if (!oldCwd_.isEmpty())
        QDir::setCurrent(oldCwd_);
    db_.close();
    CatalogueFiles::closed(path());
    // The handle is dropped before removeDatabase, since Qt warns when a QSqlDatabase still refers
    // to the connection being removed.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connName_);
}

QString TestCatalogue::path() const {
    return dir_.filePath(QStringLiteral("DATA.tnv"));
}

qint64 TestCatalogue::insert(const QString& table, const QVariantMap& values) {
    // Null for an unknown table; the row is then inserted without any keys.
    const TableDef* t = Schema::table(table);
    QStringList names, marks;
    // Columns follow the map's sorted key order and the second loop binds in that same order, e.g.
    // {GenelAdi: "Gül", LatinceAdi: "Rosa"} gives (GenelAdi,LatinceAdi) VALUES (?,?).
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')));
    for (auto it = values.begin(); it != values.end(); ++it)
        q.addBindValue(it.value());
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    const qint64 id = q.lastInsertId().toLongLong();
    // Written as every writer writes them: through the one keeper.
    if (t && FullTextIndex::covers(*t)) {
        QStringList texts;
        for (const auto& f : FullTextIndex::textFields(*t))
            texts << values.value(f).toString();
        // The temporary backend wraps this connection's own handle, so the keys are written on the
        // same connection.
        SqliteBackend backend(Schema::handle(db_));
        DerivedKeys(backend, *t).writeTexts(id, texts);
    } else if (t && !t->searchFields.isEmpty()) {
        QStringList keys;
        for (const auto& f : t->searchFields)
            keys << values.value(f).toString();
        Schema::writeSearchKeys(db_, *t, id, keys);
    }
    return id;
}

qint64 TestCatalogue::plant(const QString& genelAdi, const QString& latinceAdi, const QString& yerelAdi) {
    return insert(Schema::plants().name, CatalogueRecords::plant(genelAdi, latinceAdi, yerelAdi));
}

qint64 TestCatalogue::disease(const QString& genelAdi, const QString& latinceAdi) {
    return insert(Schema::diseases().name, CatalogueRecords::disease(genelAdi, latinceAdi));
}

qint64 TestCatalogue::user(const QString& name, const QString& password) {
    return insert(Schema::users().name, CatalogueRecords::user(name, password));
}

int TestCatalogue::count(const QString& table) {
    QSqlQuery q(db_);
    q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return q.next() ? q.value(0).toInt() : -1;
}

QVariant TestCatalogue::value(const QString& table, qint64 id, const QString& field) {
    QSqlQuery q(db_);
    // Only the field is quoted; the table name goes in as given.
    q.prepare(QStringLiteral("SELECT \"%1\" FROM %2 WHERE Id = ?").arg(field, table));
    q.addBindValue(id);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}
