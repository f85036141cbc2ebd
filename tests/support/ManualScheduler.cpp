/*
 * Keeps tasks in a map ordered by due time and then by sequence number, which advance() empties
 * from the front.
 */
#include "support/ManualScheduler.h"

namespace calden::test {

void ManualScheduler::runAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    const auto due = now_ + std::max(delay, std::chrono::milliseconds{0});
    tasks_.emplace(std::make_pair(due, sequence_++), std::move(task));
}

void ManualScheduler::advance(std::chrono::milliseconds duration) {
    const auto end = now_ + duration;
    while (!tasks_.empty() && tasks_.begin()->first.first <= end) {
        // Taken out before it runs, since it may schedule others: in advance(100), a task due at
        // 30 that asks for 50 more gets its successor run at 80.
        auto next = tasks_.extract(tasks_.begin());
        now_ = next.key().first;
        next.mapped()();
    }
    now_ = end;
}

} // namespace calden::test
