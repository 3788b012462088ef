/*
 * Runs fuzz inputs in the worker process until it crashes or is killed. Each input number is built
 * by the Mutator, announced on stdout, and then fed either to the picture decoders or to the
 * template reader and the full report pipeline. A DatabaseError from the template reader or the
 * layout counts as a normal rejection, so only aborts, crashes and hangs end the process. Qt
 * messages are dropped except fatal ones, and builds without AddressSanitizer get an address-space
 * cap.
 */
#include "FuzzWorker.h"

#include "DBImage.h"
#include "DatabaseError.h"
#include "PictureDecoder.h"
#include "ReportOutput.h"
#include "ReportPages.h"
#include "ReportTemplate.h"
#include "Schema.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {
qint64 peakKb() {
    // Reads VmHWM, the peak resident size in kB. On "VmHWM:   123456 kB", mid(6) and trimmed()
    // leave "123456 kB", and the first word gives 123456. It returns 0 when the file or the line
    // is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void picture(const QByteArray& bytes) {
    // The same bytes go through the probe, the scaled decode and the viewer's natural-size decode.
    PictureDecoder::probe(bytes);
    PictureDecoder::decode(bytes, QSize(320, 240)); // the report and the picture box
    DBImage::decode(bytes);                         // the viewer: natural size, under the limit
}

void layout(const QByteArray& xml, const QList<QByteArray>& pictures) {
    ReportTemplate tmpl;
    try {
        tmpl = ReportTemplate::fromXml(xml);
    } catch (const DatabaseError&) {
        return;
    }
    QList<ReportField> fields;
    // Every field of the plant table is offered, and Blob fields are marked as picture fields.
    for (const auto& f : Schema::plants().fields)
        fields << ReportField{f.name, f.type == FieldType::Blob};
    try {
        ReportPages pages(tmpl, fields, QStringLiteral("Fuzz"));
        pages.setWorkerThreads(1); // the layout workers too, on any machine
        const QByteArray photo = pictures.value(0);
        // Every picture slot loads the first seed picture, whatever its key.
        pages.setPictureLoader([&photo](const QString&, const QVariant&) { return photo; });
        const auto values = [&](int i) {
            // Each text slot gets its own name, the record number and a second line of Turkish
            // letters. Each picture slot gets the photo's probed size and problem, keyed by the
            // record number.
            ReportValues v;
            for (const QString& f : pages.slots().texts)
                v.texts << QStringLiteral("%1 %2\nikinci satır ğüşıöç İI").arg(f).arg(i);
            for (int k = 0; k < pages.slots().pictures.size(); ++k) {
                ReportPictureValue p;
                const auto probe = PictureDecoder::probe(photo);
                p.empty = false;
                p.natural = probe.size;
                p.problem = probe.problem;
                p.key = i;
                v.pictures << p;
            }
            return v;
        };
        // The capture order is header (0), three records (1 to 3), then footer (4); endCapture
        // follows before layoutAll.
        pages.captureHeader(values(0));
        for (int i = 1; i <= 3; ++i)
            pages.captureRecord(values(i));
        pages.captureFooter(values(4));
        pages.endCapture();
        pages.layoutAll();
        // The paper size is scaled by 24 / ReportPages::Dpi and is never smaller than 1×1 pixel.
        QImage page((pages.paperSize() * (24 / ReportPages::Dpi)).toSize().expandedTo(QSize(1, 1)),
                    QImage::Format_RGB32);
        // Paints the first and the last page; with a single page, page 0 is painted twice.
        for (int p : {0, pages.pageCount() - 1}) {
            page.fill(Qt::white);
            QPainter painter(&page);
            painter.scale(24 / ReportPages::Dpi, 24 / ReportPages::Dpi);
            pages.paintPage(painter, p);
        }
        pages.pageText(0);
        // PDF export: the workers lay out the second page while the first is painted.
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        ReportOutput::paint(pages, writer, 1, 2);
    } catch (const DatabaseError&) {
    }
}
} // namespace

int FuzzWorker::run(const Mutator& mutator, const QList<QByteArray>& pictures, quint64 from,
                    qint64 memoryLimitMb) {
    // The image plug-ins describe every broken input on stderr: thousands of lines that are not findings.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
#if !defined(__SANITIZE_ADDRESS__)
    // Running out of memory shows as a crash of this input, not as the machine swapping.
    if (memoryLimitMb > 0) {
        // The shift turns megabytes into bytes: 4096 gives 4 GiB. AddressSanitizer builds skip the
        // limit because ASan reserves a large virtual address range of its own.
        const rlimit limit{rlim_t(memoryLimitMb) << 20, rlim_t(memoryLimitMb) << 20};
        setrlimit(RLIMIT_AS, &limit);
    }
#else
    Q_UNUSED(memoryLimitMb);
#endif
    // There is no exit from this loop; the process ends only by crashing, aborting or being
    // killed.
    for (quint64 n = from;; ++n) {
        const Mutator::Input in = mutator.make(n);
        // The line is flushed before the input runs, so the supervisor knows the number of an
        // input that never finishes. The peak it reports covers only the inputs run before this
        // one.
        std::printf("%llu %c %lld\n", static_cast<unsigned long long>(n),
                    in.kind == Mutator::Kind::Picture ? 'p' : 't', static_cast<long long>(peakKb()));
        std::fflush(stdout);
        if (in.kind == Mutator::Kind::Picture)
            picture(in.bytes);
        else
            layout(in.bytes, pictures);
    }
}
