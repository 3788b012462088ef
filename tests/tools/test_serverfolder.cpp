// kelvora-db on a folder whose Sunucu.ini names a server catalogue (this test program's throwaway
// cluster), run as the real binary: user, pdf and check work on the server; search says it is not there
// yet; the commands that make a DATA.tnv refuse; and the DATA.tnv that push left beside Sunucu.ini is
// never touched.
#include "KelvoraDbRun.h"
#include "PgBackend.h"
#include "PgCluster.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Returns the SHA-256 of the whole file, or an empty array when it cannot be opened. An empty
// result is what lets cleanupTestCase skip its comparison when setup never reached the digest.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// kelvora-db with a line on its standard input (--password-stdin).
KelvoraDbRun kelvoraDbWithInput(const QStringList& args, const QByteArray& input) {
    // The binary is not waited on to start. The input is written and the write channel closed, so
    // a --password-stdin read sees one line and then end of input.
    QProcess p;
    p.start(QStringLiteral(KELVORA_BINARY_DIR "/tools/kelvora-db"), args);
    p.write(input);
    p.closeWriteChannel();
    KelvoraDbRun r;
    // On a timeout after 60 s or a crash, r goes back as it was default-built, with no output
    // captured.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Only standard output is kept, so usersOnTheServer can compare the listing before and after its
// changes.
QString userList(const QString& folder) {
    return kelvoraDb({QStringLiteral("user"), QStringLiteral("list"), folder}).out;
}
} // namespace

// Every slot works on the one folder and the one server database made in initTestCase, in the
// order QtTest runs them. Changes a slot leaves behind, such as the Notlar update in
// searchOnTheServer, stay there for the slots after it.
class TestServerFolder : public QObject {
    Q_OBJECT

    QTemporaryDir folder; // the demo catalogue, pushed: DATA.tnv and Sunucu.ini side by side
    // The connection string of the fresh database. It goes both to push through --server and to
    // the direct backend.
    QString conninfo;
    // A direct connection, used to read and to damage tables without going through the binary.
    std::unique_ptr<PgBackend> server;
    // The digest taken right after push. It stays empty when setup stopped before it.
    QByteArray fileBefore;

