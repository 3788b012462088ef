#pragma once

#include "ui_Unit3.h"

#include "Connection.h"
#include "DataSource.h"
#include "RecordSet.h"

#include <QDialog>
#include <QTimer>

// Tells the application to end: every event loop returns, and no window is asked to close first.
void terminateApplication();

// The login window: the program's main window; owns the connection and the user record set.
class TGiris1 : public QDialog, public Ui::TGiris1 {
    Q_OBJECT
public:
    explicit TGiris1(QWidget* parent = nullptr);

    Connection ADOConnection1;
    RecordSet ADOQuery1{ADOConnection1};
    DataSource DataSource1;
    QTimer Timer1;

    // The banner as built: 65 spaces, the warning, 5 spaces, the contact address and the credit line.
    static QString bannerText();

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();
    void Timer1Timer();

private:
    void renewPassword(const QString& typed);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override; // Esc presses the cancel button
    void showEvent(QShowEvent* e) override;
};
