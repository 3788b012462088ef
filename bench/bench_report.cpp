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
//   threads           all pages laid out, and the whole PDF export (kelvora-db pdf's work), with every
//                     page on this thread (/0) and with the default layout workers (/1 on two cores:
//                     the PDF's page ranges then painted by one writer per core and joined)
// Catalogues are generated once into KELVORA_BENCH_CACHE (default bench-data beside this program);
// KELVORA_BENCH_REPORT_PLANTS sets their size (default 10000).
#include "BenchSupport.h"
#include "Connection.h"
#include "LayoutWorkers.h"
#include "NewCatalogue.h"
#include "RecordSet.h"
#include "ReportBuilder.h"
#include "ReportOutput.h"
#include "ReportTemplate.h"
#include "SyntheticCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>

namespace {
qint64 plantCount() {
    bool ok = false;
    const qint64 n = qEnvironmentVariable("KELVORA_BENCH_REPORT_PLANTS").toLongLong(&ok);
    return ok && n > 0 ? n : 10'000;
}

QString catalogue(bool pictures) {
    SyntheticCatalogue::Options o;
    o.plants = plantCount();
    o.pictures = pictures;
    return BenchSupport::catalogue(
        QStringLiteral("rapor-%1-%2")
            .arg(plantCount())
            .arg(pictures ? QStringLiteral("resimli") : QStringLiteral("resimsiz")),
        o);
}

using BenchSupport::residentMb;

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

// The same jobs with a given number of layout workers: wall clock, and the cpu of every thread.
void BM_AllPagesThreads(benchmark::State& state) {
    Window w(catalogue(true));
    const ReportTemplate t = ReportTemplate::defaultFor(QStringLiteral("Bitkiler"));
    int pages = 0;
    for (auto _ : state) {
        auto result = ReportBuilder::run(t, w.rs, QStringLiteral("Bitkiler"));
        result.pages->setWorkerThreads(int(state.range(0)));
        result.pages->layoutAll();
        pages = result.pages->pageCount();
        state.PauseTiming();
        result.pages.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}

void BM_PdfThreads(benchmark::State& state) {
    Window w(catalogue(true));
    const ReportTemplate t = ReportTemplate::defaultFor(QStringLiteral("Bitkiler"));
    const QString out = QDir::temp().filePath(QStringLiteral("kelvora-bench-report.pdf"));
    int pages = 0;
    double peak = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentMb();
        auto result = ReportBuilder::run(t, w.rs, QStringLiteral("Bitkiler"));
        result.pages->setWorkerThreads(int(state.range(0)));
        // The export lays out what it needs, as `kelvora-db pdf` and the preview's button leave it to.
        ReportOutput::exportPdf(*result.pages, out, QStringLiteral("Bitkiler"));
        pages = result.pages->pageCount();
        peak = residentMb() - before;
        state.PauseTiming();
        result.pages.reset();
        state.ResumeTiming();
    }
    QFile::remove(out);
    state.counters["pages"] = pages;
    state.counters["rss_growth_MB"] = peak;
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
BENCHMARK(BM_AllPagesThreads)
    ->Arg(0)
    ->Arg(LayoutWorkers::defaultThreads())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_PdfThreads)
    ->Arg(0)
    ->Arg(LayoutWorkers::defaultThreads())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void summary(const BenchSupport::SummaryReporter& r) {
    std::printf("\nSummary, %lld plants with pictures, same run:\n", static_cast<long long>(plantCount()));
    r.ratio("walk alone / raw read", "BM_WalkOnly", "BM_RawRead", 0);
    r.ratio("preview ready / raw read", "BM_PreviewReady", "BM_RawRead", 3);
    r.ratio("all pages laid out / raw read", "BM_AllPagesLaidOut", "BM_RawRead", 0);
    const QByteArray both = QByteArray::number(LayoutWorkers::defaultThreads());
    r.ratio("all pages, workers / one thread", ("BM_AllPagesThreads/" + both).constData(),
            "BM_AllPagesThreads/0", 0);
    r.ratio("PDF export, workers / one thread", ("BM_PdfThreads/" + both).constData(), "BM_PdfThreads/0", 0);
    const double* with = r.counter("BM_Memory_WithPictures.rss_growth_peak_MB");
    const double* without = r.counter("BM_Memory_WithoutPictures.rss_growth_peak_MB");
    if (with && without)
        std::printf("  peak memory growth, every page painted: %.1f MB with pictures, %.1f MB without "
                    "(goal: the same)\n",
                    *with, *without);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts and picture decoders
    return BenchSupport::run(
        argc, argv,
        [] {
            catalogue(false);
            catalogue(true);
        },
        summary);
}
