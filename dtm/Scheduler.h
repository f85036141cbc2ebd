#pragma once

#include <chrono>
#include <functional>

#include <QElapsedTimer>
#include <QObject>

namespace calden::pluginframe {

// Time as the DTMs and the simulated devices see it: a monotonic clock and one-shot tasks run later
// on the main thread. The running program uses Qt's timers; tests move a manual clock, so no
// test waits on real time.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Time since an arbitrary fixed start; never goes backwards.
    virtual std::chrono::milliseconds now() const = 0;
    // The date and time of day, for what is dated (a device's last configuration, a report).
    virtual std::chrono::system_clock::time_point wallClock() const = 0;
    // Runs `task` once, from the event loop, after `delay`. Tasks due at the same time run in
    // the order they were scheduled. A task must check itself whether what it serves still
    // exists.
    virtual void runAfter(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// Qt's timers and monotonic clock. Tasks still pending when the scheduler goes are dropped.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    std::chrono::milliseconds now() const override;
    std::chrono::system_clock::time_point wallClock() const override;
    void runAfter(std::chrono::milliseconds delay, std::function<void()> task) override;

private:
    QElapsedTimer clock_;
    QObject context_; // owns the pending timers
};

} // namespace calden::pluginframe
