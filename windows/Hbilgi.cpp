#include "Hbilgi.h"

#include "Forms.h"
#include "Guard.h"
#include "Unit3.h"

THBilgi1::THBilgi1(QWidget* parent) : QWidget(parent), ADOQuery1(Giris1->ADOConnection1) {
    setupUi(this);
    DataSource1.setDataSet(&ADOQuery1);
    ADOQuery1.setSql(QStringLiteral("SELECT * FROM Hastalik"));
    // The record set opens while the window is built, on the login window's connection.
    guarded([&] { ADOQuery1.open(); });
}
