#include "Bbilgi2.h"

#include "Forms.h"
#include "Guard.h"
#include "Unit3.h"

TBBilgi1::TBBilgi1(QWidget* parent) : QWidget(parent), ADOQuery1(Giris1->ADOConnection1) {
    setupUi(this);
    DataSource1.setDataSet(&ADOQuery1);
    ADOQuery1.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    // The record set opens while the window is built, on the login window's connection.
    guarded([&] { ADOQuery1.open(); });
}
