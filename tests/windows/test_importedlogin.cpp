// A catalogue imported from the old program's Jet file starts the program, and its users log in with the
// passwords they had.
#include "FormsFixture.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Reads the expected value of one field from the fixtures, for example "Kullanici.1.User"; a file
// that is missing gives an empty string.
QString expected(const QString& field) {
    QFile f(QStringLiteral(KELVORA_FIXTURES_DIR "/jet/expected/") + field);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

class TestImportedLogin : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString oldCwd;

private Q_SLOTS:
    // Imports the Jet file into the temporary folder, allowing the tool up to 60 seconds, and
    // makes that folder current; the later tests start the program there, so it opens the imported
    // catalogue.
    void initTestCase() {
        const QString jet = QStringLiteral(KELVORA_FIXTURES_DIR "/jet/DATA.tnv");
        if (!QFile::exists(jet))
            QSKIP("the Jet fixtures are not beside the project");
        QProcess p;
        p.start(QStringLiteral(KELVORA_BINARY_DIR "/tools/kelvora-db"),
                {QStringLiteral("import-jet"), jet, dir.path()});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // Saved only after a successful import; cleanupTestCase leaves the directory alone when
        // this stays empty.
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }

    void cleanupTestCase() {
        if (!oldCwd.isEmpty())
            QDir::setCurrent(oldCwd);
    }

    // A folder that holds only the old Jet file: each message shown at start must name the import
    // command. The current folder goes back to the import straight after create.
    void startingOnTheOldFileNamesTheImport() {
        QTemporaryDir old;
        QVERIFY(QFile::copy(QStringLiteral(KELVORA_FIXTURES_DIR "/jet/DATA.tnv"), old.filePath("DATA.tnv")));
        QDir::setCurrent(old.path());
        ScriptedDialogs dialogs;
        Forms::create();
        QDir::setCurrent(dir.path());
        QVERIFY(!dialogs.shown.isEmpty());
        for (const QString& text : dialogs.texts())
            QVERIFY2(text.contains(QStringLiteral("kelvora-db import-jet")), qPrintable(text));
        Forms::destroy();
    }

    // Users 1, 2, 4 and 5, each tried once with the right password and once with a wrong one:
    // eight rows.
    void oldUsersLogIn_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("rightPassword");
        for (int id : {1, 2, 4, 5}) {
            QTest::newRow(qPrintable(QStringLiteral("user %1, old password").arg(id))) << id << true;
            QTest::newRow(qPrintable(QStringLiteral("user %1, wrong password").arg(id))) << id << false;
        }
    }

    void oldUsersLogIn() {
        QFETCH(int, id);
        QFETCH(bool, rightPassword);
        ScriptedDialogs dialogs;
        Forms::create();
        QVERIFY(dialogs.shown.isEmpty());
        const QString user = expected(QStringLiteral("Kullanici.%1.User").arg(id));
        const QString pass = expected(QStringLiteral("Kullanici.%1.Pass").arg(id));
        QVERIFY(Giris1->ADOQuery1.locate(QStringLiteral("User"), user));
        // The wrong password is the right one with an "x" added, so it differs only in its last
        // character.
        Giris1->Edit2->setText(rightPassword ? pass : pass + QStringLiteral("x"));
        const LoginRun run = pressOk();
        QCOMPARE(run.menuRan, rightPassword);
        if (!rightPassword)
            QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Kullanıcı Adı veya Şifresi Hatalı!")});
        Forms::destroy();
    }
};

QTEST_MAIN(TestImportedLogin)
#include "test_importedlogin.moc"
