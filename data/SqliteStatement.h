#pragma once

#include "DatabaseError.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement on the raw SQLite handle, for the record set's hot paths. Errors are thrown as
// DatabaseError: a Turkish message, the engine's own text in its details.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& o) noexcept;
    SqliteStatement& operator=(SqliteStatement&& o) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    void reset();                                // ready to run again, bindings cleared
    void bind(int index, const QVariant& value); // 1-based
    void bindText(int index, const QString& text);
    void bindInt(int index, qint64 value);
    bool step(); // true while a row is available; throws on error
    void run();  // steps to the end

    int columnCount() const;
    qint64 columnInt(int col) const;
    QVariant column(int col, bool asText) const; // NULL -> invalid QVariant; asText forces a QString

    static void exec(sqlite3* db, const char* sql);

    // The error the engine reported last on db, as a Turkish message with the engine's words as details.
    static DatabaseError engineError(sqlite3* db);
    static DatabaseError engineError(sqlite3* db, int code);

private:
    [[noreturn]] void raise() const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};
