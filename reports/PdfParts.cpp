#include "PdfParts.h"

#include "DatabaseError.h"
#include "PdfJoiner.h"
#include "ReportPagePainter.h"
#include "ReportPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {
constexpr int RangesPerThread = 4;
constexpr int MinRangePages = 20; // each range embeds its own font subsets, some 10 ms of cpu
constexpr int MaxRangePages = 250;

// A file of its own in the output's folder with no name: it goes when it is closed or the process dies.
std::unique_ptr<QFile> scratchFile(const QString& folder) {
#ifdef O_TMPFILE
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        auto file = std::make_unique<QFile>();
        if (file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
            return file;
        ::close(fd);
    }
#endif
    // File systems without unnamed files: a hidden named one, removed when it is closed.
    auto file =
        std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral(".kelvora-pdf-XXXXXX")));
    if (!file->open())
        throw DatabaseError(QStringLiteral("PDF dosyası yazılamadı: %1 klasöründe geçici dosya açılamadı: %2")
                                .arg(QDir::toNativeSeparators(folder), file->errorString()));
    return file;
}

struct Range {
    int from = 0, to = 0; // 0-based, inclusive
    std::unique_ptr<QFile> file;
    bool done = false;
};

// A scratch PDF in folder, painted by paint() on a writer prepared as every part is.
std::unique_ptr<QFile> paintScratch(const QString& folder, const PdfParts::PrepareWriter& prepare,
                                    const std::function<void(QPdfWriter&, QPainter&)>& paint) {
    std::unique_ptr<QFile> file = scratchFile(folder);
    QPdfWriter writer(file.get());
    prepare(writer);
    QPainter p;
    if (!p.begin(&writer))
        throw DatabaseError(QStringLiteral("PDF yazımı başlatılamadı"));
    paint(writer, p);
    if (!p.end())
        throw DatabaseError(QStringLiteral("PDF yazımı tamamlanamadı"));
    return file;
}

// Report pages first..last, one on each of the writer's pages, each painted by paintPage() with the
// painter's origin at the paper's top left, in the report's units.
void paintPages(QPdfWriter& writer, QPainter& p, int first, int last,
                const std::function<void(QPainter&, int)>& paintPage) {
    const double sx = writer.logicalDpiX() / ReportPages::Dpi, sy = writer.logicalDpiY() / ReportPages::Dpi;
    for (int page = first; page <= last; ++page) {
        if (page > first && !writer.newPage())
            throw DatabaseError(QStringLiteral("PDF yazımı %1. sayfada kesildi").arg(page + 1));
        p.save();
        p.scale(sx, sy);
        paintPage(p, page);
        p.restore();
    }
}
} // namespace

int PdfParts::rangePages(int pages, int threads) {
    threads = qMax(1, threads);
    const int ranges = threads * RangesPerThread;
    const int size = qBound(MinRangePages, (pages + ranges - 1) / ranges, MaxRangePages);
    return qMax(1, qMin(size, (pages + threads - 1) / threads)); // every thread has a range
}

namespace {
// Runs work(thread) on threads of their own (QThreads: Qt's text layout starts timers, which need Qt's
// event dispatcher) while the calling thread runs join(); stop() is called when join() fails, before the
// threads are waited for.
void onThreads(int threads, const std::function<void()>& work, const std::function<void()>& join,
               const std::function<void()>& stop) {
    std::vector<std::unique_ptr<QThread>> workers;
    const auto finish = [&] {
        stop();
        for (auto& t : workers)
            t->wait();
        workers.clear();
    };
    try {
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back(QThread::create(work));
            workers.back()->start();
        }
        join();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

QByteArray readScratch(QFile& file) {
    if (!file.seek(0))
        throw DatabaseError(QStringLiteral("PDF dosyası birleştirilemedi: %1").arg(file.errorString()));
    return file.readAll();
}

// Pages whose page count is known: ranges of pages painted whole, with their page header and footer.
void writePages(const ReportPages& pages, const QString& folder, int threads,
                const PdfParts::PrepareWriter& prepare, QIODevice& out) {
    const int count = pages.pageCount();
    const int size = PdfParts::rangePages(count, threads);
    std::vector<Range> ranges;
    for (int from = 0; from < count; from += size)
        ranges.push_back({from, qMin(count, from + size) - 1, nullptr, false});

    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<size_t> next = 0;
    std::atomic<bool> stop = false;
    std::exception_ptr failure; // the first range that failed; the ranges after it are not painted
    const auto work = [&] {
        std::unique_ptr<ReportPagePainter> painter;
        for (size_t i = next++; i < ranges.size() && !stop; i = next++) {
            Range& r = ranges[i];
            std::exception_ptr error;
            try {
                if (!painter)
                    painter = std::make_unique<ReportPagePainter>(pages);
                r.file = paintScratch(folder, prepare, [&](QPdfWriter& writer, QPainter& p) {
                    paintPages(writer, p, r.from, r.to,
                               [&](QPainter& on, int page) { painter->paintPage(on, page); });
                });
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            r.done = true;
            if (error && !failure) {
                failure = error;
                stop = true;
            }
            changed.notify_all();
        }
        // The documents go on this thread: they use its fonts.
        painter.reset();
    };
    // This thread joins the ranges in order as they are done; the joining is a small share of the work,
    // so it does not paint itself.
    const auto join = [&] {
        PdfJoiner joiner(out);
        for (Range& r : ranges) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return r.done || failure; });
                if (failure)
                    std::rethrow_exception(failure);
            }
            joiner.append(readScratch(*r.file));
            r.file.reset();
        }
        joiner.finish();
    };
    onThreads(threads, work, join, [&] { stop = true; });
}

