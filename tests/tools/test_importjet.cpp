// Importing the old program's Jet 4 DATA.tnv: every value arrives exactly, and bad input leaves nothing
// behind.
#include "Connection.h"
#include "DatabaseError.h"
#include "JetImport.h"
#include "JetReader.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "TurkishText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {
QString jetFixture(const QString& name) {
    return QStringLiteral(KELVORA_FIXTURES_DIR "/jet/") + name;
}
QString kelvoraDb() {
    return QStringLiteral(KELVORA_BINARY_DIR "/tools/kelvora-db");
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Jet keeps column names in the table definition as a byte count and UTF-16LE. Renaming in place (same total
// length) turns a good file into one that lacks a field, or puts one field's values under another's name.
QByteArray renamedColumns(QByteArray data, const QStringList& from, const QStringList& to) {
    // Each entry is a little-endian 16-bit byte count followed by the name in UTF-16LE; for
    // "Resim", five characters, that is 0x0A 0x00 and then ten bytes. Several names are encoded
    // back to back, so they only match where those columns sit next to each other in the
    // definition. Only the first match is replaced. An empty array comes back when nothing matches
    // or the two lists differ in total length, and the refusal test then fails at its non-empty
    // check instead of importing the untouched file.
    auto entries = [](const QStringList& names) {
        QByteArray out;
        for (const QString& n : names) {
            const QByteArray utf16(reinterpret_cast<const char*>(n.utf16()), n.size() * 2);
            out += char(utf16.size() & 0xff);
            out += char(utf16.size() >> 8);
            out += utf16;
        }
        return out;
    };
    const QByteArray a = entries(from), b = entries(to);
    const qsizetype at = data.indexOf(a);
    if (at < 0 || a.size() != b.size())
        return {};
    return data.replace(at, a.size(), b);
}

// The result of one tool run. The defaults stand for a run that never finished: a timeout returns
// them unchanged, so it counts as crashed with exit code -1.
struct Run {
    int code = -1;
    bool crashed = true;
    QString out, err;
};

// The command in its own process: a damaged file must not take the test down with it.
Run runImport(const QStringList& args, const QString& cwd) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(kelvoraDb(), QStringList{QStringLiteral("import-jet")} + args);
    Run r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitCode();
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Read access to an imported file, on a connection of its own.
class Imported {
public:
    // Each instance registers its own connection under a fresh UUID-based name, so several can be
    // open at once without clashing with other connections. The file is opened read-only, and a
    // failure shows up only through isOpen.
    explicit Imported(const QString& path)
        : name_(QStringLiteral("imported-") + QUuid::createUuid().toString(QUuid::Id128)) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db_.open();
    }
    // db_ is emptied before removeDatabase, so no QSqlDatabase handle still refers to the
    // connection when Qt drops it.
    ~Imported() {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    bool isOpen() const { return db_.isOpen(); }

    // SQLite's storage class of the value and its bytes as stored (UTF-8 for text).
    QPair<QString, QByteArray> raw(const QString& table, qint64 id, const QString& field) {
        // typeof gives SQLite's storage class ("text", "blob", "null") and the CAST returns the
        // stored bytes, so text is compared as its UTF-8 bytes. Table and field names are pasted
        // inside double quotes; only the Id is bound. A failed query or an absent row comes back
        // as the type "missing", which fails every later type check.
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("SELECT typeof(\"%2\"), CAST(\"%2\" AS BLOB) FROM \"%1\" WHERE Id = ?")
                      .arg(table, field));
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            return {QStringLiteral("missing"), {}};
        return {q.value(0).toString(), q.value(1).toByteArray()};
    }
    // Returns the first column of the first row, or an invalid QVariant when the query fails or
    // yields nothing.
    QVariant value(const QString& sql) {
        QSqlQuery q(db_);
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    // Returns the Ids in ascending order, ready to compare with the per-table list built from the
    // manifest.
    QList<qint64> ids(const QString& table) {
        QList<qint64> out;
        QSqlQuery q(db_);
        q.exec(QStringLiteral("SELECT Id FROM \"%1\" ORDER BY Id").arg(table));
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    }

private:
    QString name_;
    QSqlDatabase db_;
};

// One manifest line: table, Id and field come from a "table.id.field" key, and isNull records
// whether the value column read exactly NULL.
struct ManifestLine {
    QString table;
    qint64 id = 0;
    QString field;
    bool isNull = false;
};

// Each line of MANIFEST.tsv is tab-separated. The first column, split on dots, must give exactly
// three parts, and a second column must exist; any other line is skipped, including the empty
// piece after the final newline. A key such as "Bitkiler.2.Faydalari" gives table Bitkiler, Id 2,
// field Faydalari. Non-null values are read later from a file named after the key.
QList<ManifestLine> manifest(const QString& expectedDir) {
    QList<ManifestLine> out;
    const QList<QByteArray> lines = readAll(expectedDir + QStringLiteral("/MANIFEST.tsv")).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> cols = line.split('\t');
        const QList<QByteArray> key = cols.value(0).split('.');
        if (cols.size() < 2 || key.size() != 3)
            continue;
        out << ManifestLine{QString::fromUtf8(key[0]), key[1].toLongLong(), QString::fromUtf8(key[2]),
                            cols[1] == "NULL"};
    }
    return out;
}
} // namespace

