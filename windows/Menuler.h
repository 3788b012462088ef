#pragma once

#include "ui_Menuler.h"

#include <QMainWindow>

class TMenuler1 : public QMainWindow, public Ui::TMenuler1 {
    Q_OBJECT
public:
    explicit TMenuler1(QWidget* parent = nullptr);
};
