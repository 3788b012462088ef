/*
 * Wraps one prepared SQLite statement: it binds Qt values, steps, reads columns as QVariants, and
 * turns engine failures into Turkish DatabaseErrors. A statement owns its handle and finalizes it
 * unless a StatementCache was attached, through the kept constructor or keepIn. An attached cache
 * gets the handle back under its SQL text on release, or the handle is finalized once the cache is
 * gone. The static exec and inTransaction helpers run plain SQL on a raw handle with the same
 * error translation.
 */
#include "SqliteStatement.h"

#include "DatabaseError.h"
#include "StatementCache.h"

#include <QDateTime>
#include <sqlite3.h>
#include <utility>

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) : db_(db) {
    // A null handle means no catalogue is open, and this is reported before SQLite is called.
    if (!db)
        throw DatabaseError(QStringLiteral("Katalog açık değil. Programı DATA.tnv dosyasının bulunduğu "
                                           "klasörde yeniden başlatın"));
    const QByteArray utf8 = sql.toUtf8();
    // The byte length is passed so SQLite need not search for the terminator; a failed prepare
    // throws from the constructor, so no destructor runs for this object.
    if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr) != SQLITE_OK)
        raise();
}

// Takes a handle already prepared for sql from the cache; release hands it back under the same
// text.
SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* kept, std::weak_ptr<StatementCache> cache,
                                 QString sql)
    : db_(db), stmt_(kept), cache_(std::move(cache)), sql_(std::move(sql)) {}

SqliteStatement::~SqliteStatement() {
    release();
}

void SqliteStatement::keepIn(std::weak_ptr<StatementCache> cache, QString sql) {
    cache_ = std::move(cache);
    sql_ = std::move(sql);
}

// The weak pointer lets a statement outlive its cache: while the cache lives it gets the handle
// back, afterwards the handle is finalized here. Clearing stmt_ makes a second call do nothing.
void SqliteStatement::release() noexcept {
    if (!stmt_)
        return;
    if (const std::shared_ptr<StatementCache> cache = cache_.lock())
        cache->give(sql_, stmt_);
    else
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

// The source is left with no handle and no cache, so its destructor releases nothing.
SqliteStatement::SqliteStatement(SqliteStatement&& o) noexcept
    : db_(std::exchange(o.db_, nullptr)), stmt_(std::exchange(o.stmt_, nullptr)), cache_(std::move(o.cache_)),
      sql_(std::move(o.sql_)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& o) noexcept {
    if (this != &o) {
        // The handle this object held is given back or finalized before the other one is taken
        // over.
        release();
        db_ = std::exchange(o.db_, nullptr);
        stmt_ = std::exchange(o.stmt_, nullptr);
        cache_ = std::move(o.cache_);
        sql_ = std::move(o.sql_);
    }
    return *this;
}

DatabaseError SqliteStatement::engineError(sqlite3* db) {
    // Without a handle there is no error state to read, so the code becomes SQLITE_MISUSE.
    return engineError(db, db ? sqlite3_extended_errcode(db) : SQLITE_MISUSE);
}

// Says in Turkish what happened and what to do; the engine's own words go to the details only.
DatabaseError SqliteStatement::engineError(sqlite3* db, int code) {
    QString file = QStringLiteral("DATA.tnv");
    // Only the last path segment is shown; an empty or missing main filename, as for an in-memory
    // database, keeps the default name.
    if (const char* path = db ? sqlite3_db_filename(db, "main") : nullptr; path && *path)
        file = QString::fromUtf8(path).section(QLatin1Char('/'), -1);
    const QString details =
        QStringLiteral("SQLite: %1 (%2)")
            .arg(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code)))
            .arg(code);
    QString text;
    // The low byte drops the extended part of the code: SQLITE_BUSY_SNAPSHOT (517) masks to 5,
    // which is SQLITE_BUSY, and gets the busy message.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("%1 şu anda başka bir Kelvora ya da başka bir program tarafından kullanılıyor; "
                              "bir süre beklendi ama sıra gelmedi. Hiçbir şey yazılmadı ve yazdıklarınız "
                              "duruyor: o program işini bitirince yeniden deneyin")
                   .arg(file);
        break;
    case SQLITE_READONLY:
        text = QStringLiteral("%1 dosyasına yazılamıyor: dosya ya da klasörü salt okunur. Yazma iznini "
                              "denetleyip yeniden deneyin; yazdıklarınız duruyor")
                   .arg(file);
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        text = QStringLiteral("%1 dosyası bozuk. \"kelvora-db check\" ile denetleyin ya da yedeğinizden "
                              "geri yükleyin")
                   .arg(file);
        break;
    case SQLITE_FULL:
        text = QStringLiteral("Diskte yer kalmadı; %1 yazılamadı. Yer açıp yeniden deneyin; yazdıklarınız "
                              "duruyor")
                   .arg(file);
        break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        text = QStringLiteral("%1 okunurken ya da yazılırken bir disk hatası oluştu. Diski ve dosyayı "
                              "denetleyip yeniden deneyin")
                   .arg(file);
        break;
    case SQLITE_CONSTRAINT:
        text =
            QStringLiteral("Kayıt %1 dosyasının bir kuralına uymadığı için yazılmadı (örneğin bir alan çok "
                           "uzun). Değeri düzeltip yeniden deneyin")
                .arg(file);
        break;
    default:
        text = QStringLiteral("%1 üzerinde beklenmeyen bir veritabanı hatası oluştu. Ayrıntılar aşağıda; "
                              "sorun sürerse \"kelvora-db check\" ile dosyayı denetleyin")
                   .arg(file);
        break;
    }
    return DatabaseError(text, details);
}

