/*
 * Checks how a Variant converts itself to another type and which HRESULT it reports. A table of
 * inputs runs through one parameterized test for Int32, where a failed conversion must leave the
 * value as it was. Separate tests cover String and UInt32 targets and the numeric form of
 * booleans.
 */
#include "platform/Variant.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace calden {
namespace {

struct ToInt32Case {
    // Doubles as the expected value after a failed conversion, so failing rows carry an unused 0
    // in `value`.
    Variant input;
    HRESULT result;
    std::int32_t value; // when the conversion succeeds
};

class VariantToInt32 : public testing::TestWithParam<ToInt32Case> {};

TEST_P(VariantToInt32, ConvertsInPlaceOrLeavesTheValueOnFailure) {
    const ToInt32Case& c = GetParam();
    // changeType works in place, so it runs on a copy and c.input stays available for the
    // comparison below.
    Variant value = c.input;
    EXPECT_EQ(value.changeType(VariantType::Int32), c.result);
    if (Succeeded(c.result)) {
        // Stops here on a wrong type, before toInt32 reads the value.
        ASSERT_EQ(value.type(), VariantType::Int32);
        EXPECT_EQ(value.toInt32(), c.value);
    } else {
        EXPECT_EQ(value, c.input);
    }
}

// Text that is no number gives a type mismatch, while a number beyond the range gives an overflow:
// 2147483648 is one more than Int32 holds. A default Variant converts to 0, but null is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, VariantToInt32,
    testing::Values(ToInt32Case{Variant(std::int32_t{7}), S_OK, 7},
                    ToInt32Case{Variant(""), S_OK, 0}, ToInt32Case{Variant("42"), S_OK, 42},
                    ToInt32Case{Variant(" -17 "), S_OK, -17}, ToInt32Case{Variant("+3"), S_OK, 3},
                    // Fractions round half to even, like the neutral-locale conversion.
                    ToInt32Case{Variant("2.5"), S_OK, 2}, ToInt32Case{Variant("3.5"), S_OK, 4},
                    ToInt32Case{Variant("1e3"), S_OK, 1000},
                    ToInt32Case{Variant("abc"), DISP_E_TYPEMISMATCH, 0},
                    ToInt32Case{Variant("12abc"), DISP_E_TYPEMISMATCH, 0},
                    ToInt32Case{Variant("-"), DISP_E_TYPEMISMATCH, 0},
                    ToInt32Case{Variant("2147483648"), DISP_E_OVERFLOW, 0},
                    ToInt32Case{Variant(std::uint32_t{4000000000u}), DISP_E_OVERFLOW, 0},
                    ToInt32Case{Variant(true), S_OK, -1}, ToInt32Case{Variant(), S_OK, 0},
                    ToInt32Case{Variant::null(), DISP_E_TYPEMISMATCH, 0},
                    ToInt32Case{Variant(Variant::Array{Variant("1")}), DISP_E_TYPEMISMATCH, 0}));

TEST(Variant, ConvertsToStringAndUnsigned) {
    Variant number(std::int32_t{-5});
    ASSERT_EQ(number.changeType(VariantType::String), S_OK);
    EXPECT_EQ(number.toString(), "-5");

    Variant flag(false);
    ASSERT_EQ(flag.changeType(VariantType::String), S_OK);
    EXPECT_EQ(flag.toString(), "False");

    // A negative number is refused, not wrapped round to 4294967295.
    Variant negative(std::int32_t{-1});
    EXPECT_EQ(negative.changeType(VariantType::UInt32), DISP_E_OVERFLOW);
    Variant lcid("1031");
    ASSERT_EQ(lcid.changeType(VariantType::UInt32), S_OK);
    EXPECT_EQ(lcid.toUInt32(), 1031u);

    EXPECT_EQ(Variant::null().changeType(VariantType::String), DISP_E_TYPEMISMATCH);
}

// The same -1 that Variant(true) yields as Int32 in the table above.
TEST(VariantBool, CrossesInterfacesAsMinusOneAndZero) {
    EXPECT_EQ(ToVariantBool(true), -1);
    EXPECT_EQ(ToVariantBool(false), 0);
}

} // namespace
} // namespace calden
