// Statements kept prepared by the SQLite backend: a statement taken again must behave as a fresh one (from
// its first row, no bindings left), keep no lock while it waits, and none may outlive the handle.
#include "SqliteBackend.h"
#include "StatementCache.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace {
struct Db {
    QTemporaryDir dir;
    sqlite3* handle = nullptr;
    explicit Db(const char* name = "k.db") {
        sqlite3_open(dir.filePath(QString::fromLatin1(name)).toUtf8().constData(), &handle);
        sqlite3_exec(handle,
                     "PRAGMA journal_mode=WAL; CREATE TABLE t (Id INTEGER PRIMARY KEY, Ad TEXT);"
                     "INSERT INTO t (Ad) VALUES ('a'), ('b'), ('c');",
                     nullptr, nullptr, nullptr);
    }
    ~Db() { sqlite3_close_v2(handle); }
};
} // namespace

class TestStatementCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Given back mid-way through its rows and with a value bound, then taken again: it starts at the
    // first row and the binding is gone (NULL), so a save never runs with another save's values.
    void takenAgainStartsAfresh() {
        Db db;
        SqliteBackend backend(db.handle);
        const QString sql = QStringLiteral("SELECT Ad FROM t WHERE Id >= coalesce(?1, 0) ORDER BY Id");
        {
            auto s = backend.prepare(sql);
            s->bindInt(1, 2);
            QVERIFY(s->step());
            QCOMPARE(s->column(0, true).toString(), QStringLiteral("b"));
        }
        QCOMPARE(backend.keptStatements(), 1);
        auto again = backend.prepare(sql);
        QCOMPARE(backend.keptStatements(), 0);
        QStringList rows;
        while (again->step())
            rows << again->column(0, true).toString();
        QCOMPARE(rows, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    }

    // Two users of one text at once get two statements; both are kept afterwards.
    void sameTextTwiceAtOnce() {
        Db db;
        SqliteBackend backend(db.handle);
        const QString sql = QStringLiteral("SELECT Ad FROM t ORDER BY Id");
        {
            auto a = backend.prepare(sql);
            auto b = backend.prepare(sql);
            QVERIFY(a->step());
            QVERIFY(b->step());
            QVERIFY(a->step());
            QCOMPARE(a->column(0, true).toString(), QStringLiteral("b"));
            QCOMPARE(b->column(0, true).toString(), QStringLiteral("a"));
        }
        QCOMPARE(backend.keptStatements(), 2);
    }

    // A kept statement holds no read: the schema can change (a table dropped needs no statement running)
    // and another connection can checkpoint the whole log.
    void keptStatementHoldsNoLock() {
        Db db;
        SqliteBackend backend(db.handle);
        {
            auto s = backend.prepare(QStringLiteral("SELECT Ad FROM t"));
            QVERIFY(s->step()); // left mid-way
        }
        QCOMPARE(sqlite3_exec(db.handle, "CREATE TABLE u (x); DROP TABLE u;", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3* other = nullptr;
        sqlite3_open(db.dir.filePath(QStringLiteral("k.db")).toUtf8().constData(), &other);
        int log = -1, done = -2;
        QCOMPARE(sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done),
                 SQLITE_OK);
        sqlite3_close(other);
    }

    // The backend finalizes what it keeps when it goes, so the handle closes (sqlite3_close, as the Qt
    // driver calls it, fails while any statement is left); a statement still held past the backend is
    // finalized by itself.
    void nothingOutlivesTheBackend() {
        QTemporaryDir dir;
        sqlite3* h = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("c.db")).toUtf8().constData(), &h);
        std::unique_ptr<BackendStatement> held;
        {
            SqliteBackend backend(h);
            for (int i = 0; i < StatementCache::MaxIdle + 10; ++i)
                backend.prepare(QStringLiteral("SELECT %1").arg(i));
            QCOMPARE(backend.keptStatements(), StatementCache::MaxIdle);
            held = backend.prepare(QStringLiteral("SELECT 1"));
        }
        held.reset();
        QCOMPARE(sqlite3_close(h), SQLITE_OK);
    }
};

QTEST_GUILESS_MAIN(TestStatementCache)
#include "test_statementcache.moc"
