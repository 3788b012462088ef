#include "Menuler.h"

TMenuler1::TMenuler1(QWidget* parent) : QMainWindow(parent) {
    setupUi(this);
}
