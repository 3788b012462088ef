#pragma once

#include <QImage>
#include <QWidget>

// A picture control: it takes the size of every picture with a non-zero width and height assigned to
// it and draws the picture at its natural size, centred. An empty picture leaves its size as it was.
class PictureImage : public QWidget {
    Q_OBJECT
public:
    explicit PictureImage(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage picture_;
};
