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

ReportPicture::Probe ReportPicture::probe(const QByteArray& stored) {
    Probe result;
    const QByteArray bytes = fileBytes(stored);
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
