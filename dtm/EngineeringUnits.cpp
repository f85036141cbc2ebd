/*
 * Converts values by way of their quantity's base unit and writes results as short decimal text.
 * ConvertUnit looks both units up in one constant table; FormatConvertedValue works on the bare
 * number and knows no units.
 */
#include "dtm/EngineeringUnits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace calden::pluginframe {

namespace {

enum class Quantity { Pressure, Temperature, Flow };

// A unit as a linear map onto its quantity's base unit: base = value * factor + offset
// (pascal, kelvin, cubic metres per second).
struct Unit {
    std::string_view id;
    Quantity quantity;
    double factor;
    double offset;
};

constexpr std::array kUnits = {
    Unit{"bar", Quantity::Pressure, 1e5, 0},
    Unit{"mbar", Quantity::Pressure, 100, 0},
    Unit{"kPa", Quantity::Pressure, 1e3, 0},
    Unit{"MPa", Quantity::Pressure, 1e6, 0},
    Unit{"psi", Quantity::Pressure, 6894.757293168361, 0},
    Unit{"degC", Quantity::Temperature, 1, 273.15},
    Unit{"degF", Quantity::Temperature, 5.0 / 9.0, 273.15 - 32.0 * 5.0 / 9.0},
    Unit{"K", Quantity::Temperature, 1, 0},
    Unit{"m3/h", Quantity::Flow, 1.0 / 3600.0, 0},
    Unit{"l/s", Quantity::Flow, 1e-3, 0},
    Unit{"l/min", Quantity::Flow, 1e-3 / 60.0, 0},
};

const Unit* findUnit(std::string_view id) {
    for (const Unit& unit : kUnits) {
        if (unit.id == id)
            return &unit;
    }
    return nullptr;
}

} // namespace

std::optional<double> ConvertUnit(double value, std::string_view from, std::string_view to) {
    const Unit* source = findUnit(from);
    const Unit* target = findUnit(to);
    if (source == nullptr || target == nullptr || source->quantity != target->quantity)
        return std::nullopt;
    // Both are the same table row: the value is returned as it came, without the rounding a trip
    // through the base could add.
    if (source == target)
        return value;
    return (value * source->factor + source->offset - target->offset) / target->factor;
}

std::string FormatConvertedValue(double value) {
    // Six significant digits in fixed notation, then trailing zeros dropped; to_chars keeps the
    // point whatever the process's locale.
    const int magnitude =
        value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // 14.50377 has magnitude 1 and gets 4 decimals, "14.5038". From 100000 on there are no
    // decimals, but whole digits stay: 1234567 is written in full.
    const int decimals = std::clamp(5 - magnitude, 0, 12);
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, decimals);
    std::string text(buffer.data(), written.ptr);
    // Without a point the zeros at the end count, as in "100000". With one, "2.50000" becomes
    // "2.5" and "3.00000" becomes "3".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // A negative zero, or a negative value too small for its decimals, has become "-0" by now.
    if (text == "-0")
        text = "0";
    return text;
}

} // namespace calden::pluginframe
