// kelvora-db init --server, push and pull, run as the real binary against a throwaway server: the demo
// catalogue goes to the server and comes back row for row and byte for byte, and every refusal leaves
// the server and the folder as they were.
#include "Connection.h"
#include "KelvoraDbRun.h"
#include "PgBackend.h"
#include "PgCluster.h"
#include "PgSchema.h"
#include "RecordValues.h"
#include "RecordWriter.h"
#include "Schema.h"
#include "ServerSettings.h"
#include "SqliteStatement.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {
const QStringList CopiedTables{"Kullanici",     "Hastalik", "Bitkiler",   "HastalikArama",
                               "BitkilerArama", "Gecmis",   "GecmisResim"};

// Every row of a DATA.tnv table as stored (types included), in key order.
QList<QVariantList> rows(const QString& path, const QString& table) {
    const QString name = QUuid::createUuid().toString();
    QList<QVariantList> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table));
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString database(const QString& conninfo) {
    return conninfo.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
}
} // namespace

class TestServerCommands : public QObject {
    Q_OBJECT

    QTemporaryDir demo; // kelvora-db demo, made once
    QString pushed;     // a server database holding the demo, pushed once

private Q_SLOTS:
    void initTestCase() {
        KELVORA_REQUIRE_PG();
        const KelvoraDbRun r = kelvoraDb({QStringLiteral("demo"), demo.path()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // History too: a picture replaced (its old bytes kept by content) and a record deleted.
        Connection c(QStringLiteral("t"), demo.filePath(QStringLiteral("DATA.tnv")));
        c.open();
        SqliteStatement s(c.handle(),
                          QStringLiteral("SELECT %1 FROM Bitkiler WHERE Resim IS NOT NULL ORDER BY Id")
                              .arg(RecordValues::columnList(c.backend(), Schema::plants())));
        QVERIFY(s.step());
        const QVariantList plant = RecordValues::read(s, Schema::plants());
        s.reset();
        QVariantList changed = plant;
        changed[Schema::plants().fields.size() - 2] = QByteArray("\0\xff yeni resim", 14); // Resim
        RecordWriter writer(c.backend(), Schema::plants());
        writer.update(plant.value(0).toLongLong(), plant, changed);
        writer.remove(plant.value(0).toLongLong() + 1);
    }

    // demo -> push -> pull gives the same rows: users with their hashes, records with Ids and pictures,
    // search keys, history.
    void roundTripKeepsEveryRow_data() {
        QTest::addColumn<bool>("generated");
        QTest::newRow("demo with history") << false;
        QTest::newRow("generated, more than a page per table") << true;
    }
    void roundTripKeepsEveryRow() {
        QFETCH(bool, generated);
        const QString db = PgCluster::shared().freshDatabase();
        if (!generated)
            pushed = db;
        QTemporaryDir source, made;
        if (generated) {
            const KelvoraDbRun g =
                kelvoraDb({QStringLiteral("generate"), QStringLiteral("--plants"), QStringLiteral("450"),
                           QStringLiteral("--diseases"), QStringLiteral("210"), QStringLiteral("--pictures"),
                           made.path()});
            QVERIFY2(g.exitCode == 0, qPrintable(g.err));
        }
        const QString original = (generated ? made.path() : demo.path()) + QStringLiteral("/DATA.tnv");
        QVERIFY(QFile::copy(original, source.filePath(QStringLiteral("DATA.tnv"))));
        const KelvoraDbRun push =
            kelvoraDb({QStringLiteral("push"), source.path(), QStringLiteral("--server"), db});
        QVERIFY2(push.exitCode == 0, qPrintable(push.out + push.err));
        // The folder now names the server; its DATA.tnv stays as it was.
        QCOMPARE(ServerSettings::read(source.path()).conninfo, db);
        // The server's full-text index, made by the push, finds what DATA.tnv's finds: the same records
        // with the same snippets, and the same count (the order may differ: ranked by ts_rank, not bm25).
        for (const char* typed : {"nane", "a", "oksur", "\"mide ağr", "ve çay"}) {
            const auto found = [&](const QString& folder) {
                QStringList lines = kelvoraDb({QStringLiteral("search"), QString::fromUtf8(typed),
                                               QStringLiteral("--limit"), QStringLiteral("10000"), folder})
                                        .out.split(QLatin1Char('\n'));
                lines.sort();
                return lines;
            };
            const QStringList onServer = found(source.path());
            QVERIFY2(onServer.size() > 2 || qstrcmp(typed, "a") != 0, qPrintable(onServer.join('\n')));
            QCOMPARE(onServer, found(QFileInfo(original).path()));
        }
        {
            // Counted once after the copy, and counting again for the writes that follow.
            PgBackend server(db);
            QVERIFY(PgSchema::countsSound(server));
            server.beginWrite(); // rolled back: the pull below must meet what was pushed
            server.exec(QStringLiteral("INSERT INTO Hastalik (GenelAdi) VALUES ('Yeni')"));
            server.exec(QStringLiteral("DELETE FROM Bitkiler WHERE Id = (SELECT min(Id) FROM Bitkiler)"));
            const bool sound = PgSchema::countsSound(server);
            server.rollback();
            QVERIFY(sound);
        }

        QTemporaryDir target;
        const QString folder = target.filePath(QStringLiteral("geri"));
        const KelvoraDbRun pull = kelvoraDb({QStringLiteral("pull"), QStringLiteral("--server"), db, folder});
        QVERIFY2(pull.exitCode == 0, qPrintable(pull.out + pull.err));
        const QString copy = QDir(folder).filePath(QStringLiteral("DATA.tnv"));
        for (const QString& table : CopiedTables) {
            const QList<QVariantList> before = rows(original, table);
            const QList<QVariantList> after = rows(copy, table);
            QCOMPARE(after.size(), before.size());
            for (qsizetype i = 0; i < before.size(); ++i)
                for (qsizetype c = 0; c < before[i].size(); ++c) {
                    // Same type and value: a picture byte for byte, a text as text, a NULL as NULL.
                    QCOMPARE(after[i][c].metaType(), before[i][c].metaType());
                    QCOMPARE(after[i][c], before[i][c]);
                }
        }
        QCOMPARE(rows(copy, QStringLiteral("Bitkiler")).size(),
                 generated ? 450 : 29); // the demo lost one to history
        if (!generated) {
            QVERIFY2(push.out.contains(QStringLiteral("1 kullanıcı")), qPrintable(push.out));
            QCOMPARE(rows(copy, QStringLiteral("Gecmis")).size(), 2);
            QVERIFY(!rows(copy, QStringLiteral("GecmisResim")).isEmpty());
        }
        // The copy is a whole catalogue: keys, counts and full-text index check sound.
        const KelvoraDbRun check = kelvoraDb({QStringLiteral("check"), folder});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
        const KelvoraDbRun search = kelvoraDb({QStringLiteral("search"), QStringLiteral("nane"), folder});
        QCOMPARE(
            search.out,
            kelvoraDb({QStringLiteral("search"), QStringLiteral("nane"), QFileInfo(original).path()}).out);
    }

    void refusals_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        // {SERVER}: the pushed database; {EMPTY}: a new database; {DIR}: an empty folder; {DEMO}: a copy
        // of the demo folder.
        QTest::newRow("push into a non-empty catalogue")
            << "push {DEMO} --server {SERVER}" << 1 << "boş değil";
        QTest::newRow("push without DATA.tnv") << "push {DIR} --server {EMPTY}" << 1 << "bulunamadı";
        QTest::newRow("push without a server") << "push {DEMO}" << 2 << "--server";
        QTest::newRow("pull over a DATA.tnv") << "pull --server {SERVER} {DEMO}" << 1 << "zaten var";
        QTest::newRow("pull of a database without a catalogue")
            << "pull --server {EMPTY} {DIR}" << 1 << "Kelvora kataloğu yok";
        QTest::newRow("init over a catalogue") << "init --server {SERVER} {DIR}" << 1 << "zaten var";
        QTest::newRow("init beside a DATA.tnv") << "init --server {EMPTY} {DEMO}" << 1 << "push";
        QTest::newRow("unreachable server")
            << "push {DEMO} --server host=127.0.0.1 port=1 dbname=x" << 1 << "bağlanılamadı: 127.0.0.1:1";
        QTest::newRow("unreadable connection") << "pull --server nonsense {DIR}" << 1 << "okunamadı";
    }
    void refusals() {
        QFETCH(QString, command);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        if (pushed.isEmpty())
            QSKIP("needs the pushed catalogue of roundTripKeepsEveryRow");
        QTemporaryDir dir, demoCopy;
        QVERIFY(QFile::copy(demo.filePath(QStringLiteral("DATA.tnv")),
                            demoCopy.filePath(QStringLiteral("DATA.tnv"))));
        const QString empty = PgCluster::shared().freshDatabase();
        QStringList args;
        // The connection string is one argument; split the rest on spaces.
        const QString marker = QStringLiteral("--server ");
        const qsizetype at = command.indexOf(marker);
        QString server;
        QString rest = command;
        if (at >= 0) {
            QString tail = command.mid(at + marker.size());
            const qsizetype folderAt = tail.indexOf(QLatin1String(" {"));
            server = folderAt >= 0 ? tail.left(folderAt) : tail;
            rest = command.left(at) + QStringLiteral("--server @") +
                   (folderAt >= 0 ? tail.mid(folderAt) : QString());
        }
        for (QString a : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (a == QLatin1String("@"))
                a = server;
            a.replace(QStringLiteral("{SERVER}"), pushed).replace(QStringLiteral("{EMPTY}"), empty);
            a.replace(QStringLiteral("{DIR}"), dir.path()).replace(QStringLiteral("{DEMO}"), demoCopy.path());
            args << a;
        }
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QList<QVariantList> pushedPlants =
            rows(demo.filePath(QStringLiteral("DATA.tnv")), QStringLiteral("Bitkiler"));
        const KelvoraDbRun r = kelvoraDb(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        // Nothing left behind: no file in the folders, no Sunucu.ini, the server's catalogue unchanged.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(!ServerSettings::present(demoCopy.path()));
        QVERIFY(PgCluster::shared().run(
            QStringLiteral("DO $$ BEGIN IF (SELECT count(*) FROM bitkiler) <> %1 THEN "
                           "RAISE 'changed'; END IF; END $$")
                .arg(pushedPlants.size()),
            database(pushed)));
    }

    // init --server makes the tables on an empty database and a Sunucu.ini without the password.
    void initWritesSettingsWithoutPassword() {
        const QString db = PgCluster::shared().freshDatabase();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("klinik"));
        const KelvoraDbRun r = kelvoraDb({QStringLiteral("init"), QStringLiteral("--server"),
                                          db + QStringLiteral(" password=gizli123"), folder});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QString ini = fileText(QDir(folder).filePath(QStringLiteral("Sunucu.ini")));
        QVERIFY2(ini.startsWith(QStringLiteral("[Sunucu]\nBaglanti=")), qPrintable(ini));
        QVERIFY2(!ini.contains(QStringLiteral("gizli123")), qPrintable(ini));
        QVERIFY(!r.out.contains(QStringLiteral("gizli123")) && !r.err.contains(QStringLiteral("gizli123")));
        QVERIFY2(r.err.contains(QStringLiteral("~/.pgpass")), qPrintable(r.err));
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("Bitki.frf"))));
        QVERIFY(PgCluster::shared().run(QStringLiteral("SELECT GenelAdi FROM Bitkiler"), database(db)));
        // The settings name the same database.
        QVERIFY2(
            ServerSettings::read(folder).conninfo.contains(QStringLiteral("dbname='%1'").arg(database(db))),
            qPrintable(ServerSettings::read(folder).conninfo));
    }
};

QTEST_GUILESS_MAIN(TestServerCommands)
#include "test_servercommands.moc"
