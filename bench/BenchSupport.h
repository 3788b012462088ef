#pragma once

// What the benchmark programs share: the folder that caches their generated catalogues, the process's
// resident size, and a console reporter that keeps each run's figures for a closing summary of ratios.
#include "Connection.h"
#include "NewCatalogue.h"
#include "RecordSet.h"
#include "SyntheticCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

namespace BenchSupport {

// KELVORA_BENCH_CACHE, or bench-data beside the program.
inline QString cacheFolder() {
    const QString env = qEnvironmentVariable("KELVORA_BENCH_CACHE");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data") : env;
}

// DATA.tnv in cacheFolder()/name, filled the first time by fill.
inline QString catalogue(const QString& name, const NewCatalogue::Filler& fill) {
    const QString folder = cacheFolder() + QLatin1Char('/') + name;
    const QString path = folder + QStringLiteral("/DATA.tnv");
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "Generating %s ...\n", qPrintable(path));
    NewCatalogue::Options where;
    where.folder = folder;
    where.writeTemplates = false;
    where.bulk = true;
    NewCatalogue::create(where, fill);
    std::fprintf(stderr, "  %.0f MB\n", QFileInfo(path).size() / 1048576.0);
    return path;
}

// DATA.tnv in cacheFolder()/name, generated the first time with options.
inline QString catalogue(const QString& name, const SyntheticCatalogue::Options& options) {
    return catalogue(name, [&](QSqlDatabase& db) { SyntheticCatalogue::fill(db, options); });
}

// KELVORA_BENCH_PLANTS, or a million.
inline qint64 plantCount() {
    bool ok = false;
    const qint64 n = qEnvironmentVariable("KELVORA_BENCH_PLANTS").toLongLong(&ok);
    return ok && n > 0 ? n : 1'000'000;
}

// The large catalogue the search and start-up benchmarks share with the record set's memory comparison:
// plantCount() plants with names only. Their opens read no row beyond the first page, so memos would not
// change what they measure, while the full-text index the program adds to a catalogue made before it
// takes minutes to build over a million plants' memos.
inline QString largeCatalogue() {
    SyntheticCatalogue::Options o;
    o.plants = plantCount();
    o.memos = o.pictures = false;
    const QString path = catalogue(QStringLiteral("bitkiler-%1-names").arg(plantCount()), o);
    // Opened once before anything is timed: a catalogue cached by an older build gets what the program
    // adds to it on its first open (the full-text index, the result counts) here.
    Connection(QStringLiteral("bench-prepare"), path).open();
    return path;
}

// The plant record set opened on the whole catalogue, again at each iteration.
inline void openLoop(benchmark::State& state, RecordSet& rs) {
    for (auto _ : state) {
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler")); // closes
        rs.open();
        benchmark::DoNotOptimize(rs.recordCount());
    }
    state.counters["rows"] = double(rs.recordCount());
}

// One move forward at each iteration, the record read in full; back to the first at the end (untimed).
inline void nextLoop(benchmark::State& state, RecordSet& rs) {
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    rs.open();
    for (auto _ : state) {
        rs.next();
        if (rs.eof()) {
            state.PauseTiming();
            rs.first();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(rs.value(QStringLiteral("GenelAdi")));
    }
}

inline double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Shows each run as usual and keeps what a summary compares. With --benchmark_repetitions the median,
// reported after the repetitions, is the one kept.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if ((r.run_type == Run::RT_Iteration || r.aggregate_name == "median") && r.iterations > 0) {
                // A run with arguments is kept under "BM_Name/arg".
                const std::string name =
                    r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
                real_[name] = r.real_accumulated_time / double(r.iterations);
                cpu_[name] = r.cpu_accumulated_time / double(r.iterations);
                for (const auto& [counter, value] : r.counters)
                    counters_[name + "." + counter] = value.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // measured / baseline on both clocks (a busy machine inflates the wall clock); goal 0: none.
    void ratio(const char* what, const std::string& measured, const std::string& baseline,
               double goal) const {
        if (!real_.count(measured) || !real_.count(baseline) || real_.at(baseline) <= 0 ||
            cpu_.at(baseline) <= 0)
            return;
        const double real = real_.at(measured) / real_.at(baseline),
                     cpu = cpu_.at(measured) / cpu_.at(baseline);
        if (goal > 0)
            std::printf("  %-30s = %6.2f wall, %6.2f cpu  (goal <= %g: %s)\n", what, real, cpu, goal,
                        std::min(real, cpu) <= goal ? "met" : "MISSED");
        else
            std::printf("  %-30s = %6.2f wall, %6.2f cpu\n", what, real, cpu);
    }
    // A counter of a run ("BM_Name.counter"), or nullptr.
    const double* counter(const std::string& key) const {
        const auto it = counters_.find(key);
        return it == counters_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, double> real_, cpu_;
    std::map<std::string, double> counters_;
};

// The body of a benchmark program's main, once its application object exists: makes the catalogues the
// benchmarks read (prepare), runs the benchmarks, then prints the closing ratios (summary).
inline int run(int& argc, char** argv, const std::function<void()>& prepare,
               const std::function<void(const SummaryReporter&)>& summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QDir().mkpath(cacheFolder());
    try {
        prepare();
    } catch (const NewCatalogue::Refusal& r) {
        std::fprintf(stderr, "Cannot prepare the benchmark catalogues: %s\n", qPrintable(r.message));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Cannot prepare the benchmark catalogues: %s\n", e.what());
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchSupport
