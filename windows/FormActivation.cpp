#include "FormActivation.h"

#include "Guard.h"
#include "WaitNotice.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWindow>

FormActivation& FormActivation::instance() {
    static QPointer<FormActivation> tracker; // owned by the application object
    if (!tracker)
        tracker = new FormActivation();
    return *tracker;
}

FormActivation::FormActivation() : QObject(QCoreApplication::instance()) {
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &FormActivation::focusMoved);
    // A focus move while a save waits for the database would run a form's handlers in the middle of the
    // save: it is taken up once the wait is over.
    connect(&WaitNotice::instance(), &WaitNotice::waitEnded, this,
            [this] { focusMoved(QGuiApplication::focusWindow()); });
}

void FormActivation::watch(QWidget* form, std::function<void()> onActivate,
                           std::function<void()> onDeactivate) {
    handlers_.insert(form, Handlers{std::move(onActivate), std::move(onDeactivate)});
    form->installEventFilter(this);
    connect(form, &QObject::destroyed, this, [this, form] { handlers_.remove(form); });
}

bool FormActivation::isTransient(QWidget* top) {
    switch (top->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Tool:
        return true;
    default:
        break;
    }
    // Message boxes, file dialogs, the report windows: modal dialogs run on behalf of the form below.
    // A modal window that is not a dialog (the main menu runs modally over the login) is a form.
    return qobject_cast<QDialog*>(top) && top->isModal();
}

void FormActivation::focusMoved(QWindow* window) {
    if (WaitNotice::instance().isWaiting())
        return;
    if (!window)
        return; // another program has the focus: the form stays active within this one
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) {
            top = w;
            break;
        }
    if (!top || isTransient(top))
        return;
    if (top == active_ && !activeHidden_)
        return;
    QPointer<QWidget> old = active_;
    const bool cameBack = top == active_;
    active_ = top;
    activeHidden_ = false;
    // Set before the handlers run: a question they ask runs its own event loop, and its focus changes
    // must see the new form as the active one.
    if (old && !cameBack)
        if (auto it = handlers_.constFind(old.data()); it != handlers_.constEnd() && it->onDeactivate) {
            const auto handler = it->onDeactivate;
            guarded(handler);
        }
    if (active_ == top)
        if (auto it = handlers_.constFind(top); it != handlers_.constEnd() && it->onActivate) {
            const auto handler = it->onActivate;
            guarded(handler);
        }
}

bool FormActivation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched == active_.data())
        activeHidden_ = true;
    return QObject::eventFilter(watched, event);
}
