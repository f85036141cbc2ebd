/*
 * Pins down which spellings count as a decimal number and how one with an exponent is rewritten
 * without it. ParseDecimalText gives an empty optional for a refused text, and its second argument
 * decides whether an exponent is taken. PlainDecimalText changes the spelling but must keep the
 * value.
 */
#include "platform/DecimalText.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace calden {
namespace {

TEST(DecimalText, TakesThePlainPointFormAndAnExponentOnlyWhereAsked) {
    // Digits are needed on both sides of the point, and signs other than a leading minus, spaces,
    // commas and hex are refused in both columns. 1e400 is well formed but exceeds the range of a
    // double. The row for -0 does not check the sign, since -0.0 equals 0.0.
    const struct {
        const char* text;
        std::optional<double> plain;    // as a register is sent it
        std::optional<double> exponent; // as a parameter set may keep it
    } cases[] = {
        {"7", 7, 7},
        {"-12.50", -12.5, -12.5},
        {"0.5", 0.5, 0.5},
        {"-0", -0.0, -0.0},
        {"007", 7, 7},
        {"1.5e1", std::nullopt, 15},
        {"2E-3", std::nullopt, 0.002},
        {"1e+2", std::nullopt, 100},
        {".5", std::nullopt, std::nullopt},
        {"-.5", std::nullopt, std::nullopt},
        {"5.", std::nullopt, std::nullopt},
        {"5.e1", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"1e+", std::nullopt, std::nullopt},
        {"+5", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"12 500", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt}, // not finite
        {"--1", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDecimalText(c.text, DecimalExponent::Refused), c.plain);
        EXPECT_EQ(ParseDecimalText(c.text, DecimalExponent::Taken), c.exponent);
    }
}

TEST(DecimalText, AnExponentIsSentInThePlainFormOfItsValue) {
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"1.5e1", "15"},    {"5E-1", "0.5"},    {"-2.5e-3", "-0.0025"},
        {"1e+2", "100"},    {"12.50", "12.50"}, // plain already: kept as written
        {"1,5e1", "1,5e1"},                     // no number: left for the codec to refuse
        {"1e400", "1e400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlainDecimalText(c.text), c.plain);
        // Skips 1,5e1 and 1e400, which have no value to compare. For the rest the rewritten text
        // must parse to the same number: -2.5e-3 and -0.0025 are one value.
        if (ParseDecimalText(c.text, DecimalExponent::Taken)) {
            EXPECT_EQ(ParseDecimalText(PlainDecimalText(c.text)),
                      ParseDecimalText(c.text, DecimalExponent::Taken));
        }
    }
}

} // namespace
} // namespace calden
