// The daily copy taken at start-up: made on its own thread when due, not again the same day, left to the
// server on a server folder, and a failure only a note for the status bar.
#include "StartupBackup.h"
#include "TestCatalogue.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
QString todays(const TestCatalogue& cat) {
    return QDir(cat.dir()).filePath(
        QStringLiteral("Yedekler/DATA-%1.tnv").arg(QDate::currentDate().toString(Qt::ISODate)));
}
} // namespace

class TestStartupBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void takenWhenDueThenNotAgain() {
        TestCatalogue cat;
        cat.plant(QStringLiteral("Adaçayı"));
        QStringList notes;
        StartupBackup::start(cat.path(), [&](const QString& n) { notes << n; });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(todays(cat)), 20000);
        const QDateTime first = QFileInfo(todays(cat)).lastModified();
        QTest::qWait(200);
        StartupBackup::start(cat.path(), [&](const QString& n) { notes << n; }); // not due: nothing
        QTest::qWait(500);
        QCOMPARE(QFileInfo(todays(cat)).lastModified(), first);
        QVERIFY(notes.isEmpty());
    }

    void aFailureIsANote() {
        TestCatalogue cat;
        QFile blocker(QDir(cat.dir()).filePath(QStringLiteral("Yedekler"))); // a file where the folder goes
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QStringList notes;
        StartupBackup::start(cat.path(), [&](const QString& n) { notes << n; });
        QTRY_COMPARE_WITH_TIMEOUT(notes.size(), 1, 20000);
        QVERIFY2(notes[0].startsWith(QStringLiteral("Günlük yedek alınamadı: Yedek klasörü")),
                 qPrintable(notes[0]));
    }

    void serverFolderIsLeftAlone() {
        TestCatalogue cat;
        QFile ini(QDir(cat.dir()).filePath(QStringLiteral("Sunucu.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.close();
        StartupBackup::start(cat.path(), [](const QString&) {});
        QTest::qWait(500);
        QVERIFY(!QDir(cat.dir()).exists(QStringLiteral("Yedekler")));
    }
};

QTEST_MAIN(TestStartupBackup)
#include "test_startupbackup.moc"
