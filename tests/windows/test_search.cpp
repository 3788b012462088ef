// The disease and plant search windows driven as a user drives them: typing, choosing the name field,
// "Bul", clicks and keys in the grid, with the index windows' handlers really running behind them.

#include "FormsFixture.h"

#include "Bbilgi2.h"
#include "Bbul.h"
#include "Hbilgi.h"
#include "Hbul.h"
#include "PanelStatusBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QtTest>

namespace {
// Selects which search window and index window a test row drives.
enum class Which { Diseases, Plants };

// What a test needs of one search window and the index window behind it.
struct Pair {
    QWidget* search;
    QWidget* index;
    QLineEdit* edit;
    QComboBox* combo;
    QAbstractButton* speedButton;
    DBGrid* grid;
    RecordSet* rs;
    QString table;

    // Maps each choice to its search window, the index window behind it, their widgets, the index
    // window's ADOQuery1 and the table name. The rest of the file then runs the same steps on both
    // windows.
    static Pair of(Which w) {
        if (w == Which::Diseases)
            return {HBul1,
                    HBilgi1,
                    HBul1->Edit1,
                    HBul1->ComboBox1,
                    HBul1->SpeedButton1,
                    HBul1->DBGrid1,
                    &HBilgi1->ADOQuery1,
                    QStringLiteral("Hastalik")};
        return {BBul1,
                BBilgi1,
                BBul1->Edit1,
                BBul1->ComboBox1,
                BBul1->SpeedButton1,
                BBul1->DBGrid1,
                &BBilgi1->ADOQuery1,
                QStringLiteral("Bitkiler")};
    }
    // Looks up "Kaydet" by object name, ToolButton5, so one helper serves both index windows.
    QAbstractButton* saveButton() const {
        return index->findChild<QAbstractButton*>(QStringLiteral("ToolButton5"));
    }
    // The index window's status-bar panels 1 and 2, read as {position, count}.
    QStringList counter() const {
        auto* bar = index->findChild<PanelStatusBar*>(QStringLiteral("StatusBar1"));
        return {bar->panelText(1), bar->panelText(2)};
    }
    // Reads one field from every record of the record set in order, rather than from the grid, so
    // it shows exactly what the query returned.
    QStringList listed(const QString& field = QStringLiteral("GenelAdi")) const {
        QStringList out;
        for (int row = 0; row < rs->recordCount(); ++row)
            out << rs->rowValue(row, field).toString();
        return out;
    }
    // Rows in the grid's model, compared with record counts to show that the grid and the record
    // set agree.
    int gridRows() const { return grid->model()->rowCount(); }
};

// Types text key by key, as a keyboard would (QTest::keyClicks cannot send Turkish letters).
void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Replaces the combo box's text the way typing into it does (select all, type).
void chooseField(QComboBox* combo, const QString& text) {
    // Selecting everything and deleting first makes the new text replace the old rather than be
    // added to it.
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    type(combo->lineEdit(), text);
}

// Two diseases start with "A", plus one with "Ö" and one with "İ". The plants include an
// apostrophe, a leading "%", a dotted "İ", and two names starting with "A".
void fill(EngineCatalogue& c) {
    c.disease(QStringLiteral("Astım"), QStringLiteral("Asthma"));
    c.disease(QStringLiteral("Öksürük"), QStringLiteral("Tussis"));
    c.disease(QStringLiteral("İshal"), QStringLiteral("Diarrhoea"));
    c.disease(QStringLiteral("Ateş"), QStringLiteral("Febris"));
    c.plant(QStringLiteral("Adaçayı"), QStringLiteral("Salvia officinalis"), QStringLiteral("Dişotu"));
    c.plant(QStringLiteral("Kedi'nin otu"), QStringLiteral("Valeriana officinalis"),
            QStringLiteral("Pisipisi otu"));
    c.plant(QStringLiteral("İstanbul otu"), QStringLiteral("Asarum europaeum"), QStringLiteral("Ilgın"));
    c.plant(QStringLiteral("Anason"), QStringLiteral("Pimpinella anisum"), QStringLiteral("Ezentere"));
    c.plant(QStringLiteral("%100 kekik"), QStringLiteral("Thymus"), QStringLiteral("Zahter"));
}

} // namespace

// Lets Which be used as a test-data column.
Q_DECLARE_METATYPE(Which)

