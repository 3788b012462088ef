#include "Unit4.h"

TAyarForm4::TAyarForm4(QWidget* parent) : QWidget(parent) {
    setupUi(this);
}
