// "Metinde Ara" driven as a user drives it: Ctrl+F in the main menu, typing (with and without Turkish
// letters), the result count and highlighted snippets, Enter and double-click moving the index windows.
#include "FormsFixture.h"
#include "ProgramRun.h"

#include "Bbilgi2.h"
#include "Hbilgi.h"
#include "Menuler.h"
#include "MetinAra.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QtTest>

namespace {
// Tests the text search window TMetinAra, opened from the main menu with Ctrl+F or constructed
// directly on Menuler1, against a catalogue where one plant and one disease mention forms of
// öksürük. Typing into AramaKutusu refreshes the Sonuclar table and the SonucSayisi count with no
// further command, and the tests read the table back through rows as kind/name strings. Activating
// a row with Enter or a double-click moves BBilgi1 or HBilgi1 to that record and brings it
// forward. Odd search syntax and empty results must stay silent, showing no message and changing
// no data.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Three filler plants, Bitki 1 to Bitki 3, then Papatya, whose Faydalari mentions öksürüğe. The
// diseases are Grip and Öksürük, whose HSekli mentions öksürükte and papatya. Bitkiler ends with 4
// rows, which nothingFoundAndSyntaxAreQuiet checks.
void fill(EngineCatalogue& c) {
    c.user(QStringLiteral("admin"), QString());
    for (int i = 1; i <= 3; ++i)
        c.plant(QStringLiteral("Bitki %1").arg(i));
    c.insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), u("Papatya")},
                                          {QStringLiteral("Faydalari"), u("Öksürüğe iyi gelir.")}});
    c.disease(u("Grip"));
    c.insert(QStringLiteral("Hastalik"), {{QStringLiteral("GenelAdi"), u("Öksürük")},
                                          {QStringLiteral("HSekli"), u("Kuru öksürükte papatya çayı.")}});
}

// Types text key by key, as a keyboard would (QTest::keyClicks cannot send Turkish letters).
void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        // Key_unknown with the character as event text delivers the letter itself, with no key
        // code needed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Joins the first two columns with a slash, for example "Hastalık/Öksürük" for the disease row.
QStringList rows(TMetinAra* w) {
    QStringList out;
    for (int r = 0; r < w->Sonuclar->rowCount(); ++r)
        out << w->Sonuclar->item(r, 0)->text() + QLatin1Char('/') + w->Sonuclar->item(r, 1)->text();
    return out;
}
} // namespace