class TestSearch : public QObject {
    Q_OBJECT
    std::unique_ptr<FormsFixture> f;

    // Shows the search window and waits until it is exposed. On a timeout it only logs a warning,
    // and the test carries on.
    Pair open(Which w) {
        Pair p = Pair::of(w);
        p.search->show();
        if (!QTest::qWaitForWindowExposed(p.search))
            qWarning("search window not exposed");
        return p;
    }

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    // A new fixture before each test and each data row, so deletes and edits from one row never
    // reach the next.
    void init() { f = std::make_unique<FormsFixture>(fill); }
    void cleanup() { f.reset(); }

    void design_data();
    void design();
    void firstFocus_data();
    void firstFocus();
    void queryText_data();
    void queryText();
    void criterionChange_data();
    void criterionChange();
    void pendingEditDroppedBySearch_data();
    void pendingEditDroppedBySearch();
    void noMatchKeepsCounter_data();
    void noMatchKeepsCounter();
    void plantUnknownCriterionFailsThenRecovers();
    void diseaseUnknownCriterionKeepsQuery();
    void gridClickMovesIndexWindow_data();
    void gridClickMovesIndexWindow();
    void doubleClickBringsIndexWindow_data();
    void doubleClickBringsIndexWindow();
    void ctrlDeleteDeletesThroughIndexWindow_data();
    void ctrlDeleteDeletesThroughIndexWindow();
    void escCancelsIndexWindowsChange_data();
    void escCancelsIndexWindowsChange();
    void closeKeepsTheLastQuery();
};

// ---- design ----------------------------------------------------------------------------------------------

void TestSearch::design_data() {
    QTest::addColumn<Which>("which");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("clientSize"); // the designed outer size less the design's frame
    QTest::addColumn<int>("editWidth");
    QTest::addColumn<QString>("speedCaption");
    QTest::addColumn<int>("speedWidth");
    QTest::addColumn<int>("comboWidth");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("focusOrder");
    QTest::addColumn<bool>("comboAndGrid3d");
    // The client size is the designed outer size less 8 in width and 27 in height: 356 x 406
    // becomes 348 x 379 for diseases, and 478 x 419 becomes 470 x 392 for plants.
    QTest::newRow("diseases") << Which::Diseases << "Hastalık Bul" << QSize(356 - 8, 406 - 27) << 177 << "..."
                              << 23 << 121 << QStringList{"Genel Adı", "Latince Adı"}
                              << QStringList{"GenelAdi|Genel Adı|139", "LatinceAdi|Latince Adı|158"}
                              << QStringList{"Edit1", "ComboBox1", "DBGrid1"} << false;
    QTest::newRow("plants") << Which::Plants << "Bitki Bul" << QSize(478 - 8, 419 - 27) << 137 << "Bul" << 72
                            << 145 << QStringList{"Genel Adı", "Latince Adı", "Yerel Adı"}
                            << QStringList{"GenelAdi|Genel Adı|117", "LatinceAdi|Latince Adı|130",
                                           "YerelAdi|Yerel Adı|188"}
                            << QStringList{"ComboBox1", "Edit1", "BitBtn1", "DBGrid1"} << true;
}

