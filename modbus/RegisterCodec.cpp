/*
 * Converts parameter texts to 16-bit registers and back. EncodeValue and DecodeValue each choose
 * between a string, a choice and a number path, in that order. Numbers and choices meet in one
 * 32-bit pattern, which FromBits and ToBits split and join, so word order matters nowhere else. A
 * failed conversion returns no value and describes the reason in the caller's CodecError, if one
 * was given. Nothing is kept between calls.
 */
#include "modbus/RegisterCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "modbus/RawLimits.h"
#include "platform/DecimalText.h"

namespace calden::modbus {

namespace {

// `error` may be null: DecodeFloat and SameInDevice encode only to compare and pass none.
bool Fail(CodecError* error, CodecError::Kind kind, std::string value) {
    if (error)
        *error = {kind, std::move(value)};
    return false;
}

// A number as the set keeps it, in plain point form (see ParseDecimalText): never an exponent,
// so that what a register is sent is written as it reads back.
std::optional<double> ParseDecimal(std::string_view text) {
    return ParseDecimalText(text, DecimalExponent::Refused);
}

bool Is32Bit(DataType type) {
    return type == DataType::Int32 || type == DataType::UInt32 || type == DataType::Float32;
}

// A 16-bit type keeps the low half, which is right for negatives too: -2 arrives as 0xFFFFFFFE and
// is stored as 0xFFFE. For a 32-bit type, 0x00010002 becomes {1, 2} with the high word first,
// otherwise {2, 1}.
Registers FromBits(const RegisterValue& value, std::uint32_t bits) {
    if (!Is32Bit(value.type))
        return {static_cast<std::uint16_t>(bits & 0xFFFFu)};
    const auto high = static_cast<std::uint16_t>(bits >> 16);
    const auto low = static_cast<std::uint16_t>(bits & 0xFFFFu);
    return value.wordOrder == WordOrder::HighFirst ? Registers{high, low} : Registers{low, high};
}

// The inverse of FromBits. It indexes the registers unchecked, so DecodeValue compares their
// number with registerCount() first.
std::uint32_t ToBits(const RegisterValue& value, std::span<const std::uint16_t> registers) {
    if (!Is32Bit(value.type))
        return registers[0];
    const std::uint32_t first = registers[0];
    const std::uint32_t second = registers[1];
    return value.wordOrder == WordOrder::HighFirst ? (first << 16) | second
                                                   : (second << 16) | first;
}

// The whole number a raw integer register holds, with its sign.
std::int64_t RawInteger(DataType type, std::uint32_t bits) {
    switch (type) {
    case DataType::Int16:
        // Narrowing to 16 bits before the signed cast restores the sign: 0xFFFE gives -2, where
        // the plain bits would give 65534.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
    case DataType::Int32:
        return static_cast<std::int32_t>(bits);
    default:
        return bits;
    }
}

// Stores a choice's raw number as it is, without scale or offset. It reports no error itself; an
// empty result means the type cannot hold the number.
std::optional<Registers> EncodeRaw(const RegisterValue& value, std::int64_t raw) {
    if (value.type == DataType::Float32)
        return FromBits(value, std::bit_cast<std::uint32_t>(static_cast<float>(raw)));
    const RawLimits range = RawLimitsOf(value.type);
    const auto asDouble = static_cast<double>(raw);
    if (asDouble < range.minimum || asDouble > range.maximum)
        return std::nullopt;
    return FromBits(value, static_cast<std::uint32_t>(raw));
}

// Without a precision, to_chars writes the fewest digits that read back to the same value of the
// type passed: 0.1 as a float gives "0.1", but the same float widened to double gives a longer
// text. The buffer holds even the longest double in fixed form, so the result is not checked.
template <typename Number>
std::string Shortest(Number number) {
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                      std::chars_format::fixed);
    return {buffer.data(), result.ptr};
}

std::string WithDecimals(double number, int decimals) {
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                      std::chars_format::fixed, decimals);
    return {buffer.data(), result.ptr};
}

// "-0", "-0.00": a zero is written without its sign.
std::string WithoutNegativeZero(std::string text) {
    // Only a text made up of zeros loses its sign: "-0.00" becomes "0.00", while "-0.01" stays.
    if (text.starts_with('-') &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return c == '0' || c == '.'; }))
        text.erase(0, 1);
    return text;
}

