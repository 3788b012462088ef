// The plant report (the default Bitki.frf) over a catalogue of 10,000 plants with pictures, against reading
// the same records raw with SQLite in the same run:
//   raw read          SELECT * FROM Bitkiler, every column of every row touched
//   walk alone        first() and next() to the end on the record set, nothing else: the floor
//   preview ready     the print flow's walk (first() .. next() to the end, every record captured, pictures
//                     probed) and the first page laid out and painted: when the preview window can open
//   all pages         the walk and the layout of every page (the page count known)
//   paint page        one page painted at 100 % zoom (pictures decoded, drawn and dropped)
//   memory            resident growth over walk, full layout and painting every page, on the catalogue with
//                     pictures and on the same catalogue without them (memos identical)
// Catalogues are generated once into KELVORA_BENCH_CACHE (default bench-data beside this program);
// KELVORA_BENCH_REPORT_PLANTS sets their size (default 10000).
#include "Connection.h"
#include "NewCatalogue.h"
#include "RecordSet.h"
#include "ReportBuilder.h"
#include "ReportTemplate.h"
#include "SyntheticCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace {
qint64 plantCount() {
    bool ok = false;
    const qint64 n = qEnvironmentVariable("KELVORA_BENCH_REPORT_PLANTS").toLongLong(&ok);
    return ok && n > 0 ? n : 10'000;
}

QString cacheFolder() {
    const QString env = qEnvironmentVariable("KELVORA_BENCH_CACHE");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data") : env;
}

QString catalogue(bool pictures) {
    const QString folder = QStringLiteral("%1/rapor-%2-%3")
                               .arg(cacheFolder())
                               .arg(plantCount())
                               .arg(pictures ? QStringLiteral("resimli") : QStringLiteral("resimsiz"));
    const QString path = folder + QStringLiteral("/DATA.tnv");
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "Generating %s ...\n", qPrintable(path));
    SyntheticCatalogue::Options o;
    o.plants = plantCount();
    o.pictures = pictures;
    NewCatalogue::Options where;
    where.folder = folder;
    where.writeTemplates = false;
    where.bulk = true;
    NewCatalogue::create(where, [&](QSqlDatabase& db) { SyntheticCatalogue::fill(db, o); });
    std::fprintf(stderr, "  %.0f MB\n", QFileInfo(path).size() / 1048576.0);
    return path;
}

double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The index window's record set, open, as the print flow finds it.
struct Window {
    Connection connection;
    RecordSet rs;
    explicit Window(const QString& path)
        : connection(QStringLiteral("ADOConnection1"), path), rs(connection) {
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs.open();
    }
};

void paint(ReportPages& pages, int page, QImage& image) {
    image.fill(Qt::white);
    QPainter p(&image);
    const double scale = image.width() / pages.paperSize().width();
    p.scale(scale, scale);
    pages.paintPage(p, page);
}

QImage pageImage(ReportPages& pages) {
    // 100 % zoom on a 96-dpi screen.
    return QImage((pages.paperSize() * (96.0 / ReportPages::Dpi)).toSize(),
                  QImage::Format_ARGB32_Premultiplied);
}

