#pragma once

#include "Backend.h"

#include <memory>

struct sqlite3;
class SqliteStatement;
class StatementCache;

// The SQLite engine behind a Backend: statements on the raw handle of an open connection, which it does
// not own (the Connection, or a tool's own QSqlDatabase, opens and closes it). The modules only SQLite has
// (full-text index, kept counts, online backup, integrity check) reach the handle through it.
class SqliteBackend final : public Backend {
public:
    explicit SqliteBackend(sqlite3* db);
    ~SqliteBackend() override; // finalizes the statements it keeps: before the handle closes

    sqlite3* handle() const { return db_; }
    // The handle behind backend, or nullptr when another engine stands behind it.
    static sqlite3* handleOf(const Backend& backend);

    Engine engine() const override { return Engine::Sqlite; }
    std::unique_ptr<BackendStatement> prepare(const QString& sql) override;
    void exec(const QString& sql) override;
    QString quote(const QString& identifier) const override;

    void beginWrite() override;
    void commit() override;
    void rollback() noexcept override;
    bool inTransaction() const override;

    bool beginRead() override;
    void endRead() noexcept override;

    QStringList columns(const QString& table) override;
    bool hasTable(const QString& table) override;
    QString holds(const QString& column, bool blob, int placeholder) const override;

    // Statements given back are kept prepared by their text for the next prepare() (StatementCache).
    int keptStatements() const;

private:
    sqlite3* db_;
    std::shared_ptr<StatementCache> cache_;
    // The BEGIN and COMMIT of every read, kept prepared (after cache_: given back to it before it goes).
    std::unique_ptr<SqliteStatement> begin_, commit_;
    bool run(std::unique_ptr<SqliteStatement>& kept, const char* sql) noexcept;
};
