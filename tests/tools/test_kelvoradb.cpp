// kelvora-db init, demo and generate, run as the real binary: the catalogue they make, their refusals, and
// the demo content a new user first meets.
#include "Connection.h"
#include "DatabaseError.h"
#include "KelvoraDbRun.h"
#include "NewCatalogue.h"
#include "PasswordHash.h"
#include "RecordSet.h"
#include "ReportTemplate.h"
#include "TurkishText.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {
using Run = KelvoraDbRun;

// A read-only look at a catalogue file, closed when it goes out of scope.
class Catalogue {
public:
    // Each look opens its own read-only connection under a fresh UUID name, and ok_ records
    // whether it opened. No handle is kept as a member; the connection is reached through its
    // name.
    explicit Catalogue(const QString& path)
        : name_(QStringLiteral("look-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ok_ = db.open();
    }
    // The connection is fetched without reopening it, closed, then removed. The constructor's
    // local handle is already gone, so no copy is still in use when it is removed.
    ~Catalogue() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    bool ok() const { return ok_; }
    // Returns every column of every row as QVariants. A failing statement is logged with its error
    // and gives an empty list, so the test fails on the comparison that follows.
    QList<QVariantList> rows(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        QList<QVariantList> out;
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            return out;
        }
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
        return out;
    }
    // Returns the first column of the first row, or an invalid QVariant when there is none.
    QVariant one(const QString& sql) {
        const auto r = rows(sql);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }

private:
    QString name_;
    bool ok_ = false;
};

// Returns the SHA-256 of the whole file, or an empty array when the file cannot be opened.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// QVERIFY here returns only from this helper, but its failure is still recorded against the
// running test.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Hidden entries are listed so that a leftover dot-file, such as the tool's temporary catalogue,
// is caught. Sorting by name makes two listings comparable.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Takes one UTF-16 unit; each Turkish capital checked below (İ, I, Ş, Ç, Ö, Ü) is a single unit.
QString firstLetter(const QString& name) {
    return name.left(1);
}
} // namespace

