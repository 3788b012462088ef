#pragma once

#include "ui_Hbul.h"

#include <QWidget>

class THBul1 : public QWidget, public Ui::THBul1 {
    Q_OBJECT
public:
    explicit THBul1(QWidget* parent = nullptr);
};