class TestImportJet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failing initTestCase stops the whole run at once, instead of every test failing on its
    // own.
    void initTestCase() {
        QVERIFY2(QFile::exists(jetFixture(QStringLiteral("DATA.tnv"))), "the Jet fixtures are missing");
    }

    // Jet counts days from 1899-12-30; before it the whole part counts back while the time still runs
    // forward.
    void datesDecodeFromTheStoredDouble_data() {
        // Worked cases for the rule above: -1.25 has whole part -1, one day back to 1899-12-29,
        // and the .25 still adds six hours forward. -0.5 has whole part 0, so it stays on day
        // zero, at noon. 40000.9999999 leaves under a hundredth of a second before midnight and
        // must round up to the next day. 45351.999988426 times 86400 is 86399 seconds, which is
        // 23:59:59.
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("day zero") << 0.0 << "1899-12-30 00:00:00";
        QTest::newRow("after, quarter day") << 1.25 << "1899-12-31 06:00:00";
        QTest::newRow("before, quarter day") << -1.25 << "1899-12-29 06:00:00";
        QTest::newRow("before, day zero's noon") << -0.5 << "1899-12-30 12:00:00";
        QTest::newRow("1850 afternoon") << -18095.75 << "1850-06-15 18:00:00";
        QTest::newRow("rounds up to midnight") << 40000.9999999 << "2009-07-07 00:00:00";
        QTest::newRow("leap day") << 45351.999988426 << "2024-02-29 23:59:59";
    }
    void datesDecodeFromTheStoredDouble() {
        QFETCH(double, stored);
        QFETCH(QString, expected);
        // The comparison goes through the formatted string, so it checks whole-second precision
        // only.
        QCOMPARE(JetReader::decodeDate(stored).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), expected);
    }

    void importKeepsEveryValueExactly_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mixed compression") << "DATA.tnv"
                                           << "expected";
        QTest::newRow("uncompressed text") << "DATA-jackcess-default-compression.tnv"
                                           << "expected-default-compression";
    }
    void importKeepsEveryValueExactly() {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        const QString expectedDir = jetFixture(expected);
        // The import writes into an empty temporary directory. Afterwards that directory must hold
        // only DATA.tnv: no temporary file and no backup.
        QTemporaryDir dir;
        // The progress callback keeps only the latest count each table reports, so after the run
        // it holds each table's final count.
        QHash<QString, qint64> lastProgress;
        JetImportOptions options;
        options.source = jetFixture(file);
        options.directory = dir.path();
        const JetImportSummary summary =
            JetImport::run(options, [&](const JetImportProgress& p) { lastProgress[p.table] = p.done; });

        const QString target = dir.filePath(QStringLiteral("DATA.tnv"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("DATA.tnv")});
        Connection::checkFile(target); // the program takes it as its catalogue
        Imported db(target);
        QVERIFY(db.isOpen());

        const QList<ManifestLine> lines = manifest(expectedDir);
        QVERIFY(lines.size() > 50);
        QMap<QString, QList<qint64>> idsInManifest;
        for (const ManifestLine& m : lines) {
            const QString label = QStringLiteral("%1.%2.%3").arg(m.table).arg(m.id).arg(m.field);
            // An Id is appended only when it differs from the previous one for that table. The
            // list matches the sorted ids() only if the manifest lists each record's fields
            // together and its records in ascending Id order.
            if (idsInManifest[m.table].isEmpty() || idsInManifest[m.table].last() != m.id)
                idsInManifest[m.table] << m.id;
            const auto [type, bytes] = db.raw(m.table, m.id, m.field);
            // A NULL in the manifest only requires SQL NULL in the file; no expected file is read
            // for it.
            if (m.isNull) {
                QVERIFY2(type == QLatin1String("null"), qPrintable(label + QStringLiteral(" is ") + type));
                continue;
            }
            // The expected bytes live in a file named exactly after the label inside the expected
            // folder; an unreadable file reads as empty.
            const QByteArray want = readAll(expectedDir + QLatin1Char('/') + label);
            // Passwords are not copied. The stored text must verify against the old plain
            // password. A non-empty password must also be recognised as a hash and must not appear
            // in the stored text; an empty one only has to verify.
            if (m.table == QLatin1String("Kullanici") && m.field == QLatin1String("Pass")) {
                const QString stored = QString::fromUtf8(bytes);
                QVERIFY2(type == QLatin1String("text"), qPrintable(label));
                QVERIFY2(PasswordHash::verify(stored, QString::fromUtf8(want)), qPrintable(label));
                if (!want.isEmpty()) {
                    QVERIFY2(PasswordHash::isHash(stored), qPrintable(label));
                    QVERIFY2(!stored.contains(QString::fromUtf8(want)), qPrintable(label));
                }
                continue;
            }
            // Only Resim values are expected as blobs. Every other manifest value must be stored
            // as text whose UTF-8 bytes equal the expected file, and a mismatch reports both
            // sizes.
            const bool isPicture = m.field == QLatin1String("Resim");
            QVERIFY2(type == (isPicture ? QLatin1String("blob") : QLatin1String("text")),
                     qPrintable(label + type));
            QVERIFY2(bytes == want, qPrintable(QStringLiteral("%1: %2 bytes, expected %3")
                                                   .arg(label)
                                                   .arg(bytes.size())
                                                   .arg(want.size())));
        }

        // Ids as they were, gaps included; nothing more, nothing less.
        for (const TableDef* t : Schema::tables()) {
            // Every schema table must hold exactly the manifest's Ids, and its last progress
            // report must equal that number of records. A table absent from the manifest gives an
            // empty list and zero on both sides.
            QCOMPARE(db.ids(t->name), idsInManifest.value(t->name));
            QCOMPARE(lastProgress.value(t->name), qint64(idsInManifest.value(t->name).size()));
        }
        // The Bitkiler autoincrement counter must read 5, so the next plant inserted gets Id 6 or
        // higher.
        QCOMPARE(
            db.value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Bitkiler'")).toLongLong(),
            5);

        // Search keys as any save computes them.
        for (const TableDef* t : {&Schema::diseases(), &Schema::plants()}) {
            // For each search field, the search table's row with the same Id must hold exactly the
            // key that TurkishText::searchKey derives from the stored name.
            for (qint64 id : db.ids(t->name)) {
                for (const QString& f : t->searchFields) {
                    const QString name = QString::fromUtf8(db.raw(t->name, id, f).second);
                    const QString key = QString::fromUtf8(db.raw(t->searchTable(), id, f).second);
                    QCOMPARE(key, TurkishText::searchKey(name));
                }
            }
        }

        // The full-text index holds every record of both catalogues.
        for (const TableDef* t : {&Schema::diseases(), &Schema::plants()})
            QCOMPARE(
                db.value(QStringLiteral("SELECT count(*) FROM %1Metin WHERE rowid IN (SELECT Id FROM %1)")
                             .arg(t->name))
                    .toLongLong(),
                qint64(db.ids(t->name).size()));

        // These are the summary's figures for this fixture: three tables with five rows in the
        // third, three pictures with pictureBytes matching the given total, and three passwords.
        // The backup stays empty because the target folder had no DATA.tnv to move aside.
        QCOMPARE(summary.tables.size(), 3);
        QCOMPARE(summary.tables[2].rows, 5);
        QCOMPARE(summary.pictures, 3);
        QCOMPARE(summary.pictureBytes, 28854 + 1370 + 40);
        QCOMPARE(summary.passwords, 3);
        QVERIFY(summary.backup.isEmpty());
    }

    // Command-line exporters stop at 200,000 bytes; this memo is 240,000.
    void bigMemoIsReadWhole() {
        // The fixture's single Hastalik row holds a Formuller memo of 120,000 ğ characters, each
        // two bytes in UTF-8, which gives 240,000 bytes. Counting ğ over the whole string shows
        // that no tail was cut or replaced.
        JetReader reader(jetFixture(QStringLiteral("big-memo.tnv")));
        QList<QVariantList> rows;
        reader.readRows(QStringLiteral("Hastalik"), {QStringLiteral("Id"), QStringLiteral("Formuller")},
                        [&](const QVariantList& v) { rows << v; });
        QCOMPARE(rows.size(), 1);
        const QString memo = rows[0][1].toString();
        QCOMPARE(memo.size(), 120000);
        QCOMPARE(memo.toUtf8().size(), 240000);
        QCOMPARE(memo.count(QChar(0x011F)), 120000); // ğ throughout, to the last character
    }

    void emptyTableReadsAsNoRows() {
        // Both the row count and a full read of the empty Kullanici table must give zero. The read
        // asks for the table name in lower case, and the test requires only that no row arrives.
        JetReader reader(jetFixture(QStringLiteral("empty-schema.tnv")));
        QCOMPARE(reader.rowCount(QStringLiteral("Kullanici")), 0);
        int rows = 0;
        reader.readRows(QStringLiteral("kullanici"), {QStringLiteral("Id"), QStringLiteral("Pass")},
                        [&](const QVariantList&) { ++rows; });
        QCOMPARE(rows, 0);
    }

    void badInputIsRefusedAndLeavesNothing_data() {
        QTest::addColumn<QByteArray>("bytes"); // the file to import; empty: take `fixture` as is
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("says");
        // Every damaged input below is a cut or patched copy of this good fixture.
        const QByteArray data = readAll(jetFixture(QStringLiteral("DATA.tnv")));
        QByteArray jet3 = data;
        // Zeroing the byte at 0x14 must make the importer refuse the file as Jet 3.
        jet3[0x14] = 0;
        // Plain semicolon-separated text with no Jet header at all.
        QTest::newRow("not jet") << QByteArray("Id;User;Pass\n1;admin;1234\n") << QString()
                                 << QStringList{QStringLiteral("Jet (Access) veritabanı değil")};
        QTest::newRow("jet 3") << jet3 << QString() << QStringList{QStringLiteral("Jet 3")};
        // 100,000 bytes is 24 full pages of 4096 bytes (98,304) plus 1,696, so the last page is
        // incomplete. The next two rows cut at whole pages instead. 109 pages still reach into a
        // memo of Bitkiler record 2. 90 pages stop before that table's rows, so the error has to
        // come from the row count falling short of five.
        QTest::newRow("cut mid-page")
            << data.left(100000) << QString() << QStringList{QStringLiteral("eksik ya da bozuk")};
        // Cut at a page boundary, in the last page of a memo's long-value chain, after two tables went in.
        QTest::newRow("cut in a memo")
            << data.left(109 * 4096) << QString()
            << QStringList{QStringLiteral("eksik ya da bozuk"), QStringLiteral("Bitkiler"),
                           QStringLiteral("Id'si 2"), QStringLiteral("Faydalari")};
        // Cut before a table's data pages: libmdb would simply report fewer rows.
        QTest::newRow("cut before rows")
            << data.left(90 * 4096) << QString()
            << QStringList{QStringLiteral("Bitkiler tablosunda 5 kayıt olmalıyken")};
        // renamedColumns keeps the total length. Resim to Resmi keeps five characters. Swapping
        // GenelAdi and LatinceAdi around Tarih keeps the three entries at 2+16, 2+10 and 2+20
        // bytes, 52 in all, so one column's Hastalik values end up under the other's name.
        QTest::newRow("missing field")
            << renamedColumns(data, {QStringLiteral("Resim")}, {QStringLiteral("Resmi")}) << QString()
            << QStringList{QStringLiteral("Bitkiler tablosunda Resim alanı yok")};
        // The 255-character disease name lands in the 200-character Latin name.
        QTest::newRow("text too long")
            << renamedColumns(
                   data, {QStringLiteral("GenelAdi"), QStringLiteral("Tarih"), QStringLiteral("LatinceAdi")},
                   {QStringLiteral("LatinceAdi"), QStringLiteral("Tarih"), QStringLiteral("GenelAdi")})
            << QString()
            << QStringList{
                   QStringLiteral("Hastalik tablosunda Id'si 2 olan kaydın LatinceAdi alanı 255 karakter"),
                   QStringLiteral("en çok 200")};
        // An empty byte array makes the fixture path the source. The big-memo file lacks
        // Kullanici, the empty-schema file has Kullanici but no Hastalik, and the last path does
        // not exist.
        QTest::newRow("missing table") << QByteArray() << jetFixture(QStringLiteral("big-memo.tnv"))
                                       << QStringList{QStringLiteral("Kullanici tablosu yok")};
        QTest::newRow("only one table") << QByteArray() << jetFixture(QStringLiteral("empty-schema.tnv"))
                                        << QStringList{QStringLiteral("Hastalik tablosu yok")};
        QTest::newRow("no such file") << QByteArray() << jetFixture(QStringLiteral("yok.tnv"))
                                      << QStringList{QStringLiteral("bulunamadı")};
    }
    void badInputIsRefusedAndLeavesNothing() {
        // Written bytes go to ESKI.tnv in a separate source folder, which is also the working
        // directory. The output folder stays apart from it and must end empty.
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fixture);
        QFETCH(QStringList, says);
        QVERIFY2(QFile::exists(kelvoraDb()), "build the kelvora-db target first");
        QTemporaryDir src, out;
        QString source = fixture;
        if (source.isEmpty()) {
            QVERIFY(!bytes.isEmpty());
            source = src.filePath(QStringLiteral("ESKI.tnv"));
            QVERIFY(writeFile(source, bytes));
        }
        // A refusal must be a normal exit with code 1, never a crash or a timeout, and stderr must
        // contain every expected fragment. The output folder must end with no entry at all, hidden
        // ones included.
        const Run r = runImport({source, out.path()}, src.path());
        QVERIFY2(!r.crashed, qPrintable(r.err));
        QCOMPARE(r.code, 1);
        for (const QString& s : says)
            QVERIFY2(r.err.contains(s), qPrintable(r.err));
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The usual move: in the old folder, the old DATA.tnv becomes the backup of the new one.
    void existingTargetIsReplacedOnlyWhenAsked() {
        // Source and target are the same DATA.tnv in the working directory, and with no folder
        // given the target is that directory. Without --replace the tool must refuse and point at
        // the option. It must leave the file byte-identical, with nothing beside it.
        QVERIFY2(QFile::exists(kelvoraDb()), "build the kelvora-db target first");
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("DATA.tnv"));
        const QByteArray jet = readAll(jetFixture(QStringLiteral("DATA.tnv")));
        QVERIFY(writeFile(target, jet));

        Run r = runImport({QStringLiteral("DATA.tnv")}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("--replace")), qPrintable(r.err));
        QCOMPARE(readAll(target), jet);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("DATA.tnv")});

        // With --replace, the old file ends up as DATA.tnv.bak and the new catalogue as DATA.tnv.
        // Stdout names the backup and Bitkiler's five records.
        r = runImport({QStringLiteral("DATA.tnv"), QStringLiteral("--replace")}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(readAll(target + QStringLiteral(".bak")), jet);
        QVERIFY2(r.out.contains(QStringLiteral("DATA.tnv.bak")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("Bitkiler: 5 kayıt")), qPrintable(r.out));
        Connection::checkFile(target);
        const QByteArray firstImport = readAll(target);

        // Again: the earlier backup stays, the next one gets a number.
        r = runImport({QStringLiteral("DATA.tnv.bak"), dir.path(), QStringLiteral("--replace")}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(readAll(target + QStringLiteral(".bak")), jet);
        QCOMPARE(readAll(target + QStringLiteral(".bak.2")), firstImport);
        Imported db(target);
        // Ids 1, 2, 4 and 5 show the gap at 3 carried over as a gap.
        QCOMPARE(db.ids(QStringLiteral("Kullanici")), (QList<qint64>{1, 2, 4, 5}));
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestImportJet)
#include "test_importjet.moc"
