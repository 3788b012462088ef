#pragma once

#include "ui_Unit3.h"

#include "Connection.h"
#include "DataSource.h"
#include "RecordSet.h"

#include <QWidget>

// The login window: the program's main window; owns the connection and the user record set.
class TGiris1 : public QWidget, public Ui::TGiris1 {
    Q_OBJECT
public:
    explicit TGiris1(QWidget* parent = nullptr);

    Connection ADOConnection1;
    RecordSet ADOQuery1{ADOConnection1};
    DataSource DataSource1;

    void FormCreate();

protected:
    void closeEvent(QCloseEvent* e) override;
};
