/*
 * Records each child's rectangle against the parent's size at construction and, on every resize of
 * the parent, rebuilds every child's rectangle from those designed values.
 */
#include "WidgetAnchors.h"

#include <QEvent>

WidgetAnchors::WidgetAnchors(QWidget* parent)
    : QObject(parent), parent_(parent), designedSize_(parent->size()) {
    parent->installEventFilter(this);
}

void WidgetAnchors::add(QWidget* child, int edges) {
    entries_.append(Entry{child, child->geometry(), edges});
}

void WidgetAnchors::apply() {
    // For example, a design 400 wide resized to 500 gives dw = 100, so a Left|Right widget 143
    // wide grows to 243 and a Right-only widget moves 100 to the right.
    const int dw = parent_->width() - designedSize_.width();
    const int dh = parent_->height() - designedSize_.height();
    for (const Entry& e : entries_) {
        // QPointer turns null once the child is destroyed, and such entries are skipped.
        if (!e.widget)
            continue;
        // Starting from the designed rectangle on each call keeps repeated resizes from adding up.
        QRect r = e.designed;
        if (e.edges & Right) {
            if (e.edges & Left)
                r.setWidth(std::max(0, r.width() + dw));
            else
                r.translate(dw, 0);
        }
        if (e.edges & Bottom) {
            if (e.edges & Top)
                r.setHeight(std::max(0, r.height() + dh));
            else
                r.translate(0, dh);
        }
        e.widget->setGeometry(r);
    }
}

bool WidgetAnchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent_ && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}
