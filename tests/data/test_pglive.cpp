// Workstations on one server catalogue, each with its own connection and record set: another
// workstation's save reaches a record set in browse state from the event loop, the rows others add or
// delete join its numbering at the next move, and a pending edit keeps what was typed.
#include "Connection.h"
#include "DatabaseError.h"
#include "FullTextIndex.h"
#include "PgBackend.h"
#include "PgCluster.h"
#include "PgSchema.h"
#include "RecordSet.h"
#include "SaveConflict.h"

#include <QProcess>
#include <QtTest>
#include <thread>

namespace {
struct Desk {
    Connection connection;
    RecordSet records{connection};
    int scrolls = 0;
    explicit Desk(const QString& conninfo, const QString& sql = QStringLiteral("SELECT * FROM Bitkiler")) {
        auto b = std::make_unique<PgBackend>(conninfo);
        b->open();
        connection.open(std::move(b));
        records.afterScroll.connect([this] { ++scrolls; });
        records.setSql(sql);
        records.open();
    }
    PgBackend& backend() { return static_cast<PgBackend&>(connection.backend()); }
    QString name() const { return records.asString(QStringLiteral("GenelAdi")); }
    void save(const QString& field, const QString& value) {
        records.edit();
        records.setValue(field, value);
        records.post();
    }
};

// A workstation in a process of its own (tests/support/pgdesk.cpp).
struct DeskProcess {
    QProcess process;
    explicit DeskProcess(const QString& conninfo) {
        process.start(QStringLiteral(KELVORA_PGDESK), {conninfo});
        process.waitForStarted();
    }
    ~DeskProcess() {
        process.write("quit\n");
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    QString ask(const QString& line) {
        process.write(line.toUtf8() + '\n');
        while (!process.canReadLine())
            if (!process.waitForReadyRead(10000))
                return QStringLiteral("<no answer: %1>")
                    .arg(QString::fromUtf8(process.readAllStandardError()));
        return QString::fromUtf8(process.readLine()).trimmed();
    }
};

qint64 scalar(Backend& b, const QString& sql) {
    auto s = b.prepare(sql);
    return s->step() ? s->columnInt(0) : -1;
}
} // namespace

class TestPgLive : public QObject {
    Q_OBJECT

    QString conninfo;
    QStringList names{QStringLiteral("Adaçayı"), QStringLiteral("Biberiye"), QStringLiteral("Civanperçemi")};

    // The catalogue holds names, in Id order, and nothing else.
    void reset() {
        Desk d(conninfo);
        d.backend().exec(QStringLiteral("DELETE FROM Bitkiler"));
        d.records.close();
        d.records.open();
        for (const QString& n : names) {
            d.records.append();
            d.records.setValue(QStringLiteral("GenelAdi"), n);
            d.records.post();
        }
    }

private Q_SLOTS:
    void initTestCase() {
        KELVORA_REQUIRE_PG();
        conninfo = PgCluster::shared().freshDatabase();
        QVERIFY2(!conninfo.isEmpty(), qPrintable(PgCluster::shared().error()));
        PgBackend b(conninfo);
        b.open();
        PgSchema::create(b);
    }
    void init() {
        try {
            reset();
        } catch (const DatabaseError& e) {
            QFAIL(qPrintable(e.message() + QLatin1Char('\n') + e.details()));
        }
    }

