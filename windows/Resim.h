#pragma once

#include "ui_Resim.h"

#include <QWidget>

// The picture viewer: one plant picture at its natural size, in a window that fits itself around it
// whenever it is activated. A picture larger than the screen is shown in a window as large as the
// screen allows, with scroll bars.
class TResim1 : public QWidget, public Ui::TResim1 {
    Q_OBJECT
public:
    explicit TResim1(QWidget* parent = nullptr);

    void FormActivate();

protected:
    void resizeEvent(QResizeEvent* e) override;
};
