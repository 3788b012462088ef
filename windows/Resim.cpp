#include "Resim.h"

TResim1::TResim1(QWidget* parent) : QWidget(parent) {
    setupUi(this);
}
