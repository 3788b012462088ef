// Bound edits and memos: the first changing key starts an edit (an insert on an empty result), typed text
// reaches the field on focus loss, on save and on a move, and an edit takes no more than its field's size.
#include "DBEdit.h"
#include "DBMemo.h"
#include "DataSource.h"
#include "ScriptedDialogs.h"
#include "TestCatalogue.h"
#include "TypeText.h"

#include "Connection.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// Each test builds a fresh catalogue, record set and window through make, and cleanup tears them
// down.
class TestBoundEdits : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TestCatalogue> cat;
    std::unique_ptr<Connection> conn;
    std::unique_ptr<RecordSet> rs;
    std::unique_ptr<DataSource> ds;
    std::unique_ptr<QWidget> window;
    DBEdit* name = nullptr;
    DBMemo* memo = nullptr;
    QLineEdit* other = nullptr;

    // Fills Bitkiler with "Bitki 1".."Bitki plants", then binds a DBEdit to GenelAdi and a DBMemo
    // to Faydalari on one data source. A plain line edit is added so the focus can be moved away.
    void make(int plants) {
        dialogs = std::make_unique<ScriptedDialogs>();
        cat = std::make_unique<TestCatalogue>();
        for (int i = 1; i <= plants; ++i)
            cat->plant(QStringLiteral("Bitki %1").arg(i));
        conn = std::make_unique<Connection>();
        rs = std::make_unique<RecordSet>(*conn);
        ds = std::make_unique<DataSource>();
        ds->setDataSet(rs.get());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        name = new DBEdit(window.get());
        memo = new DBMemo(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(name);
        layout->addWidget(memo);
        layout->addWidget(other);
        name->setDataSource(ds.get());
        name->setDataField(QStringLiteral("GenelAdi"));
        memo->setDataSource(ds.get());
        memo->setDataField(QStringLiteral("Faydalari"));
        rs->setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        // The set is opened after the fields are bound, so the controls show the first record as
        // soon as it loads.
        rs->open();
        window->show();
        // Key events sent before the window is exposed and active would not give the controls
        // focus.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
    }

private Q_SLOTS:
    // Teardown runs in dependency order: the window and its controls first, as they point at the
    // data source, then the data source, the record set, the connection, the catalogue and finally
    // the scripted dialogs.
    void cleanup() {
        window.reset();
        ds.reset();
        rs.reset();
        conn.reset();
        cat.reset();
        dialogs.reset();
    }

    void showsTheCurrentRecord() {
        make(2);
        QCOMPARE(name->text(), QStringLiteral("Bitki 1"));
        rs->next();
        QCOMPARE(name->text(), QStringLiteral("Bitki 2"));
        rs->close();
        // Closing the set empties the control instead of leaving the last record's text.
        QCOMPARE(name->text(), QString());
    }

    // The typed text decides, not the key code: the Turkish letter comes with Key_unknown yet
    // still starts an edit. Deleting keys edit, but pure cursor keys do not.
    void keysThatStartAnEdit_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("edits");
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << true;
        QTest::newRow("Turkish letter") << int(Qt::Key_unknown) << "ş" << true;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << "" << true;
        QTest::newRow("delete") << int(Qt::Key_Delete) << "" << true;
        QTest::newRow("arrow") << int(Qt::Key_Left) << "" << false;
        QTest::newRow("home") << int(Qt::Key_Home) << "" << false;
    }

    void keysThatStartAnEdit() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, edits);
        make(1);
        name->setFocus();
        // The cursor sits inside "Bitki 1", so Backspace and Delete each have a character to
        // remove.
        name->setCursorPosition(3);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(name, &press);
        QCOMPARE(rs->state() == DataSetState::Edit, edits);
    }

    void typingOnAnEmptyResultInserts() {
        // With no rows at all, the first key must make an insert before its character can go
        // anywhere.
        make(0);
        name->setFocus();
        typeText(name, QStringLiteral("Ihlamur"));
        QCOMPARE(rs->state(), DataSetState::Insert);
        QCOMPARE(name->text(), QStringLiteral("Ihlamur")); // the first key survives the insert's refresh
        rs->post();
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Ihlamur"));
    }

    void typedTextReachesTheField_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("focus loss") << "focus";
        QTest::newRow("save") << "post";
        QTest::newRow("move") << "next";
    }

    void typedTextReachesTheField() {
        QFETCH(QString, how);
        make(2);
        name->setFocus();
        // Selecting everything makes the typed text replace "Bitki 1" instead of being added to
        // it.
        name->selectAll();
        typeText(name, QStringLiteral("Çörekotu"));
        // Typing alone changes only the control; the record-set field still holds the old value
        // until one of the three triggers.
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QStringLiteral("Bitki 1")); // not yet written
        if (how == QLatin1String("focus")) {
            other->setFocus();
            QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QStringLiteral("Çörekotu"));
            rs->post();
        } else if (how == QLatin1String("post")) {
            rs->post();
        } else {
            // Moving writes the pending text into record 1 and saves it before the control shows
            // record 2.
            rs->next();
            QCOMPARE(name->text(), QStringLiteral("Bitki 2"));
        }
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Çörekotu"));
    }

    void memoFollowsTheSameRules() {
        make(2);
        memo->setFocus();
        typeText(memo, QStringLiteral("Öksürüğe iyi gelir."));
        QCOMPARE(rs->state(), DataSetState::Edit);
        rs->next();
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("Faydalari")).toString(),
                 QStringLiteral("Öksürüğe iyi gelir."));
        // After the move the memo shows record 2, whose Faydalari was never filled, so it is
        // empty.
        QCOMPARE(memo->toPlainText(), QString());
    }

    void editTakesTheFieldsSize() {
        make(1);
        // maxLength follows the bound field's declared size, here 100 for GenelAdi and 200 for
        // LatinceAdi.
        QCOMPARE(name->maxLength(), 100);
        name->setDataField(QStringLiteral("LatinceAdi"));
        QCOMPARE(name->maxLength(), 200);
    }

    void escapeTakesBackTypedText() {
        make(1);
        name->setFocus();
        // Position 7 is the end of "Bitki 1", so "xyz" is appended before Escape restores the
        // field's value.
        name->setCursorPosition(7);
        typeText(name, QStringLiteral("xyz"));
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(name->text(), QStringLiteral("Bitki 1"));
        rs->post();
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Bitki 1"));
    }

    void closedRecordSetTakesNoTyping() {
        make(1);
        rs->close();
        name->setFocus();
        typeText(name, QStringLiteral("abc"));
        QCOMPARE(name->text(), QString());
        // Typing into a control on a closed set is silently dropped: no text and no message box.
        QVERIFY(dialogs->shown.isEmpty());
    }
};

QTEST_MAIN(TestBoundEdits)
#include "test_boundedits.moc"