class TestMetinAra : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    void ctrlFOpensItAndResultsMoveTheIndexWindows() {
        FormsFixture f(fill);
        QCOMPARE(Menuler1->MetinAra1->text(), u("Metinde Ara"));
        QCOMPARE(Menuler1->MetinAra1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QVERIFY(Menuler1->Bul1->actions().contains(Menuler1->MetinAra1));

        TMetinAra* w = nullptr;
        QStringList typedRows, asciiRows, plantOnly;
        QString count, snippet, plantShown, diseaseShown;
        bool plantForward = false, diseaseForward = false, focused = false;
        const LoginRun run = pressOk([&] {
            Menuler1->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(Menuler1));
            QTest::keyClick(Menuler1, Qt::Key_F, Qt::ControlModifier);
            w = Menuler1->findChild<TMetinAra*>();
            QVERIFY(w && w->isVisible());
            QCOMPARE(w->windowTitle(), u("Metinde Ara"));
            QVERIFY(QTest::qWaitForWindowActive(w));
            // Polls until the search box holds the focus, or gives up after QTest's default
            // timeout.
            focused = QTest::qWaitFor([&] { return QApplication::focusWidget() == w->AramaKutusu; });

            type(w->AramaKutusu, u("öksürük"));
            typedRows = rows(w);
            // Cleared so the second search starts from an empty box.
            w->AramaKutusu->clear();
            type(w->AramaKutusu, u("oksur"));
            asciiRows = rows(w);
            count = w->SonucSayisi->text();
            // Parca1 is looked up by name inside the table and holds a row's highlighted snippet.
            snippet = w->Sonuclar->findChild<QLabel*>(QStringLiteral("Parca1"))->text();

            // A plant the plant window's name search had filtered out: the whole list comes back.
            BBilgi1->ADOQuery1.setSql(QStringLiteral("SELECT * FROM Bitkiler WHERE GenelAdi LIKE ? || '%'"),
                                      {QStringLiteral("Bitki")});
            BBilgi1->ADOQuery1.open();
            // Rows are found by their text, so the test does not depend on the order of results.
            const int plantRow = int(rows(w).indexOf(u("Bitki/Papatya")));
            w->Sonuclar->setCurrentCell(plantRow, 1);
            // Enter on the current cell opens that result.
            QTest::keyClick(w->Sonuclar, Qt::Key_Return);
            plantShown = BBilgi1->ADOQuery1.asString(QStringLiteral("GenelAdi"));
            plantForward = BBilgi1->isVisible() && QTest::qWaitForWindowActive(BBilgi1);

            w->activateWindow();
            const int diseaseRow = int(rows(w).indexOf(u("Hastalık/Öksürük")));
            // The cell in the third column of the disease row is used as the double-click target.
            const QRect cell = w->Sonuclar->visualRect(w->Sonuclar->model()->index(diseaseRow, 2));
            // A double-click as the system delivers it: a click, then the second press as a double-click.
            QTest::mouseClick(w->Sonuclar->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(w->Sonuclar->viewport(), Qt::LeftButton, {}, cell.center());
            diseaseShown = HBilgi1->ADOQuery1.asString(QStringLiteral("GenelAdi"));
            diseaseForward = HBilgi1->isVisible() && QTest::qWaitForWindowActive(HBilgi1);
        });
        QVERIFY(run.menuRan);
        QVERIFY(focused);
        // Typed with Turkish letters: exact on them ("öksürüğe" is another word); without: both.
        QCOMPARE(typedRows, QStringList{u("Hastalık/Öksürük")});
        QCOMPARE(asciiRows.size(), 2);
        QVERIFY(asciiRows.contains(u("Bitki/Papatya")));
        // Two results from the search without Turkish letters, as the count reads them.
        QCOMPARE(count, u("2 sonuç."));
        QVERIFY(snippet.contains(u("<b>Öksürüğe</b>")) || snippet.contains(u("<b>öksürükte</b>")));
        QCOMPARE(plantShown, u("Papatya"));
        QVERIFY(plantForward);
        QCOMPARE(diseaseShown, u("Öksürük"));
        QVERIFY(diseaseForward);
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void nothingFoundAndSyntaxAreQuiet() {
        FormsFixture f(fill);
        auto* w = new TMetinAra(Menuler1);
        w->show();
        // Each of these is set in turn. None may raise a message, and a statement typed as text
        // must not reach the data, which the count of 4 below confirms.
        for (const char* typed : {"\"", "papatya OR", "NEAR(", "'; DROP TABLE Bitkiler; --", "{ad}:", "***"})
            w->AramaKutusu->setText(u(typed));
        QVERIFY(f.dialogs.shown.isEmpty());
        w->AramaKutusu->setText(u("zzzz"));
        QCOMPARE(w->Sonuclar->rowCount(), 0);
        QCOMPARE(w->SonucSayisi->text(), u("Sonuç bulunamadı."));
        w->AramaKutusu->clear();
        // An empty box clears the count text rather than reporting no results.
        QCOMPARE(w->SonucSayisi->text(), QString());
        QCOMPARE(f.catalogue.count(QStringLiteral("Bitkiler")), 4);
    }

    // More matches than a page holds: the count says how many, over both catalogues, and what is shown.
    void aFullPageSaysHowManyThereAre() {
        FormsFixture f([](EngineCatalogue& c) {
            c.user(QStringLiteral("admin"), QString());
            // Limit + 7 plants plus one disease give Limit + 8 matches in all, while the table
            // shows only Limit rows.
            for (int i = 1; i <= TMetinAra::Limit + 7; ++i)
                c.insert(QStringLiteral("Bitkiler"),
                         {{QStringLiteral("GenelAdi"), QStringLiteral("Bitki %1").arg(i)},
                          {QStringLiteral("Notlar"), u("Kekik kokulu.")}});
            c.insert(QStringLiteral("Hastalik"),
                     {{QStringLiteral("GenelAdi"), u("Grip")}, {QStringLiteral("Uyari"), u("Kekik çayı.")}});
        });
        auto* w = new TMetinAra(Menuler1);
        w->show();
        w->AramaKutusu->setText(u("kekik"));
        QCOMPARE(w->Sonuclar->rowCount(), TMetinAra::Limit);
        QCOMPARE(
            w->SonucSayisi->text(),
            u("%1 sonuç; en uygun %2 tanesi gösteriliyor.").arg(TMetinAra::Limit + 8).arg(TMetinAra::Limit));
    }
};

QTEST_MAIN(TestMetinAra)
#include "test_metinara.moc"
