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
#include <atomic>
#include <condition_variable>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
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

void paintRange(ReportPagePainter& painter, Range& range, const PdfParts::PrepareWriter& prepare) {
    QPdfWriter writer(range.file.get());
    prepare(writer);
    QPainter p;
    if (!p.begin(&writer))
        throw DatabaseError(QStringLiteral("PDF yazımı başlatılamadı"));
    const double sx = writer.logicalDpiX() / ReportPages::Dpi, sy = writer.logicalDpiY() / ReportPages::Dpi;
    for (int page = range.from; page <= range.to; ++page) {
        if (page > range.from && !writer.newPage())
            throw DatabaseError(QStringLiteral("PDF yazımı %1. sayfada kesildi").arg(page + 1));
        p.save();
        p.scale(sx, sy);
        painter.paintPage(p, page);
        p.restore();
    }
    if (!p.end())
        throw DatabaseError(QStringLiteral("PDF yazımı tamamlanamadı"));
}
} // namespace

int PdfParts::rangePages(int pages, int threads) {
    threads = qMax(1, threads);
    const int ranges = threads * RangesPerThread;
    const int size = qBound(MinRangePages, (pages + ranges - 1) / ranges, MaxRangePages);
    return qMax(1, qMin(size, (pages + threads - 1) / threads)); // every thread has a range
}

void PdfParts::write(const ReportPages& pages, QFile& out, int threads, const PrepareWriter& prepare) {
    const QString folder = QFileInfo(out.fileName()).absolutePath();
    const int count = pages.pageCount();
    const int size = rangePages(count, threads);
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
                r.file = scratchFile(folder);
                paintRange(*painter, r, prepare);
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
    // QThreads: Qt's text layout starts timers, which need a thread with Qt's event dispatcher.
    std::vector<std::unique_ptr<QThread>> workers;
    const auto finish = [&] {
        stop = true;
        for (auto& t : workers)
            t->wait();
        workers.clear();
    };
    try {
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back(QThread::create(work));
            workers.back()->start();
        }
        // This thread joins the ranges in order as they are done; the joining is a small share of the
        // work, so it does not paint itself.
        PdfJoiner joiner(out);
        for (Range& r : ranges) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return r.done || failure; });
                if (failure)
                    std::rethrow_exception(failure);
            }
            if (!r.file->seek(0))
                throw DatabaseError(
                    QStringLiteral("PDF dosyası birleştirilemedi: %1").arg(r.file->errorString()));
            joiner.append(r.file->readAll());
            r.file.reset();
        }
        joiner.finish();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
