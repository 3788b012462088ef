#include "Resim.h"

#include "FormActivation.h"
#include "FormGeometry.h"

#include <QScreen>
#include <QScrollBar>
#include <QStyle>

TResim1::TResim1(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    resize(FormGeometry::clientFromDesign(148, 120));
    FormGeometry::centreOnDesktop(this);
    FormActivation::instance().watch(this, [this] { FormActivate(); }, {});
}

void TResim1::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ScrollBox1->setGeometry(rect());
}

void TResim1::FormActivate() {
    QSize client = Image1->size();
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) {
        resize(client);
        return;
    }
    // Never larger than the work area: what does not fit scrolls. Right after the window is first shown
    // the window manager may not have reported its frame yet; assume a usual one until it has.
    const QRect area = s->availableGeometry();
    QSize frame = frameGeometry().size() - size();
    if (frame.width() <= 0 && frame.height() <= 0)
        frame = QSize(10, 30);
    const QSize room = area.size() - frame;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QSize picture = client;
    if (picture.width() > room.width()) {
        client.setWidth(room.width());
        client.setHeight(picture.height() + bar);
    }
    if (client.height() > room.height()) {
        client.setHeight(room.height());
        client.setWidth(std::min(client.width() + (picture.width() > room.width() ? 0 : bar), room.width()));
    }
    resize(client);
    // Keep the whole window, frame included, on the screen.
    const QRect outer(pos(), client + frame);
    QPoint at = outer.topLeft();
    if (outer.right() > area.right())
        at.setX(std::max(area.left(), area.right() + 1 - outer.width()));
    if (outer.bottom() > area.bottom())
        at.setY(std::max(area.top(), area.bottom() + 1 - outer.height()));
    at.setX(std::max(at.x(), area.left()));
    at.setY(std::max(at.y(), area.top()));
    if (at != outer.topLeft())
        move(at);
}
