/*
 * Turns a backend's notices of other programs' writes into calls on the event loop. start() needs
 * an application object and a backend that watches for changes. The backend's news callback
 * schedules one queued deliver() however often it fires, and a socket notifier on the backend's
 * change socket also calls deliver(). deliver() takes the changes, re-arms the notifier for the
 * current socket and passes the list to each handler still registered.
 */
#include "ChangeFeed.h"

#include "DatabaseError.h"

#include <QCoreApplication>
#include <atomic>

namespace {
// Ids start at 1 and are unique across every feed in the process.
int nextId() {
    static std::atomic<int> last{0};
    return ++last;
}
} // namespace

std::unique_ptr<ChangeFeed> ChangeFeed::start(Backend& backend) {
    if (!QCoreApplication::instance())
        return nullptr;
    std::unique_ptr<ChangeFeed> feed(new ChangeFeed(backend));
    // The callback holds a raw pointer to the feed; the destructor gives the backend an empty
    // callback, which stops the calls, before the feed is gone.
    if (!backend.watchChanges([f = feed.get()] { f->news(); }))
        return nullptr;
    feed->arm();
    return feed;
}

ChangeFeed::ChangeFeed(Backend& backend) : backend_(backend) {}

ChangeFeed::~ChangeFeed() {
    backend_.watchChanges({});
    delete notifier_.data();
}

int ChangeFeed::add(Handler handler) {
    const int id = nextId();
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

void ChangeFeed::remove(int id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

void ChangeFeed::news() {
    // The socket may have changed under the notifier (closed, or connected again): never watch a closed
    // descriptor, whose number the next connection may take.
    if (notifier_ && notifier_->socket() != backend_.changeSocket()) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    // Many news calls before the event loop turns produce a single delivery.
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { deliver(); }, Qt::QueuedConnection);
}

void ChangeFeed::arm() {
    const int socket = backend_.changeSocket();
    if (notifier_ && notifier_->socket() == socket)
        return;
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (socket < 0)
        return; // until the next action connects again
    // The notifier is a child of context_, and deliver() runs in context_'s thread.
    notifier_ = new QSocketNotifier(socket, QSocketNotifier::Read, &context_);
    QObject::connect(notifier_, &QSocketNotifier::activated, &context_, [this] { deliver(); });
}

void ChangeFeed::deliver() {
    scheduled_ = false;
    const QList<BackendChange> changes = backend_.takeChanges();
    arm(); // taking may have found the connection ended
    if (changes.isEmpty())
        return;
    // Handlers run from a copy, so a handler may add or remove handlers; one added during a
    // delivery gets only later lists.
    const auto handlers = handlers_;
    for (const auto& [id, handler] : handlers) {
        if (std::none_of(handlers_.begin(), handlers_.end(), [id](const auto& h) { return h.first == id; }))
            continue; // removed by an earlier handler
        // A handler's error is logged and the remaining handlers still run.
        try {
            handler(changes);
        } catch (const DatabaseError& e) {
            qWarning("%s (%s)", qUtf8Printable(e.message()), qUtf8Printable(e.details()));
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
    }
}
