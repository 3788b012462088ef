#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The one decoder for stored pictures, used by the picture box, the picture viewer and the report: the
// bytes of any picture file Qt can read, or such bytes behind the old 8-byte graphic header. Probing
// reads only the header; decoding happens at the size the picture is shown (JPEG scales while it
// decodes), turned by its EXIF orientation, under an allocation limit of our own. It needs QtGui's
// QImage only, and lives here, below both the windows and the reports, so that neither repeats it.
namespace PictureDecoder {
// The most one decoded picture may take (Qt's default too): 8,000 x 8,000 pixels at 4 bytes each.
inline constexpr int AllocationLimitMb = 256;

// The picture file inside a stored value: after the graphic header (16-bit 1, 16-bit 256, 32-bit
// length = size - 8, little-endian) when there is one, else the value itself.
QByteArray fileBytes(const QByteArray& stored);

struct Probe {
    QSize size;      // natural size in pixels (after the file's own orientation); invalid when unreadable
    QString problem; // why it cannot be shown, in Turkish, when size is invalid
    bool readable() const { return size.isValid(); }
};
Probe probe(const QByteArray& stored);

// Decodes at most maxSize (keeping the aspect ratio; never above the natural size; an invalid maxSize:
// the natural size). Null when the bytes cannot be decoded, or would take more than the allocation limit.
QImage decode(const QByteArray& stored, const QSize& maxSize);
} // namespace PictureDecoder
