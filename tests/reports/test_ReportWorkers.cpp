#include "DatabaseError.h"
#include "LayoutWorkers.h"
#include "ReportOutput.h"
#include "ReportPages.h"
#include "ReportPicture.h"
#include "Schema.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>

// Reports laid out with worker threads give the pages, page count, text, notices and PDF of the same
// report laid out on one thread; a worker's error reaches the caller; dropping a report stops its workers.
class TestReportWorkers : public QObject {
    Q_OBJECT

    static QList<ReportField> plantFields() {
        QList<ReportField> fields;
        for (const auto& f : Schema::plants().fields)
            fields << ReportField{f.name, f.type == FieldType::Blob};
        return fields;
    }

    static QByteArray picture(const QColor& colour) {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // A report header, page header and footer with the page count, records of one line to several
    // pages, pictures, and one record beyond the limits (printed as a notice).
    static std::unique_ptr<ReportPages> report(bool recordPerPage, int workers, int records = 30,
                                               bool pageInFooter = true) {
        ReportTemplate t = ReportTemplate::blank();
        ReportTemplate::PageSetup page;
        page.recordPerPage = recordPerPage;
        t.setPageSetup(page);
        t.setSection(ReportTemplate::ReportHeader, QStringLiteral("<h1>[#Başlık]</h1>"));
        t.setSection(ReportTemplate::PageHeader, QStringLiteral("<p>[#Başlık] — [#Tarih]</p>"));
        t.setSection(ReportTemplate::Body, QStringLiteral("<h2>[GenelAdi]</h2><p><img src=\"field:Resim\" "
                                                          "width=\"120\" height=\"80\"></p><p>[Notlar]</p>"));
        t.setSection(ReportTemplate::PageFooter,
                     pageInFooter ? QStringLiteral("<p align=\"right\">[#Sayfa] / [#Sayfalar]</p>")
                                  : QStringLiteral("<p align=\"right\">Kelvora</p>"));
        auto pages = std::make_unique<ReportPages>(t, plantFields(), QStringLiteral("Bitkiler"));
        pages->setWorkerThreads(workers);
        const QByteArray red = picture(Qt::red), green = picture(Qt::darkGreen);
        pages->setPictureLoader(
            [=](const QString&, const QVariant& key) { return key.toInt() % 2 ? red : green; });
        for (int r = 1; r <= records; ++r) {
            QStringList memo;
            for (int line = 0; line < (r % 5) * 40; ++line)
                memo << QStringLiteral("%1. kaydın %2. satırı: ıhlamur, şifalı, öksürük, çay")
                            .arg(r)
                            .arg(line);
            if (r == 17)
                memo = {QStringLiteral("uzun ").repeated(30000)}; // one paragraph beyond the limit
            ReportValues v;
            for (const QString& f : pages->slots().texts)
                v.texts << (f == QLatin1String("GenelAdi") ? QStringLiteral("Bitki %1").arg(r)
                            : f == QLatin1String("Notlar") ? memo.join(QLatin1Char('\n'))
                                                           : QString());
            for (int p = 0; p < pages->slots().pictures.size(); ++p) {
                ReportPictureValue pv;
                if (r % 3) {
                    pv.empty = false;
                    pv.natural = ReportPicture::probe(red).size;
                    pv.key = r;
                }
                v.pictures << pv;
            }
            if (r == 1)
                pages->captureHeader(v);
            pages->captureRecord(v);
        }
        pages->endCapture();
        return pages;
    }

    static QStringList texts(ReportPages& pages) {
        QStringList out;
        for (int p = 0; p < pages.pageCount(); ++p)
            out << pages.pageText(p);
        return out;
    }

    // Every word of the PDF with its place on its page, as pdftotext reads it (no creation date).
    static QString pdfWords(const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        p.waitForFinished(120000);
        QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        lines.removeIf([](const QString& l) { return l.contains(QLatin1String("CreationDate")); });
        return lines.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void samePagesWithWorkers_data() {
        QTest::addColumn<bool>("recordPerPage");
        QTest::addColumn<bool>("pageInFooter");
        QTest::newRow("a page for each record") << true << true;
        QTest::newRow("records flowing") << false << true;
        QTest::newRow("a page for each record, no page number") << true << false;
    }
    void samePagesWithWorkers() {
        QFETCH(bool, recordPerPage);
        QFETCH(bool, pageInFooter);
        QTemporaryDir dir;
        const bool pdftotext = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();

        auto one = report(recordPerPage, 0, 30, pageInFooter);
        one->layoutAll();
        const QStringList expected = texts(*one);
        ReportOutput::exportPdf(*one, dir.filePath(QStringLiteral("0.pdf")), QStringLiteral("Bitkiler"));
        QVERIFY(expected.size() > 30); // the long records run over pages
        QCOMPARE(one->problems().size(), 1);
        QVERIFY2(one->problems()[0].startsWith(QStringLiteral("17. kayıt yazdırılamadı")),
                 qPrintable(one->problems()[0]));

        for (int workers : {1, 2, 3}) {
            auto many = report(recordPerPage, workers, 30, pageInFooter);
            // Laid out before the export, partly (as the preview leaves it), or by the export as it
            // paints the pages.
            if (workers == 1)
                many->layoutAll();
            else if (workers == 2)
                many->layoutThrough(5);
            const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(workers));
            ReportOutput::exportPdf(*many, pdf, QStringLiteral("Bitkiler"));
            QCOMPARE(many->pageCount(), one->pageCount());
            QCOMPARE(many->problems(), one->problems());
            QCOMPARE(texts(*many), expected);
            if (pdftotext)
                QCOMPARE(pdfWords(pdf), pdfWords(dir.filePath(QStringLiteral("0.pdf"))));
        }
        if (!pdftotext)
            QSKIP("pdftotext is not installed: the PDFs were written but not compared");
    }

    // With workers the PDF is written in page ranges on several threads and joined: one valid file,
    // every page in order with its text and pictures, and no scratch file left beside it.
    void joinedPdfIsWhole() {
        for (const char* tool : {"pdfinfo", "pdftotext", "pdfimages"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("poppler-utils are not installed");
        const auto run = [](const QString& program, const QStringList& args) {
            QProcess p;
            p.start(program, args);
            p.waitForFinished(120000);
            return std::pair{QString::fromUtf8(p.readAllStandardOutput()),
                             QString::fromUtf8(p.readAllStandardError())};
        };
        QTemporaryDir dir;
        auto one = report(true, 0);
        const QString single = dir.filePath(QStringLiteral("tek.pdf"));
        ReportOutput::exportPdf(*one, single, QStringLiteral("Bitkiler"));
        auto many = report(true, 1);
        const QString joined = dir.filePath(QStringLiteral("çok.pdf"));
        ReportOutput::exportPdf(*many, joined, QStringLiteral("Bitkiler"));
        const int count = many->pageCount();
        QVERIFY(count > 30);

        const auto [info, infoErrors] = run(QStringLiteral("pdfinfo"), {joined});
        QVERIFY2(infoErrors.isEmpty(), qPrintable(infoErrors));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(count))),
                 qPrintable(info));
        const auto [text, textErrors] = run(QStringLiteral("pdftotext"), {joined, QStringLiteral("-")});
        QVERIFY2(textErrors.isEmpty(), qPrintable(textErrors));
        const QStringList pages = text.split(QLatin1Char('\f'));
        QCOMPARE(pages.size(), count + 1); // a form feed after each page
        int record = 0;
        for (int p = 0; p < count; ++p) {
            QVERIFY2(pages[p].contains(QStringLiteral("%1 / %2").arg(p + 1).arg(count)),
                     qPrintable(pages[p]));
            // A record's name, or the notice printed in place of the record beyond the limits.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("Bitki (\\d+)|(\\d+)\\. kayıt yazdırılamadı"))
                    .match(pages[p]);
            if (m.hasMatch()) {
                QCOMPARE(m.captured(m.lastCapturedIndex()).toInt(),
                         record + 1); // every record once, in order
                ++record;
            }
        }
        QCOMPARE(record, 30);
        QCOMPARE(text, run(QStringLiteral("pdftotext"), {single, QStringLiteral("-")}).first);
        const auto images = [&](const QString& pdf) {
            return run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                .first.count(QStringLiteral(" image "));
        };
        QCOMPARE(images(joined), images(single));
        QVERIFY(images(joined) >= 19); // both pictures, on every record that has one

        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // The output is opened only once every page is laid out, and a check refusing then leaves it as it
    // was, with no scratch file beside it; a check that accepts sees the whole layout.
    void refusedExportLeavesTheFileAsItWas() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("bitkiler.pdf"));
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("eski dosya");
        old.close();
        for (int workers : {0, 1}) {
            auto pages = report(true, workers);
            int seen = 0;
            QVERIFY_THROWS_EXCEPTION(
                DatabaseError,
                ReportOutput::exportPdf(*pages, pdf, QStringLiteral("Bitkiler"), [&](const ReportPages& p) {
                    seen = p.layoutComplete() ? p.problems().size() : -1;
                    throw DatabaseError(QStringLiteral("yazdırılamayan kayıt var"));
                }));
            QCOMPARE(seen, 1); // the record beyond the limits, known before the file is touched
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("eski dosya"));
            old.close();
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("bitkiler.pdf")});
        }
    }

    // The preview lays out as far as it is looked at, and prints a page range: the same pages.
    void partsOfTheReportWithWorkers() {
        auto one = report(true, 0);
        auto many = report(true, 1);
        many->layoutThrough(5);
        QCOMPARE(many->pageText(5), one->pageText(5));
        QVERIFY(!many->layoutComplete());
        QVERIFY(many->layoutFor(60000));
        one->layoutAll();
        QTemporaryDir dir;
        QPdfWriter a(dir.filePath(QStringLiteral("a.pdf"))), b(dir.filePath(QStringLiteral("b.pdf")));
        ReportOutput::paint(*one, a, 20, 30);
        ReportOutput::paint(*many, b, 20, 30);
        QCOMPARE(texts(*many), texts(*one));
    }

    void workerErrorsReachTheCaller() {
        LayoutWorkers workers(2);
        QThread* owner = QThread::currentThread();
        workers.submit(1, [](int worker) -> LayoutWorkers::Result {
            if (worker >= 0)
                throw DatabaseError(QStringLiteral("Rapor sayfası hazırlanamadı"));
            return {};
        });
        workers.submit(2, [owner](int worker) {
            LayoutWorkers::Result r;
            r.doc = std::make_unique<SafeTextDocument>();
            r.pages = worker;
            r.problem =
                QThread::currentThread() == owner ? QStringLiteral("owner") : QStringLiteral("worker");
            return r;
        });
        try {
            workers.take(1, false); // waits for the worker, which throws
            QFAIL("the worker's error was lost");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("Rapor sayfası hazırlanamadı"));
        }
        auto r = workers.take(2, false);
        QVERIFY(r && r->doc);
        QCOMPARE(r->problem, QStringLiteral("worker"));
        QVERIFY(r->pages >= 0);
        QCOMPARE(r->doc->thread(), owner); // handed over to the caller's thread
        QVERIFY(!workers.take(2));         // taken once
        QVERIFY(!workers.take(99));        // never submitted

        // With no thread, a job runs on the caller when it is taken, and throws there.
        LayoutWorkers none(0);
        none.submit(3, [](int worker) -> LayoutWorkers::Result {
            throw DatabaseError(QStringLiteral("iş %1").arg(worker));
        });
        QVERIFY_THROWS_EXCEPTION(DatabaseError, none.take(3));
    }

    // While the job it waits for runs on a worker, the caller lays out what is queued rather than idle:
    // the running job here can only finish once a queued one has run, which the busy worker cannot
    // take. The queued job's result, and its error, are kept for their own take.
    void callerRunsQueuedJobsWhileWaiting() {
        LayoutWorkers workers(1);
        QThread* owner = QThread::currentThread();
        std::atomic<bool> started = false, released = false;
        workers.submit(1, [&](int) {
            started = true;
            QElapsedTimer waited;
            waited.start();
            while (!released && waited.elapsed() < 10000)
                QThread::msleep(1);
            LayoutWorkers::Result r;
            r.problem = released ? QStringLiteral("released") : QStringLiteral("waited in vain");
            return r;
        });
        QTRY_VERIFY(started);
        workers.submit(2, [&](int worker) {
            LayoutWorkers::Result r;
            r.pages = worker;
            r.problem =
                QThread::currentThread() == owner ? QStringLiteral("owner") : QStringLiteral("worker");
            released = true;
            return r;
        });
        workers.submit(3,
                       [](int) -> LayoutWorkers::Result { throw DatabaseError(QStringLiteral("üçüncü")); });
        QElapsedTimer timer;
        timer.start();
        auto first = workers.take(1);
        QVERIFY(first);
        QCOMPARE(first->problem, QStringLiteral("released"));
        QVERIFY(timer.elapsed() < 5000);
        auto second = workers.take(2);
        QVERIFY(second);
        QCOMPARE(second->problem, QStringLiteral("owner"));
        QCOMPARE(second->pages, -1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, workers.take(3));
        QVERIFY(!workers.take(2)); // taken once
    }

    // "İptal" drops the report while the workers are busy: that ends promptly and cleanly, painting
    // or not.
    void droppingTheReportStopsItsWorkers() {
        for (bool painting : {false, true}) {
            auto pages = report(true, 2, 150);
            QElapsedTimer timer;
            timer.start();
            pages->layoutFor(1);
            if (painting) {
                pages->layoutAll();
                pages->prepareToPaint(0, pages->pageCount() - 1);
            }
            timer.restart();
            pages.reset();
            QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        }
    }
};

QTEST_MAIN(TestReportWorkers)
#include "test_ReportWorkers.moc"
