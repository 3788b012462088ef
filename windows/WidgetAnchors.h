#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

// Keeps child widgets at their designed distances from the edges of their parent while it is resized,
// the way the window designs anchor their controls: anchored to both left and right a widget stretches,
// to the right alone it moves; likewise top and bottom.
class WidgetAnchors : public QObject {
    Q_OBJECT
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };

    explicit WidgetAnchors(QWidget* parent); // the parent's current size is the designed one
    void add(QWidget* child, int edges);     // the child's current geometry is the designed one
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        QRect designed;
        int edges;
    };
    QWidget* parent_;
    QSize designedSize_;
    QList<Entry> entries_;
};
