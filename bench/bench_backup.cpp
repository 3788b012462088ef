// The online backup of a large catalogue (KELVORA_BENCH_PLANTS plants with memos and pictures, default
// 100000) against SQLite's backup of the same file in one step, in the same run:
//   stepped backup   CatalogueBackup::copy: one read snapshot, 1024 pages a step with a 2 ms pause,
//                    integrity check of the copy, rename
//   one step         sqlite3_backup_step(-1) into a fresh file, no check
// While the stepped backup runs, a second connection saves a record every few milliseconds: its slowest
// save and the backup's longest step show that the program goes on working (the copy never holds a lock
// that stops a writer in WAL).
#include "BenchSupport.h"
#include "CatalogueBackup.h"
#include "Connection.h"
#include "RecordSet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <thread>

namespace {
qint64 plantCount() {
    bool ok = false;
    const qint64 n = qEnvironmentVariable("KELVORA_BENCH_PLANTS").toLongLong(&ok);
    return ok && n > 0 ? n : 100'000;
}

QString source() {
    SyntheticCatalogue::Options o;
    o.plants = plantCount();
    o.pictures = true;
    return BenchSupport::catalogue(QStringLiteral("bitkiler-%1-resimli").arg(plantCount()), o);
}

void BM_SteppedBackup(benchmark::State& state) {
    const QString src = source();
    Connection writerConnection(QStringLiteral("writer"), src);
    writerConnection.open();
    RecordSet rs(writerConnection);
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    rs.open();
    qint64 steps = 0, longestStep = 0, saves = 0, slowestSave = 0;
    for (auto _ : state) {
        QTemporaryDir dir(BenchSupport::cacheFolder() + QStringLiteral("/backup-XXXXXX"));
        std::atomic<bool> done{false};
        CatalogueBackup::Result r;
        std::thread copy([&] {
            r = CatalogueBackup::copy(src, dir.filePath(QStringLiteral("yedek.tnv")));
            done = true;
        });
        while (!done) { // the other writer, one save every 5 ms
            QElapsedTimer t;
            t.start();
            rs.edit();
            rs.setValue(QStringLiteral("Notlar"), QStringLiteral("yedek sırasında %1").arg(++saves));
            rs.post();
            slowestSave = std::max(slowestSave, t.elapsed());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        copy.join();
        state.SetIterationTime(double(r.elapsedMs) / 1000.0); // the copy's own time, writer aside
        steps = r.steps;
        longestStep = std::max(longestStep, r.longestStepMs);
        state.counters["MB"] = double(r.bytes) / 1048576.0;
    }
    state.counters["steps"] = double(steps);
    state.counters["longest_step_ms"] = double(longestStep);
    state.counters["saves_during"] = double(saves);
    state.counters["slowest_save_ms"] = double(slowestSave);
}

void BM_OneStepBackup(benchmark::State& state) {
    const QString src = source();
    for (auto _ : state) {
        QTemporaryDir dir(BenchSupport::cacheFolder() + QStringLiteral("/backup-XXXXXX"));
        sqlite3 *from = nullptr, *to = nullptr;
        sqlite3_open_v2(src.toUtf8().constData(), &from, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_open(dir.filePath(QStringLiteral("yedek.tnv")).toUtf8().constData(), &to);
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        sqlite3_close(to);
        sqlite3_close(from);
    }
}

BENCHMARK(BM_SteppedBackup)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_OneStepBackup)->Unit(benchmark::kMillisecond)->Iterations(2);

void summary(const BenchSupport::SummaryReporter& r) {
    std::printf("\nSummary, %lld plants with pictures, same run:\n", static_cast<long long>(plantCount()));
    r.ratio("stepped / one step", "BM_SteppedBackup", "BM_OneStepBackup", 0);
    for (const char* c : {"MB", "steps", "longest_step_ms", "saves_during", "slowest_save_ms"})
        if (const double* v = r.counter(std::string("BM_SteppedBackup.") + c))
            std::printf("  %-30s = %.1f\n", c, *v);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return BenchSupport::run(
        argc, argv, [] { source(); }, summary);
}
