// The data grid through real keys and clicks: the cursor and the current row following each other,
// Ctrl+Delete, Esc, cancel on exit, in-place editing (typing, Enter, moves, appends, Esc, a column writer's
// refusal) and rows read lazily from a large catalogue.
#include "Connection.h"
#include "DBGrid.h"
#include "DatabaseError.h"
#include "RecordSet.h"
#include "ScriptedDialogs.h"
#include "TestCatalogue.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QtTest>
#include <sqlite3.h>

namespace {

// The grid's first column, which the tests read and write through the record set and the
// catalogue.
const QString Name = QStringLiteral("GenelAdi");

// A window holding a grid on the plant record set and a line edit to move the focus to.
struct Fixture {
    // Member order matters: conn comes before rs, which is built on it, and members are destroyed
    // in reverse, so the window and grid go before the data source, record set and connection.
    ScriptedDialogs dialogs;
    TestCatalogue cat;
    Connection conn;
    RecordSet rs{conn};
    DataSource ds;
    QWidget window;
    DBGrid* grid;
    QLineEdit* other;

    // Plants "Bitki i" / "Latin i", Id = i, written in one statement (row-by-row inserts are slow).
    explicit Fixture(int plants, bool editing = false) {
        // With zero plants the insert is skipped entirely and the grid starts on an empty result.
        if (plants > 0) {
            QSqlQuery q(cat.db());
            // The recursive CTE counts 1..plants, so a single INSERT makes all rows; for 3 it
            // inserts Bitki 1..3 with Latin 1..3.
            if (!q.exec(QStringLiteral(
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Bitkiler (GenelAdi, LatinceAdi) "
                            "SELECT 'Bitki ' || i, 'Latin ' || i FROM n")
                            .arg(plants)))
                qFatal("cannot fill the catalogue");
        }
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs.open();
        ds.setDataSet(&rs);
        auto* layout = new QVBoxLayout(&window);
        grid = new DBGrid(&window);
        other = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        grid->setDataSource(&ds);
        grid->setColumns({{Name, QStringLiteral("Genel Adı"), 120},
                          {QStringLiteral("LatinceAdi"), QStringLiteral("Latince Adı"), 120}});
        // The editing flag decides whether typed keys open an in-place editor or the grid only
        // browses.
        grid->setEditing(editing);
        window.resize(320, 260);
        window.show();
        window.activateWindow();
        // An inactive window only warns, because some platforms never report activation.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
        grid->setFocus();
    }

    // The centre of a cell in viewport coordinates, the point mouse clicks are aimed at.
    QPoint cell(int row, int column = 0) const {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    void click(int row, int column = 0) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(row, column));
    }
    QString shown(int row, int column = 0) const {
        return grid->model()->index(row, column).data().toString();
    }
    // The vertical header holds each row's state mark: browse, edit, insert, or empty on rows
    // other than the current one.
    QString mark(int row) const { return grid->model()->headerData(row, Qt::Vertical).toString(); }
    // Keys go where the focus is, as they do for a user: the grid, or its in-place editor once open.
    // Events are then let through, as the event loop would (the editor commits on Enter that way).
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QWidget* w = QApplication::focusWidget();
        QTest::keyClick(w ? w : grid, k, m);
        QCoreApplication::processEvents();
    }
    void type(const QString& text) {
        for (QChar c : text) {
            QWidget* w = QApplication::focusWidget();
            // Each character becomes a key click whose key code is its upper-case code point and
            // whose text is the character itself, so 'n' is sent as Key_N with text "n".
            QTest::sendKeyEvent(QTest::Click, w ? w : grid, Qt::Key(c.toUpper().unicode()), QString(c), {});
        }
    }
    // Reads by Id straight from the table, bypassing the record set; Id i is row i - 1 of the full
    // result.
    QString stored(int id) { return cat.value(QStringLiteral("Bitkiler"), id, Name).toString(); }
};

} // namespace

class TestDBGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clickMovesCursor_data();
    void clickMovesCursor();
    void moveElsewhereMovesGrid_data();
    void moveElsewhereMovesGrid();
    void ctrlDeleteAsks_data();
    void ctrlDeleteAsks();
    void escCancels_data();
    void escCancels();
    void cancelOnExit_data();
    void cancelOnExit();
    void typedCellIsSaved_data();
    void typedCellIsSaved();
    void keysMoveCursor_data();
    void keysMoveCursor();
    void keysAppend_data();
    void keysAppend();
    void tabAtTheEndAddsNoRow_data();
    void tabAtTheEndAddsNoRow();
    void escTwice_data();
    void escTwice();
    void writerRefusalKeepsTyping();
    void writerTransforms();
    void largeResultReadLazily();
    void windowFollowsCursor_data();
    void windowFollowsCursor();
    void windowComesAndGoes();
    void newResultKeepsColumns();
};

