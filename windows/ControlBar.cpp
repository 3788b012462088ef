/*
 * Paints the bar's background and a two-line grip to the left of each visible child band, and lets
 * the left mouse button drag a band sideways by its grip. A press finds the band and notes how far
 * into it the mouse hit, each move repositions the band inside the bar, and the release ends the
 * drag.
 */
#include "ControlBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

ControlBar::ControlBar(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void ControlBar::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

QRect ControlBar::gripRect(const QWidget* band) const {
    // Example: a band at x=50 gets a grip that starts at x=41, is 7 pixels wide and spans the
    // band's height.
    return QRect(band->x() - GripWidth, band->y(), GripWidth - 2, band->height());
}

QWidget* ControlBar::bandAt(const QPoint& pos) const {
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // The hit area is one pixel wider on each side: for a band at x=50 it covers x=40 to 48.
        if (w && w->isVisible() && !w->isWindow() && gripRect(w).adjusted(-1, 0, 1, 0).contains(pos))
            return w;
    }
    return nullptr;
}

void ControlBar::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (!picture_.isNull())
        p.drawTiledPixmap(rect(), picture_);
    else
        p.fillRect(e->rect(), palette().window());
    // Two raised lines: the grip by which a band is dragged.
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        const QRect g = gripRect(w).adjusted(1, 2, 0, -2);
        for (int x : {g.left() + 1, g.left() + 4}) {
            p.setPen(palette().color(QPalette::Light));
            p.drawLine(x, g.top(), x, g.bottom());
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(x + 1, g.top(), x + 1, g.bottom());
        }
    }
}

void ControlBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        dragged_ = bandAt(e->position().toPoint());
        if (dragged_) {
            dragOffset_ = e->position().toPoint().x() - dragged_->x();
            setCursor(Qt::SizeHorCursor);
            return;
        }
    }
    QWidget::mousePressEvent(e);
}

void ControlBar::mouseMoveEvent(QMouseEvent* e) {
    if (!dragged_) {
        setCursor(bandAt(e->position().toPoint()) ? Qt::SizeHorCursor : Qt::ArrowCursor);
        QWidget::mouseMoveEvent(e);
        return;
    }
    // A band never moves left of GripWidth or past the right edge; when the band is wider than the
    // bar, maxX falls back to GripWidth so that clamp still gets a valid range.
    const int maxX = std::max(GripWidth, width() - dragged_->width());
    dragged_->move(std::clamp(e->position().toPoint().x() - dragOffset_, GripWidth, maxX), dragged_->y());
    update();
}

void ControlBar::mouseReleaseEvent(QMouseEvent* e) {
    if (dragged_ && e->button() == Qt::LeftButton) {
        dragged_ = nullptr;
        unsetCursor();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}
