#include "SqliteStatement.h"

#include "DatabaseError.h"

#include <QDateTime>
#include <sqlite3.h>
#include <utility>

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) : db_(db) {
    if (!db)
        throw DatabaseError(QStringLiteral("Veritabanı bağlantısı açık değil"));
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr) != SQLITE_OK)
        raise();
}

SqliteStatement::~SqliteStatement() {
    if (stmt_)
        sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& o) noexcept
    : db_(std::exchange(o.db_, nullptr)), stmt_(std::exchange(o.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& o) noexcept {
    if (this != &o) {
        if (stmt_)
            sqlite3_finalize(stmt_);
        db_ = std::exchange(o.db_, nullptr);
        stmt_ = std::exchange(o.stmt_, nullptr);
    }
    return *this;
}

namespace {
// The engine's text, with a plain explanation for the failures a user can do something about.
QString engineMessage(sqlite3* db) {
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral(
                   "Veritabanı şu anda başka bir Kelvora penceresi ya da program tarafından kullanılıyor "
                   "(%1). Biraz bekleyip yeniden deneyin")
            .arg(text);
    case SQLITE_READONLY:
        return QStringLiteral("Veritabanına yazılamıyor (%1). DATA.tnv dosyasının ve klasörünün yazma iznini "
                              "denetleyin")
            .arg(text);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Veritabanı dosyası bozuk (%1). Yedeğinizden geri yükleyin").arg(text);
    case SQLITE_FULL:
        return QStringLiteral("Diskte yer kalmadı (%1). Yer açıp yeniden deneyin").arg(text);
    case SQLITE_IOERR:
        return QStringLiteral("Veritabanı dosyası okunurken ya da yazılırken bir hata oluştu (%1)").arg(text);
    default:
        return text;
    }
}
} // namespace

void SqliteStatement::raise() const {
    throw DatabaseError(engineMessage(db_));
}

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void SqliteStatement::bindText(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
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
        rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
    } else if (value.typeId() == QMetaType::Double) {
        rc = sqlite3_bind_double(stmt_, index, value.toDouble());
    } else if (value.typeId() == QMetaType::QDateTime) {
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
    const QString why = engineMessage(db_);
    sqlite3_reset(stmt_);
    throw DatabaseError(why);
}

void SqliteStatement::run() {
    while (step()) {
    }
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

qint64 SqliteStatement::columnInt(int col) const {
    return sqlite3_column_int64(stmt_, col);
}

QVariant SqliteStatement::column(int col, bool asText) const {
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
            return QVariant(n > 0 ? QByteArray(static_cast<const char*>(p), n) : QByteArray("", 0));
        }
        break;
    default:
        break;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return QVariant(QString::fromUtf8(p, n));
}

void SqliteStatement::exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        throw DatabaseError(engineMessage(db));
    }
}
