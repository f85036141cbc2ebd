#pragma once

#include <chrono>
#include <vector>

#include "dtm/TrendLog.h"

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
    double step = 0;           // between two ticks
    int decimals = 0;          // what their labels need
};

// Steps of 1, 2 or 5 times a power of ten, the one nearest to a quarter of the range (three
// to six lines); no ticks for a range without height.
ValueAxis ValueAxisFor(double lower, double upper);

// What the height of a trend picture spans: the measuring range, widened to round values
// when readings shown lie beyond it, so that every reading keeps its true height (after a
// re-range, say). `lowest` and `highest` are the readings' extremes (NaN for none). All labels
// of the axis, the range's ends and the grid's values alike, are written with `decimals`.
struct ValueScale {
    double bottom = 0;
    double top = 1;
    ValueAxis grid; // within [bottom, top]
    int decimals = 0;
};
ValueScale ValueScaleFor(double lower, double upper, double lowest, double highest);

} // namespace calden::pluginframe
