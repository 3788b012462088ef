// kelvora-db backup and restore, run as the real binary: the dated copy in Yedekler/, a copy to a file
// of one's own, the restore that keeps the replaced catalogue, and the refusals: a damaged backup, a
// catalogue open in another program, a server folder. check reports and prunes the history.
#include "Connection.h"
#include "KelvoraDbRun.h"
#include "TestCatalogue.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Opens its own connection to the catalogue or backup at path and returns its plant names in Id
// order, so the plant written first comes first. The tests compare whole lists to prove which
// records a copy holds, not just that a file exists.
QStringList plants(const QString& path) {
    Connection c(QStringLiteral("t"), path);
    c.open();
    QSqlQuery q(c.db());
    q.exec(QStringLiteral("SELECT GenelAdi FROM Bitkiler ORDER BY Id"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

// Each slot drives the real kelvora-db binary through kelvoraDb and judges it by exit code, by its
// stdout and stderr text, and by the files it leaves behind; each slot builds its own
// TestCatalogue.
class TestBackupCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dailyBackupIntoYedekler() {
        TestCatalogue cat(false);
        cat.plant(QStringLiteral("Adaçayı"));
        const KelvoraDbRun r = kelvoraDb({QStringLiteral("backup"), cat.dir()});
        QCOMPARE(r.exitCode, 0);
        // The expected copy is Yedekler/DATA-<today's ISO date>.tnv inside the catalogue's folder.
        const QString copy = QDir(cat.dir()).filePath(
            QStringLiteral("Yedekler/DATA-%1.tnv").arg(QDate::currentDate().toString(Qt::ISODate)));
        QVERIFY2(QFile::exists(copy), qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QStringLiteral("bütünlük denetimi sağlam")), qPrintable(r.out));
        // Reading the copy back proves it holds the plant written before the backup.
        QCOMPARE(plants(copy), QStringList{QStringLiteral("Adaçayı")});
        // Again the same day: today's copy is replaced by the newer one, nothing else is left behind.
        cat.plant(QStringLiteral("Biberiye"));
        QCOMPARE(kelvoraDb({QStringLiteral("backup"), cat.dir()}).exitCode, 0);
        // Two plants now, so the same-day copy was rewritten from the current catalogue rather
        // than left as the earlier one.
        QCOMPARE(plants(copy).size(), 2);
        // Hidden files are counted too, so a leftover temporary file or a SQLite -wal or -shm
        // beside the copy would push the count above one.
        QCOMPARE(QDir(cat.dir() + QStringLiteral("/Yedekler")).entryList(QDir::Files | QDir::Hidden).size(),
                 1);
    }

    void backupToAFileThenRestoreKeepsTheReplacedOne() {
        TestCatalogue cat(false);
        cat.plant(QStringLiteral("Eski"));
        const QString file = QDir(cat.dir()).filePath(QStringLiteral("elle.tnv"));
        // With a third argument the copy goes to that file instead of into Yedekler.
        QCOMPARE(kelvoraDb({QStringLiteral("backup"), cat.dir(), file}).exitCode, 0);
        // A file of one's own is never overwritten.
        const KelvoraDbRun again = kelvoraDb({QStringLiteral("backup"), cat.dir(), file});
        // The refusal is exit code 1 with the message checked next on stderr.
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("zaten var")), qPrintable(again.err));

        cat.plant(QStringLiteral("Yeni"));
        cat.db().close(); // the restore refuses while anyone has it open
        // Arguments are restore BACKUP FOLDER: the backup holds only the first plant, while the
        // catalogue now has both.
        const KelvoraDbRun r = kelvoraDb({QStringLiteral("restore"), file, cat.dir()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // After the restore the catalogue holds only the backed-up plant.
        QCOMPARE(plants(cat.path()), QStringList{QStringLiteral("Eski")});
        const QString kept = cat.path() + QStringLiteral(".bak");
        QVERIFY2(r.out.contains(QStringLiteral("DATA.tnv.bak")), qPrintable(r.out));
        // The replaced catalogue, with both plants, is kept as DATA.tnv.bak, and the output names
        // that file.
        QCOMPARE(plants(kept), (QStringList{QStringLiteral("Eski"), QStringLiteral("Yeni")}));
    }

    void restoreRefusedWhileOpenElsewhere() {
        TestCatalogue cat(false);
        cat.plant(QStringLiteral("Açık"));
        const QString file = QDir(cat.dir()).filePath(QStringLiteral("yedek.tnv"));
        QCOMPARE(kelvoraDb({QStringLiteral("backup"), cat.dir(), file}).exitCode, 0);
        cat.plant(QStringLiteral("Sonra"));
        // This test process holds the catalogue open, as the program would.
        const KelvoraDbRun r = kelvoraDb({QStringLiteral("restore"), file, cat.dir()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("şu anda açık")), qPrintable(r.err));
        QCOMPARE(plants(cat.path()).size(), 2);
        // Both plants remain and no .bak was made, so nothing was moved before the refusal.
        QVERIFY(!QFile::exists(cat.path() + QStringLiteral(".bak")));
    }

    void damagedBackupIsRefused_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("said");
        // The first row is plain text with no SQLite header; its message must mention the file
        // header.
        QTest::newRow("not SQLite") << QByteArray("merhaba dünya, bu bir yedek değil") << "dosya başlığı";
        // The second row starts with the standard 16-byte SQLite header. The length is given
        // explicitly so the trailing NUL is kept. Three 4096-byte blocks of filler follow, so the
        // refusal has to come from beyond the header.
        QByteArray damaged("SQLite format 3\0", 16);
        damaged += QByteArray(4096 * 3, '\x5a');
        QTest::newRow("damaged") << damaged << "";
    }

    void damagedBackupIsRefused() {
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        TestCatalogue cat(false);
        cat.plant(QStringLiteral("Sağlam"));
        // Closing first means an open connection can't be why the restore is refused.
        cat.db().close();
        const QString file = QDir(cat.dir()).filePath(QStringLiteral("bozuk.tnv"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const KelvoraDbRun r = kelvoraDb({QStringLiteral("restore"), file, cat.dir()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // Either way the catalogue still holds its one plant.
        QCOMPARE(plants(cat.path()), QStringList{QStringLiteral("Sağlam")});
    }

    void serverFolderSaysSo() {
        TestCatalogue cat(false);
        // A Sunucu.ini with a [Sunucu] Baglanti entry marks the folder as a server catalogue's.
        QFile ini(QDir(cat.dir()).filePath(QStringLiteral("Sunucu.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Sunucu]\nBaglanti=service=kelvora\n");
        ini.close();
        for (const QStringList& args : {QStringList{QStringLiteral("backup"), cat.dir()},
                                        QStringList{QStringLiteral("restore"), cat.path(), cat.dir()}}) {
            const KelvoraDbRun r = kelvoraDb(args);
            QCOMPARE(r.exitCode, 1);
            // Both commands refuse with exit 1 and point to pg_dump.
            QVERIFY2(r.err.contains(QStringLiteral("pg_dump")), qPrintable(r.err));
        }
        // The backup refused before it created the folder for dated copies.
        QVERIFY(!QDir(cat.dir()).exists(QStringLiteral("Yedekler")));
    }

    void checkReportsTheHistory() {
        TestCatalogue cat(false);
        // The plant's Id ties every generated history row to this one record.
        const qint64 id = cat.plant(QStringLiteral("Nane"));
        {
            Connection c(QStringLiteral("w"), cat.path());
            c.open();
            QSqlQuery q(c.db());
            // Entries from two years ago beyond the newest 100 of one record go; the rest stays.
            QVERIFY(
                q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                      "i < 150) INSERT INTO Gecmis (Tablo, KayitId, Islem, Zaman, Alanlar) "
                                      "SELECT 'Bitkiler', %1, 'Degistir', '2024-01-01T00:00:00.000Z', '[]' "
                                      "FROM n")
                           .arg(id)));
        }
        const KelvoraDbRun r = kelvoraDb({QStringLiteral("check"), cat.dir()});
        QCOMPARE(r.exitCode, 0);
        // With 150 old entries for one record, the check must report 100 versions and 50 pruned.
        QVERIFY2(r.out.contains(QStringLiteral("Geçmiş: 100 sürüm")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("50 eski sürüm budandı")), qPrintable(r.out));
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestBackupCommand)
#include "test_backupcommand.moc"
