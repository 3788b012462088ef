// The record navigator through real clicks: each button's operation with its after-events and then the
// click callback, the Delete question, a failed operation skipping the callback, enabled states, the
// button set and order, and Prior/Next repeating while held.
#include "Connection.h"
#include "DBNavigator.h"
#include "DatabaseError.h"
#include "RecordSet.h"
#include "ScriptedDialogs.h"
#include "TestCatalogue.h"

#include <QHBoxLayout>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using B = DBNavigator::Button;

namespace {

// The tests drive a real DBNavigator bound through a DataSource to a RecordSet over a temporary
// catalogue. Fixture wires these together and appends each record-set after-event and each click
// callback to one log. Tests clear that log, click a button, then compare the space-joined log
// with an expected string such as "post insert scroll click:Insert". They also check the record
// number, the state and the stored row count. ScriptedDialogs supplies queued answers and records
// each message shown, so the Delete question can be answered and inspected without a user.
const QString Name = QStringLiteral("GenelAdi");

// Members are built in declaration order, so rs is built after conn and can use it. log collects
// entries such as "scroll" or "click:Next" in the order they happen.
struct Fixture {
    ScriptedDialogs dialogs;
    TestCatalogue cat;
    Connection conn;
    RecordSet rs{conn};
    DataSource ds;
    DBNavigator nav;
    QStringList log; // after-events and clicks, in order

    // Plants "Bitki i", Id = i, written in one statement (row-by-row inserts are slow).
    explicit Fixture(int plants) {
        // With zero plants nothing is inserted, which gives the "empty result" row its empty
        // record set. Otherwise the recursive CTE counts 1..plants, so 3 plants gives "Bitki 1" to
        // "Bitki 3".
        if (plants > 0) {
            QSqlQuery q(cat.db());
            if (!q.exec(QStringLiteral(
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Bitkiler (GenelAdi) SELECT 'Bitki ' || i FROM n")
                            .arg(plants)))
                qFatal("cannot fill the catalogue");
        }
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs.open();
        ds.setDataSet(&rs);
        nav.setDataSource(&ds);
        // The handlers are connected after open(), so the events of opening never reach the log.
        rs.afterInsert.connect([this] { log << "insert"; });
        rs.afterEdit.connect([this] { log << "edit"; });
        rs.afterPost.connect([this] { log << "post"; });
        rs.afterCancel.connect([this] { log << "cancel"; });
        rs.afterDelete.connect([this] { log << "delete"; });
        rs.afterScroll.connect([this] { log << "scroll"; });
        // valueToKey turns the enum into its name, so B::Next is logged as "click:Next".
        nav.onClick = [this](B b) {
            log << QStringLiteral("click:") + QMetaEnum::fromType<B>().valueToKey(b);
        };
        // The navigator is shown so that the visibility and width checks see real laid-out
        // buttons.
        nav.resize(250, 25);
        nav.show();
    }
    void click(B b) { QTest::mouseClick(nav.button(b), Qt::LeftButton); }
    // Walks the enum from First to Refresh, so names come out in enum order, for example "First
    // Prior Insert Delete Edit Refresh" on the last record. The expected strings in the data rows
    // must use that same order.
    QString enabled() const {
        QStringList on;
        for (int i = B::First; i <= B::Refresh; ++i)
            if (nav.button(B(i))->isEnabled())
                on << QString::fromLatin1(QMetaEnum::fromType<B>().valueToKey(i));
        return on.join(' ');
    }
};

} // namespace

class TestDBNavigator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonDoesItsOperationThenCallsBack_data();
    void buttonDoesItsOperationThenCallsBack();
    void failedOperationSkipsCallback();
    void enabledStatesFollowRecordSet_data();
    void enabledStatesFollowRecordSet();
    void visibleButtonsInOrderFillWidth();
    void priorAndNextRepeatWhileHeld();
};

