/*
 * Converts a table of values from one unit to another, compares the formatted result and converts
 * it back, then checks that units of different quantities and unknown units give no value.
 */
#include "dtm/EngineeringUnits.h"

#include <gtest/gtest.h>

namespace calden::pluginframe {
namespace {

TEST(EngineeringUnits, ConvertsWithinAQuantityAndNothingElse) {
    // The written results have six significant digits at most, so 0 degF becomes -17.7778.
    // Temperature cases start at 0 because their scales differ by an offset as well as a factor.
    const struct {
        double value;
        const char* from;
        const char* to;
        const char* written;
    } cases[] = {
        {25, "bar", "psi", "362.594"},   {1, "bar", "kPa", "100"},
        {2.5, "MPa", "mbar", "25000"},   {0, "degC", "degF", "32"},
        {0, "degF", "degC", "-17.7778"}, {100, "degC", "K", "373.15"},
        {1, "l/s", "m3/h", "3.6"},       {90, "l/min", "l/s", "1.5"},
        {-1, "bar", "bar", "-1"},
    };
    for (const auto& c : cases) {
        const std::optional<double> converted = ConvertUnit(c.value, c.from, c.to);
        // Stops the test here when there is no result, since the lines below dereference it.
        ASSERT_TRUE(converted.has_value()) << c.from << " " << c.to;
        EXPECT_EQ(FormatConvertedValue(*converted), c.written) << c.from << " " << c.to;
        // And back again to the value as written.
        EXPECT_NEAR(*ConvertUnit(*converted, c.to, c.from), c.value, 1e-9);
    }
    EXPECT_FALSE(ConvertUnit(1, "bar", "degC"));
    EXPECT_FALSE(ConvertUnit(1, "bar", "furlong"));
    EXPECT_EQ(FormatConvertedValue(0.000123456789), "0.000123457");
    EXPECT_EQ(FormatConvertedValue(-1e-13), "0"); // what is left of a rounding error
}

} // namespace
} // namespace calden::pluginframe