// Counts the digits after the point in the shortest text: 0.25 gives 2, 10 gives 0. The cap of 15
// also bounds what WithDecimals has to write.
int DecimalsOf(double number) {
    const std::string text = Shortest(number);
    const auto point = text.find('.');
    return point == std::string::npos ? 0 : std::min(15, static_cast<int>(text.size() - point - 1));
}

// Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7E.
bool IsPrintable(char c) {
    return c >= 0x20 && c <= 0x7E;
}

std::optional<Registers> EncodeString(const RegisterValue& value, std::string_view text,
                                      CodecError* error) {
    // A negative length counts as 0, so that only the empty text fits.
    const auto capacity = static_cast<std::size_t>(std::max(0, value.stringLength)) * 2;
    if (text.size() > capacity) {
        Fail(error, CodecError::Kind::TooLong, std::string(text));
        return std::nullopt;
    }
    if (!std::all_of(text.begin(), text.end(), IsPrintable)) {
        Fail(error, CodecError::Kind::NotText, std::string(text));
        return std::nullopt;
    }
    std::string bytes(text);
    // Padding to full length makes the write cover every register of the string, so no rest of a
    // longer text stays behind. With two registers, "ABC" becomes 0x4142, 0x4300.
    bytes.resize(capacity, '\0');
    Registers registers;
    for (std::size_t i = 0; i < capacity; i += 2)
        registers.push_back(static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                       static_cast<unsigned char>(bytes[i + 1])));
    return registers;
}

std::string DecodeString(std::span<const std::uint16_t> registers) {
    std::string bytes;
    for (const std::uint16_t word : registers) {
        bytes.push_back(static_cast<char>(word >> 8));
        bytes.push_back(static_cast<char>(word & 0xFF));
    }
    // The cut comes before the replacement below, or the NUL padding would turn into '?'. Without
    // a NUL the whole text is kept.
    std::string text = bytes.substr(0, bytes.find('\0'));
    std::replace_if(
        text.begin(), text.end(), [](char c) { return !IsPrintable(c); }, '?');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::optional<Registers> EncodeNumber(const RegisterValue& value, double number,
                                      std::string_view text, CodecError* error) {
    // A scale of 0 gives infinity, which both branches below refuse as DoesNotFit.
    const double raw = value.scale == 0 ? std::numeric_limits<double>::infinity()
                                        : (number - value.offset) / value.scale;
    if (value.type == DataType::Float32) {
        // The range is checked before the cast, as converting a double beyond float's range is
        // undefined.
        if (!std::isfinite(raw) || std::fabs(raw) > std::numeric_limits<float>::max()) {
            Fail(error, CodecError::Kind::DoesNotFit, std::string(text));
            return std::nullopt;
        }
        return FromBits(value, std::bit_cast<std::uint32_t>(static_cast<float>(raw)));
    }
    const RawLimits range = RawLimitsOf(value.type);
    // Rounding comes before the range check: for UInt16, 65535.4 is stored as 65535, but 65535.5
    // becomes 65536 and is refused.
    const double rounded = std::round(raw);
    if (!std::isfinite(rounded) || rounded < range.minimum || rounded > range.maximum) {
        Fail(error, CodecError::Kind::DoesNotFit, std::string(text));
        return std::nullopt;
    }
    // The step through int64 gives negatives their two's complement bits; casting a negative
    // double straight to an unsigned type is undefined.
    return FromBits(value, static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded)));
}

std::string DecodeFloat(const RegisterValue& value, float raw) {
    if (value.scale == 1 && value.offset == 0)
        return WithoutNegativeZero(Shortest(raw));
    const double number = static_cast<double>(raw) * value.scale + value.offset;
    // The float's shortest text where it encodes back to the same float, else the double's.
    std::string text = WithoutNegativeZero(Shortest(static_cast<float>(number)));
    // Tries the short text by encoding it again. A raw 123 with scale 0.1 gives "12.3", which
    // encodes back to 123 and is kept; if the registers differ, the double's longer text is used.
    const auto again = EncodeNumber(value, ParseDecimal(text).value_or(0), text, nullptr);
    if (!again || *again != FromBits(value, std::bit_cast<std::uint32_t>(raw)))
        text = WithoutNegativeZero(Shortest(number));
    return text;
}

} // namespace

