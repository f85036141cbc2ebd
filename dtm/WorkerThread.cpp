/*
 * Runs queued jobs one at a time on its own thread and posts their outcomes to the thread of
 * context_. The mutex guards the queue and the stop flag.
 */
#include "dtm/WorkerThread.h"

namespace calden::pluginframe {

WorkerThread::WorkerThread() : thread_([this] { work(); }) {}

WorkerThread::~WorkerThread() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so work() cannot miss it between testing its condition and going to
        // sleep.
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    thread_.join();
    // The outcomes already posted go with context_.
}

void WorkerThread::queue(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_one();
}

void WorkerThread::post(std::function<void()> delivery) {
    QMetaObject::invokeMethod(&context_, std::move(delivery), Qt::QueuedConnection);
}

void WorkerThread::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the lock released, so queue() does not wait for a job under way.
        job();
    }
}

} // namespace calden::pluginframe
