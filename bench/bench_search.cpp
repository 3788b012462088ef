// One search keystroke on a large plant catalogue: the record set's set query text, open and read of the
// first record, against the raw SQLite range query on the same folded-key index (every matching key, as
// the record set fetches them) plus one row read, measured in the same run.
//
//   bench_search [--plants=N] [benchmark options]
//
// The catalogue is the large one the record set and start-up benchmarks share (BenchSupport), made once
// in the cache folder and reused by later runs. A second baseline reads only the first page of keys, the
// least a reader must do before showing the first match.

#include "BenchSupport.h"
#include "Connection.h"
#include "RecordSet.h"
#include "SqliteStatement.h"
#include "TurkishText.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {
int plantCount = static_cast<int>(BenchSupport::plantCount());
QString catalogueFile;

// The prefixes searched, picked from the catalogue itself so that any generator's names do.
struct Prefix {
    QString text;
    qint64 matches = 0;
};
Prefix selective, oneLetter;

const QString PlantSearch = QStringLiteral("Select * From Bitkiler Where GenelAdi Like ? || '%'");

// The large catalogue the record set and start-up benchmarks share (KELVORA_BENCH_CACHE), of plantCount
// plants.
void ensureCatalogue() {
    qputenv("KELVORA_BENCH_PLANTS", QByteArray::number(plantCount));
    catalogueFile = BenchSupport::largeCatalogue();
}

qint64 countMatches(sqlite3* db, const QString& folded) {
    SqliteStatement s(
        db, QStringLiteral("SELECT count(*) FROM BitkilerArama WHERE GenelAdi >= ?1 AND GenelAdi < ?2"));
    s.bindText(1, folded);
    s.bindText(2, TurkishText::prefixUpperBound(folded));
    s.step();
    return s.columnInt(0);
}

// A selective prefix: the first six letters of a name from the middle of the catalogue. A one-letter
// prefix: the first letter of the first plant.
void pickPrefixes() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(catalogueFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    SqliteStatement name(db,
                         QStringLiteral("SELECT GenelAdi FROM Bitkiler WHERE Id >= ? ORDER BY Id LIMIT 1"));
    name.bindInt(1, plantCount / 2);
    name.step();
    const QString middle = name.column(0, true).toString();
    name.reset();
    name.bindInt(1, 1);
    name.step();
    const QString first = name.column(0, true).toString();
    name.reset();
    selective.text = middle.left(6);
    oneLetter.text = first.left(1);
    selective.matches = countMatches(db, TurkishText::searchKey(selective.text));
    oneLetter.matches = countMatches(db, TurkishText::searchKey(oneLetter.text));
    sqlite3_close(db);
}

// ---- the record set ------------------------------------------------------------------------------------

void recordSetKeystroke(benchmark::State& state, const Prefix* prefix) {
    Connection connection(QStringLiteral("ADOConnection1"), catalogueFile);
    RecordSet rs(connection);
    const QVariantList params{prefix->text};
    for (auto _ : state) {
        rs.setSql(PlantSearch, params);
        rs.open();
        benchmark::DoNotOptimize(rs.asString(QStringLiteral("GenelAdi")));
        benchmark::DoNotOptimize(rs.recordCount()); // the window's counter asks for it at once
    }
    state.counters["matches"] = static_cast<double>(rs.recordCount());
}

// ---- the raw baseline: the same range on the same index, every key, then one row -----------------------

void rawKeystroke(benchmark::State& state, const Prefix* prefix) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(catalogueFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* range = nullptr;
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT Id FROM BitkilerArama WHERE GenelAdi >= ?1 AND GenelAdi < ?2 ORDER BY GenelAdi, Id", -1,
        &range, nullptr);
    sqlite3_prepare_v2(
        db,
        "SELECT Id, Tarih, GenelAdi, LatinceAdi, YerelAdi, Bilesenleri, Faydalari, Kullanilis, "
        "Ohastalik, ToplamaYeri, Resim, Notlar FROM Bitkiler WHERE Id = ?",
        -1, &row, nullptr);
    std::vector<qint64> keys;
    for (auto _ : state) {
        const QByteArray from = TurkishText::searchKey(prefix->text).toUtf8();
        const QByteArray to = TurkishText::prefixUpperBound(TurkishText::searchKey(prefix->text)).toUtf8();
        keys.clear();
        sqlite3_bind_text(range, 1, from.constData(), static_cast<int>(from.size()), SQLITE_STATIC);
        sqlite3_bind_text(range, 2, to.constData(), static_cast<int>(to.size()), SQLITE_STATIC);
        while (sqlite3_step(range) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(range, 0));
        sqlite3_reset(range);
        if (!keys.empty()) {
            // Every field of the row, as the engine hands it out; then the statement lets go of its read
            // transaction, as code that does not hold a snapshot open between keystrokes must.
            sqlite3_bind_int64(row, 1, keys.front());
            if (sqlite3_step(row) == SQLITE_ROW)
                for (int col = 0; col < sqlite3_column_count(row); ++col) {
                    benchmark::DoNotOptimize(sqlite3_column_blob(row, col));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(row, col));
                }
            sqlite3_reset(row);
        }
    }
    state.counters["matches"] = static_cast<double>(keys.size());
    sqlite3_finalize(range);
    sqlite3_finalize(row);
    sqlite3_close(db);
}

