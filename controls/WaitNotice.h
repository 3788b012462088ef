#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QLabel>

// Shows that the program is waiting for the database while another program holds its write lock: the busy
// cursor and a small note at the foot of the active window, which counts down the seconds left. Windows
// keep repainting meanwhile, but nothing else runs: user input waits until the wait is over, and timers,
// focus changes and window closes are held back, so no handler can start while a save is half done.
class WaitNotice : public QObject {
    Q_OBJECT
public:
    static constexpr int ShowAfterMs = 150; // a shorter wait passes unseen

    // Hooks the notice into every database connection's wait for the lock.
    static void install();
    static WaitNotice& instance();

    QLabel* note() const { return note_; } // null until the first long wait
    bool isWaiting() const { return waiting_; }
    static QString text(int secondsLeft);

    // One step of a wait: waitedMs so far. Public for the connection's hook.
    void step(int waitedMs);

Q_SIGNALS:
    void waitEnded(); // the cursor and the note are gone; what was held back may run now

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit WaitNotice(QObject* parent);
    ~WaitNotice() override;
    void begin();
    void end();
    void place();

    QPointer<QLabel> note_;
    QTimer over_; // fires at the first turn of the event loop after the wait
    bool waiting_ = false;
    bool inStep_ = false;
    int secondsShown_ = -1;
};
