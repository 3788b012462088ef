// Start-up: the nine windows are created once, in order, and opening failures are shown one box each
// while creation goes on.
#include "EngineCatalogue.h"
#include "Forms.h"
#include "ScriptedDialogs.h"

#include "Bbilgi2.h"
#include "Bbul.h"
#include "Hbilgi.h"
#include "Hbul.h"
#include "Menuler.h"
#include "Resim.h"
#include "Unit3.h"
#include "Unit4.h"
#include "about.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT

    QList<QWidget*> all() const {
        // Giris1 must stay first, because the first test takes all().mid(1) as the windows that
        // have to stay hidden.
        return {Giris1, BBilgi1, Menuler1, AyarForm4, HBilgi1, AboutBox, HBul1, BBul1, Resim1};
    }

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    // An empty temporary folder becomes the current directory, so start-up finds no catalogue in
    // it. The old directory is restored right after the main window is shown, so later tests run
    // from their own place.
    void withoutDatabaseFourBoxesThenTheLogin() {
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Forms::create();
        Forms::showMainWindow();
        QDir::setCurrent(old);

        // Each window whose open fails shows one box, and creation goes on. Four boxes here means
        // four record sets could not open.
        QCOMPARE(dialogs.shown.size(), 4);
        for (const auto& m : dialogs.shown) {
            QCOMPARE(m.caption, QStringLiteral("Kelvora"));
            QCOMPARE(m.icon, Dialogs::Icon::Error);
            QCOMPARE(m.buttons, QList<Dialogs::Button>{Dialogs::Button::Ok});
            QVERIFY2(m.text.contains(QStringLiteral("DATA.tnv")) && m.text.endsWith(QLatin1Char('.')),
                     qPrintable(m.text));
        }
        // A failed open only reports the problem; it makes no DATA.tnv in the folder.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("DATA.tnv"))));
        for (QWidget* w : all())
            QVERIFY(w);
        QVERIFY(Giris1->isVisible());
        // Apart from the login window, which is first in all(), every window has to stay hidden
        // after a failed start.
        for (QWidget* w : all().mid(1))
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Closed);
        QCOMPARE(BBilgi1->ADOQuery1.state(), DataSetState::Closed);
        QCOMPARE(HBilgi1->ADOQuery1.state(), DataSetState::Closed);
        // Destroying the forms resets the window globals to null, which the next line checks
        // through Giris1.
        Forms::destroy();
        QVERIFY(!Giris1);
    }

    void aMissingTableIsOneBoxAndTheRestStarts() {
        ScriptedDialogs dialogs;
        EngineCatalogue cat;
        cat.user(QStringLiteral("admin"), QString());
        cat.disease(QStringLiteral("Grip"));
        // On the server the plants' search keys refer to the table: the reference goes with it.
        cat.exec(EngineCatalogue::onServer() ? QStringLiteral("DROP TABLE Bitkiler CASCADE")
                                             : QStringLiteral("DROP TABLE Bitkiler"));
        // Only the missing Bitkiler table fails: one box, the plant record set closed, while the
        // disease and user record sets open normally.
        Forms::create();
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY2(dialogs.shown.first().text.contains(QStringLiteral("Bitkiler")),
                 qPrintable(dialogs.shown.first().text));
        QCOMPARE(BBilgi1->ADOQuery1.state(), DataSetState::Closed);
        QCOMPARE(HBilgi1->ADOQuery1.state(), DataSetState::Browse);
        QCOMPARE(Giris1->ADOQuery1.recordCount(), 1);
        // The user record set's query is the creation handler's, not the design's.
        QCOMPARE(Giris1->ADOQuery1.sql(), QStringLiteral("Select * From Kullanici Order By Id"));
        Forms::destroy();
    }

    // Without any of its three tables the database is no catalogue: the same boxes as without a catalogue,
    // saying so, and nothing is made on its behalf.
    void noneOfTheTablesIsNoCatalogue() {
        ScriptedDialogs dialogs;
        EngineCatalogue cat;
        // On the server, CASCADE also drops whatever refers to each table; the local engine's DROP
        // does without it.
        for (const char* table : {"Bitkiler", "Hastalik", "Kullanici"})
            cat.exec(QStringLiteral("DROP TABLE %1%2")
                         .arg(QLatin1String(table),
                              EngineCatalogue::onServer() ? QStringLiteral(" CASCADE") : QString()));
        Forms::create();
        QCOMPARE(dialogs.shown.size(), 4);
        for (const auto& m : dialogs.shown)
            QVERIFY2(
                m.text.contains(QStringLiteral("Kullanici, Hastalik ve Bitkiler tablolarının hiçbiri yok")),
                qPrintable(m.text));
        QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Closed);
        // The start-up does not recreate the tables it found missing.
        QVERIFY(!cat.backend().hasTable(QStringLiteral("Kullanici")));
        Forms::destroy();
    }

    void theWindowsShareOneConnection() {
        ScriptedDialogs dialogs;
        EngineCatalogue cat;
        Forms::create();
        // Both record sets point at the login window's connection object itself, not at a copy of
        // it.
        QCOMPARE(&HBilgi1->ADOQuery1.connection(), &Giris1->ADOConnection1);
        QCOMPARE(&BBilgi1->ADOQuery1.connection(), &Giris1->ADOConnection1);
        QCOMPARE(Giris1->ADOConnection1.onServer(), EngineCatalogue::onServer()); // the run's engine
        QVERIFY(dialogs.shown.isEmpty());
        Forms::destroy();
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
