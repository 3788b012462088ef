// Versions of the catalogue records: what each save, delete, undo and restore leaves in the history,
// deleted records brought back whole, pictures kept once per content, undo under the save rules when
// another writer changed the record since, the pruning rule, and the backup taken while others write.
#include "CatalogueBackup.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "History.h"
#include "HistoryRestore.h"
#include "RecordSet.h"
#include "SaveConflict.h"
#include "TestCatalogue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <sqlite3.h>
#include <thread>

namespace {
// Answers each conflict with the next queued answer, counting every ask in asked; once the queue
// is empty it answers GoOnEditing, so a test that queues nothing gets the abort path.
struct ScriptedResolver : ConflictResolver {
    QList<Answer> answers;
    int asked = 0;
    Answer resolve(const RecordSet&, const SaveConflict&) override {
        ++asked;
        return answers.isEmpty() ? Answer::GoOnEditing : answers.takeFirst();
    }
};

// One program's view of the catalogue: its own connection and a record set over all of Bitkiler,
// opened in the constructor with the connection first, since the record set reads through it.
struct Writer {
    Connection connection;
    RecordSet records{connection};
    Writer() {
        connection.open();
        records.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        records.open();
    }
    // Edits whichever row the record set currently stands on, so callers locate the record first
    // when more than one row may exist.
    void save(const QString& field, const QVariant& v) {
        records.edit();
        records.setValue(field, v);
        records.post();
    }
    // Builds a new History over this connection on each call, so every read sees the saves made so
    // far.
    History history() { return History(connection.backend(), Schema::plants()); }
};

// An entry of 0 marks a version older than the history itself; otherwise the step's enum value
// indexes names, so the array must follow the order of History::Step.
QString stepName(const History::Version& v) {
    if (v.entry == 0)
        return QStringLiteral("Once");
    static const char* names[] = {"Ekle", "Degistir", "Sil", "GeriGetir"};
    return QString::fromLatin1(names[int(v.step)]) + (v.undoes ? QStringLiteral("*") : QString());
}

// "Step[*]:changed fields=GenelAdi after the step", newest first; * marks an undo.
QStringList summary(Writer& w, qint64 id) {
    // Each line reads like "Degistir:GenelAdi=Ihlamur"; the middle part is filled only for
    // recorded Change steps, and values index 2 is read as GenelAdi.
    QStringList out;
    for (const History::Version& v : w.history().versions(id))
        out << QStringLiteral("%1:%2=%3")
                   .arg(stepName(v),
                        v.step == History::Step::Change && v.entry ? v.changed.join(QLatin1Char(','))
                                                                   : QString(),
                        v.values.value(2).toString());
    return out;
}

// For n = 8 only bytes 0 and 4 get random values, and the other six stay zero.
QByteArray randomBytes(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; i += 4)
        b[i] = char(QRandomGenerator::global()->bounded(256)); // zeros between: bytes, not text
    return b;
}

// Returns the first column of the first row, or -1 when the statement yields no row.
int count(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
}
} // namespace

