#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
class SqliteStatement;

// Statements a SqliteBackend keeps prepared by their text: a statement given up by its user is reset and
// kept for the next prepare of the same text. A save prepares the same handful of statements each time
// (its UPDATE, the keys, the index rows, the history entry), and compiling them cost more than running
// them. At most MaxIdle are kept; what the cache keeps is finalized with it, before the connection closes.
class StatementCache : public std::enable_shared_from_this<StatementCache> {
public:
    static constexpr int MaxIdle = 64;

    explicit StatementCache(sqlite3* db) : db_(db) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A kept statement of this text, or a new one; given back to this cache when it is destroyed.
    std::unique_ptr<SqliteStatement> take(const QString& sql);
    // From a statement's destructor: kept, reset and with its bindings cleared, or finalized when full.
    void give(const QString& sql, sqlite3_stmt* stmt) noexcept;

    int idle() const;

private:
    sqlite3* db_;
    mutable QMutex mutex_; // the report's picture loader may use the connection from a worker thread
    QHash<QString, QList<sqlite3_stmt*>> idle_;
    int count_ = 0;
};
