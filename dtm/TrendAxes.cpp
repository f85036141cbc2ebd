#include "dtm/TrendAxes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace calden::pluginframe {

namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

struct Span {
    minutes span;
    milliseconds tickStep;
};

// Four to six labels on each span.
constexpr std::array kSpans = {
    Span{minutes{1}, seconds{10}},  Span{minutes{2}, seconds{30}}, Span{minutes{5}, minutes{1}},
    Span{minutes{10}, minutes{2}},  Span{minutes{15}, minutes{5}}, Span{minutes{30}, minutes{5}},
    Span{minutes{60}, minutes{10}},
};

// The first multiple of `step` at or after `value` (also below zero).
milliseconds::rep roundUp(milliseconds::rep value, milliseconds::rep step) {
    milliseconds::rep quotient = value / step;
    if (quotient * step < value)
        ++quotient;
    return quotient * step;
}

// The multiples of `step` within [lower, upper], counted in whole steps so that no rounding
// error creeps in from tick to tick; a tick a hair outside (by rounding) still counts.
std::vector<double> ticksEvery(double step, double lower, double upper) {
    std::vector<double> ticks;
    const double tolerance = step * 1e-9;
    for (double k = std::ceil((lower - tolerance) / step); k * step <= upper + tolerance; ++k)
        ticks.push_back(k * step == 0 ? 0.0 : k * step);
    return ticks;
}

// The decimals that write `value` exactly, six at most ("12.5": one).
int decimalsOf(double value) {
    constexpr int kMost = 6;
    for (int decimals = 0; decimals < kMost; ++decimals) {
        const double scaled = value * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, std::abs(scaled)))
            return decimals;
    }
    return kMost;
}

} // namespace

TimeAxis TimeAxisFor(TrendTime oldest, TrendTime newest, std::chrono::seconds utcOffset) {
    const milliseconds held = std::max(newest - oldest, milliseconds{0});
    const auto fitting = std::find_if(kSpans.begin(), kSpans.end(),
                                      [&](const Span& span) { return span.span >= held; });
    const Span& chosen = fitting == kSpans.end() ? kSpans.back() : *fitting;

    TimeAxis axis;
    axis.end = newest;
    axis.start = newest - chosen.span;
    axis.tickStep = chosen.tickStep;
    axis.withSeconds = chosen.tickStep < minutes{1};
    const milliseconds offset = utcOffset;
    const milliseconds::rep step = chosen.tickStep.count();
    for (auto local = roundUp((axis.start + offset).time_since_epoch().count(), step);
         local <= (axis.end + offset).time_since_epoch().count(); local += step)
        axis.ticks.push_back(TrendTime(milliseconds{local}) - offset);
    return axis;
}

ValueAxis ValueAxisFor(double lower, double upper) {
    ValueAxis axis;
    const double span = upper - lower;
    if (!std::isfinite(span) || !(span > 0))
        return axis;
    const double rough = span / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double residual = rough / magnitude;
    // The round step nearest to a quarter of the range.
    const double factor = residual < 1.5 ? 1 : residual < 3 ? 2 : residual < 7 ? 5 : 10;
    const double step = factor * magnitude;
    axis.step = step;
    axis.decimals = std::clamp(-static_cast<int>(std::floor(std::log10(step))), 0, 6);
    axis.ticks = ticksEvery(step, lower, upper);
    return axis;
}

ValueScale ValueScaleFor(double lower, double upper, double lowest, double highest) {
    ValueScale scale;
    scale.bottom = lower;
    scale.top = upper;
    // NaN compares false: no reading, no widening.
    const double from = lowest < lower ? lowest : lower;
    const double to = highest > upper ? highest : upper;
    ValueAxis grid = ValueAxisFor(from, to);
    if (grid.step > 0) {
        // Widened to the next round value beyond the readings, so that the picture's edge has
        // a labelled line.
        if (from < lower)
            scale.bottom = std::floor(from / grid.step) * grid.step;
        if (to > upper)
            scale.top = std::ceil(to / grid.step) * grid.step;
        grid.ticks = ticksEvery(grid.step, scale.bottom, scale.top);
    }
    scale.grid = grid;
    scale.decimals = grid.decimals;
    for (const double end : {lower, upper}) {
        if (std::isfinite(end))
            scale.decimals = std::max(scale.decimals, decimalsOf(end));
    }
    return scale;
}

} // namespace calden::pluginframe
