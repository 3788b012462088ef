#pragma once

#include "SafeTextDocument.h"

#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class QThread;

// Threads that lay out report documents ahead of the thread that places and paints them (the owner,
// the thread that made the workers). Work is keyed: the owner submits jobs it will want soon and later
// takes each result by its key; a job still waiting in the queue when it is wanted may run on the
// owner at once, so that the owner need not wait behind the queue. A job's document is
// moved to the owner's thread before it is handed over; its exception is thrown again by take().
//
// The threads live as long as the workers do: the text engine keeps fonts per thread, and documents
// laid out on a worker refer to them until they are destroyed.
class LayoutWorkers {
public:
    struct Result {
        std::unique_ptr<SafeTextDocument> doc; // null when the job only measured
        int pages = 1;
        double height = 0;
        QString problem; // why the item prints as a notice, or nothing
    };
    // worker: 0 .. threads() - 1 on a worker thread, -1 when the owner runs the job itself.
    using Job = std::function<Result(int worker)>;

    explicit LayoutWorkers(int threads);
    ~LayoutWorkers(); // drops what is queued and done, waits for the jobs running
    LayoutWorkers(const LayoutWorkers&) = delete;
    LayoutWorkers& operator=(const LayoutWorkers&) = delete;

    int threads() const { return int(threads_.size()); }
    // Ignored when the key is already queued, running or done.
    void submit(qint64 key, Job job);
    // The result of the job under key (waited for while it runs); nothing when it was never submitted
    // or was taken already. A job still queued runs here when runHere says so (the owner has nothing
    // better to do) or when there is no worker thread, else it is waited for (the owner's own work is
    // the larger share). With runHere, while the job runs on a worker the owner runs other queued jobs
    // meanwhile, from the back of the queue.
    std::optional<Result> take(qint64 key, bool runHere = true);
    // Drops what is queued and done; jobs running finish and their results are dropped too.
    void clear();

    // Worker threads for reports on this machine: one fewer than its cores, the owner being busy too.
    static int defaultThreads();

private:
    struct Done {
        Result result;
        std::exception_ptr error;
    };
    void run(int worker);
    // Runs the next job and keeps its result: a worker takes the front of the queue, the owner (-1) the
    // back. Called and returns with the lock held; runs the job without it.
    void runNext(std::unique_lock<std::mutex>& lock, int worker);

    std::mutex mutex_;
    std::condition_variable work_; // a job was queued, or the workers end
    std::condition_variable done_; // a job finished
    std::deque<std::pair<qint64, Job>> queue_;
    std::set<qint64> running_;
    std::set<qint64> dropped_; // running when clear() was called
    std::map<qint64, Done> results_;
    std::vector<std::unique_ptr<SafeTextDocument>> trash_; // dropped while running; the owner destroys them
    bool ending_ = false;
    QThread* owner_;
    std::vector<QThread*> threads_;
};
