#pragma once

#include "ui_Bbilgi2.h"

#include "DataSource.h"
#include "RecordSet.h"

#include <QWidget>

class TBBilgi1 : public QWidget, public Ui::TBBilgi1 {
    Q_OBJECT
public:
    explicit TBBilgi1(QWidget* parent = nullptr);

    RecordSet ADOQuery1;
    DataSource DataSource1;
};
