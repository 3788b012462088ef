#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QWidget>

namespace FormGeometry {

// The window designs give outer sizes, frame and caption included; here the frame belongs to the window
// manager, so a window's client area is the designed size less the frame the designs were drawn with
// (4-pixel borders, a 19-pixel caption).
inline QSize clientFromDesign(int width, int height) {
    return {width - 8, height - 27};
}

// Places a window in the middle of the primary screen's work area (before it is first shown).
inline void centreOnDesktop(QWidget* w) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        w->move(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
    }
}

} // namespace FormGeometry
