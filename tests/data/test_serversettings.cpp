// Sunucu.ini: what a folder says about its server, and that no password is ever taken from it or
// written into it.
#include "DatabaseError.h"
#include "ServerSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestServerSettings : public QObject {
    Q_OBJECT

    static void writeIni(const QTemporaryDir& dir, const QByteArray& text) {
        // The file is closed when f goes out of scope at the end of this helper, so the whole text
        // is on disk before the test calls present() or read().
        QFile f(dir.filePath(QStringLiteral("Sunucu.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private Q_SLOTS:
    // Each row gives the raw file text, the connection string read() should return, and whether a
    // warning is expected; rows without a password expect the value back as written, rows with one
    // expect libpq's rebuilt key='value' form.
    void reads_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<bool>("warned");
        QTest::newRow("as documented")
            << QByteArray("[Sunucu]\nBaglanti=host=db.klinik port=5432 dbname=kelvora "
                          "user=kelvora sslmode=require\n")
            << "host=db.klinik port=5432 dbname=kelvora user=kelvora sslmode=require" << false;
        // CRLF line ends, spaces around '=' and a trailing space are all expected to vanish,
        // leaving exactly service=klinik.
        QTest::newRow("service") << QByteArray("[Sunucu]\r\nBaglanti = service=klinik \r\n")
                                 << "service=klinik" << false;
        // The Baglanti under [Baska] must be ignored, the lower-case [sunucu] and baglanti must
        // still match, and the ';' and '#' lines are skipped as comments; the comma in the host
        // list is kept.
        QTest::newRow("comments and other sections")
            << QByteArray(
                   "; masa 3\n[Baska]\nBaglanti=host=yanlis\n[sunucu]\n# not\nbaglanti=host=a,b dbname=k\n")
            << "host=a,b dbname=k" << false;
        // The quoted value with a space inside, 'gizli 1', must go as one setting, not leave its
        // second word behind.
        QTest::newRow("password dropped")
            << QByteArray("[Sunucu]\nBaglanti=host=db password='gizli 1' dbname=k\n")
            << "dbname='k' host='db'" << true;
        // From the URI form, user, host, port and dbname are kept as separate settings and the
        // password in the user part is dropped.
        QTest::newRow("password in a URI")
            << QByteArray("[Sunucu]\nBaglanti=postgresql://ali:gizli@db:5433/k\n")
            << "user='ali' host='db' port='5433' dbname='k'" << true;
    }
    void reads() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, conninfo);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        writeIni(dir, ini);
        QVERIFY(ServerSettings::present(dir.path()));
        const ServerSettings::Settings s = ServerSettings::read(dir.path());
        // Order of the rebuilt string is libpq's; compare as sets of settings.
        auto parts = [](const QString& c) {
            // Splitting on single spaces works because no expected value has a space inside
            // quotes; "dbname='k' host='db'" becomes the sorted list dbname='k', host='db'.
            QStringList p = c.split(QLatin1Char(' '));
            p.sort();
            return p;
        };
        QCOMPARE(parts(s.conninfo), parts(conninfo));
        QCOMPARE(!s.warnings.isEmpty(), warned);
        // Checked for every row: the secret text never reaches the returned string, whatever form
        // it was written in.
        QVERIFY(!s.conninfo.contains(QStringLiteral("gizli")));
        if (warned)
            QVERIFY2(s.warnings.first().contains(QStringLiteral("~/.pgpass")),
                     qPrintable(s.warnings.first()));
    }

    // Each row gives a file that read() must refuse and a piece of text its error message must
    // contain.
    void refuses_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("says");
        // An empty QByteArray still creates the file, so this row tests an empty Sunucu.ini, not a
        // missing one.
        QTest::newRow("empty") << QByteArray() << "Baglanti=";
        QTest::newRow("no section") << QByteArray("Baglanti=host=db\n") << "[Sunucu]";
        QTest::newRow("empty value") << QByteArray("[Sunucu]\nBaglanti=\n") << "Baglanti=";
        // A bare host name is neither key=value settings nor a URI, so it is refused as
        // unreadable.
        QTest::newRow("not a connection string")
            << QByteArray("[Sunucu]\nBaglanti=db.klinik\n") << "okunamadı";
    }
    void refuses() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, says);
        QTemporaryDir dir;
        writeIni(dir, ini);
        try {
            ServerSettings::read(dir.path());
            // Reached only when read() returns normally for a file that must be refused.
            QFAIL("read a Sunucu.ini that names no server");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
    }

    void writesWithoutPassword() {
        QTemporaryDir dir;
        QVERIFY(!ServerSettings::present(dir.path()));
        // With no password in the string, write() is expected to return false; with one, it
        // returns true.
        QVERIFY(!ServerSettings::write(dir.path(), QStringLiteral("service=klinik")));
        QCOMPARE(ServerSettings::read(dir.path()).conninfo, QStringLiteral("service=klinik"));
        QVERIFY(ServerSettings::write(dir.path(),
                                      QStringLiteral("host=db user=ali password=gizli dbname='k b'")));
        // The raw file bytes are checked, not only what read() gives back, so the password must be
        // absent from the file itself.
        QFile f(dir.filePath(QStringLiteral("Sunucu.ini")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(!text.contains("gizli"), text.constData());
        const ServerSettings::Settings s = ServerSettings::read(dir.path());
        // No warnings on reading back confirms that no password setting was written.
        QVERIFY(s.warnings.isEmpty());
        QVERIFY2(s.conninfo.contains(QStringLiteral("dbname='k b'")), qPrintable(s.conninfo));
    }
};

QTEST_GUILESS_MAIN(TestServerSettings)
#include "test_serversettings.moc"
