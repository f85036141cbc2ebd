#include "dtm/TrendLog.h"

#include <algorithm>

namespace calden::pluginframe {

std::size_t TrendLog::CapacityFor(std::chrono::milliseconds interval) {
    const auto step = std::max<std::chrono::milliseconds::rep>(interval.count(), 1);
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(kKeptSpan).count();
    // Rounded up, so that a rate that does not divide the span still covers all of it.
    return static_cast<std::size_t>((span + step - 1) / step) + 1;
}

TrendLog::TrendLog(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void TrendLog::add(const TrendSample& sample) {
    if (samples_.size() < capacity_) {
        samples_.push_back(sample);
        return;
    }
    samples_[first_] = sample;
    first_ = (first_ + 1) % capacity_;
}

void TrendLog::clear() {
    samples_.clear();
    first_ = 0;
}

const TrendSample& TrendLog::operator[](std::size_t index) const {
    return samples_[(first_ + index) % samples_.size()];
}

} // namespace calden::pluginframe
