// Browsing plants with pictures as the plant window does with its "Resim" page open: every move reads
// the record and the bound picture box decodes and draws that record's picture, once. Measured against
// a raw baseline in the same run (the picture bytes read by key with SQLite, decoded and drawn by Qt
// directly), and resident memory over two passes through the catalogue: after the first pass it must
// not grow, since only the current record's bytes and picture are held.
// The catalogue (KELVORA_BENCH_PICTURE_PLANTS plants, default 10000, each with a picture) is generated
// once into a cache folder (KELVORA_BENCH_CACHE, default bench-data beside this program).
#include "BenchSupport.h"
#include "Connection.h"
#include "DBImage.h"
#include "DataSource.h"
#include "RecordSet.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>

namespace {

qint64 plantCount() {
    bool ok = false;
    const qint64 n = qEnvironmentVariable("KELVORA_BENCH_PICTURE_PLANTS").toLongLong(&ok);
    return ok && n > 0 ? n : 10'000;
}

QString cataloguePath() {
    SyntheticCatalogue::Options o;
    o.plants = plantCount();
    o.pictures = true;
    return BenchSupport::catalogue(QStringLiteral("bitkiler-%1-pictures").arg(plantCount()), o);
}

using BenchSupport::residentMb;

// The plant record set with a picture box bound to it, the size of the window's "Resim" page.
struct Browser {
    Connection connection{QStringLiteral("bench"), cataloguePath()};
    RecordSet rs{connection};
    DataSource ds;
    DBImage box;
    QImage canvas{QSize(868, 370), QImage::Format_ARGB32_Premultiplied};

    Browser() {
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs.open();
        ds.setDataSet(&rs);
        box.setDataField(QStringLiteral("Resim"));
        box.setDataSource(&ds);
        box.resize(canvas.size());
    }
    // One move and one repaint of the box, as the window does; wraps at the end.
    void step() {
        if (rs.currentIndex() + 1 >= rs.recordCount())
            rs.first();
        else
            rs.next();
        box.render(&canvas);
    }
};

// Made on first use, released before the application object (a widget must not outlive it).
std::unique_ptr<Browser> theBrowser;

Browser& browser() {
    if (!theBrowser)
        theBrowser = std::make_unique<Browser>();
    return *theBrowser;
}

// Memory first, while the heap is still clean: two full passes, the growth of each.
void BM_MemoryOverTwoPasses(benchmark::State& state) {
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentMb();
        Browser& b = browser();
        b.rs.first();
        const int n = b.rs.recordCount();
        for (int i = 0; i < n; ++i)
            b.step();
        malloc_trim(0);
        const double afterFirst = residentMb();
        for (int i = 0; i < n; ++i)
            b.step();
        malloc_trim(0);
        const double afterSecond = residentMb();
        state.counters["decodes"] = b.box.decodeCount();
        state.counters["pass1_growth_MB"] = afterFirst - before;
        state.counters["pass2_growth_MB"] = afterSecond - afterFirst;
    }
}

void BM_MoveWithPictureBox(benchmark::State& state) {
    Browser& b = browser();
    for (auto _ : state)
        b.step();
}

// The same work without the program's layers: the picture bytes by key, decoded, scaled and drawn.
void BM_RawPictureReadAndDraw(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(cataloguePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT Resim FROM Bitkiler WHERE Id = ?", -1, &s, nullptr);
    QImage canvas(QSize(868, 370), QImage::Format_ARGB32_Premultiplied);
    const qint64 n = plantCount();
    qint64 id = 0;
    for (auto _ : state) {
        id = id % n + 1;
        sqlite3_bind_int64(s, 1, id);
        QImage image;
        if (sqlite3_step(s) == SQLITE_ROW)
            image = QImage::fromData(
                QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0)));
        sqlite3_reset(s);
        QPainter p(&canvas);
        p.fillRect(canvas.rect(), Qt::gray);
        if (!image.isNull())
            p.drawImage(QPoint(0, 0),
                        image.size().width() > canvas.width() || image.height() > canvas.height()
                            ? image.scaled(canvas.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            : image);
        benchmark::DoNotOptimize(canvas.constBits());
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

BENCHMARK(BM_MemoryOverTwoPasses)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPictureReadAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveWithPictureBox)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return BenchSupport::run(
        argc, argv, [] { cataloguePath(); },
        [](const BenchSupport::SummaryReporter& reporter) {
            std::printf("\nSummary, %lld plants with pictures, same run:\n",
                        static_cast<long long>(plantCount()));
            reporter.ratio("move with picture box / raw", "BM_MoveWithPictureBox", "BM_RawPictureReadAndDraw",
                           0);
            if (const double* growth = reporter.counter("BM_MemoryOverTwoPasses.pass2_growth_MB"))
                std::printf("  memory growth over a second pass: %.1f MB (goal: none)\n", *growth);
            theBrowser.reset(); // the picture box goes before the application object
        });
}
