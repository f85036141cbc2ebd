#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "dtm/TrendLog.h"

namespace calden::pluginframe {

// One reading of a device while it is online.
struct OnlineSample {
    TrendTime at; // date and time of the reading
    double value = 0;
    std::string unitParameter; // the parameter that holds the unit ("PressureUnit", ...)
    std::string unit;          // the choice id of the unit ("bar", "degC", ...)
    double rangeLower = 0;
    double rangeUpper = 1;
    // False while the device reports that its value cannot be trusted (a sensor fault).
    bool valid = true;
};

// What a device measured while it was online: the trend's log (at least the last hour at the
// read rate) and the newest reading with the unit and range it came with. It belongs to the
// device, not to a dialog, so closing and opening the online dialog loses nothing. The log
// starts anew when the unit changes, as its readings would no longer compare.
class DeviceTrend {
public:
    explicit DeviceTrend(std::chrono::milliseconds readInterval);

    void add(const OnlineSample& sample);

    const TrendLog& log() const { return log_; }
    const std::optional<OnlineSample>& newest() const { return newest_; }
    std::chrono::milliseconds readInterval() const { return readInterval_; }
    // How often the log started anew: a picture of an older start no longer matches.
    std::uint64_t starts() const { return starts_; }

private:
    std::chrono::milliseconds readInterval_;
    TrendLog log_;
    std::optional<OnlineSample> newest_;
    std::uint64_t starts_ = 0;
};

} // namespace calden::pluginframe
