// The editing cycle of the disease and plant index windows, driven as a user drives it: typing into a
// field, the toolbar buttons, the navigator, answers to the questions, and the focus passing to another
// window. Each case runs on both windows where they agree, and on each where they differ.

#include "FormsFixture.h"

#include "Bbilgi2.h"
#include "Hbilgi.h"
#include "Menuler.h"
#include "PanelStatusBar.h"
#include "Resim.h"

#include <QApplication>
#include <QDialog>
#include <QtTest>

namespace {
// Drives the disease and plant index windows through their editing cycle and checks where each
// scripted sequence leaves them. Index collects, for either window, the record set, toolbar
// buttons, Latin-name field, navigator and status bar under common roles. Every data-driven test
// builds a FormsFixture, takes Index::of for its row's window and shows it with showActive. It
// then either calls run with a space-separated step script or drives the widgets directly. Checks
// read back the enabled pattern of four buttons, the record-set state, the status-bar counter, the
// dialogs the fixture recorded and the rows the catalogue holds, with answers to questions queued
// before the click that asks them.
enum class Which { Diseases, Plants };

// What a test needs of one index window, whatever its components are called.
struct Index {
    QWidget* window;
    // The record set behind the window; its state() is what editStateButtons and leaveQuestion
    // compare by name.
    RecordSet* rs;
    QAbstractButton* append; // "Yeni Ekle"
    QAbstractButton* save;   // "Kaydet"
    QAbstractButton* cancel; // "İptal"
    QAbstractButton* remove; // "Sil"
    QAbstractButton* close;  // "&Kapat"
    DBEdit* latin;           // the Latin name field
    DBNavigator* nav;
    PanelStatusBar* status;
    // Catalogue table the window edits, used to count rows and read fields back: Hastalik for
    // diseases, Bitkiler for plants.
    QString table;

    // Binds roles to components per window, and the toolbar buttons do not line up: cancel, remove
    // and close are ToolButton6, 7 and 2 in the disease window but ToolButton2, 6 and 7 in the
    // plant window, and the Latin field is DBEdit2 against DBEdit4.
    static Index of(Which w) {
        if (w == Which::Diseases) {
            THBilgi1* h = HBilgi1;
            return {h,
                    &h->ADOQuery1,
                    h->ToolButton4,
                    h->ToolButton5,
                    h->ToolButton6,
                    h->ToolButton7,
                    h->ToolButton2,
                    h->DBEdit2,
                    h->DBNavigator1,
                    h->StatusBar1,
                    QStringLiteral("Hastalik")};
        }
        TBBilgi1* b = BBilgi1;
        return {b,
                &b->ADOQuery1,
                b->ToolButton4,
                b->ToolButton5,
                b->ToolButton2,
                b->ToolButton6,
                b->ToolButton7,
                b->DBEdit4,
                b->DBNavigator1,
                b->StatusBar1,
                QStringLiteral("Bitkiler")};
    }

