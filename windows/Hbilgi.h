#pragma once

#include "ui_Hbilgi.h"

#include "DataSource.h"
#include "RecordSet.h"

#include <QWidget>

class THBilgi1 : public QWidget, public Ui::THBilgi1 {
    Q_OBJECT
public:
    explicit THBilgi1(QWidget* parent = nullptr);

    RecordSet ADOQuery1;
    DataSource DataSource1;
};
