// The program on a folder whose Sunucu.ini names a catalogue on a PostgreSQL server (this test program's
// throwaway cluster), driven through the real windows: log in, find and edit a plant and save it, find it by
// its text; a server that does not answer; and one that wants a password, asked through the dialog seam.
#include "PgBackend.h"
#include "PgCluster.h"
#include "ProgramRun.h"
#include "ScriptedDialogs.h"
#include "ServerCatalogue.h"
#include "ServerSettings.h"
#include "TypeText.h"

#include "Bbilgi2.h"
#include "Bbul.h"
#include "GecmisForm.h"
#include "Hbilgi.h"
#include "MetinAra.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "SilinenlerForm.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QtTest>

namespace {
const QString Password = QStringLiteral("Parola-1");

// The user's own ~/.pgpass never answers for the tests: an empty password file does.
struct NoPasswordFile {
    QTemporaryDir dir;
    NoPasswordFile() {
        QFile f(dir.filePath(QStringLiteral("pgpass")));
        f.open(QIODevice::WriteOnly);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner); // libpq warns about any other
        qputenv("PGPASSFILE", f.fileName().toLocal8Bit());
    }
    ~NoPasswordFile() { qunsetenv("PGPASSFILE"); }
};

QStringList shownTexts(const ScriptedDialogs& d) {
    QStringList out = d.texts();
    for (const auto& m : d.shown)
        out << m.details;
    for (const auto& r : d.passwordRequests)
        out << r.text;
    return out;
}
} // namespace

class TestServerFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_PG(); }
    void cleanup() { Forms::destroy(); }

    void logInFindEditAndSaveAPlant() {
        ScriptedDialogs dialogs;
        ServerCatalogue cat;
        QVERIFY2(cat.ok(), qPrintable(cat.error()));
        cat.user(QStringLiteral("admin"), Password);
        const qint64 sage = cat.plant(QStringLiteral("Adaçayı"), QStringLiteral("Salvia"));
        cat.plant(QStringLiteral("Anason"), QStringLiteral("Pimpinella anisum"));
        cat.plant(QStringLiteral("İstanbul otu"), QStringLiteral("Asarum europaeum"));

        Forms::create();
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(Giris1->ADOConnection1.onServer());
        QVERIFY(!QFile::exists(QDir(cat.dir()).filePath(QStringLiteral("DATA.tnv"))));
        QCOMPARE(BBilgi1->ADOQuery1.recordCount(), 3);
        QCOMPARE(HBilgi1->ADOQuery1.state(), DataSetState::Browse); // no diseases: empty, open

        typeText(Giris1->Edit2, Password);
        QStringList found, textFound;
        QString textCount, textShown;
        const LoginRun run = pressOk([&] {
            Menuler1->Bitkiler2->trigger(); // "Bitki Bul": the prefix search, Turkish-folded, on the server
            typeText(BBul1->Edit1, QStringLiteral("İ"));
            for (int row = 0; row < BBilgi1->ADOQuery1.recordCount(); ++row)
                found << BBilgi1->ADOQuery1.rowValue(row, QStringLiteral("GenelAdi")).toString();
            BBul1->Edit1->clear();
            typeText(BBul1->Edit1, QStringLiteral("ada"));

            Menuler1->Bitkiler1->trigger();
            BBilgi1->DBEdit4->setFocus();
            BBilgi1->DBEdit4->selectAll();
            typeText(BBilgi1->DBEdit4, QStringLiteral("Salvia officinalis"));
            QTest::mouseClick(BBilgi1->ToolButton5, Qt::LeftButton);

            // "Metinde Ara" on the server: the name just saved is found, and Enter shows its plant.
            Menuler1->MetinAra1->trigger();
            auto* metin = Menuler1->findChild<TMetinAra*>();
            QVERIFY(metin && metin->isVisible());
            typeText(metin->AramaKutusu, QStringLiteral("officinalis"));
            textCount = metin->SonucSayisi->text();
            for (const auto& h : metin->hits())
                textFound << h.name + QLatin1Char('/') + h.snippet.bracketed();
            BBilgi1->ADOQuery1.last();
            QTest::keyClick(metin->Sonuclar, Qt::Key_Return);
            textShown = BBilgi1->ADOQuery1.asString(QStringLiteral("GenelAdi"));
        });
        QVERIFY(run.menuRan);
        QCOMPARE(found, QStringList{QStringLiteral("İstanbul otu")});
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Kayıt Yapıldı!")});
        QCOMPARE(textFound, QStringList{QStringLiteral("Adaçayı/Salvia [officinalis]")});
        QCOMPARE(textCount, QStringLiteral("1 sonuç."));
        QCOMPARE(textShown, QStringLiteral("Adaçayı"));
        QCOMPARE(cat.value(QStringLiteral("Bitkiler"), sage, QStringLiteral("LatinceAdi")).toString(),
                 QStringLiteral("Salvia officinalis"));
        // The save is in the server's history, under the user who logged in.
        auto who = cat.backend().prepare(
            QStringLiteral("SELECT Kullanici FROM Gecmis WHERE KayitId = ?1 AND Islem <> 'Ekle'"));
        who->bindInt(1, sage);
        QVERIFY(who->step());
        QCOMPARE(who->column(0, true).toString(), QStringLiteral("admin"));
    }

    // The history on the server: a plant saved with a picture through the window, then deleted with
    // "Sil", shows its versions and comes back from "Silinenler" under its own Id with its picture's bytes.
    void deletedPlantComesBackWithItsPicture() {
        ScriptedDialogs dialogs;
        ServerCatalogue cat;
        QVERIFY2(cat.ok(), qPrintable(cat.error()));
        const qint64 sage = cat.plant(QStringLiteral("Adaçayı"));
        cat.plant(QStringLiteral("Biberiye"));
        Forms::create();
        RecordSet& plants = BBilgi1->ADOQuery1;
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "BMP"));
        plants.edit();
        plants.setValue(QStringLiteral("Resim"), bytes);
        plants.post();
        {
            GecmisForm versions(plants, sage, BBilgi1);
            QCOMPARE(versions.versions().size(), 2); // the picture added, and the record as first stored
        }
        dialogs.answers.enqueue(Dialogs::Button::Yes);
        QTest::mouseClick(BBilgi1->ToolButton6, Qt::LeftButton);
        QCOMPARE(cat.count(QStringLiteral("Bitkiler")), 1);

        SilinenlerForm deleted(plants, BBilgi1);
        QCOMPARE(deleted.Liste->rowCount(), 1);
        QTest::mouseClick(deleted.GeriGetir, Qt::LeftButton);
        QCOMPARE(cat.count(QStringLiteral("Bitkiler")), 2);
        QCOMPARE(cat.value(QStringLiteral("Bitkiler"), sage, QStringLiteral("Resim")).toByteArray(), bytes);
        QCOMPARE(BBilgi1->DBEdit3->text(), QStringLiteral("Adaçayı"));
    }

    // "Yazdır" in the plant window: the report walks the server's plants, pictures read as bytes, into the
    // preview.
    void previewOfThePlants() {
        ScriptedDialogs dialogs;
        ServerCatalogue cat;
        QVERIFY2(cat.ok(), qPrintable(cat.error()));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        cat.insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı")},
                                                {QStringLiteral("Resim"), bytes}});
        cat.plant(QStringLiteral("Biberiye"));
        ReportTemplate::defaultFor(QStringLiteral("Bitkiler"))
            .saveToFile(
                QDir(cat.dir()).filePath(ReportTemplate::defaultFileName(QStringLiteral("Bitkiler"))));
        Forms::create();
        int records = -1;
        QString caption;
        QTimer look;
        connect(&look, &QTimer::timeout, [&] {
            if (auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget())) {
                caption = preview->windowTitle();
                records = preview->pages().recordCount();
                preview->reject();
            }
        });
        look.start(20);
        QTest::mouseClick(BBilgi1->ToolButton1, Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(caption, ReportPreview::captionFor(QStringLiteral("Bitkiler")));
        QCOMPARE(records, 2);
    }

    // Unreachable: each window's open says so, naming the server and what to check, and start-up goes
    // on to the login window as for a catalogue that cannot be opened; no DATA.tnv is made.
    void unreachableServerIsSaidAndStartUpGoesOn() {
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        ServerSettings::write(dir.path(),
                              QStringLiteral("host=127.0.0.1 port=1 dbname=kelvora user=kelvora"));
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Forms::create();
        Forms::showMainWindow();
        QDir::setCurrent(old);

        QCOMPARE(dialogs.shown.size(), 4);
        for (const auto& m : dialogs.shown) {
            QCOMPARE(m.icon, Dialogs::Icon::Error);
            QVERIFY2(m.text.contains(QStringLiteral("127.0.0.1:1")) &&
                         m.text.contains(QStringLiteral("denetleyin")) &&
                         m.text.contains(QDir(dir.path()).filePath(QStringLiteral("Sunucu.ini"))),
                     qPrintable(m.text));
        }
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("DATA.tnv"))));
        QVERIFY(Giris1->isVisible());
        QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Closed);
        QCOMPARE(BBilgi1->ADOQuery1.state(), DataSetState::Closed);
        QVERIFY(dialogs.passwordRequests.isEmpty());
    }

    // A server that wants a password libpq's own sources do not have asks once, naming the server and
    // the user; the password opens every window and is never shown; cancelling is one failed open, not
    // a question per window.
    void passwordAskedThroughTheDialog_data() {
        QTest::addColumn<bool>("given");
        QTest::newRow("given") << true;
        QTest::newRow("cancelled") << false;
    }
    void passwordAskedThroughTheDialog() {
        QFETCH(bool, given);
        NoPasswordFile noPasswordFile;
        ScriptedDialogs dialogs;
        ServerCatalogue cat;
        QVERIFY2(cat.ok(), qPrintable(cat.error()));
        cat.user(QStringLiteral("admin"), Password);
        PgCluster& cluster = PgCluster::shared();
        QVERIFY2(
            cluster.run(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1; GRANT ALL ON ALL "
                                       "SEQUENCES IN SCHEMA public TO %1")
                            .arg(cluster.passwordUser()),
                        cat.database()),
            qPrintable(cluster.error()));
        ServerSettings::write(cat.dir(), QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3")
                                             .arg(cluster.port())
                                             .arg(cat.database(), cluster.passwordUser()));
        dialogs.passwords.enqueue(given ? std::optional<QString>(cluster.password()) : std::nullopt);

        Forms::create();
        QCOMPARE(dialogs.passwordRequests.size(), 1);
        QVERIFY2(dialogs.passwordRequests[0].text.contains(
                     QStringLiteral("127.0.0.1:%1, %2").arg(cluster.port()).arg(cluster.passwordUser())),
                 qPrintable(dialogs.passwordRequests[0].text));
        QVERIFY(!shownTexts(dialogs).join('\n').contains(cluster.password()));
        if (given) {
            QCOMPARE(dialogs.texts(), QStringList());
            QCOMPARE(Giris1->ADOQuery1.recordCount(), 1);
            QCOMPARE(BBilgi1->ADOQuery1.state(), DataSetState::Browse);
        } else {
            QCOMPARE(dialogs.shown.size(), 4);
            for (const QString& t : dialogs.texts())
                QVERIFY2(t.contains(QStringLiteral("parolası girilmedi")), qPrintable(t));
            QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Closed);
        }
    }
};

QTEST_MAIN(TestServerFolder)
#include "test_serverfolder.moc"
