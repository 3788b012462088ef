#pragma once

#include "ui_Bbul.h"

#include <QWidget>

// The plant search window: every change of the search text, and "Bul", re-queries the plant index
// window's record set; a change of the name field waits for one of them. The grid lists that record set
// through the index window's data source.
class TBBul1 : public QWidget, public Ui::TBBul1 {
    Q_OBJECT
public:
    explicit TBBul1(QWidget* parent = nullptr);

    void Edit1Change();
    void SpeedButton1Click();
    void BitBtn1Click();
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shownBefore_ = false;
};
