#include "PictureDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <cstring>

namespace {
void prepare(QImageReader& reader) {
    // Ours, whatever QT_IMAGEIO_MAXALLOC says: a small file that claims a huge picture is refused by
    // the reader before it allocates.
    QImageReader::setAllocationLimit(PictureDecoder::AllocationLimitMb);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
}

bool swapsSides(QImageIOHandler::Transformations t) {
    return t & QImageIOHandler::TransformationRotate90;
}
} // namespace

QByteArray PictureDecoder::fileBytes(const QByteArray& stored) {
    if (stored.size() >= 8) {
        const auto* p = reinterpret_cast<const uchar*>(stored.constData());
        if (qFromLittleEndian<quint16>(p) == 1 && qFromLittleEndian<quint16>(p + 2) == 256 &&
            qFromLittleEndian<quint32>(p + 4) == quint32(stored.size() - 8))
            return stored.mid(8);
    }
    return stored;
}

namespace {
// The size written in the header of the formats that cannot turn on their side (no orientation tag), read
// directly: asking the image plug-ins costs more than the rest of a record's capture.
quint32 crc32(const uchar* data, int size) {
    quint32 crc = 0xffffffffu;
    for (int i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QSize headerSize(const QByteArray& b) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    // PNG: the IHDR chunk, trusted only when its checksum holds.
    if (b.size() >= 33 && b.startsWith("\x89PNG\r\n\x1a\n") && b.mid(12, 4) == "IHDR" &&
        qFromBigEndian<quint32>(p + 8) == 13 && crc32(p + 12, 17) == qFromBigEndian<quint32>(p + 29))
        return QSize(int(qFromBigEndian<quint32>(p + 16)), int(qFromBigEndian<quint32>(p + 20)));
    // BMP: trusted when the file is as long as its header says.
    if (b.size() >= 26 && b.startsWith("BM") && qFromLittleEndian<quint32>(p + 2) == quint32(b.size()) &&
        qFromLittleEndian<quint32>(p + 14) >= 40)
        return QSize(qAbs(qFromLittleEndian<qint32>(p + 18)), qAbs(qFromLittleEndian<qint32>(p + 22)));
    return {};
}

// JPEG: the size in the first frame header, turned by the EXIF orientation when it says so. Anything
// unexpected gives an invalid size, and the image reader decides.
QSize jpegSize(const QByteArray& b) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    const qsizetype n = b.size();
    if (n < 4 || p[0] != 0xff || p[1] != 0xd8)
        return {};
    bool turned = false;
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xff)
            return {};
        const uchar marker = p[i + 1];
        if (marker == 0xff) {
            ++i; // fill byte
            continue;
        }
        const qsizetype length = qFromBigEndian<quint16>(p + i + 2);
        if (length < 2 || i + 2 + length > n)
            return {};
        const uchar* seg = p + i + 4;
        const qsizetype segLength = length - 2;
        if (marker == 0xe1 && segLength >= 14 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            const uchar* tiff = seg + 6;
            const qsizetype tiffLength = segLength - 6;
            const bool little = tiff[0] == 'I' && tiff[1] == 'I';
            if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
                return {};
            const auto u16 = [&](qsizetype at) -> int {
                return little ? qFromLittleEndian<quint16>(tiff + at) : qFromBigEndian<quint16>(tiff + at);
            };
            const auto u32 = [&](qsizetype at) -> quint32 {
                return little ? qFromLittleEndian<quint32>(tiff + at) : qFromBigEndian<quint32>(tiff + at);
            };
            // In 64 bits: an offset near 4 GiB must not wrap round and pass the check.
            const qsizetype ifd = u32(4);
            if (ifd + 2 > tiffLength)
                return {};
            const int entries = u16(ifd);
            for (int e = 0; e < entries; ++e) {
                const qsizetype at = ifd + 2 + qsizetype(e) * 12;
                if (at + 12 > tiffLength)
                    return {};
                if (u16(at) == 0x0112)
                    turned = u16(at + 8) >= 5; // orientations 5 to 8 swap width and height
            }
        }
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (segLength < 5)
                return {};
            const QSize size(qFromBigEndian<quint16>(seg + 3), qFromBigEndian<quint16>(seg + 1));
            return turned ? size.transposed() : size;
        }
        if (marker == 0xda)
            return {}; // image data before any frame header
        i += 2 + length;
    }
    return {};
}
} // namespace

