// The one picture decoder of the picture box, the viewer and the report: its own allocation limit
// whatever the environment says, the file's orientation, and decoding at the size shown.

#include "DBImage.h"
#include "PictureDecoder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

namespace {
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (const char ch : data) {
        crc ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims width x height, with a valid checksum and no pixels behind it: a few dozen
// bytes that would ask for gigabytes.
QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray ihdr("IHDR");
    QByteArray data(13, '\0');
    qToBigEndian(width, data.data());
    qToBigEndian(height, data.data() + 4);
    data[8] = 8; // bit depth
    data[9] = 6; // RGBA
    ihdr += data;
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray len(4, '\0');
    qToBigEndian(quint32(13), len.data());
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(ihdr), crc.data());
    return out + len + ihdr + crc + QByteArray::fromHex("0000000049454e44ae426082");
}

QByteArray jpeg(const QSize& size,
                QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setTransformation(turn);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    writer.write(image);
    return bytes;
}
} // namespace

class TestPictureDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A decompression bomb is refused before it allocates, even with Qt's own limit switched off.
    void bombsAreRefusedWhateverTheEnvironmentSays() {
        qputenv("QT_IMAGEIO_MAXALLOC", "0"); // 0: no limit, for Qt
        const QByteArray bomb = pngClaiming(60000, 60000);
        QCOMPARE(PictureDecoder::probe(bomb).size, QSize(60000, 60000));
        QVERIFY(PictureDecoder::decode(bomb, QSize()).isNull());
        QVERIFY(PictureDecoder::decode(bomb, QSize(300, 200)).isNull());
        const DBImage::Decoded d = DBImage::decode(bomb);
        QVERIFY(d.image.isNull());
        QVERIFY2(d.notice.contains(QStringLiteral("çok büyük")), qPrintable(d.notice));
        qunsetenv("QT_IMAGEIO_MAXALLOC");
    }

    // A chunk that claims more than the file holds (a 1.8 GB text chunk in 300 bytes: found by
    // kelvora-fuzz) costs nothing, and the picture before it still shows.
    void lyingChunkLengthCostsNothing() {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage image(QSize(24, 16), QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(&buffer, "PNG"));
        const QByteArray lie = QByteArray::fromHex("6d000025") + "tEXtComment" + QByteArray(20, 'x');
        bytes.insert(bytes.size() - 12, lie); // before IEND
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(PictureDecoder::decode(bytes, QSize()).size(), QSize(24, 16));
        QCOMPARE(DBImage::decode(bytes, QSize(100, 100)).image.size(), QSize(24, 16));
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }

    // EXIF offsets that point outside their segment are refused, also those that would wrap round a
    // 32-bit sum (found by the sanitizer fuzz pass: an offset of 0xffffffff read 4 GiB past the file).
    void exifOffsetsOutsideTheSegment_data() {
        QTest::addColumn<quint32>("ifd");
        QTest::addColumn<quint16>("entries");
        QTest::newRow("offset 0xffffffff") << 0xffffffffu << quint16(1);
        QTest::newRow("offset 0xfffffffe") << 0xfffffffeu << quint16(1);
        QTest::newRow("offset past the end") << 400u << quint16(1);
        QTest::newRow("entries past the end") << 8u << quint16(0xffff);
    }
    void exifOffsetsOutsideTheSegment() {
        QFETCH(quint32, ifd);
        QFETCH(quint16, entries);
        QByteArray tiff("II*\0", 4);
        QByteArray word(4, '\0');
        qToLittleEndian(ifd, word.data());
        tiff += word;
        QByteArray count(2, '\0');
        qToLittleEndian(entries, count.data());
        tiff += count + QByteArray::fromHex("120103000100000006000000"); // orientation 6
        const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
        QByteArray length(2, '\0');
        qToBigEndian(quint16(exif.size() + 2), length.data());
        QByteArray bytes = jpeg({40, 30});
        bytes.insert(2, QByteArray::fromHex("ffe1") + length + exif); // after SOI
        const PictureDecoder::Probe probe = PictureDecoder::probe(bytes);
        // The picture's own size (turned or not, as far as the entries could be read), or a notice.
        QVERIFY2(probe.size == QSize(40, 30) || probe.size == QSize(30, 40) || probe.size.isEmpty(),
                 qPrintable(probe.problem));
        QVERIFY(PictureDecoder::decode(bytes, QSize(20, 20)).width() <= 20);
    }

    // Decoded at the size shown, turned by the file's own orientation, never above its natural size.
    void decodesAtTheShownSizeAndOrientation_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("maxSize");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("large, shown small") << jpeg({1600, 1200}) << QSize(200, 200) << QSize(200, 150);
        QTest::newRow("turned by EXIF")
            << jpeg({400, 300}, QImageIOHandler::TransformationRotate90) << QSize(100, 100) << QSize(75, 100);
        QTest::newRow("turned, natural size")
            << jpeg({400, 300}, QImageIOHandler::TransformationRotate90) << QSize() << QSize(300, 400);
        QTest::newRow("small stays small") << jpeg({40, 30}) << QSize(200, 200) << QSize(40, 30);
    }
    void decodesAtTheShownSizeAndOrientation() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, maxSize);
        QFETCH(QSize, decoded);
        QCOMPARE(PictureDecoder::decode(bytes, maxSize).size(), decoded);
        QCOMPARE(DBImage::decode(bytes, maxSize).image.size(), decoded);
    }
};

QTEST_MAIN(TestPictureDecoder)
#include "test_picturedecoder.moc"