void TestSearch::design() {
    QFETCH(Which, which);
    QFETCH(QString, caption);
    QFETCH(QSize, clientSize);
    QFETCH(int, editWidth);
    QFETCH(QString, speedCaption);
    QFETCH(int, speedWidth);
    QFETCH(int, comboWidth);
    QFETCH(QStringList, items);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, focusOrder);
    QFETCH(bool, comboAndGrid3d);
    Pair p = open(which);
    QWidget* w = p.search;

    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->size(), clientSize);
    QCOMPARE(w->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w->font().pixelSize(), 11);
    auto* toolBar = w->findChild<QWidget*>(QStringLiteral("ToolBar1"));
    QCOMPARE(toolBar->height(), 29);
    QCOMPARE(p.edit->size(), QSize(editWidth, 21));
    QCOMPARE(p.speedButton->text(), speedCaption);
    QCOMPARE(p.speedButton->size(), QSize(speedWidth, 21));
    QCOMPARE(p.speedButton->focusPolicy(), Qt::NoFocus);
    QCOMPARE(p.combo->size(), QSize(comboWidth, 21));
    QVERIFY(p.combo->isEditable());
    QStringList shownItems;
    for (int i = 0; i < p.combo->count(); ++i)
        shownItems << p.combo->itemText(i);
    QCOMPARE(shownItems, items);
    QCOMPARE(p.combo->currentText(), QStringLiteral("Genel Adı"));
    QVERIFY(p.edit->hasFrame());
    // Only the plant window has a framed combo box and a sunken grid; the disease window has a
    // frameless combo box and a plain grid.
    QCOMPARE(p.combo->hasFrame(), comboAndGrid3d);
    QCOMPARE(p.grid->frameShadow(), comboAndGrid3d ? QFrame::Sunken : QFrame::Plain);

    QStringList shownColumns;
    // Each column's header text and width must match the grid's own column list. That list is then
    // compared as "field|title|width" strings.
    for (int i = 0; i < p.grid->columns().size(); ++i) {
        const auto& c = p.grid->columns().at(i);
        QCOMPARE(p.grid->model()->headerData(i, Qt::Horizontal).toString(), c.title);
        QCOMPARE(p.grid->columnWidth(i), c.width);
        shownColumns << QStringLiteral("%1|%2|%3").arg(c.field, c.title).arg(c.width);
    }
    QCOMPARE(shownColumns, columns);
    QVERIFY(p.grid->horizontalHeader()->isVisible());
    QVERIFY(p.grid->verticalHeader()->isVisible());
    QVERIFY(p.grid->horizontalHeader()->sectionsMovable());
    QCOMPARE(p.grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(!p.grid->tabKeyNavigation());
    QVERIFY(!p.grid->editing());
    // Placement is checked only by order: the grid below the toolbar and the status bar below the
    // grid.
    QVERIFY(p.grid->geometry().top() >= toolBar->geometry().bottom());

    auto* status = w->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    QVERIFY(status && status->isVisible());
    QVERIFY(status->geometry().top() >= p.grid->geometry().bottom());

    QStringList order;
    // Walks the whole focus chain once, from the window back round to it. It keeps the first
    // appearance of each expected name and ignores every other widget, so the order is checked
    // without fixing every focusable child.
    QWidget* x = w;
    do {
        x = x->nextInFocusChain();
        if (focusOrder.contains(x->objectName()) && !order.contains(x->objectName()))
            order << x->objectName();
    } while (x != w);
    QCOMPARE(order, focusOrder);

    // Only the plant window has BitBtn1 and Separator1. Left to right, the order must be
    // SpeedButton1, then Separator1, then BitBtn1.
    if (which == Which::Plants) {
        QCOMPARE(BBul1->BitBtn1->text(), QStringLiteral("&Kapat"));
        QCOMPARE(BBul1->BitBtn1->size(), QSize(80, 21));
        QCOMPARE(BBul1->Separator1->width(), 23);
        QVERIFY(BBul1->Separator1->geometry().left() >= BBul1->SpeedButton1->geometry().right());
        QVERIFY(BBul1->BitBtn1->geometry().left() >= BBul1->Separator1->geometry().right());
    }
}

void TestSearch::firstFocus_data() {
    QTest::addColumn<Which>("which");
    QTest::addColumn<QString>("first");
    QTest::newRow("diseases") << Which::Diseases << "Edit1";
    QTest::newRow("plants") << Which::Plants << "ComboBox1";
}

void TestSearch::firstFocus() {
    QFETCH(Which, which);
    QFETCH(QString, first);
    Pair p = open(which);
    p.search->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.search));
    // The first focused widget is the first name in design_data's focus order for the same window.
    QCOMPARE(QApplication::focusWidget()->objectName(), first);
}

// ---- the query each criterion and text sets -----------------------------------------------------------

