/*
 * Answers every resource the document asks for without touching files: non-image requests get a
 * null value, images that are not picture fields get a 1×1 transparent image, and names of the
 * form field:<name> get a 240×180 dashed box labelled with the field. Each image is registered
 * with addResource.
 */
#include "SafeTextDocument.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QUrl>

SafeTextDocument::SafeTextDocument(QObject* parent) : QTextDocument(parent) {}

QString SafeTextDocument::fieldOfImage(const QString& imageName) {
    const QString prefix = fieldImageName(QString());
    if (!imageName.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    // The prefix is compared without case, so "FIELD:Resim" gives "Resim"; the bare prefix gives
    // an empty name and is treated as no field.
    return imageName.mid(prefix.size());
}

QVariant SafeTextDocument::loadResource(int type, const QUrl& name) {
    if (type != ImageResource)
        return {};
    const QString field = fieldOfImage(name.toString());
    if (field.isEmpty()) {
        // Not a null image: Qt's image handler would then try the name as a file path.
        QImage none(1, 1, QImage::Format_ARGB32_Premultiplied);
        none.fill(Qt::transparent);
        addResource(type, name, none);
        return none;
    }
    QImage box(240, 180, QImage::Format_ARGB32_Premultiplied);
    box.fill(QColor(0xe8, 0xee, 0xe8));
    QPainter p(&box);
    p.setPen(QPen(QColor(0x6b, 0x8f, 0x71), 2, Qt::DashLine));
    p.drawRect(box.rect().adjusted(1, 1, -2, -2));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(QColor(0x2f, 0x5d, 0x3a));
    p.drawText(box.rect(), Qt::AlignCenter, QStringLiteral("Resim alanı\n[%1]").arg(field));
    p.end();
    addResource(type, name, box); // drawn once per document
    return box;
}