// Items laid out and painted in one go, before the page count is known: each range of items is painted
// without page header and footer (no relayout: each record is laid out once, where it is painted); once
// every range is done, the measures give the page count, and the page headers and footers are painted
// as ranges of their own and drawn over the bodies while they are joined.
struct ItemRange {
    int from = 0, to = 0; // items, inclusive
    std::unique_ptr<QFile> body, margins;
    std::vector<ReportPages::Measure> measures;
    int firstPage = 0, pages = 0;
    bool bodyDone = false, marginsDone = false;
};

void writeItems(ReportPages& pages, const QString& folder, int threads,
                const PdfParts::PrepareWriter& prepare, const PdfParts::OpenOutput& open) {
    const int items = pages.itemCount();
    const int size = PdfParts::rangePages(items, threads);
    std::vector<ItemRange> ranges;
    for (int from = 0; from < items;) {
        // Smaller ranges towards the end, so that the threads finish together: no thread is left
        // painting a whole range while the others wait for it.
        const int left = items - from;
        const int step = qMin(size, qMax(MinRangePages, left / (2 * qMax(1, threads))));
        int to = qMin(items, from + step) - 1;
        while (to + 1 < items && !pages.startsOwnPage(to + 1))
            ++to;
        ranges.emplace_back();
        ranges.back().from = from;
        ranges.back().to = to;
        from = to + 1;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<size_t> nextBody = 0, nextMargins = 0;
    std::atomic<bool> stop = false;
    bool placed = false; // the page count is known: the margins may be painted
    const bool overlays = pages.marginsShowPage();
    std::exception_ptr failure; // the first range that failed; the ranges after it are not painted
    const auto fail = [&](std::exception_ptr error) {
        const std::lock_guard lock(mutex);
        if (!failure)
            failure = error;
        stop = true;
        changed.notify_all();
    };
    const auto work = [&] {
        std::unique_ptr<ReportPagePainter> painter;
        try {
            painter = std::make_unique<ReportPagePainter>(pages);
            for (size_t i = nextBody++; i < ranges.size() && !stop; i = nextBody++) {
                ItemRange& r = ranges[i];
                r.body = paintScratch(folder, prepare, [&](QPdfWriter& writer, QPainter& p) {
                    std::tie(r.measures, r.pages) = painter->paintItems(p, writer, r.from, r.to);
                });
                const std::lock_guard lock(mutex);
                r.bodyDone = true;
                changed.notify_all();
            }
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return placed || stop; });
            }
            for (size_t i = nextMargins++; overlays && i < ranges.size() && !stop; i = nextMargins++) {
                ItemRange& r = ranges[i];
                r.margins = paintScratch(folder, prepare, [&](QPdfWriter& writer, QPainter& p) {
                    paintPages(writer, p, r.firstPage, r.firstPage + r.pages - 1,
                               [&](QPainter& on, int page) {
                                   painter->paintMargins(on, page, ReportPages::Parts::PageMargins);
                               });
                });
                const std::lock_guard lock(mutex);
                r.marginsDone = true;
                changed.notify_all();
            }
        } catch (...) {
            fail(std::current_exception());
        }
        // The documents go on this thread: they use its fonts.
        painter.reset();
    };
    const auto join = [&] {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] {
                return failure ||
                       std::all_of(ranges.begin(), ranges.end(), [](const auto& r) { return r.bodyDone; });
            });
            if (failure)
                std::rethrow_exception(failure);
        }
        std::vector<ReportPages::Measure> measures;
        measures.reserve(items);
        int page = 0;
        for (ItemRange& r : ranges) {
            r.firstPage = page;
            page += r.pages;
            measures.insert(measures.end(), r.measures.begin(), r.measures.end());
        }
        pages.placeMeasured(measures);
        if (pages.pageCount() != page)
            throw DatabaseError(QStringLiteral("Rapor sayfaları yerleştirilemedi: sayfa sayısı tutmuyor"));
        QIODevice& out = open();
        {
            const std::lock_guard lock(mutex);
            placed = true;
            changed.notify_all();
        }
        PdfJoiner joiner(out);
        for (ItemRange& r : ranges) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return r.marginsDone || !overlays || failure; });
                if (failure)
                    std::rethrow_exception(failure);
            }
            joiner.append(readScratch(*r.body), overlays ? readScratch(*r.margins) : QByteArray());
            r.body.reset();
            r.margins.reset();
        }
        joiner.finish();
    };
    onThreads(threads, work, join, [&] {
        const std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
    });
}
} // namespace

bool PdfParts::write(ReportPages& pages, const QString& folder, int threads, const PrepareWriter& prepare,
                     const OpenOutput& open) {
    // Laid out already (the preview went to its last page), the pages are painted as they were placed.
    bool cut = false;
    for (int i = 1; !pages.layoutComplete() && i < pages.itemCount() && !cut; ++i)
        cut = pages.startsOwnPage(i);
    if (cut) {
        writeItems(pages, folder, threads, prepare, open);
        return true;
    }
    pages.layoutAll();
    if (pages.pageCount() <= 1)
        return false;
    writePages(pages, folder, threads, prepare, open());
    return true;
}
