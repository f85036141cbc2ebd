#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "dtm/Scheduler.h"

namespace calden::test {

// A scheduler whose clock moves only when the test says so: advance() runs every task that
// falls due, in the order of its due time and then of scheduling, including tasks that those
// tasks schedule within the same stretch of time.
class ManualScheduler : public pluginframe::Scheduler {
public:
    std::chrono::milliseconds now() const override { return now_; }
    // Starts at kWallClockStart and moves with the manual clock.
    std::chrono::system_clock::time_point wallClock() const override {
        return std::chrono::sys_days{kWallClockStart} + std::chrono::hours{8} + now_;
    }
    static constexpr std::chrono::year_month_day kWallClockStart{
        std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{2}};
    void runAfter(std::chrono::milliseconds delay, std::function<void()> task) override;

    void advance(std::chrono::milliseconds duration);
    std::size_t pending() const { return tasks_.size(); }

private:
    std::chrono::milliseconds now_{0};
    std::uint64_t sequence_ = 0;
    std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, std::function<void()>> tasks_;
};

} // namespace calden::test
