#include "ReportPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

namespace {
void prepare(QImageReader& reader) {
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
}

bool swapsSides(QImageIOHandler::Transformations t) {
    return t & QImageIOHandler::TransformationRotate90;
}
} // namespace

QByteArray ReportPicture::fileBytes(const QByteArray& stored) {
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
} // namespace

ReportPicture::Probe ReportPicture::probe(const QByteArray& stored) {
    Probe result;
    const QByteArray bytes = fileBytes(stored);
    const QSize fromHeader = headerSize(bytes);
    if (!fromHeader.isEmpty() && fromHeader.width() <= 65535 && fromHeader.height() <= 65535) {
        result.size = fromHeader; // a damaged body shows as a notice when the page is painted
        return result;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    prepare(reader);
    if (!reader.canRead()) {
        result.problem = QStringLiteral("tanınmayan resim biçimi");
        return result;
    }
    QSize size = reader.size();
    if (!size.isValid()) {
        // A few formats keep their size in the body: decode once, keep only the size.
        const QImage image = reader.read();
        if (image.isNull()) {
            result.problem = QStringLiteral("resim okunamadı (%1)").arg(reader.errorString());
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

QImage ReportPicture::decode(const QByteArray& stored, const QSize& maxSize) {
    const QByteArray bytes = fileBytes(stored);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    prepare(reader);
    QSize natural = reader.size();
    if (natural.isValid() && maxSize.isValid()) {
        const bool swapped = swapsSides(reader.transformation());
        QSize shown = swapped ? natural.transposed() : natural;
        if (shown.width() > maxSize.width() || shown.height() > maxSize.height()) {
            // Let the decoder scale (JPEG does it while decoding): the full-size image is never held.
            shown.scale(maxSize, Qt::KeepAspectRatio);
            reader.setScaledSize((swapped ? shown.transposed() : shown).expandedTo(QSize(1, 1)));
        }
    }
    return reader.read();
}

QString ReportPicture::notice(const QString& problem) {
    return QStringLiteral("[Resim gösterilemiyor: %1]").arg(problem);
}
