#include "WaitNotice.h"

#include "Connection.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

WaitNotice::WaitNotice(QObject* parent) : QObject(parent) {
    over_.setSingleShot(true);
    over_.setInterval(0);
    connect(&over_, &QTimer::timeout, this, &WaitNotice::end);
}

WaitNotice::~WaitNotice() {
    delete note_; // the application goes with its event filters and cursor
}

WaitNotice& WaitNotice::instance() {
    // Lives as long as the application object, whose event loop it turns.
    static QPointer<WaitNotice> notice;
    if (!notice)
        notice = new WaitNotice(qApp);
    return *notice;
}

void WaitNotice::install() {
    Connection::setBusyHook([](int waitedMs) {
        if (qApp)
            instance().step(waitedMs);
    });
}

QString WaitNotice::text(int secondsLeft) {
    return QStringLiteral("Veritabanı şu anda başka bir program tarafından kullanılıyor. Bekleniyor… (en çok "
                          "%1 sn)")
        .arg(secondsLeft);
}

void WaitNotice::step(int waitedMs) {
    if (waitedMs < ShowAfterMs || inStep_)
        return;
    if (!waiting_)
        begin();
    const int left = (Connection::BusyTimeoutMs - waitedMs + 999) / 1000;
    if (left != secondsShown_) {
        secondsShown_ = left;
        note_->setText(text(left));
        note_->adjustSize();
        place();
    }
    // Timers cannot fire inside the wait (the filter holds them back), so this one fires only once the
    // wait has ended and the event loop turns again.
    over_.start();
    inStep_ = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    inStep_ = false;
}

void WaitNotice::begin() {
    waiting_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    if (!note_) {
        note_ = new QLabel;
        note_->setObjectName(QStringLiteral("WaitNotice"));
        note_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        note_->setAttribute(Qt::WA_ShowWithoutActivating);
        note_->setFrameStyle(QFrame::Box | QFrame::Plain);
        note_->setMargin(6);
        note_->setStyleSheet(QStringLiteral("QLabel#WaitNotice { background: #ffffe1; color: #000000; }"));
        note_->setAccessibleName(QStringLiteral("Bekleme notu"));
    }
    secondsShown_ = -1;
}

void WaitNotice::place() {
    const QWidget* over = QApplication::activeWindow();
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    note_->move(area.center().x() - note_->width() / 2, area.bottom() - note_->height() - 8);
    note_->show();
    note_->raise();
}

void WaitNotice::end() {
    if (!waiting_)
        return;
    waiting_ = false;
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
    if (note_)
        note_->hide();
    Q_EMIT waitEnded();
}

bool WaitNotice::eventFilter(QObject* watched, QEvent* e) {
    if (inStep_) {
        switch (e->type()) {
        case QEvent::Timer:   // a timer-driven handler (button auto-repeat) would run in the middle of a save
        case QEvent::Close:   // so would a window's close handler; the user closes again after the wait
        case QEvent::FocusIn: // a bound edit writes its text into the record being saved on focus out
        case QEvent::FocusOut:
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, e);
}
