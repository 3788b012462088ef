/*
 * Paints its fill colour over its whole area, then an outline inset by one pixel at the right and
 * bottom so those edges stay visible. Each setter repaints.
 */
#include "RectShape.h"

#include <QPainter>

RectShape::RectShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void RectShape::setFillColor(const QColor& c) {
    fill_ = c;
    update();
}

void RectShape::setOutlineColor(const QColor& c) {
    outline_ = c;
    update();
}

void RectShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fill_);
    p.setPen(outline_);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
