// Plant pictures in the plant index window: what the picture box shows for the values a record can hold,
// and the picture commands (double-click, "Resim Ekle", "Resim Sil") with the open-picture dialog.

#include "FormsFixture.h"

#include "Bbilgi2.h"
#include "DBImage.h"
#include "PanelStatusBar.h"
#include "PictureFileDialog.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMenu>
#include <QtEndian>
#include <QtTest>

namespace {

// Builds an in-memory picture file by filling an RGB32 image of the given size with one green
// colour and writing it through QImageWriter into a QBuffer. If this Qt build cannot write the
// format, the whole run stops with qFatal, so a data row never receives an empty array.
QByteArray encoded(const QSize& size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// The old program's graphic header in front of a picture file.
QByteArray withGraphicHeader(const QByteArray& file) {
    // The header is 8 bytes: two little-endian 16-bit words, then the file's length as a
    // little-endian 32-bit word at offset 4. A file of N bytes comes back as N + 8 bytes with N
    // stored in the header. The "wrong length" row depends on this: cutting the result to 60 bytes
    // leaves a stored length far larger than the 52 bytes that follow.
    QByteArray header(8, '\0');
    qToLittleEndian<quint16>(1, header.data());
    qToLittleEndian<quint16>(256, header.data() + 2);
    qToLittleEndian<quint32>(static_cast<quint32>(file.size()), header.data() + 4);
    return header + file;
}

// Writes the bytes to dir/name and returns the full path. A failed open or a short write aborts
// the run, so no later comparison can meet a half-written file.
QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Pairs the plant index window with the two readings the tests compare: the enabled state of four
// tool buttons and the status-bar record counter.
struct Plant {
    TBBilgi1* w = BBilgi1;
    // Encodes the buttons' enabled states as '1' or '0' in the order ToolButton4, ToolButton5,
    // ToolButton2, ToolButton6. Moving between records gives "1001" in these tests; every picture
    // command gives the Editing pattern.
    QString buttons() const {
        QString s;
        for (QAbstractButton* b : {w->ToolButton4, w->ToolButton5, w->ToolButton2, w->ToolButton6})
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    // Reads status-bar panels 1 and 2 as position then count. With the picture plant second of
    // three, one Next gives {"2", "3"}.
    QStringList counter() const { return {w->StatusBar1->panelText(1), w->StatusBar1->panelText(2)}; }
    // Waits until the window really holds focus before switching to TabSheet6, so mouse and key
    // events sent afterwards reach it. QTRY_VERIFY keeps polling and fails the test if the timeout
    // passes.
    void showPictures() {
        w->show();
        w->activateWindow();
        QTRY_VERIFY(w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle());
        w->PageControl1->setCurrentWidget(w->TabSheet6);
    }
};

// The pattern every picture command leaves behind: the first and last buttons disabled, the middle
// two enabled. The tests pair it with the record set being in edit or insert state.
const QString Editing = QStringLiteral("0110");

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    // A stored value is shown if Qt can read it, directly or behind the graphic header; anything else
    // gives a notice in the box, no error box, and the move onto it writes the counter like any other.
    void storedValues_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QSize>("shown"); // invalid: a notice instead
        const QSize size(64, 48);
        QTest::newRow("plain BMP") << encoded(size, "bmp") << size;
        QTest::newRow("graphic header, BMP") << withGraphicHeader(encoded(size, "bmp")) << size;
        QTest::newRow("JPEG") << encoded(size, "jpeg") << size;
        QTest::newRow("graphic header, JPEG") << withGraphicHeader(encoded(size, "jpeg")) << size;
        QTest::newRow("PNG") << encoded(size, "png") << size;
        // Keeps the first 40 bytes of a real JPEG, so the data starts like a JPEG, and then adds
        // 300 filler bytes that cannot decode. The text row and the one-byte row cover values that
        // are not pictures at all.
        QTest::newRow("corrupt JPEG") << encoded(size, "jpeg").left(40) + QByteArray(300, '\x5a') << QSize();
        QTest::newRow("not a picture") << QByteArray("Kelvora bitki resmi değil") << QSize();
        QTest::newRow("one byte") << QByteArray(1, 'B') << QSize();
        QTest::newRow("header with a wrong length")
            << withGraphicHeader(encoded(size, "bmp")).left(60) << QSize();
    }

    void storedValues() {
        QFETCH(QByteArray, value);
        QFETCH(QSize, shown);
        // The picture record sits second of three, between two plain plants. One Next lands on it,
        // and the later Next then Prior leaves through the third plant and comes back.
        FormsFixture f([&](EngineCatalogue& c) {
            c.plant(QStringLiteral("Adaçayı"));
            c.insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), QStringLiteral("Anason")},
                                                  {QStringLiteral("Resim"), value}});
            c.plant(QStringLiteral("Ihlamur"));
        });
        Plant p;
        p.showPictures();
        QTest::mouseClick(p.w->DBNavigator1->button(DBNavigator::Next), Qt::LeftButton);
        QCOMPARE(p.counter(), (QStringList{"2", "3"}));
        // grab() forces a paint of the box. Comparing its size with the widget's size only shows
        // that painting completed without the test failing.
        QCOMPARE(p.w->DBImage1->grab().size(), p.w->DBImage1->size()); // painted without a fault
        // An invalid expected size means the picture stays null and a non-empty notice is shown
        // instead. A valid size means the decoded image keeps the 64x48 it was written with,
        // whether or not the 8-byte header is in front.
        QCOMPARE(p.w->DBImage1->picture().isNull(), !shown.isValid());
        if (shown.isValid())
            QCOMPARE(p.w->DBImage1->picture().size(), shown);
        QCOMPARE(p.w->DBImage1->notice().isEmpty(), shown.isValid());
        // No message box at all, not even for bytes that cannot be decoded.
        QCOMPARE(f.dialogs.shown.size(), 0);
        QCOMPARE(p.buttons(), QStringLiteral("1001"));

        // Leaving and coming back changes nothing: the bytes stay as stored, no box, the counter follows.
        QTest::mouseClick(p.w->DBNavigator1->button(DBNavigator::Next), Qt::LeftButton);
        QTest::mouseClick(p.w->DBNavigator1->button(DBNavigator::Prior), Qt::LeftButton);
        QCOMPARE(p.counter(), (QStringList{"2", "3"}));
        QCOMPARE(f.dialogs.shown.size(), 0);
        // The catalogue's record 2 still holds exactly the stored bytes: showing, leaving and
        // returning never rewrite the value, readable or not.
        QCOMPARE(f.catalogue.value(QStringLiteral("Bitkiler"), 2, QStringLiteral("Resim")).toByteArray(),
                 value);
    }

    // "Resim Ekle" stores the chosen file's bytes unchanged, through the open-picture dialog.
    void attach_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The file names carry Turkish letters, so the chosen path contains non-ASCII characters.
        QTest::newRow("JPEG") << "yaprak.jpg" << encoded(QSize(300, 200), "jpeg");
        QTest::newRow("PNG") << "çiçek.png" << encoded(QSize(40, 90), "png");
        QTest::newRow("BMP") << "kök.bmp" << encoded(QSize(17, 5), "bmp");
        // The bytes are stored unchanged. The expected picture state comes from QImage::fromData
        // on the same bytes, so this row checks that a file the box cannot show is still saved.
        QTest::newRow("a metafile (kept, not shown)")
            << "şema.wmf" << QByteArray::fromHex("d7cdc69a0000000000000000");
    }

    void attach() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        FormsFixture f([](EngineCatalogue& c) { c.plant(QStringLiteral("Adaçayı")); });
        Plant p;
        p.showPictures();
        // Writes the file into the catalogue's directory and queues its path as the answer to the
        // next open-picture request, before the command runs.
        const QString path = writeFile(f.catalogue.dir(), name, bytes);
        f.dialogs.files.enqueue(path);
        // The command puts the record into editing with the chosen bytes, which is why the buttons
        // already read Editing before anything is saved.
        p.w->ResimEkle1->trigger();
        QCOMPARE(p.buttons(), Editing);
        QCOMPARE(p.w->DBImage1->picture().isNull(), QImage::fromData(bytes).isNull());
        QCOMPARE(f.dialogs.shown.size(), 0);
        // ToolButton5 saves. The only box expected is "Kayıt Yapıldı!", and record 1 then holds
        // the bytes exactly as written to disk.
        QTest::mouseClick(p.w->ToolButton5, Qt::LeftButton);
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Kayıt Yapıldı!")});
        QCOMPARE(f.catalogue.value(QStringLiteral("Bitkiler"), 1, QStringLiteral("Resim")).toByteArray(),
                 bytes);

        // The open-picture dialog as the user meets it: no caption of its own, seven filters, a preview.
        QCOMPARE(f.dialogs.fileRequests.size(), 1);
        const Dialogs::FileRequest& r = f.dialogs.fileRequests[0];
        QCOMPARE(r.caption, QString());
        QVERIFY(r.pictureMode);
        // First every format the program can show, then the design's seven entries exactly.
        QVERIFY2(r.filters.value(0).startsWith(QStringLiteral("Tüm resimler (")),
                 qPrintable(r.filters.value(0)));
        for (const char* shown : {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.gif", "*.ico", "*.tiff", "*.webp"})
            QVERIFY2(PictureFileDialog::patterns(r.filters.value(0)).contains(QLatin1String(shown)), shown);
        QVERIFY(!r.filters.value(0).contains(QLatin1String("*.emf")));
        // The seven entries after the first must match in text and order, including *.emf and
        // *.wmf, which the first filter omits.
        QCOMPARE(r.filters.mid(1),
                 (QStringList{"All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)", "JPEG Image File (*.jpg)",
                              "JPEG Image File (*.jpeg)", "Bitmaps (*.bmp)", "Icons (*.ico)",
                              "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}));
    }

    // Every way into the picture commands, on plants with and without a picture, and on an empty
    // catalogue: the record always ends up being edited.
    void commands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("hasPicture");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("file"); // for the dialog; "" = closed without a choice
        // The expected message texts, in order. "%1" is replaced by the catalogue directory before
        // comparing.
        QTest::addColumn<QStringList>("boxes");
        // Whether the box holds a decodable picture after the command.
        QTest::addColumn<bool>("pictureAfter");
        // "edit" when an existing record is changed, "insert" when the catalogue was empty and the
        // command created a record.
        QTest::addColumn<QString>("state");
        const QStringList none;
        const QStringList notChosen{QStringLiteral("Resim Seçilmedi!")};
        QTest::newRow("double-click, a file")
            << "dblclick" << false << false << "new.png" << none << true << "edit";
        // With the dialog closed, "Resim Ekle" shows "Resim Seçilmedi!" and keeps the old picture,
        // yet the record still goes into edit.
        QTest::newRow("Resim Ekle, dialog closed")
            << "ekle" << true << false << "" << notChosen << true << "edit";
        QTest::newRow("double-click, dialog closed")
            << "dblclick" << false << false << "" << notChosen << false << "edit";
        // yok.jpg is never written, so the open fails. The expected error text carries the full
        // path, and the old picture stays.
        QTest::newRow("Resim Ekle, missing file")
            << "ekle" << true << false << "yok.jpg"
            << QStringList{QStringLiteral("Cannot open file %1/yok.jpg.")} << true << "edit";
        QTest::newRow("Resim Sil, with a picture") << "sil" << true << false << "" << none << false << "edit";
        QTest::newRow("Resim Sil, without a picture")
            << "sil" << false << false << "" << none << false << "edit";
        // On an empty catalogue the command leaves the record set in insert state rather than
        // edit.
        QTest::newRow("Resim Sil, empty catalogue")
            << "sil" << false << true << "" << none << false << "insert";
        QTest::newRow("Resim Ekle, empty catalogue")
            << "ekle" << false << true << "new.png" << none << true << "insert";
    }

    void commands() {
        QFETCH(QString, command);
        QFETCH(bool, hasPicture);
        QFETCH(bool, empty);
        QFETCH(QString, file);
        QFETCH(QStringList, boxes);
        QFETCH(bool, pictureAfter);
        QFETCH(QString, state);
        // A 20x20 PNG stored in rows with a picture, so the failure rows can show it is kept.
        const QByteArray old = encoded(QSize(20, 20), "png");
        FormsFixture f([&](EngineCatalogue& c) {
            // Returning early leaves the catalogue with no plants at all.
            if (empty)
                return;
            QVariantMap v{{QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı")}};
            if (hasPicture)
                v.insert(QStringLiteral("Resim"), old);
            c.insert(QStringLiteral("Bitkiler"), v);
        });
        // new.png is always written, but only the rows that name it queue its path.
        writeFile(f.catalogue.dir(), QStringLiteral("new.png"), encoded(QSize(33, 11), "png"));
        Plant p;
        p.showPictures();
        // Rows with no file name queue a null path, for a dialog closed without a choice.
        f.dialogs.files.enqueue(file.isEmpty() ? QString() : f.catalogue.dir() + QLatin1Char('/') + file);
        if (command == QLatin1String("dblclick"))
            QTest::mouseDClick(p.w->DBImage1, Qt::LeftButton);
        else if (command == QLatin1String("ekle"))
            p.w->ResimEkle1->trigger();
        else
            p.w->ResimSil1->trigger();

        QStringList expected;
        // Fills in the directory: "Cannot open file %1/yok.jpg." becomes the catalogue directory
        // followed by "/yok.jpg.".
        for (const QString& b : boxes)
            expected << (b.contains(QLatin1String("%1")) ? b.arg(f.catalogue.dir()) : b);
        QCOMPARE(f.dialogs.texts(), expected);
        // Only the "Resim Seçilmedi!" box is checked further: caption "Dikkat", error icon and a
        // single OK button.
        if (!boxes.isEmpty() && boxes[0] == QLatin1String("Resim Seçilmedi!")) {
            QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("Dikkat"));
            QCOMPARE(f.dialogs.shown[0].icon, Dialogs::Icon::Error);
            QCOMPARE(f.dialogs.shown[0].buttons, QList<Dialogs::Button>{Dialogs::Button::Ok});
        }
        // "Resim Sil" never opens the file dialog. Double-click and "Resim Ekle" open it exactly
        // once, also on an empty catalogue.
        QCOMPARE(f.dialogs.fileRequests.size(), command == QLatin1String("sil") ? 0 : 1);
        QCOMPARE(p.buttons(), Editing);
        QCOMPARE(p.w->ADOQuery1.state(),
                 state == QLatin1String("edit") ? DataSetState::Edit : DataSetState::Insert);
        QCOMPARE(!p.w->DBImage1->picture().isNull(), pictureAfter);
        // After "Resim Sil" the Resim field is null, whether or not a picture was there before.
        if (command == QLatin1String("sil"))
            QVERIFY(p.w->ADOQuery1.isNull(QStringLiteral("Resim")));
    }

    // Only the menu's actions are read, so a fixture with no setup is enough. The three texts must
    // appear in this order.
    void popupMenu() {
        FormsFixture f;
        QStringList items;
        for (QAction* a : BBilgi1->PopupMenu1->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"Resim Ekle", "Resim Sil", "Tam Ekran"}));
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
