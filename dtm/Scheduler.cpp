/*
 * Supplies time and delayed tasks from Qt; the monotonic clock counts from construction.
 */
#include "dtm/Scheduler.h"

#include <QTimer>

namespace calden::pluginframe {

QtScheduler::QtScheduler() {
    clock_.start();
}

std::chrono::milliseconds QtScheduler::now() const {
    return std::chrono::milliseconds{clock_.elapsed()};
}

std::chrono::system_clock::time_point QtScheduler::wallClock() const {
    return std::chrono::system_clock::now();
}

void QtScheduler::runAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    // context_ as receiver ties the task to its thread and cancels it on destruction.
    QTimer::singleShot(delay, &context_, std::move(task));
}

} // namespace calden::pluginframe
