// The record-set pieces driven through the Backend interface alone, and record sets on connections opened
// as the program opens them: the same table of cases runs on every engine listed in engines() (SQLite, and
// PostgreSQL on a throwaway cluster), each on a fresh catalogue of its own. Nothing here reaches past
// Backend to an engine's own API.
#include "Backend.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "KeyQuery.h"
#include "PgCluster.h"
#include "RecordSet.h"
#include "RecordWriter.h"
#include "SaveConflict.h"
#include "Schema.h"
#include "ServerCatalogue.h"
#include "TestCatalogue.h"

#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {
// An empty catalogue on one engine, open for as long as the object lives; connect() opens another
// connection to it, as a second program would.
class EngineFixture {
public:
    virtual ~EngineFixture() = default;
    Backend& backend() { return connection_->backend(); }
    std::unique_ptr<Connection> connect() {
        auto c = std::make_unique<Connection>(QStringLiteral("backend-test"), catalogueFile());
        c->open();
        return c;
    }

protected:
    virtual QString catalogueFile() const = 0; // DATA.tnv, or where it would be beside Sunucu.ini
    void start() { connection_ = connect(); }

private:
    std::unique_ptr<Connection> connection_;
};

class SqliteFixture : public EngineFixture {
public:
    SqliteFixture() { start(); }

private:
    QString catalogueFile() const override { return catalogue_.path(); }
    TestCatalogue catalogue_;
};

// The program's way onto a server: a folder whose Sunucu.ini names a fresh server catalogue.
class PgFixture : public EngineFixture {
public:
    PgFixture() : catalogue_(false) {
        if (!catalogue_.ok())
            throw DatabaseError(catalogue_.error());
        start();
    }

private:
    QString catalogueFile() const override {
        return QDir(catalogue_.dir()).filePath(QStringLiteral("DATA.tnv"));
    }
    ServerCatalogue catalogue_;
};

struct Engine {
    QString name;
    std::function<std::unique_ptr<EngineFixture>()> make;
};

// The server engine joins where its programs are installed (its cluster starts at first use).
const QList<Engine>& engines() {
    static const QList<Engine> list = [] {
        QList<Engine> l{{QStringLiteral("sqlite"), [] { return std::make_unique<SqliteFixture>(); }}};
        if (PgCluster::binariesPresent())
            l.append({QStringLiteral("postgres"), [] { return std::make_unique<PgFixture>(); }});
        return l;
    }();
    return list;
}

std::unique_ptr<EngineFixture> openEngine(const QString& name) {
    for (const Engine& e : engines())
        if (e.name == name)
            return e.make();
    return nullptr;
}

const TableDef& plants() {
    return Schema::plants();
}

int field(const QString& name) {
    for (int i = 0; i < plants().fields.size(); ++i)
        if (plants().fields[i].name == name)
            return i;
    return -1;
}

// A plant in declared field order, as the writer takes it.
QVariantList plant(const QString& genelAdi, const QString& latinceAdi = {}) {
    QVariantList r;
    for (int i = 0; i < plants().fields.size(); ++i)
        r << QVariant();
    r[field(QStringLiteral("GenelAdi"))] = genelAdi;
    if (!latinceAdi.isNull())
        r[field(QStringLiteral("LatinceAdi"))] = latinceAdi;
    return r;
}

QString name(const QVariantList& record) {
    return record.value(field(QStringLiteral("GenelAdi"))).toString();
}

// The names of the whole result of query, read a page at a time in the given direction.
QStringList walk(KeyQuery& query, bool forward, int pageSize) {
    QStringList names;
    std::optional<KeyQuery::Key> last;
    for (;;) {
        const auto keys = query.page(forward, last ? &*last : nullptr, 0, pageSize);
        for (const auto& k : keys) {
            QVariantList record;
            if (!query.readRecord(k.id, record))
                return names << QStringLiteral("<missing %1>").arg(k.id);
            names << name(record);
        }
        if (keys.size() < size_t(pageSize))
            return names;
        last = keys.back();
    }
}

const QStringList Seed{QStringLiteral("Ihlamur"), QStringLiteral("Ada çayı"), QStringLiteral("İğde"),
                       QStringLiteral("adaçayı"), QStringLiteral("Çam"),      QStringLiteral("ısırgan"),
                       QStringLiteral("Ada çayı")};
} // namespace

class TestBackend : public QObject {
    Q_OBJECT