void TestDBNavigator::buttonDoesItsOperationThenCallsBack_data() {
    QTest::addColumn<QString>("setup"); // "edit": a pending edit with a field written
    QTest::addColumn<B>("button");
    QTest::addColumn<Dialogs::Button>("answer");
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<DataSetState>("state");
    QTest::addColumn<int>("stored");

    const auto ok = Dialogs::Button::Ok;
    const auto browse = DataSetState::Browse;
    // Each row starts on record 3 of 5, so First gives 1, Prior 2, Next 4 and Last 5. In the
    // Insert rows recNo is -1. The stored column is the row count in the table, not in the record
    // set.
    QTest::newRow("First") << "" << B::First << ok << "scroll click:First" << 1 << browse << 5;
    QTest::newRow("Prior") << "" << B::Prior << ok << "scroll click:Prior" << 2 << browse << 5;
    QTest::newRow("Next") << "" << B::Next << ok << "scroll click:Next" << 4 << browse << 5;
    QTest::newRow("Last") << "" << B::Last << ok << "scroll click:Last" << 5 << browse << 5;
    QTest::newRow("Insert") << "" << B::Insert << ok << "insert scroll click:Insert" << -1
                            << DataSetState::Insert << 5;
    QTest::newRow("Insert saves a pending edit first")
        << "edit" << B::Insert << ok << "post insert scroll click:Insert" << -1 << DataSetState::Insert << 5;
    QTest::newRow("Edit") << "" << B::Edit << ok << "edit click:Edit" << 3 << DataSetState::Edit << 5;
    QTest::newRow("Post") << "edit" << B::Post << ok << "post click:Post" << 3 << browse << 5;
    QTest::newRow("Cancel") << "edit" << B::Cancel << ok << "cancel click:Cancel" << 3 << browse << 5;
    QTest::newRow("Delete, OK") << "" << B::Delete << ok << "delete scroll click:Delete" << 3 << browse << 4;
    // Answering Cancel deletes nothing and logs no delete or scroll, yet the click callback is
    // still logged.
    QTest::newRow("Delete, Cancel: the callback still runs")
        << "" << B::Delete << Dialogs::Button::Cancel << "click:Delete" << 3 << browse << 5;
}

void TestDBNavigator::buttonDoesItsOperationThenCallsBack() {
    QFETCH(QString, setup);
    QFETCH(B, button);
    QFETCH(Dialogs::Button, answer);
    QFETCH(QString, events);
    QFETCH(int, recNo);
    QFETCH(DataSetState, state);
    QFETCH(int, stored);
    Fixture f(5);
    // Starting in the middle means every move button actually changes the position.
    f.rs.moveTo(3);
    if (setup == "edit") {
        f.rs.edit();
        f.rs.setValue(Name, QStringLiteral("Değişti"));
    }
    // Clearing drops the events of moveTo and edit, so only what the click causes is compared.
    f.log.clear();
    // An answer is queued for every row, but only Delete may consume it; the other rows assert
    // that no message was shown.
    f.dialogs.answers.enqueue(answer);
    f.click(button);
    QCOMPARE(f.log.join(' '), events);
    QCOMPARE(f.rs.recNo(), recNo);
    QVERIFY(f.rs.state() == state);
    QCOMPARE(f.cat.count(QStringLiteral("Bitkiler")), stored);
    if (button == B::Delete) {
        QCOMPARE(f.dialogs.shown.size(), 1);
        const Dialogs::Message& m = f.dialogs.shown.first();
        QCOMPARE(m.caption, QStringLiteral("Confirm"));
        QCOMPARE(m.text, QStringLiteral("Delete record?"));
        QVERIFY(m.icon == Dialogs::Icon::Question);
        QVERIFY(m.buttons == (QList<Dialogs::Button>{Dialogs::Button::Ok, Dialogs::Button::Cancel}));
        QVERIFY(m.defaultButton == Dialogs::Button::Ok);
    } else {
        QVERIFY(f.dialogs.shown.isEmpty());
    }
    // After Post, and after Insert (which posts the pending edit first), row 3 must hold the new
    // name. Cancel is excluded because it discards the edit.
    if (setup == "edit" && button != B::Cancel)
        QCOMPARE(f.cat.value(QStringLiteral("Bitkiler"), 3, Name).toString(), QStringLiteral("Değişti"));
}

void TestDBNavigator::failedOperationSkipsCallback() {
    Fixture f(3);
    // This handler is connected after the fixture's logger, so "scroll" is logged before the
    // throw. The error is then shown with a full stop added, and the click callback never runs.
    f.rs.afterScroll.connect([] { throw DatabaseError(QStringLiteral("Kaydırma reddedildi")); });
    f.log.clear();
    f.click(B::Next);
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Kaydırma reddedildi.")});
    QCOMPARE(f.log.join(' '), QStringLiteral("scroll")); // no click callback
}

void TestDBNavigator::enabledStatesFollowRecordSet_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("closed") << "close"
                            << "";
    QTest::newRow("first record") << ""
                                  << "Next Last Insert Delete Edit Refresh";
    QTest::newRow("middle") << "moveTo"
                            << "First Prior Next Last Insert Delete Edit Refresh";
    QTest::newRow("last record") << "last"
                                 << "First Prior Insert Delete Edit Refresh";
    QTest::newRow("editing") << "moveTo edit"
                             << "First Prior Next Last Insert Delete Post Cancel Refresh";
    QTest::newRow("inserting") << "append"
                               << "First Prior Insert Delete Post Cancel Refresh";
    QTest::newRow("empty result") << "empty"
                                  << "Insert Edit Refresh";
}

