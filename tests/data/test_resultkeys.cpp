// A record set's result read a page of keys at a time: positions, counts and moves on results many pages
// long agree with the same query answered whole by SQL, whatever order the rows are asked for in; and the
// kept counts follow every writer.
#include "Connection.h"
#include "RecordSet.h"
#include "ResultCounts.h"
#include "Schema.h"
#include "TestCatalogue.h"
#include "TurkishText.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>
#include <sqlite3.h>

namespace {
const QString WholeTable = QStringLiteral("SELECT * FROM Bitkiler");
const QString ByName = QStringLiteral("SELECT * FROM Bitkiler WHERE GenelAdi LIKE ? || '%'");

// The result as SQL gives it whole: Ids in the record set's order.
QList<qint64> expectedIds(QSqlDatabase& db, const QString& prefix) {
    QSqlQuery q(db);
    if (prefix.isNull()) {
        q.exec(QStringLiteral("SELECT Id FROM Bitkiler ORDER BY Id"));
    } else {
        q.prepare(QStringLiteral(
            "SELECT Id FROM BitkilerArama WHERE GenelAdi >= ? AND GenelAdi < ? ORDER BY GenelAdi, Id"));
        q.addBindValue(TurkishText::searchKey(prefix));
        q.addBindValue(TurkishText::prefixUpperBound(TurkishText::searchKey(prefix)));
        q.exec();
    }
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

sqlite3* rawHandle(Connection& c) {
    return c.handle();
}
} // namespace

class TestResultKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCatalogue> cat;
    std::unique_ptr<Connection> conn;
    std::unique_ptr<RecordSet> rs;

    // Many pages of plants: names spread over a few first letters, and one name shared by more rows than
    // a page holds (keys equal on the name are ordered by Id across page edges).
    void make(int plants) {
        rs.reset();
        conn.reset();
        cat.reset(); // before the next one: each enters its folder and leaves it when destroyed
        cat = std::make_unique<TestCatalogue>();
        const QStringList starts{QStringLiteral("Ada"),     QStringLiteral("Aynı"), QStringLiteral("İğde"),
                                 QStringLiteral("Ihlamur"), QStringLiteral("Çam"),  QStringLiteral("Şifa")};
        cat->db().transaction();
        QRandomGenerator random(7);
        for (int i = 1; i <= plants; ++i) {
            const QString start = starts[random.bounded(starts.size())];
            cat->plant(start == QStringLiteral("Aynı")
                           ? start
                           : start + QStringLiteral(" %1").arg(random.bounded(500)));
        }
        cat->db().commit();
        conn = std::make_unique<Connection>();
        rs = std::make_unique<RecordSet>(*conn);
    }

    // The catalogue of make(1500), made once for the tests that only read it.
    bool pristine = false;
    void readOnlyCatalogue() {
        if (!pristine || !cat)
            make(1500);
        pristine = true;
        if (!conn) {
            conn = std::make_unique<Connection>();
            rs = std::make_unique<RecordSet>(*conn);
        }
    }

    void openOn(const QString& prefix) {
        if (prefix.isNull())
            rs->setSql(WholeTable);
        else
            rs->setSql(ByName, {prefix});
        rs->open();
    }

    qint64 currentId() const { return rs->value(QStringLiteral("Id")).toLongLong(); }

private Q_SLOTS:
    void cleanup() {
        rs.reset();
        conn.reset();
    }
    void cleanupTestCase() { cat.reset(); }

    void resultAgreesWithSql_data() {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("whole table") << QString();
        QTest::newRow("one letter") << QStringLiteral("a");
        QTest::newRow("one Turkish letter, other case") << QStringLiteral("İ");
        QTest::newRow("two letters") << QStringLiteral("ay");
        QTest::newRow("a shared name") << QStringLiteral("Aynı");
        QTest::newRow("longer prefix") << QStringLiteral("çam 1");
        QTest::newRow("nothing") << QStringLiteral("zz");
    }
    void resultAgreesWithSql() {
        QFETCH(QString, prefix);
        readOnlyCatalogue();
        const QList<qint64> ids = expectedIds(cat->db(), prefix);
        openOn(prefix);
        QCOMPARE(rs->recordCount(), int(ids.size()));
        QCOMPARE(rs->displayRowCount(), int(ids.size()));

        // Forward, one step at a time, with the numbering kept.
        QList<qint64> walked;
        for (rs->first(); !rs->eof(); rs->next()) {
            QCOMPARE(rs->recNo(), int(walked.size()) + 1);
            walked << currentId();
        }
        QCOMPARE(walked, ids);
        // Backward from the end.
        QList<qint64> back;
        for (rs->last(); !rs->bof(); rs->prior())
            back.prepend(currentId());
        QCOMPARE(back, ids);

        // A grid asking for rows in any order: the end first, jumps both ways, neighbours.
        QList<int> rows;
        for (int r : {int(ids.size()) - 1, 0, int(ids.size()) / 2, int(ids.size()) - 65, 700, 699, 1200, 3})
            if (r >= 0 && r < ids.size())
                rows << r;
        QRandomGenerator random(11);
        for (int i = 0; i < 40 && !ids.isEmpty(); ++i)
            rows << random.bounded(int(ids.size()));
        for (int r : rows) {
            QCOMPARE(rs->rowValue(r, QStringLiteral("Id")).toLongLong(), ids[r]);
            rs->moveTo(r + 1);
            QCOMPARE(currentId(), ids[r]);
            QCOMPARE(rs->recNo(), r + 1);
        }
    }

