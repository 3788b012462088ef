/*
 * Keeps prepared statements for reuse, keyed by their SQL text. take either pops an idle statement
 * under the mutex or prepares a new one that is marked to come back here. give resets a returned
 * statement and keeps it while fewer than MaxIdle are held, otherwise it finalizes it. count_ is
 * the total across all texts, so the cap covers the whole cache.
 */
#include "StatementCache.h"

#include "SqliteStatement.h"

#include <sqlite3.h>

StatementCache::~StatementCache() {
    for (const QList<sqlite3_stmt*>& kept : std::as_const(idle_))
        for (sqlite3_stmt* s : kept)
            sqlite3_finalize(s);
}

std::unique_ptr<SqliteStatement> StatementCache::take(const QString& sql) {
    {
        QMutexLocker lock(&mutex_);
        auto it = idle_.find(sql);
        if (it != idle_.end() && !it->isEmpty()) {
            sqlite3_stmt* s = it->takeLast();
            --count_;
            // weak_from_this only holds this cache when the cache is owned by a shared_ptr;
            // otherwise the weak pointer is empty.
            return std::make_unique<SqliteStatement>(db_, s, weak_from_this(), sql);
        }
    }
    // The lock has already been released here, so compiling a new statement does not hold the
    // mutex.
    auto fresh = std::make_unique<SqliteStatement>(db_, sql);
    fresh->keepIn(weak_from_this(), sql);
    return fresh;
}

void StatementCache::give(const QString& sql, sqlite3_stmt* stmt) noexcept {
    sqlite3_reset(stmt); // ends its read, so a kept statement holds no lock
    sqlite3_clear_bindings(stmt);
    {
        QMutexLocker lock(&mutex_);
        if (count_ < MaxIdle) {
            idle_[sql].append(stmt);
            ++count_;
            return;
        }
    }
    sqlite3_finalize(stmt);
}

int StatementCache::idle() const {
    QMutexLocker lock(&mutex_);
    return count_;
}