void TestSearch::queryText_data() {
    QTest::addColumn<Which>("which");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed"); // "": type a letter, choose the field, take the letter back
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("found"); // GenelAdi, in result order
    const QStringList allDiseases{"Astım", "Öksürük", "İshal", "Ateş"};
    const QStringList allPlants{"Adaçayı", "Kedi'nin otu", "İstanbul otu", "Anason", "%100 kekik"};
    // Matching is by prefix: the typed text is bound as the single parameter and '%' is joined to
    // it in SQL, so "a" finds Astım and Ateş.
    QTest::newRow("disease common name")
        << Which::Diseases << "Genel Adı"
        << "a"
        << "SELECT * FROM Hastalik Where GenelAdi Like ? || '%'" << QStringList{"Astım", "Ateş"};
    QTest::newRow("disease Latin name")
        << Which::Diseases << "Latince Adı"
        << "TUS"
        << "SELECT * FROM Hastalik Where LatinceAdi Like ? || '%'" << QStringList{"Öksürük"};
    // Lower-case "is" finds "İshal" and "TUS" finds "Tussis", so matching ignores case, including
    // the Turkish dotted İ.
    QTest::newRow("disease Turkish i")
        << Which::Diseases << "Genel Adı"
        << "is"
        << "SELECT * FROM Hastalik Where GenelAdi Like ? || '%'" << QStringList{"İshal"};
    // With an empty text the query has no WHERE clause and no parameter for any field, even "Adı",
    // which is not in the list. The SQL ends with a space.
    QTest::newRow("disease empty text") << Which::Diseases << "Latince Adı"
                                        << ""
                                        << "SELECT * FROM Hastalik " << allDiseases;
    QTest::newRow("disease empty text, unknown field") << Which::Diseases << "Adı"
                                                       << ""
                                                       << "SELECT * FROM Hastalik " << allDiseases;
    QTest::newRow("plant common name")
        << Which::Plants << "Genel Adı"
        << "a"
        << "Select * From Bitkiler Where GenelAdi Like ? || '%'" << QStringList{"Adaçayı", "Anason"};
    QTest::newRow("plant Latin name")
        << Which::Plants << "Latince Adı"
        << "valer"
        << "Select * From Bitkiler Where LatinceAdi Like ? || '%'" << QStringList{"Kedi'nin otu"};
    QTest::newRow("plant local name")
        << Which::Plants << "Yerel Adı"
        << "ılg"
        << "Select * From Bitkiler Where YerelAdi Like ? || '%'" << QStringList{"İstanbul otu"};
    // The apostrophe travels in the parameter, so the SQL text is the same as for any other name.
    QTest::newRow("plant apostrophe")
        << Which::Plants << "Genel Adı"
        << "kedi'"
        << "Select * From Bitkiler Where GenelAdi Like ? || '%'" << QStringList{"Kedi'nin otu"};
    // A typed "%" finds only the plant whose name starts with it, not every plant.
    QTest::newRow("plant percent") << Which::Plants << "Genel Adı"
                                   << "%"
                                   << "Select * From Bitkiler Where GenelAdi Like ? || '%'"
                                   << QStringList{"%100 kekik"};
    QTest::newRow("plant Turkish İ") << Which::Plants << "Genel Adı"
                                     << "ist"
                                     << "Select * From Bitkiler Where GenelAdi Like ? || '%'"
                                     << QStringList{"İstanbul otu"};
    QTest::newRow("plant empty text") << Which::Plants << "Yerel Adı"
                                      << ""
                                      << "Select * From Bitkiler " << allPlants;
    QTest::newRow("plant empty text, unknown field") << Which::Plants << "Adı"
                                                     << ""
                                                     << "Select * From Bitkiler " << allPlants;
}

void TestSearch::queryText() {
    QFETCH(Which, which);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, sql);
    QFETCH(QStringList, found);
    Pair p = open(which);
    // For empty-text rows, a letter is typed, the field is chosen, and the letter is erased. The
    // final query therefore comes from the edit becoming empty with that field selected.
    if (typed.isEmpty()) {
        type(p.edit, QStringLiteral("a"));
        chooseField(p.combo, field);
        QTest::keyClick(p.edit, Qt::Key_Backspace);
    } else {
        chooseField(p.combo, field);
        type(p.edit, typed);
    }
    // Every row must end with no box, the expected SQL and parameter, grid and record set
    // agreeing, the first record current, and the counter at {1, count}.
    QCOMPARE(f->dialogs.texts(), QStringList{});
    QCOMPARE(p.rs->sql(), sql);
    QCOMPARE(p.rs->params(), typed.isEmpty() ? QVariantList{} : QVariantList{typed});
    QCOMPARE(p.listed(), found);
    QCOMPARE(p.gridRows(), found.size());
    QCOMPARE(p.rs->recNo(), 1);
    QCOMPARE(p.counter(), (QStringList{"1", QString::number(found.size())}));
}

// The disease window re-runs the search as soon as the name field changes; the plant window waits for
// the next keystroke or "Bul".
void TestSearch::criterionChange_data() {
    QTest::addColumn<Which>("which");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("diseases") << Which::Diseases << true;
    QTest::newRow("plants") << Which::Plants << false;
}

