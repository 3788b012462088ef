/*
 * Drives a ReportPreview window over the six-page report from sixPages and checks its caption,
 * page count, zoom, page navigation, find, printing and PDF export. Each test builds its own pages
 * and fires commands through QActions looked up by object name among the window's children. The
 * zoom chosen in one preview carries over to the next one created in the same run. For that reason
 * the tests that change zoom finish by triggering fit-width, so later tests start from the state
 * they expect.
 */
#include "ReportFixture.h"
#include "ReportPreview.h"
#include "ReportView.h"
#include "Schema.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// The preview window's commands on a report of several pages.
class TestReportPreview : public QObject {
    Q_OBJECT

    // Six records, one per page, the fourth one holding the only "kekik".
    static std::unique_ptr<ReportPages> sixPages() {
        // Every field of the plants schema is offered to the template, and Blob fields are flagged
        // so they are treated as pictures rather than text.
        QList<ReportField> fields;
        for (const auto& f : Schema::plants().fields)
            fields << ReportField{f.name, f.type == FieldType::Blob};
        ReportTemplate t = ReportFixture::simple(QStringLiteral("<p>[GenelAdi]</p><p>[Bilesenleri]</p>"));
        ReportTemplate::PageSetup page;
        // With one record per page, the six captured records below give exactly six pages.
        page.recordPerPage = true;
        t.setPageSetup(page);
        auto pages = std::make_unique<ReportPages>(t, fields, QStringLiteral("Bitkiler"));
        for (int i = 0; i < 6; ++i) {
            ReportValues v;
            // The values are filled in the order of slots().texts, so each value lines up with the
            // text slot it feeds. Only index 3, the fourth record, gets the "KEKİK" text.
            for (const QString& f : pages->slots().texts)
                v.texts << (f == QLatin1String("GenelAdi")
                                ? QStringLiteral("Bitki %1").arg(i + 1)
                                : (i == 3 ? QStringLiteral("Taze KEKİK yaprağı") : QStringLiteral("yaprak")));
            pages->captureRecord(v);
        }
        // Capture has to be closed once the last record is in, before the pages go to a preview.
        pages->endCapture();
        return pages;
    }

    // If the action is missing, QVERIFY2 records the failure with the action's name and returns
    // from this helper only. The calling test then carries on, but it is already marked failed.
    static void trigger(QWidget* w, const char* name) {
        auto* a = w->findChild<QAction*>(QLatin1String(name));
        QVERIFY2(a, name);
        a->trigger();
    }

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    // Runs any pending events before each test, so events left by the previous test's windows are
    // handled first.
    void init() { QCoreApplication::processEvents(); }

    void captionAndPages() {
        ReportPreview preview(sixPages(), QStringLiteral("Bitkiler"));
        QCOMPARE(preview.windowTitle(), QStringLiteral("Önizleme - Bitkiler"));
        preview.show();
        // Layout proceeds after show, so both checks poll. The label is read only once layout has
        // finished and the count can reach "/ 6".
        QTRY_VERIFY(preview.pages().layoutComplete());
        QTRY_COMPARE(preview.findChild<QLabel*>(QStringLiteral("pageCountLabel"))->text(),
                     QStringLiteral("/ 6"));
    }

    void zoomCommands() {
        ReportPreview preview(sixPages(), QStringLiteral("Bitkiler"));
        // A fixed window size keeps the fit-width and fit-page zooms the same from run to run.
        preview.resize(900, 700);
        preview.show();
        ReportView* view = preview.view();
        trigger(&preview, "actionFitWidth");
        const double fitWidth = view->zoom();
        // Fitting the width leaves the page as wide as the window, margins aside.
        const double paperPx = view->pages()->paperSize().width() / ReportPages::Dpi * view->logicalDpiX();
        // The scaled page must equal the viewport width less 32 px of margin, within 2 px to allow
        // for rounding.
        QVERIFY(qAbs(paperPx * fitWidth - (view->viewport()->width() - 32)) < 2);
        trigger(&preview, "actionFitPage");
        QVERIFY(view->zoom() < fitWidth); // a portrait page is limited by its height
        const double whole = view->zoom();
        trigger(&preview, "actionZoomIn");
        // Each zoom step multiplies or divides by 1.25. One step in and two steps out therefore
        // leaves whole / 1.25.
        QVERIFY(qAbs(view->zoom() - whole * 1.25) < 1e-9);
        trigger(&preview, "actionZoomOut");
        trigger(&preview, "actionZoomOut");
        QVERIFY(qAbs(view->zoom() - whole / 1.25) < 1e-9);
        // Zooming by hand drops the fit mode, so later resizes no longer refit the page.
        QCOMPARE(view->fit(), ReportView::Fit::None);

        // The next preview of this run starts at the zoom chosen last.
        ReportPreview next(sixPages(), QStringLiteral("Bitkiler"));
        // This preview is never shown, so the zoom it reads is the one inherited from the previous
        // preview, not one set by a fit.
        QVERIFY(qAbs(next.view()->zoom() - whole / 1.25) < 1e-9);
        trigger(&next, "actionFitWidth"); // and back, for the tests after this one
    }

