/*
 * Qt Test cases that run the report print flow over a ReportFixture and check what reached the
 * pages and what became of the record set. Each test fills the fixture's catalogue and gives its
 * report a template, either from a file or as content. It opens or sets up the record set, then
 * calls showReport through printAndRead. printAndRead catches the preview when it is shown, reads
 * every page's text and accepts it, and the test then checks the record position, scroll and
 * refresh counts, catalogue rows and recorded dialogs. The memo and PDF tests skip the preview and
 * call ReportBuilder::run and ReportOutput::exportPdf directly, and the loading test checks that a
 * failed load throws DatabaseError and keeps the earlier template.
 */
#include "DatabaseError.h"
#include "ReportBuilder.h"
#include "ReportFixture.h"
#include "ReportOutput.h"
#include "ReportPreview.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The print flow over a real catalogue: the walk with the record set's own moves, what the preview gets,
// how templates are loaded, and long memos and Turkish letters on paper.
class TestReportWalk : public QObject {
    Q_OBJECT

    // Runs the print flow and returns the text of the previewed pages ("" when no preview opened).
    static QString printAndRead(ReportFixture& f, int* previews = nullptr) {
        QString text;
        int opened = 0;
        // The callback runs when a widget named ReportPreview is shown. It counts the opening,
        // reads all its pages' text and accepts it, so the flow goes on without a user closing the
        // preview.
        const auto watch = whenShown(QStringLiteral("ReportPreview"), [&](QWidget* w) {
            auto* preview = static_cast<ReportPreview*>(w);
            ++opened;
            text = allPagesText(preview->pages());
            preview->accept();
        });
        // If no preview is shown, the callback never runs, so text stays empty and opened stays 0;
        // callers detect the no-preview cases that way.
        f.report->showReport();
        if (previews)
            *previews = opened;
        return text;
    }

    // Tests rely on exactly three rows in this order (Astım, Grip, Ülser): the order checks, the
    // record numbers and the catalogue counts all assume it.
    static void fillDiseases(EngineCatalogue& c) {
        c.disease(QStringLiteral("Astım"), QStringLiteral("Asthma"));
        c.disease(QStringLiteral("Grip"), QStringLiteral("Influenza"));
        c.disease(QStringLiteral("Ülser"), QStringLiteral("Ulcus"));
    }

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    void walkCoversTheResultAndStopsOnItsLastRecord() {
        ReportFixture f(QStringLiteral("Hastalik"), QStringLiteral("Hastalıklar"));
        fillDiseases(f.catalogue);
        ReportFixture::writeTemplate(QStringLiteral("Hasta.frf"),
                                     ReportFixture::simple(QStringLiteral("<p>[GenelAdi]</p>")));
        f.rs->open();
        // Starting off the first record shows that the walk begins from the first record of the
        // result, not from where the record set stands, since Astım must still print first.
        f.rs->next(); // somewhere in the middle
        f.report->loadFromFile(QStringLiteral("Hasta.frf"));
        // Reset after open and next, so the count checked below holds only the scrolls made by the
        // walk.
        f.scrolls = 0;
        int refreshes = 0; // what the window's bound controls are told
        QObject::connect(&f.source, &DataSource::recordMoved, [&] { ++refreshes; });

        int previews = 0;
        const QString text = printAndRead(f, &previews);
        QCOMPARE(previews, 1);
        QVERIFY2(text.indexOf(QStringLiteral("Astım")) < text.indexOf(QStringLiteral("Grip")) &&
                     text.indexOf(QStringLiteral("Grip")) < text.indexOf(QStringLiteral("Ülser")),
                 qPrintable(text));
        QCOMPARE(f.rs->recNo(), 3);
        QCOMPARE(f.counter, 3);
        // Worked for three rows: one scroll on the first record, two for the moves to records 2
        // and 3, and one more for the move that finds no fourth record, so 4. recNo stays 3 with
        // eof set.
        QCOMPARE(f.scrolls, 4); // first, two moves, and the move that finds the end
        QVERIFY(f.rs->eof());
        // Told once, of the record the walk ends on, not of every record it passes.
        QCOMPARE(refreshes, 1);
    }

