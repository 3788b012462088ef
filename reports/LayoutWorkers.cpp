#include "LayoutWorkers.h"

#include "SafeTextDocument.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

LayoutWorkers::LayoutWorkers(int threads) : owner_(QThread::currentThread()) {
    for (int w = 0; w < threads; ++w) {
        // A QThread, not a bare thread: the text layout starts timers, which need the thread's
        // event dispatcher even though they never fire here.
        QThread* t = QThread::create([this, w] { run(w); });
        t->setObjectName(QStringLiteral("kelvora-layout-%1").arg(w));
        threads_.push_back(t);
        t->start();
    }
}

LayoutWorkers::~LayoutWorkers() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (QThread* t : threads_) {
        t->wait();
        delete t;
    }
    results_.clear(); // the documents, now of the owner's thread
    trash_.clear();
}

int LayoutWorkers::defaultThreads() {
    return qBound(0, QThread::idealThreadCount() - 1, 4);
}

void LayoutWorkers::submit(qint64 key, Job job) {
    {
        std::lock_guard lock(mutex_);
        if (ending_ || running_.count(key) || results_.count(key))
            return;
        for (const auto& queued : queue_)
            if (queued.first == key)
                return;
        queue_.emplace_back(key, std::move(job));
    }
    work_.notify_one();
}

std::optional<LayoutWorkers::Result> LayoutWorkers::take(qint64 key, bool runHere) {
    std::unique_lock lock(mutex_);
    const auto queued = [&] {
        return std::find_if(queue_.begin(), queue_.end(), [&](const auto& q) { return q.first == key; });
    };
    if (!runHere && !threads_.empty())
        done_.wait(lock, [&] { return queued() == queue_.end() && !running_.count(key); });
    if (const auto it = queued(); it != queue_.end()) {
        Job job = std::move(it->second);
        queue_.erase(it);
        lock.unlock();
        return job(-1); // its exception goes straight to the caller
    }
    // The job runs on a worker: rather than wait idle, the owner lays out what is queued furthest
    // ahead (the worker takes the front). Without this the owner caught up with the worker and then
    // waited for it at every job, so a second core laid out almost nothing.
    while (runHere && running_.count(key) && !queue_.empty())
        runNext(lock, -1);
    done_.wait(lock, [&] { return !running_.count(key); });
    const auto it = results_.find(key);
    if (it == results_.end())
        return std::nullopt;
    Done done = std::move(it->second);
    results_.erase(it);
    lock.unlock();
    if (done.error)
        std::rethrow_exception(done.error);
    return std::move(done.result);
}

void LayoutWorkers::clear() {
    std::map<qint64, Done> drop;
    std::vector<std::unique_ptr<SafeTextDocument>> trash;
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        drop.swap(results_);
        trash.swap(trash_);
        dropped_.insert(running_.begin(), running_.end());
    }
}

void LayoutWorkers::run(int worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return ending_ || !queue_.empty(); });
        if (ending_)
            return;
        runNext(lock, worker);
    }
}

void LayoutWorkers::runNext(std::unique_lock<std::mutex>& lock, int worker) {
    const bool onOwner = worker < 0;
    auto [key, job] = std::move(onOwner ? queue_.back() : queue_.front());
    onOwner ? queue_.pop_back() : queue_.pop_front();
    running_.insert(key);
    lock.unlock();

    Done done;
    try {
        done.result = job(worker);
        if (done.result.doc && !onOwner) {
            // The finished layout reports its size on a zero-time timer of this thread: let it
            // fire here, so that no timer of the document is left behind on a worker.
            QCoreApplication::processEvents();
            done.result.doc->moveToThread(owner_);
        }
    } catch (...) {
        done.error = std::current_exception();
    }
    job = nullptr; // what the job holds goes with it, on this thread

    lock.lock();
    running_.erase(key);
    if (dropped_.erase(key) == 0)
        results_.emplace(key, std::move(done));
    else if (done.result.doc)
        trash_.push_back(std::move(done.result.doc)); // the owner's now: destroyed there
    lock.unlock();
    done_.notify_all();
    lock.lock();
}