    // Returns the first column of the first row, or -1 when there is no row. A count(*) never
    // yields -1, so a missing row fails any comparison plainly.
    qint64 scalar(const QString& sql) {
        auto s = server->prepare(sql);
        return s->step() ? s->columnInt(0) : -1;
    }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

private Q_SLOTS:
    // The order matters: demo makes DATA.tnv, push then copies it to the fresh database and writes
    // Sunucu.ini beside it, and only then are the server tables there to open and the file's final
    // state there to record.
    void initTestCase() {
        KELVORA_REQUIRE_PG();
        KelvoraDbRun r = kelvoraDb({QStringLiteral("demo"), folder.path()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        conninfo = PgCluster::shared().freshDatabase();
        QVERIFY(!conninfo.isEmpty());
        r = kelvoraDb({QStringLiteral("push"), folder.path(), QStringLiteral("--server"), conninfo});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Sunucu.ini is what turns the folder into a server folder for every later command.
        QVERIFY(QFile::exists(path(QStringLiteral("Sunucu.ini"))));
        server = std::make_unique<PgBackend>(conninfo);
        server->open();
        // Taken after push, so cleanup compares against the file exactly as push left it.
        fileBefore = digest(path(QStringLiteral("DATA.tnv")));
    }
    void cleanupTestCase() {
        if (!fileBefore.isEmpty()) // whatever ran, the DATA.tnv beside Sunucu.ini stayed as push left it
            QCOMPARE(digest(path(QStringLiteral("DATA.tnv"))), fileBefore);
    }

    // Runs add, passwd, list and remove against the server and ends with the same listing as
    // before, so later slots see the original users.
    void usersOnTheServer() {
        const QString before = userList(folder.path());
        QVERIFY2(before.contains(QStringLiteral("admin")), qPrintable(before));
        KelvoraDbRun r =
            kelvoraDbWithInput({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("ayşe"),
                                folder.path(), QStringLiteral("--password-stdin")},
                               "Gizli-1\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Exactly one row with an argon2id prefix shows the typed password reached the server only
        // as a hash.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Kullanici WHERE \"user\" = 'ayşe' AND Pass LIKE "
                                       "'$argon2id$%'")),
                 1);
        // The hash is captured right after add, so it can later prove that passwd wrote a
        // different value.
        const QString hash = [&] {
            auto s = server->prepare(QStringLiteral("SELECT Pass FROM Kullanici WHERE \"user\" = 'ayşe'"));
            return s->step() ? s->column(0, true).toString() : QString();
        }();
        r = kelvoraDbWithInput({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("ayşe"),
                                folder.path(), QStringLiteral("--password-stdin")},
                               "Gizli-2\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The count is 1 only if ayşe's stored Pass now differs from the captured hash, that is,
        // passwd replaced it.
        QCOMPARE(
            scalar(QStringLiteral("SELECT count(*) FROM Kullanici WHERE \"user\" = 'ayşe' AND Pass <> '%1'")
                       .arg(hash)),
            1);
        QVERIFY(userList(folder.path()).contains(QStringLiteral("ayşe")));
        // The listing must then match the one taken at the start exactly, with nothing else added
        // or lost.
        r = kelvoraDb(
            {QStringLiteral("user"), QStringLiteral("remove"), QStringLiteral("ayşe"), folder.path()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(userList(folder.path()), before);
    }

    void pdfFromTheServer() {
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("bitkiler.pdf"));
        const KelvoraDbRun r =
            kelvoraDb({QStringLiteral("pdf"), QStringLiteral("plants"), pdf}, folder.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The count printed before "kayıt," must equal the Bitkiler row count read straight from
        // the server.
        const qint64 plants = scalar(QStringLiteral("SELECT count(*) FROM Bitkiler"));
        QVERIFY2(r.out.contains(QStringLiteral(": %1 kayıt,").arg(plants)), qPrintable(r.out));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The first five bytes must be the PDF file header.
        QVERIFY(f.read(5) == "%PDF-");
    }

    // What another tool can leave wrong on the server: a search key, a kept count. Found, then repaired.
    void checkOnTheServer_data() {
        // damage is SQL run on the server before check, and says is the text check must print.
        // Both are empty for the sound row.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");
        QTest::newRow("sound") << QString() << QString();
        // Breaks the search key of the plant with the lowest Id.
        QTest::newRow("a wrong search key")
            << "UPDATE BitkilerArama SET GenelAdi = 'zzz' WHERE Id = (SELECT min(Id) FROM Bitkiler)"
            << "adıyla uyuşmuyor";
        // Adds 105 old history rows for one record. Check keeps 100 of them, hence 105 - 100 = 5
        // pruned.
        QTest::newRow("history past the pruning rule")
            << "INSERT INTO Gecmis (Tablo, KayitId, Islem, Zaman, Alanlar) SELECT 'Bitkiler', 999999, "
               "'Degistir', '2000-01-01T00:00:00.000Z', '[]' FROM generate_series(1, 105)"
            << "5 eski sürüm budandı";
        // Raises the kept Bitkiler count by 5, so it no longer matches the rows.
        QTest::newRow("a wrong kept count")
            << "UPDATE Sayilar SET Sayi = Sayi + 5 WHERE Tablo = 'Bitkiler' AND Alan = ''"
            << "Sayilar";
    }
    void checkOnTheServer() {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        // The damage goes in directly through the backend, not through kelvora-db.
        if (!damage.isEmpty())
            server->exec(damage);
        KelvoraDbRun r = kelvoraDb({QStringLiteral("check"), folder.path()});
        // In every row the output must say that the server catalogue was checked.
        QVERIFY2(r.out.contains(QStringLiteral("Sunucudaki katalog")), qPrintable(r.out));
        // Pruning is not a failure: the exit code is 0, and exactly 100 of the 105 inserted rows
        // remain.
        if (says.contains(QStringLiteral("budandı"))) { // pruned as part of every check, a sound outcome
            QVERIFY2(r.exitCode == 0 && r.out.contains(says), qPrintable(r.out + r.err));
            QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Gecmis WHERE KayitId = 999999")), 100);
            return;
        }
        if (damage.isEmpty()) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
            QVERIFY2(r.out.contains(QStringLiteral("sunucusundaki katalog sağlam")) &&
                         r.out.contains(QStringLiteral("Geçmiş: ")),
                     qPrintable(r.out));
            return;
        }
        // A damaged row must exit 1 with a message that names the fault and points to --repair.
        // The repair must then succeed, and a plain check afterwards must pass, so no damage is
        // carried into the next row.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(says) && r.err.contains(QStringLiteral("--repair")), qPrintable(r.err));
        r = kelvoraDb({QStringLiteral("check"), folder.path(), QStringLiteral("--repair")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        r = kelvoraDb({QStringLiteral("check"), folder.path()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    }

    // The full-text search runs on the server and finds what the pushed DATA.tnv finds; an index dropped
    // through psql is made again at the next open, and "check --repair" makes it anew.
    void searchOnTheServer() {
        // Extra options go between --json and the folder, which always comes last.
        const auto search = [&](const QStringList& extra = {}) {
            return kelvoraDb(
                QStringList{QStringLiteral("search"), QStringLiteral("nane"), QStringLiteral("--json")} +
                extra + QStringList{folder.path()});
        };
        KelvoraDbRun r = search();
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // On the demo data, "nane" must match at least one record.
        const QJsonObject found = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QVERIFY2(found.value(QStringLiteral("count")).toInt() > 0, qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("Nane")), qPrintable(r.out));

        // CASCADE drops the text-index table together with anything depending on it. The next
        // search must still succeed and give the same count.
        server->exec(QStringLiteral("DROP TABLE BitkilerAlanMetin CASCADE"));
        r = search();
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("count")),
                 found.value(QStringLiteral("count")));

        // A record changed through psql is found once the index is made anew.
        server->exec(
            QStringLiteral("UPDATE Bitkiler SET Notlar = 'Zencefilli' WHERE Id = (SELECT min(Id) FROM "
                           "Bitkiler)"));
        // The index rebuilt by that search predates this update, so the new word gives exactly
        // "Sonuç yok." and nothing more.
        QCOMPARE(kelvoraDb({QStringLiteral("search"), QStringLiteral("zencefilli"), folder.path()}).out,
                 QStringLiteral("Sonuç yok.\n"));
        // --repair must report that the text index was made anew, after which the changed record
        // is found once.
        r = kelvoraDb({QStringLiteral("check"), folder.path(), QStringLiteral("--repair")});
        QVERIFY2(r.exitCode == 0 && r.out.contains(QStringLiteral("Metin dizini yeniden oluşturuldu")),
                 qPrintable(r.out + r.err));
        r = kelvoraDb({QStringLiteral("search"), QStringLiteral("zencefilli"), folder.path()});
        QVERIFY2(r.out.endsWith(QStringLiteral("1 sonuç.\n")), qPrintable(r.out));
        // Rebuilding again must neither lose the record nor find it twice.
        r = kelvoraDb({QStringLiteral("search"), QStringLiteral("--rebuild"), folder.path()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = kelvoraDb({QStringLiteral("search"), QStringLiteral("zencefilli"), folder.path()});
        QVERIFY2(r.out.endsWith(QStringLiteral("1 sonuç.\n")), qPrintable(r.out));
    }

    // The commands that make or replace a DATA.tnv would make one Sunucu.ini hides: each refuses in
    // Turkish, and no DATA.tnv appears.
    void commandsThatMakeADataFileRefuse_data() {
        // {DIR} is replaced with the temporary folder in each row.
        QTest::addColumn<QStringList>("args"); // {DIR}: a folder holding only Sunucu.ini
        QTest::newRow("init") << QStringList{"init", "{DIR}"};
        QTest::newRow("demo") << QStringList{"demo", "{DIR}"};
        QTest::newRow("generate") << QStringList{"generate", "--plants", "5", "--diseases", "2", "{DIR}"};
        // The files named here do not exist, so the refusal must come from Sunucu.ini before any
        // input file is read.
        QTest::newRow("import-jet") << QStringList{"import-jet", "{DIR}/ESKI.tnv", "{DIR}"};
        QTest::newRow("backup") << QStringList{"backup", "{DIR}"};
        QTest::newRow("restore") << QStringList{"restore", "{DIR}/yedek.tnv", "{DIR}"};
    }
    void commandsThatMakeADataFileRefuse() {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        // The folder holds only a copy of Sunucu.ini, so it points at the same server with no
        // DATA.tnv beside it.
        QVERIFY(QFile::copy(path(QStringLiteral("Sunucu.ini")), dir.filePath(QStringLiteral("Sunucu.ini"))));
        args.replaceInStrings(QStringLiteral("{DIR}"), dir.path());
        const KelvoraDbRun r = kelvoraDb(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Sunucu.ini")) && r.err.contains(QStringLiteral("sunucu")),
                 qPrintable(r.err));
        // Hidden files are listed too, so any file left behind, even a dot-file, fails the row.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Sunucu.ini")});
    }
};

// Runs the tests without a GUI application, since only processes and the database are used.
QTEST_GUILESS_MAIN(TestServerFolder)
#include "test_serverfolder.moc"
