/*
 * Drives the report designer the way an index window does: each test opens it through the report's
 * designReport, acts on it from inside its modal loop through a timed watch, and then checks what
 * reached the template file, the report and the scripted dialogs. Printing is checked the same
 * way, by catching the preview window that showReport opens and reading its laid-out pages.
 * Templates are saved and loaded by relative file name, and tests reuse names such as Hasta.frf,
 * so each test writes the template it needs before it loads it.
 */
#include "ReportDesigner.h"
#include "ReportFixture.h"
#include "ReportPreview.h"
#include "SafeTextDocument.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QTextEdit>
#include <QtTest>

// The design flow: what the designer saves, where, and what the next print uses.
class TestReportDesigner : public QObject {
    Q_OBJECT

    // Opens the designer on the report, runs `edit` on it, then closes it.
    static void design(ReportFixture& f, const std::function<void(ReportDesigner*)>& edit) {
        // Set only when the watch fires; without it, a designer that never appeared would skip
        // `edit` and the test would still pass.
        bool ran = false;
        // The lambda captures by reference, which holds because designReport below does not return
        // until the designer closes; the returned timer ends the watch when this helper returns.
        const auto watch = whenShown(QStringLiteral("ReportDesigner"), [&](QWidget* w) {
            auto* d = static_cast<ReportDesigner*>(w);
            ran = true;
            edit(d);
            // `edit` may already have closed the designer. Rejecting only a visible one matters:
            // each reject of a modified designer asks about unsaved changes again and uses up
            // another scripted answer.
            if (d->isVisible())
                d->reject();
        });
        // Blocks in the designer's modal loop, during which the watch runs `edit`.
        f.report->designReport();
        // On failure QVERIFY returns only from this helper, so the calling test goes on after the
        // failure is recorded.
        QVERIFY(ran);
    }

    static void trigger(QWidget* w, const char* action) {
        // Actions are found by object name, and a missing one fails with that name as its message.
        auto* a = w->findChild<QAction*>(QLatin1String(action));
        QVERIFY2(a, action);
        a->trigger();
    }

    // Selecting the body first makes the new HTML land in the body section and not in whichever
    // section was selected before.
    static void setBody(ReportDesigner* d, const QString& html) {
        d->selectSection(ReportTemplate::Body);
        d->editor()->document()->setHtml(html);
    }

    // The text of the previewed pages; null when no preview opened.
    static QString printAndRead(ReportFixture& f) {
        // Stays null unless the preview opens, which lets callers tell no preview apart from a
        // blank page.
        QString text;
        const auto watch = whenShown(QStringLiteral("ReportPreview"), [&](QWidget* w) {
            text = allPagesText(static_cast<ReportPreview*>(w)->pages());
            // An empty page list can join to a null string; making it empty but not null keeps
            // null meaning only that no preview opened.
            if (text.isNull())
                text = QLatin1String("");
            // Closing the preview lets showReport return.
            static_cast<ReportPreview*>(w)->accept();
        });
        f.report->showReport();
        return text;
    }

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    void saveThenPrintUsesTheNewTemplate() {
        ReportFixture f(QStringLiteral("Hastalik"), QStringLiteral("Hastalıklar"));
        // The one record; the new body's [GenelAdi] must print it as Grip.
        f.catalogue.disease(QStringLiteral("Grip"));
        ReportFixture::writeTemplate(QStringLiteral("Hasta.frf"),
                                     ReportTemplate::defaultFor(QStringLiteral("Hastalik")));
        f.report->loadFromFile(QStringLiteral("Hasta.frf"));
        design(f, [](ReportDesigner* d) {
            // Only the first 30 characters are fixed: the report title followed by an opening
            // bracket, after which the text varies.
            QCOMPARE(d->windowTitle().left(30), QStringLiteral("Rapor Tasarımı - Hastalıklar ["));
            setBody(d, QStringLiteral("<p>YENİ ŞABLON: [GenelAdi]</p>"));
            QVERIFY(d->isModified());
            trigger(d, "actionSave");
            QVERIFY(!d->isModified());
        });
        // The report had loaded a file, so Save writes back to it without a file dialog.
        QVERIFY(f.dialogs.fileRequests.isEmpty()); // saved to the report's own file, no dialog

        // The print flow loads the file again and prints with it.
        f.report->loadFromFile(QStringLiteral("Hasta.frf"));
        const QString text = printAndRead(f);
        QVERIFY2(text.contains(QStringLiteral("YENİ ŞABLON: Grip")), qPrintable(text));
        // Nothing of the default template that was replaced is printed.
        QVERIFY(!text.contains(QStringLiteral("TANIMI - MAKALELER")));
    }

