#include "Hbul.h"

THBul1::THBul1(QWidget* parent) : QWidget(parent) {
    setupUi(this);
}