// recNo counts from 1 while grid rows count from 0, so row 2 is record 3. Clicking the row already
// current scrolls nothing.
void TestDBGrid::clickMovesCursor_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("scrolls");
    QTest::newRow("browse grid, third row") << false << 2 << 3 << 1;
    QTest::newRow("browse grid, current row") << false << 0 << 1 << 0;
    QTest::newRow("editing grid, last row") << true << 4 << 5 << 1;
}

void TestDBGrid::clickMovesCursor() {
    QFETCH(bool, editing);
    QFETCH(int, row);
    QFETCH(int, recNo);
    QFETCH(int, scrolls);
    Fixture f(5, editing);
    int scrolled = 0;
    f.rs.afterScroll.connect([&] { ++scrolled; });
    // The click is in the second column, so the move comes from the row, not from the first cell.
    f.click(row, 1);
    QCOMPARE(f.rs.recNo(), recNo);
    QCOMPARE(scrolled, scrolls);
    QCOMPARE(f.grid->currentIndex().row(), row);
    QCOMPARE(f.mark(row), DBGridModel::BrowseMark);
    QVERIFY(!f.grid->cellEditor()); // a click on another row moves; it does not also open an editor
}

void TestDBGrid::moveElsewhereMovesGrid_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<int>("rows");
    // moveTo(121) lands on row 120. An append adds row 200 for a total of 201. Deleting the first
    // record leaves 199 rows with Bitki 2 on top.
    QTest::newRow("last") << "last" << 199 << DBGridModel::BrowseMark << 200;
    QTest::newRow("moveTo") << "moveTo" << 120 << DBGridModel::BrowseMark << 200;
    QTest::newRow("append") << "append" << 200 << DBGridModel::InsertMark << 201;
    QTest::newRow("edit") << "edit" << 0 << DBGridModel::EditMark << 200;
    QTest::newRow("delete first") << "delete" << 0 << DBGridModel::BrowseMark << 199;
}

void TestDBGrid::moveElsewhereMovesGrid() {
    QFETCH(QString, op);
    QFETCH(int, row);
    QFETCH(QString, mark);
    QFETCH(int, rows);
    Fixture f(200);
    if (op == "last")
        f.rs.last();
    else if (op == "moveTo")
        f.rs.moveTo(121);
    else if (op == "append")
        f.rs.append();
    else if (op == "edit")
        f.rs.edit();
    else
        f.rs.deleteRecord();
    QCOMPARE(f.grid->model()->rowCount(), rows);
    QCOMPARE(f.grid->currentIndex().row(), row);
    QVERIFY(f.grid->selectionModel()->isRowSelected(row, {}));
    QCOMPARE(f.mark(row), mark);
    // Only the current row carries a mark; the neighbouring one, row 1 when row 0 is current,
    // shows none.
    QCOMPARE(f.mark(row == 0 ? 1 : 0), QString());
    QVERIFY(f.grid->viewport()->rect().contains(f.cell(row))); // scrolled into view
    if (op == "delete")
        QCOMPARE(f.shown(0), QStringLiteral("Bitki 2"));
    else if (op != "append")
        QCOMPARE(f.shown(row), QStringLiteral("Bitki %1").arg(row + 1));
}

void TestDBGrid::ctrlDeleteAsks_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<Dialogs::Button>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("OK deletes") << false << Dialogs::Button::Ok << 2;
    QTest::newRow("Cancel keeps") << false << Dialogs::Button::Cancel << 3;
    QTest::newRow("editing grid, OK deletes") << true << Dialogs::Button::Ok << 2;
    QTest::newRow("editing grid, Cancel keeps") << true << Dialogs::Button::Cancel << 3;
}

// The answer is queued before Ctrl+Delete so that the scripted dialog has it when the confirmation
// is asked.
void TestDBGrid::ctrlDeleteAsks() {
    QFETCH(bool, editing);
    QFETCH(Dialogs::Button, answer);
    QFETCH(int, left);
    Fixture f(3, editing);
    f.click(1);
    f.dialogs.answers.enqueue(answer);
    f.key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.dialogs.shown.size(), 1);
    const Dialogs::Message& m = f.dialogs.shown.first();
    QCOMPARE(m.caption, QStringLiteral("Confirm"));
    QCOMPARE(m.text, QStringLiteral("Delete record?"));
    QCOMPARE(m.icon, Dialogs::Icon::Question);
    QCOMPARE(m.buttons, (QList<Dialogs::Button>{Dialogs::Button::Ok, Dialogs::Button::Cancel}));
    QCOMPARE(m.defaultButton, Dialogs::Button::Ok);
    QCOMPARE(f.cat.count(QStringLiteral("Bitkiler")), left);
    QCOMPARE(f.grid->model()->rowCount(), left);
    // After deleting record 2 the current row stays at index 1 and now shows Bitki 3; after Cancel
    // it still shows Bitki 2.
    QCOMPARE(f.shown(1), left == 2 ? QStringLiteral("Bitki 3") : QStringLiteral("Bitki 2"));
    QCOMPARE(f.grid->currentIndex().row(), 1);
}

