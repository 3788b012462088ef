// Opening DATA.tnv: the file is never created or changed by a failed open, and every failure says what to do.
#include "Connection.h"
#include "DatabaseError.h"
#include "PasswordHash.h"
#include "RecordSet.h"
#include "SqliteStatement.h"
#include "TestCatalogue.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>
#include <thread>

namespace {
// SHA-256 of the whole file, compared before and after an open to prove not one byte changed; a
// file that cannot be opened hashes as empty.
QByteArray digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// QVERIFY here returns from this helper only, so a write failure is reported but the calling test
// goes on.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The bytes of a SQLite file (rollback journal, as most programs leave theirs) made by statements.
QByteArray sqliteFile(const QStringList& statements) {
    // The directory and the file are removed when this function returns, so the bytes are read
    // before then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.db"));
    {
        // A named connection so it cannot clash with others; it is removed only after the inner
        // block has destroyed every handle to it, as QSqlDatabase requires.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        db.open();
        // Statement results are not checked; the rows only need to produce a plausible file.
        for (const QString& s : statements)
            QSqlQuery(db).exec(s);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // SQLite creates a missing file on open by default; Connection must refuse instead and leave
    // no file behind.
    void missingFileIsNotCreated() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DATA.tnv"));
        Connection c(QStringLiteral("ADOConnection1"), path);
        try {
            c.open();
            QFAIL("opened a missing file");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("bulunamadı")), qPrintable(e.message()));
            // The message names the command that creates a catalogue.
            QVERIFY(e.message().contains(QStringLiteral("kelvora-db init")));
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY(!c.isOpen());
    }

    void badFilesAreRefusedUntouched_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        // A zeroed page carrying a Jet signature text, which should be sent to the import command.
        QByteArray jet(4096, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("jet") << jet << "kelvora-db import-jet";
        QTest::newRow("text") << QByteArray("merhaba dünya, bu bir veritabanı değil\n")
                              << "Kelvora veritabanı değil";
        // A zero-length file is refused like any other non-database.
        QTest::newRow("empty") << QByteArray() << "Kelvora veritabanı değil";
        // A SQLite header magic followed by filler bytes in the rest of the 100-byte header, so
        // the file looks like SQLite but cannot be read.
        QByteArray truncated("SQLite format 3\0", 16);
        truncated.append(QByteArray(84, '\x01'));
        QTest::newRow("damaged sqlite") << truncated << "okunamadı";
        // A sound SQLite file whose tables are not a catalogue's.
        QTest::newRow("another program's sqlite")
            << sqliteFile({QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"),
                           QStringLiteral("INSERT INTO notes (text) VALUES ('alışveriş')")})
            << "Kelvora kataloğu değil";
        // A sound SQLite file with no tables left at all.
        QTest::newRow("sqlite without tables")
            << sqliteFile({QStringLiteral("CREATE TABLE t (x)"), QStringLiteral("DROP TABLE t")})
            << "Kelvora kataloğu değil";
    }

    void badFilesAreRefusedUntouched() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DATA.tnv"));
        write(path, bytes);
        const QByteArray before = digest(path);
        Connection c(QStringLiteral("ADOConnection1"), path);
        try {
            c.open();
            QFAIL("opened a bad file");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
        QCOMPARE(digest(path), before);
        // No sidecar file may appear; opening in WAL or rollback mode would leave one.
        for (const char* beside : {"-wal", "-shm", "-journal"})
            QVERIFY(!QFile::exists(path + QLatin1String(beside)));
    }

    void opensInWal() {
        TestCatalogue cat(false);
        Connection c(QStringLiteral("ADOConnection1"), cat.path());
        c.open();
        QVERIFY(c.isOpen());
        QVERIFY(c.handle());
        QSqlQuery q(c.db());
        // The mode is read straight from the engine, independently of Connection's own report
        // below.
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        // Releases the result before the connection is queried again.
        q.finish();
        QCOMPARE(c.journalMode(), QStringLiteral("wal"));
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL: the WAL is synced at every commit
    }