    // A report that never loaded a file saves through Save As, and keeps that name until the next load.
    void saveAsNamesTheReportUntilTheNextLoad() {
        ReportFixture f(QStringLiteral("Bitkiler"), QStringLiteral("Bitkiler"));
        f.catalogue.plant(QStringLiteral("Kekik"));
        // No file has been loaded, so the report has no pages yet.
        QVERIFY(!f.report->hasPages());
        const QString chosen = QDir::current().filePath(QStringLiteral("Benim.frf"));
        // The queued answer for the Save As dialog that the first save must open.
        f.dialogs.files << chosen;
        design(f, [](ReportDesigner* d) {
            setBody(d, QStringLiteral("<p>BENİM [GenelAdi]</p>"));
            trigger(d, "actionSave");
        });
        QCOMPARE(f.dialogs.fileRequests.size(), 1);
        // The dialog offers the report template filter first.
        QCOMPARE(f.dialogs.fileRequests.first().filters.first(),
                 QStringLiteral("Kelvora rapor şablonu (*.frf)"));
        QCOMPARE(f.report->fileName(), chosen);
        QVERIFY(QFile::exists(chosen));

        // Saving again goes to that file without asking.
        design(f, [](ReportDesigner* d) {
            setBody(d, QStringLiteral("<p>İKİNCİ [GenelAdi]</p>"));
            trigger(d, "actionSave");
        });
        // Still one request: the second save went to the chosen file without asking.
        QCOMPARE(f.dialogs.fileRequests.size(), 1);
        // Reloaded so the print reads what the second save wrote.
        f.report->loadFromFile(chosen);
        QVERIFY(printAndRead(f).contains(QStringLiteral("İKİNCİ Kekik")));

        // The next load of the window's own template names the report after it again.
        ReportFixture::writeTemplate(QStringLiteral("Bitki.frf"),
                                     ReportTemplate::defaultFor(QStringLiteral("Bitkiler")));
        f.report->loadFromFile(QStringLiteral("Bitki.frf"));
        // Loading replaces the name that Save As gave.
        QCOMPARE(f.report->fileName(), QStringLiteral("Bitki.frf"));
    }

    // Designing a report without a template gives it an empty page, which stays.
    void emptyReportGetsAPage() {
        ReportFixture f(QStringLiteral("Bitkiler"), QStringLiteral("Bitkiler"));
        // The blank page the designer adds is not an edit, so closing it asks nothing.
        design(f, [](ReportDesigner* d) { QVERIFY(!d->isModified()); });
        QVERIFY(f.report->hasPages());
        QVERIFY(f.report->fileName().isEmpty());
        QVERIFY(f.dialogs.shown.isEmpty());
        // The preview must open and show one page with no text: empty but not null.
        const QString blank = printAndRead(f); // one blank page
        QVERIFY(!blank.isNull());
        QCOMPARE(blank, QString(QLatin1String("")));
    }

