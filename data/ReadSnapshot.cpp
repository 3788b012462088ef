#include "ReadSnapshot.h"

#include "Connection.h"

#include <sqlite3.h>

ReadSnapshot::ReadSnapshot(Connection& connection) : connection_(connection) {
    sqlite3* db = connection_.handle();
    if (db && !connection_.readBatchOpen && sqlite3_get_autocommit(db) &&
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
        connection_.readBatchOpen = true;
        owner_ = true;
    }
}

ReadSnapshot::~ReadSnapshot() {
    if (owner_)
        end(connection_);
}

void ReadSnapshot::end(Connection& connection) {
    if (!connection.readBatchOpen)
        return;
    connection.readBatchOpen = false;
    sqlite3* db = connection.handle();
    if (!db || sqlite3_get_autocommit(db))
        return;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}
