// The first-run assistant: each way to a catalogue (empty or demo with a first user, the old program's data),
// its refusals and Vazgeç, driven through its controls with the boxes answered by the dialog seam. Every
// refusal must leave the catalogue folder as it was; every success must lead to a login that works.
#include "FirstRunAssistant.h"

#include "../windows/ProgramRun.h"
#include "PasswordHash.h"
#include "ScriptedDialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {
// A read-only look at a made catalogue, closed when it goes out of scope.
class Look {
public:
    // Each Look opens its own connection under a fresh UUID name, so it never clashes with another
    // look or with the program's default connection; it opens read-only, so checking a catalogue
    // cannot change it.
    explicit Look(const QString& path) : name_(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    ~Look() {
        // database(name_, false) fetches the connection without reopening it; it is closed before
        // removeDatabase so no open handle remains under that name.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // Gives the first column of the first row, or an invalid QVariant when the query fails or
    // yields no row; e.g. "SELECT count(*) FROM Kullanici" on a catalogue with one user gives 1.
    QVariant value(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

private:
    QString name_;
};

// An unreadable or missing file gives an empty array, so a source that disappears still compares
// unequal to its earlier hash.
QByteArray sha1(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                       : QByteArray();
}

void click(QAbstractButton* b) {
    // Checks that the button is visible and enabled, naming it on failure, so a click never
    // reaches a control a user could not press.
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Types key by key as a user would, so the fields' edit handlers run; an empty QString types
// nothing.
void fillUser(FirstRunAssistant& a, const QString& name, const QString& password, const QString& again) {
    QTest::keyClicks(a.KullaniciAdi, name);
    QTest::keyClicks(a.Parola, password);
    QTest::keyClicks(a.ParolaTekrar, again);
}
} // namespace

class TestFirstRun : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    // The catalogue folder lies under a temporary home that lives as long as the test object, e.g.
    // <home>/Kelvora with its data file at <home>/Kelvora/DATA.tnv.
    QString folder() const { return home.filePath(QStringLiteral("Kelvora")); }
    QString data() const { return folder() + QStringLiteral("/DATA.tnv"); }

private Q_SLOTS:
    // Runs after every test function and every data row, so each starts with no catalogue folder.
    void cleanup() { QDir(folder()).removeRecursively(); }

    void aNewCatalogueWithItsFirstUser_data() {
        QTest::addColumn<bool>("demo");
        QTest::newRow("boş katalog") << false;
        QTest::newRow("örnek katalog") << true;
    }

    void aNewCatalogueWithItsFirstUser() {
        QFETCH(bool, demo);
        ScriptedDialogs dialogs;
        FirstRunAssistant a(folder());
        a.show();
        // The assistant opens on the choice page with the empty catalogue preselected and Back
        // disabled, since no page comes before it.
        QCOMPARE(a.Sayfalar->currentWidget(), a.SecimSayfasi);
        QVERIFY(a.BosKatalog->isChecked());
        QVERIFY(!a.GeriButton->isEnabled());
        click(demo ? a.OrnekKatalog : a.BosKatalog);
        click(a.IleriButton);
        QCOMPARE(a.Sayfalar->currentWidget(), a.KullaniciSayfasi);
        const QString name = QStringLiteral("Şükrü İnce"), password = QStringLiteral("Gül ılık 9");
        fillUser(a, name, password, password);
        // Ileri on the user page both makes the catalogue and closes the dialog, so one
        // Information box naming the data file and the user is all that appears.
        click(a.IleriButton);

        QCOMPARE(a.result(), int(QDialog::Accepted));
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].icon, Dialogs::Icon::Information);
        QVERIFY2(dialogs.shown[0].text.contains(data()) && dialogs.shown[0].text.contains(name),
                 qPrintable(dialogs.shown[0].text));
        for (const char* t : {"Hasta.frf", "Bitki.frf"})
            QVERIFY(QFile::exists(folder() + QLatin1Char('/') + QLatin1String(t)));
        {
            Look look(data());
            QCOMPARE(look.value(QStringLiteral("SELECT count(*) FROM Kullanici")).toInt(), 1);
            QCOMPARE(look.value(QStringLiteral("SELECT \"User\" FROM Kullanici")).toString(), name);
            const QString stored = look.value(QStringLiteral("SELECT Pass FROM Kullanici")).toString();
            // The password must not appear in the stored value, yet must verify against it.
            QVERIFY(!stored.contains(password));
            QVERIFY(PasswordHash::verify(stored, password));
            // The demo row expects 30 plants and 15 diseases; the empty row expects none.
            QCOMPARE(look.value(QStringLiteral("SELECT count(*) FROM Bitkiler")).toInt(), demo ? 30 : 0);
            QCOMPARE(look.value(QStringLiteral("SELECT count(*) FROM Hastalik")).toInt(), demo ? 15 : 0);
        }

        // The usual start-up follows on the new catalogue, and its first user gets in.
        const QString old = QDir::currentPath();
        // The normal start-up reads the catalogue from the current directory; the box count
        // staying at 1 shows it raised no new box before the login.
        QDir::setCurrent(folder());
        Forms::create();
        QVERIFY2(dialogs.shown.size() == 1, qPrintable(dialogs.texts().join('\n')));
        Giris1->Edit2->setText(password);
        QVERIFY(pressOk().menuRan);
        Forms::destroy();
        // Restores the working directory so later test functions are not run inside a removed
        // folder.
        QDir::setCurrent(old);
    }

