#include "Bbul.h"

TBBul1::TBBul1(QWidget* parent) : QWidget(parent) {
    setupUi(this);
}
