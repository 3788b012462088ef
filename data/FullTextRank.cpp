/*
 * Registers two FTS5 auxiliary functions and a scalar marker on a SQLite connection. kelvora_hits
 * reports a table's row count, its total token count and the rows each phrase matches, as
 * space-separated text. kelvora_bm25 scores a row by bm25 from such a text or from the table's own
 * statistics, with idf kept in auxdata so it is computed once per query. install probes the marker
 * first, so repeated calls on one connection register nothing twice.
 */
#include "FullTextRank.h"

#include "SqliteStatement.h"

#include <QByteArray>
#include <QList>
#include <cmath>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {
// bm25's constants, as FTS5 sets them.
constexpr double K1 = 1.2;
constexpr double B = 0.75;

// Called by xQueryPhrase once per matching row; hits points at the caller's counter.
int countRow(const Fts5ExtensionApi*, Fts5Context*, void* hits) {
    ++*static_cast<sqlite3_int64*>(hits);
    return SQLITE_OK;
}

// Rows of the table the phrases of the query match, each on its own.
int phraseHits(const Fts5ExtensionApi* api, Fts5Context* fts, std::vector<double>& hits) {
    hits.assign(size_t(api->xPhraseCount(fts)), 0);
    for (size_t i = 0; i < hits.size(); ++i) {
        sqlite3_int64 n = 0;
        // The phrase alone is run over the whole table, so n counts rows that hold it, not
        // instances.
        if (const int rc = api->xQueryPhrase(fts, int(i), &n, countRow); rc != SQLITE_OK)
            return rc;
        hits[i] = double(n);
    }
    return SQLITE_OK;
}

// Column -1 totals every column. 1000 rows, 50000 tokens and phrases in 12 and 300 rows give "1000
// 50000 12 300".
void hitsFunction(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_int64 rows = 0, words = 0;
    std::vector<double> hits;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &words);
    if (rc == SQLITE_OK)
        rc = phraseHits(api, fts, hits);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    QByteArray text = QByteArray::number(rows) + ' ' + QByteArray::number(words);
    for (double h : hits)
        text += ' ' + QByteArray::number(qint64(h));
    // SQLITE_TRANSIENT makes SQLite copy the text, since the QByteArray is destroyed on return.
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The statistics of a query: as bm25 takes them from its table, or as given ("rows words hits...").
struct Stats {
    // Stays 1 without rows or words, so the length normalization never divides by zero.
    double averageRow = 1;
    std::vector<double> idf;
};

int queryStats(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_value* given, Stats& out) {
    std::vector<double> hits;
    double rows = 0, words = 0;
    const QList<QByteArray> fields =
        given && sqlite3_value_type(given) != SQLITE_NULL
            ? QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(given))).split(' ')
            : QList<QByteArray>();
    // A NULL argument or fewer than two fields falls back to the table's own statistics; a phrase
    // with no field of its own gets 0 hits.
    if (fields.size() >= 2) {
        rows = fields[0].toDouble();
        words = fields[1].toDouble();
        hits.assign(size_t(api->xPhraseCount(fts)), 0);
        for (size_t i = 0; i < hits.size(); ++i)
            hits[i] = fields.value(qsizetype(i) + 2).toDouble();
    } else {
        sqlite3_int64 r = 0, w = 0;
        int rc = api->xRowCount(fts, &r);
        if (rc == SQLITE_OK)
            rc = api->xColumnTotalSize(fts, -1, &w);
        if (rc == SQLITE_OK)
            rc = phraseHits(api, fts, hits);
        if (rc != SQLITE_OK)
            return rc;
        rows = double(r);
        words = double(w);
    }
    out.averageRow = rows > 0 && words > 0 ? words / rows : 1.0;
    out.idf.clear();
    for (double h : hits) {
        // 1000 rows and 12 hits give ln(988.5 / 12.5), about 4.37.
        const double idf = std::log((rows - h + 0.5) / (h + 0.5));
        // A phrase in half the rows or more gives idf at or below 0, raised to a tiny positive
        // value so that it never lowers a score.
        out.idf.push_back(idf <= 0 ? 1e-6 : idf);
    }
    return SQLITE_OK;
}

void bm25Function(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int argc,
                  sqlite3_value** argv) {
    // The statistics are the query's, not the row's: computed for its first row only.
    auto* stats = static_cast<Stats*>(api->xGetAuxdata(fts, 0));
    if (!stats) {
        auto made = std::make_unique<Stats>();
        // argv[0] is the statistics text, and column weights start at argv[1].
        if (const int rc = queryStats(api, fts, argc > 0 ? argv[0] : nullptr, *made); rc != SQLITE_OK) {
            sqlite3_result_error_code(ctx, rc);
            return;
        }
        stats = made.get();
        // release() hands the object to FTS5, whose destructor callback deletes it; stats was
        // taken before and still points at it.
        if (const int rc =
                api->xSetAuxdata(fts, made.release(), [](void* p) { delete static_cast<Stats*>(p); });
            rc != SQLITE_OK) {
            sqlite3_result_error_code(ctx, rc);
            return;
        }
    }
    std::vector<double> freq(stats->idf.size(), 0.0);
    int instances = 0;
    int rc = api->xInstCount(fts, &instances);
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        // Each instance adds its column's weight, argv[column + 1], or 1 for a column without one;
        // a phrase beyond the statistics is ignored.
        if ((rc = api->xInst(fts, i, &phrase, &column, &offset)) == SQLITE_OK && size_t(phrase) < freq.size())
            freq[size_t(phrase)] += column + 1 < argc ? sqlite3_value_double(argv[column + 1]) : 1.0;
    }
    int words = 0;
    if (rc == SQLITE_OK)
        rc = api->xColumnSize(fts, -1, &words);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    double score = 0;
    for (size_t i = 0; i < freq.size(); ++i)
        score += stats->idf[i] * (freq[i] * (K1 + 1.0)) /
                 (freq[i] + K1 * (1.0 - B + B * double(words) / stats->averageRow));
    // Negated like FTS5's own bm25, so ascending order puts the best match first.
    sqlite3_result_double(ctx, -score);
}

fts5_api* fts5(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* s = nullptr;
    // Binding a pointer of type "fts5_api_ptr" makes fts5() write its api into api; a failed
    // prepare leaves it null.
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(s, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(s);
    }
    sqlite3_finalize(s);
    return api;
}

void marker(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int(ctx, 1);
}
} // namespace

void FullTextRank::install(sqlite3* db) {
    // A scalar function marks a connection that has them: FTS5 cannot be asked which it has.
    sqlite3_stmt* probe = nullptr;
    // Preparing a call to the marker succeeds only once it is registered.
    const bool present =
        sqlite3_prepare_v2(db, "SELECT kelvora_fts_rank()", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (present)
        return;
    fts5_api* api = fts5(db);
    // The marker is registered last, so after any failure the next call tries again; a missing
    // FTS5, an api older than version 2 or a failed registration throws the engine's error.
    if (!api || api->iVersion < 2 ||
        api->xCreateFunction(api, "kelvora_hits", nullptr, hitsFunction, nullptr) != SQLITE_OK ||
        api->xCreateFunction(api, "kelvora_bm25", nullptr, bm25Function, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "kelvora_fts_rank", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   marker, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw SqliteStatement::engineError(db);
}