    // The engine column, first in every table; then one row per engine and case: "<engine>/<case>".
    static void engineColumn() { QTest::addColumn<QString>("engine"); }
    template <typename AddCases> static void perEngine(AddCases addCases) {
        for (const Engine& e : engines())
            addCases(e.name);
    }

private Q_SLOTS:
    void catalogue_data() {
        engineColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("someField");
        perEngine([](const QString& e) {
            QTest::newRow(qPrintable(e + "/plants"))
                << e << QStringLiteral("Bitkiler") << true << QStringLiteral("LatinceAdi");
            QTest::newRow(qPrintable(e + "/search keys"))
                << e << QStringLiteral("BitkilerArama") << true << QStringLiteral("GenelAdi");
            QTest::newRow(qPrintable(e + "/kept counts"))
                << e << QStringLiteral("Sayilar") << true << QStringLiteral("Sayi");
            QTest::newRow(qPrintable(e + "/no such table"))
                << e << QStringLiteral("Yok") << false << QString();
        });
    }
    void catalogue() {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(bool, present);
        QFETCH(QString, someField);
        auto f = openEngine(engine);
        Backend& b = f->backend();
        QCOMPARE(b.hasTable(table), present);
        const QStringList columns = b.columns(table);
        QCOMPARE(columns.isEmpty(), !present);
        if (present)
            QVERIFY2(columns.contains(someField, Qt::CaseInsensitive), qPrintable(columns.join(',')));
    }

