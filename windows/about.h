#pragma once

#include "ui_about.h"

#include <QDialog>

// The About box: the program's name, version, maker and a legal notice; shown modally.
class TAboutBox : public QDialog, public Ui::TAboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};