void TestDBGrid::escCancels_data() {
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("events");
    // Cancelling an insert also moves the cursor back onto a real record, so a scroll follows the
    // cancel; cancelling an edit stays put.
    QTest::newRow("pending insert") << true << "cancel scroll";
    QTest::newRow("pending edit") << false << "cancel";
}

void TestDBGrid::escCancels() {
    QFETCH(bool, append);
    QFETCH(QString, events);
    Fixture f(3);
    f.click(1);
    append ? f.rs.append() : f.rs.edit();
    f.rs.setValue(Name, QStringLiteral("Taslak"));
    QStringList log;
    f.rs.afterCancel.connect([&] { log << "cancel"; });
    f.rs.afterScroll.connect([&] { log << "scroll"; });
    f.key(Qt::Key_Escape);
    QCOMPARE(log.join(' '), events);
    QCOMPARE(f.rs.state(), DataSetState::Browse);
    QCOMPARE(f.grid->model()->rowCount(), 3);
    // A cancelled append leaves the cursor on the last row, index 2, not on the row clicked before
    // the append.
    QCOMPARE(f.grid->currentIndex().row(), append ? 2 : 1);
    QCOMPARE(f.shown(1), QStringLiteral("Bitki 2"));
    QCOMPARE(f.cat.count(QStringLiteral("Bitkiler")), 3);
}

void TestDBGrid::cancelOnExit_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("touched");
    QTest::addColumn<DataSetState>("state");
    QTest::newRow("untouched insert is cancelled") << false << false << DataSetState::Browse;
    QTest::newRow("touched insert stays") << false << true << DataSetState::Insert;
    QTest::newRow("editing grid, untouched insert is cancelled") << true << false << DataSetState::Browse;
}

// Moving the focus out of the grid cancels an insert nothing was written to, but keeps one holding
// a value, so the row count stays 4.
void TestDBGrid::cancelOnExit() {
    QFETCH(bool, editing);
    QFETCH(bool, touched);
    QFETCH(DataSetState, state);
    Fixture f(3, editing);
    f.rs.append();
    if (touched)
        f.rs.setValue(Name, QStringLiteral("Yeni"));
    QVERIFY(f.grid->hasFocus());
    f.other->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.rs.state(), state);
    QCOMPARE(f.grid->model()->rowCount(), touched ? 4 : 3);
}

void TestDBGrid::typedCellIsSaved_data() {
    QTest::addColumn<QString>("commit"); // the key that ends the cell first, if any
    QTest::addColumn<QString>("leave");
    QTest::addColumn<int>("recNo");
    // recNo afterwards: Down from record 2 gives 3, a click on row 0 gives 1, and Tab then Up
    // gives 1.
    QTest::newRow("Enter, then Down") << "enter"
                                      << "down" << 3;
    QTest::newRow("Enter, then a click on another row") << "enter"
                                                        << "click" << 1;
    QTest::newRow("Tab to the next cell, then Up") << "tab"
                                                   << "up" << 1;
    QTest::newRow("Down straight from the editor") << ""
                                                   << "down" << 3;
    QTest::newRow("a click straight from the editor") << ""
                                                      << "click" << 1;
}