    // The result of each query text: its size, its rows in order both ways and across page edges, each
    // key's rank, and a located row; over names that fold alike (Turkish i/ı, I/İ, ç) and one name twice.
    void keyQuery_data() {
        engineColumn();
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("expected");
        const QString all = QStringLiteral("SELECT * FROM Bitkiler");
        const QString byName = QStringLiteral("SELECT * FROM Bitkiler WHERE GenelAdi LIKE ? || '%'");
        perEngine([&](const QString& e) {
            QTest::newRow(qPrintable(e + "/whole table in Id order")) << e << all << QString() << Seed;
            QTest::newRow(qPrintable(e + "/prefix in folded order, equal names by Id"))
                << e << byName << QStringLiteral("ADA")
                << QStringList{QStringLiteral("Ada çayı"), QStringLiteral("Ada çayı"),
                               QStringLiteral("adaçayı")};
            QTest::newRow(qPrintable(e + "/dotted i is not dotless ı"))
                << e << byName << QStringLiteral("i") << QStringList{QStringLiteral("İğde")};
            QTest::newRow(qPrintable(e + "/capital I is dotless"))
                << e << byName << QStringLiteral("I")
                << QStringList{QStringLiteral("Ihlamur"), QStringLiteral("ısırgan")};
            QTest::newRow(qPrintable(e + "/longer prefix, counted on the index"))
                << e << byName << QStringLiteral("ada ç")
                << QStringList{QStringLiteral("Ada çayı"), QStringLiteral("Ada çayı")};
            QTest::newRow(qPrintable(e + "/wildcard taken literally"))
                << e << byName << QStringLiteral("%") << QStringList();
            QTest::newRow(qPrintable(e + "/no match"))
                << e << byName << QStringLiteral("zz") << QStringList();
        });
    }
    void keyQuery() {
        QFETCH(QString, engine);
        QFETCH(QString, text);
        QFETCH(QString, prefix);
        QFETCH(QStringList, expected);
        auto f = openEngine(engine);
        Backend& b = f->backend();
        RecordWriter writer(b, plants());
        for (const QString& n : Seed) {
            QVariantList p = plant(n);
            p[field(QStringLiteral("Resim"))] = QByteArray("\x89PNG\0\xff ") + n.toUtf8(); // bytes, NUL too
            p[field(QStringLiteral("Tarih"))] = QStringLiteral("2024-01-31 09:05:00");
            writer.insert(p);
        }

        KeyQuery query;
        QVERIFY2(query.understand(text), qPrintable(query.error()));
        query.prepare(b);
        // The open in one go (one statement on a server, where the first key's record comes along): the
        // same count and first keys as apart, and that record as read on its own, picture bytes and all.
        std::vector<KeyQuery::Key> opened;
        std::optional<QVariantList> first;
        QCOMPARE(query.startWithPage(prefix, 2, opened, first), qint64(expected.size()));
        const auto firstKeys = query.page(true, nullptr, 0, 2);
        QCOMPARE(opened.size(), firstKeys.size());
        for (size_t i = 0; i < opened.size(); ++i) {
            QCOMPARE(opened[i].id, firstKeys[i].id);
            QCOMPARE(opened[i].sort, firstKeys[i].sort);
        }
        QCOMPARE(first.has_value(), engine == QLatin1String("postgres") && !expected.isEmpty());
        if (first) {
            QVariantList alone;
            QVERIFY(query.readRecord(firstKeys[0].id, alone));
            QCOMPARE(*first, alone);
            QCOMPARE(name(*first), expected.value(0));
        }
        QCOMPARE(query.start(prefix), qint64(expected.size()));
        QCOMPARE(walk(query, true, 2), expected);
        QStringList backwards = expected;
        std::reverse(backwards.begin(), backwards.end());
        QCOMPARE(walk(query, false, 2), backwards);

        const auto keys = query.page(true, nullptr, 0, 100);
        for (size_t i = 0; i < keys.size(); ++i)
            QCOMPARE(query.rank(keys[i]), qint64(i));
        if (keys.size() > 1) { // skipping from a key lands where the whole result says
            const auto skipped = query.page(true, &keys[0], keys.size() - 2, 5);
            QCOMPARE(skipped.size(), size_t(1));
            QCOMPARE(skipped[0].id, keys.back().id);
        }
        KeyQuery::Key found;
        QCOMPARE(query.find(QStringLiteral("GenelAdi"), expected.value(0), found), !expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(found.id, keys[0].id);

        // Rows added after the result was fixed stay out of it until the next start.
        writer.insert(plant(expected.value(0, QStringLiteral("Ada")) + QStringLiteral(" yeni")));
        QCOMPARE(walk(query, true, 100), expected);
        QCOMPARE(query.start(prefix) - qint64(expected.size()),
                 qint64(prefix.isNull() || !expected.isEmpty() ? 1 : 0));
    }

    // Saves under the optimistic check: what another writer did since the read lands or is asked about,
    // and a refused save leaves no transaction open and nothing written.
    void writer_data() {
        engineColumn();
        QTest::addColumn<QString>("theirField");
        QTest::addColumn<QString>("myField");
        QTest::addColumn<int>("outcome"); // 0 saved, 1 conflict on the field, 2 record deleted
        perEngine([](const QString& e) {
            QTest::newRow(qPrintable(e + "/different fields both land"))
                << e << QStringLiteral("LatinceAdi") << QStringLiteral("GenelAdi") << 0;
            QTest::newRow(qPrintable(e + "/same field is a conflict"))
                << e << QStringLiteral("GenelAdi") << QStringLiteral("GenelAdi") << 1;
            QTest::newRow(qPrintable(e + "/deleted meanwhile"))
                << e << QString() << QStringLiteral("GenelAdi") << 2;
            QTest::newRow(qPrintable(e + "/nobody else"))
                << e << QStringLiteral("") << QStringLiteral("LatinceAdi") << 0;
        });
    }
    void writer() {
        QFETCH(QString, engine);
        QFETCH(QString, theirField);
        QFETCH(QString, myField);
        QFETCH(int, outcome);
        auto f = openEngine(engine);
        Backend& b = f->backend();
        RecordWriter writer(b, plants());
        const QVariantList read = writer.insert(plant(QStringLiteral("Nane"), QStringLiteral("Mentha")));
        const qint64 id = read.value(0).toLongLong();
        QVERIFY(id > 0);

        // The other writer, from the same read.
        if (outcome == 2) {
            writer.remove(id);
        } else if (!theirField.isEmpty()) {
            QVariantList theirs = read;
            theirs[field(theirField)] = QStringLiteral("Onların");
            writer.update(id, read, theirs);
        }
        QVariantList mine = read;
        mine[field(myField)] = QStringLiteral("Benim");
        QVariantList stored;
        try {
            stored = writer.update(id, read, mine);
            QCOMPARE(outcome, 0);
        } catch (const SaveConflict& c) {
            QCOMPARE(int(c.kind()),
                     outcome == 1 ? int(SaveConflict::Kind::Changed) : int(SaveConflict::Kind::Deleted));
            if (outcome == 1) {
                QCOMPARE(c.fields().size(), 1);
                QCOMPARE(c.fields()[0].theirs.toString(), QStringLiteral("Onların"));
                QCOMPARE(c.fields()[0].mine.toString(), QStringLiteral("Benim"));
            }
        }
        QVERIFY(!b.inTransaction());

        KeyQuery query;
        QVERIFY(query.understand(QStringLiteral("SELECT * FROM Bitkiler WHERE GenelAdi LIKE ? || '%'")));
        query.prepare(b);
        query.start(outcome == 0 && myField == QStringLiteral("GenelAdi") ? QStringLiteral("BEN")
                                                                          : QStringLiteral("o"));
        QVariantList now;
        const bool present = query.readRecord(id, now);
        QCOMPARE(present, outcome != 2);
        if (outcome == 0) {
            QCOMPARE(stored, now);
            QCOMPARE(now.value(field(myField)).toString(), QStringLiteral("Benim"));
            if (!theirField.isEmpty())
                QCOMPARE(now.value(field(theirField)).toString(), QStringLiteral("Onların"));
            // The derived search key followed the save, in the same transaction.
            const auto keys = query.page(true, nullptr, 0, 10);
            const bool renamed = myField == QStringLiteral("GenelAdi");
            QCOMPARE(keys.size(), size_t(renamed ? 1 : theirField == QStringLiteral("GenelAdi") ? 1 : 0));
        } else if (outcome == 1) {
            QCOMPARE(now.value(field(myField)).toString(), QStringLiteral("Onların"));
        }
    }

    // Two programs' record sets on one catalogue, each on its own connection: a save writes only the
    // changed fields; the other program's change to another field stays, one to the same field is asked
    // about (here answered "keep mine"), and a record deleted meanwhile is reported with the typing kept.
    void recordSets_data() {
        engineColumn();
        QTest::addColumn<QString>("theirField"); // empty: they delete the record
        QTest::addColumn<QString>("myField");
        QTest::addColumn<int>("asked"); // -1 not asked, else the SaveConflict::Kind asked about
        perEngine([](const QString& e) {
            QTest::newRow(qPrintable(e + "/different fields both land"))
                << e << QStringLiteral("LatinceAdi") << QStringLiteral("GenelAdi") << -1;
            QTest::newRow(qPrintable(e + "/same field asks"))
                << e << QStringLiteral("GenelAdi") << QStringLiteral("GenelAdi")
                << int(SaveConflict::Kind::Changed);
            QTest::newRow(qPrintable(e + "/deleted record reported"))
                << e << QString() << QStringLiteral("GenelAdi") << int(SaveConflict::Kind::Deleted);
        });
    }
    void recordSets() {
        QFETCH(QString, engine);
        QFETCH(QString, theirField);
        QFETCH(QString, myField);
        QFETCH(int, asked);
        auto f = openEngine(engine);
        const qint64 id = RecordWriter(f->backend(), plants())
                              .insert(plant(QStringLiteral("Nane"), QStringLiteral("Mentha")))
                              .value(0)
                              .toLongLong();
        struct Resolver : ConflictResolver {
            std::vector<SaveConflict> asked;
            Answer resolve(const RecordSet&, const SaveConflict& c) override {
                asked.push_back(c);
                return c.kind() == SaveConflict::Kind::Changed ? Answer::KeepMine : Answer::GoOnEditing;
            }
        } resolver;
        auto mineConnection = f->connect(), theirConnection = f->connect();
        RecordSet mine(*mineConnection), theirs(*theirConnection);
        for (RecordSet* rs : {&mine, &theirs}) {
            rs->setSql(QStringLiteral("SELECT * FROM Bitkiler"));
            rs->open();
        }
        mine.setConflictResolver(&resolver);
        mine.edit();
        mine.setValue(myField, QStringLiteral("Benim"));
        if (theirField.isEmpty()) {
            theirs.deleteRecord();
        } else {
            theirs.edit();
            theirs.setValue(theirField, QStringLiteral("Onların"));
            theirs.post();
        }
        if (asked == int(SaveConflict::Kind::Deleted))
            QVERIFY_THROWS_EXCEPTION(AbortError, mine.post()); // "go on editing": nothing written
        else
            mine.post();

        QCOMPARE(resolver.asked.size(), size_t(asked < 0 ? 0 : 1));
        QVariantList now;
        KeyQuery query;
        QVERIFY(query.understand(QStringLiteral("SELECT * FROM Bitkiler")));
        query.prepare(f->backend());
        query.start(QString());
        const bool present = query.readRecord(id, now);
        if (asked == int(SaveConflict::Kind::Deleted)) {
            QCOMPARE(int(resolver.asked[0].kind()), asked);
            QVERIFY(!present);
            QCOMPARE(mine.state(), DataSetState::Edit); // what was typed stays, to be saved anew
            QCOMPARE(mine.asString(myField), QStringLiteral("Benim"));
            mine.cancel();
            return;
        }
        QVERIFY(present);
        QCOMPARE(mine.state(), DataSetState::Browse);
        QCOMPARE(now.value(field(myField)).toString(), QStringLiteral("Benim"));
        if (theirField != myField)
            QCOMPARE(now.value(field(theirField)).toString(), QStringLiteral("Onların"));
        else {
            QCOMPARE(int(resolver.asked[0].kind()), asked);
            QCOMPARE(resolver.asked[0].fields().value(0).theirs.toString(), QStringLiteral("Onların"));
            QCOMPARE(resolver.asked[0].fields().value(0).mine.toString(), QStringLiteral("Benim"));
        }
        // The window shows the record as stored, the other program's change included.
        QCOMPARE(mine.asString(QStringLiteral("LatinceAdi")),
                 now.value(field(QStringLiteral("LatinceAdi"))).toString());
    }

    // A write refused inside its transaction rolls it back; reads share one snapshot until it ends.
    void transactions_data() {
        engineColumn();
        perEngine([](const QString& e) { QTest::newRow(qPrintable(e)) << e; });
    }
    void transactions() {
        QFETCH(QString, engine);
        auto f = openEngine(engine);
        Backend& b = f->backend();
        RecordWriter writer(b, plants());
        const QVariantList first = writer.insert(plant(QStringLiteral("Kekik")));
        const qint64 id = first.value(0).toLongLong();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, writer.reinsert(id, plant(QStringLiteral("Başka"))));
        QVERIFY(!b.inTransaction());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, writer.insert(plant(QString(300, QLatin1Char('x')))));
        QVERIFY(!b.inTransaction());
        {
            WriteTransaction t(b); // rolled back: never committed
            QVERIFY(b.inTransaction());
            const auto drop =
                b.prepare(QStringLiteral("DELETE FROM %1 WHERE Id = ?1").arg(b.quote(plants().name)));
            drop->bindInt(1, id);
            drop->run();
        }
        QVERIFY(!b.inTransaction());
        QVERIFY(b.beginRead());
        QVERIFY(b.inTransaction());
        QVERIFY(!b.beginRead()); // not nested
        KeyQuery query;
        QVERIFY(query.understand(QStringLiteral("SELECT * FROM Bitkiler")));
        query.prepare(b);
        QCOMPARE(query.start(QString()), qint64(1));
        b.endRead();
        QVERIFY(!b.inTransaction());
        QVariantList now;
        QVERIFY(query.readRecord(id, now));
        QCOMPARE(name(now), QStringLiteral("Kekik"));