void TestSearch::criterionChange() {
    QFETCH(Which, which);
    QFETCH(bool, atOnce);
    Pair p = open(which);
    // After "a" both windows query GenelAdi. Changing the field to "Latince Adı" either re-queries
    // at once or keeps the earlier SQL until "Bul" or the next keystroke.
    type(p.edit, QStringLiteral("a"));
    const QString before = p.rs->sql();
    chooseField(p.combo, QStringLiteral("Latince Adı"));
    QCOMPARE(p.rs->sql().contains(QStringLiteral("LatinceAdi")), atOnce);
    if (!atOnce) {
        QCOMPARE(p.rs->sql(), before);
        QTest::mouseClick(p.speedButton, Qt::LeftButton);
        QVERIFY(p.rs->sql().contains(QStringLiteral("LatinceAdi")));
        // Typing "s" after "a" searches for the whole edit text "as" in YerelAdi.
        chooseField(p.combo, QStringLiteral("Yerel Adı"));
        type(p.edit, QStringLiteral("s"));
        QVERIFY(p.rs->sql().contains(QStringLiteral("YerelAdi")));
        QCOMPARE(p.rs->params(), QVariantList{QStringLiteral("as")});
    }
    // Either way, the record set is open at the end.
    QVERIFY(p.rs->active());
}

// ---- the index window behind the search -----------------------------------------------------------------

void TestSearch::pendingEditDroppedBySearch_data() {
    QTest::addColumn<Which>("which");
    QTest::newRow("diseases") << Which::Diseases;
    QTest::newRow("plants") << Which::Plants;
}

// The re-query closes the record set: the change goes without a save or an after-event, so the index
// window's buttons keep their editing look and its "Kaydet" then has nothing to save.
void TestSearch::pendingEditDroppedBySearch() {
    QFETCH(Which, which);
    Pair p = open(which);
    // Keeps the first record's Id and name, then changes its name without saving, which enables
    // the index window's "Kaydet".
    const qint64 id = p.rs->value(QStringLiteral("Id")).toLongLong();
    const QString name = p.rs->asString(QStringLiteral("GenelAdi"));
    p.rs->edit();
    p.rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Değişti"));
    QVERIFY(p.saveButton()->isEnabled());

    // A search keystroke re-queries: no box appears, the record set is back in Browse, and the
    // catalogue keeps the old name.
    type(p.edit, QStringLiteral("a"));
    QCOMPARE(f->dialogs.texts(), QStringList{});
    QCOMPARE(p.rs->state(), DataSetState::Browse);
    QCOMPARE(f->catalogue.value(p.table, id, QStringLiteral("GenelAdi")).toString(), name);
    // "Kaydet" stays enabled, yet clicking it only shows the not-in-edit-mode error.
    QVERIFY(p.saveButton()->isEnabled());
    p.saveButton()->click();
    QCOMPARE(f->dialogs.texts(), QStringList{"ADOQuery1: Dataset not in edit or insert mode."});
}

void TestSearch::noMatchKeepsCounter_data() {
    QTest::addColumn<Which>("which");
    QTest::newRow("diseases") << Which::Diseases;
    QTest::newRow("plants") << Which::Plants;
}

void TestSearch::noMatchKeepsCounter() {
    QFETCH(Which, which);
    Pair p = open(which);
    // "a" matches two records, and Next makes the counter {2, 2}.
    type(p.edit, QStringLiteral("a"));
    p.rs->next();
    QCOMPARE(p.counter(), (QStringList{"2", "2"}));
    // "azz" matches nothing: grid and record set are empty and GenelAdi reads empty, but the
    // counter is not rewritten and still reads {2, 2}.
    type(p.edit, QStringLiteral("zz"));
    QCOMPARE(p.gridRows(), 0);
    QCOMPARE(p.rs->recordCount(), 0);
    QCOMPARE(p.rs->asString(QStringLiteral("GenelAdi")), QString());
    QCOMPARE(p.counter(), (QStringList{"2", "2"}));
    QCOMPARE(f->dialogs.texts(), QStringList{});
}