    void locateGivesThePosition() {
        readOnlyCatalogue();
        for (const QString& prefix : {QString(), QStringLiteral("a")}) {
            const QList<qint64> ids = expectedIds(cat->db(), prefix);
            openOn(prefix);
            for (int r : {int(ids.size()) - 1, 1000 % int(ids.size()), 5}) {
                QVERIFY(rs->locate(QStringLiteral("Id"), ids[r]));
                QCOMPARE(rs->recNo(), r + 1);
                rs->prior();
                QCOMPARE(currentId(), r > 0 ? ids[r - 1] : ids[0]);
            }
            QVERIFY(!rs->locate(QStringLiteral("Id"), 999999));
        }
    }

    void ownChangesKeepNumbering() {
        pristine = false;
        make(1500);
        const QList<qint64> ids = expectedIds(cat->db(), QStringLiteral("a"));
        openOn(QStringLiteral("a"));
        // Delete a row far into the result: the rows after it move up by one.
        QVERIFY(ids.size() > 450);
        rs->moveTo(400);
        rs->deleteRecord();
        QCOMPARE(rs->recordCount(), int(ids.size()) - 1);
        QCOMPARE(currentId(), ids[400]);
        QCOMPARE(rs->rowValue(398, QStringLiteral("Id")).toLongLong(), ids[398]);
        QCOMPARE(rs->rowValue(400, QStringLiteral("Id")).toLongLong(), ids[401]);
        rs->moveTo(1);
        QCOMPARE(rs->rowValue(int(ids.size()) - 2, QStringLiteral("Id")).toLongLong(), ids.last());
        // A saved new row follows the result, whatever its name; another writer's new row waits for the
        // next open.
        rs->append();
        rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Zeytin"));
        rs->post();
        QCOMPARE(rs->recordCount(), int(ids.size()));
        QCOMPARE(rs->recNo(), int(ids.size()));
        cat->plant(QStringLiteral("Ardıç"));
        rs->first();
        rs->last();
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QStringLiteral("Zeytin"));
        QVERIFY(rs->locate(QStringLiteral("GenelAdi"), QStringLiteral("Zeytin")));
        QCOMPARE(rs->recNo(), int(ids.size()));
        QVERIFY(!rs->locate(QStringLiteral("GenelAdi"), QStringLiteral("Ardıç")));
        openOn(QStringLiteral("a"));
        QCOMPARE(rs->recordCount(), int(ids.size())); // one deleted, one other writer's added
    }

    // The counts are kept by triggers: right after the record set's writes, another program's plain SQL,
    // a name changed out of a prefix; made once for a catalogue from before them; mended by a recount.
    void countsFollowEveryWriter() {
        pristine = false;
        make(300);
        openOn(QString());
        rs->append();
        rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Ebegümeci"));
        rs->post();
        rs->edit();
        rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı"));
        rs->post();
        rs->moveTo(10);
        rs->deleteRecord();
        QSqlQuery q(cat->db());
        QVERIFY(q.exec(QStringLiteral("UPDATE BitkilerArama SET GenelAdi = 'ıhlamur' WHERE Id = 20")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM Bitkiler WHERE Id = 30")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Kullanici (User) VALUES ('yeni')")));
        QVERIFY(ResultCounts::sound(rawHandle(*conn)));
        for (const QString& prefix :
             {QString(), QStringLiteral("a"), QStringLiteral("ı"), QStringLiteral("ad")}) {
            openOn(prefix);
            QCOMPARE(rs->recordCount(), int(expectedIds(cat->db(), prefix).size()));
        }

        // Wrong counts are found, and a recount mends them.
        QVERIFY(q.prepare(QStringLiteral("UPDATE Sayilar SET Sayi = Sayi + 3 WHERE Onek = ?")));
        q.addBindValue(TurkishText::searchKey(QStringLiteral("a")));
        QVERIFY(q.exec() && q.numRowsAffected() > 0);
        QVERIFY(!ResultCounts::sound(rawHandle(*conn)));
        ResultCounts::recount(rawHandle(*conn));
        QVERIFY(ResultCounts::sound(rawHandle(*conn)));

        // A catalogue from before the counts gets them when it is opened.
        rs.reset();
        conn.reset();
        for (const QString& s : {QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'Sayilar%'")}) {
            QVERIFY(q.exec(s));
            QStringList triggers;
            while (q.next())
                triggers << q.value(0).toString();
            QVERIFY(!triggers.isEmpty());
            for (const QString& t : triggers)
                QVERIFY(QSqlQuery(cat->db()).exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(t)));
        }
        QVERIFY(q.exec(QStringLiteral("DROP TABLE Sayilar")));
        conn = std::make_unique<Connection>();
        rs = std::make_unique<RecordSet>(*conn);
        openOn(QStringLiteral("a"));
        QCOMPARE(rs->recordCount(), int(expectedIds(cat->db(), QStringLiteral("a")).size()));
        QVERIFY(ResultCounts::sound(rawHandle(*conn)));
        cat->plant(QStringLiteral("Ayva"));
        QVERIFY(ResultCounts::sound(rawHandle(*conn)));
    }
};

QTEST_GUILESS_MAIN(TestResultKeys)
#include "test_resultkeys.moc"