void TestDBGrid::typedCellIsSaved() {
    QFETCH(QString, commit);
    QFETCH(QString, leave);
    QFETCH(int, recNo);
    Fixture f(4, true);
    f.click(1);
    f.type("Nane");
    QVERIFY(f.grid->cellEditor());
    QCOMPARE(f.rs.state(), DataSetState::Edit); // the first typed key began the edit
    QCOMPARE(f.mark(1), DBGridModel::EditMark);
    if (!commit.isEmpty()) {
        f.key(commit == "tab" ? Qt::Key_Tab : Qt::Key_Return);
        // Tab moves to the next cell of the same row, column 1, without leaving the record.
        if (commit == "tab")
            QCOMPARE(f.grid->currentIndex(), f.grid->model()->index(1, 1));
        // The field holds the text; the record is saved only when the row is left.
        QCOMPARE(f.rs.value(Name).toString(), QStringLiteral("Nane"));
        // Id 2 is grid row 1; the catalogue keeps its old name until the row is left.
        QCOMPARE(f.stored(2), QStringLiteral("Bitki 2"));
    }
    if (leave == "click")
        f.click(0);
    else
        f.key(leave == "down" ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(f.stored(2), QStringLiteral("Nane"));
    QCOMPARE(f.rs.state(), DataSetState::Browse);
    QCOMPARE(f.rs.recNo(), recNo);
    QCOMPARE(f.shown(1), QStringLiteral("Nane"));
}

void TestDBGrid::keysMoveCursor_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("from");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("scrolls");
    // Up on the first record and Down on the last do not move; the last one only sets eof, which
    // still counts as one scroll.
    QTest::newRow("Down") << false << 1 << Qt::Key_Down << 2 << 1;
    QTest::newRow("Up at the top: nothing") << false << 1 << Qt::Key_Up << 1 << 0;
    QTest::newRow("Down on the last row sets the end mark") << false << 5 << Qt::Key_Down << 5 << 1;
    QTest::newRow("Up") << false << 5 << Qt::Key_Up << 4 << 1;
    QTest::newRow("End of result") << false << 2 << Qt::Key_End << 5 << 1;
    QTest::newRow("editing grid, Up") << true << 3 << Qt::Key_Up << 2 << 1;
    QTest::newRow("editing grid, Tab on the last cell goes to the next row")
        << true << 3 << Qt::Key_Tab << 4 << 1;
}

void TestDBGrid::keysMoveCursor() {
    QFETCH(bool, editing);
    QFETCH(int, from);
    QFETCH(Qt::Key, key);
    QFETCH(int, recNo);
    QFETCH(int, scrolls);
    Fixture f(5, editing);
    // The fixture opens on record 1, so only later starting records need a move.
    if (from > 1)
        f.rs.moveTo(from);
    // Tab is tested from the last column, so it must wrap to the next row.
    if (key == Qt::Key_Tab)
        f.grid->setCurrentIndex(f.grid->model()->index(from - 1, 1));
    int scrolled = 0;
    f.rs.afterScroll.connect([&] { ++scrolled; });
    f.key(key, key == Qt::Key_End ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(f.rs.recNo(), recNo);
    QCOMPARE(scrolled, scrolls);
    QCOMPARE(f.grid->currentIndex().row(), recNo - 1);
    if (from == 5 && key == Qt::Key_Down)
        QVERIFY(f.rs.eof());
}

void TestDBGrid::keysAppend_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("plants");
    QTest::newRow("Insert") << "insert" << 3;
    QTest::newRow("Down on the last row") << "down" << 3;
    // Down on an empty result appends the first row, giving one row in all.
    QTest::newRow("Down on an empty result") << "down-empty" << 0;
    QTest::newRow("Down from a typed new row saves it and appends") << "typed-down" << 3;
    QTest::newRow("the record set's own append") << "append" << 3;
}

void TestDBGrid::keysAppend() {
    QFETCH(QString, how);
    QFETCH(int, plants);
    Fixture f(plants, true);
    if (how == "down-empty") {
        f.key(Qt::Key_Down);
    } else if (how == "insert") {
        f.click(0, 1);
        f.key(Qt::Key_Insert);
    } else if (how == "down") {
        f.click(2, 1);
        f.key(Qt::Key_Down);
    } else if (how == "append") {
        f.click(1, 1);
        f.rs.append();
    } else {
        f.click(0, 1);
        f.key(Qt::Key_Insert);
        f.type("Ada");
        f.key(Qt::Key_Return);
        f.key(Qt::Key_Down);
        // Down from a typed and committed new row saves it, making 4 rows in the table, and then
        // appends again.
        QCOMPARE(f.cat.count(QStringLiteral("Bitkiler")), 4);
    }
    // The grid shows the plants plus the open new row, plus one for the saved typed row: 3 + 2 = 5
    // for typed-down, 3 + 1 = 4 otherwise.
    const int rows = plants + (how == "typed-down" ? 2 : 1);
    QCOMPARE(f.rs.state(), DataSetState::Insert);
    QCOMPARE(f.grid->model()->rowCount(), rows);
    QCOMPARE(f.grid->currentIndex().row(), rows - 1);
    // A new row starts in the first column, wherever the user was before.
    QCOMPARE(f.grid->currentIndex().column(), 0);
    QCOMPARE(f.mark(rows - 1), DBGridModel::InsertMark);
    // An untouched new row is not followed by another one.
    f.key(Qt::Key_Down);
    QCOMPARE(f.grid->model()->rowCount(), rows);
    // Typed into and left (Up straight from the editor), it is saved.
    f.type("Yeni");
    f.key(Qt::Key_Up);
    QCOMPARE(f.rs.state(), DataSetState::Browse);
    // Once saved, the new row joins the table, so the table holds as many rows as the grid shows.
    QCOMPARE(f.cat.count(QStringLiteral("Bitkiler")), rows);
    QCOMPARE(f.shown(rows - 1), QStringLiteral("Yeni"));
}