// An unknown name field with a non-empty text: the plant window sets an empty query, whose open fails
// and leaves the plant list closed until the next good search.
void TestSearch::plantUnknownCriterionFailsThenRecovers() {
    // With "Adı" chosen, typing "a" shows one error box, "Missing SQL property.", with caption
    // "Kelvora". The SQL is empty, the record set closed, the grid empty, and the index window's
    // DBEdit3 blank.
    Pair p = open(Which::Plants);
    chooseField(p.combo, QStringLiteral("Adı"));
    type(p.edit, QStringLiteral("a"));
    QCOMPARE(f->dialogs.shown.size(), 1);
    QCOMPARE(f->dialogs.shown[0].text, QStringLiteral("ADOQuery1: Missing SQL property."));
    QCOMPARE(f->dialogs.shown[0].caption, QStringLiteral("Kelvora"));
    QCOMPARE(f->dialogs.shown[0].icon, Dialogs::Icon::Error);
    QCOMPARE(p.rs->sql(), QString());
    QVERIFY(!p.rs->active());
    QCOMPARE(p.gridRows(), 0);
    QCOMPARE(BBilgi1->DBEdit3->text(), QString());

    // Clears the recorded boxes so the recovery checks see only new ones.
    f->dialogs.clear();
    // Choosing "Genel Adı" again does not reopen the query. "Bul", with "a" still in the edit,
    // lists Adaçayı and Anason and shows Adaçayı in the index window.
    chooseField(p.combo, QStringLiteral("Genel Adı"));
    QVERIFY(!p.rs->active()); // the plant window waits for "Bul"
    QTest::mouseClick(p.speedButton, Qt::LeftButton);
    QCOMPARE(f->dialogs.texts(), QStringList{});
    QVERIFY(p.rs->active());
    QCOMPARE(p.listed(), (QStringList{"Adaçayı", "Anason"}));
    QCOMPARE(BBilgi1->DBEdit3->text(), QStringLiteral("Adaçayı"));
}

// The disease window with an unknown name field leaves the query as it was, and reopens it only when
// something had closed it.
void TestSearch::diseaseUnknownCriterionKeepsQuery() {
    Pair p = open(Which::Diseases);
    // After "a" and one Next, the record set is on the second of the two matches.
    type(p.edit, QStringLiteral("a"));
    p.rs->next();
    const QString sql = p.rs->sql();
    // With "Adı" chosen, typing "s" leaves the SQL, the parameter "a" and the position all
    // untouched.
    chooseField(p.combo, QStringLiteral("Adı"));
    type(p.edit, QStringLiteral("s"));
    QCOMPARE(p.rs->sql(), sql);
    QCOMPARE(p.rs->params(), QVariantList{QStringLiteral("a")});
    QCOMPARE(p.rs->recNo(), 2); // not even reopened
    // Once the record set is closed, the next keystroke reopens the old query with its old
    // parameter. It lists Astım and Ateş rather than searching for "asx".
    p.rs->close();
    type(p.edit, QStringLiteral("x"));
    QVERIFY(p.rs->active());
    QCOMPARE(p.rs->sql(), sql);
    QCOMPARE(p.listed(), (QStringList{"Astım", "Ateş"}));
    QCOMPARE(f->dialogs.texts(), QStringList{});
}

// ---- the grid --------------------------------------------------------------------------------------------

void TestSearch::gridClickMovesIndexWindow_data() {
    QTest::addColumn<Which>("which");
    QTest::newRow("diseases") << Which::Diseases;
    QTest::newRow("plants") << Which::Plants;
}

void TestSearch::gridClickMovesIndexWindow() {
    QFETCH(Which, which);
    Pair p = open(which);
    // The cell in the third row, second column. Clicking it makes record 3 current, and the index
    // window's counter follows.
    const QRect cell = p.grid->visualRect(p.grid->model()->index(2, 1));
    QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(p.rs->recNo(), 3);
    QCOMPARE(p.counter().first(), QStringLiteral("3"));
}

void TestSearch::doubleClickBringsIndexWindow_data() {
    QTest::addColumn<Which>("which");
    QTest::newRow("diseases") << Which::Diseases;
    QTest::newRow("plants") << Which::Plants;
}

