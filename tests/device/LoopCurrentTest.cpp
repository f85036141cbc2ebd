/*
 * Checks the loop current for values inside, outside and on the ends of a range.
 */
#include "device/LoopCurrent.h"

#include <gtest/gtest.h>

namespace calden {
namespace {

TEST(LoopCurrent, MapsTheRangeOnFourToTwentyMilliampsAndSaturatesShortOfTheAlarms) {
    struct Case {
        double value, lower, upper, milliamps;
    };
    // On 0 to 16, 17 would give 21 and is held at 20.5. Equal or reversed limits give 4.
    for (const Case& c : {Case{0, 0, 16, 4}, Case{16, 0, 16, 20}, Case{8, 0, 16, 12},
                          Case{-10, -20, 0, 12}, Case{17, 0, 16, 20.5}, Case{100, 0, 16, 20.5},
                          Case{-1, 0, 16, 3.8}, Case{5, 3, 3, 4}, Case{5, 4, 3, 4}}) {
        EXPECT_DOUBLE_EQ(LoopCurrent(c.value, c.lower, c.upper), c.milliamps)
            << c.value << " on " << c.lower << " to " << c.upper;
    }
}

} // namespace
} // namespace calden
