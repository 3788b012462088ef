#include "ReportOutput.h"

#include "CatalogueFiles.h"
#include "DatabaseError.h"
#include "PdfParts.h"
#include "ReportPages.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <malloc.h>
#include <memory>
#include <mutex>

namespace {
// Painting a page frees memory that the next page allocates again (Qt's PDF writer: its page buffer and
// compression state, the documents, the picture). With glibc's default thresholds that memory went
// back to the system and was faulted in again page after page: a quarter of a PDF export's cpu went to
// the kernel and the allocator. With its largest thresholds (a thread's whole 64 MB heap kept, blocks
// under 32 MB from the heap) it is kept; the peak memory of an export stays the same, and smaller
// thresholds measured no gain.
void keepFreedMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
}

QPageLayout fullPage(const ReportPages& pages) {
    QPageLayout layout = pages.pageLayout();
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF());
    return layout;
}

void prepareWriter(const ReportPages& pages, QPdfWriter& writer, const QString& title) {
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Kelvora"));
    writer.setPageLayout(fullPage(pages));
}
} // namespace

void ReportOutput::paint(ReportPages& pages, QPagedPaintDevice& device, int from, int to) {
    keepFreedMemory();
    pages.layoutAll();
    const int count = pages.pageCount();
    from = qBound(1, from <= 0 ? 1 : from, count);
    to = qBound(from, to <= 0 ? count : to, count);
    // Whatever ends the painting, the workers forget the pages they laid out ahead of it.
    const std::unique_ptr<ReportPages, void (*)(ReportPages*)> done(
        &pages, [](ReportPages* p) { p->donePainting(); });
    QPainter painter;
    if (!painter.begin(&device))
        throw DatabaseError(QStringLiteral("Yazdırma başlatılamadı"));
    const double sx = device.logicalDpiX() / ReportPages::Dpi;
    const double sy = device.logicalDpiY() / ReportPages::Dpi;
    for (int page = from; page <= to; ++page) {
        if (page > from && !device.newPage())
            throw DatabaseError(QStringLiteral("Yazdırma %1. sayfada kesildi").arg(page));
        pages.prepareToPaint(page - 1, to - 1);
        painter.save();
        painter.scale(sx, sy);
        pages.paintPage(painter, page - 1);
        painter.restore();
    }
    if (!painter.end())
        throw DatabaseError(QStringLiteral("Yazdırma tamamlanamadı"));
}

void ReportOutput::preparePrinter(ReportPages& pages, QPrinter& printer, const QString& jobName) {
    printer.setDocName(jobName);
    printer.setFullPage(true);
    printer.setPageLayout(fullPage(pages));
}

void ReportOutput::print(ReportPages& pages, QPrinter& printer, const QString& jobName) {
    // "Print to file" in the print dialog names a file like any other.
    if (!printer.outputFileName().isEmpty())
        CatalogueFiles::refuseInUse(printer.outputFileName(), QStringLiteral("yazdırma çıktısı için"));
    preparePrinter(pages, printer, jobName);
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    paint(pages, printer, from, to);
}

void ReportOutput::exportPdf(ReportPages& pages, const QString& fileName, const QString& title,
                             const Check& check) {
    CatalogueFiles::refuseInUse(fileName, QStringLiteral("PDF kaydetmek için"));
    keepFreedMemory();
    QFile file(fileName);
    const auto open = [&]() -> QIODevice& {
        if (check)
            check(pages);
        if (!file.open(QIODevice::WriteOnly))
            throw DatabaseError(
                QStringLiteral("PDF dosyası yazılamadı: %1: %2").arg(fileName, file.errorString()));
        return file;
    };
    const auto prepare = [&](QPdfWriter& writer) { prepareWriter(pages, writer, title); };
    // Qt's PDF writer is painted from one thread: with several cores, page ranges are written by
    // writers of their own on threads of their own and joined.
    const int threads = pages.workerThreads() + 1;
    if (threads <= 1 || !PdfParts::write(pages, QFileInfo(fileName).absolutePath(), threads, prepare, open)) {
        pages.layoutAll();
        QPdfWriter writer(&open());
        prepare(writer);
        paint(pages, writer);
    }
    if (!file.flush())
        throw DatabaseError(
            QStringLiteral("PDF dosyası yazılamadı: %1: %2").arg(fileName, file.errorString()));
}
