/*
 * Checks the conversion between a parameter's text and the 16-bit registers a device holds it in.
 * Value() builds the description that EncodeValue, DecodeValue and SameInDevice take, and kModes
 * or kNone supplies the named choices. Tables of cases cover the round trip, the spelling of
 * decoded text, refusals with their error kind, and equality by register content. A refused
 * conversion gives an empty result and leaves its reason in a CodecError.
 */
#include "modbus/RegisterCodec.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace calden::modbus {
namespace {

RegisterValue Value(DataType type, WordOrder order = WordOrder::HighFirst, double scale = 1,
                    double offset = 0, int stringLength = 0) {
    RegisterValue value;
    value.type = type;
    value.wordOrder = order;
    value.scale = scale;
    value.offset = offset;
    value.stringLength = stringLength;
    return value;
}

// The number is the raw value, the text is what a parameter shows. Raw -1 needs a signed type:
// Int16 sends it as 0xFFFF, UInt16 cannot hold it.
const std::vector<Choice> kModes = {
    {0, "Off", {}, {}, 0}, {1, "On", {}, {}, 0}, {-1, "Fault", {}, {}, 0}};
// With no choices the text is converted as a plain number or string.
const std::vector<Choice> kNone;

TEST(RegisterCodecTest, CanonicalTextsRoundTripExactlyThroughTheirRegisters) {
    struct Case {
        const char* name;
        RegisterValue value;
        const std::vector<Choice>& choices;
        std::string text;
        Registers registers;
    };
    // 70000 is 0x00011170, so low word first gives 0x1170, then 0x0001. -1234.567 at scale 0.001
    // is raw -1234567, or 0xFFED2979. The decimals follow the scale, so raw 250 at 0.01 gives 2.50
    // and not 2.5. A string's first character sits in the high byte, and unused registers are
    // zero.
    const Case cases[] = {
        {"int16 negative", Value(DataType::Int16), kNone, "-2", {0xFFFE}},
        {"uint16 largest", Value(DataType::UInt16), kNone, "65535", {0xFFFF}},
        {"int32 high word first", Value(DataType::Int32), kNone, "-2", {0xFFFF, 0xFFFE}},
        {"int32 low word first",
         Value(DataType::Int32, WordOrder::LowFirst),
         kNone,
         "70000",
         {0x1170, 0x0001}},
        {"uint32 high word first", Value(DataType::UInt32), kNone, "4000000000", {0xEE6B, 0x2800}},
        {"uint32 low word first",
         Value(DataType::UInt32, WordOrder::LowFirst),
         kNone,
         "4000000000",
         {0x2800, 0xEE6B}},
        {"float32 high word first", Value(DataType::Float32), kNone, "1.5", {0x3FC0, 0x0000}},
        {"float32 low word first",
         Value(DataType::Float32, WordOrder::LowFirst),
         kNone,
         "-0.1",
         {0xCCCD, 0xBDCC}},
        {"float32 shortest text", Value(DataType::Float32), kNone, "0.3", {0x3E99, 0x999A}},
        {"int16 scaled by 0.1",
         Value(DataType::Int16, WordOrder::HighFirst, 0.1),
         kNone,
         "12.3",
         {123}},
        {"scaled keeps its decimals",
         Value(DataType::UInt16, WordOrder::HighFirst, 0.01),
         kNone,
         "2.50",
         {250}},
        {"scale and offset",
         Value(DataType::Int16, WordOrder::HighFirst, 0.1, -50),
         kNone,
         "20.0",
         {700}},
        {"int32 low first scaled",
         Value(DataType::Int32, WordOrder::LowFirst, 0.001),
         kNone,
         "-1234.567",
         {0x2979, 0xFFED}},
        {"float32 scaled",
         Value(DataType::Float32, WordOrder::HighFirst, 2, 1),
         kNone,
         "5",
         {0x4000, 0x0000}},
        {"choice", Value(DataType::UInt16), kModes, "On", {1}},
        {"negative choice of int16", Value(DataType::Int16), kModes, "Fault", {0xFFFF}},
        {"string padded with NUL",
         Value(DataType::String, WordOrder::HighFirst, 1, 0, 3),
         kNone,
         "AB C",
         {0x4142, 0x2043, 0x0000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodecError error;
        const auto registers = EncodeValue(c.value, c.choices, c.text, &error);
        // Ends the whole test on a refusal, because the next lines dereference the result.
        ASSERT_TRUE(registers) << error.value;
        EXPECT_EQ(*registers, c.registers);
        // Only canonical spellings fit this table: 2.5 at scale 0.01 would come back as 2.50.
        EXPECT_EQ(DecodeValue(c.value, c.choices, *registers, &error), c.text);
    }
}

TEST(RegisterCodecTest, DecodingWritesNoNegativeZeroNoExponentAndDropsPadding) {
    struct Case {
        const char* name;
        RegisterValue value;
        Registers registers;
        std::string text;
    };
    // Raw -3 at scale 0.1 and offset 0.3 lands a hair below zero in double arithmetic, and
    // rounding that to one decimal could print -0.0. NUL ends a string even with more bytes behind
    // it, as in 0x4100 0x4242. The bytes 0x01 and 0xE4 are not printable ASCII, and each becomes a
    // question mark.
    const Case cases[] = {
        {"float minus zero", Value(DataType::Float32), {0x8000, 0x0000}, "0"},
        {"scaled zero", Value(DataType::Int16, WordOrder::HighFirst, 0.1), {0}, "0.0"},
        {"scaled just below zero",
         Value(DataType::Int16, WordOrder::HighFirst, 0.1, 0.3),
         {0xFFFD},
         "0.0"},
        {"large float", Value(DataType::Float32), {0x60AD, 0x78EC}, "100000002004087734272"},
        {"small float", Value(DataType::Float32), {0x3727, 0xC5AC}, "0.00001"},
        {"trailing spaces",
         Value(DataType::String, WordOrder::HighFirst, 1, 0, 2),
         {0x4142, 0x2020},
         "AB"},
        {"text ends at NUL",
         Value(DataType::String, WordOrder::HighFirst, 1, 0, 2),
         {0x4100, 0x4242},
         "A"},
        {"unprintable byte",
         Value(DataType::String, WordOrder::HighFirst, 1, 0, 2),
         {0x4101, 0xE441},
         "A??A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = DecodeValue(c.value, kNone, c.registers, nullptr);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.text);
        EXPECT_EQ(text->find('e'), std::string::npos);
    }
}

TEST(RegisterCodecTest, RefusesWhatTheRegistersCannotHoldOrTheDescriptionDoesNotKnow) {
    using Kind = CodecError::Kind;
    struct Case {
        const char* name;
        RegisterValue value;
        const std::vector<Choice>& choices;
        std::string text;
        Kind kind;
    };
    // Limits apply to the raw value: 3276.8 at 0.1 is raw 32768, one more than Int16 holds.
    // "Fault" is a known choice, but its raw -1 has no place in UInt16, so the kind is DoesNotFit
    // and not UnknownChoice. Two registers hold four characters, so ABCDE is one too many, while
    // the two bytes of the non-ASCII row would fit and are refused for their content.
    const Case cases[] = {
        {"int16 too large", Value(DataType::Int16), kNone, "32768", Kind::DoesNotFit},
        {"uint16 negative", Value(DataType::UInt16), kNone, "-1", Kind::DoesNotFit},
        {"scaled too large", Value(DataType::Int16, WordOrder::HighFirst, 0.1), kNone, "3276.8",
         Kind::DoesNotFit},
        {"uint32 too large", Value(DataType::UInt32), kNone, "4294967296", Kind::DoesNotFit},
        {"beyond float", Value(DataType::Float32), kNone, "400000000000000000000000000000000000000",
         Kind::DoesNotFit},
        {"no number", Value(DataType::Int16), kNone, "abc", Kind::NotANumber},
        {"decimal comma", Value(DataType::Float32), kNone, "1,5", Kind::NotANumber},
        {"exponent", Value(DataType::Float32), kNone, "1e3", Kind::NotANumber},
        {"empty", Value(DataType::UInt16), kNone, "", Kind::NotANumber},
        {"leading space", Value(DataType::UInt16), kNone, " 1", Kind::NotANumber},
        {"unknown choice", Value(DataType::UInt16), kModes, "Manual", Kind::UnknownChoice},
        {"choice beyond uint16", Value(DataType::UInt16), kModes, "Fault", Kind::DoesNotFit},
        {"string too long", Value(DataType::String, WordOrder::HighFirst, 1, 0, 2), kNone, "ABCDE",
         Kind::TooLong},
        {"string not ASCII", Value(DataType::String, WordOrder::HighFirst, 1, 0, 2), kNone,
         "\xC3\xA4", Kind::NotText},
        {"string control character", Value(DataType::String, WordOrder::HighFirst, 1, 0, 2), kNone,
         "A\tB", Kind::NotText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodecError error;
        EXPECT_FALSE(EncodeValue(c.value, c.choices, c.text, &error));
        EXPECT_EQ(error.kind, c.kind);
        // The error repeats the text as it was given, even when it is empty.
        EXPECT_EQ(error.value, c.text);
    }
}

TEST(RegisterCodecTest, ARawValueNoChoiceHasOrANonNumberFloatIsAFailureNamingIt) {
    CodecError error;
    // 7 is none of the raw values 0, 1 and -1; the error names it in decimal.
    EXPECT_FALSE(DecodeValue(Value(DataType::UInt16), kModes, Registers{7}, &error));
    EXPECT_EQ(error.kind, CodecError::Kind::UnknownRaw);
    EXPECT_EQ(error.value, "7");
    // 0x7FC00000 is a quiet NaN, which has no decimal text.
    EXPECT_FALSE(DecodeValue(Value(DataType::Float32), kNone, Registers{0x7FC0, 0}, &error));
    EXPECT_EQ(error.kind, CodecError::Kind::NotANumber);
}

TEST(RegisterCodecTest, SameInDeviceComparesTheRegistersNotTheSpelling) {
    struct Case {
        const char* name;
        RegisterValue value;
        const std::vector<Choice>& choices;
        std::string first;
        std::string second;
        bool same;
    };
    // 12.34 at scale 0.1 is 123.4 steps and lands on raw 123, as 12.3 does. Where neither text
    // encodes there are no registers to compare, and the texts themselves decide: x equals x but
    // not y.
    const Case cases[] = {
        {"float with point", Value(DataType::Float32), kNone, "1.0", "1", true},
        {"float trailing zero", Value(DataType::Float32), kNone, "1.5", "1.50", true},
        {"float different", Value(DataType::Float32), kNone, "1", "2", false},
        {"beyond the scale's step", Value(DataType::Int16, WordOrder::HighFirst, 0.1), kNone,
         "12.34", "12.3", true},
        {"integers different", Value(DataType::Int16), kNone, "12", "13", false},
        {"choices", Value(DataType::UInt16), kModes, "On", "Off", false},
        {"neither encodes", Value(DataType::UInt16), kNone, "x", "y", false},
        {"equal texts that do not encode", Value(DataType::UInt16), kNone, "x", "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameInDevice(c.value, c.choices, c.first, c.second), c.same);
    }
}

} // namespace
} // namespace calden::modbus
