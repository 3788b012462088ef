// The plant record set on a catalogue of a million plants, against raw SQLite measured in the same run:
//   open  (RecordSet "SELECT * FROM Bitkiler")      vs  SELECT Id FROM Bitkiler, a full key scan
//   next  (one move, the record read in full)       vs  one row read by key, all columns
//   resident memory after open, on a catalogue with memos and pictures and on one with names only.
// The catalogues are generated once into a cache folder (KELVORA_BENCH_CACHE, default bench-data beside
// this program); KELVORA_BENCH_PLANTS sets their size (default 1000000) for quicker runs.
#include "BenchSupport.h"
#include "Connection.h"
#include "RecordSet.h"
#include "Schema.h"
#include "SyntheticCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>

namespace {
using BenchSupport::plantCount;

// "full": memos and a picture on every plant; "names": the same plants with memos and pictures NULL.
QString catalogue(bool full) {
    if (!full)
        return BenchSupport::largeCatalogue();
    SyntheticCatalogue::Options o;
    o.plants = plantCount();
    o.memos = o.pictures = full;
    return BenchSupport::catalogue(QStringLiteral("bitkiler-%1-%2")
                                       .arg(plantCount())
                                       .arg(full ? QStringLiteral("full") : QStringLiteral("names")),
                                   o);
}

using BenchSupport::residentMb;

class RawDb {
public:
    explicit RawDb(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    ~RawDb() {
        sqlite3_finalize(stmt_);
        sqlite3_close(db_);
    }
    sqlite3_stmt* prepare(const QString& sql) {
        sqlite3_finalize(stmt_);
        sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt_, nullptr);
        return stmt_;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// The baselines.
void BM_RawKeyScan(benchmark::State& state) {
    RawDb db(catalogue(true));
    sqlite3_stmt* s = db.prepare(QStringLiteral("SELECT Id FROM Bitkiler"));
    qint64 rows = 0;
    for (auto _ : state) {
        qint64 sum = 0;
        rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            sum += sqlite3_column_int64(s, 0);
            ++rows;
        }
        sqlite3_reset(s);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}

void BM_RawRowRead(benchmark::State& state) {
    RawDb db(catalogue(true));
    QStringList cols;
    for (const FieldDef& f : Schema::plants().fields)
        cols << QLatin1Char('"') + f.name + QLatin1Char('"');
    sqlite3_stmt* s = db.prepare(QStringLiteral("SELECT %1 FROM Bitkiler WHERE Id = ?").arg(cols.join(',')));
    const qint64 n = plantCount();
    qint64 id = 0, bytes = 0;
    for (auto _ : state) {
        id = id % n + 1; // the same walk a run of next() makes
        sqlite3_bind_int64(s, 1, id);
        if (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const void* p = sqlite3_column_type(s, c) == SQLITE_BLOB ? sqlite3_column_blob(s, c)
                                                                         : sqlite3_column_text(s, c);
                benchmark::DoNotOptimize(p);
                bytes += sqlite3_column_bytes(s, c);
            }
        sqlite3_reset(s);
    }
    state.counters["bytes_per_row"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}

// The record set.
void BM_RecordSetOpen(benchmark::State& state) {
    Connection connection(QStringLiteral("ADOConnection1"), catalogue(true));
    connection.open();
    RecordSet rs(connection);
    BenchSupport::openLoop(state, rs);
}

void BM_RecordSetNext(benchmark::State& state) {
    Connection connection(QStringLiteral("ADOConnection1"), catalogue(true));
    connection.open();
    RecordSet rs(connection);
    BenchSupport::nextLoop(state, rs);
}

void memoryAfterOpen(benchmark::State& state, bool full) {
    const QString path = catalogue(full);
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentMb();
        Connection connection(QStringLiteral("ADOConnection1"), path);
        RecordSet rs(connection);
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs.open();
        const double after = residentMb();
        state.counters["rss_MB"] = after;
        state.counters["rss_growth_MB"] = after - before;
    }
}
void BM_MemoryAfterOpen_MemosAndPictures(benchmark::State& state) {
    memoryAfterOpen(state, true);
}
void BM_MemoryAfterOpen_NamesOnly(benchmark::State& state) {
    memoryAfterOpen(state, false);
}

// Memory first, while the heap is still clean.
BENCHMARK(BM_MemoryAfterOpen_NamesOnly)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAfterOpen_MemosAndPictures)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawKeyScan)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RecordSetOpen)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RawRowRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordSetNext)->Unit(benchmark::kMicrosecond);

void summary(const BenchSupport::SummaryReporter& r) {
    std::printf("\nSummary, %lld plants, same run:\n", static_cast<long long>(plantCount()));
    r.ratio("open / raw key scan", "BM_RecordSetOpen", "BM_RawKeyScan", 2);
    r.ratio("next / raw row read", "BM_RecordSetNext", "BM_RawRowRead", 3);
    const double* full = r.counter("BM_MemoryAfterOpen_MemosAndPictures.rss_growth_MB");
    const double* names = r.counter("BM_MemoryAfterOpen_NamesOnly.rss_growth_MB");
    if (full && names)
        std::printf("  memory growth on open: %.1f MB with memos and pictures, %.1f MB names only "
                    "(goal: the same)\n",
                    *full, *names);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the generator draws its pictures with QPainter
    return BenchSupport::run(
        argc, argv,
        [] {
            catalogue(false);
            catalogue(true);
        },
        summary);
}
