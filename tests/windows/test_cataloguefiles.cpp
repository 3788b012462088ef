// The catalogue's files belong to the engine alone. Closing any descriptor of a file drops every POSIX
// lock the process holds on it, SQLite's included; the next program that opens the catalogue then takes
// itself for the last user and removes the write-ahead log this program still writes into. So no dialog,
// preview or check may open DATA.tnv, its -wal or -shm, and a save into a log that has gone is refused.

#include "FormsFixture.h"

#include "Bbilgi2.h"
#include "CatalogueFileTypes.h"
#include "DBEdit.h"
#include "DatabaseError.h"
#include "ReportTemplate.h"
#include "TypeText.h"

#include <QCryptographicHash>
#include <QMimeDatabase>
#include <QSqlQuery>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

// What another program on the machine sees: plain SQLite in its own process.
QString probe(const QString& file, const QString& sql) {
    QProcess p;
    p.start(QStringLiteral(KELVORA_PROBE), {file, sql});
    if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("probe failed: %s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The real file dialogs behind the seam; message boxes stay scripted.
class RealFileDialogs : public ScriptedDialogs {
public:
    QString openFile(QWidget* parent, const FileRequest& r) override {
        fileRequests << r;
        return QtDialogs().openFile(parent, r);
    }
};

// Once the dialog is up: let it list the folder in detail view (names, icons, types), then Esc.
void listFolderThenEscape(const QString& dir) {
    QTimer::singleShot(0, [dir] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->setViewMode(QFileDialog::Detail);
        auto* model = dlg->findChild<QFileSystemModel*>();
        const QModelIndex root = model->index(dir);
        QTRY_VERIFY(model->rowCount(root) > 0 || model->index(dir + QStringLiteral("/DATA.tnv")).isValid());
        // Ask for every column of every file the way the views do, the catalogue's files included.
        for (const QString& name : QDir(dir).entryList(QDir::Files)) {
            const QModelIndex i = model->index(dir + QLatin1Char('/') + name);
            for (int c = 0; c < model->columnCount(); ++c) {
                (void)model->index(i.row(), c, i.parent()).data(Qt::DisplayRole);
                (void)model->index(i.row(), c, i.parent()).data(Qt::DecorationRole);
            }
        }
        QTest::qWait(500); // the file-info thread fetches icons and types meanwhile
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
}

// The locks this process's engine holds on the catalogue for as long as it has it open, as the kernel lists
// them: the shared lock on the database and the one on the shared-memory file's byte 128 that tells
// others it is in use. (Locks a read or a write takes for a moment are left out: they come and go.)
QStringList ownLocks(const QString& catalogue) {
    QStringList inodes;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        if (::stat(QFile::encodeName(catalogue + QLatin1String(suffix)).constData(), &st) == 0)
            inodes << QStringLiteral(":%1").arg(st.st_ino);
    }
    QFile f(QStringLiteral("/proc/locks"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read /proc/locks");
    QStringList locks;
    const QString pid = QString::number(::getpid());
    for (const QString& line :
         QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList w = line.simplified().split(QLatin1Char(' '));
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"
        const bool lasting = (w.value(6) == QLatin1String("128") && w.value(7) == QLatin1String("128")) ||
                             w.value(6) == QLatin1String("1073741826");
        if (w.size() >= 8 && w[1] == QLatin1String("POSIX") && w[4] == pid && lasting &&
            std::any_of(inodes.begin(), inodes.end(), [&](const QString& i) { return w[5].endsWith(i); }))
            locks << (w.mid(3, 1) + w.mid(5)).join(QLatin1Char(' '));
    }
    locks.sort();
    return locks;
}

// A read held open on the catalogue, by the engine's own library in this process, for as long as it
// lives: the shared lock on the database is then certainly held before and after what a test does, so
// the lists of locks compare what that did, not whether some read of the program was under way.
class HeldRead {
public:
    explicit HeldRead(const QString& catalogue) {
        if (sqlite3_open_v2(QFile::encodeName(catalogue).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) !=
                SQLITE_OK ||
            sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &read_, nullptr) != SQLITE_OK ||
            sqlite3_step(read_) != SQLITE_ROW)
            qFatal("cannot hold a read on %s", qPrintable(catalogue));
    }
    ~HeldRead() {
        sqlite3_finalize(read_);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* read_ = nullptr;
};

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestCatalogueFiles : public QObject {
    Q_OBJECT

    QTemporaryDir dataHome_;

private Q_SLOTS:
    // Qt's own dialogs (the print dialog's file chooser) look types up by content unless told the
    // catalogue's names: after registering them, a look-up of each file keeps the engine's locks.
    void mimeLookUpsGoByName() {
        QVERIFY(CatalogueFileTypes::registerByName(dataHome_.path()));
        TestCatalogue c;
        QSqlQuery(c.db()).exec(QStringLiteral("SELECT count(*) FROM Bitkiler"));
        const QStringList locks = ownLocks(c.path());
        QVERIFY(!locks.isEmpty());
        QMimeDatabase mimes;
        for (const char* suffix : {"", "-wal", "-shm"})
            QCOMPARE(mimes.mimeTypeForFile(QFileInfo(c.path() + QLatin1String(suffix))).name(),
                     QStringLiteral("application/x-kelvora-catalogue"));
        QCOMPARE(ownLocks(c.path()), locks);
    }

    // The round that lost every save: the picture dialog on the catalogue's folder, closed; another
    // program reads the catalogue once; a save. The save must be in DATA.tnv for everyone.
    void saveAfterPictureDialogReachesTheFile() {
        FormsFixture f(
            [](EngineCatalogue& c) { c.plant(QStringLiteral("Adaçayı"), QStringLiteral("Salvia")); });
        RealFileDialogs real; // installed after the fixture's own, so it answers
        TBBilgi1* w = BBilgi1;
        w->show();
        w->activateWindow();
        QTRY_VERIFY(w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle());

        w->ADOQuery1.first(); // makes sure the log and shared-memory files exist
        w->OpenPictureDialog1.directory = f.catalogue.dir();
        listFolderThenEscape(f.catalogue.dir());
        w->ResimEkle1->trigger();
        QCOMPARE(real.fileRequests.size(), 1);
        QCOMPARE(real.texts(), QStringList{QStringLiteral("Resim Seçilmedi!")});
        w->ToolButton2->click(); // "İptal"

        QCOMPARE(probe(f.catalogue.path(), QStringLiteral("SELECT count(*) FROM Bitkiler")),
                 QStringLiteral("1"));

        w->DBEdit4->setFocus();
        w->DBEdit4->selectAll();
        typeText(w->DBEdit4, QStringLiteral("Salvia officinalis"));
        real.clear();
        QTest::mouseClick(w->ToolButton5, Qt::LeftButton);
        QCOMPARE(real.texts(), QStringList{QStringLiteral("Kayıt Yapıldı!")});
        QCOMPARE(probe(f.catalogue.path(), QStringLiteral("SELECT LatinceAdi FROM Bitkiler")),
                 QStringLiteral("Salvia officinalis"));
        QVERIFY(QFileInfo::exists(f.catalogue.path() + QStringLiteral("-wal")));
    }

    // Every file dialog of the program, shown on the catalogue's folder with every file listed and each
    // one made current (the picture dialog previews it): the engine's locks are all still held after.
    void fileDialogsKeepTheEngineLocks_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("open picture") << "picture";
        QTest::newRow("open template") << "open";
        QTest::newRow("save as") << "save";
    }

    void fileDialogsKeepTheEngineLocks() {
        QFETCH(QString, kind);
        FormsFixture f([](EngineCatalogue& c) { c.plant(QStringLiteral("Adaçayı")); });
        BBilgi1->ADOQuery1.first();
        const QString dir = f.catalogue.dir();
        const HeldRead read(f.catalogue.path());
        const QStringList before = ownLocks(f.catalogue.path());
        QVERIFY2(!before.isEmpty(), "the engine holds no lock: nothing to check");

        QTimer::singleShot(0, [dir] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            dlg->setViewMode(QFileDialog::Detail);
            auto* model = dlg->findChild<QFileSystemModel*>();
            auto* view = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
            for (const char* name : {"DATA.tnv", "DATA.tnv-wal", "DATA.tnv-shm"}) {
                const QString path = dir + QLatin1Char('/') + QLatin1String(name);
                QTRY_VERIFY(model->index(path).isValid());
                view->setCurrentIndex(model->index(path)); // what a click does: preview, name box
                for (int c = 0; c < model->columnCount(); ++c)
                    (void)model->index(model->index(path).row(), c, model->index(path).parent()).data();
            }
            QTest::qWait(500); // the file-info thread fetches icons and types meanwhile
            dlg->reject();
        });
        Dialogs::FileRequest r;
        r.directory = dir;
        r.filters = QStringList{QStringLiteral("Tüm dosyalar (*)")};
        r.pictureMode = kind == QLatin1String("picture");
        QtDialogs real;
        if (kind == QLatin1String("save"))
            real.saveFile(nullptr, r);
        else
            real.openFile(nullptr, r);

        QCOMPARE(ownLocks(f.catalogue.path()), before);
    }

    // Should the log still go (an outside tool, a future dialog), a save says so instead of reporting
    // success into a deleted file, the typed text stays, and closing the program does not copy the stale
    // log over what another program saved meanwhile.
    void saveIntoARemovedLogIsRefused() {
        FormsFixture f(
            [](EngineCatalogue& c) { c.plant(QStringLiteral("Adaçayı"), QStringLiteral("Salvia")); });
        TBBilgi1* w = BBilgi1;
        w->show();
        w->ADOQuery1.first();
        for (const char* suffix : {"", "-wal", "-shm"}) { // the fault itself: a descriptor opened and closed
            QFile file(f.catalogue.path() + QLatin1String(suffix));
            QVERIFY(file.open(QIODevice::ReadOnly));
        }
        QCOMPARE(probe(f.catalogue.path(), QStringLiteral("SELECT count(*) FROM Bitkiler")),
                 QStringLiteral("1"));
        QVERIFY(!QFileInfo::exists(f.catalogue.path() +
                                   QStringLiteral("-wal"))); // the other took itself for the last

        w->DBEdit4->setFocus();
        w->DBEdit4->selectAll();
        typeText(w->DBEdit4, QStringLiteral("Salvia officinalis"));
        f.dialogs.clear();
        QTest::mouseClick(w->ToolButton5, Qt::LeftButton);
        QCOMPARE(f.dialogs.shown.size(), 1);
        QVERIFY2(f.dialogs.shown[0].text.contains(QStringLiteral("DATA.tnv-wal")),
                 qPrintable(f.dialogs.shown[0].text));
        QVERIFY(f.dialogs.shown[0].text.contains(QStringLiteral("kaydedilmedi")));
        QCOMPARE(w->ADOQuery1.state(), DataSetState::Edit);
        QCOMPARE(w->DBEdit4->text(), QStringLiteral("Salvia officinalis"));

        probe(f.catalogue.path(), QStringLiteral("UPDATE Bitkiler SET YerelAdi = 'Elmaçayı'"));
        w->ToolButton2->click();
        w->hide();
        Forms::destroy();
        Forms::create();
        QCOMPARE(
            probe(f.catalogue.path(), QStringLiteral("SELECT LatinceAdi || '/' || YerelAdi FROM Bitkiler")),
            QStringLiteral("Salvia/Elmaçayı"));
        QCOMPARE(probe(f.catalogue.path(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }

    // A file the user names for a picture, a template or a PDF is never one of the catalogue's own.
    void catalogueFilesAreNoUserFiles_data() {
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("name");
        QTest::newRow("picture: the database") << "picture"
                                               << "DATA.tnv";
        QTest::newRow("picture: the log") << "picture"
                                          << "DATA.tnv-wal";
        QTest::newRow("template read") << "read"
                                       << "DATA.tnv-shm";
        QTest::newRow("template save") << "save"
                                       << "DATA.tnv";
        QTest::newRow("template save over a log not there yet") << "save"
                                                                << "DATA.tnv-journal";
    }

    void catalogueFilesAreNoUserFiles() {
        QFETCH(QString, use);
        QFETCH(QString, name);
        FormsFixture f([](EngineCatalogue& c) { c.plant(QStringLiteral("Adaçayı")); });
        RecordSet& rs = BBilgi1->ADOQuery1;
        rs.first();
        const QString path = f.catalogue.dir() + QLatin1Char('/') + name;
        const QByteArray bytes = digest(path);
        const HeldRead read(f.catalogue.path());
        const QStringList locks = ownLocks(f.catalogue.path());
        try {
            if (use == QLatin1String("picture")) {
                rs.edit();
                rs.loadFromFile(QStringLiteral("Resim"), path);
            } else if (use == QLatin1String("read")) {
                ReportTemplate::readFile(path);
            } else {
                ReportTemplate::blank().saveToFile(path);
            }
            QFAIL("a catalogue file was taken");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("açık katalog dosyalarından biri")),
                     qPrintable(e.message()));
        }
        QCOMPARE(digest(path), bytes);
        QCOMPARE(ownLocks(f.catalogue.path()), locks);
        QCOMPARE(QFileInfo::exists(path), !bytes.isEmpty());
    }
};

QTEST_MAIN(TestCatalogueFiles)
#include "test_cataloguefiles.moc"