    // Record sets closed first, then the connection, as a program shuts down: the engine's connection
    // closes with it and takes its log along. A statement a closed record set kept would hold it open,
    // its file handles and -wal file with it, until the program ended.
    void closingAfterTheRecordSetsClosesTheFile() {
        TestCatalogue cat(false);
        cat.plant(QStringLiteral("Papatya"));
        cat.plant(QStringLiteral("Kekik"));
        cat.db().close(); // the fixture's own connection would keep the log
        // Canonical path, because the /proc link targets compared below are resolved paths.
        const QString path = QFileInfo(cat.path()).canonicalFilePath();
        // Counts this process's open descriptors whose target starts with the file's path, which
        // takes in the -wal and -shm sidecars too; this relies on Linux /proc.
        const auto handles = [&] {
            int n = 0;
            for (const QString& fd : QDir(QStringLiteral("/proc/self/fd"))
                                         .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                n += QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd).startsWith(path);
            return n;
        };
        Connection c(QStringLiteral("ADOConnection1"), path);
        RecordSet rs(c);
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs.open();
        rs.next();
        QVERIFY(handles() > 0);
        // While open in WAL the log file exists beside the catalogue.
        QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
        rs.close();
        c.close();
        QCOMPARE(handles(), 0);
        // The last connection closing removes the log.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        rs.open(); // and both open again as before
        rs.next();
        // Open puts the cursor on the first record, so next reaches the second one planted.
        QCOMPARE(rs.asString(QStringLiteral("GenelAdi")), QStringLiteral("Kekik"));
        // A record set left open when the connection closes: the file closes all the same, and the record
        // set's next read says the catalogue is closed.
        c.close();
        QCOMPARE(handles(), 0);
        // Any read after the connection closed must fail with a DatabaseError rather than touch a
        // closed handle.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rs.prior());
    }

    // Stored hashes come from a file anyone may have edited: absurd costs are refused, not computed.
    void hashCosts_data() {
        // Each row gives a stored hash, whether verify must refuse it, and whether it should be
        // renewed.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("renew");
        // A fixed salt and hash after the parameters, so rows differ only in their cost fields.
        const QString tail =
            QStringLiteral("$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g");
        QTest::newRow("today's cost") << PasswordHash::hash(QStringLiteral("p")) << false << false;
        // Argon2 memory is given in KiB: 4194304 KiB is 4 GiB.
        QTest::newRow("4 GiB") << QStringLiteral("$argon2id$v=19$m=4194304,t=2,p=1") + tail << true << false;
        QTest::newRow("1000 passes") << QStringLiteral("$argon2id$v=19$m=65536,t=1000,p=1") + tail << true
                                     << false;
        QTest::newRow("8 lanes") << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=8") + tail << true << false;
        // A count too large for any integer type must be refused, not wrapped round into a small
        // value.
        QTest::newRow("digits beyond any integer")
            << QStringLiteral("$argon2id$v=19$m=999999999999,t=2,p=1") + tail << true << false;
        // Costs below today's are verified, not refused, but flagged for renewal.
        QTest::newRow("lower memory")
            << QStringLiteral("$argon2id$v=19$m=8192,t=2,p=1") + tail << false << true;
        QTest::newRow("fewer passes")
            << QStringLiteral("$argon2id$v=19$m=65536,t=1,p=1") + tail << false << true;
    }

    void hashCosts() {
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        QFETCH(bool, renew);
        // A refusal must come within a second, showing the costly hash was never started.
        QElapsedTimer t;
        t.start();
        try {
            // The wrong password "x": for accepted costs verify simply returns without throwing.
            PasswordHash::verify(stored, QStringLiteral("x"));
            QVERIFY(!refused);
        } catch (const DatabaseError& e) {
            QVERIFY(refused);
            QVERIFY2(e.message().contains(QStringLiteral("kelvora-db user passwd")), qPrintable(e.message()));
        }
        if (refused)
            QVERIFY(t.elapsed() < 1000);
        // Renewal is checked on every row, refused ones included.
        QCOMPARE(PasswordHash::needsRenewal(stored), renew);
    }

