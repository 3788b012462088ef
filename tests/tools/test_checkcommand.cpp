// kelvora-db check [FOLDER] [--repair], run as the real binary: the integrity check, the search keys
// verified against the names an outside SQLite tool may have changed, rebuilt with --repair.
#include "Connection.h"
#include "FullTextIndex.h"
#include "RecordSet.h"
#include "TestCatalogue.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

namespace {
// The result of one check run. exitCode stays -1 and both texts stay empty when the process times
// out or does not exit normally, so every comparison against 0 or 1 fails.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs kelvora-db check FOLDER plus any extra arguments, such as --repair, and waits up to 60
// seconds for it.
Run check(const QString& folder, const QStringList& more = {}) {
    QProcess p;
    p.start(QStringLiteral(KELVORA_BINARY_DIR "/tools/kelvora-db"),
            QStringList{QStringLiteral("check"), folder} + more);
    Run r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Opens a RecordSet on plants whose GenelAdi begins with prefix, bound as a parameter, and returns
// the names of the rows it reports. The tests below expect the result to follow the search keys
// and the stored counts, so it shows what an outside tool left stale.
QStringList search(const QString& path, const QString& prefix) {
    Connection c(QStringLiteral("t"), path);
    RecordSet rs(c);
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler WHERE GenelAdi LIKE ? || '%'"), {prefix});
    rs.open();
    QStringList names;
    // recordCount bounds the loop, so a wrong stored count limits how many rows come back.
    for (int row = 0; row < rs.recordCount(); ++row)
        names << rs.rowValue(row, QStringLiteral("GenelAdi")).toString();
    return names;
}
} // namespace

class TestCheckCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A catalogue written only through TestCatalogue passes: exit 0, the success message, and
    // nothing on stderr.
    void aSoundCatalogue() {
        TestCatalogue cat(false);
        cat.plant(QStringLiteral("Adaçayı"));
        cat.disease(QStringLiteral("Astım"));
        const Run r = check(cat.dir());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("sağlam")), qPrintable(r.out));
        QVERIFY(r.err.isEmpty());
    }

    // An outside SQLite tool renamed one plant, added one and removed another's key: the check names each
    // kind, --repair mends them, and the plants are found by their names again.
    void keysChangedOutsideAreFoundAndRepaired() {
        TestCatalogue cat(false);
        const qint64 renamed = cat.plant(QStringLiteral("Adaçayı"));
        const qint64 keyless = cat.plant(QStringLiteral("Kekik"));
        QSqlQuery q(cat.db());
        // Renaming through raw SQL leaves the plant's old search key behind.
        QVERIFY(q.exec(QStringLiteral("UPDATE Bitkiler SET GenelAdi = 'Çam' WHERE Id = %1").arg(renamed)));
        // Kekik loses its search key.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM BitkilerArama WHERE Id = %1").arg(keyless)));
        // A plant inserted by raw SQL gets no key.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Bitkiler (GenelAdi) VALUES ('Ihlamur')")));
        // This adds a key for Id 999, which has no plant behind it.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO BitkilerArama (Id, GenelAdi) VALUES (999, 'hayalet')")));
        // Because the key is stale, the new name is not found yet.
        QVERIFY(search(cat.path(), QStringLiteral("çam")).isEmpty());

        const Run found = check(cat.dir());
        QCOMPARE(found.exitCode, 1);
        // The expected tally: Kekik and Ihlamur have no key (2), Çam's key does not match its name
        // (1), and Id 999's key has no record (1). stderr must also suggest running with --repair.
        QVERIFY2(found.err.contains(QStringLiteral("Bitkiler: 2 kaydın arama anahtarı yok, 1 kaydınki adıyla "
                                                   "uyuşmuyor, 1 anahtarın kaydı yok")) &&
                     found.err.contains(QStringLiteral("kelvora-db check --repair")),
                 qPrintable(found.err));

        const Run repaired = check(cat.dir(), {QStringLiteral("--repair")});
        QCOMPARE(repaired.exitCode, 0);
        QVERIFY2(repaired.out.contains(QStringLiteral("yeniden yazıldı")), qPrintable(repaired.out));
        // A plain check after the repair passes as well.
        QCOMPARE(check(cat.dir()).exitCode, 0);
        QCOMPARE(search(cat.path(), QStringLiteral("çam")), QStringList{QStringLiteral("Çam")});
        // Typing ıh finds Ihlamur because ı is the lowercase of the Turkish capital I, so matching
        // follows Turkish case rules.
        QCOMPARE(search(cat.path(), QStringLiteral("ıh")), QStringList{QStringLiteral("Ihlamur")});
        QCOMPARE(search(cat.path(), QStringLiteral("kek")), QStringList{QStringLiteral("Kekik")});
        // The orphan key for Id 999 is gone.
        QVERIFY(search(cat.path(), QStringLiteral("hay")).isEmpty());
    }

    // An outside SQLite tool rewrote a memo: the index still holds the old words until --repair makes it
    // anew from the records.
    void memoChangedOutsideIsIndexedByRepair() {
        TestCatalogue cat(false);
        const qint64 id = cat.insert(QStringLiteral("Bitkiler"),
                                     {{QStringLiteral("GenelAdi"), QStringLiteral("Papatya")},
                                      {QStringLiteral("Faydalari"), QStringLiteral("Öksürüğe iyi gelir.")}});
        QSqlQuery q(cat.db());
        QVERIFY(
            q.exec(QStringLiteral("UPDATE Bitkiler SET Faydalari = 'Uykusuzluğa iyi gelir.' WHERE Id = %1")
                       .arg(id)));
        // Each call opens a fresh connection, so the count reflects the file as the binary left
        // it. It counts index matches for the typed text among plants.
        const auto found = [&](const QString& typed) {
            Connection c(QStringLiteral("t"), cat.path());
            c.open();
            return FullTextIndex::count(c.handle(), typed, FullTextIndex::Catalogue::Plants);
        };
        // Before the repair the index still holds the old memo's words: the new word finds
        // nothing, and the old one finds the record.
        QCOMPARE(found(QStringLiteral("uykusuz")), qint64(0));
        QCOMPARE(found(QStringLiteral("öksürüğe")), qint64(1));
        const Run repaired = check(cat.dir(), {QStringLiteral("--repair")});
        QCOMPARE(repaired.exitCode, 0);
        QVERIFY2(repaired.out.contains(QStringLiteral("Metin dizini yeniden oluşturuldu")),
                 qPrintable(repaired.out));
        QCOMPARE(found(QStringLiteral("uykusuz")), qint64(1));
        // After --repair the two counts have swapped, so the index was rebuilt from the records.
        QCOMPARE(found(QStringLiteral("öksürüğe")), qint64(0));
    }

    // Counts another tool left wrong (its triggers dropped while it wrote) give wrong record counts: the
    // check finds them and --repair counts anew.
    void wrongCountsAreFoundAndRecounted() {
        TestCatalogue cat(false);
        cat.plant(QStringLiteral("Adaçayı"));
        QSqlQuery q(cat.db());
        // With this trigger dropped, the next plant's key row is added without updating the stored
        // count.
        QVERIFY(q.exec(QStringLiteral("DROP TRIGGER Sayilar_BitkilerArama_ekle")));
        cat.plant(QStringLiteral("Anason"));
        // Two plants start with "a", but only one comes back because the stored count stayed at 1.
        QCOMPARE(search(cat.path(), QStringLiteral("a")).size(), 1);

        const Run found = check(cat.dir());
        QCOMPARE(found.exitCode, 1);
        QVERIFY2(found.err.contains(QStringLiteral("Kayıt sayıları")), qPrintable(found.err));
        const Run repaired = check(cat.dir(), {QStringLiteral("--repair")});
        QCOMPARE(repaired.exitCode, 0);
        QVERIFY2(repaired.out.contains(QStringLiteral("yeniden sayıldı")), qPrintable(repaired.out));
        // The repair recounted, so both plants are found.
        QCOMPARE(search(cat.path(), QStringLiteral("a")).size(), 2);
        cat.plant(QStringLiteral("Ardıç")); // the dropped trigger is back
        QCOMPARE(search(cat.path(), QStringLiteral("a")).size(), 3);
        // The new plant was counted and the check passes, so --repair also recreated the trigger.
        QCOMPARE(check(cat.dir()).exitCode, 0);
    }

    void aDamagedFileIsReportedNotRepaired() {
        TestCatalogue cat(false);
        // 400 plants, each with two 190-character texts, spread Bitkiler over enough leaf pages
        // that a fourth one exists.
        for (int i = 0; i < 400; ++i)
            cat.plant(QStringLiteral("Bitki %1").arg(i), QString(190, QLatin1Char('l')),
                      QString(190, QLatin1Char('y')));
        // Checkpointing moves the WAL's content into the main file, so the bytes overwritten below
        // are the ones SQLite will read.
        QSqlQuery(cat.db()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // A leaf page of the plants' B-tree, wherever the other tables put it.
        QSqlQuery leaf(cat.db());
        // dbstat lists the pages of each table; OFFSET 3 picks the fourth leaf page in page-number
        // order.
        QVERIFY(leaf.exec(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'Bitkiler' AND pagetype = "
                                         "'leaf' ORDER BY pageno LIMIT 1 OFFSET 3")));
        QVERIFY(leaf.next());
        const qint64 page = leaf.value(0).toLongLong();
        // Finishing the query and closing the database release the file before it is written raw.
        leaf.finish();
        cat.db().close();
        {
            QFile f(cat.path());
            QVERIFY(f.open(QIODevice::ReadWrite));
            // SQLite numbers pages from 1, and this offset assumes 4096-byte pages. For page 5
            // that is 4 × 4096 = 16384, plus the 8-byte leaf header gives 16392.
            f.seek((page - 1) * 4096 + 8); // past the page's header
            f.write(QByteArray(600, '\x7f'));
        }
        const Run r = check(cat.dir(), {QStringLiteral("--repair")});
        // Even with --repair the check exits 1 and reports the damaged structure instead of
        // rebuilding anything.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Dosya yapısı bozuk")), qPrintable(r.err + r.out));
    }

    void aFileThatIsNoCatalogueIsLeftAlone() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DATA.tnv"));
        {
            // A plain SQLite file with an unrelated table, created under the catalogue's file
            // name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (x)"));
            db.close();
        }
        // Removed after the block, so no QSqlDatabase copy for this connection is still alive, as
        // Qt requires.
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // Even with --repair, the check must exit 1 and say that the file is no catalogue.
        const Run r = check(dir.path(), {QStringLiteral("--repair")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Kelvora kataloğu değil")), qPrintable(r.err));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes are unchanged and no -wal file appeared, so the check left the file untouched.
        QCOMPARE(f.readAll(), before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestCheckCommand)
#include "test_checkcommand.moc"
