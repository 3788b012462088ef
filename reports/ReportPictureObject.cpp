/*
 * Paints picture fields inside a laid-out text document as a Qt custom text object. format packs
 * the field name, record key and paper size into a character format, and intrinsicSize hands that
 * size back to layout. drawObject fetches the bytes through the loader only at paint time and
 * decodes them at the pixel size actually painted. It then draws the image, or a grey notice box
 * when there are no bytes or loading or decoding fails.
 */
#include "ReportPictureObject.h"

#include "DatabaseError.h"
#include "ReportPicture.h"

#include <QPainter>
#include <exception>

namespace {
constexpr double LayoutDpi = 1200; // ReportPages lays out in 1/1200 inch

// Drawn when no image could be made: a light box with the notice centred and word-wrapped, inset
// by 5% of the width on each side. save and restore keep the caller's pen, brush and font.
void drawNotice(QPainter* painter, const QRectF& rect, const QString& problem) {
    painter->save();
    painter->setPen(QPen(QColor(0x99, 0x99, 0x99), 0));
    painter->setBrush(QColor(0xf4, 0xf4, 0xf4));
    painter->drawRect(rect);
    painter->setPen(QColor(0x66, 0x66, 0x66));
    QFont f = painter->font();
    f.setItalic(true);
    painter->setFont(f);
    painter->drawText(rect.adjusted(rect.width() * 0.05, 0, -rect.width() * 0.05, 0),
                      Qt::AlignCenter | Qt::TextWordWrap, ReportPicture::notice(problem));
    painter->restore();
}
} // namespace

ReportPictureObject::ReportPictureObject(Loader loader, QObject* parent)
    : QObject(parent), loader_(std::move(loader)) {}

QTextCharFormat ReportPictureObject::format(const QString& field, const QVariant& key, const QSizeF& size) {
    QTextCharFormat f;
    f.setObjectType(Type);
    f.setProperty(Field, field);
    f.setProperty(Key, key);
    f.setProperty(Size, size);
    return f;
}

QSizeF ReportPictureObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
    return format.property(Size).toSizeF();
}

void ReportPictureObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                     const QTextFormat& format) {
    // As many pixels as the device shows, and no more than print quality needs.
    const QSizeF onDevice = painter->transform().mapRect(rect).size();
    // Layout units are 1/1200 inch, so the factor is 300/1200 = 0.25: a rect 4800 units wide (4
    // inches) asks for at most 1200 pixels.
    const QSizeF atPrintDpi = rect.size() * (MaxPrintDpi / LayoutDpi);
    // expandedTo keeps the size at least 1x1, so a tiny or zero rect never asks the decoder for an
    // empty size.
    const QSize target =
        QSizeF(qMin(onDevice.width(), atPrintDpi.width()), qMin(onDevice.height(), atPrintDpi.height()))
            .toSize()
            .expandedTo(QSize(1, 1));
    QImage image;
    QString problem = QStringLiteral("resim okunamadı");
    try {
        QByteArray bytes;
        if (loader_) {
            // Pages may be painted on several threads at once; the loader reads one connection.
            const std::lock_guard lock(loading_);
            bytes = loader_(format.property(Field).toString(), format.property(Key));
        }
        // With no loader or no stored bytes nothing is decoded, and the notice shows the default
        // problem text.
        if (!bytes.isEmpty())
            image = ReportPicture::decode(bytes, target);
    } catch (const std::exception& e) {
        // A loader or decoder exception replaces the default problem text in the notice instead of
        // escaping the paint call.
        problem = exceptionMessage(e);
    }
    if (image.isNull()) {
        drawNotice(painter, rect, problem);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, image);
    painter->restore();
}
