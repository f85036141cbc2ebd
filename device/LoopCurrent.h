#pragma once

#include <algorithm>

namespace calden {

// What a loop test may hold the output at: a little beyond both failure currents (3.6 and 21 mA)
// so that a loop's alarms can be tested too.
inline constexpr double kMinimumLoopTestCurrent = 3.5;
inline constexpr double kMaximumLoopTestCurrent = 23.0;

// The 4 to 20 mA output of a transmitter for `value` on the measuring range `lower` to
// `upper`: 4 mA at the range's start, 20 mA at its end, saturating a little beyond it (3.8 and
// 20.5 mA) as a transmitter's output does, so that a loop's alarm at 3.6 or 21 mA is kept for a
// failure. A range without span gives 4 mA.
constexpr double LoopCurrent(double value, double lower, double upper) {
    if (!(upper > lower))
        return 4.0;
    return std::clamp(4.0 + 16.0 * (value - lower) / (upper - lower), 3.8, 20.5);
}

} // namespace calden