void BM_RawRead(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(catalogue(true).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Bitkiler ORDER BY Id", -1, &s, nullptr);
    qint64 rows = 0, bytes = 0;
    for (auto _ : state) {
        rows = bytes = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const void* p = sqlite3_column_type(s, c) == SQLITE_BLOB ? sqlite3_column_blob(s, c)
                                                                         : sqlite3_column_text(s, c);
                benchmark::DoNotOptimize(p);
                bytes += sqlite3_column_bytes(s, c);
            }
            ++rows;
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
    state.counters["MB"] = double(bytes) / 1048576.0;
}

// The floor: the same walk with the record set's moves, nothing captured.
void BM_WalkOnly(benchmark::State& state) {
    Window w(catalogue(true));
    for (auto _ : state) {
        w.rs.first();
        while (!w.rs.eof())
            w.rs.next();
    }
}

void BM_PreviewReady(benchmark::State& state) {
    Window w(catalogue(true));
    const ReportTemplate t = ReportTemplate::defaultFor(QStringLiteral("Bitkiler"));
    int records = 0;
    for (auto _ : state) {
        auto result = ReportBuilder::run(t, w.rs, QStringLiteral("Bitkiler"));
        QImage image = pageImage(*result.pages);
        paint(*result.pages, 0, image);
        records = result.pages->recordCount();
        state.PauseTiming(); // freeing the pages is paid when the preview closes
        result.pages.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = records;
}

void BM_AllPagesLaidOut(benchmark::State& state) {
    Window w(catalogue(true));
    const ReportTemplate t = ReportTemplate::defaultFor(QStringLiteral("Bitkiler"));
    int pages = 0;
    for (auto _ : state) {
        auto result = ReportBuilder::run(t, w.rs, QStringLiteral("Bitkiler"));
        result.pages->layoutAll();
        pages = result.pages->pageCount();
        state.PauseTiming();
        result.pages.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}

void BM_PaintPage(benchmark::State& state) {
    Window w(catalogue(true));
    auto result = ReportBuilder::run(ReportTemplate::defaultFor(QStringLiteral("Bitkiler")), w.rs,
                                     QStringLiteral("Bitkiler"));
    ReportPages& pages = *result.pages;
    pages.layoutAll();
    QImage image = pageImage(pages);
    int page = 0;
    for (auto _ : state) {
        paint(pages, page, image);
        page = (page + 97) % pages.pageCount(); // all over the report, past the document cache
    }
}

// Walk, lay out every page and paint every page (at a quarter of the screen's scale, to keep the run
// short; pictures are decoded at that size all the same), noting the highest resident size.
void memory(benchmark::State& state, bool pictures) {
    const QString path = catalogue(pictures);
    const ReportTemplate t = ReportTemplate::defaultFor(QStringLiteral("Bitkiler"));
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentMb();
        double peak = before, afterLayout = 0;
        {
            Window w(path);
            auto result = ReportBuilder::run(t, w.rs, QStringLiteral("Bitkiler"));
            result.pages->layoutAll();
            afterLayout = residentMb();
            QImage image((result.pages->paperSize() * (24.0 / ReportPages::Dpi)).toSize(),
                         QImage::Format_RGB32);
            for (int p = 0; p < result.pages->pageCount(); ++p) {
                paint(*result.pages, p, image);
                if (p % 100 == 0)
                    peak = std::max(peak, residentMb());
            }
            peak = std::max(peak, residentMb());
        }
        state.counters["rss_growth_layout_MB"] = afterLayout - before;
        state.counters["rss_growth_peak_MB"] = peak - before;
    }
}
void BM_Memory_WithPictures(benchmark::State& state) {
    memory(state, true);
}
void BM_Memory_WithoutPictures(benchmark::State& state) {
    memory(state, false);
}

BENCHMARK(BM_Memory_WithoutPictures)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory_WithPictures)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PreviewReady)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_AllPagesLaidOut)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond)->MinTime(2);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median, reported after the repetitions, is the one kept.
        for (const Run& r : runs)
            if ((r.run_type == Run::RT_Iteration || r.aggregate_name == "median") && r.iterations > 0) {
                const std::string& name = r.run_name.function_name;
                real_[name] = r.real_accumulated_time / double(r.iterations);
                cpu_[name] = r.cpu_accumulated_time / double(r.iterations);
                for (const auto& [counter, value] : r.counters)
                    counters_[name + "." + counter] = value.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void summary() const {
        std::printf("\nSummary, %lld plants with pictures, same run:\n",
                    static_cast<long long>(plantCount()));
        ratio("walk alone / raw read", "BM_WalkOnly", 0);
        ratio("preview ready / raw read", "BM_PreviewReady", 3);
        ratio("all pages laid out / raw read", "BM_AllPagesLaidOut", 0);
        const auto with = counters_.find("BM_Memory_WithPictures.rss_growth_peak_MB");
        const auto without = counters_.find("BM_Memory_WithoutPictures.rss_growth_peak_MB");
        if (with != counters_.end() && without != counters_.end())
            std::printf("  peak memory growth, every page painted: %.1f MB with pictures, %.1f MB without "
                        "(goal: the same)\n",
                        with->second, without->second);
    }

private:
    void ratio(const char* what, const std::string& measured, double goal) const {
        const std::string baseline = "BM_RawRead";
        if (!real_.count(measured) || !real_.count(baseline) || real_.at(baseline) <= 0 ||
            cpu_.at(baseline) <= 0)
            return;
        const double real = real_.at(measured) / real_.at(baseline),
                     cpu = cpu_.at(measured) / cpu_.at(baseline);
        if (goal > 0)
            std::printf("  %-30s = %6.2f wall, %6.2f cpu  (goal <= %.0f: %s)\n", what, real, cpu, goal,
                        std::min(real, cpu) <= goal ? "met" : "MISSED");
        else
            std::printf("  %-30s = %6.2f wall, %6.2f cpu\n", what, real, cpu);
    }
    std::map<std::string, double> real_, cpu_;
    std::map<std::string, double> counters_;
};
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts and picture decoders
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QDir().mkpath(cacheFolder());
    try {
        catalogue(false);
        catalogue(true);
    } catch (const NewCatalogue::Refusal& r) {
        std::fprintf(stderr, "Cannot prepare the benchmark catalogues: %s\n", qPrintable(r.message));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Cannot prepare the benchmark catalogues: %s\n", e.what());
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summary();
    benchmark::Shutdown();
    return 0;
}
