/*
 * Keeps a queue of jobs per client and hands the pool one job of each client at a time. post()
 * starts a client's chain when its queue was empty, and runNext() runs the front job and then
 * schedules the next. The mutex guards the queues and the stop flag and is not held while a job
 * runs.
 */
#include "app/ClientQueues.h"

#include <utility>

namespace calden {

ClientQueues::ClientQueues(int threads) {
    pool_.setMaxThreadCount(threads);
}

ClientQueues::~ClientQueues() {
    stop();
}

void ClientQueues::post(const QString& client, std::function<void()> job) {
    bool first = false;
    {
        const std::lock_guard guard(mutex_);
        if (stopped_)
            return;
        auto& queue = queues_[client];
        first = queue.empty();
        queue.push_back(std::move(job));
    }
    if (first)
        pool_.start([this, client] { runNext(client); });
}

bool ClientQueues::idle() {
    const std::lock_guard guard(mutex_);
    return queues_.empty();
}

void ClientQueues::runNext(const QString& client) {
    std::function<void()> job;
    {
        const std::lock_guard guard(mutex_);
        const auto found = queues_.find(client);
        if (found == queues_.end() || found->second.empty())
            return;
        // The emptied entry stays in front while the job runs, so post() sees a queue in use and
        // starts no second chain.
        job = std::move(found->second.front());
    }
    job();
    bool more = false;
    {
        const std::lock_guard guard(mutex_);
        const auto found = queues_.find(client);
        if (found == queues_.end())
            return;
        found->second.pop_front();
        more = !found->second.empty() && !stopped_;
        if (!more)
            queues_.erase(found);
    }
    // Behind the other clients' jobs that wait already.
    if (more)
        pool_.start([this, client] { runNext(client); });
}

void ClientQueues::stop() {
    {
        const std::lock_guard guard(mutex_);
        stopped_ = true;
        // The job that runs stays first in its queue until it ends.
        for (auto& [client, queue] : queues_)
            queue.erase(queue.begin() + (queue.empty() ? 0 : 1), queue.end());
    }
    // Drops the runNext() calls that the pool has not begun.
    pool_.clear();
    pool_.waitForDone();
    const std::lock_guard guard(mutex_);
    queues_.clear();
}

} // namespace calden