    // The current record changed elsewhere is read again, with the events of a move to the same record;
    // a change to another record or table moves nothing.
    void browseShowsOtherSave() {
        Desk mine(conninfo), other(conninfo);
        Desk diseases(conninfo, QStringLiteral("SELECT * FROM Hastalik"));
        mine.records.next();
        const int scrolls = mine.scrolls;
        other.records.next();
        other.save(QStringLiteral("GenelAdi"), QStringLiteral("Biberiye (taze)"));
        QTRY_COMPARE_WITH_TIMEOUT(mine.name(), QStringLiteral("Biberiye (taze)"), 3000);
        QCOMPARE(mine.scrolls, scrolls + 1);
        QCOMPARE(mine.records.recNo(), 2);
        QCOMPARE(mine.records.state(), DataSetState::Browse);
        QCOMPARE(diseases.scrolls, 0);

        other.records.first();
        other.save(QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı (kuru)"));
        mine.records.last(); // a sentinel: the note about record 1 has come once record 3 shows it
        other.records.last();
        other.save(QStringLiteral("LatinceAdi"), QStringLiteral("Achillea millefolium"));
        QTRY_COMPARE_WITH_TIMEOUT(mine.records.asString(QStringLiteral("LatinceAdi")),
                                  QStringLiteral("Achillea millefolium"), 3000);
        QCOMPARE(mine.scrolls, scrolls + 3); // record 2's note, the last(), record 3's note; none for 1
    }

    // A catalogue made before the notice triggers gets them when a program first listens.
    void olderCatalogueGetsNotices() {
        const QString triggers =
            QStringLiteral("SELECT count(*) FROM pg_trigger WHERE (tgname LIKE 'bildir%' OR "
                           "tgname LIKE 'bosalt%') AND NOT tgisinternal");
        {
            PgBackend b(conninfo);
            b.open();
            for (const QString& t : QStringList{"kullanici", "hastalik", "bitkiler"})
                b.exec(QStringLiteral("DROP TRIGGER bildir_%1 ON %1").arg(t));
            b.exec(QStringLiteral("DROP FUNCTION kelvora_bildir()"));
            b.exec(QStringLiteral("DROP FUNCTION kelvora_bosalt() CASCADE"));
            QCOMPARE(scalar(b, triggers), 0);
        }
        Desk mine(conninfo), other(conninfo);
        // A notice trigger for each table; an emptying trigger for each table and the two catalogues' keys.
        QCOMPARE(scalar(mine.backend(), triggers), 3 + 3 + 2);
        other.save(QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı, yeni"));
        QTRY_COMPARE_WITH_TIMEOUT(mine.name(), QStringLiteral("Adaçayı, yeni"), 3000);
    }

    // A pending edit keeps what was typed while other saves come in; at its save the usual rules hold.
    void pendingEditKeepsTyped_data() {
        QTest::addColumn<QString>("theirField");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("other field: both land") << "LatinceAdi" << false;
        QTest::newRow("same field: conflict") << "GenelAdi" << true;
    }
    void pendingEditKeepsTyped() {
        QFETCH(QString, theirField);
        QFETCH(bool, conflict);
        Desk mine(conninfo), other(conninfo);
        RecordSet watcher(mine.connection); // the same program in browse state shows when the note came
        watcher.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        watcher.open();
        mine.records.edit();
        mine.records.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı, benim"));
        other.save(theirField, QStringLiteral("onların"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.asString(theirField), QStringLiteral("onların"), 3000);
        QCOMPARE(mine.records.state(), DataSetState::Edit);
        QCOMPARE(mine.name(), QStringLiteral("Adaçayı, benim"));
        QCOMPARE(mine.records.asString(QStringLiteral("LatinceAdi")), QString());
        if (!conflict) {
            mine.records.post();
            QCOMPARE(mine.name(), QStringLiteral("Adaçayı, benim"));
            QCOMPARE(mine.records.asString(QStringLiteral("LatinceAdi")), QStringLiteral("onların"));
            return;
        }
        try {
            mine.records.post();
            QFAIL("saved over the other desk's change");
        } catch (const SaveConflict& c) {
            QCOMPARE(c.kind(), SaveConflict::Kind::Changed);
            QCOMPARE(c.fields().size(), 1);
            QCOMPARE(c.fields()[0].theirs.toString(), QStringLiteral("onların"));
        }
        QCOMPARE(mine.records.state(), DataSetState::Edit);
        QCOMPARE(mine.name(), QStringLiteral("Adaçayı, benim"));
        mine.records.cancel(); // giving up the edit shows what the other desk stored
        QCOMPARE(mine.name(), QStringLiteral("onların"));
    }

    // Rows another desk adds or deletes join the numbering and count at the next move, from where the
    // cursor stands (or stood, when its own record went).
    void countersFollowAtNextMove_data() {
        QTest::addColumn<QString>("change"); // SQL run by the other desk
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("name"); // current afterwards
        QTest::addColumn<int>("recNo");
        QTest::addColumn<int>("count");
        const QString add = QStringLiteral("INSERT INTO Bitkiler (GenelAdi) VALUES ('Defne')");
        const QString dropFirst = QStringLiteral("DELETE FROM Bitkiler WHERE GenelAdi = 'Adaçayı'");
        const QString dropMine = QStringLiteral("DELETE FROM Bitkiler WHERE GenelAdi = 'Biberiye'");
        const QString dropLast = QStringLiteral("DELETE FROM Bitkiler WHERE GenelAdi = 'Civanperçemi'");
        QTest::newRow("insert, last") << add << "last"
                                      << "Defne" << 4 << 4;
        QTest::newRow("insert, next") << add << "next"
                                      << "Civanperçemi" << 3 << 4;
        QTest::newRow("delete before, next") << dropFirst << "next"
                                             << "Civanperçemi" << 2 << 2;
        QTest::newRow("delete before, prior") << dropFirst << "prior"
                                              << "Biberiye" << 1 << 2;
        QTest::newRow("delete current, next") << dropMine << "next"
                                              << "Civanperçemi" << 2 << 2;
        QTest::newRow("delete current, prior") << dropMine << "prior"
                                               << "Adaçayı" << 1 << 2;
        QTest::newRow("delete after, next") << dropLast << "next"
                                            << "Biberiye" << 2 << 2;
        // psql's TRUNCATE fires no row trigger: the table's own statement trigger empties what is derived
        // from its rows and tells the workstations.
        QTest::newRow("truncate, next") << QStringLiteral("TRUNCATE Bitkiler CASCADE") << "next"
                                        << "" << -1 << 0;
        // Every record gone: the last one's values go too.
        QTest::newRow("delete all, prior") << QStringLiteral("DELETE FROM Bitkiler") << "prior"
                                           << "" << -1 << 0;
    }
    void countersFollowAtNextMove() {
        QFETCH(QString, change);
        QFETCH(QString, move);
        QFETCH(QString, name);
        QFETCH(int, recNo);
        QFETCH(int, count);
        Desk mine(conninfo), other(conninfo);
        mine.records.next(); // on Biberiye, 2 of 3
        bool heard = false;  // told after the record set, which watched first
        const int watch = mine.connection.watchOthers([&](const QList<BackendChange>&) { heard = true; });
        QVERIFY(watch != 0);
        other.backend().exec(change);
        QTRY_VERIFY_WITH_TIMEOUT(heard, 3000);
        mine.connection.unwatchOthers(watch);
        QCOMPARE(mine.records.recordCount(), 3);
        QCOMPARE(mine.records.recNo(), 2);
        // Its own record deleted (alone or with every other) is read again at once, and shown empty.
        const bool mineGone =
            change.contains(QLatin1String("'Biberiye'")) || change.startsWith(QLatin1String("TRUNCATE")) ||
            (change.startsWith(QLatin1String("DELETE")) && !change.contains(QLatin1String(" WHERE ")));
        QCOMPARE(mine.name(), mineGone ? QString() : names[1]);
        if (move == QLatin1String("next"))
            mine.records.next();
        else if (move == QLatin1String("prior"))
            mine.records.prior();
        else
            mine.records.last();
        QCOMPARE(mine.name(), name);
        QCOMPARE(mine.records.recNo(), recNo);
        QCOMPARE(mine.records.recordCount(), count);
        // What is derived from the records followed: the kept counts, the full-text rows.
        QVERIFY(PgSchema::countsSound(mine.backend()));
        QCOMPARE(
            scalar(mine.backend(), QStringLiteral("SELECT count(*) FROM BitkilerAlanMetin WHERE rowid / %1 "
                                                  "NOT IN (SELECT Id FROM Bitkiler)")
                                       .arg(FullTextIndex::Slots)),
            0);
    }

    // Two program processes on one record: different fields both land, the same field is reported as a
    // conflict with nothing overwritten, a record deleted meanwhile is reported; a third program standing on
    // the record shows the outcome.
    void conflictsAcrossProcesses_data() {
        QTest::addColumn<QString>("theirs");  // what the second process does to plant 1 meanwhile
        QTest::addColumn<QString>("outcome"); // of the first process's save
        QTest::addColumn<QString>("name");    // stored afterwards ("" when deleted)
        QTest::addColumn<QString>("latin");
        QTest::newRow("different fields") << "set LatinceAdi Salvia"
                                          << "saved"
                                          << "Adaçayı, A"
                                          << "Salvia";
        QTest::newRow("same field") << "set GenelAdi Adaçayı, B"
                                    << "changed GenelAdi"
                                    << "Adaçayı, B"
                                    << "";
        QTest::newRow("deleted") << "delete"
                                 << "deleted"
                                 << ""
                                 << "";
    }
    void conflictsAcrossProcesses() {
        QFETCH(QString, theirs);
        QFETCH(QString, outcome);
        QFETCH(QString, name);
        QFETCH(QString, latin);
        Desk reader(conninfo);
        const qint64 id = reader.records.value(QStringLiteral("Id")).toLongLong();
        DeskProcess a(conninfo), b(conninfo);
        QCOMPARE(a.ask(QStringLiteral("read %1").arg(id)), QStringLiteral("ok"));
        QCOMPARE(a.ask(QStringLiteral("set GenelAdi Adaçayı, A")), QStringLiteral("ok"));
        if (theirs == QLatin1String("delete")) {
            QCOMPARE(b.ask(QStringLiteral("delete %1").arg(id)), QStringLiteral("ok"));
        } else {
            QCOMPARE(b.ask(QStringLiteral("read %1").arg(id)), QStringLiteral("ok"));
            QCOMPARE(b.ask(theirs), QStringLiteral("ok"));
            QCOMPARE(b.ask(QStringLiteral("post")), QStringLiteral("saved"));
        }
        QCOMPARE(a.ask(QStringLiteral("post")), outcome);
        // This process, standing on the record in browse state, shows what the others left.
        QTRY_COMPARE_WITH_TIMEOUT(reader.name(), name, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(reader.records.asString(QStringLiteral("LatinceAdi")), latin, 3000);
        auto row = reader.backend().prepare(
            QStringLiteral("SELECT GenelAdi, LatinceAdi FROM Bitkiler WHERE Id = ?"));
        row->bindInt(1, id);
        const bool stored = row->step();
        QCOMPARE(stored, !name.isEmpty());
        if (stored) {
            QCOMPARE(row->column(0, true).toString(), name);
            QCOMPARE(row->column(1, true).toString(), latin);
        }
    }

    // The server ending an idle session: noticed from the event loop (no spin on the dead socket, no
    // message while nothing was asked), and the next move connects again with live refresh resumed.
    void idleLossReconnects() {
        Desk mine(conninfo), other(conninfo);
        const int pid = static_cast<int>(scalar(mine.backend(), QStringLiteral("SELECT pg_backend_pid()")));
        QVERIFY(scalar(other.backend(),
                       QStringLiteral("SELECT count(pg_terminate_backend(%1, 10000))").arg(pid)) == 1);
        QTRY_VERIFY_WITH_TIMEOUT(!mine.backend().isOpen(), 3000);
        mine.records.next();
        QCOMPARE(mine.name(), names[1]);
        other.records.next();
        other.save(QStringLiteral("GenelAdi"), QStringLiteral("Biberiye, yeniden"));
        QTRY_COMPARE_WITH_TIMEOUT(mine.name(), QStringLiteral("Biberiye, yeniden"), 3000);
    }

    // The server ending the session while a save waits half-done (its record written, its search key
    // blocked by another desk): a Turkish message, nothing of the save stored, the typed values kept in
    // edit state; the next save connects again and lands whole, and live refresh resumes.
    void lostConnectionKeepsTyped() {
        Desk mine(conninfo), other(conninfo), locker(conninfo);
        const QString history = QStringLiteral("SELECT count(*) FROM Gecmis");
        const qint64 historyBefore = scalar(other.backend(), history);
        PgBackend& lock = locker.backend();
        lock.beginWrite();
        lock.exec(QStringLiteral("SELECT * FROM BitkilerArama WHERE GenelAdi IS NOT NULL FOR UPDATE"));
        mine.records.edit();
        mine.records.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı, kopuk"));
        std::thread killer([conninfo = conninfo] {
            PgBackend admin(conninfo);
            admin.open();
            for (int tries = 0; tries < 500; ++tries) { // ends the session once it waits for the lock
                auto s = admin.prepare(QStringLiteral(
                    "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE wait_event_type = "
                    "'Lock' AND datname = current_database()"));
                if (s->step() && s->columnInt(0) > 0)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        QString message;
        try {
            mine.records.post();
        } catch (const DatabaseError& e) {
            message = e.message();
        }
        killer.join();
        lock.rollback();
        QVERIFY2(message.contains(QStringLiteral("bağlantı koptu")), qPrintable(message));
        QCOMPARE(mine.records.state(), DataSetState::Edit);
        QCOMPARE(mine.name(), QStringLiteral("Adaçayı, kopuk"));
        Desk reader(conninfo);
        QCOMPARE(reader.name(), names[0]);
        QCOMPARE(scalar(reader.backend(), history), historyBefore);

        mine.records.post();
        QCOMPARE(mine.records.state(), DataSetState::Browse);
        reader.records.close();
        reader.records.open();
        QCOMPARE(reader.name(), QStringLiteral("Adaçayı, kopuk"));
        QCOMPARE(scalar(reader.backend(), history), historyBefore + 1);
        other.save(QStringLiteral("LatinceAdi"), QStringLiteral("Salvia officinalis"));
        QTRY_COMPARE_WITH_TIMEOUT(mine.records.asString(QStringLiteral("LatinceAdi")),
                                  QStringLiteral("Salvia officinalis"), 3000);
    }
};

QTEST_MAIN(TestPgLive)
#include "test_pglive.moc"