// The least any reader does to show the first match: the first page of keys, then one row.
void rawPage(benchmark::State& state, const Prefix* prefix) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(catalogueFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    SqliteStatement range(db,
                          QStringLiteral("SELECT GenelAdi, Id FROM BitkilerArama WHERE GenelAdi >= ?1 AND "
                                         "GenelAdi < ?2 ORDER BY GenelAdi, Id LIMIT 64"));
    SqliteStatement row(db,
                        QStringLiteral("SELECT Id, Tarih, GenelAdi, LatinceAdi, YerelAdi, Bilesenleri, "
                                       "Faydalari, Kullanilis, Ohastalik, ToplamaYeri, Resim, Notlar FROM "
                                       "Bitkiler WHERE Id = ?"));
    std::vector<qint64> keys;
    for (auto _ : state) {
        const QString from = TurkishText::searchKey(prefix->text);
        keys.clear();
        range.bindText(1, from);
        range.bindText(2, TurkishText::prefixUpperBound(from));
        while (range.step())
            keys.push_back(range.columnInt(1));
        range.reset();
        if (!keys.empty()) {
            row.bindInt(1, keys.front());
            if (row.step())
                for (int col = 0; col < row.columnCount(); ++col)
                    benchmark::DoNotOptimize(row.column(col, false));
            row.reset();
        }
    }
    range = SqliteStatement();
    row = SqliteStatement();
    sqlite3_close(db);
}

// Collects each benchmark's times (the median when repeated), for the ratios printed at the end. CPU time
// is the figure compared: on a shared machine wall time mostly measures the other processes.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double realUs = 0, cpuUs = 0;
        bool median = false;
    };
    std::map<std::string, Times> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            Times& t = times[r.run_name.function_name];
            if ((r.run_type == Run::RT_Iteration && !t.median) || median)
                t = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime(), median};
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--plants="))
            plantCount = std::atoi(argv[i] + 9);
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(restCount, rest.data());
    benchmark::Initialize(&restCount, rest.data());

    ensureCatalogue();
    pickPrefixes();
    const std::string sel = "selective '" + selective.text.toStdString() + "'";
    const std::string one = "one letter '" + oneLetter.text.toStdString() + "'";
    benchmark::RegisterBenchmark(("RecordSet keystroke, " + sel).c_str(), recordSetKeystroke, &selective)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Raw range + row, " + sel).c_str(), rawKeystroke, &selective)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("RecordSet keystroke, " + one).c_str(), recordSetKeystroke, &oneLetter)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Raw range + row, " + one).c_str(), rawKeystroke, &oneLetter)
        ->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark(("Raw first page + row, " + sel).c_str(), rawPage, &selective)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Raw first page + row, " + one).c_str(), rawPage, &oneLetter)
        ->Unit(benchmark::kMicrosecond);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%d plants; %lld match %s, %lld match %s\n", plantCount,
                static_cast<long long>(selective.matches), sel.c_str(),
                static_cast<long long>(oneLetter.matches), one.c_str());
    for (const char* baseline : {"Raw range + row, ", "Raw first page + row, "})
        for (const auto& label : {sel, one}) {
            const auto r = reporter.times.find("RecordSet keystroke, " + label);
            const auto b = reporter.times.find(baseline + label);
            if (r != reporter.times.end() && b != reporter.times.end())
                std::printf("%-22s CPU: record set %9.1f us, %s%9.1f us, ratio %.2fx (goal <= 1.5x); "
                            "wall: %.1f / %.1f us\n",
                            label.c_str(), r->second.cpuUs, baseline, b->second.cpuUs,
                            r->second.cpuUs / b->second.cpuUs, r->second.realUs, b->second.realUs);
        }
    const auto o = reporter.times.find("RecordSet keystroke, " + one);
    const auto v = reporter.times.find("RecordSet keystroke, " + sel);
    if (o != reporter.times.end() && v != reporter.times.end())
        std::printf("one letter / selective keystroke: %.2fx CPU, %.2fx wall (goal <= 1.5x)\n",
                    o->second.cpuUs / v->second.cpuUs, o->second.realUs / v->second.realUs);
    return 0;
}
