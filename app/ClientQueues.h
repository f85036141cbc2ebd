#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include <QString>
#include <QThreadPool>

namespace calden {

// Runs the local server's work for its clients off the window's thread. Each client's jobs run
// one after another in the order they came, so a client sees its calls carried out in order and
// holds at most one thread; different clients' jobs run side by side on a few threads, and a
// client with more jobs waiting goes to the back after each one, so that no client holds up
// another for longer than one job, nor the window at all.
class ClientQueues {
public:
    explicit ClientQueues(int threads);
    // Waits for the jobs that run; those still waiting are dropped.
    ~ClientQueues();
    ClientQueues(const ClientQueues&) = delete;
    ClientQueues& operator=(const ClientQueues&) = delete;

    void post(const QString& client, std::function<void()> job);
    // Whether no job runs or waits.
    bool idle();
    // Drops the jobs waiting, then waits for those that run.
    void stop();

private:
    void runNext(const QString& client);

    std::mutex mutex_;
    // A client is here while it has a job running or waiting: the first job of its queue is
    // the one running or handed to the pool.
    std::map<QString, std::deque<std::function<void()>>> queues_;
    bool stopped_ = false;
    QThreadPool pool_;
};

} // namespace calden