void TestSearch::doubleClickBringsIndexWindow() {
    QFETCH(Which, which);
    Pair p = open(which);
    // The index window starts hidden. A click and then a double-click on the second row show and
    // activate it, on record 2.
    QVERIFY(!p.index->isVisible());
    const QPoint at = p.grid->visualRect(p.grid->model()->index(1, 0)).center();
    QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(p.grid->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(p.index->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(p.index));
    QCOMPARE(p.rs->recNo(), 2);
}

void TestSearch::ctrlDeleteDeletesThroughIndexWindow_data() {
    QTest::addColumn<Which>("which");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("diseases, OK") << Which::Diseases << true;
    QTest::newRow("diseases, Cancel") << Which::Diseases << false;
    QTest::newRow("plants, OK") << Which::Plants << true;
    QTest::newRow("plants, Cancel") << Which::Plants << false;
}

// The grid's own question, not the index window's "Sil" question; the index window's after-delete and
// after-scroll handlers still run (the counter is rewritten).
void TestSearch::ctrlDeleteDeletesThroughIndexWindow() {
    QFETCH(Which, which);
    QFETCH(bool, confirm);
    Pair p = open(which);
    // Makes record 2 current before Ctrl+Delete on the focused grid. The queued answer settles the
    // grid's "Confirm" question.
    const int before = f->catalogue.count(p.table);
    p.grid->setFocus();
    p.rs->moveTo(2);
    const qint64 id = p.rs->value(QStringLiteral("Id")).toLongLong();
    f->dialogs.answers.enqueue(confirm ? Dialogs::Button::Ok : Dialogs::Button::Cancel);
    QTest::keyClick(p.grid, Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(f->dialogs.shown.size(), 1);
    QCOMPARE(f->dialogs.shown[0].caption, QStringLiteral("Confirm"));
    QCOMPARE(f->dialogs.shown[0].text, QStringLiteral("Delete record?"));
    // OK removes the record from the catalogue and the grid, and Cancel keeps everything. With
    // four diseases, OK leaves the counter at {2, 3}.
    QCOMPARE(f->catalogue.count(p.table), confirm ? before - 1 : before);
    QCOMPARE(f->catalogue.value(p.table, id, QStringLiteral("Id")).isValid(), !confirm);
    QCOMPARE(p.gridRows(), confirm ? before - 1 : before);
    QCOMPARE(p.counter(), (QStringList{"2", QString::number(confirm ? before - 1 : before)}));
}

void TestSearch::escCancelsIndexWindowsChange_data() {
    QTest::addColumn<Which>("which");
    QTest::addColumn<bool>("inserting");
    QTest::newRow("disease edit") << Which::Diseases << false;
    QTest::newRow("disease insert") << Which::Diseases << true;
    QTest::newRow("plant edit") << Which::Plants << false;
    QTest::newRow("plant insert") << Which::Plants << true;
}

void TestSearch::escCancelsIndexWindowsChange() {
    QFETCH(Which, which);
    QFETCH(bool, inserting);
    Pair p = open(which);
    // Keeps the count and the first record's name, then edits or appends and types "Yazıldı" into
    // GenelAdi.
    const int count = p.rs->recordCount();
    const QString name = p.rs->asString(QStringLiteral("GenelAdi"));
    if (inserting)
        p.rs->append();
    else
        p.rs->edit();
    p.rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Yazıldı"));
    QVERIFY(p.saveButton()->isEnabled());
    p.grid->setFocus();
    // Escape in the grid cancels the index window's pending change.
    QTest::keyClick(p.grid, Qt::Key_Escape);

    QCOMPARE(p.rs->state(), DataSetState::Browse);
    QVERIFY(!p.saveButton()->isEnabled()); // the index window's after-cancel handler ran
    QCOMPARE(f->catalogue.count(p.table), count);
    QCOMPARE(p.gridRows(), count);
    // A cancelled insert lands on the last record, and its after-scroll rewrites the counter.
    QCOMPARE(p.counter(), (QStringList{inserting ? QString::number(count) : "1", QString::number(count)}));
    // A cancelled edit restores the name read before the change.
    if (!inserting)
        QCOMPARE(p.rs->asString(QStringLiteral("GenelAdi")), name);
}

void TestSearch::closeKeepsTheLastQuery() {
    Pair p = open(Which::Plants);
    // "a" leaves Adaçayı and Anason. "Kapat" hides the search window, but the record set keeps
    // those two results.
    type(p.edit, QStringLiteral("a"));
    QTest::mouseClick(BBul1->BitBtn1, Qt::LeftButton);
    QVERIFY(!BBul1->isVisible());
    QCOMPARE(p.listed(), (QStringList{"Adaçayı", "Anason"}));
}

QTEST_MAIN(TestSearch)
#include "test_search.moc"
