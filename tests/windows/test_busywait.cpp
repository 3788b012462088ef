// A save while another program holds the catalogue's write lock: the program shows that it waits (busy
// cursor, a note counting down) and keeps repainting, while no user input, timer or close runs in the
// middle of the save; the outcome is as before: the save once the lock is free, or the same message after
// the same timeout.
#include "FormsFixture.h"

#include "Connection.h"
#include "Hbilgi.h"
#include "TypeText.h"
#include "WaitNotice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <sqlite3.h>
#include <thread>

namespace {
// What happened while the wait lasted.
struct Watch : QObject {
    int paints = 0;      // paint events of the index window and its children
    int noteShown = 0;   // steps in which the note was on screen, with the busy cursor
    QString noteText;    // the note's last text
    bool closed = false; // a close that reached the window
    bool eventFilter(QObject* o, QEvent* e) override {
        if (WaitNotice::instance().isWaiting()) {
            if (e->type() == QEvent::Paint && o->isWidgetType() &&
                static_cast<QWidget*>(o)->window() == HBilgi1)
                ++paints;
        }
        return false;
    }
};

// Another program's write lock on the catalogue, through a connection of its own.
struct OtherProgram {
    sqlite3* db = nullptr;
    explicit OtherProgram(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~OtherProgram() { release(); }
    void release() {
        if (db) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            db = nullptr;
        }
    }
};

void fill(EngineCatalogue& c) {
    c.user(QStringLiteral("admin"), QString());
    c.disease(QStringLiteral("Grip"), QStringLiteral("Influenza"));
}
} // namespace

class TestBusyWait : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { WaitNotice::install(); }
    void cleanup() { Connection::setBusyHook({}); }

    void aSaveWaitsVisiblyForTheLock_data() {
        QTest::addColumn<int>(
            "holdMs"); // how long the other program keeps the lock; 0: longer than the timeout
        QTest::newRow("the lock comes free") << 700;
        QTest::newRow("the lock stays taken") << 0;
    }

    void aSaveWaitsVisiblyForTheLock() {
        QFETCH(int, holdMs);
        FormsFixture f(fill);
        HBilgi1->show();
        HBilgi1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(HBilgi1));
        HBilgi1->DBEdit2->setFocus();
        HBilgi1->DBEdit2->end(false);
        typeText(HBilgi1->DBEdit2, QStringLiteral(" A"));
        QCOMPARE(HBilgi1->ADOQuery1.state(), DataSetState::Edit);

        Watch watch;
        qApp->installEventFilter(&watch);
        // The hook as installed, plus what a test sees between its steps: a region to repaint (as an
        // uncovered window gives), a close of the window, and whether the note and the cursor show.
        bool asked = false;
        Connection::setBusyHook([&](int ms) {
            if (ms > 400 && !asked) {
                asked = true;
                HBilgi1->update();
                QCoreApplication::postEvent(HBilgi1, new QCloseEvent);
            }
            WaitNotice::instance().step(ms);
            QLabel* note = WaitNotice::instance().note();
            if (note && note->isVisible() && QGuiApplication::overrideCursor() &&
                QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor) {
                ++watch.noteShown;
                watch.noteText = note->text();
            }
        });
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(50);

        OtherProgram other(f.catalogue.path());
        std::thread releaser;
        if (holdMs > 0)
            releaser = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                other.release();
            });
        QElapsedTimer t;
        t.start();
        HBilgi1->ToolButton5->click(); // "Kaydet"
        const qint64 took = t.elapsed();
        const int ticksDuringWait = ticks;
        if (releaser.joinable())
            releaser.join();
        qApp->removeEventFilter(&watch);

        QVERIFY2(watch.noteShown > 5, qPrintable(QString::number(watch.noteShown)));
        QVERIFY2(watch.noteText.startsWith(QStringLiteral("Veritabanı şu anda başka bir program")),
                 qPrintable(watch.noteText));
        QVERIFY2(watch.paints > 0, "the window did not repaint during the wait");
        QCOMPARE(ticksDuringWait, 0);  // no timer-driven handler ran in the middle of the save
        QVERIFY(HBilgi1->isVisible()); // the close was held back

        if (holdMs > 0) {
            QVERIFY2(took >= holdMs - 50 && took < Connection::BusyTimeoutMs,
                     qPrintable(QString::number(took)));
            QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Kayıt Yapıldı!")});
            QCOMPARE(
                f.catalogue.value(QStringLiteral("Hastalik"), 1, QStringLiteral("LatinceAdi")).toString(),
                QStringLiteral("Influenza A"));
        } else {
            // The message and the time of the old busy timeout; the record keeps what was typed.
            QVERIFY2(took >= Connection::BusyTimeoutMs - 50, qPrintable(QString::number(took)));
            // Turkish only; the engine's words are in the box's details.
            QCOMPARE(f.dialogs.texts(),
                     QStringList{QStringLiteral(
                         "DATA.tnv şu anda başka bir Kelvora ya da başka bir program tarafından "
                         "kullanılıyor; bir süre beklendi ama sıra gelmedi. Hiçbir şey "
                         "yazılmadı ve yazdıklarınız duruyor: o program işini bitirince "
                         "yeniden deneyin.")});
            QCOMPARE(f.dialogs.shown.first().details, QStringLiteral("SQLite: database is locked (5)"));
            QCOMPARE(HBilgi1->ADOQuery1.state(), DataSetState::Edit);
            QCOMPARE(HBilgi1->DBEdit2->text(), QStringLiteral("Influenza A"));
        }
        // Once the wait is over: the cursor and the note go, and timers run again.
        QTRY_VERIFY(!WaitNotice::instance().isWaiting());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!WaitNotice::instance().note()->isVisible());
        QTRY_VERIFY(ticks > ticksDuringWait);
        HBilgi1->ADOQuery1.cancel();
        HBilgi1->hide();
    }
};

QTEST_MAIN(TestBusyWait)
#include "test_busywait.moc"
