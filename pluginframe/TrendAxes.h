#pragma once

#include <chrono>
#include <vector>

#include "pluginframe/TrendLog.h"

namespace calden::pluginframe {

// The time a trend picture spans and the round clock times it labels.
struct TimeAxis {
    TrendTime start;
    TrendTime end;
    std::chrono::milliseconds tickStep{0};
    std::vector<TrendTime> ticks; // within [start, end], oldest first
    bool withSeconds = false;     // whether the labels need the seconds
};

// The picture ends at the newest reading and spans the shortest of 1, 2, 5, 10, 15, 30 and 60
// minutes that reaches back to the oldest (60 minutes at most: what is older leaves the
// picture), so that a young trend is not squeezed into a corner. Ticks fall on round times of
// the local clock, which runs `utcOffset` ahead of UTC.
TimeAxis TimeAxisFor(TrendTime oldest, TrendTime newest, std::chrono::seconds utcOffset);

// Round values for the grid of the value axis.
struct ValueAxis {
    std::vector<double> ticks; // within [lower, upper], ascending
    int decimals = 0;          // what their labels need
};

// Steps of 1, 2 or 5 times a power of ten, the one nearest to a quarter of the range (three
// to six lines); no ticks for a range without height.
ValueAxis ValueAxisFor(double lower, double upper);

} // namespace calden::pluginframe