    // "1001": "Yeni Ekle" enabled, "Kaydet" and "İptal" disabled, "Sil" enabled.
    QString buttons() const {
        QString s;
        // Reads the roles in the fixed order append, save, cancel, remove, one digit each, so
        // "0110" means only save and cancel are enabled.
        for (QAbstractButton* b : {append, save, cancel, remove})
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    // Panels 1 and 2 of the status bar, compared as a pair by the counter test.
    QStringList counter() const { return {status->panelText(1), status->panelText(2)}; }
};

// The two button patterns every state check compares with: Browse allows adding and deleting,
// Editing allows only saving and cancelling.
const QString Browse = QStringLiteral("1001");
const QString Editing = QStringLiteral("0110");

// Turns a record-set state into the text the data rows use; a value other than the four listed
// falls through to an empty string, which matches no expected state.
QString stateName(DataSetState s) {
    switch (s) {
    case DataSetState::Closed:
        return QStringLiteral("closed");
    case DataSetState::Browse:
        return QStringLiteral("browse");
    case DataSetState::Edit:
        return QStringLiteral("edit");
    case DataSetState::Insert:
        return QStringLiteral("insert");
    }
    return {};
}

// Three diseases and three plants, so every non-empty case starts with three rows; the first row
// of each table, with Latin name Asthma or Salvia officinalis, is the one read back as record 1.
void fill(EngineCatalogue& c) {
    c.disease(QStringLiteral("Astım"), QStringLiteral("Asthma"));
    c.disease(QStringLiteral("Öksürük"), QStringLiteral("Tussis"));
    c.disease(QStringLiteral("İshal"), QStringLiteral("Diarrhoea"));
    c.plant(QStringLiteral("Adaçayı"), QStringLiteral("Salvia officinalis"));
    c.plant(QStringLiteral("Anason"), QStringLiteral("Pimpinella anisum"));
    c.plant(QStringLiteral("Ihlamur"), QStringLiteral("Tilia"));
}

// Types text key by key, as a keyboard would (QTest::keyClicks cannot send Turkish letters).
void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        // The character travels only as the event text with Qt::Key_unknown, so the field must
        // insert by text rather than by key code; a press and a release go out for each character.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Shows a window and gives it the keyboard focus, as a click into it does.
void showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    // Polls until the platform reports this window as the focus window; checking windowHandle
    // first keeps a window with no native handle from matching while nothing has the focus, since
    // both would be null.
    QTRY_VERIFY(w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle());
}

// Runs the user's steps, space-separated: type (into the Latin name), new, save, cancel, delete-yes,
// delete-no, next, first.
void run(FormsFixture& f, const Index& ix, const QString& steps) {
    // SkipEmptyParts makes an empty script run no steps and lets doubled spaces pass; steps run in
    // order, each click finishing before the next step.
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("type")) {
            // A single ASCII letter, which keyClicks can send; it lands at the start of the field,
            // as leaveQuestion's startsWith check relies on.
            QTest::keyClicks(ix.latin, QStringLiteral("x"));
        } else if (step == QLatin1String("new")) {
            QTest::mouseClick(ix.append, Qt::LeftButton);
        } else if (step == QLatin1String("save")) {
            QTest::mouseClick(ix.save, Qt::LeftButton);
        } else if (step == QLatin1String("cancel")) {
            QTest::mouseClick(ix.cancel, Qt::LeftButton);
        } else if (step.startsWith(QLatin1String("delete-"))) {
            // The answer is queued before the click because the question is asked during it; when
            // Sil is disabled no question comes and the queued answer is left unused.
            f.dialogs.answers.enqueue(step == QLatin1String("delete-yes") ? Dialogs::Button::Yes
                                                                          : Dialogs::Button::No);
            QTest::mouseClick(ix.remove, Qt::LeftButton);
        } else if (step == QLatin1String("next")) {
            // Each next moves one record, so two from the first record give the counter 3 of 3.
            QTest::mouseClick(ix.nav->button(DBNavigator::Next), Qt::LeftButton);
        } else if (step == QLatin1String("first")) {
            QTest::mouseClick(ix.nav->button(DBNavigator::First), Qt::LeftButton);
        } else {
            // A misspelt step fails the row instead of being skipped.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}
} // namespace

// Rows for both windows are named with a diseases: or plants: prefix, so a failure names the
// window it came from.
class TestIndexCycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    // Each case is added once per window, so both windows must agree on it; steps, button pattern,
    // state name and final row count come straight from the table below.
    void editStateButtons_data() {
        QTest::addColumn<Which>("which");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("rows"); // records in the table afterwards

        struct Case {
            const char* name;
            bool empty;
            const char* steps;
            QString buttons;
            const char* state;
            int rows;
        };
        // In "Yeni Ekle, typing, Kaydet" the insert is stored and rows go from 3 to 4; in "new
        // first" the untouched insert is dropped by the move, keeping 3; "type delete-yes" shows
        // Sil is disabled while editing, so nothing is asked or deleted and the edit stays open.
        // On an empty catalogue typing alone starts an insert, not an edit.
        const Case cases[] = {
            {"at start", false, "", Browse, "browse", 3},
            {"typing starts an edit", false, "type", Editing, "edit", 3},
            {"typing then Kaydet", false, "type save", Browse, "browse", 3},
            {"typing then İptal", false, "type cancel", Browse, "browse", 3},
            {"Yeni Ekle", false, "new", Editing, "insert", 3},
            {"Yeni Ekle, typing, Kaydet", false, "new type save", Browse, "browse", 4},
            {"Yeni Ekle then İptal", false, "new cancel", Browse, "browse", 3},
            {"Yeni Ekle untouched, then a move", false, "new first", Browse, "browse", 3},
            {"typing then a move saves", false, "type next", Browse, "browse", 3},
            {"Sil, Yes", false, "delete-yes", Browse, "browse", 2},
            {"Sil, No", false, "delete-no", Browse, "browse", 3},
            {"typing, then Sil (disabled)", false, "type delete-yes", Editing, "edit", 3},
            {"empty catalogue", true, "", Browse, "browse", 0},
            {"empty catalogue, typing starts a new record", true, "type", Editing, "insert", 0},
            {"empty catalogue, typing, Kaydet", true, "type save", Browse, "browse", 1},
        };
        // For example the second case becomes the rows "diseases: typing starts an edit" and
        // "plants: typing starts an edit".
        for (Which w : {Which::Diseases, Which::Plants})
            for (const Case& c : cases)
                QTest::addRow("%s: %s", w == Which::Diseases ? "diseases" : "plants", c.name)
                    << w << c.empty << QString::fromLatin1(c.steps) << c.buttons
                    << QString::fromLatin1(c.state) << c.rows;
    }

