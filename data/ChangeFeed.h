#pragma once

#include "Backend.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <vector>

// Brings other programs' writes (Backend::takeChanges) to whoever watches, from the event loop: a
// socket notifier on the backend's connection, armed again after each reconnect, and a queued call for
// news the backend read along with a statement's answer (the socket shows nothing for those).
class ChangeFeed {
public:
    using Handler = std::function<void(const QList<BackendChange>&)>;

    // Nothing when the backend tells no news (SQLite) or no event loop can hear them (no application).
    static std::unique_ptr<ChangeFeed> start(Backend& backend);
    ~ChangeFeed();
    ChangeFeed(const ChangeFeed&) = delete;
    ChangeFeed& operator=(const ChangeFeed&) = delete;

    // Ids are never reused, so one kept past a reopen removes nothing else.
    int add(Handler handler);
    void remove(int id);

    // Takes the backend's news now and hands it to every handler in order (what the event loop runs).
    // A handler's exception is logged: it must not leave the event loop.
    void deliver();

private:
    explicit ChangeFeed(Backend& backend);
    void news(); // from inside the backend's statements: schedules only
    void arm();

    Backend& backend_;
    QObject context_;
    QPointer<QSocketNotifier> notifier_;
    bool scheduled_ = false;
    std::vector<std::pair<int, Handler>> handlers_;
};