    void unsavedChangesAreAskedAbout_data() {
        // The answer given to the unsaved-changes question; `saved` tells whether the change must
        // reach the file and `questions` how many times the question is asked.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("questions");
        QTest::newRow("save") << int(Dialogs::Button::Yes) << true << 1;
        QTest::newRow("discard") << int(Dialogs::Button::No) << false << 1;
        // Cancel keeps the designer open, so design's own reject asks a second time and the queued
        // No discards.
        QTest::newRow("stay, then discard") << int(Dialogs::Button::Cancel) << false << 2;
    }
    void unsavedChangesAreAskedAbout() {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        QFETCH(int, questions);
        ReportFixture f(QStringLiteral("Hastalik"), QStringLiteral("Hastalıklar"));
        ReportFixture::writeTemplate(QStringLiteral("Hasta.frf"),
                                     ReportFixture::simple(QStringLiteral("<p>ESKİ</p>")));
        f.report->loadFromFile(QStringLiteral("Hasta.frf"));
        const ReportTemplate before = f.report->content();
        // The row's answer comes first; the trailing No is used only by the Cancel row's second
        // question.
        f.dialogs.answers << Dialogs::Button(answer) << Dialogs::Button::No;
        bool stayed = false;
        design(f, [&](ReportDesigner* d) {
            setBody(d, QStringLiteral("<p>DEĞİŞTİ</p>"));
            d->reject();
            // Read right after reject: only Cancel leaves the designer visible.
            stayed = d->isVisible();
        });
        QCOMPARE(stayed, answer == int(Dialogs::Button::Cancel));
        QCOMPARE(f.dialogs.shown.size(), questions);
        const Dialogs::Message& q = f.dialogs.shown.first();
        QCOMPARE(q.icon, Dialogs::Icon::Question);
        QCOMPARE(q.buttons, (QList<Dialogs::Button>{Dialogs::Button::Yes, Dialogs::Button::No,
                                                    Dialogs::Button::Cancel}));
        QVERIFY(q.text.contains(QStringLiteral("kaydedilmemiş")));

        // A second fixture loads the file from the catalogue directory, so it sees only what
        // reached disk and nothing of f's state in memory.
        ReportFixture other(QStringLiteral("Hastalik"), QStringLiteral("Hastalıklar"));
        other.report->loadFromFile(f.catalogue.dir() + QStringLiteral("/Hasta.frf"));
        QCOMPARE(other.report->content().section(ReportTemplate::Body).contains(QStringLiteral("DEĞİŞTİ")),
                 saved);
        // After a discard, the report keeps the template it had before designing.
        if (!saved)
            QCOMPARE(f.report->content(), before); // what was not saved does not reach the report
    }

    void insertsFieldsPicturesAndPageNumbers() {
        ReportFixture f(QStringLiteral("Bitkiler"), QStringLiteral("Bitkiler"));
        f.catalogue.plant(QStringLiteral("Papatya"));
        // An open record set gives the field list and the live preview a current record.
        f.rs->open();
        // The insertions below modify the template, so closing asks once and this answer leaves
        // without saving.
        f.dialogs.answers << Dialogs::Button::No; // leave without saving
        design(f, [](ReportDesigner* d) {
            auto* fields = d->findChild<QListWidget*>(QStringLiteral("fieldList"));
            d->selectSection(ReportTemplate::Body);
            // The body takes fields, so the field list is enabled there.
            QVERIFY(fields->isEnabled());
            d->insertField(QStringLiteral("GenelAdi"));
            d->insertField(QStringLiteral("Resim"));
            const ReportTemplate t = d->currentTemplate();
            QVERIFY(t.section(ReportTemplate::Body).contains(QStringLiteral("[GenelAdi]")));
            // A picture field goes in as an image whose name comes from
            // SafeTextDocument::fieldImageName.
            QVERIFY(t.section(ReportTemplate::Body)
                        .contains(SafeTextDocument::fieldImageName(QStringLiteral("Resim"))));

            // Page header and footer take page numbers, not fields.
            d->selectSection(ReportTemplate::PageFooter);
            // The page footer takes no fields, so the list is disabled.
            QVERIFY(!fields->isEnabled());
            // The footer is built from the page-number action, literal text and the page-count
            // action, and must read as the placeholders with " / " between them.
            trigger(d, "actionPageNumber");
            d->insertText(QStringLiteral(" / "));
            trigger(d, "actionPageCount");
            QVERIFY(d->currentTemplate()
                        .section(ReportTemplate::PageFooter)
                        .contains(QStringLiteral("[#Sayfa] / [#Sayfalar]")));

            // The live preview shows the current record with the template as it stands.
            d->refreshPreview();
            auto* view = d->findChild<ReportView*>(QStringLiteral("livePreview"));
            QVERIFY(view->pages());
            const QString text = view->pages()->pageText(0);
            // The one record fills one page, so the footer shows 1 / 1 next to the record's name.
            QVERIFY2(text.contains(QStringLiteral("Papatya")) && text.contains(QStringLiteral("1 / 1")),
                     qPrintable(text));
        });
    }
};

QTEST_MAIN(TestReportDesigner)
#include "test_ReportDesigner.moc"