    void aRefusedUserWritesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no name") << QString() << "a1"
                                 << "a1"
                                 << "Kullanıcı adı boş olamaz.";
        // Spaces alone count as no name.
        QTest::newRow("blank name") << "   "
                                    << "a1"
                                    << "a1"
                                    << "Kullanıcı adı boş olamaz.";
        QTest::newRow("no password") << "Ayşe" << QString() << QString() << "Parola boş olamaz";
        // The two passwords differ only in dotted and dotless i; the row expects them to be told
        // apart.
        QTest::newRow("different") << "Ayşe"
                                   << "ılgın"
                                   << "ilgin"
                                   << "İki parola aynı değil.";
    }

    void aRefusedUserWritesNothing() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, expected);
        ScriptedDialogs dialogs;
        FirstRunAssistant a(folder());
        a.show();
        // The first Ileri keeps the preselected empty catalogue.
        click(a.IleriButton);
        fillUser(a, name, password, again);
        click(a.IleriButton);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].icon, Dialogs::Icon::Error);
        QVERIFY2(dialogs.shown[0].text.startsWith(expected), qPrintable(dialogs.shown[0].text));
        QVERIFY(a.isVisible());
        QCOMPARE(a.Sayfalar->currentWidget(), a.KullaniciSayfasi);
        // Validation happens before anything is written: not even the folder may exist.
        QVERIFY(!QFileInfo::exists(folder()));
    }

    void theOldProgramsDataIsImported() {
        QTemporaryDir old;
        const QString source = old.filePath(QStringLiteral("DATA.tnv"));
        // The import reads a copy in its own temporary folder; the hashes taken before and after
        // show the source is never changed.
        QVERIFY(QFile::copy(QStringLiteral(KELVORA_FIXTURES_DIR "/jet/DATA.tnv"), source));
        const QByteArray before = sha1(source);
        ScriptedDialogs dialogs;
        FirstRunAssistant a(folder());
        a.show();
        click(a.EskiVeri);
        click(a.IleriButton);
        QCOMPARE(a.Sayfalar->currentWidget(), a.AktarmaSayfasi);

        // Ileri with no file chosen gives a refusal box and stays on the page.
        click(a.IleriButton); // nothing chosen yet
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY(dialogs.texts()[0].startsWith(QStringLiteral("Aktarılacak dosya seçilmedi.")));
        // The scripted file dialog hands back this queued path when Gozat asks; fileRequests
        // counts the asks.
        dialogs.files.enqueue(source);
        click(a.GozatButton);
        QCOMPARE(dialogs.fileRequests.size(), 1);
        QCOMPARE(a.EskiDosya->text(), source);
        click(a.IleriButton);

        QCOMPARE(a.result(), int(QDialog::Accepted));
        // The earlier refusal and the final success box.
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(sha1(source), before);
        Look look(data());
        const int users = look.value(QStringLiteral("SELECT count(*) FROM Kullanici")).toInt();
        const int plants = look.value(QStringLiteral("SELECT count(*) FROM Bitkiler")).toInt();
        QVERIFY(users > 0 && plants > 0);
        const QString text = dialogs.shown[1].text;
        // The success text must quote the counts read back from the new catalogue, e.g. "12
        // kullanıcı" when the import wrote 12 users.
        QVERIFY2(text.contains(QStringLiteral("%1 kullanıcı").arg(users)) &&
                     text.contains(QStringLiteral("%1 bitki").arg(plants)) && text.contains(data()),
                 qPrintable(text));
    }

    void aFailedImportLeavesTheFolderAsItWas() {
        QTemporaryDir old;
        const QString source = old.filePath(QStringLiteral("DATA.tnv"));
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' are not a database the import can read, so it must fail.
        f.write(QByteArray(8192, 'x'));
        f.close();
        ScriptedDialogs dialogs;
        FirstRunAssistant a(folder());
        a.show();
        click(a.EskiVeri);
        click(a.IleriButton);
        // Sets the path directly, without Gozat, as a typed-in path would.
        a.EskiDosya->setText(source);
        click(a.IleriButton);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].icon, Dialogs::Icon::Error);
        QVERIFY(a.isVisible());
        QVERIFY(!QFileInfo::exists(folder()));
        // Back to the choice, and on to another way.
        click(a.GeriButton);
        QCOMPARE(a.Sayfalar->currentWidget(), a.SecimSayfasi);
    }

    void vazgecWritesNothing() {
        ScriptedDialogs dialogs;
        FirstRunAssistant a(folder());
        a.show();
        click(a.IleriButton);
        fillUser(a, QStringLiteral("Ayşe"), QStringLiteral("a1"), QStringLiteral("a1"));
        // Vazgeç after the fields are filled must still write nothing and show no box.
        click(a.VazgecButton);
        QCOMPARE(a.result(), int(QDialog::Rejected));
        QVERIFY(!a.isVisible());
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(!QFileInfo::exists(folder()));
    }
};

QTEST_MAIN(TestFirstRun)
#include "test_firstrun.moc"
