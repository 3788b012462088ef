#pragma once

#include "ui_Resim.h"

#include <QWidget>

class TResim1 : public QWidget, public Ui::TResim1 {
    Q_OBJECT
public:
    explicit TResim1(QWidget* parent = nullptr);
};
