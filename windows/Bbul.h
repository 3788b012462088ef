#pragma once

#include "ui_Bbul.h"

#include <QWidget>

class TBBul1 : public QWidget, public Ui::TBBul1 {
    Q_OBJECT
public:
    explicit TBBul1(QWidget* parent = nullptr);
};
