#pragma once

#include <QColor>
#include <QWidget>

// A filled rectangle with a one-pixel outline, drawn under the controls of a window (its designs call
// them shapes). It takes no mouse or keyboard input.
class RectShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor)
public:
    explicit RectShape(QWidget* parent = nullptr);

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& c);
    QColor outlineColor() const { return outline_; }
    void setOutlineColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor fill_ = Qt::white;
    QColor outline_ = Qt::black;
};
