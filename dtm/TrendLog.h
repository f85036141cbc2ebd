#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace calden::pluginframe {

// The date and time of a reading, to the millisecond.
using TrendTime = std::chrono::sys_time<std::chrono::milliseconds>;

// One logged reading: when it was taken, what it was, and whether the device vouched for it
// (false while it reported a failure such as a sensor fault).
struct TrendSample {
    TrendTime at;
    double value = 0;
    bool valid = true;
    friend bool operator==(const TrendSample&, const TrendSample&) = default;
};

// The readings of the trend, oldest first, in a ring of fixed capacity: once full, each new
// reading replaces the oldest. Memory is one plain sample per place and no more, however long
// the dialog stays open.
class TrendLog {
public:
    // How much a trend keeps: at least the last hour at its read rate.
    static constexpr std::chrono::minutes kKeptSpan{60};
    // The places needed to keep `kKeptSpan` of readings taken every `interval` (the reading at
    // either end included).
    static std::size_t CapacityFor(std::chrono::milliseconds interval);

    explicit TrendLog(std::size_t capacity);

    void add(const TrendSample& sample);
    void clear();

    std::size_t size() const { return samples_.size(); }
    bool empty() const { return samples_.empty(); }
    std::size_t capacity() const { return capacity_; }
    // The `index`th reading kept, 0 the oldest.
    const TrendSample& operator[](std::size_t index) const;
    const TrendSample& oldest() const { return (*this)[0]; }
    const TrendSample& newest() const { return (*this)[size() - 1]; }

private:
    std::size_t capacity_;
    std::vector<TrendSample> samples_; // grows to capacity_, then wraps around
    std::size_t first_ = 0;            // where the oldest reading is once wrapped
};

} // namespace calden::pluginframe