    void pageNavigation() {
        ReportPreview preview(sixPages(), QStringLiteral("Bitkiler"));
        preview.resize(900, 700);
        preview.show();
        trigger(&preview, "actionFitPage");
        ReportView* view = preview.view();
        // currentPage is zero-based while pageBox is one-based. The last page is index 5 but shows
        // 6, and setting the box to 2 moves the view to index 1.
        QCOMPARE(view->currentPage(), 0);
        trigger(&preview, "actionNextPage");
        QCOMPARE(view->currentPage(), 1);
        trigger(&preview, "actionLastPage");
        QCOMPARE(view->currentPage(), 5);
        QCOMPARE(preview.findChild<QSpinBox*>(QStringLiteral("pageBox"))->value(), 6);
        trigger(&preview, "actionPreviousPage");
        QCOMPARE(view->currentPage(), 4);
        preview.findChild<QSpinBox*>(QStringLiteral("pageBox"))->setValue(2);
        QCOMPARE(view->currentPage(), 1);
        trigger(&preview, "actionFirstPage");
        QCOMPARE(view->currentPage(), 0);
        trigger(&preview, "actionFitWidth");
    }

    void findHighlightsAndMoves() {
        ReportPreview preview(sixPages(), QStringLiteral("Bitkiler"));
        preview.resize(900, 700);
        preview.show();
        trigger(&preview, "actionFitPage");
        // Matching ignores case: "kekik" finds "KEKİK" on index 3 and "bitki 6" finds "Bitki 6".
        // findPrevious then searches backwards from index 5.
        QVERIFY(preview.findNext(QStringLiteral("kekik")));
        QCOMPARE(preview.view()->currentPage(), 3);
        // A successful search leaves the status label empty.
        QVERIFY(preview.findChild<QLabel*>(QStringLiteral("findStatus"))->text().isEmpty());
        QVERIFY(preview.findNext(QStringLiteral("bitki 6")));
        QCOMPARE(preview.view()->currentPage(), 5);
        QVERIFY(preview.findPrevious(QStringLiteral("KEKİK")));
        QCOMPARE(preview.view()->currentPage(), 3);

        // The match is painted highlighted: the page shows the highlight colour.
        QImage shot(preview.view()->viewport()->size(), QImage::Format_RGB32);
        preview.view()->viewport()->render(&shot);
        bool orange = false;
        for (int y = 0; y < shot.height() && !orange; ++y)
            for (int x = 0; x < shot.width() && !orange; ++x)
                orange = shot.pixelColor(x, y) == QColor(0xff, 0x98, 0x00);
        QVERIFY(orange);

        // A failed search returns false and reports it in the status label.
        QVERIFY(!preview.findNext(QStringLiteral("papatya")));
        QVERIFY(preview.findChild<QLabel*>(QStringLiteral("findStatus"))
                    ->text()
                    .contains(QStringLiteral("Bulunamadı")));
        trigger(&preview, "actionFitWidth");
    }

    // Printing prints the built pages, the job named by the report's title.
    void printJobIsNamedByTheTitle() {
        ReportPreview preview(sixPages(), QStringLiteral("Bitkiler"));
        QTemporaryDir dir;
        // The PDF is written inside the temporary directory, which is removed with everything in
        // it when dir goes out of scope.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("job.pdf")));
        preview.printTo(printer);
        QCOMPARE(printer.docName(), QStringLiteral("Bitkiler"));
        const QString text = pdfText(printer.outputFileName());
        // A null string from pdfText means the text could not be extracted, so only the page-count
        // and content checks are skipped.
        if (text.isNull())
            QSKIP("pdftotext is not installed");
        // pdftotext ends each page with a form feed, so six of them mean six pages were printed.
        QCOMPARE(text.count(QLatin1Char('\f')), 6);
        QVERIFY(text.contains(QStringLiteral("Taze KEKİK yaprağı")));
    }

    void exportsPdfThroughTheDialogSeam() {
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rapor.pdf"));
        // The dialogs answer file requests in order: first with the real path, then with an empty
        // string, which the second export treats as a cancel.
        dialogs.files << file << QString();
        ReportPreview preview(sixPages(), QStringLiteral("Bitkiler"));
        trigger(&preview, "actionExportPdf");
        QCOMPARE(dialogs.fileRequests.size(), 1);
        QCOMPARE(dialogs.fileRequests.first().defaultSuffix, QStringLiteral("pdf"));
        // Checks only that a file of some substance was written. Its text is checked only when
        // pdftotext is available.
        QVERIFY(QFileInfo(file).size() > 1000);
        const QString text = pdfText(file);
        if (!text.isNull())
            QVERIFY(text.contains(QStringLiteral("Bitki 6")));
        trigger(&preview, "actionExportPdf"); // cancelled: nothing happens
        // Neither the successful export nor the cancelled one shows any message dialog.
        QCOMPARE(dialogs.shown.size(), 0);
    }
};

QTEST_MAIN(TestReportPreview)
#include "test_ReportPreview.moc"
