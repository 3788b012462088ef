#include "ServerCopy.h"

#include "DatabaseError.h"
#include "FullTextIndex.h"
#include "PgBackend.h"
#include "PgFullTextIndex.h"
#include "PgSchema.h"
#include "SqliteStatement.h"

#include <QStringList>
#include <sqlite3.h>

namespace {
constexpr int PageRows = 200;

QString sqliteName(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The SELECT and INSERT of one table on both sides, over the server's columns of it.
struct TableSql {
    QString select, insert;
};

TableSql statements(const PgBackend& server, const QString& table, const QStringList& columns,
                    bool toServer) {
    QStringList onServer, inFile, marks;
    for (const QString& c : columns) {
        onServer << server.quote(c);
        inFile << sqliteName(c);
        marks << QStringLiteral("?");
    }
    const QString serverCols = onServer.join(QLatin1Char(',')), fileCols = inFile.join(QLatin1Char(','));
    const QString serverTable = server.quote(table), fileTable = sqliteName(table);
    // In Id order (the first column), so a copy lists its rows as the original does.
    if (toServer)
        return {
            QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(fileCols, fileTable),
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(serverTable, serverCols, marks.join(','))};
    return {QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(serverCols, serverTable),
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(fileTable, fileCols, marks.join(','))};
}

// Every row of read into write, value for value (numbers as numbers, text as text, pictures as bytes).
template <typename Read, typename Write>
qint64 copyRows(Read& read, Write& write, int columns, const QString& table, QVariant* lastKey = nullptr) {
    qint64 rows = 0;
    while (read.step()) {
        if (lastKey)
            *lastKey = read.column(0, false);
        write.reset();
        for (int i = 0; i < columns; ++i)
            write.bind(i + 1, read.column(i, false));
        try {
            write.run();
        } catch (const DatabaseError& e) {
            throw DatabaseError(QStringLiteral("%1 tablosunun %2 numaralı kaydı kopyalanamadı: %3")
                                    .arg(table, read.column(0, true).toString(), e.message()),
                                e.details());
        }
        ++rows;
    }
    return rows;
}
} // namespace

ServerCopy::Rows ServerCopy::push(sqlite3* source, PgBackend& server) {
    Rows rows;
    SqliteStatement::exec(source, "BEGIN"); // one snapshot of the file for the whole copy
    try {
        WriteTransaction t(server);
        const bool created = !PgSchema::isCatalogue(server);
        if (created)
            PgSchema::create(server);
        // Tables made here are this transaction's own: their counting triggers are left out while
        // copying (a trigger call per row and prefix), and the counts are made once at the end.
        if (created)
            PgSchema::setCounting(server, false);
        // Another push into the same database waits here instead of mixing its rows with these.
        server.exec(QStringLiteral("LOCK TABLE kullanici, hastalik, bitkiler IN EXCLUSIVE MODE"));
        if (!PgSchema::isEmpty(server))
            throw DatabaseError(
                QStringLiteral("Sunucudaki katalog boş değil; var olan bir katalogun üzerine "
                               "kopyalanmaz, hiçbir şey yazılmadı. Boş bir veritabanı verin "
                               "(createdb) ya da sunucudaki kataloğu önce kendiniz kaldırın"));
        for (const QString& table : PgSchema::copiedTables()) {
            const QStringList columns = server.columns(table);
            const TableSql sql = statements(server, table, columns, true);
            SqliteStatement read(source, sql.select);
            auto write = server.prepare(sql.insert);
            rows[table] = copyRows(read, *write, int(columns.size()), table);
        }
        if (created) {
            PgSchema::setCounting(server, true);
            PgSchema::recount(server);
        }
        // The server's full-text index from the copied texts (made here too when the catalogue predates it).
        PgFullTextIndex::rebuild(server);
        PgSchema::setIdentities(server);
        t.commit();
    } catch (...) {
        sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    SqliteStatement::exec(source, "COMMIT");
    return rows;
}

ServerCopy::Rows ServerCopy::pull(PgBackend& server, sqlite3* target) {
    if (!PgSchema::isCatalogue(server))
        throw DatabaseError(
            QStringLiteral("Sunucudaki veritabanında Kelvora kataloğu yok (Kullanici, Hastalik, "
                           "Bitkiler tabloları). Bağlantının doğru veritabanını gösterdiğini "
                           "denetleyin"));
    Rows rows;
    server.beginRead(); // one consistent snapshot while other desks go on saving
    try {
        for (const QString& table : PgSchema::copiedTables()) {
            const QStringList columns = server.columns(table);
            const TableSql sql = statements(server, table, columns, false);
            // A server result arrives whole: a page at a time after the last key read keeps memory
            // bounded (pictures included) whatever the catalogue's size.
            const QString key = server.quote(columns.first());
            auto firstPage = server.prepare(sql.select + QStringLiteral(" LIMIT %1").arg(PageRows));
            auto nextPage =
                server.prepare(QString(sql.select)
                                   .replace(QStringLiteral(" ORDER BY 1"),
                                            QStringLiteral(" WHERE %1 > ?1 ORDER BY 1").arg(key)) +
                               QStringLiteral(" LIMIT %1").arg(PageRows));
            SqliteStatement write(target, sql.insert);
            BackendStatement* page = firstPage.get();
            QVariant last;
            for (;;) {
                const qint64 n = copyRows(*page, write, int(columns.size()), table, &last);
                rows[table] += n;
                if (n < PageRows)
                    break;
                nextPage->reset();
                nextPage->bind(1, last);
                page = nextPage.get();
            }
        }
    } catch (...) {
        server.endRead();
        throw;
    }
    server.endRead();
    FullTextIndex::rebuild(target);
    return rows;
}
