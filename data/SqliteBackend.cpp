#include "SqliteBackend.h"

#include "DatabaseError.h"
#include "RecordValues.h"
#include "SqliteStatement.h"
#include "StatementCache.h"

#include <sqlite3.h>

SqliteBackend::SqliteBackend(sqlite3* db) : db_(db), cache_(std::make_shared<StatementCache>(db)) {}

SqliteBackend::~SqliteBackend() = default;

int SqliteBackend::keptStatements() const {
    return cache_->idle();
}

sqlite3* SqliteBackend::handleOf(const Backend& backend) {
    return backend.engine() == Engine::Sqlite ? static_cast<const SqliteBackend&>(backend).handle() : nullptr;
}

std::unique_ptr<BackendStatement> SqliteBackend::prepare(const QString& sql) {
    return cache_->take(sql);
}

void SqliteBackend::exec(const QString& sql) {
    SqliteStatement::exec(db_, sql.toUtf8().constData());
}

QString SqliteBackend::quote(const QString& identifier) const {
    return RecordValues::quoted(identifier);
}

// IMMEDIATE takes the write lock first (waiting up to the busy timeout), so what is read inside the
// transaction cannot change before its commit.
void SqliteBackend::beginWrite() {
    // SQLite would take the write lock for the transaction already open before refusing the nested BEGIN,
    // and keep it there, holding off every other writer.
    if (inTransaction())
        throw DatabaseError(QStringLiteral("Bir yazma işlemi sürerken ikincisi başlatılamaz"));
    SqliteStatement::exec(db_, "BEGIN IMMEDIATE");
}

void SqliteBackend::commit() {
    SqliteStatement::exec(db_, "COMMIT");
}

void SqliteBackend::rollback() noexcept {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteBackend::inTransaction() const {
    return db_ && !sqlite3_get_autocommit(db_);
}

// A deferred transaction takes the read lock at its first read and keeps that snapshot to its end.
// Parsing BEGIN and COMMIT anew was a tenth of a search keystroke's cpu.
bool SqliteBackend::beginRead() {
    return db_ && sqlite3_get_autocommit(db_) && run(begin_, "BEGIN");
}

void SqliteBackend::endRead() noexcept {
    if (!inTransaction())
        return;
    if (!run(commit_, "COMMIT"))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteBackend::run(std::unique_ptr<SqliteStatement>& kept, const char* sql) noexcept {
    try {
        if (!kept)
            kept = cache_->take(QString::fromLatin1(sql));
        kept->step();
        kept->reset();
        return true;
    } catch (...) {
        if (kept)
            kept->reset();
        return false;
    }
}

QStringList SqliteBackend::columns(const QString& table) {
    SqliteStatement info(db_, QStringLiteral("PRAGMA table_info(%1)").arg(quote(table)));
    QStringList present;
    while (info.step())
        present << info.column(1, true).toString();
    return present;
}

bool SqliteBackend::hasTable(const QString& table) {
    SqliteStatement s(db_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    s.bindText(1, table);
    return s.step();
}

// Compared as the record set reads the column: a value another tool stored with another type still
// equals what was read from it.
QString SqliteBackend::holds(const QString& column, bool blob, int placeholder) const {
    return QStringLiteral("CAST(%1 AS %2) IS ?%3")
        .arg(quote(column), blob ? QStringLiteral("BLOB") : QStringLiteral("TEXT"))
        .arg(placeholder);
}
