#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures of plant records as the report reads them: the bytes of any picture file Qt can read, or
// such bytes behind the old 8-byte graphic header. Probing reads only the header; decoding happens when
// a page is painted, at the size it is painted, and the image is dropped right after.
namespace ReportPicture {

// The picture file inside a stored value: after the graphic header (16-bit 1, 16-bit 256, 32-bit
// length = size - 8, little-endian) when there is one, else the value itself.
QByteArray fileBytes(const QByteArray& stored);

struct Probe {
    QSize size;      // natural size in pixels (after the file's own orientation); invalid when unreadable
    QString problem; // why it cannot be shown, in Turkish, when size is invalid
    bool readable() const { return size.isValid(); }
};
Probe probe(const QByteArray& stored);

// Decodes at most maxSize (keeping the aspect ratio; never above the natural size). Null when the bytes
// cannot be decoded after all.
QImage decode(const QByteArray& stored, const QSize& maxSize);

// The notice printed in place of a picture that cannot be shown.
QString notice(const QString& problem);

} // namespace ReportPicture
