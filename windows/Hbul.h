#pragma once

#include "ui_Hbul.h"

#include <QWidget>

// The disease search window: every change of the search text or of the name field re-queries the disease
// index window's record set, and the grid lists that record set through the index window's data source.
class THBul1 : public QWidget, public Ui::THBul1 {
    Q_OBJECT
public:
    explicit THBul1(QWidget* parent = nullptr);

    void Edit1Change();
    void ComboBox1Change();
    void SpeedButton1Click();
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shownBefore_ = false;
};