        // A read sees one state from its first statement to its end, whatever another program writes
        // meanwhile; a read that ran nothing leaves nothing open; no write starts inside a read.
        auto other = f->connect();
        RecordWriter elsewhere(other->backend(), plants());
        QVERIFY(b.beginRead());
        b.endRead();
        QVERIFY(!b.inTransaction());
        QVERIFY(b.beginRead());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b.beginWrite());
        QCOMPARE(query.start(QString()), qint64(1));
        elsewhere.insert(plant(QStringLiteral("Adaçayı")));
        QCOMPARE(query.start(QString()), qint64(1));
        b.endRead();
        QCOMPARE(query.start(QString()), qint64(2));

        // Right after a read ends (on the server its COMMIT is still on the way), a write is not inside
        // it, and the next read starts a snapshot of its own.
        QVERIFY(b.beginRead());
        QCOMPARE(query.start(QString()), qint64(2));
        b.endRead();
        elsewhere.insert(plant(QStringLiteral("Biberiye")));
        {
            WriteTransaction t(b);
            const auto drop =
                b.prepare(QStringLiteral("DELETE FROM %1 WHERE Id = ?1").arg(b.quote(plants().name)));
            drop->bindInt(1, id);
            drop->run();
            t.commit();
        }
        QVERIFY(!b.inTransaction());
        QVERIFY(b.beginRead());
        QCOMPARE(query.start(QString()), qint64(2));
        QVERIFY(!query.readRecord(id, now));
        b.endRead();
    }
};

QTEST_GUILESS_MAIN(TestBackend)
#include "test_backend.moc"