std::optional<Registers> EncodeValue(const RegisterValue& value, const std::vector<Choice>& choices,
                                     std::string_view text, CodecError* error) {
    if (value.type == DataType::String)
        return EncodeString(value, text, error);
    // With choices, the text must be an id, even if it looks like a number. Strings have returned
    // above, so choices do not affect them.
    if (!choices.empty()) {
        const auto choice = std::find_if(choices.begin(), choices.end(),
                                         [&](const Choice& c) { return c.id == text; });
        if (choice == choices.end()) {
            Fail(error, CodecError::Kind::UnknownChoice, std::string(text));
            return std::nullopt;
        }
        auto registers = EncodeRaw(value, choice->raw);
        if (!registers)
            Fail(error, CodecError::Kind::DoesNotFit, std::string(text));
        return registers;
    }
    const auto number = ParseDecimal(text);
    if (!number) {
        Fail(error, CodecError::Kind::NotANumber, std::string(text));
        return std::nullopt;
    }
    return EncodeNumber(value, *number, text, error);
}

std::optional<std::string> DecodeValue(const RegisterValue& value,
                                       const std::vector<Choice>& choices,
                                       std::span<const std::uint16_t> registers,
                                       CodecError* error) {
    // Guards the indexing in ToBits; the error carries the number of registers received.
    if (registers.size() != static_cast<std::size_t>(value.registerCount())) {
        Fail(error, CodecError::Kind::NotANumber, std::to_string(registers.size()));
        return std::nullopt;
    }
    if (value.type == DataType::String)
        return DecodeString(registers);
    const std::uint32_t bits = ToBits(value, registers);
    if (value.type == DataType::Float32) {
        const auto raw = std::bit_cast<float>(bits);
        // NaN and infinity have no decimal text, so the error carries the bit pattern as a whole
        // number.
        if (!std::isfinite(raw)) {
            Fail(error, CodecError::Kind::NotANumber, std::to_string(bits));
            return std::nullopt;
        }
        if (choices.empty())
            return DecodeFloat(value, raw);
        // The choice's raw number is cast to float just as EncodeRaw does, so a number that float
        // rounds still matches what was written.
        const auto choice = std::find_if(choices.begin(), choices.end(), [&](const Choice& c) {
            return static_cast<float>(c.raw) == raw;
        });
        if (choice == choices.end()) {
            Fail(error, CodecError::Kind::UnknownRaw, Shortest(raw));
            return std::nullopt;
        }
        return choice->id;
    }
    const std::int64_t raw = RawInteger(value.type, bits);
    if (!choices.empty()) {
        // If two choices share a raw number, the first in the list is returned.
        const auto choice = std::find_if(choices.begin(), choices.end(),
                                         [&](const Choice& c) { return c.raw == raw; });
        if (choice == choices.end()) {
            Fail(error, CodecError::Kind::UnknownRaw, std::to_string(raw));
            return std::nullopt;
        }
        return choice->id;
    }
    // An unscaled integer skips floating point and is written exactly.
    if (value.scale == 1 && value.offset == 0)
        return std::to_string(raw);
    // The finer of the two sets the decimals: scale 0.5 with offset 0.25 gives two, so raw 3 reads
    // "1.75". Trailing zeros stay: scale 0.1 and raw 120 read "12.0".
    const int decimals = std::max(DecimalsOf(value.scale), DecimalsOf(value.offset));
    return WithoutNegativeZero(
        WithDecimals(static_cast<double>(raw) * value.scale + value.offset, decimals));
}

bool SameInDevice(const RegisterValue& value, const std::vector<Choice>& choices,
                  std::string_view first, std::string_view second) {
    // Equal texts return early, so that two equal ones that do not encode still count as the same.
    if (first == second)
        return true;
    const auto firstRegisters = EncodeValue(value, choices, first, nullptr);
    const auto secondRegisters = EncodeValue(value, choices, second, nullptr);
    // Comparing registers also equates texts that round alike: with scale 0.1 in an integer type,
    // "12.34" and "12.3" both store 123.
    return firstRegisters && secondRegisters && *firstRegisters == *secondRegisters;
}

} // namespace calden::modbus
