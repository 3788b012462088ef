// The PostgreSQL backend on a real throwaway server: statements and values travel unchanged, names read
// as in DATA.tnv from psql, the kept counts follow every write, a second writer's change is seen by the
// optimistic check, and a lost or missing server gives a Turkish message and recovers.
#include "DatabaseError.h"
#include "PgBackend.h"
#include "PgCluster.h"
#include "PgSchema.h"
#include "Schema.h"
#include "TurkishText.h"

#include <QElapsedTimer>
#include <QtTest>
#include <thread>

namespace {
QByteArray everyByte() {
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b + QByteArray(3, '\0');
}

std::unique_ptr<PgBackend> connectTo(const QString& conninfo) {
    auto b = std::make_unique<PgBackend>(conninfo);
    b->open();
    return b;
}

qint64 scalar(Backend& b, const QString& sql) {
    auto s = b.prepare(sql);
    return s->step() ? s->columnInt(0) : -1;
}

QString scalarText(Backend& b, const QString& sql) {
    auto s = b.prepare(sql);
    return s->step() ? s->column(0, true).toString() : QString();
}

// A plant written as every writer writes one: the record, then its search keys.
qint64 addPlant(Backend& b, const QString& name, const QString& latin = {}) {
    auto s =
        b.prepare(QStringLiteral("INSERT INTO Bitkiler (GenelAdi, LatinceAdi) VALUES (?, ?) RETURNING Id"));
    s->bindText(1, name);
    s->bindText(2, latin);
    s->step();
    const qint64 id = s->columnInt(0);
    auto k = b.prepare(QStringLiteral(
        "INSERT INTO BitkilerArama (Id, GenelAdi, LatinceAdi, YerelAdi) VALUES (?1, ?2, ?3, '') ON "
        "CONFLICT (Id) DO UPDATE SET GenelAdi = excluded.GenelAdi, LatinceAdi = excluded.LatinceAdi"));
    k->bindInt(1, id);
    k->bindText(2, TurkishText::searchKey(name));
    k->bindText(3, TurkishText::searchKey(latin));
    k->run();
    return id;
}
} // namespace

class TestPgBackend : public QObject {
    Q_OBJECT

    QString catalogue; // a database holding an empty catalogue, shared by the cases that only add to it

private Q_SLOTS:
    void initTestCase() {
        KELVORA_REQUIRE_PG();
        catalogue = PgCluster::shared().freshDatabase();
        QVERIFY2(!catalogue.isEmpty(), qPrintable(PgCluster::shared().error()));
        auto b = connectTo(catalogue);
        PgSchema::create(*b);
    }

