#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <QObject>

namespace calden::pluginframe {

// A thread of a link's own for the requests that wait on a device: the jobs run one after
// another on it, so the window never waits; each job's outcome comes back to the thread that
// made the worker, through its event loop.
class WorkerThread {
public:
    WorkerThread();
    // Drops the jobs still queued and waits for the one under way (a link bounds it by its
    // timeouts); no outcome is delivered once the worker is gone.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Queues `job`; `deliver` then runs with its result on this thread, from the event loop.
    template <typename Result>
    void run(std::function<Result()> job, std::function<void(Result)> deliver) {
        queue([this, job = std::move(job), deliver = std::move(deliver)] {
            post([deliver, result = std::make_shared<Result>(job())] {
                deliver(std::move(*result));
            });
        });
    }

private:
    void queue(std::function<void()> job);
    // Hands `delivery` to the owner's thread.
    void post(std::function<void()> delivery);
    // The thread: takes the jobs in turn until the worker goes.
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_; // guarded by mutex_
    bool stopping_ = false;                  // guarded by mutex_
    QObject context_;    // lives on the owner's thread: outcomes are posted to it, and go with it
    std::thread thread_; // last: it starts once everything it uses is there
};

} // namespace calden::pluginframe
