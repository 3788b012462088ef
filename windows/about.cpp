#include "about.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setupUi(this);
}