    void translatesParameters_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("server");
        QTest::newRow("numbered") << "a = ?1 AND b = ?2"
                                  << "a = $1 AND b = $2";
        QTest::newRow("bare") << "VALUES (?, ?, ?)"
                              << "VALUES ($1, $2, $3)";
        QTest::newRow("bare after numbered") << "?3 = x OR ? = y"
                                             << "$3 = x OR $4 = y";
        QTest::newRow("repeated") << "?1 + ?1"
                                  << "$1 + $1";
        QTest::newRow("in text") << "x = '?' AND y = ?"
                                 << "x = '?' AND y = $1";
        QTest::newRow("doubled quote") << "x = 'it''s ?1' AND ?"
                                       << "x = 'it''s ?1' AND $1";
        QTest::newRow("in a name") << "\"a?\" = ?2"
                                   << "\"a?\" = $2";
        QTest::newRow("cast") << "CAST(?12 AS text)"
                              << "CAST($12 AS text)";
    }
    void translatesParameters() {
        QFETCH(QString, sql);
        QFETCH(QString, server);
        QCOMPARE(PgBackend::translate(sql), server);
    }

    void quotesOnlyWhereNeeded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("mixed case") << "GenelAdi"
                                    << "geneladi";
        QTest::newRow("reserved") << "User"
                                  << "\"user\"";
        QTest::newRow("not reserved") << "Date"
                                      << "date";
        QTest::newRow("underscore") << "Sayilar_BitkilerArama"
                                    << "sayilar_bitkilerarama";
        QTest::newRow("not plain") << "Genel Adı"
                                   << "\"genel adı\"";
    }
    void quotesOnlyWhereNeeded() {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(PgBackend(QString()).quote(name), quoted);
    }

    // Each kind of value comes back as it went in: pictures byte for byte, NULL apart from empty.
    void valuesRoundTrip_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("read"); // as read when not asked for text
        QTest::newRow("int8") << "bigint" << QVariant(qlonglong(-9007199254740993LL))
                              << QVariant(qlonglong(-9007199254740993LL));
        QTest::newRow("text") << "text" << QVariant(QStringLiteral("Isırgan İĞNE ğüşöç 🌿"))
                              << QVariant(QStringLiteral("Isırgan İĞNE ğüşöç 🌿"));
        QTest::newRow("empty text") << "text" << QVariant(QString("")) << QVariant(QString(""));
        QTest::newRow("varchar") << "varchar(5)" << QVariant(QStringLiteral("çiçek"))
                                 << QVariant(QStringLiteral("çiçek"));
        QTest::newRow("timestamp") << "timestamp(0)" << QVariant(QStringLiteral("2024-01-31 09:05:07"))
                                   << QVariant(QStringLiteral("2024-01-31 09:05:07"));
        QTest::newRow("timestamp from date")
            << "timestamp(0)" << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)))
            << QVariant(QStringLiteral("1999-12-31 23:59:59"));
        QTest::newRow("every byte") << "bytea" << QVariant(everyByte()) << QVariant(everyByte());
        QTest::newRow("empty picture")
            << "bytea" << QVariant(QByteArray("", 0)) << QVariant(QByteArray("", 0));
        QTest::newRow("null text") << "text" << QVariant() << QVariant();
        QTest::newRow("null picture") << "bytea" << QVariant() << QVariant();
    }
    void valuesRoundTrip() {
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        QFETCH(QVariant, read);
        auto b = connectTo(catalogue);
        b->exec(QStringLiteral("CREATE TEMPORARY TABLE v (id bigint, x %1, y bigint)").arg(type));
        auto ins = b->prepare(QStringLiteral("INSERT INTO v VALUES (1, ?, ?)"));
        ins->bind(1, value);
        ins->bindInt(2, 7);
        ins->run();
        auto s = b->prepare(QStringLiteral("SELECT x, y, id FROM v"));
        QVERIFY(s->step());
        const QVariant got = s->column(0, false);
        QCOMPARE(got.isValid(), read.isValid());
        if (read.isValid()) {
            QCOMPARE(got.typeId(), read.typeId());
            QCOMPARE(got, read);
        }
        // Whether the result came as text or binary (a bytea column in it), the other columns read alike.
        QCOMPARE(s->columnInt(1), 7);
        QCOMPARE(s->column(1, true).toString(), QStringLiteral("7"));
        QVERIFY(!s->step());
        // The value bound again finds its row: the condition the writer's check uses.
        auto h = b->prepare(
            QStringLiteral("SELECT count(*) FROM v WHERE %1").arg(b->holds("x", type == "bytea", 1)));
        h->bind(1, type == "bytea" ? value : QVariant(read.isValid() ? read.toString() : QString()));
        if (!read.isValid())
            h->bind(1, QVariant());
        QVERIFY(h->step());
        QCOMPARE(h->columnInt(0), 1);
    }

    void psqlReadsTheCatalogueNames() {
        auto b = connectTo(catalogue);
        b->exec(QStringLiteral("SELECT GenelAdi, LatinceAdi, Resim FROM Bitkiler"));
        b->exec(QStringLiteral("SELECT Id, \"user\", Pass FROM Kullanici"));
        for (const TableDef* t : Schema::tables()) {
            QStringList declared;
            for (const FieldDef& f : t->fields)
                declared << f.name;
            QCOMPARE(b->columns(t->name), declared);
            QVERIFY(b->hasTable(t->name));
        }
        QVERIFY(!b->hasTable(QStringLiteral("Yok")));
        QVERIFY(b->columns(QStringLiteral("Yok")).isEmpty());
        QVERIFY(PgSchema::isCatalogue(*b));
    }

    void createRefusesADatabaseWithACatalogue() {
        auto b = connectTo(catalogue);
        try {
            PgSchema::create(*b);
            QFAIL("created over an existing catalogue");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("zaten var")), qPrintable(e.message()));
        }
        QVERIFY(!b->inTransaction());
    }

    // Rows and one- and two-letter prefixes are counted on every insert, key change and delete, by
    // whoever writes: here plain SQL, as psql would.
    void countsFollowEveryWrite() {
        const QString db = PgCluster::shared().freshDatabase();
        auto b = connectTo(db);
        PgSchema::create(*b);
        const qint64 a = addPlant(*b, QStringLiteral("Isırgan"), QStringLiteral("Urtica"));
        addPlant(*b, QStringLiteral("İğde"), QStringLiteral("Elaeagnus"));
        addPlant(*b, QStringLiteral("ıhlamur"));
        const qint64 d = addPlant(*b, QStringLiteral("Ihlamur Çiçeği"));
        auto count = [&](const QString& field, const QString& prefix) {
            auto s = b->prepare(
                QStringLiteral("SELECT coalesce(sum(Sayi), 0) FROM Sayilar WHERE Tablo = 'Bitkiler' "
                               "AND Alan = ? AND Onek = ?"));
            s->bindText(1, field);
            s->bindText(2, TurkishText::searchKey(prefix)); // a key's prefix is the prefix's key
            return s->step() ? s->columnInt(0) : -1;
        };
        QCOMPARE(count(QString(), QString()), 4);
        QCOMPARE(count(QStringLiteral("GenelAdi"), QStringLiteral("ı")), 3);
        QCOMPARE(count(QStringLiteral("GenelAdi"), QStringLiteral("ıh")), 2);
        QCOMPARE(count(QStringLiteral("GenelAdi"), QStringLiteral("i")), 1);
        QCOMPARE(count(QStringLiteral("LatinceAdi"), QStringLiteral("u")), 1);
        // A renamed key moves its prefixes; an unchanged key in the same row leaves its own alone.
        addPlant(*b, QStringLiteral("Üzerlik"), QStringLiteral("Urtica"));
        auto rename = b->prepare(QStringLiteral("UPDATE BitkilerArama SET GenelAdi = ? WHERE Id = ?"));
        rename->bindText(1, TurkishText::searchKey(QStringLiteral("üzerlik")));
        rename->bindInt(2, a);
        rename->run();
        QCOMPARE(count(QStringLiteral("GenelAdi"), QStringLiteral("ı")), 2);
        QCOMPARE(count(QStringLiteral("GenelAdi"), QStringLiteral("üz")), 2);
        QCOMPARE(count(QStringLiteral("LatinceAdi"), QStringLiteral("ur")), 2);
        // Deleting the record takes its keys and their counts with it.
        b->exec(QStringLiteral("DELETE FROM Bitkiler WHERE Id = %1").arg(d));
        QCOMPARE(scalar(*b, QStringLiteral("SELECT count(*) FROM BitkilerArama")), 4);
        QCOMPARE(count(QString(), QString()), 4);
        QCOMPARE(count(QStringLiteral("GenelAdi"), QStringLiteral("ıh")), 1);
        QVERIFY(PgSchema::countsSound(*b));
        // A count put wrong is found, and a recount mends it.
        auto spoil = b->prepare(QStringLiteral("UPDATE Sayilar SET Sayi = 9 WHERE Onek = ?"));
        spoil->bindText(1, TurkishText::searchKey(QStringLiteral("üz")));
        spoil->run();
        QVERIFY(!PgSchema::countsSound(*b));
        PgSchema::recount(*b);
        QVERIFY(PgSchema::countsSound(*b));
        QCOMPARE(count(QStringLiteral("GenelAdi"), QStringLiteral("üz")), 2);
    }

    // Search keys sort byte for byte as in DATA.tnv, whatever the server's own collation, and a prefix
    // range uses the key index.
    void keysSortAsInDataTnv() {
        const QString db = PgCluster::shared().freshDatabase();
        auto b = connectTo(db);
        PgSchema::create(*b);
        const QStringList names{QStringLiteral("zeytin"), QStringLiteral("çam"),  QStringLiteral("Zerdali"),
                                QStringLiteral("ardıç"),  QStringLiteral("Üzüm"), QStringLiteral("ısırgan"),
                                QStringLiteral("ılgın"),  QStringLiteral("iğde")};
        for (const QString& n : names)
            addPlant(*b, n);
        QStringList folded;
        for (const QString& n : names)
            folded << TurkishText::searchKey(n);
        std::sort(folded.begin(), folded.end(),
                  [](const QString& x, const QString& y) { return x.toUtf8() < y.toUtf8(); });
        auto s = b->prepare(QStringLiteral("SELECT GenelAdi FROM BitkilerArama ORDER BY GenelAdi, Id"));
        QStringList got;
        while (s->step())
            got << s->column(0, true).toString();
        QCOMPARE(got, folded);
        // In the Turkish alphabet's order: ç after c, ı before i, ü after u.
        QCOMPARE(got.first(), TurkishText::searchKey(QStringLiteral("ardıç")));
        QCOMPARE(got.indexOf(TurkishText::searchKey(QStringLiteral("ılgın"))) + 1,
                 got.indexOf(TurkishText::searchKey(QStringLiteral("ısırgan"))));
        b->exec(QStringLiteral("SET enable_seqscan = off"));
        auto plan = b->prepare(QStringLiteral("EXPLAIN SELECT Id FROM BitkilerArama WHERE GenelAdi >= ?1 AND "
                                              "GenelAdi < ?2 ORDER BY GenelAdi, Id"));
        plan->bindText(1, TurkishText::searchKey(QStringLiteral("ı")));
        plan->bindText(2, TurkishText::prefixUpperBound(TurkishText::searchKey(QStringLiteral("ı"))));
        QString text;
        while (plan->step())
            text += plan->column(0, true).toString();
        QVERIFY2(text.contains(QStringLiteral("bitkilerarama_geneladi")), qPrintable(text));
    }

    // Ids given by a copy are kept, and new records are numbered after them.
    void copiedIdsAreKept() {
        const QString db = PgCluster::shared().freshDatabase();
        auto b = connectTo(db);
        PgSchema::create(*b);
        b->exec(QStringLiteral("INSERT INTO Hastalik (Id, GenelAdi) VALUES (41, 'Grip'), (7, 'Nezle')"));
        PgSchema::setIdentities(*b);
        QCOMPARE(
            scalar(*b, QStringLiteral("INSERT INTO Hastalik (GenelAdi) VALUES ('Öksürük') RETURNING Id")),
            42);
        QCOMPARE(scalar(*b, QStringLiteral("INSERT INTO Kullanici (\"user\") VALUES ('ayşe') RETURNING Id")),
                 1);
    }

    // The writer's check in its UPDATE sees a change committed by another writer, also one committed
    // while the UPDATE waited for the row: under read committed the waiting UPDATE re-reads the row.
    void optimisticCheckSeesTheOtherWriter() {
        auto first = connectTo(catalogue);
        auto second = connectTo(catalogue);
        const qint64 id = addPlant(*first, QStringLiteral("Adaçayı"));
        const QString update =
            QStringLiteral("UPDATE Bitkiler SET Notlar = ?1 WHERE Id = ?2 AND %1 RETURNING Id")
                .arg(first->holds("Notlar", false, 3));
        auto save = [&](Backend& b, const QString& mine, const QVariant& read) {
            auto s = b.prepare(update);
            s->bindText(1, mine);
            s->bindInt(2, id);
            s->bind(3, read);
            return s->step();
        };
        first->beginWrite();
        QVERIFY(save(*first, QStringLiteral("birinci"), QVariant()));
        bool secondLanded = true;
        std::thread waiting([&] {
            second->beginWrite();
            secondLanded = save(*second, QStringLiteral("ikinci"), QVariant()); // waits for the row lock
            second->commit();
        });
        QTest::qWait(300); // the second UPDATE is now waiting for the first writer's row lock
        first->commit();
        waiting.join();
        QVERIFY2(!secondLanded, "the second writer overwrote a change it never read");
        auto s = first->prepare(QStringLiteral("SELECT Notlar FROM Bitkiler WHERE Id = ?"));
        s->bindInt(1, id);
        QVERIFY(s->step());
        QCOMPARE(s->column(0, true).toString(), QStringLiteral("birinci"));
        // Read anew, the second writer's check matches.
        second->beginWrite();
        QVERIFY(save(*second, QStringLiteral("ikinci"), QStringLiteral("birinci")));
        second->commit();
    }

    // A row held by a transaction left open elsewhere (here a second connection; in life a psql session or
    // a desk gone quiet mid-save) makes a save give up with a message, not wait for ever; once the row is
    // free the same save lands.
    void lockWaitIsBounded() {
        QCOMPARE(scalarText(*connectTo(catalogue), QStringLiteral("SHOW lock_timeout")),
                 QStringLiteral("%1s").arg(PgBackend::LockTimeoutSeconds));
        auto holder = connectTo(catalogue);
        auto waiter = connectTo(catalogue + QStringLiteral(" options='-c lock_timeout=300ms'"));
        const qint64 id = addPlant(*holder, QStringLiteral("Kekik"));
        const QString update = QStringLiteral("UPDATE Bitkiler SET Notlar = ?1 WHERE Id = ?2 RETURNING Id");
        auto save = [&](Backend& b, const QString& notes) {
            auto s = b.prepare(update);
            s->bindText(1, notes);
            s->bindInt(2, id);
            return s->step();
        };
        holder->beginWrite();
        QVERIFY(save(*holder, QStringLiteral("tutan")));
        QElapsedTimer waited;
        waited.start();
        waiter->beginWrite();
        try {
            save(*waiter, QStringLiteral("bekleyen"));
            QFAIL("the save went through a row another transaction holds");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("kilitli")), qPrintable(e.message()));
        }
        waiter->rollback();
        QVERIFY2(waited.elapsed() < 5000, "the save waited far beyond its lock timeout");
        holder->commit();
        waiter->beginWrite();
        QVERIFY(save(*waiter, QStringLiteral("bekleyen")));
        waiter->commit();
        QCOMPARE(scalarText(*holder, QStringLiteral("SELECT Notlar FROM Bitkiler WHERE Id = %1").arg(id)),
                 QStringLiteral("bekleyen"));
    }

    void unreachableServerIsNamed() {
        PgBackend b(QStringLiteral("host=127.0.0.1 port=1 dbname=kelvora user=kelvora connect_timeout=5"));
        try {
            b.open();
            QFAIL("connected to a closed port");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("bağlanılamadı: 127.0.0.1:1")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("denetleyin")), qPrintable(e.message()));
            QVERIFY(!e.details().isEmpty()); // libpq's own words, for the details line
        }
        QVERIFY(!b.isOpen());
    }

    // Numbers may be left out, as SQLite allows; a dollar and digits inside quoted text are no parameter.
    void parameterGapsAndDollarsInText() {
        auto b = connectTo(catalogue);
        auto s = b->prepare(QStringLiteral("SELECT ?3::text || '$2 $9' || ?1::text"));
        s->bindText(1, QStringLiteral("b"));
        s->bindText(3, QStringLiteral("a"));
        QVERIFY(s->step());
        QCOMPARE(s->column(0, true).toString(), QStringLiteral("a$2 $9b"));
    }

    // A password comes from libpq's own sources or from the prompt, and never shows in a message.
    void passwordFromPgpassOrPrompt_data() {
        QTest::addColumn<QString>("pgpass"); // PGPASSFILE's line, or none
        QTest::addColumn<QStringList>(
            "answers"); // the prompt's answers in turn ("-": cancel); none: no prompt
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QString>("says"); // in the message when it does not
        const QString right = PgCluster::shared().password();
        QTest::newRow("no password anywhere") << QString() << QStringList() << false << "~/.pgpass";
        QTest::newRow("from PGPASSFILE")
            << QStringLiteral("127.0.0.1:*:*:kelvora_parola:") + right << QStringList() << true << QString();
        QTest::newRow("from the prompt") << QString() << QStringList{right} << true << QString();
        QTest::newRow("wrong in the prompt")
            << QString() << QStringList{QStringLiteral("yanlis")} << false << "parolanın doğru";
        QTest::newRow("prompt cancelled")
            << QString() << QStringList{QStringLiteral("-")} << false << QString();
    }
    void passwordFromPgpassOrPrompt() {
        QFETCH(QString, pgpass);
        QFETCH(QStringList, answers);
        QFETCH(bool, connects);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pgpass"));
        if (!pgpass.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pgpass.toUtf8() + '\n');
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner); // libpq ignores a file others can read
        }
        qputenv("PGPASSFILE", file.toLocal8Bit()); // never the tester's own ~/.pgpass
        QStringList asked;
        const bool prompting = !answers.isEmpty();
        if (prompting)
            PgBackend::setPasswordPrompt(
                [&](const QString& server, const QString& user) -> std::optional<QString> {
                    asked << server + QLatin1Char(' ') + user;
                    const QString a = answers.takeFirst();
                    return a == QLatin1String("-") ? std::nullopt : std::optional<QString>(a);
                });
        const QString conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=%2")
                                     .arg(PgCluster::shared().port())
                                     .arg(PgCluster::shared().passwordUser());
        PgBackend b(conninfo);
        bool opened = false;
        QString message;
        try {
            b.open();
            opened = true;
        } catch (const AbortError&) {
            message = QStringLiteral("<cancelled>");
        } catch (const DatabaseError& e) {
            message = e.message() + QLatin1Char('\n') + e.details();
        }
        PgBackend::setPasswordPrompt({});
        qunsetenv("PGPASSFILE");
        QCOMPARE(opened, connects);
        QVERIFY2(message.contains(says), qPrintable(message));
        QVERIFY(!message.contains(PgCluster::shared().password()));
        if (prompting) // asked once, naming the server and the user
            QCOMPARE(
                asked,
                QStringList{QStringLiteral("127.0.0.1:%1 kelvora_parola").arg(PgCluster::shared().port())});
        if (opened)
            QCOMPARE(scalar(b, QStringLiteral("SELECT 1")), 1);
    }

    // The server ending this program's session mid-way: a Turkish message, nothing half-written, and
    // the next action connects again.
    void lostConnectionReconnects() {
        auto b = connectTo(catalogue);
        const qint64 before = scalar(*b, QStringLiteral("SELECT count(*) FROM Hastalik"));
        auto kill = [&] {
            QVERIFY(PgCluster::shared().run(
                QStringLiteral(
                    "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE application_name = "
                    "'Kelvora' AND datname = current_database()"),
                catalogue.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0)));
        };
        // Inside a write transaction: the rest of it fails too, until the writer rolls back.
        b->beginWrite();
        b->exec(QStringLiteral("INSERT INTO Hastalik (GenelAdi) VALUES ('yarım')"));
        kill();
        for (int step = 0; step < 2; ++step) {
            try {
                b->exec(QStringLiteral("INSERT INTO Hastalik (GenelAdi) VALUES ('yarım 2')"));
                QFAIL("wrote on a lost connection");
            } catch (const DatabaseError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("bağlantı koptu")), qPrintable(e.message()));
            }
        }
        QVERIFY(b->inTransaction());
        b->rollback();
        QVERIFY(!b->inTransaction());
        QCOMPARE(scalar(*b, QStringLiteral("SELECT count(*) FROM Hastalik")), before);
        // Outside a transaction: one failed action, then on as before (statements prepared again).
        auto s = b->prepare(QStringLiteral("SELECT count(*) FROM Hastalik WHERE Id > ?"));
        kill();
        s->bindInt(1, 0);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, s->step());
        s->reset();
        s->bindInt(1, 0);
        QVERIFY(s->step());
        QCOMPARE(s->columnInt(0), before);
    }

    void serverErrorsAreTurkish() {
        auto b = connectTo(catalogue);
        try {
            b->exec(QStringLiteral("INSERT INTO Bitkiler (GenelAdi) VALUES (repeat('x', 101))"));
            QFAIL("an over-long name was stored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("uzun")), qPrintable(e.message()));
            QVERIFY2(e.details().contains(QStringLiteral("character varying(100)")), qPrintable(e.details()));
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b->prepare(QStringLiteral("SELECT * FROM Yok")));
    }
};

QTEST_GUILESS_MAIN(TestPgBackend)
#include "test_pgbackend.moc"
