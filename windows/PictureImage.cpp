/*
 * Holds one QImage and paints it centred. setPicture resizes the widget to the picture only when
 * both sides are non-zero, then repaints.
 */
#include "PictureImage.h"

#include <QPainter>

PictureImage::PictureImage(QWidget* parent) : QWidget(parent) {}

void PictureImage::setPicture(const QImage& picture) {
    picture_ = picture;
    if (picture_.width() > 0 && picture_.height() > 0)
        resize(picture_.size());
    update();
}

void PictureImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawImage(QPoint((width() - picture_.width()) / 2, (height() - picture_.height()) / 2), picture_);
}
