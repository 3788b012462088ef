#include "Unit3.h"

#include "Guard.h"

#include <QApplication>
#include <QCloseEvent>

TGiris1::TGiris1(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    DataSource1.setDataSet(&ADOQuery1);
    ADOQuery1.setSql(QStringLiteral("SELECT * FROM Kullanici Order By Id"));
    // The stored design opens the connection while the window is built.
    guarded([&] { ADOConnection1.open(); });
    guarded([&] { FormCreate(); });
}

void TGiris1::FormCreate() {
    ADOConnection1.open();
    ADOQuery1.setSql(QStringLiteral("Select * From Kullanici Order By Id"));
    ADOQuery1.open();
}

void TGiris1::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    if (e->isAccepted())
        QApplication::quit();
}
