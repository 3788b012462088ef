#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QWindow;

// Which window of the program is the active form, and the activate / deactivate handlers of the forms
// that want them. The active form changes only when the keyboard focus passes to another form of this
// program: switching to another program keeps it, and a modal dialog, message box, file dialog or pop-up
// belongs to the form it was opened from. A form that was hidden while active counts as left once any
// form takes the focus again, even itself.
class FormActivation : public QObject {
    Q_OBJECT
public:
    static FormActivation& instance();

    // Handlers run synchronously as the focus moves; the deactivate of the old form first. Either may be
    // empty. A form is forgotten when it is destroyed.
    void watch(QWidget* form, std::function<void()> onActivate, std::function<void()> onDeactivate);
    QWidget* activeForm() const { return active_; }

    // What the platform reports: the window that has the keyboard focus now, or none (another program).
    void focusMoved(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormActivation();
    static bool isTransient(QWidget* top);

    struct Handlers {
        std::function<void()> onActivate, onDeactivate;
    };
    QHash<QWidget*, Handlers> handlers_;
    QPointer<QWidget> active_;
    bool activeHidden_ = false; // the active form was hidden; the next focus anywhere is a change
};
