/*
 * Builds server test fixtures on the shared PgCluster. The first fixture makes one empty catalogue
 * database with PgSchema, and every fixture then copies it as a fresh database, opens its own
 * PgBackend on the copy and writes the connection string into its temporary folder through
 * ServerSettings. Failures are kept in error_ instead of being thrown to the test. Records go in
 * through RecordWriter, so the derived data matches any writer's, and value and count read back
 * over the fixture's own connection.
 */
#include "ServerCatalogue.h"

#include "CatalogueRecords.h"
#include "DatabaseError.h"
#include "History.h"
#include "PgBackend.h"
#include "PgCluster.h"
#include "PgSchema.h"
#include "RecordWriter.h"
#include "Schema.h"
#include "ServerSettings.h"

#include <QDir>
#include <QRegularExpression>

namespace {
QString databaseOf(const QString& conninfo) {
    static const QRegularExpression name(QStringLiteral("dbname=(\\S+)"));
    return name.match(conninfo).captured(1);
}

// An empty catalogue made once in this program and copied for every fixture: a copy takes a third less
// time than making the tables, functions and triggers anew. Empty until made; throws DatabaseError.
const QString& emptyCatalogue(PgCluster& cluster) {
    // Holds the template's database name for the rest of the program; it stays empty if making the
    // template throws, so a later fixture tries again with a new database.
    static QString made;
    if (!made.isEmpty())
        return made;
    const QString conninfo = cluster.freshDatabase();
    if (conninfo.isEmpty())
        throw DatabaseError(cluster.error());
    {
        PgBackend b(conninfo);
        b.open();
        PgSchema::create(b);
    } // no session may stay on a database being copied
    made = databaseOf(conninfo);
    return made;
}
} // namespace

ServerCatalogue::ServerCatalogue(bool enter) {
    PgCluster& cluster = PgCluster::shared();
    if (!cluster.ok()) {
        error_ = cluster.error();
        return;
    }
    try {
        // The template's name is passed as the TEMPLATE of CREATE DATABASE, so the copy starts
        // with the template's schema.
        conninfo_ = cluster.freshDatabase(emptyCatalogue(cluster));
        if (conninfo_.isEmpty())
            throw DatabaseError(cluster.error());
        backend_ = std::make_unique<PgBackend>(conninfo_);
        backend_->open();
        ServerSettings::write(dir_.path(), conninfo_);
    } catch (const DatabaseError& e) {
        error_ = e.message() + QLatin1Char(' ') + e.details();
        return;
    }
    // The directory is changed only after every step above succeeded, so a failed fixture leaves
    // the current directory alone and its destructor restores nothing.
    if (enter) {
        oldCwd_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
}

ServerCatalogue::~ServerCatalogue() {
    if (!oldCwd_.isEmpty())
        QDir::setCurrent(oldCwd_);
}

QString ServerCatalogue::database() const {
    return databaseOf(conninfo_);
}

qint64 ServerCatalogue::insert(const QString& table, const QVariantMap& values) {
    const TableDef& t = *Schema::table(table);
    QVariantList record;
    for (const FieldDef& f : t.fields) {
        const QVariant v = values.value(f.name);
        // A null text is NULL, as TestCatalogue stores it.
        record << (v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant() : v);
    }
    const qint64 id = RecordWriter(*backend_, t).insert(record).value(0).toLongLong();
    if (History::covers(t)) {
        // Written by another program: not this session's to undo.
        const auto q = [this](const char* name) { return backend_->quote(QString::fromLatin1(name)); };
        // Among the Gecmis rows for this Tablo and KayitId, the one with the highest Id is taken
        // as the entry the writer just added, and its Oturum column is overwritten with the label
        // ServerCatalogue.
        auto s = backend_->prepare(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %3 = (SELECT max(%3) FROM %1 "
                                                  "WHERE %4 = ?2 AND %5 = ?3)")
                                       .arg(q("Gecmis"), q("Oturum"), q("Id"), q("Tablo"), q("KayitId")));
        s->bindText(1, QStringLiteral("ServerCatalogue"));
        s->bindText(2, t.name);
        s->bindInt(3, id);
        s->run();
    }
    return id;
}

qint64 ServerCatalogue::plant(const QString& genelAdi, const QString& latinceAdi, const QString& yerelAdi) {
    return insert(Schema::plants().name, CatalogueRecords::plant(genelAdi, latinceAdi, yerelAdi));
}

qint64 ServerCatalogue::disease(const QString& genelAdi, const QString& latinceAdi) {
    return insert(Schema::diseases().name, CatalogueRecords::disease(genelAdi, latinceAdi));
}

qint64 ServerCatalogue::user(const QString& name, const QString& password) {
    return insert(Schema::users().name, CatalogueRecords::user(name, password));
}

QVariant ServerCatalogue::value(const QString& table, qint64 id, const QString& field) {
    auto s = backend_->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?1")
                                   .arg(backend_->quote(field), backend_->quote(table)));
    s->bindInt(1, id);
    return s->step() ? s->column(0, false) : QVariant(); // as stored: text as text, a picture as bytes
}

qint64 ServerCatalogue::count(const QString& table) {
    auto s = backend_->prepare(QStringLiteral("SELECT count(*) FROM %1").arg(backend_->quote(table)));
    // Gives -1 when the query returns no row.
    return s->step() ? s->columnInt(0) : -1;
}