    void printsOnlyTheSearchMatches() {
        ReportFixture f(QStringLiteral("Bitkiler"), QStringLiteral("Bitkiler"));
        f.catalogue.plant(QStringLiteral("Adaçayı"));
        f.catalogue.plant(QStringLiteral("Isırgan"));
        f.catalogue.plant(QStringLiteral("Ada soğanı"));
        ReportFixture::writeTemplate(QStringLiteral("Bitki.frf"),
                                     ReportFixture::simple(QStringLiteral("<p>[GenelAdi]</p>")));
        // The bound value plus the appended '%' gives a prefix search. It is expected to match
        // Adaçayı and Ada soğanı but not Isırgan, so only those two reach the pages.
        f.rs->setSql(QStringLiteral("SELECT * FROM Bitkiler WHERE GenelAdi LIKE ? || '%'"),
                     {QStringLiteral("ada")});
        f.rs->open();
        f.report->loadFromFile(QStringLiteral("Bitki.frf"));
        const QString text = printAndRead(f);
        QVERIFY(text.contains(QStringLiteral("Adaçayı")));
        QVERIFY(text.contains(QStringLiteral("Ada soğanı")));
        QVERIFY(!text.contains(QStringLiteral("Isırgan")));
        // Two matching rows, so the walk ends on record 2.
        QCOMPARE(f.rs->recNo(), 2);
    }

    // A pending change is resolved by the walk's first move: saved when a field was written, else dropped.
    void pendingChangeIsResolvedFirst_data() {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<bool>("written");
        QTest::newRow("edit, changed") << false << true;
        QTest::newRow("edit, untouched") << false << false;
        QTest::newRow("insert, changed") << true << true;
        QTest::newRow("insert, untouched") << true << false;
    }
    void pendingChangeIsResolvedFirst() {
        QFETCH(bool, insert);
        QFETCH(bool, written);
        ReportFixture f(QStringLiteral("Hastalik"), QStringLiteral("Hastalıklar"));
        fillDiseases(f.catalogue);
        f.report->setContent(ReportFixture::simple(QStringLiteral("<p>[GenelAdi]</p>")));
        f.rs->open();
        // append puts the record set into insert state for a new row; edit puts the current
        // (first) row into edit state. Either way a change is pending when printing starts.
        if (insert)
            f.rs->append();
        else
            f.rs->edit();
        if (written)
            f.rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Sinüzit"));

        // Printing must resolve the pending state, so afterwards the record set is back in Browse
        // whatever the row.
        const QString text = printAndRead(f);
        QCOMPARE(f.rs->state(), DataSetState::Browse);
        QCOMPARE(text.contains(QStringLiteral("Sinüzit")), written);
        // Worked: an insert with a written name adds Sinüzit to the three diseases, giving 4. An
        // untouched insert is dropped and edits never add a row, so the count stays 3.
        QCOMPARE(f.catalogue.count(QStringLiteral("Hastalik")), insert && written ? 4 : 3);
        // An edit acts on row 1, Astım; it becomes Sinüzit only when the field was written.
        if (!insert)
            QCOMPARE(f.catalogue.value(QStringLiteral("Hastalik"), 1, QStringLiteral("GenelAdi")).toString(),
                     written ? QStringLiteral("Sinüzit") : QStringLiteral("Astım"));
    }

    void emptyResultPreviewsTheTemplatePages() {
        ReportFixture f(QStringLiteral("Bitkiler"), QStringLiteral("Bitkiler"));
        f.catalogue.plant(QStringLiteral("Adaçayı"));
        // The body line marked KAYIT would print once per record; the second section holds the
        // title placeholder, expected to read Bitkiler, the fixture's second argument.
        f.report->setContent(ReportFixture::simple(QStringLiteral("<p>KAYIT [GenelAdi]</p>"),
                                                   QStringLiteral("<h1>[#Başlık] listesi</h1>")));
        // No plant name starts with "zzz", so the result is empty.
        f.rs->setSql(QStringLiteral("SELECT * FROM Bitkiler WHERE GenelAdi LIKE ? || '%'"),
                     {QStringLiteral("zzz")});
        f.rs->open();
        int previews = 0;
        const QString text = printAndRead(f, &previews);
        QCOMPARE(previews, 1);
        QVERIFY2(text.contains(QStringLiteral("Bitkiler listesi")), qPrintable(text));
        // An empty result still yields one numbered page, and with no record the KAYIT line never
        // appears.
        QVERIFY(text.contains(QStringLiteral("Sayfa 1 / 1")));
        QVERIFY(!text.contains(QStringLiteral("KAYIT")));
    }