// Tab from the last cell of the last row finishes the row: what was typed is saved, but no row is added.
void TestDBGrid::tabAtTheEndAddsNoRow_data() {
    // The saved column is also the grid's row count afterwards, since no row may be added.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("saved"); // rows in the table afterwards
    QTest::newRow("browsing") << "browse" << 3;
    QTest::newRow("a typed cell, Tab from the grid") << "typed" << 3;
    QTest::newRow("a typed cell, Tab from its editor") << "editor" << 3;
    QTest::newRow("a typed new row") << "new" << 4;
}

void TestDBGrid::tabAtTheEndAddsNoRow() {
    QFETCH(QString, how);
    QFETCH(int, saved);
    Fixture f(3, true);
    // Row 2, column 1 is the last cell of the last row.
    f.click(2, 1);
    // Insert appends a new row, "Ada" goes into column 0, Tab moves to column 1 for "Latin", and
    // the final Tab then ends on the new row's last cell.
    if (how == "new") {
        f.key(Qt::Key_Insert);
        f.type("Ada");
        f.key(Qt::Key_Tab);
        f.type("Latin");
    } else if (how != "browse") {
        f.type("Yeni");
        if (how == "typed")
            f.key(Qt::Key_Return);
    }
    f.key(Qt::Key_Tab);
    QCOMPARE(f.rs.state(), DataSetState::Browse);
    QCOMPARE(f.cat.count(QStringLiteral("Bitkiler")), saved);
    QCOMPARE(f.grid->model()->rowCount(), saved);
    // The current cell stays on the last cell of the last row instead of going to a new one.
    QCOMPARE(f.grid->currentIndex(), f.grid->model()->index(saved - 1, 1));
    QVERIFY(!f.grid->cellEditor());
    if (how != "browse")
        QCOMPARE(f.shown(saved - 1, 1), how == "new" ? QStringLiteral("Latin") : QStringLiteral("Yeni"));
    // And again: still nothing added.
    f.key(Qt::Key_Tab);
    QCOMPARE(f.grid->model()->rowCount(), saved);
    QCOMPARE(f.rs.state(), DataSetState::Browse);
}

void TestDBGrid::escTwice_data() {
    QTest::addColumn<bool>("append");
    QTest::newRow("typed into a record") << false;
    QTest::newRow("typed into a new row") << true;
}

// The first Esc only closes the editor and drops its text while the record stays in edit or
// insert; the second cancels the record itself.
void TestDBGrid::escTwice() {
    QFETCH(bool, append);
    Fixture f(3, true);
    f.click(1);
    if (append)
        f.key(Qt::Key_Insert);
    const int row = append ? 3 : 1;
    f.type("Kekik");
    QCOMPARE(f.grid->cellEditor()->text(), QStringLiteral("Kekik"));
    f.key(Qt::Key_Escape);
    QVERIFY(!f.grid->cellEditor());
    // A new row shows nothing after the first Esc, while an edited row shows its stored name
    // again.
    QCOMPARE(f.shown(row), append ? QString() : QStringLiteral("Bitki 2"));
    QCOMPARE(f.rs.state(), append ? DataSetState::Insert : DataSetState::Edit);
    f.key(Qt::Key_Escape);
    QCOMPARE(f.rs.state(), DataSetState::Browse);
    QCOMPARE(f.grid->model()->rowCount(), 3);
    QCOMPARE(f.cat.count(QStringLiteral("Bitkiler")), 3);
    QCOMPARE(f.stored(2), QStringLiteral("Bitki 2"));
}