class TestKelvoraDb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tables exactly as the windows and the old catalogue expect them: names, order, declared types.
    void initMakesTheDeclaredSchema_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("Kullanici") << "Kullanici" << QStringList{"Id INTEGER",         "User VARCHAR(50)",
                                                                 "Pass VARCHAR(128)",  "Message VARCHAR(200)",
                                                                 "Online VARCHAR(50)", "Date DATETIME"};
        QTest::newRow("Hastalik") << "Hastalik" << QStringList{"Id INTEGER",     "GenelAdi VARCHAR(255)",
                                                               "Tarih DATETIME", "LatinceAdi VARCHAR(200)",
                                                               "Formuller TEXT", "HSekli TEXT",
                                                               "Usekli TEXT",    "Uyari TEXT"};
        QTest::newRow("Bitkiler") << "Bitkiler"
                                  << QStringList{"Id INTEGER",
                                                 "Tarih DATETIME",
                                                 "GenelAdi VARCHAR(100)",
                                                 "LatinceAdi VARCHAR(200)",
                                                 "YerelAdi VARCHAR(200)",
                                                 "Bilesenleri TEXT",
                                                 "Faydalari TEXT",
                                                 "Kullanilis TEXT",
                                                 "Ohastalik TEXT",
                                                 "ToplamaYeri TEXT",
                                                 "Resim BLOB",
                                                 "Notlar VARCHAR(200)"};
    }
    void initMakesTheDeclaredSchema() {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QTemporaryDir dir;
        // Neither level exists yet, so init has to create the whole path.
        const QString folder = dir.filePath(QStringLiteral("yeni/katalog")); // made when missing
        const Run r = kelvoraDb({QStringLiteral("init"), folder});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("oluşturuldu")), qPrintable(r.out));

        // Nothing but the catalogue and its two templates: the temporary file is gone.
        QCOMPARE(entries(folder), (QStringList{"Bitki.frf", "DATA.tnv", "Hasta.frf"}));
        // Both templates must parse as report templates that have a page.
        for (const QString& t : {QStringLiteral("Hasta.frf"), QStringLiteral("Bitki.frf")}) {
            QFile f(folder + QLatin1Char('/') + t);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(ReportTemplate::fromXml(f.readAll()).hasPage());
        }

        Catalogue c(folder + QStringLiteral("/DATA.tnv"));
        QVERIFY(c.ok());
        QStringList actual;
        for (const auto& row : c.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
            actual << row[1].toString() + QLatin1Char(' ') + row[2].toString();
        QCOMPARE(actual, columns);
        // The table's CREATE statement must declare AUTOINCREMENT, and the new table must be
        // empty.
        QVERIFY(c.one(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table))
                    .toString()
                    .contains(QStringLiteral("AUTOINCREMENT")));
        QCOMPARE(c.one(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt(), 0);
    }

    // Every refusal leaves the folder exactly as it was and says what went wrong.
    void refusals_data() {
        QTest::addColumn<QStringList>("args"); // "@" stands for the temporary folder
        QTest::addColumn<QString>("existing"); // a file to create first, relative to the folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        // These generate arguments are shared by three rows, and the folder is appended per row.
        // In this table, exit code 2 goes with malformed command lines and code 1 with refusals
        // about the folder or an existing file.
        const QStringList gen{"generate", "--plants", "3", "--diseases", "2"};
        QTest::newRow("init over DATA.tnv") << QStringList{"init", "@"} << "DATA.tnv" << 1 << "zaten var";
        QTest::newRow("demo over DATA.tnv") << QStringList{"demo", "@"} << "DATA.tnv" << 1 << "zaten var";
        QTest::newRow("generate over DATA.tnv") << (gen + QStringList{"@"}) << "DATA.tnv" << 1 << "zaten var";
        // Root may write anywhere, but not below a regular file.
        QTest::newRow("folder below a file")
            << QStringList{"init", "@/dosya/alt"} << "dosya" << 1 << "oluşturulamadı";
        // dosya is a regular file, so it can be neither the catalogue folder nor a parent of one.
        QTest::newRow("folder is a file")
            << QStringList{"demo", "@/dosya"} << "dosya" << 1 << "bir klasör değil";
        QTest::newRow("unknown option")
            << QStringList{"init", "--force", "@"} << "" << 2 << "bilinmeyen seçenek";
        QTest::newRow("two folders") << QStringList{"demo", "@/a", "@/b"} << "" << 2 << "en çok bir klasör";
        QTest::newRow("empty folder name") << QStringList{"init", ""} << "" << 2 << "klasör adı boş";
        QTest::newRow("generate without --diseases")
            << QStringList{"generate", "--plants", "3", "@"} << "" << 2 << "--diseases";
        QTest::newRow("generate bad count")
            << QStringList{"generate", "--plants", "çok", "--diseases", "1", "@"} << "" << 2
            << "geçersiz sayı";
        QTest::newRow("generate negative count")
            << QStringList{"generate", "--plants", "-5", "--diseases", "1", "@"} << "" << 2
            << "geçersiz sayı";
        // --plants comes last, so no count follows it; this row gives no folder either.
        QTest::newRow("generate missing count")
            << QStringList{"generate", "--diseases", "1", "--plants"} << "" << 2 << "sayı bekliyor";
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QString, existing);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QTemporaryDir dir;
        // The existing file gets known content, and its SHA-256 must be unchanged afterwards.
        if (!existing.isEmpty())
            write(dir.filePath(existing), "eski içerik\n");
        const QStringList before = entries(dir.path());
        const QByteArray beforeDigest = existing.isEmpty() ? QByteArray() : digest(dir.filePath(existing));
        // Every "@" becomes the temporary folder's path, including inside longer paths such as
        // "@/dosya/alt".
        for (QString& a : args)
            a.replace(QLatin1Char('@'), dir.path());

        // The tool runs in the temporary folder, so a command that falls back to the current
        // folder still writes nowhere else. A refusal writes only to stderr: stdout must stay
        // empty and the listing must equal the one taken before.
        const Run r = kelvoraDb(args, dir.path());
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QCOMPARE(entries(dir.path()), before);
        if (!existing.isEmpty())
            QCOMPARE(digest(dir.filePath(existing)), beforeDigest);
    }

    // A folder nobody may write in (not even root): the temporary file cannot be made, nothing is left.
    void unwritableFolder() {
        // /proc is an existing directory in which no file can be created. init must therefore fail
        // with code 1 and leave no DATA.tnv.
        const Run r = kelvoraDb({QStringLiteral("init"), QStringLiteral("/proc")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("yazılamıyor")), qPrintable(r.err));
        QVERIFY(!QFile::exists(QStringLiteral("/proc/DATA.tnv")));
    }

    // All or nothing: a catalogue that fails half-way leaves no file and no folder it made behind.
    void failedFillLeavesNothing() {
        // The fill callback writes a plant and then throws. wrote being true proves the insert
        // reached a real catalogue before the failure. create must let the DatabaseError through
        // and remove the file and both folder levels it made, so the temporary dir ends empty.
        QTemporaryDir dir;
        NewCatalogue::Options options;
        options.folder = dir.filePath(QStringLiteral("yeni/alt"));
        bool wrote = false;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, NewCatalogue::create(options, [&](QSqlDatabase& db) {
                                     QSqlQuery q(db);
                                     wrote = q.exec(
                                         QStringLiteral("INSERT INTO Bitkiler (GenelAdi) VALUES ('Nane')"));
                                     throw DatabaseError(QStringLiteral("disk dolu"));
                                 }));
        QVERIFY(wrote);
        QCOMPARE(entries(dir.path()), QStringList());
    }

    // Interrupting a long generate removes the half-written catalogue.
    void interruptedGenerateLeavesNothing() {
        // 20,000,000 plants keeps generate busy long enough to stop it mid-fill. The test waits up
        // to 30 seconds for the hidden ".DATA.tnv-" temporary file to appear, then terminates the
        // process.
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral(KELVORA_BINARY_DIR "/tools/kelvora-db"),
                {"generate", "--plants", "20000000", "--diseases", "0", dir.path()});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(entries(dir.path()).join(',').contains(QStringLiteral(".DATA.tnv-")), 30000);
        QTest::qWait(500); // well into the fill
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(),
                 QProcess::CrashExit); // ended by the signal, as an interrupted program should
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("yarıda kesildi")));
        QCOMPARE(entries(dir.path()), QStringList());
    }

    // A template the user designed is never replaced; the missing one is written.
    void existingTemplatesAreKept() {
        // The user's Hasta.frf must keep its SHA-256 and the missing Bitki.frf is created. No
        // folder is given, so init works in the working directory.
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("Hasta.frf")), "benim şablonum");
        const QByteArray mine = digest(dir.filePath(QStringLiteral("Hasta.frf")));
        const Run r = kelvoraDb({QStringLiteral("init")}, dir.path()); // the current folder by default
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("DATA.tnv"))));
        QCOMPARE(digest(dir.filePath(QStringLiteral("Hasta.frf"))), mine);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Bitki.frf"))));
        QVERIFY2(r.out.contains(QStringLiteral("dokunulmadı: Hasta.frf")), qPrintable(r.out));
    }

    void demoCatalogue() {
        QTemporaryDir dir;
        const Run r = kelvoraDb({QStringLiteral("demo"), dir.path()});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));

        // The admin password: shown exactly once, ten readable characters, stored only as a hash.
        const auto m = QRegularExpression(QStringLiteral("Kullanıcı: admin  Parola: (\\S+)\n")).match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        const QString password = m.captured(1);
        QVERIFY(QRegularExpression(QStringLiteral("^[a-zA-Z2-9]{10}$")).match(password).hasMatch());
        QCOMPARE(r.out.count(password), 1);
        Catalogue c(dir.filePath(QStringLiteral("DATA.tnv")));
        QVERIFY(c.ok());
        const auto users = c.rows(QStringLiteral("SELECT \"User\", Pass FROM Kullanici"));
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0][0].toString(), QStringLiteral("admin"));
        // The stored value must not contain the password, must verify against it, and must reject
        // a changed one. Uppercasing and appending x gives eleven characters, so the changed one
        // can never equal the ten-character password.
        QVERIFY(!users[0][1].toString().contains(password));
        QVERIFY(PasswordHash::verify(users[0][1].toString(), password));
        QVERIFY(!PasswordHash::verify(users[0][1].toString(), password.toUpper() + QLatin1Char('x')));

        // Plants: every field written, real sentences in every memo, the Turkish initials search must handle.
        const auto plants =
            c.rows(QStringLiteral("SELECT GenelAdi, LatinceAdi, YerelAdi, Bilesenleri, Faydalari, "
                                  "Kullanilis, Ohastalik, ToplamaYeri, Notlar, Resim FROM Bitkiler "
                                  "ORDER BY Id"));
        // Indexes 0 to 8 must be non-blank text. The Latin name must start with a capitalised word
        // and a space, and the five memos at indexes 3 to 7 need at least 30 characters and a
        // final full stop. A NULL Resim is skipped; each present picture must decode.
        QVERIFY(plants.size() >= 25);
        QSet<QString> initials;
        QSet<QByteArray> formats;
        int pictures = 0;
        for (const auto& p : plants) {
            const QString name = p[0].toString();
            initials << firstLetter(name);
            for (int i = 0; i < 9; ++i)
                QVERIFY2(!p[i].toString().trimmed().isEmpty(), qPrintable(name));
            QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z][a-z]+ ")).match(p[1].toString()).hasMatch(),
                     qPrintable(p[1].toString()));
            for (int i = 3; i <= 7; ++i)
                QVERIFY2(p[i].toString().size() >= 30 && p[i].toString().endsWith(QLatin1Char('.')),
                         qPrintable(name));
            const QByteArray picture = p[9].toByteArray();
            if (p[9].isNull())
                continue;
            ++pictures;
            QVERIFY2(!QImage::fromData(picture).isNull(), qPrintable(name));
            // The image format is detected from the bytes themselves, and over all plants the set
            // must be exactly png, jpeg and bmp.
            QBuffer b;
            b.setData(picture);
            formats << QImageReader(&b).format();
        }
        // Each listed Turkish capital must begin at least one plant name.
        for (const char* letter : {"İ", "I", "Ş", "Ç", "Ö", "Ü"})
            QVERIFY2(initials.contains(QString::fromUtf8(letter)), letter);
        QVERIFY(pictures >= 8);
        QCOMPARE(formats, (QSet<QByteArray>{"png", "jpeg", "bmp"}));

        const auto diseases = c.rows(
            QStringLiteral("SELECT GenelAdi, LatinceAdi, Formuller, HSekli, Usekli, Uyari FROM Hastalik"));
        // There must be exactly 15 diseases, each with all six selected columns non-blank.
        QCOMPARE(diseases.size(), 15);
        for (const auto& d : diseases) {
            for (int i = 0; i < 6; ++i)
                QVERIFY2(!d[i].toString().trimmed().isEmpty(), qPrintable(d[0].toString()));
            QVERIFY2(d[4].toString().contains(QStringLiteral("doktor")),
                     qPrintable(d[0].toString())); // warnings
        }

        // Every row has its folded search keys, so searching by any name finds it.
        QCOMPARE(c.one(QStringLiteral("SELECT COUNT(*) FROM BitkilerArama")).toInt(), plants.size());
        // Both search tables must hold one row per record.
        QCOMPARE(c.one(QStringLiteral("SELECT COUNT(*) FROM HastalikArama")).toInt(), diseases.size());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Hasta.frf"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Bitki.frf"))));
    }

    // Searching the demo catalogue the way the search window does: Turkish dotted and dotless I kept apart.
    void demoSearch_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("dotless") << "GenelAdi"
                                 << "ı" << QStringList{"Ihlamur", "Isırgan otu"};
        QTest::newRow("dotted") << "GenelAdi"
                                << "i" << QStringList{"İğde", "İzmir kekiği"};
        QTest::newRow("upper dotted") << "GenelAdi"
                                      << "İZ" << QStringList{"İzmir kekiği"};
        QTest::newRow("cedilla") << "GenelAdi"
                                 << "çö" << QStringList{"Çörekotu"};
        QTest::newRow("latin") << "LatinceAdi"
                               << "salvia" << QStringList{"Adaçayı"};
        QTest::newRow("apostrophe in local names")
            << "YerelAdi"
            << "binbirdelik otu, kılıç otu, kan otu, st. john's" << QStringList{"Sarı kantaron"};
    }
    void demoSearch() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        // The directory is static, so the demo catalogue is made on the first data row and reused
        // by the rest.
        static QTemporaryDir dir;
        if (!QFile::exists(dir.filePath(QStringLiteral("DATA.tnv"))))
            QCOMPARE(kelvoraDb({QStringLiteral("demo"), dir.path()}).exitCode, 0);
        Connection connection(QStringLiteral("ADOConnection1"), dir.filePath(QStringLiteral("DATA.tnv")));
        RecordSet rs(connection);
        // The typed text is bound and the SQL appends '%', which makes this a prefix search. Both
        // name lists are sorted before the comparison.
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler WHERE %1 LIKE ? || '%'").arg(field), {typed});
        rs.open();
        QStringList names;
        for (rs.first(); !rs.eof(); rs.next())
            names << rs.asString(QStringLiteral("GenelAdi"));
        names.sort();
        found.sort();
        QCOMPARE(names, found);
    }

    void generateSmall() {
        QTemporaryDir dir;
        const QString full = dir.filePath(QStringLiteral("tam")),
                      bare = dir.filePath(QStringLiteral("yalin"));
        // With --pictures all 600 plants get a picture. The second catalogue uses the same counts
        // with --no-memos.
        const Run r = kelvoraDb({"generate", "--plants", "600", "--diseases", "40", "--pictures", full});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("600 bitki (600 tanesi resimli), 40 hastalık")),
                 qPrintable(r.out));
        QCOMPARE(kelvoraDb({"generate", "--plants", "600", "--diseases", "40", "--no-memos", bare}).exitCode,
                 0);

        Catalogue c(full + QStringLiteral("/DATA.tnv"));
        Catalogue b(bare + QStringLiteral("/DATA.tnv"));
        QCOMPARE(c.one(QStringLiteral("SELECT COUNT(*) FROM Bitkiler")).toInt(), 600);
        QCOMPARE(c.one(QStringLiteral("SELECT COUNT(*) FROM Hastalik")).toInt(), 40);

        // Names spread over the alphabet, Turkish initials included, with keys folded as the search folds.
        QSet<QString> initials;
        // Each plant is joined to its search row by Id. For all three names the stored key must
        // equal searchKey of the name, and Bilesenleri must be at least 100 characters long.
        const auto rows = c.rows(QStringLiteral("SELECT b.GenelAdi, b.LatinceAdi, b.YerelAdi, a.GenelAdi, "
                                                "a.LatinceAdi, a.YerelAdi, length(b.Bilesenleri), b.Resim "
                                                "FROM Bitkiler b JOIN BitkilerArama a ON a.Id = b.Id"));
        QCOMPARE(rows.size(), 600);
        for (const auto& row : rows) {
            initials << firstLetter(row[0].toString());
            for (int i = 0; i < 3; ++i)
                QCOMPARE(row[3 + i].toString(), TurkishText::searchKey(row[i].toString()));
            QVERIFY(row[6].toInt() >= 100);
        }
        // There must be at least 20 distinct initials; on failure the ones found are printed.
        QVERIFY2(initials.size() >= 20, qPrintable(QStringList(initials.values()).join(',')));
        for (const char* letter : {"İ", "I", "Ş", "Ç", "Ö", "Ü"})
            QVERIFY2(initials.contains(QString::fromUtf8(letter)), letter);
        // The first and last rows of the join must carry pictures that decode.
        QVERIFY(!QImage::fromData(rows.first()[7].toByteArray()).isNull());
        QVERIFY(!QImage::fromData(rows.last()[7].toByteArray()).isNull());

        // Same seed, same names: with and without memos the catalogues differ only in memo and picture bytes.
        const QString names =
            QStringLiteral("SELECT GenelAdi, LatinceAdi, YerelAdi FROM Bitkiler ORDER BY Id");
        // The names match row for row between the two catalogues, and the --no-memos one has
        // neither Bilesenleri nor Resim on any plant.
        QCOMPARE(b.rows(names), c.rows(names));
        QCOMPARE(
            b.one(QStringLiteral("SELECT COUNT(*) FROM Bitkiler WHERE Bilesenleri IS NOT NULL OR Resim IS "
                                 "NOT NULL"))
                .toInt(),
            0);
    }
};

QTEST_MAIN(TestKelvoraDb)
#include "test_kelvoradb.moc"