    // A closed record set that cannot open: the error box, then the progress window waits for its
    // cancel button; nothing was built, so no preview.
    void closedRecordSetThatCannotOpen() {
        ReportFixture f(QStringLiteral("Bitkiler"), QStringLiteral("Bitkiler"));
        f.catalogue.plant(QStringLiteral("Adaçayı"));
        f.report->setContent(ReportFixture::simple(QStringLiteral("<p>[GenelAdi]</p>")));
        // With an empty SQL text the record set cannot open when the flow tries to.
        f.rs->setSql(QString()); // as a failed search leaves it
        QString caption, status;
        const auto watch = whenShown(QStringLiteral("ReportProgress"), [&](QWidget* w) {
            // Wait for the error state, then cancel.
            auto* poll = new QTimer(w);
            poll->setInterval(5);
            QObject::connect(poll, &QTimer::timeout, w, [&, w, poll] {
                auto* label = w->findChild<QLabel*>(QStringLiteral("statusLabel"));
                // Until the status label mentions "hata", nothing is captured or clicked.
                if (!label->text().contains(QStringLiteral("hata")))
                    return;
                poll->stop();
                caption = w->windowTitle();
                status = label->text();
                // Pressing cancel is what lets the waiting progress window, and with it
                // showReport, end.
                w->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
            });
            poll->start();
        });
        int previews = 0;
        printAndRead(f, &previews);
        QCOMPARE(previews, 0);
        QCOMPARE(caption, QStringLiteral("Rapor hazırlanıyor - Bitkiler"));
        // The fixture records the error boxes; exactly one was shown, with this text.
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("ADOQuery1: Missing SQL property.")});
        QCOMPARE(f.dialogs.shown.first().caption, QStringLiteral("Kelvora"));
        QVERIFY(status.contains(QStringLiteral("Missing SQL property")));
        QVERIFY(!f.rs->active());
    }

    void cancelStopsTheBuild() {
        ReportFixture f(QStringLiteral("Hastalik"), QStringLiteral("Hastalıklar"));
        // Thirty rows, named Hastalık 0 to Hastalık 29, enough that the walk is still running at
        // record 10.
        for (int i = 0; i < 30; ++i)
            f.catalogue.disease(QStringLiteral("Hastalık %1").arg(i));
        f.report->setContent(ReportFixture::simple(QStringLiteral("<p>[GenelAdi]</p>")));
        // The user presses the button while the tenth record is being read.
        f.rs->afterScroll.connect([&f] {
            if (f.rs->recNo() != 10)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("ReportProgress") && w->isVisible())
                    w->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        });
        int previews = 0;
        printAndRead(f, &previews);
        QCOMPARE(previews, 0);
        // The walk takes no further move once cancel is pressed, so it stays on record 10.
        QCOMPARE(f.rs->recNo(), 10);
    }

    void reportWithoutPagesShowsNothing() {
        // No template is given, so the report has no pages and the flow should stop before doing
        // anything.
        ReportFixture f(QStringLiteral("Hastalik"), QStringLiteral("Hastalıklar"));
        fillDiseases(f.catalogue);
        int progress = 0;
        const auto watch = whenShown(QStringLiteral("ReportProgress"), [&](QWidget*) { ++progress; });
        int previews = 0;
        printAndRead(f, &previews);
        // Lets any queued showing of a window happen before the counts are checked.
        QCoreApplication::processEvents();
        QCOMPARE(previews, 0);
        QCOMPARE(progress, 0);
        QVERIFY(!f.rs->active()); // not even opened
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    // Loading a template: what the report holds and is named afterwards, and what the user is told.
    void loading_data() {
        // kind picks what is written as Yeni.frf before it is loaded.
        QTest::addColumn<QString>("kind");
        // error is text the thrown message must start with or contain; empty means loading must
        // not throw.
        QTest::addColumn<QString>("error");
        // replaced says whether the report takes the new file's name and content; hasPages is its
        // state afterwards.
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("hasPages");
        // A missing file throws nothing and changes nothing.
        QTest::newRow("missing") << "missing"
                                 << "" << false << true;
        QTest::newRow("unreadable") << "directory"
                                    << "Cannot open file Yeni.frf" << false << true;
        QTest::newRow("not a template")
            << "malformed"
            << "Yeni.frf okunamadı: bir Kelvora rapor şablonu değil" << false << true;
        QTest::newRow("newer version") << "newer"
                                       << "daha yeni" << false << true;
        // An empty file is taken as a template with no pages, so the name changes but hasPages
        // becomes false.
        QTest::newRow("empty") << "empty"
                               << "" << true << false;
        QTest::newRow("template") << "valid"
                                  << "" << true << true;
    }
    void loading() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QFETCH(bool, replaced);
        QFETCH(bool, hasPages);
        ReportFixture f(QStringLiteral("Hastalik"), QStringLiteral("Hastalıklar"));
        ReportFixture::writeTemplate(QStringLiteral("Eski.frf"),
                                     ReportFixture::simple(QStringLiteral("<p>ESKİ</p>")));
        f.report->loadFromFile(QStringLiteral("Eski.frf"));
        // A copy of the old template, to show that a failed load leaves it untouched.
        const ReportTemplate before = f.report->content();

        const QString file = QStringLiteral("Yeni.frf");
        const ReportTemplate fresh = ReportFixture::simple(QStringLiteral("<p>YENİ</p>"));
        // A directory of that name exists but cannot be opened as a file, which gives the "Cannot
        // open file" case.
        if (kind == QLatin1String("directory"))
            QDir().mkdir(file);
        QFile out(file);
        if (kind == QLatin1String("malformed") || kind == QLatin1String("empty") ||
            kind == QLatin1String("newer")) {
            QVERIFY(out.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("malformed"))
                out.write("FastReport binary\x01\x02");
            if (kind == QLatin1String("newer"))
                out.write("<kelvora-report version=\"9\"/>");
            out.close();
        }
        if (kind == QLatin1String("valid"))
            ReportFixture::writeTemplate(file, fresh);

        QString message;
        try {
            f.report->loadFromFile(file);
        } catch (const DatabaseError& e) {
            message = e.message();
        }
        // With no expected error, the message must be empty, meaning nothing was thrown.
        QVERIFY2(error.isEmpty() ? message.isEmpty() : message.startsWith(error) || message.contains(error),
                 qPrintable(message));
        QCOMPARE(f.report->fileName(), replaced ? file : QStringLiteral("Eski.frf"));
        QCOMPARE(f.report->hasPages(), hasPages);
        // A refused load must keep the old content. An empty template is checked only through
        // hasPages.
        if (!replaced)
            QCOMPARE(f.report->content(), before);
        else if (hasPages)
            QCOMPARE(f.report->content(), fresh);
    }

    // A long memo flows over several pages, line by line, and every character of it is printed.
    void longMemoSpansPagesWithNothingLost() {
        ReportFixture f(QStringLiteral("Hastalik"), QStringLiteral("Hastalıklar"));
        QString memo;
        // Sentences are added until the text reaches 70000 characters; every seventh ends in a
        // line break, so the memo holds paragraphs of seven sentences.
        for (int i = 0; memo.size() < 70000; ++i)
            memo += QStringLiteral("%1. satır: Şifalı otlar ılık suyla demlenir; günde üç kez içilir.%2")
                        .arg(i)
                        .arg(i % 7 == 6 ? QStringLiteral("\n") : QStringLiteral(" "));
        // Cut to exactly 70000 characters, possibly mid-sentence, to match the stored size checked
        // below.
        memo.truncate(70000);
        f.catalogue.insert(QStringLiteral("Hastalik"), {{QStringLiteral("GenelAdi"), QStringLiteral("Uzun")},
                                                        {QStringLiteral("Formuller"), memo}});
        // A second record after the memo; it must still print, on the last page.
        f.catalogue.disease(QStringLiteral("Sonraki"));
        f.rs->open();
        // The default body, without page header and footer, whose lines would sit between the memo's.
        ReportTemplate t = ReportTemplate::defaultFor(QStringLiteral("Hastalik"));
        t.setSection(ReportTemplate::PageHeader, QString());
        t.setSection(ReportTemplate::PageFooter, QString());
        const auto result = ReportBuilder::run(t, *f.rs, QStringLiteral("Hastalıklar"));
        QVERIFY(result.pages);
        ReportPages& pages = *result.pages;
        // The whole layout is done before pages are counted, so pageCount is final.
        pages.layoutAll();
        QVERIFY2(pages.pageCount() >= 6, qPrintable(QString::number(pages.pageCount())));

        // The memo's pages, in order, hold the memo exactly (line breaks aside).
        const QString stored =
            f.catalogue.value(QStringLiteral("Hastalik"), 1, QStringLiteral("Formuller")).toString();
        QCOMPARE(stored.size(), 70000);
        QString printed;
        for (int p = 0; p < pages.pageCount(); ++p)
            printed += pages.pageText(p);
        // Both sides are compared after withoutSpaces, so the line and page breaks of the layout
        // do not matter.
        const QString flat = withoutSpaces(printed);
        const QString expected = withoutSpaces(stored);
        QVERIFY(flat.contains(expected));
        QVERIFY(pages.pageText(pages.pageCount() - 1).contains(QStringLiteral("Sonraki")));
    }

    void turkishLettersReachThePdf() {
        ReportFixture f(QStringLiteral("Bitkiler"), QStringLiteral("Bitkiler"));
        // Turkish letters in both cases, including dotted capital İ, dotless ı, Ğ and Ş.
        const QString name = QStringLiteral("Çörek otu, ığdır, şişe, İĞNE, ÜZÜM, göğüs");
        f.catalogue.insert(
            QStringLiteral("Bitkiler"),
            {{QStringLiteral("GenelAdi"), name},
             {QStringLiteral("Bilesenleri"), QStringLiteral("ılık ŞURUP")},
             // letters stored as a base and a combining mark, as pasted text may hold them
             {QStringLiteral("Notlar"), QStringLiteral("I\u0307stanbul c\u0327ic\u0327eg\u0306i")}});
        f.rs->open();
        auto result = ReportBuilder::run(ReportTemplate::defaultFor(QStringLiteral("Bitkiler")), *f.rs,
                                         QStringLiteral("Bitkiler"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("bitkiler.pdf"));
        ReportOutput::exportPdf(*result.pages, pdf, QStringLiteral("Bitkiler"));
        // A null text means pdftotext could not be run, so the test is skipped rather than failed.
        const QString text = pdfText(pdf);
        if (text.isNull())
            QSKIP("pdftotext is not installed");
        QVERIFY2(text.contains(name), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("ılık ŞURUP")));
        // The combining sequences must come out of the PDF as the single letters İ, ç and ğ.
        QVERIFY2(text.contains(QStringLiteral("İstanbul çiçeği")),
                 qPrintable(text)); // printed as one letter each
        // A heading from the default Bitkiler template, which shows that the template's own text
        // reached the PDF too.
        QVERIFY(text.contains(QStringLiteral("Endiksiyonları - Faydaları")));
        QVERIFY(text.contains(QStringLiteral("Sayfa 1 / 1")));
    }

    // A picture Qt cannot read prints a notice; the records after it are printed all the same.
    void undecodablePictureDoesNotStopTheWalk() {
        ReportFixture f(QStringLiteral("Bitkiler"), QStringLiteral("Bitkiler"));
        f.catalogue.insert(QStringLiteral("Bitkiler"),
                           {{QStringLiteral("GenelAdi"), QStringLiteral("Birinci")},
                            {QStringLiteral("Resim"), QByteArray("GIF89a-bozuk")}});
        f.catalogue.plant(QStringLiteral("İkinci"));
        f.report->setContent(ReportFixture::simple(QStringLiteral("<p>[GenelAdi] [Resim]</p>")));
        const QString text = printAndRead(f);
        // The notice stands where the picture would be, right after the record's name.
        QVERIFY2(text.contains(QStringLiteral("Birinci [Resim gösterilemiyor")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("İkinci")));
        // A picture that cannot be read leads to a notice only, never an error box.
        QVERIFY(f.dialogs.shown.isEmpty());
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test.
QTEST_MAIN(TestReportWalk)
#include "test_ReportWalk.moc"
