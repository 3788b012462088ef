#pragma once

#include "ui_Unit4.h"

#include <QWidget>

class TAyarForm4 : public QWidget, public Ui::TAyarForm4 {
    Q_OBJECT
public:
    explicit TAyarForm4(QWidget* parent = nullptr);
};
