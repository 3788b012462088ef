// The real open-picture dialog: each filter entry, semicolon-joined patterns included, lists the files
// it names; the preview shows the picture under the cursor; a typed name is returned even when no such
// file exists (whoever loads it reports that).

#include "Dialogs.h"
#include "PictureFileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

const QStringList Filters{"All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)",
                          "JPEG Image File (*.jpg)",
                          "JPEG Image File (*.jpeg)",
                          "Bitmaps (*.bmp)",
                          "Icons (*.ico)",
                          "Enhanced Metafiles (*.emf)",
                          "Metafiles (*.wmf)"};

// Runs the dialog on dir and, once it is up, hands it to the script, which must close it.
QString runDialog(const QString& dir, const std::function<void(QFileDialog*)>& script) {
    QTimer::singleShot(0, [script] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            QWARN("no dialog");
            return;
        }
        script(dlg);
    });
    Dialogs::FileRequest r;
    r.directory = dir;
    r.filters = Filters;
    r.pictureMode = true;
    return PictureFileDialog::getOpenFileName(nullptr, r);
}

// Names a file as the user does (the list or the name box), then presses Open; the dialog never stays up.
void choose(QFileDialog* dlg, const QString& name) {
    dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    (void)QTest::qWaitFor([&] { return dlg->selectedFiles().value(0).endsWith(QLatin1Char('/') + name); },
                          5000);
    static_cast<QDialog*>(dlg)->accept(); // what the Open button does
    if (dlg->isVisible())
        dlg->reject();
}

QStringList listed(QFileDialog* dlg, const QString& dir) {
    auto* model = dlg->findChild<QFileSystemModel*>();
    const QModelIndex parent = model->index(dir);
    QStringList names;
    for (int r = 0; r < model->rowCount(parent); ++r)
        names << model->index(r, 0, parent).data().toString();
    names.sort();
    return names;
}

} // namespace

class TestPictureDialog : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    void initTestCase() {
        QImage image(300, 120, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(dir_.filePath(QStringLiteral("yaprak.jpg")), "JPEG"));
        QVERIFY(image.save(dir_.filePath(QStringLiteral("kök.bmp")), "BMP"));
        QVERIFY(image.save(dir_.filePath(QStringLiteral("çiçek.png")), "PNG"));
        QVERIFY(image.save(dir_.filePath(QStringLiteral("dal.ico")), "ICO"));
        QFile text(dir_.filePath(QStringLiteral("not.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
    }

    void filterEntriesListTheirFiles_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("All") << 0 << QStringList{"dal.ico", "kök.bmp", "yaprak.jpg"};
        QTest::newRow("JPEG Image File (*.jpg)") << 1 << QStringList{"yaprak.jpg"};
        QTest::newRow("Bitmaps") << 3 << QStringList{"kök.bmp"};
        QTest::newRow("Icons") << 4 << QStringList{"dal.ico"};
    }

    void filterEntriesListTheirFiles() {
        QFETCH(int, entry);
        QFETCH(QStringList, files);
        QStringList seen;
        QStringList offered;
        const QString chosen = runDialog(dir_.path(), [&](QFileDialog* dlg) {
            auto* combo = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; i < combo->count(); ++i)
                offered << combo->itemText(i);
            if (entry != 0) {
                // What choosing the entry in the list does.
                combo->setCurrentIndex(entry);
                Q_EMIT combo->activated(entry);
                Q_EMIT combo->textActivated(combo->itemText(entry));
            }
            (void)QTest::qWaitFor([&] { return listed(dlg, dir_.path()) == files; }, 5000);
            seen = listed(dlg, dir_.path());
            choose(dlg, files.constFirst());
        });
        QCOMPARE(offered, Filters);
        QCOMPARE(seen, files);
        QCOMPARE(chosen, dir_.filePath(files.constFirst()));
    }

    void previewShowsThePicture() {
        bool shown = false;
        runDialog(dir_.path(), [&](QFileDialog* dlg) {
            auto* preview = dlg->findChild<QLabel*>(QStringLiteral("Preview"));
            (void)QTest::qWaitFor(
                [&] { return listed(dlg, dir_.path()).contains(QStringLiteral("yaprak.jpg")); }, 5000);
            // The cursor moves onto the file in the list, as a click does.
            auto* view = dlg->findChild<QListView*>(QStringLiteral("listView"));
            auto* model = dlg->findChild<QFileSystemModel*>();
            view->setCurrentIndex(model->index(dir_.filePath(QStringLiteral("yaprak.jpg"))));
            (void)QTest::qWaitFor([&] { return !preview->pixmap().isNull(); }, 5000);
            shown = !preview->pixmap().isNull() && preview->pixmap().width() <= 208;
            dlg->reject();
        });
        QVERIFY(shown);
    }

    void aTypedNameNeedNotExist() {
        const QString chosen =
            runDialog(dir_.path(), [](QFileDialog* dlg) { choose(dlg, QStringLiteral("yok.jpg")); });
        QCOMPARE(chosen, dir_.filePath(QStringLiteral("yok.jpg")));
    }

    void cancelledGivesNothing() {
        const QString chosen = runDialog(dir_.path(), [](QFileDialog* dlg) { dlg->reject(); });
        QCOMPARE(chosen, QString());
    }
};

QTEST_MAIN(TestPictureDialog)
#include "test_picturedialog.moc"