void TestDBNavigator::enabledStatesFollowRecordSet() {
    QFETCH(QString, setup);
    QFETCH(QString, enabled);
    // The ops run in order, so "moveTo edit" moves to record 2 of 3 and then starts editing.
    Fixture f(setup == "empty" ? 0 : 3);
    for (const QString& op : setup.split(' ', Qt::SkipEmptyParts)) {
        if (op == "close")
            f.rs.close();
        else if (op == "moveTo")
            f.rs.moveTo(2);
        else if (op == "last")
            f.rs.last();
        else if (op == "edit")
            f.rs.edit();
        else if (op == "append")
            f.rs.append();
    }
    QCOMPARE(f.enabled(), enabled);
    // A disabled button does nothing, even pressed from code.
    f.log.clear();
    // Post is disabled in every browse state. Pressing it from code must log nothing and show no
    // dialog.
    if (!f.nav.button(B::Post)->isEnabled()) {
        f.nav.press(B::Post);
        QVERIFY(f.log.isEmpty());
        QVERIFY(f.dialogs.shown.isEmpty());
    }
}

void TestDBNavigator::visibleButtonsInOrderFillWidth() {
    Fixture f(2);
    const QList<B> set{B::First,  B::Prior, B::Next, B::Last,  B::Insert,
                       B::Delete, B::Edit,  B::Post, B::Cancel};
    f.nav.setVisibleButtons(set);
    f.nav.setFlat(true);
    // 207 pixels over 9 visible buttons gives 23 each, and 9 times 23 is exactly 207. The total is
    // therefore compared exactly, while each width is allowed one pixel of slack.
    f.nav.resize(207, 22);
    // Lets the pending resize and layout take effect before the widths are read.
    QCoreApplication::processEvents();
    auto* box = qobject_cast<QHBoxLayout*>(f.nav.layout());
    QStringList order;
    int width = 0;
    // Every layout item is expected to be a visible auto-raised tool button. The joined object
    // names must match the requested set in order.
    for (int i = 0; i < box->count(); ++i) {
        auto* tb = qobject_cast<QToolButton*>(box->itemAt(i)->widget());
        QVERIFY(tb->isVisible());
        QVERIFY(tb->autoRaise());
        QVERIFY(qAbs(tb->width() - 207 / 9) <= 1);
        width += tb->width();
        order << tb->objectName();
    }
    QCOMPARE(order.join(' '), QStringLiteral("First Prior Next Last Insert Delete Edit Post Cancel"));
    QCOMPARE(width, 207);
    QVERIFY(!f.nav.button(B::Refresh)->isVisible());
    QCOMPARE(f.nav.button(B::Prior)->toolTip(), QStringLiteral("Önceki kayıt"));
    QCOMPARE(f.nav.button(B::Delete)->toolTip(), QStringLiteral("Kaydı sil"));
    QCOMPARE(f.nav.button(B::Cancel)->toolTip(), QStringLiteral("Vazgeç"));
}

void TestDBNavigator::priorAndNextRepeatWhileHeld() {
    Fixture f(40);
    QVERIFY(!f.nav.button(B::First)->autoRepeat());
    QVERIFY(!f.nav.button(B::Delete)->autoRepeat());
    QToolButton* next = f.nav.button(B::Next);
    // Holding Next for 900 ms must auto-repeat. Reaching record 4 or later from record 1 means at
    // least 3 steps, and each step logs its own "click:Next", so the count is reached - 1.
    QTest::mousePress(next, Qt::LeftButton);
    QTest::qWait(900);
    QTest::mouseRelease(next, Qt::LeftButton);
    const int reached = f.rs.recNo();
    QVERIFY2(reached >= 4, qPrintable(QString::number(reached)));
    QCOMPARE(f.log.count(QStringLiteral("click:Next")), reached - 1);

    QToolButton* prior = f.nav.button(B::Prior);
    QTest::mousePress(prior, Qt::LeftButton);
    QTest::qWait(900);
    QTest::mouseRelease(prior, Qt::LeftButton);
    // Holding Prior must repeat as well, moving back at least three records from where Next
    // stopped.
    QVERIFY2(f.rs.recNo() <= reached - 3, qPrintable(QString::number(f.rs.recNo())));
}

QTEST_MAIN(TestDBNavigator)
#include "test_dbnavigator.moc"
