// The bound picture box: the formats it reads, with and without the graphic header, what it does with
// bytes it cannot read, how it fits a picture into the box, and that it decodes a value once per visit
// and nothing while it is not shown.

#include "Connection.h"
#include "DBImage.h"
#include "DataSource.h"
#include "RecordSet.h"
#include "TestCatalogue.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

namespace {

const QColor Ink(20, 90, 200);

QByteArray encoded(const QSize& size, const QByteArray& format) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Ink);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot write %s: %s", format.constData(), qPrintable(writer.errorString()));
    return bytes;
}

QByteArray withGraphicHeader(const QByteArray& file) {
    QByteArray header(8, '\0');
    qToLittleEndian<quint16>(1, header.data());
    qToLittleEndian<quint16>(256, header.data() + 2);
    qToLittleEndian<quint32>(static_cast<quint32>(file.size()), header.data() + 4);
    return header + file;
}

// The bounding box of the pixels drawn in the picture's colour.
QRect inkBounds(const QImage& shot) {
    QRect r;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (qAbs(c.red() - Ink.red()) < 12 && qAbs(c.green() - Ink.green()) < 12 &&
                qAbs(c.blue() - Ink.blue()) < 12)
                r |= QRect(x, y, 1, 1);
        }
    return r;
}

// A plant record set on a temporary catalogue with one DBImage bound to its pictures.
struct Bound {
    TestCatalogue catalogue;
    Connection connection{QStringLiteral("test"), catalogue.path()};
    RecordSet rs{connection};
    DataSource ds;
    DBImage box;

    explicit Bound(const QList<QByteArray>& pictures) {
        for (const QByteArray& p : pictures)
            catalogue.insert(
                QStringLiteral("Bitkiler"),
                {{QStringLiteral("GenelAdi"), QStringLiteral("Bitki")}, {QStringLiteral("Resim"), p}});
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs.open();
        ds.setDataSet(&rs);
        box.setDataField(QStringLiteral("Resim"));
        box.setDataSource(&ds);
    }
};

} // namespace

class TestDBImage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formats_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QSize>("size");
        const QSize s(37, 23);
        QList<std::tuple<QByteArray, QByteArray, QSize>> files; // name, bytes, size
        for (const char* format : {"bmp", "jpeg", "png", "ico", "tiff", "webp"})
            files.append({format, encoded(s, format), s});
        // Qt reads GIF but does not write it: a 1 x 1 GIF file.
        files.append({"gif",
                      QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"),
                      {1, 1}});
        for (const auto& [name, bytes, size] : files) {
            QTest::addRow("%s", name.constData()) << bytes << size;
            QTest::addRow("%s behind the graphic header", name.constData())
                << withGraphicHeader(bytes) << size;
        }
    }

    void formats() {
        QFETCH(QByteArray, value);
        QFETCH(QSize, size);
        const DBImage::Decoded d = DBImage::decode(value);
        QCOMPARE(d.image.size(), size);
        QVERIFY(d.notice.isEmpty());
    }

    // Bytes it cannot read are kept and explained in place; an empty value is simply no picture.
    void unreadable_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("says");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("one byte") << QByteArray("B") << QStringLiteral("gösterilemiyor");
        QTest::newRow("BM and nothing else")
            << QByteArray("BM") + QByteArray(20, '\0') << QStringLiteral("gösterilemiyor");
        QTest::newRow("truncated PNG")
            << encoded({30, 30}, "png").left(30) << QStringLiteral("gösterilemiyor");
        QTest::newRow("placeable metafile")
            << QByteArray::fromHex("d7cdc69a00000000000000000000") << QStringLiteral("meta");
        QByteArray emf(88, '\0');
        qToLittleEndian<quint32>(1, emf.data());
        qToLittleEndian<quint32>(0x464D4520u, emf.data() + 40);
        QTest::newRow("enhanced metafile") << emf << QStringLiteral("meta");
    }

    void unreadable() {
        QFETCH(QByteArray, value);
        QFETCH(QString, says);
        Bound b({value});
        b.box.resize(200, 150);
        QVERIFY(b.box.picture().isNull());
        if (says.isEmpty())
            QVERIFY(b.box.notice().isEmpty());
        else
            QVERIFY2(b.box.notice().contains(says), qPrintable(b.box.notice()));
        b.box.grab();
        QCOMPARE(b.rs.asBytes(QStringLiteral("Resim")), value);
    }

    // Larger pictures are scaled down to fit, keeping their proportions; smaller ones keep their size;
    // both are centred.
    void fitting_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("wide, larger") << QSize(800, 200) << QSize(200, 50);
        QTest::newRow("tall, larger") << QSize(300, 600) << QSize(100, 200);
        QTest::newRow("smaller") << QSize(60, 40) << QSize(60, 40);
    }

    void fitting() {
        QFETCH(QSize, picture);
        QFETCH(QSize, drawn);
        Bound b({encoded(picture, "png")});
        b.box.setFrameStyle(QFrame::NoFrame);
        b.box.resize(200, 200);
        const QRect r = inkBounds(b.box.grab().toImage());
        QVERIFY2(qAbs(r.width() - drawn.width()) <= 1 && qAbs(r.height() - drawn.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(r.width()).arg(r.height())));
        QVERIFY(qAbs(r.center().x() - 100) <= 1 && qAbs(r.center().y() - 100) <= 1);
        QCOMPARE(b.box.picture().size(), picture);
    }

    // A value is decoded once per visit, when the box is drawn or the picture asked for; not while the
    // box is hidden, and not again for a save or an edit of another field.
    void decodesOncePerVisit() {
        Bound b({encoded({50, 50}, "png"), encoded({60, 60}, "jpeg"), encoded({70, 70}, "bmp")});
        b.box.resize(100, 100);
        b.rs.next();
        b.rs.next();
        b.rs.first();
        QCOMPARE(b.box.decodeCount(), 0);

        b.box.grab();
        b.box.grab();
        QCOMPARE(b.box.decodeCount(), 1);

        b.rs.edit();
        b.rs.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı"));
        b.rs.post();
        b.box.grab();
        QCOMPARE(b.box.decodeCount(), 1);

        b.rs.next();
        b.box.grab();
        QCOMPARE(b.box.picture().size(), QSize(60, 60));
        QCOMPARE(b.box.decodeCount(), 2);

        // A new value in the field is shown at once.
        b.rs.edit();
        b.rs.setValue(QStringLiteral("Resim"), encoded({10, 20}, "png"));
        QCOMPARE(b.box.picture().size(), QSize(10, 20));
        b.rs.cancel();
        QCOMPARE(b.box.picture().size(), QSize(60, 60));
    }
};

QTEST_MAIN(TestDBImage)
#include "test_dbimage.moc"