// The writer rejects names longer than five characters; "Uzun ad" has seven, so Enter is refused.
void TestDBGrid::writerRefusalKeepsTyping() {
    Fixture f(3, true);
    f.grid->setColumnWriter(Name, [](const QVariant& v) {
        if (v.toString().size() > 5)
            throw DatabaseError(QStringLiteral("En çok 5 karakter."));
        return v;
    });
    f.click(1);
    f.type("Uzun ad");
    f.key(Qt::Key_Return);
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("En çok 5 karakter.")});
    // After the refusal the editor stays open with the typed text, and the field keeps its old
    // value.
    QVERIFY(f.grid->cellEditor());
    QCOMPARE(f.grid->cellEditor()->text(), QStringLiteral("Uzun ad"));
    QCOMPARE(f.rs.state(), DataSetState::Edit);
    QCOMPARE(f.rs.value(Name).toString(), QStringLiteral("Bitki 2"));
    QCoreApplication::processEvents();

    // Leaving the row is refused too, once per attempt, and the cursor stays.
    f.click(0);
    // The click on row 0 triggers one more message, the second in all, and the cursor stays on
    // record 2.
    QCOMPARE(f.dialogs.shown.size(), 2);
    QCOMPARE(f.rs.recNo(), 2);
    QCOMPARE(f.grid->cellEditor()->text(), QStringLiteral("Uzun ad"));

    // A move made elsewhere (a navigator) is stopped by the same refusal.
    QCoreApplication::processEvents();
    // A move made directly on the record set throws the writer's DatabaseError instead of showing
    // a box.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, f.rs.next());
    QCOMPARE(f.rs.recNo(), 2);
    QCOMPARE(f.stored(2), QStringLiteral("Bitki 2"));

    // Corrected, it goes through.
    f.grid->cellEditor()->selectAll();
    f.type("Kısa");
    f.key(Qt::Key_Return);
    f.key(Qt::Key_Down);
    QCOMPARE(f.stored(2), QStringLiteral("Kısa"));
}

void TestDBGrid::writerTransforms() {
    Fixture f(2, true);
    // The display shows one '*' per character, so "Bitki 2" becomes seven asterisks and "GIZLI"
    // five.
    f.grid->setColumnDisplay(Name,
                             [](const QVariant& v) { return QVariant(QString(v.toString().size(), '*')); });
    // The writer upper-cases the value on the way into the field, so "gizli" is stored as "GIZLI".
    f.grid->setColumnWriter(Name, [](const QVariant& v) { return QVariant(v.toString().toUpper()); });
    QCOMPARE(f.shown(1), QStringLiteral("*******"));
    f.click(1);
    f.key(Qt::Key_F2);
    QCOMPARE(f.grid->cellEditor()->text(), QString()); // a masked value is not revealed for editing
    f.type("gizli");
    f.key(Qt::Key_Return);
    f.key(Qt::Key_Up);
    QCOMPARE(f.stored(2), QStringLiteral("GIZLI"));
    QCOMPARE(f.shown(1), QStringLiteral("*****"));
}

namespace {
// Counts the rows SQLite hands out for statements reading more than one column: whole records, as
// opposed to the key scan of an open.
int recordRowsRead = 0;
// SQLITE_TRACE_ROW passes the statement as the third argument. Reads of more than one column count
// as record rows, while one-column key scans do not. The return value must be 0.
int countRecordRows(unsigned, void*, void* stmt, void*) {
    if (sqlite3_column_count(static_cast<sqlite3_stmt*>(stmt)) > 1)
        ++recordRowsRead;
    return 0;
}
} // namespace

// A large result is shown through a window of the rows that fit: the view holds only those, the grid's own
// scroll bar spans the whole result, and only the rows painted are read.
void TestDBGrid::largeResultReadLazily() {
    // 100000 rows is far above the windowing threshold, so the grid must window.
    constexpr int Rows = 100000;
    Fixture f(Rows);
    QCoreApplication::processEvents(); // the window takes the viewport's height
    sqlite3_trace_v2(f.conn.handle(), SQLITE_TRACE_ROW, countRecordRows, nullptr);
    recordRowsRead = 0;
    DBGridModel* m = f.grid->gridModel();
    QVERIFY(m->windowed());
    // Only the rows that fit the viewport are in the model, fewer than 40 rather than 100000.
    QVERIFY2(m->rowCount() > 0 && m->rowCount() < 40, qPrintable(QString::number(m->rowCount())));
    QVERIFY(f.grid->windowScrollBar()->isVisible());
    // The scroll bar's maximum is the result minus one window; with a span of 10 it would be
    // 99990.
    QCOMPARE(f.grid->windowScrollBar()->maximum(), Rows - m->span());
    f.grid->viewport()->repaint();
    // moveTo(50001) is 1-based, so the current row maps to display row 50000.
    f.rs.moveTo(50001);
    f.grid->viewport()->repaint();
    QCOMPARE(m->displayRow(f.grid->currentIndex().row()), 50000);
    QCOMPARE(f.grid->windowScrollBar()->value(), m->offset());
    QCOMPARE(f.shown(f.grid->currentIndex().row()), QStringLiteral("Bitki 50001"));
    // When the cursor is not the window's first row, clicking the row above must map back to
    // record 50000.
    const int above = f.grid->currentIndex().row() - 1;
    if (above >= 0) {
        f.click(above);
        QCOMPARE(f.rs.recNo(), 50000);
    }
    f.rs.last();
    f.grid->viewport()->repaint();
    // After last(), the last display row is 99999 and the row above it shows Latin 99999, the
    // second-to-last plant.
    QCOMPARE(f.shown(m->rowCount() - 2, 1), QStringLiteral("Latin %1").arg(Rows - 1));
    QCOMPARE(m->displayRow(m->rowCount() - 1), Rows - 1);
    // Tracing stops before the check, so reads made by later statements are not counted.
    sqlite3_trace_v2(f.conn.handle(), 0, nullptr, nullptr);
    // Fewer than 1000 whole records, out of 100000, may be read across the moves and repaints.
    QVERIFY2(recordRowsRead < 1000, qPrintable(QString::number(recordRowsRead)));
}