namespace {
// libpng allocates the length a chunk claims before it reads it: a 300-byte PNG whose last text chunk
// claimed 1.8 GB took 43 s and 1.8 GB to decode (found by kelvora-fuzz). The file is cut before the
// first chunk that claims more than the file holds, and ended there, so the picture before it shows.
QByteArray withoutLyingChunks(const QByteArray& b) {
    if (b.size() < 8 || !b.startsWith("\x89PNG\r\n\x1a\n"))
        return b;
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    qsizetype at = 8;
    while (at + 12 <= b.size()) {
        const quint32 length = qFromBigEndian<quint32>(p + at);
        if (length > quint32(b.size() - at - 12))
            break;
        const bool end = std::memcmp(p + at + 4, "IEND", 4) == 0;
        at += 12 + qsizetype(length);
        if (end)
            return b.left(at);
    }
    return b.left(at) + QByteArray::fromHex("0000000049454e44ae426082");
}
} // namespace

PictureDecoder::Probe PictureDecoder::probe(const QByteArray& stored) {
    Probe result;
    const QByteArray bytes = withoutLyingChunks(fileBytes(stored));
    QSize fromHeader = headerSize(bytes);
    if (fromHeader.isEmpty())
        fromHeader = jpegSize(bytes);
    if (!fromHeader.isEmpty() && fromHeader.width() <= 65535 && fromHeader.height() <= 65535) {
        result.size = fromHeader; // a damaged body shows as a notice when the page is painted
        return result;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    prepare(reader);
    QSize size = reader.size();
    if (!size.isValid()) {
        // A few formats keep their size in the body: decode once, keep only the size.
        const QImage image = reader.read();
        if (image.isNull()) {
            result.problem = reader.error() == QImageReader::UnsupportedFormatError
                                 ? QStringLiteral("tanınmayan resim biçimi")
                                 : QStringLiteral("resim okunamadı (%1)").arg(reader.errorString());
            return result;
        }
        result.size = image.size();
        return result;
    }
    if (swapsSides(reader.transformation()))
        size.transpose();
    result.size = size;
    return result;
}

QImage PictureDecoder::decode(const QByteArray& stored, const QSize& maxSize) {
    const QByteArray bytes = withoutLyingChunks(fileBytes(stored));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The two formats stored pictures mostly have, known by their signatures: the reader then goes
    // straight to their plug-in instead of asking every plug-in whether it can read the bytes (a sixth
    // of a picture's decoding in a report). Anything else is left to the reader to recognise.
    const QByteArray format = bytes.startsWith("\xff\xd8\xff")        ? QByteArrayLiteral("jpeg")
                              : bytes.startsWith("\x89PNG\r\n\x1a\n") ? QByteArrayLiteral("png")
                                                                      : QByteArray();
    QImageReader reader(&buffer, format);
    prepare(reader);
    if (!format.isEmpty())
        reader.setDecideFormatFromContent(false);
    const QSize natural = reader.size();
    QSize held = natural; // what the decoder allocates
    if (natural.isValid() && maxSize.isValid()) {
        const bool swapped = swapsSides(reader.transformation());
        QSize shown = swapped ? natural.transposed() : natural;
        if (shown.width() > maxSize.width() || shown.height() > maxSize.height()) {
            // Let the decoder scale (JPEG does it while decoding): the full-size image is never held.
            shown.scale(maxSize, Qt::KeepAspectRatio);
            reader.setScaledSize((swapped ? shown.transposed() : shown).expandedTo(QSize(1, 1)));
            if (reader.supportsOption(QImageIOHandler::ScaledSize))
                held = reader.scaledSize();
        }
    }
    // Not every plug-in asks the allocation limit; the size in the header is checked here for all.
    if (held.isValid() && qint64(held.width()) * held.height() * 4 > qint64(AllocationLimitMb) * 1024 * 1024)
        return {};
    return reader.read();
}