void SqliteStatement::raise() const {
    throw engineError(db_);
}

void SqliteStatement::reset() {
    // Bindings are cleared too, so a reused statement starts with every parameter NULL instead of
    // keeping the last values; neither call's result is checked.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void SqliteStatement::bindText(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is freed when the function returns.
    if (sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        raise();
}

void SqliteStatement::bindInt(int index, qint64 value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        raise();
}

void SqliteStatement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    // An invalid QVariant and a typed null both bind as NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray b = value.toByteArray();
        // A zero-length picture is a value, not a null: bind it as an empty blob.
        rc = b.isEmpty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                         : sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()),
                                               SQLITE_TRANSIENT);
    } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
               value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt) {
        // Signed and unsigned Qt integers all go through toLongLong into a 64-bit integer.
        rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
    } else if (value.typeId() == QMetaType::Double) {
        rc = sqlite3_bind_double(stmt_, index, value.toDouble());
    } else if (value.typeId() == QMetaType::QDateTime) {
        // Dates are stored as text in yyyy-MM-dd HH:mm:ss form, and any other type as its toString
        // text; bindText raises on its own failure, so rc stays SQLITE_OK on these two paths.
        bindText(index, value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    } else {
        bindText(index, value.toString());
    }
    if (rc != SQLITE_OK)
        raise();
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error is built before sqlite3_reset so it reports the failing step's code and message;
    // the reset then leaves the statement ready to run again.
    const DatabaseError why = engineError(db_, sqlite3_extended_errcode(db_));
    sqlite3_reset(stmt_);
    throw why;
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

qint64 SqliteStatement::columnInt(int col) const {
    return sqlite3_column_int64(stmt_, col);
}

QVariant SqliteStatement::column(int col, bool asText) const {
    // With asText, integers, floats and blobs fall through to the text conversion below, as
    // SQLITE_TEXT always does; NULL stays an invalid QVariant either way.
    switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        if (!asText)
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt_, col)));
        break;
    case SQLITE_FLOAT:
        if (!asText)
            return QVariant(sqlite3_column_double(stmt_, col));
        break;
    case SQLITE_BLOB:
        if (!asText) {
            const void* p = sqlite3_column_blob(stmt_, col);
            const int n = sqlite3_column_bytes(stmt_, col);
            // An empty blob gives an empty but non-null QByteArray, which keeps it distinct from
            // NULL, matching how bind stores it.
            return QVariant(n > 0 ? QByteArray(static_cast<const char*>(p), n) : QByteArray("", 0));
        }
        break;
    default:
        break;
    }
    // sqlite3_column_bytes is read after sqlite3_column_text so it counts the UTF-8 bytes of the
    // converted text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return QVariant(QString::fromUtf8(p, n));
}

void SqliteStatement::exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    // The message from sqlite3_exec is freed unread; the error is rebuilt from the handle's own
    // error code and message.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        throw engineError(db);
    }
}

void SqliteStatement::exec(sqlite3* db, const QStringList& statements) {
    // Runs the statements in order and stops at the first failure; those already run stay applied
    // unless a surrounding transaction is rolled back.
    for (const QString& s : statements)
        exec(db, s.toUtf8().constData());
}

void SqliteStatement::inTransaction(sqlite3* db, const std::function<void()>& work) {
    // Inside an open transaction the work just joins it: there is no BEGIN or COMMIT, and rolling
    // back after a failure is left to whoever opened that transaction.
    if (!sqlite3_get_autocommit(db)) {
        work();
        return;
    }
    // IMMEDIATE takes the write lock at the start; a failing COMMIT also lands in the catch and is
    // rolled back.
    exec(db, "BEGIN IMMEDIATE");
    try {
        work();
        exec(db, "COMMIT");
    } catch (...) {
        // The rollback's own result is ignored, so the original exception is the one rethrown.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}
