/*
 * Compares the catalogue's user_version with Current. When the file is older, it rewrites every
 * table's derived keys, recounts, and stamps the current version.
 */
#include "SearchKeyFormat.h"

#include "DerivedKeys.h"
#include "ResultCounts.h"
#include "Schema.h"
#include "SqliteBackend.h"
#include "SqliteStatement.h"

const char* SearchKeyFormat::markStatement() {
    return "PRAGMA user_version = 1";
}

void SearchKeyFormat::ensure(sqlite3* db) {
    SqliteStatement version(db, QStringLiteral("PRAGMA user_version"));
    const qint64 found = version.step() ? version.columnInt(0) : 0;
    version.reset();
    if (found >= Current)
        return;
    SqliteBackend backend(db);
    for (const TableDef* t : {&Schema::users(), &Schema::diseases(), &Schema::plants()})
        DerivedKeys::check(backend, *t, true);
    ResultCounts::recount(db);
    SqliteStatement::exec(db, markStatement());
}
