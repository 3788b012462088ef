// Choosing a picture file: only a regular file within the size limit, never a file of the catalogue,
// and never a read that blocks (FIFO, device).

#include "Connection.h"
#include "DatabaseError.h"
#include "PictureFile.h"
#include "RecordSet.h"
#include "TestCatalogue.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// Each case opens a catalogue through a record set the way the program does, then checks what
// PictureFile::read refuses and what the record set stores from a file.
class TestPictureFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row pairs a kind with text that the refusal message must contain. In refusals, a kind is
    // one of several things: a word that a branch turns into a special file, an absolute path used
    // as it stands, or a name left unprepared under the catalogue folder.
    void refusals_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("FIFO") << "fifo"
                              << "bir resim dosyası değil";
        QTest::newRow("device") << "/dev/zero"
                                << "bir resim dosyası değil";
        QTest::newRow("folder") << "folder"
                                << "bir resim dosyası değil";
        // The file is sized PictureFile::MaxSize + 1, one byte over the limit.
        QTest::newRow("64 MB and a byte") << "large"
                                          << "en çok 64,0 MB";
        // No branch prepares this kind, so the path is catalogue.dir() + "/DATA.tnv" as it stands.
        QTest::newRow("the open catalogue") << "DATA.tnv"
                                            << "açık katalog dosyalarından";
        // An empty file is made in a separate folder, so only its name can mark it as a catalogue
        // file.
        QTest::newRow("another catalogue's -wal, by its name") << "other/DATA.tnv-wal"
                                                               << "kataloğun kendi dosyası";
        QTest::newRow("the open catalogue under another name") << "link"
                                                               << "açık katalog dosyalarından";
        // Nothing is created, so the refusal comes from the failed open.
        QTest::newRow("missing") << "yok.png"
                                 << "Cannot open file";
    }
    void refusals() {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        TestCatalogue catalogue;
        Connection connection;
        // The record set is opened first, so that the catalogue is open while the read is tried;
        // the rows about open catalogue files depend on this.
        RecordSet rs(connection); // the catalogue open through the engine, as in the program
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs.open();
        QString path = catalogue.dir() + QLatin1Char('/') + kind;
        if (kind == QLatin1String("fifo")) {
            // The FIFO has no writer, so a plain blocking open of it would wait forever; the timer
            // below catches that.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind.startsWith(QLatin1Char('/'))) {
            path = kind;
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("large")) {
            QFile f(path); // sparse: takes no disk
            // Resizing the empty new file gives it the length without writing bytes.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(PictureFile::MaxSize + 1));
        } else if (kind == QLatin1String("other/DATA.tnv-wal")) {
            QVERIFY(QDir().mkdir(catalogue.dir() + QStringLiteral("/other")));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("link")) {
            path = catalogue.dir() + QStringLiteral("/resim.png");
            // A hard link gives the open catalogue a second name, so a check made only by name
            // would miss it.
            QCOMPARE(
                ::link(QFile::encodeName(catalogue.path()).constData(), QFile::encodeName(path).constData()),
                0);
        }
        // The timer covers the whole read attempt, including a hang on the FIFO.
        QElapsedTimer timer;
        timer.start();
        try {
            PictureFile::read(path);
            QFAIL("accepted");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
        QVERIFY(timer.elapsed() < 5000); // a FIFO without a writer must not block
    }

    // An ordinary file reaches the record as it is.
    void readsAPicture() {
        TestCatalogue catalogue;
        catalogue.plant(QStringLiteral("Adaçayı"));
        // The 8 bytes of the PNG signature are followed by 5000 filler bytes, so the stored value
        // can be compared byte for byte.
        const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, 'x');
        const QString path = catalogue.dir() + QStringLiteral("/resim.png");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        Connection connection;
        RecordSet rs(connection);
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs.open();
        rs.edit();
        // The record set is in edit state on the only planted record, and post() writes the loaded
        // value.
        rs.loadFromFile(QStringLiteral("Resim"), path);
        rs.post();
        // The bytes are read back straight from the catalogue by the record's Id, not through the
        // record set.
        QCOMPARE(catalogue
                     .value(QStringLiteral("Bitkiler"), rs.value(QStringLiteral("Id")).toLongLong(),
                            QStringLiteral("Resim"))
                     .toByteArray(),
                 bytes);
    }
};

// No GUI is needed, so a guiless application object is enough.
QTEST_GUILESS_MAIN(TestPictureFile)
#include "test_picturefile.moc"
