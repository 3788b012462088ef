#pragma once

#include "Backend.h"
#include "DatabaseError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
class StatementCache;

// A prepared statement on the raw SQLite handle: SqliteBackend's statements, and those of the modules that
// only SQLite has (full-text index, kept counts). Errors are thrown as DatabaseError: a Turkish message,
// the engine's own text in its details.
class SqliteStatement final : public BackendStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, const QString& sql);
    // A statement kept prepared by cache, taken again for sql.
    SqliteStatement(sqlite3* db, sqlite3_stmt* kept, std::weak_ptr<StatementCache> cache, QString sql);
    ~SqliteStatement() override;
    SqliteStatement(SqliteStatement&& o) noexcept;
    SqliteStatement& operator=(SqliteStatement&& o) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    void reset() override;                                // ready to run again, bindings cleared
    void bind(int index, const QVariant& value) override; // 1-based
    void bindText(int index, const QString& text) override;
    void bindInt(int index, qint64 value) override;
    bool step() override; // true while a row is available; throws on error

    int columnCount() const override;
    qint64 columnInt(int col) const override;
    QVariant column(int col, bool asText) const override; // NULL -> invalid QVariant; asText: a QString

    static void exec(sqlite3* db, const char* sql);
    static void exec(sqlite3* db, const QStringList& statements); // one after the other
    // Runs work inside the caller's transaction when one is open, else in one of its own (BEGIN IMMEDIATE
    // … COMMIT, rolled back when work throws).
    static void inTransaction(sqlite3* db, const std::function<void()>& work);

    // When destroyed, give the statement back to cache (while it lives) instead of finalizing it.
    void keepIn(std::weak_ptr<StatementCache> cache, QString sql);

    // The error the engine reported last on db, as a Turkish message with the engine's words as details.
    static DatabaseError engineError(sqlite3* db);
    static DatabaseError engineError(sqlite3* db, int code);

private:
    [[noreturn]] void raise() const;
    void release() noexcept; // back to the cache, or finalized
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::weak_ptr<StatementCache> cache_;
    QString sql_; // the cache's key
};