    void editStateButtons() {
        QFETCH(Which, which);
        QFETCH(bool, empty);
        QFETCH(QString, steps);
        QFETCH(QString, buttons);
        QFETCH(QString, state);
        QFETCH(int, rows);
        // An empty std::function seeds nothing, which the empty-catalogue rows rely on for their 0
        // rows.
        FormsFixture f(empty ? std::function<void(EngineCatalogue&)>() : fill);
        const Index ix = Index::of(which);
        showActive(ix.window);
        // After the steps, three things are compared: the button pattern, the state name and the
        // rows now in the catalogue, so a change still pending does not count as stored.
        run(f, ix, steps);
        QCOMPARE(ix.buttons(), buttons);
        QCOMPARE(stateName(ix.rs->state()), state);
        QCOMPARE(f.catalogue.count(ix.table), rows);
    }

    // A save stores what was typed and says so; the delete question has its caption and text.
    void saveAndDeleteTexts_data() {
        QTest::addColumn<Which>("which");
        QTest::newRow("diseases") << Which::Diseases;
        QTest::newRow("plants") << Which::Plants;
    }
    void saveAndDeleteTexts() {
        QFETCH(Which, which);
        FormsFixture f(fill);
        const Index ix = Index::of(which);
        showActive(ix.window);
        // ğ cannot go through keyClicks, so type() sends it; it goes in before the existing Latin
        // name of the first record.
        type(ix.latin, QStringLiteral("ğ"));
        QTest::mouseClick(ix.save, Qt::LeftButton);
        // The save must raise exactly one dialog, the confirmation, with no icon.
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("Kelvora"));
        QCOMPARE(f.dialogs.shown[0].text, QStringLiteral("Kayıt Yapıldı!"));
        QCOMPARE(f.dialogs.shown[0].icon, Dialogs::Icon::None);
        const QString firstLatin =
            which == Which::Diseases ? QStringLiteral("Asthma") : QStringLiteral("Salvia officinalis");
        // Record 1 now holds the typed letter followed by the old name, e.g. ğAsthma for diseases.
        QCOMPARE(f.catalogue.value(ix.table, 1, QStringLiteral("LatinceAdi")).toString(),
                 QStringLiteral("ğ") + firstLatin);

