/*
 * Gathers a device's readings in a log sized from the read interval, emptying it when a reading's
 * unit or unit parameter changes.
 */
#include "dtm/DeviceTrend.h"

namespace calden::pluginframe {

DeviceTrend::DeviceTrend(std::chrono::milliseconds readInterval)
    : readInterval_(readInterval), log_(TrendLog::CapacityFor(readInterval)) {}

void DeviceTrend::add(const OnlineSample& sample) {
    // The first reading has nothing to compare with, so it counts as no new start.
    if (newest_ &&
        (newest_->unitParameter != sample.unitParameter || newest_->unit != sample.unit)) {
        log_.clear();
        ++starts_;
    }
    log_.add({sample.at, sample.value, sample.valid});
    newest_ = sample;
}

} // namespace calden::pluginframe