namespace {
// Lowers the window threshold for one test, so a small fixture is windowed.
struct SmallWindow {
    // The threshold is captured when the guard is built and restored in its destructor, so later
    // tests get the default back.
    int before = DBGridModel::windowThreshold();
    explicit SmallWindow(int rows) { DBGridModel::setWindowThreshold(rows); }
    ~SmallWindow() { DBGridModel::setWindowThreshold(before); }
};
} // namespace

// Keys, the wheel and the grid's scroll bar through a window: the record set's cursor and the window follow
// each other as the whole result would.
void TestDBGrid::windowFollowsCursor_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("recNo");   // where the cursor is afterwards (-1: where it was)
    QTest::addColumn<int>("firstId"); // the plant in the window's first row afterwards (0: any)
    QTest::newRow("Ctrl+End") << "ctrl+end" << 200 << 0;
    QTest::newRow("Ctrl+Home after Ctrl+End") << "ctrl+end,ctrl+home" << 1 << 1;
    // -2 stands for a cursor that ends one span further, on record span; -3 stands for span Downs
    // from record 1, ending on span + 1 with plant 2 first.
    QTest::newRow("PageDown goes a window further") << "pagedown" << -2 << 0;
    QTest::newRow("Down at the window's last row moves the window") << "downs" << -3 << 2;
    // One notch of -120 scrolls the window by three rows, so plant 4 is first while the cursor
    // stays on record 1.
    QTest::newRow("wheel scrolls without moving the cursor") << "wheel" << 1 << 4;
    // A bar value of 120 is the 0-based offset, so the first row shows plant 121; a click on row 1
    // then gives record 122.
    QTest::newRow("the scroll bar scrolls without moving the cursor") << "bar" << 1 << 121;
    QTest::newRow("Down after scrolling away brings the cursor back into view") << "bar,down" << 2 << 0;
    QTest::newRow("a click in the scrolled window moves there") << "bar,click" << 122 << 121;
}

void TestDBGrid::windowFollowsCursor() {
    QFETCH(QString, action);
    QFETCH(int, recNo);
    QFETCH(int, firstId);
    SmallWindow small(50);
    Fixture f(200);
    QCoreApplication::processEvents();
    DBGridModel* m = f.grid->gridModel();
    QVERIFY(m->windowed());
    const int span = m->span();
    QVERIFY(span > 2 && span < 50);
    for (const QString& step : action.split(QLatin1Char(','))) {
        if (step == "ctrl+end")
            f.key(Qt::Key_End, Qt::ControlModifier);
        else if (step == "ctrl+home")
            f.key(Qt::Key_Home, Qt::ControlModifier);
        else if (step == "pagedown")
            f.key(Qt::Key_PageDown);
        else if (step == "downs")
            for (int i = 0; i < span; ++i)
                f.key(Qt::Key_Down);
        else if (step == "down")
            f.key(Qt::Key_Down);
        else if (step == "wheel") {
            QWheelEvent wheel(QPointF(20, 20), f.grid->viewport()->mapToGlobal(QPointF(20, 20)), {},
                              QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.grid->viewport(), &wheel);
        } else if (step == "bar")
            f.grid->windowScrollBar()->setValue(120);
        else if (step == "click")
            f.click(1);
    }
    f.grid->viewport()->repaint();
    // The coded recNo values are turned into real record numbers here, after span is known.
    const int expected = recNo == -2 ? span : recNo == -3 ? span + 1 : recNo;
    QCOMPARE(f.rs.recNo(), expected);
    if (firstId > 0)
        QCOMPARE(f.shown(0), QStringLiteral("Bitki %1").arg(firstId));
    QCOMPARE(f.grid->windowScrollBar()->value(), m->offset());
    // A negative cursorRow means the cursor's record is outside the window, so the grid has no
    // current index.
    const int row = m->cursorRow();
    if (row >= 0) {
        QCOMPARE(f.grid->currentIndex().row(), row);
        QCOMPARE(f.shown(row), QStringLiteral("Bitki %1").arg(expected));
        QCOMPARE(f.mark(row), DBGridModel::BrowseMark);
    } else {
        QVERIFY(!f.grid->currentIndex().isValid()); // scrolled away from the cursor
    }
}

