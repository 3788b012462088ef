#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// A bar whose child widgets sit in bands that the user can drag along it by the grip painted at each
// band's left. It may show a picture, repeated across and down from its top-left corner.
class ControlBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int GripWidth = 9; // the grip sits this far left of its band's control

    explicit ControlBar(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QWidget* bandAt(const QPoint& pos) const; // the band whose grip is under pos
    QRect gripRect(const QWidget* band) const;

    QPixmap picture_;
    QPointer<QWidget> dragged_;
    int dragOffset_ = 0;
};
