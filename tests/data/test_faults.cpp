// Faults injected under SQLite (tests/support/FaultVfs), not mocked above it: a read that fails or comes
// back damaged leaves the record set on its previous whole record; a write that fails, or a catalogue held
// by another writer past the busy timeout, leaves the record in edit state as typed. Every message is
// Turkish and says what to do; the engine's words are only in the details.
#include "Connection.h"
#include "DatabaseError.h"
#include "FaultVfs.h"
#include "RecordSet.h"
#include "TestCatalogue.h"

#include <QSqlQuery>
#include <QtTest>
#include <sqlite3.h>

namespace {
const QString Memo = QString(40000, QLatin1Char('m')); // long enough for overflow pages of its own

// A message a user can act on: Turkish, without the engine's English.
void checkMessage(const DatabaseError& e, const QString& says) {
    const QString m = e.message();
    QVERIFY2(m.contains(says), qPrintable(m));
    for (const char* english : {"database", "disk I/O", "locked", "malformed", "error", "SQLite", "fetch"})
        QVERIFY2(!m.contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(m));
    QVERIFY2(e.details().startsWith(QLatin1String("SQLite: ")), qPrintable(e.details()));
}
} // namespace

class TestFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCatalogue> cat;
    std::unique_ptr<Connection> conn;
    std::unique_ptr<RecordSet> rs;
    int scrolls = 0;

    void openFresh() {
        rs.reset();
        conn = std::make_unique<Connection>();
        rs = std::make_unique<RecordSet>(*conn);
        rs->setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs->afterScroll.connect([this] { ++scrolls; });
        rs->open();
        scrolls = 0;
    }

private Q_SLOTS:
    void initTestCase() { FaultVfs::install(); }

    void init() {
        FaultVfs::reset();
        cat = std::make_unique<TestCatalogue>();
        for (int i = 1; i <= 3; ++i)
            cat->insert(QStringLiteral("Bitkiler"),
                        {{QStringLiteral("GenelAdi"), QStringLiteral("Bitki %1").arg(i)},
                         {QStringLiteral("Faydalari"), Memo + QString::number(i)},
                         {QStringLiteral("Notlar"), QStringLiteral("not %1").arg(i)}});
        openFresh();
    }

    void cleanup() {
        FaultVfs::reset();
        rs.reset();
        conn.reset();
        cat.reset();
    }

    void aFailedReadKeepsThePreviousRecord_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("fault"); // an SQLite code, or 0 for damaged bytes
        QTest::addColumn<QString>("says");
        for (const char* move : {"next", "last", "moveTo"}) {
            QTest::addRow("%s, I/O error", move) << move << SQLITE_IOERR_READ << "disk hatası";
            QTest::addRow("%s, damaged page", move) << move << 0 << "bozuk";
        }
    }

    void aFailedReadKeepsThePreviousRecord() {
        QFETCH(QString, move);
        QFETCH(int, fault);
        QFETCH(QString, says);
        if (fault)
            FaultVfs::failReads(0, fault);
        else
            FaultVfs::damageReads(0);
        try {
            if (move == QLatin1String("next"))
                rs->next();
            else if (move == QLatin1String("last"))
                rs->last();
            else
                rs->moveTo(3);
            QFAIL("the read did not fail");
        } catch (const DatabaseError& e) {
            checkMessage(e, says);
        }
        QVERIFY(FaultVfs::reads() > 0);
        FaultVfs::reset();
        QCOMPARE(rs->recNo(), 1);
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QStringLiteral("Bitki 1"));
        QCOMPARE(rs->asString(QStringLiteral("Faydalari")), Memo + QStringLiteral("1"));
        QVERIFY(rs->bof());
        QVERIFY(!rs->eof());
        QCOMPARE(scrolls, 0);
        // Once the disk reads again, the same move works. A damaged page may stay in this connection's
        // cache, as it would stay damaged on disk: a fresh connection reads the real one.
        if (!fault)
            openFresh();
        rs->last();
        QCOMPARE(rs->recNo(), 3);
        QCOMPARE(rs->asString(QStringLiteral("Faydalari")), Memo + QStringLiteral("3"));
    }

    void aFailedOpenLeavesTheRecordSetClosed() {
        rs->close();
        conn->close();
        conn->open();
        FaultVfs::failReads(0, SQLITE_IOERR_READ);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rs->open());
        QVERIFY(!rs->active());
        QCOMPARE(scrolls, 0);
        FaultVfs::reset();
        rs->open();
        QCOMPARE(rs->recordCount(), 3);
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QStringLiteral("Bitki 1"));
    }

    void aFailedWriteKeepsTheTyping_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("says");
        QTest::newRow("I/O error") << SQLITE_IOERR_WRITE << "disk hatası";
        QTest::newRow("disk full") << SQLITE_FULL << "Diskte yer kalmadı";
    }

    void aFailedWriteKeepsTheTyping() {
        QFETCH(int, fault);
        QFETCH(QString, says);
        int posts = 0;
        rs->afterPost.connect([&] { ++posts; });
        rs->edit();
        rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Değişti"));
        FaultVfs::failWrites(0, fault);
        try {
            rs->post();
            QFAIL("the write did not fail");
        } catch (const DatabaseError& e) {
            checkMessage(e, says);
        }
        FaultVfs::reset();
        QCOMPARE(posts, 0);
        QCOMPARE(rs->state(), DataSetState::Edit);
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QStringLiteral("Değişti"));
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Bitki 1"));
        rs->post(); // "Kaydet" again, nothing retyped
        QCOMPARE(posts, 1);
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Değişti"));
    }

    // A real second writer holds the catalogue; the wait is shortened for the test.
    void aCatalogueHeldByAnotherWriter() {
        QSqlQuery other(cat->db());
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        sqlite3_busy_timeout(conn->handle(), 100);
        rs->edit();
        rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Değişti"));
        try {
            rs->post();
            QFAIL("the save did not wait for the other writer");
        } catch (const DatabaseError& e) {
            checkMessage(e, QStringLiteral("DATA.tnv şu anda başka bir Kelvora ya da başka bir program"));
        }
        QCOMPARE(rs->state(), DataSetState::Edit);
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        rs->post();
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Değişti"));
    }

    void aFailedGridPageIsReadAgain() {
        FaultVfs::failReads(0, SQLITE_IOERR_READ);
        // Notlar lies after the long memo, in the row's overflow pages: reading it reads the disk.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rs->rowValue(2, QStringLiteral("Notlar")));
        FaultVfs::reset();
        QCOMPARE(rs->rowValue(2, QStringLiteral("Notlar")).toString(), QStringLiteral("not 3"));
    }
};

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