        // Clearing the recorded dialogs makes the count below refer to the delete question alone,
        // which the queued No answers.
        f.dialogs.clear();
        f.dialogs.answers.enqueue(Dialogs::Button::No);
        QTest::mouseClick(ix.remove, Qt::LeftButton);
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("Dikkat!"));
        QCOMPARE(f.dialogs.shown[0].text, QStringLiteral("Silmek istediğinize eminmisiniz?"));
        QCOMPARE(f.dialogs.shown[0].icon, Dialogs::Icon::None);
        QCOMPARE(f.dialogs.shown[0].buttons,
                 (QList<Dialogs::Button>{Dialogs::Button::Yes, Dialogs::Button::No}));
        // Answering No keeps all three rows.
        QCOMPARE(f.catalogue.count(ix.table), 3);
    }

    // A search that re-queries drops the pending change without an after-event: the buttons still show
    // editing, "Kaydet" fails without "Kayıt Yapıldı!" and "İptal" does nothing.
    void requeryDropsPendingChange_data() { saveAndDeleteTexts_data(); }
    void requeryDropsPendingChange() {
        QFETCH(Which, which);
        FormsFixture f(fill);
        const Index ix = Index::of(which);
        showActive(ix.window);
        QTest::keyClicks(ix.latin, QStringLiteral("x"));
        // Reopening with new SQL while an edit is pending drops the change without an after-event,
        // so the window never learns of it and keeps the editing pattern.
        ix.rs->setSql(QStringLiteral("SELECT * FROM ") + ix.table);
        ix.rs->open();
        QCOMPARE(ix.buttons(), Editing);
        QTest::mouseClick(ix.save, Qt::LeftButton);
        // The save raises the record set's own error, which is shown as the only dialog in place
        // of the confirmation.
        QCOMPARE(f.dialogs.texts(),
                 QStringList{QStringLiteral("ADOQuery1: Dataset not in edit or insert mode.")});
        QCOMPARE(ix.buttons(), Editing);
        QTest::mouseClick(ix.cancel, Qt::LeftButton);
        QCOMPARE(ix.buttons(), Editing);
        // İptal changed nothing and raised nothing, so the error is still the one dialog shown.
        QCOMPARE(f.dialogs.shown.size(), 1);
    }

    void counter_data() {
        QTest::addColumn<Which>("which");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("counter");
        // Adds one row per window under the same name, for the counter cases both windows share.
        const auto both = [](const char* name, bool empty, const char* steps, QStringList counter) {
            for (Which w : {Which::Diseases, Which::Plants})
                QTest::addRow("%s: %s", w == Which::Diseases ? "diseases" : "plants", name)
                    << w << empty << QString::fromLatin1(steps) << counter;
        };
        both("at start", false, "", {"1", "3"});
        both("empty catalogue", true, "", {"", ""});
        // During an insert the first panel reads -1 while the second keeps 3.
        both("Yeni Ekle", false, "new", {"-1", "3"});
        both("navigator next", false, "next next", {"3", "3"});
        // Cancelling an insert leaves 3 of 3 in both windows.
        both("Yeni Ekle, İptal", false, "new cancel", {"3", "3"});
        // Deleting record 2 of 3 leaves 2 of 2.
        both("Sil, Yes", false, "next delete-yes", {"2", "2"});
        // Saving an edit of record 2 leaves 2 of 3.
        both("typing, Kaydet", false, "next type save", {"2", "3"});
        // The disease window leaves the counter alone on a save; the plant window rewrites it at once.
        QTest::newRow("diseases: Yeni Ekle, typing, Kaydet")
            << Which::Diseases << false << "new type save" << QStringList{"-1", "3"};
        QTest::newRow("plants: Yeni Ekle, typing, Kaydet")
            << Which::Plants << false << "new type save" << QStringList{"4", "4"};
        // Moving to the first record after the save brings the disease counter to 1 of 4.
        QTest::newRow("diseases: ... then a move")
            << Which::Diseases << false << "new type save first" << QStringList{"1", "4"};
        // The same split on an empty table: the plant window shows 1 of 1 after the save, the
        // disease window -1 of 0.
        QTest::newRow("plants: empty, typing, Kaydet")
            << Which::Plants << true << "type save" << QStringList{"1", "1"};
        QTest::newRow("diseases: empty, typing, Kaydet")
            << Which::Diseases << true << "type save" << QStringList{"-1", "0"};
    }

    void counter() {
        QFETCH(Which, which);
        QFETCH(bool, empty);
        QFETCH(QString, steps);
        QFETCH(QStringList, counter);
        FormsFixture f(empty ? std::function<void(EngineCatalogue&)>() : fill);
        const Index ix = Index::of(which);
        showActive(ix.window);
        run(f, ix, steps);
        QCOMPARE(ix.counter(), counter);
        // Besides the pair, in every row panel 0 carries the label and panel 3 stays empty.
        QCOMPARE(ix.status->panelText(0), QStringLiteral("Kayıt:"));
        QCOMPARE(ix.status->panelText(3), QString());
    }

    // The leave question, asked when the focus passes to another window of the program.
    void leaveQuestion_data() {
        // The windows differ only on No: the disease window keeps the edit pending, the plant
        // window discards it; B::None marks rows where no question is expected and nothing is
        // queued.
        QTest::addColumn<Which>("which");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<Dialogs::Button>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("saved");
        using B = Dialogs::Button;
        QTest::newRow("diseases: Yes saves")
            << Which::Diseases << true << B::Yes << true << Browse << "browse" << true;
        QTest::newRow("diseases: No keeps the change pending")
            << Which::Diseases << true << B::No << true << Editing << "edit" << false;
        QTest::newRow("diseases: nothing pending, nothing asked")
            << Which::Diseases << false << B::None << false << Browse << "browse" << false;
        QTest::newRow("plants: Yes saves")
            << Which::Plants << true << B::Yes << true << Browse << "browse" << true;
        QTest::newRow("plants: No discards the change")
            << Which::Plants << true << B::No << true << Browse << "browse" << false;
        QTest::newRow("plants: nothing pending, nothing asked")
            << Which::Plants << false << B::None << false << Browse << "browse" << false;
    }

    void leaveQuestion() {
        QFETCH(Which, which);
        QFETCH(bool, pending);
        QFETCH(Dialogs::Button, answer);
        QFETCH(bool, asked);
        QFETCH(QString, buttons);
        QFETCH(QString, state);
        QFETCH(bool, saved);
        FormsFixture f(fill);
        const Index ix = Index::of(which);
        showActive(ix.window);
        // One x typed at the start of the first record's Latin name is the pending change.
        if (pending)
            QTest::keyClicks(ix.latin, QStringLiteral("x"));
        if (answer != Dialogs::Button::None)
            f.dialogs.answers.enqueue(answer);
        // Handing the focus to Resim1, another window of the program, is what raises the question.
        showActive(Resim1);
        // The count is polled because the question may come only once the focus change has been
        // processed; rows without a pending change must show none.
        QTRY_COMPARE(f.dialogs.shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("Mesaj"));
            QCOMPARE(f.dialogs.shown[0].text,
                     QStringLiteral("Değişiklik yaptınız, Kaydetmediniz!\nKaydetmek istiyormusunuz?"));
            QCOMPARE(f.dialogs.shown[0].buttons,
                     (QList<Dialogs::Button>{Dialogs::Button::Yes, Dialogs::Button::No}));
        }
        QCOMPARE(ix.buttons(), buttons);
        QCOMPARE(stateName(ix.rs->state()), state);
        // Whether the change was stored is read from the catalogue: record 1's Latin name starts
        // with x only after a save.
        const QString latin = f.catalogue.value(ix.table, 1, QStringLiteral("LatinceAdi")).toString();
        QCOMPARE(latin.startsWith(QLatin1Char('x')), saved);

        // Coming back asks nothing; the pending change (if kept) is still there to save.
        showActive(ix.window);
        QCOMPARE(f.dialogs.shown.size(), asked ? 1 : 0);
    }

    // When focus leaving counts: not for another program, not for a modal window opened from this one;
    // yes when the window is closed and another takes the focus.
    void whenFocusLeavingCounts_data() {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("asked");
        for (Which w : {Which::Diseases, Which::Plants}) {
            const char* n = w == Which::Diseases ? "diseases" : "plants";
            QTest::addRow("%s: another program, then back", n) << w << "program" << false;
            QTest::addRow("%s: a modal dialog over it", n) << w << "dialog" << false;
            QTest::addRow("%s: Kapat, then another window", n) << w << "close" << true;
            QTest::addRow("%s: the main menu window", n) << w << "menu" << true;
        }
    }

    void whenFocusLeavingCounts() {
        QFETCH(Which, which);
        QFETCH(QString, how);
        QFETCH(bool, asked);
        FormsFixture f(fill);
        const Index ix = Index::of(which);
        showActive(ix.window);
        QTest::keyClicks(ix.latin, QStringLiteral("x"));
        // A pending edit and a queued No: any question asked is answered without saving, so rows
        // differ only in whether one was asked.
        f.dialogs.answers.enqueue(Dialogs::Button::No);
        if (how == QLatin1String("program")) {
            // What the platform reports while another program has the focus.
            Q_EMIT qApp->focusWindowChanged(nullptr);
            showActive(ix.window);
        } else if (how == QLatin1String("dialog")) {
            // The modal dialog is a child of the index window, so taking the focus to it and back
            // must not count as leaving.
            QDialog d(ix.window);
            d.setModal(true);
            showActive(&d);
            d.hide();
            showActive(ix.window);
        } else if (how == QLatin1String("close")) {
            // Kapat must hide the window even with a change pending; the question comes when
            // Resim1 then takes the focus.
            QTest::mouseClick(ix.close, Qt::LeftButton);
            QVERIFY(!ix.window->isVisible());
            showActive(Resim1);
        } else {
            // Any other how hands the focus to the main menu window.
            showActive(Menuler1);
        }
        // Only the caption is checked here; leaveQuestion covers the text and buttons.
        QTRY_COMPARE(f.dialogs.shown.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("Mesaj"));
    }

    // The four memo pages in their order, each memo showing its own field.
    void pages_data() {
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        // Captions and fields pair by index, so the first disease tab shows Formuller; the disease
        // list has four entries and the plant list five.
        const QStringList diseases{"TANIMI - MAKALELER", "FAYDALI DROGLAR - FORMÜLLER", "NOTLAR", "UYARILAR"};
        const QStringList diseaseFields{"Formuller", "HSekli", "Uyari", "Usekli"};
        for (int i = 0; i < diseases.size(); ++i)
            QTest::addRow("diseases: %s", qPrintable(diseases[i]))
                << Which::Diseases << i << diseases[i] << diseaseFields[i];
        const QStringList plants{"Özellikleri", "Endiksiyonları - Faydaları", "Önerilen Hastalıklar",
                                 "Toplama Zamanı ve Bulunduğu  Yerler", "Hazırlanışı"};
        const QStringList plantFields{"Bilesenleri", "Faydalari", "Ohastalik", "ToplamaYeri", "Kullanilis"};
        for (int i = 0; i < plants.size(); ++i)
            QTest::addRow("plants: %s", qPrintable(plants[i]))
                << Which::Plants << i << plants[i] << plantFields[i];
    }

    void pages() {
        QFETCH(Which, which);
        QFETCH(int, page);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        // One record with a general name and, for each memo field of this window's table, the text
        // metin: followed by the field's name, so a memo bound to another field would fail the
        // comparison.
        FormsFixture f([&](EngineCatalogue& c) {
            QVariantMap values{{QStringLiteral("GenelAdi"), QStringLiteral("Ad")}};
            for (const QString& memo : QStringList{"Formuller", "HSekli", "Uyari", "Usekli", "Bilesenleri",
                                                   "Faydalari", "Ohastalik", "ToplamaYeri", "Kullanilis"})
                values.insert(memo, QStringLiteral("metin: ") + memo);
            // Fields of the other window's table are removed before the insert, leaving only
            // columns this table has.
            for (const QString& gone :
                 which == Which::Diseases
                     ? QStringList{"Bilesenleri", "Faydalari", "Ohastalik", "ToplamaYeri", "Kullanilis"}
                     : QStringList{"Formuller", "HSekli", "Uyari", "Usekli"})
                values.remove(gone);
            c.insert(which == Which::Diseases ? QStringLiteral("Hastalik") : QStringLiteral("Bitkiler"),
                     values);
        });
        const Index ix = Index::of(which);
        // The tab widget is found by object name; a missing one fails the row here instead of
        // crashing below.
        auto* pages = ix.window->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        QVERIFY(pages);
        QCOMPARE(pages->tabText(page), caption);
        // The first tab is current on creation, whichever page the row checks.
        QCOMPARE(pages->currentIndex(), 0);
        // Only the first DBMemo under the page is taken, so each page must hold its memo.
        auto* memo = pages->widget(page)->findChild<DBMemo*>();
        QVERIFY(memo);
        // The memo shows its field's text before the window is ever shown.
        QCOMPARE(memo->toPlainText(), QStringLiteral("metin: ") + field);

        // Typed text goes back into the same field.
        showActive(ix.window);
        pages->setCurrentIndex(page);
        // Ctrl+End puts the cursor after the existing text so the mark is appended rather than put
        // in front.
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(memo, QStringLiteral("!"));
        QTest::mouseClick(ix.save, Qt::LeftButton);
        // Saving writes the memo back into the same field of record 1.
        QCOMPARE(f.catalogue.value(ix.table, 1, field).toString(),
                 QStringLiteral("metin: ") + field + QLatin1Char('!'));
    }
};

// QTEST_MAIN supplies main, and the moc include supplies the meta-object code a Q_OBJECT class
// defined in a .cpp file needs.
QTEST_MAIN(TestIndexCycle)
#include "test_indexcycle.moc"