// Each test builds its own TestCatalogue, then opens Writer or Connection objects that work on
// that catalogue.
class TestHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row starts from one record, "Papatya" or, with "old", "Eski" planted outside the
    // history, applies ops in order and lists the expected versions newest first.
    void operations_data() {
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("live"); // GenelAdi stored at the end; "-" when the record is gone
        // The second save touches only Notlar, so the newest version still shows GenelAdi=Ihlamur.
        QTest::newRow("edits") << QStringList{"set GenelAdi Ihlamur", "set Notlar kuru"}
                               << QStringList{"Degistir:Notlar=Ihlamur", "Degistir:GenelAdi=Ihlamur",
                                              "Ekle:=Papatya"}
                               << "Ihlamur";
        QTest::newRow("delete, bring back")
            << QStringList{"delete", "bringback"}
            << QStringList{"GeriGetir:=Papatya", "Sil:=Papatya", "Ekle:=Papatya"} << "Papatya";
        QTest::newRow("undo an edit")
            << QStringList{"set GenelAdi Ihlamur", "undo"}
            << QStringList{"Degistir*:GenelAdi=Papatya", "Degistir:GenelAdi=Ihlamur", "Ekle:=Papatya"}
            << "Papatya";
        // The second undo reverses the insert itself and is recorded as a delete marked as an
        // undo, leaving no live row.
        QTest::newRow("undo twice: the insert too")
            << QStringList{"set GenelAdi Ihlamur", "undo", "undo"}
            << QStringList{"Sil*:=Papatya", "Degistir*:GenelAdi=Papatya", "Degistir:GenelAdi=Ihlamur",
                           "Ekle:=Papatya"}
            << "-";
        QTest::newRow("undo a delete")
            << QStringList{"set Notlar x", "delete", "undo"}
            << QStringList{"GeriGetir*:=Papatya", "Sil:=Papatya", "Degistir:Notlar=Papatya", "Ekle:=Papatya"}
            << "Papatya";
        // After two edits the versions are Kekik, Ihlamur and Ekle Papatya, so "restore 2" writes
        // Papatya back as a new change, and the undo then returns Kekik.
        QTest::newRow("restore a version, then undo it")
            << QStringList{"set GenelAdi Ihlamur", "set GenelAdi Kekik", "restore 2", "undo"}
            << QStringList{"Degistir*:GenelAdi=Kekik", "Degistir:GenelAdi=Papatya", "Degistir:GenelAdi=Kekik",
                           "Degistir:GenelAdi=Ihlamur", "Ekle:=Papatya"}
            << "Kekik";
        // Here index 2 is the "Once" version, so the restore brings back Eski, the value from
        // before any history was kept.
        QTest::newRow("record from before the history")
            << QStringList{"old", "set GenelAdi Ihlamur", "set GenelAdi Kekik", "restore 2"}
            << QStringList{"Degistir:GenelAdi=Eski", "Degistir:GenelAdi=Kekik", "Degistir:GenelAdi=Ihlamur",
                           "Once:=Eski"}
            << "Eski";
    }

    void operations() {
        QFETCH(QStringList, ops);
        QFETCH(QStringList, expected);
        QFETCH(QString, live);
        TestCatalogue cat;
        Writer w;
        qint64 id = 0;
        // The planted row was written through the catalogue's connection, so the record set is
        // reopened to see it.
        if (ops.value(0) == QLatin1String("old")) { // written by another tool: no history of its own
            ops.removeFirst();
            id = cat.plant(QStringLiteral("Eski"));
            w.records.close();
            w.records.open();
        } else {
            w.records.append();
            w.records.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Papatya"));
            w.records.post();
            // The Id is read after post, when the new row has been stored and given its key.
            id = w.records.value(QStringLiteral("Id")).toLongLong();
        }
        for (const QString& op : ops) {
            const QStringList p = op.split(QLatin1Char(' '));
            if (p[0] == QLatin1String("set")) {
                // Locating before every set or delete keeps the step on the test's record whatever
                // row the record set stood on.
                w.records.locate(QStringLiteral("Id"), id);
                w.save(p[1], p[2]);
            } else if (p[0] == QLatin1String("delete")) {
                w.records.locate(QStringLiteral("Id"), id);
                w.records.deleteRecord();
            } else if (p[0] == QLatin1String("bringback")) {
                // Takes the first record in the deleted list; value(0) yields a default entry when
                // the list is empty.
                HistoryRestore::bringBack(w.records, w.history().deletedRecords().value(0));
            } else if (p[0] == QLatin1String("undo")) {
                // With no resolver, undoLast must report the Id of the record it undid.
                QCOMPARE(HistoryRestore::undoLast(w.records, nullptr), id);
            } else if (p[0] == QLatin1String("restore")) {
                const auto versions = w.history().versions(id);
                // restoreVersion is given both the newest values, as the current state, and the
                // values of the chosen version to write back.
                HistoryRestore::restoreVersion(w.records, nullptr, id, versions.first().values,
                                               versions[p[1].toInt()].values);
            }
        }
        QCOMPARE(summary(w, id), expected);
        const QVariant stored = cat.value(QStringLiteral("Bitkiler"), id, QStringLiteral("GenelAdi"));
        QCOMPARE(stored.isValid() ? stored.toString() : QStringLiteral("-"), live);
        // The search table BitkilerArama must hold exactly one row for the record, whatever path
        // put the record back.
        if (live != QLatin1String("-")) { // the record set stands on it, and its search key is right
            QCOMPARE(w.records.value(QStringLiteral("Id")).toLongLong(), id);
            QSqlQuery q(cat.db());
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM BitkilerArama WHERE Id = %1").arg(id)) &&
                    q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
    }

    // The plant is written before this Writer exists, so the session has made no save and undoLast
    // reports 0.
    void nothingToUndoFromAnotherSession() {
        TestCatalogue cat;
        cat.plant(QStringLiteral("Eski"));
        Writer w;
        QCOMPARE(HistoryRestore::undoLast(w.records, nullptr), 0);
    }

    // A 300 KiB picture with embedded zero bytes and a two-line text field check that a deleted
    // record returns byte for byte.
    void deletedPlantComesBackWithItsPicture() {
        TestCatalogue cat;
        Writer w;
        const QByteArray picture = randomBytes(300 * 1024);
        w.records.append();
        w.records.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı"));
        w.records.setValue(QStringLiteral("Resim"), picture);
        w.records.setValue(QStringLiteral("Bilesenleri"), QStringLiteral("Uçucu yağ\nTanen"));
        w.records.post();
        const qint64 id = w.records.value(QStringLiteral("Id")).toLongLong();
        w.records.deleteRecord();
        QCOMPARE(cat.count(QStringLiteral("Bitkiler")), 0);

        const auto deleted = w.history().deletedRecords();
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted[0].id, id);
        HistoryRestore::bringBack(w.records, deleted[0]);
        QCOMPARE(cat.value(QStringLiteral("Bitkiler"), id, QStringLiteral("Resim")).toByteArray(), picture);
        QCOMPARE(cat.value(QStringLiteral("Bitkiler"), id, QStringLiteral("Bilesenleri")).toString(),
                 QStringLiteral("Uçucu yağ\nTanen"));
        // The record set must show the picture too, not just the table.
        QCOMPARE(w.records.asBytes(QStringLiteral("Resim")), picture);
        // A record brought back leaves the deleted list.
        QVERIFY(w.history().deletedRecords().isEmpty());
        // Brought back twice is refused: the Id is taken.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, HistoryRestore::bringBack(w.records, deleted[0]));
    }

    // After the insert, five note saves and the picture saves b, a, b, a, the history stores only
    // the two distinct contents.
    void picturesAreKeptOncePerContent() {
        TestCatalogue cat;
        Writer w;
        const QByteArray a = randomBytes(50000), b = randomBytes(50000);
        w.records.append();
        w.records.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Nane"));
        w.records.setValue(QStringLiteral("Resim"), a);
        w.records.post();
        for (int i = 0; i < 5; ++i) // saves that leave the picture alone keep no picture
            w.save(QStringLiteral("Notlar"), QStringLiteral("not %1").arg(i));
        for (const QByteArray& p : {b, a, b, a})
            w.save(QStringLiteral("Resim"), p);
        sqlite3* db = w.connection.handle();
        QCOMPARE(count(db, "SELECT count(*) FROM GecmisResim"), 2);
        QCOMPARE(count(db, "SELECT count(*) FROM Gecmis WHERE Resim IS NOT NULL"), 4);
        // Every version still shows its own picture.
        const auto versions = w.history().versions(w.records.value(QStringLiteral("Id")).toLongLong());
        QCOMPARE(versions[1].values.value(10).toByteArray(), b);
        QCOMPARE(versions[4].values.value(10).toByteArray(), a);
    }

    // Undo when another writer (a second connection, as a second program) changed the field since.
    void undoAcrossAConflict_data() {
        // Each row gives the resolver's one answer, the GenelAdi expected in the table afterwards,
        // and whether the undo counts as done.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("undone"); // the save no longer offered for undo
        // KeepMine writes the undo over the other writer's Kekik, restoring Papatya.
        QTest::newRow("keep mine: undone") << int(ConflictResolver::Answer::KeepMine) << "Papatya" << true;
        QTest::newRow("take theirs: theirs stays, done")
            << int(ConflictResolver::Answer::TakeTheirs) << "Kekik" << true;
        // GoOnEditing writes nothing and must end in AbortError, leaving the save undoable.
        QTest::newRow("go on editing: nothing written")
            << int(ConflictResolver::Answer::GoOnEditing) << "Kekik" << false;
    }

    void undoAcrossAConflict() {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        QFETCH(bool, undone);
        TestCatalogue cat;
        // The planted row is the only row in Bitkiler, so the Writer's save edits it without a
        // locate.
        const qint64 id = cat.plant(QStringLiteral("Papatya"));
        Writer mine;
        mine.save(QStringLiteral("GenelAdi"), QStringLiteral("Ihlamur"));
        const qint64 saved = mine.history().lastUndoable();
        // This query runs through the catalogue's connection, not the Writer's, so the Writer only
        // learns of the change when it saves.
        QSqlQuery theirs(cat.db()); // another program's connection on the same file
        QVERIFY(theirs.exec(QStringLiteral("UPDATE Bitkiler SET GenelAdi = 'Kekik' WHERE Id = %1").arg(id)));

        ScriptedResolver resolver;
        resolver.answers << ConflictResolver::Answer(answer);
        bool aborted = false;
        try {
            HistoryRestore::undoLast(mine.records, &resolver);
        } catch (const AbortError&) {
            aborted = true;
        }
        // One conflict, one question: the resolver is asked exactly once whatever it answers.
        QCOMPARE(resolver.asked, 1);
        QCOMPARE(aborted, !undone);
        QCOMPARE(cat.value(QStringLiteral("Bitkiler"), id, QStringLiteral("GenelAdi")).toString(), stored);
        // lastUndoable moves off the saved entry only when the undo was counted done.
        QCOMPARE(mine.history().lastUndoable() != saved, undone);
    }

    void undoOfADeletedRecordBringsItBackOnAsk() {
        TestCatalogue cat;
        const qint64 id = cat.plant(QStringLiteral("Papatya"));
        Writer mine;
        mine.save(QStringLiteral("GenelAdi"), QStringLiteral("Ihlamur"));
        QSqlQuery theirs(cat.db());
        // Another connection deletes the record after our save, so the undo meets a missing row.
        QVERIFY(theirs.exec(QStringLiteral("DELETE FROM Bitkiler WHERE Id = %1").arg(id)));
        ScriptedResolver resolver;
        // SaveAsNew writes the undone values back as a row, under the same Id and with the
        // GenelAdi from before our save.
        resolver.answers << ConflictResolver::Answer::SaveAsNew;
        HistoryRestore::undoLast(mine.records, &resolver);
        QCOMPARE(cat.value(QStringLiteral("Bitkiler"), id, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Papatya"));
    }

    void olderCatalogueGetsTheTablesKeepingItsRecords() {
        TestCatalogue cat;
        const qint64 id = cat.plant(QStringLiteral("Papatya"));
        QSqlQuery q(cat.db());
        // Dropping both history tables leaves a catalogue with records but no history.
        QVERIFY(q.exec(QStringLiteral("DROP TABLE Gecmis")) &&
                q.exec(QStringLiteral("DROP TABLE GecmisResim")));
        // Releases this query before the Writer's connection opens the same file.
        q.finish();
        Writer w; // opening adds them
        QCOMPARE(cat.value(QStringLiteral("Bitkiler"), id, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Papatya"));
        w.save(QStringLiteral("GenelAdi"), QStringLiteral("Ihlamur"));
        // The first save keeps the row as it stood before the history as a "Once" version.
        QCOMPARE(summary(w, id), (QStringList{"Degistir:GenelAdi=Ihlamur", "Once:=Papatya"}));
    }

    // Editing and deleting a user through a record set over Kullanici must leave Gecmis empty.
    void usersKeepNoHistory() {
        TestCatalogue cat;
        cat.user(QStringLiteral("Ali"), QStringLiteral("parola1"));
        Connection c;
        c.open();
        RecordSet users(c);
        users.setSql(QStringLiteral("SELECT * FROM Kullanici"));
        users.open();
        users.edit();
        users.setValue(QStringLiteral("Message"), QStringLiteral("merhaba"));
        users.post();
        users.deleteRecord();
        QCOMPARE(count(c.handle(), "SELECT count(*) FROM Gecmis"), 0);
    }

    // The insert and twelve saves make 13 history entries, taking Ids 1 to 13 in order.
    void pruningKeepsTheNewestAndTheLastYear() {
        TestCatalogue cat;
        Writer w;
        w.records.append();
        w.records.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Nane"));
        w.records.post();
        for (int i = 0; i < 12; ++i)
            w.save(QStringLiteral("Notlar"), QStringLiteral("%1").arg(i));
        sqlite3* db = w.connection.handle();
        QCOMPARE(History::prune(db, 5, 365), 0); // all of the last year stays
        QSqlQuery q(cat.db());
        QVERIFY(
            q.exec(QStringLiteral("UPDATE Gecmis SET Zaman = '2020-01-01T00:00:00.000Z' WHERE Id <= 10")));
        // Ids 1 to 10 are aged; the five newest are Ids 9 to 13, so 9 and 10 survive and Ids 1 to
        // 8 go, eight in all.
        QCOMPARE(History::prune(db, 5, 365), 8); // 13 entries, 10 old: the 5 newest stay
        QCOMPARE(count(db, "SELECT count(*) FROM Gecmis"), 5);
        // size reports the count of entries left and their bytes, which must be nonzero.
        const History::Size size = History::size(db);
        QCOMPARE(size.entries, 5);
        QVERIFY(size.bytes > 0);
    }

    // The copy is taken while another connection goes on saving: the writer is never stopped for long,
    // and the copy opens and passes the integrity check with the records of one instant.
    void backupWhileAnotherConnectionWrites() {
        TestCatalogue cat;
        {
            QSqlQuery q(cat.db());
            // 1500 rows with 2000-character texts in one transaction make a file large enough to
            // need many copy steps.
            QVERIFY(cat.db().transaction());
            const QString memo = QString(2000, QLatin1Char('x'));
            for (int i = 0; i < 1500; ++i)
                cat.insert(QStringLiteral("Bitkiler"),
                           {{QStringLiteral("GenelAdi"), QStringLiteral("Bitki %1").arg(i)},
                            {QStringLiteral("Bilesenleri"), memo}});
            QVERIFY(cat.db().commit());
        }
        Writer w;
        std::atomic<bool> done{false};
        CatalogueBackup::Result result;
        QString failure;
        const QString target = QDir(cat.dir()).filePath(QStringLiteral("yedek.tnv"));
        // Copy in steps of 16 pages with 1 ms pauses so the writer gets turns between steps; the
        // exception is kept as text and read only after join.
        std::thread backup([&] {
            CatalogueBackup::Options o;
            o.pagesPerStep = 16;
            o.pauseMs = 1;
            try {
                result = CatalogueBackup::copy(cat.path(), target, o);
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            // done is atomic because the main thread polls it while this thread sets it.
            done = true;
        });
        int saves = 0;
        QElapsedTimer slowest;
        qint64 longestSave = 0;
        // Saves keep coming until the copy ends; each save's time is measured to bound how long
        // the writer waited.
        while (!done) {
            slowest.start();
            w.records.append();
            w.records.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Yeni %1").arg(++saves));
            w.records.post();
            longestSave = std::max(longestSave, slowest.elapsed());
        }
        backup.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(saves > 0);
        // More than ten steps show the copy was actually taken in pieces while the saves went on.
        QVERIFY2(result.steps > 10, qPrintable(QString::number(result.steps)));
        QVERIFY2(longestSave < 2000, qPrintable(QString::number(longestSave)));
        CatalogueBackup::checkCatalogue(target); // throws when damaged
        sqlite3* copy = nullptr;
        QCOMPARE(sqlite3_open_v2(target.toUtf8().constData(), &copy, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        const int plants = count(copy, "SELECT count(*) FROM Bitkiler");
        // Rows and search keys match only if the copy reflects one moment, not a mix of before and
        // after a save.
        QCOMPARE(count(copy, "SELECT count(*) FROM BitkilerArama"), plants); // one instant: keys with rows
        // The copy holds the seeded rows plus at most every save made during it.
        QVERIFY(plants >= 1500 && plants <= 1500 + saves);
        sqlite3_close(copy);
        // No write-ahead log file is left beside the copy.
        QVERIFY(!QFile::exists(target + QStringLiteral("-wal")));
    }

    void rotationKeepsSevenDailyAndFourWeekly() {
        QTemporaryDir dir;
        QDate day(2026, 12, 13);
        // Sixty daily backup names, one per day back from day, with empty contents, plus one
        // unrelated file that rotation must not touch.
        for (int i = 0; i < 60; ++i) {
            QFile f(QDir(dir.path()).filePath(CatalogueBackup::dailyName(day.addDays(-i))));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFile other(QDir(dir.path()).filePath(QStringLiteral("notlar.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        CatalogueBackup::rotate(dir.path());
        // Sorted by name in reverse, so the newest daily file comes first, as the next checks
        // confirm.
        QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name | QDir::Reversed);
        // Seven daily, four weekly, and the unrelated file remain.
        QCOMPARE(left.size(), 7 + 4 + 1);
        QVERIFY(left.contains(QStringLiteral("notlar.txt")));
        left.removeAll(QStringLiteral("notlar.txt"));
        QCOMPARE(left.first(), CatalogueBackup::dailyName(day));
        QCOMPARE(left[6], CatalogueBackup::dailyName(day.addDays(-6)));
        // Then one a week: the newest of each of the next four weeks.
        QDate previous = day.addDays(-6);
        for (int i = 7; i < 11; ++i) {
            // Characters 5 to 14 of the name are read as the ISO date of the backup.
            const QDate d = QDate::fromString(left[i].mid(5, 10), Qt::ISODate);
            QVERIFY(d.weekNumber() != previous.weekNumber());
            QCOMPARE(d.dayOfWeek(), 7); // the Sunday, newest of its week
            previous = d;
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