// A search that narrows a windowed result shows every row again (and the view's own scroll bar); widening
// it windows again; an insert goes to the window's end.
void TestDBGrid::windowComesAndGoes() {
    // 200 + 60 + 5 gives 265 plants. With a threshold of 50, the 60 "Ardıç" rows are windowed but
    // the 5 "Zerdeçal" rows are not.
    SmallWindow small(50);
    Fixture f(200, true);
    for (int i = 1; i <= 60; ++i)
        f.cat.insert(QStringLiteral("Bitkiler"), {{Name, QStringLiteral("Ardıç %1").arg(i)}});
    for (int i = 1; i <= 5; ++i)
        f.cat.insert(QStringLiteral("Bitkiler"), {{Name, QStringLiteral("Zerdeçal %1").arg(i)}});
    QCoreApplication::processEvents();
    DBGridModel* m = f.grid->gridModel();
    const QString search = QStringLiteral("SELECT * FROM Bitkiler WHERE GenelAdi LIKE ? || '%'");
    for (const auto& [prefix, rows, windowed] :
         {std::tuple{QStringLiteral("ard"), 60, true}, std::tuple{QStringLiteral("zer"), 5, false}}) {
        // SQLite's LIKE ignores ASCII case, so "ard" matches "Ardıç" and "zer" matches "Zerdeçal".
        f.rs.setSql(search, {prefix});
        f.rs.open();
        QCoreApplication::processEvents();
        QCOMPARE(f.rs.recordCount(), rows);
        QCOMPARE(m->windowed(), windowed);
        QCOMPARE(f.grid->windowScrollBar()->isVisible(), windowed);
        QCOMPARE(m->rowCount(), windowed ? m->span() : rows);
        QCOMPARE(f.grid->currentIndex().row(), 0);
    }
    f.rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    f.rs.open();
    QVERIFY(m->windowed());
    f.key(Qt::Key_Insert);
    QCOMPARE(f.rs.state(), DataSetState::Insert);
    const int row = m->cursorRow();
    QVERIFY(row >= 0 && m->isInsertRow(row) && m->isLastRow(row));
    // The new row is display row 265, after display rows 0..264 of the 265 stored plants.
    QCOMPARE(m->displayRow(row), 265);
    QCOMPARE(f.mark(row), DBGridModel::InsertMark);
    f.type(QStringLiteral("Zencefil"));
    f.key(Qt::Key_Up); // leaves the new row: saved, the cursor on the row above
    QCOMPARE(f.rs.state(), DataSetState::Browse);
    // The saved row gets Id 266, while the cursor goes up to record 265, display row 264.
    QCOMPARE(f.stored(266), QStringLiteral("Zencefil"));
    QCOMPARE(f.rs.recNo(), 265);
    // The maximum grows with the result: 266 rows minus one window.
    QCOMPARE(f.grid->windowScrollBar()->maximum(), 266 - m->span());
    QCOMPARE(m->displayRow(f.grid->currentIndex().row()), 264);
}

// A search replaces the rows at once (a model reset); the columns keep the widths and order the user gave.
void TestDBGrid::newResultKeepsColumns() {
    Fixture f(200);
    QHeaderView* h = f.grid->horizontalHeader();
    // Column 1 is resized to 77 and moved to the first visual position; both must survive each new
    // result.
    h->resizeSection(1, 77);
    h->moveSection(1, 0);
    f.rs.moveTo(150);
    for (const auto& [sql, rows] :
         {std::pair{QStringLiteral("SELECT * FROM Bitkiler WHERE GenelAdi LIKE ? || '%'"), 0},
          std::pair{QStringLiteral("SELECT * FROM Bitkiler"), 200}}) {
        // The first search finds nothing for "yok", giving 0 rows; the second shows all 200 again.
        f.rs.setSql(sql, {QStringLiteral("yok")});
        f.rs.open();
        QCOMPARE(f.grid->model()->rowCount(), rows);
        QCOMPARE(h->sectionSize(1), 77);
        QCOMPARE(h->logicalIndex(0), 1);
    }
    f.grid->viewport()->repaint();
    // The reopened result starts with its cursor on the first row, not on record 150 as before.
    QCOMPARE(f.grid->currentIndex().row(), 0);
    QCOMPARE(f.mark(0), DBGridModel::BrowseMark);
    QCOMPARE(f.shown(199), QStringLiteral("Bitki 200"));
}

QTEST_MAIN(TestDBGrid)
#include "test_dbgrid.moc"