    // Another program (a second connection on its own thread) holds the write lock for a while: a write
    // waits for it in short steps, calling the busy hook between them, and then goes through.
    void aWriteWaitsForTheLockInSteps() {
        TestCatalogue cat(false);
        Connection c(QStringLiteral("ADOConnection1"), cat.path());
        c.open();
        // Set by the other thread once it holds the lock, so the main thread's write surely meets
        // it.
        std::atomic<bool> locked = false;
        std::thread other([&] {
            sqlite3* db = nullptr;
            sqlite3_open(cat.path().toUtf8().constData(), &db);
            // BEGIN IMMEDIATE takes the write lock at once, without waiting for a write.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        // Spins until the lock is held, so the timing below starts with the lock already taken.
        while (!locked)
            std::this_thread::yield();
        QList<int> waited;
        bool flagged = true;
        // Called once per waiting step with a millisecond count; the test keeps every value for
        // the checks below.
        Connection::setBusyHook([&](int ms) {
            waited << ms;
            // Stays true only if the connection reported waiting in every single call.
            flagged = flagged && c.waitingForLock();
        });
        QElapsedTimer t;
        t.start();
        try {
            // A direct write on the engine handle; a failure is only warned about, and the count
            // check then fails.
            SqliteStatement::exec(c.handle(), "INSERT INTO Kullanici (\"User\") VALUES ('bekleyen')");
        } catch (const DatabaseError& e) {
            QWARN(qPrintable(e.message()));
        }
        const qint64 took = t.elapsed();
        other.join();
        // The hook is reset so nothing later calls a lambda whose captured locals are gone.
        Connection::setBusyHook({});
        QCOMPARE(cat.count(QStringLiteral("Kullanici")), 1);
        // The lock is held 400 ms after it was seen taken, so the write must have waited at least
        // 300 ms.
        QVERIFY2(took >= 300, qPrintable(QString::number(took)));
        // Steps of BusyStepMs, so a hook that repaints runs several times a second; never re-entered.
        QVERIFY2(waited.size() >= 300 / (2 * Connection::BusyStepMs),
                 qPrintable(QString::number(waited.size())));
        // The reported values never go backwards.
        QVERIFY(std::is_sorted(waited.begin(), waited.end()));
        QVERIFY(flagged); // the connection says it must not be used while its hook runs
        // The waiting flag is cleared once the write has gone through.
        QVERIFY(!c.waitingForLock());
    }

    void passwords_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // Hashed once, so all the rows check against the same salted value.
        const QString h = PasswordHash::hash(QStringLiteral("Şifre123"));
        QTest::newRow("right") << h << "Şifre123" << true;
        QTest::newRow("case differs") << h << "şifre123" << false;
        QTest::newRow("prefix") << h << "Şifre12" << false;
        QTest::newRow("empty typed") << h << "" << false;
        // An empty stored value means no password: only an empty entry is accepted.
        QTest::newRow("no password, empty typed") << ""
                                                  << "" << true;
        QTest::newRow("no password, something typed") << ""
                                                      << "x" << false;
        // A stored value not in hash form is never compared as plain text.
        QTest::newRow("clear text stored never matches") << "Şifre123"
                                                         << "Şifre123" << false;
    }

    void passwords() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QCOMPARE(PasswordHash::verify(stored, typed), accepted);
    }

    void hashesAreSaltedAndFit() {
        const QString a = PasswordHash::hash(QStringLiteral("parola"));
        const QString b = PasswordHash::hash(QStringLiteral("parola"));
        // A fresh salt each time makes two hashes of one password differ.
        QVERIFY(a != b);
        QVERIFY(!a.contains(QStringLiteral("parola")));
        QVERIFY(a.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(a.size() <= 128);
        // An empty password hashes to an empty string, the "no password" value that passwords
        // accepts with an empty entry.
        QVERIFY(PasswordHash::hash(QString()).isEmpty());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestConnection)
#include "test_connection.moc"
